#pragma once

#include "frame_stream.h"
#include "frame_texts.h"

#include <QStringList>

#include <memory>

// The terminal's live decoding: bytes sent to the module are read as command
// frames, bytes received as the module's replies, both limited to the connected
// module's protocol. Each recognised frame gives one line (its name and fields);
// unknown bytes give none. The traffic itself is only read.

namespace frames {

class TrafficDecoder {
public:
    // The catalogue must outlive the decoder.
    explicit TrafficDecoder(const FrameCatalog& catalog, size_t maxPending = FrameStreamDecoder::kDefaultMaxPending);

    // PROTO_ bits of the connected module (0: any frame); a change starts both
    // directions afresh.
    void setProtocols(uint32_t protocols);
    uint32_t protocols() const { return m_protocols; }

    // Lines of the frames these bytes complete.
    QStringList feed(const uint8_t* data, size_t size, bool received, const TextLookup& tr);
    // Lines of the frames still waiting for more bytes, decided now (the traffic paused).
    QStringList flush(const TextLookup& tr);
    // Forgets waiting bytes (the view was cleared, or bytes were left out).
    void reset();
    size_t pending() const { return m_sent->pending() + m_received->pending(); }

    // "  ↳ " and the frame's one-line summary.
    static QString line(const FrameMatch& match, const FrameCatalog& catalog, const TextLookup& tr);

private:
    void rebuild();
    QStringList lines(const std::vector<StreamItem>& items, const TextLookup& tr) const;

    const FrameCatalog& m_catalog;
    size_t m_maxPending;
    uint32_t m_protocols = 0;
    std::unique_ptr<FrameStreamDecoder> m_sent;
    std::unique_ptr<FrameStreamDecoder> m_received;
};

} // namespace frames
