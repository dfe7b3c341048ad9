// Feeds arbitrary bytes, and arbitrary catalogues, to the frame decoder, the
// interpreter's text reading, the live decoder and the generator's model.
// An input starting with '<' is a catalogue up to its first zero byte followed
// by the bytes to decode; any other input is decoded against the shipped
// catalogue.
#include "frames/frame_decoder.h"
#include "frames/frame_editor.h"
#include "frames/frame_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const frames::FrameCatalog& shippedCatalog()
{
    static const frames::FrameCatalog catalog = [] {
        frames::FrameCatalog c;
        c.loadFile(frames::FrameCatalog::defaultPath());
        return c;
    }();
    return catalog;
}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void decodeEverywhere(const frames::FrameCatalog& catalog, const uint8_t* data, size_t size)
{
    const frames::DecodeReport report = frames::decodeBytes(catalog, data, size);
    size_t covered = 0;
    for (const frames::DecodeSegment& s : report.segments) {
        check(s.offset == covered && s.length > 0);
        for (const frames::FrameMatch& m : s.matches)
            check(m.consumed <= size - s.offset && m.consumed >= (s.length == 1 ? 0 : s.length));
        covered += s.length;
    }
    check(covered == size);

    // Live decoding in pieces whose sizes come from the data itself.
    frames::FrameStreamDecoder live(catalog, {}, 256);
    size_t decided = 0;
    for (size_t at = 0; at < size;) {
        const size_t n = std::min<size_t>(1 + data[at] % 64, size - at);
        for (const frames::StreamItem& item : live.feed(data + at, n))
            decided += item.bytes.size();
        check(live.pending() <= 256);
        at += n;
    }
    for (const frames::StreamItem& item : live.flush())
        decided += item.bytes.size();
    check(decided == size);

    // The generator copes with every frame that matched, built from its definition.
    if (!report.segments.empty() && !report.segments[0].unknown()) {
        const frames::FrameMatch& m = report.segments[0].matches[0];
        frames::FrameEditor editor(catalog, catalog.frames()[static_cast<size_t>(m.frameIndex)]);
        check(editor.bytes().size() <= frames::kMaxFrameBytes);
        if (!editor.fields().empty())
            editor.setText({ 0 },
                QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<int>(std::min<size_t>(size, 16))));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0 && data[0] == '<') {
        const void* zero = std::memchr(data, 0, size);
        const size_t xmlSize = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : size;
        frames::FrameCatalog catalog;
        catalog.loadText(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(xmlSize)));
        const size_t rest = zero ? size - xmlSize - 1 : 0;
        decodeEverywhere(catalog, data + size - rest, rest);
        return 0;
    }
    decodeEverywhere(shippedCatalog(), data, size);
    frames::interpretText(
        shippedCatalog(), QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
