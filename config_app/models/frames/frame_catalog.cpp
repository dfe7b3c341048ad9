/*
 * Validates and holds the frame catalogue and answers lookups on it. adopt runs checkFrame on
 * every frame before taking any of them, so one bad frame leaves the whole catalogue empty. Once
 * frames are adopted, buildCandidates indexes them by the first byte they can start with, for
 * candidatesFor. checkFrame tests each item's length and, for each repeat-count item, walks nested
 * groups through repeatDepth with a memo vector shared across the frame. The shared catalogue is
 * loaded once from defaultPath inside a function-local static, and its load result is kept beside
 * it.
 */
#include "frame_catalog.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace frames {

namespace {

// Repeat group of a repeat-count item: its range, or its single position.
std::pair<int, int> groupOf(const FrameItemDef& item)
{
    // A range reference gives its two ends; otherwise both ends are the single position, a group
    // of one item. Either end may be -1 or past the frame; repeatDepth clamps them.
    if (item.ref.hasRange)
        return { item.ref.first, item.ref.last };
    return { item.ref.single, item.ref.single };
}

QString itemLabel(const FrameDef& frame, size_t i)
{
    return QStringLiteral("item \"%1\" (position %2)").arg(frame.items[i].name).arg(i + 1);
}

// Depth of the repeat groups under item i (1 for a group without counts inside);
// -1 when groups contain each other.
int repeatDepth(const FrameDef& frame, int i, std::vector<int>& state)
{
    // state per item: -1 not yet visited, -2 on the current recursion path, 0 or more the memoised
    // depth. Meeting -2 again means the walk came back to an item it is still inside.
    if (state[i] == -2)
        return -1; // on the current path: a cycle
    if (state[i] >= 0)
        return state[i];
    state[i] = -2;
    auto [first, last] = groupOf(frame.items[i]);
    const int n = static_cast<int>(frame.items.size());
    int deepest = 0;
    // Clamping means references past the frame's end only shrink the group: a group 2~9 (0-based)
    // in a 5-item frame visits positions 2 to 4.
    for (int p = std::max(first, 0); p <= std::min(last, n - 1); ++p) {
        if (frame.items[p].valueType != VT_REPEAT_CNT)
            continue;
        const int d = repeatDepth(frame, p, state);
        // On -1 the entries still at -2 are left as they are; checkFrame returns at the first
        // error, so they are never read again.
        if (d < 0)
            return -1;
        deepest = std::max(deepest, d);
    }
    // Depth counts the group itself. If count A's group holds count B, and B's group holds no
    // count, B gets 1 and A gets 2.
    state[i] = deepest + 1;
    return state[i];
}

QString checkRepeat(const FrameDef& frame, size_t i, std::vector<int>& state)
{
    auto [first, last] = groupOf(frame.items[i]);
    const int pos = static_cast<int>(i);
    // This is tested before the recursion because repeatDepth would find i on its own path and
    // report it only as groups containing each other.
    if (first <= pos && pos <= last)
        return itemLabel(frame, i) + QStringLiteral(": the repeat group holds its own count");
    const int depth = repeatDepth(frame, pos, state);
    if (depth < 0)
        return itemLabel(frame, i) + QStringLiteral(": repeat groups contain each other");
    // With kMaxRepeatDepth at 4, four levels of groups pass and a fifth nested level is refused.
    if (depth > kMaxRepeatDepth)
        return itemLabel(frame, i) + QStringLiteral(": repeat groups nested deeper than %1").arg(kMaxRepeatDepth);
    return {};
}

} // namespace

QString checkFrame(const FrameDef& frame)
{
    // A single state vector for the frame means each repeat item's depth is computed once, however
    // many groups include it.
    std::vector<int> state(frame.items.size(), -1);
    for (size_t i = 0; i < frame.items.size(); ++i) {
        const FrameItemDef& item = frame.items[i];
        // Items are checked in order, and the first failing item decides the message.
        if (item.valueLen < 0 || item.valueLen > kMaxItemLen)
            return itemLabel(frame, i)
                + QStringLiteral(": valueLen %1 is outside 0 to %2").arg(item.valueLen).arg(kMaxItemLen);
        if (item.valueType == VT_REPEAT_CNT) {
            QString error = checkRepeat(frame, i, state);
            if (!error.isEmpty())
                return error;
        }
    }
    return {};
}

uint8_t frameCode(const FrameDef& frame)
{
    for (const FrameItemDef& item : frame.items)
        if (item.name == QLatin1String("FrameCode"))
            return item.byteAt(0);
    return 0;
}

const RestraintDef* FrameCatalog::restraintFor(const FrameItemDef& item) const
{
    for (const RestraintDef& r : m_restraints)
        if (r.name == item.name)
            return &r;
    return nullptr;
}

int FrameCatalog::findFrame(const QString& name) const
{
    for (size_t i = 0; i < m_frames.size(); ++i)
        if (m_frames[i].name == name)
            return static_cast<int>(i);
    return -1;
}

FrameCatalog::LoadResult FrameCatalog::adopt(std::vector<FrameDef> frames, std::vector<RestraintDef> restraints)
{
    // Every frame is checked before anything is moved in. A failure resets *this, so the previous
    // content is lost as well, and the error carries the 1-based frame number.
    for (size_t f = 0; f < frames.size(); ++f) {
        const QString error = checkFrame(frames[f]);
        if (!error.isEmpty()) {
            *this = FrameCatalog();
            return { false, QStringLiteral("frame \"%1\" (number %2), %3").arg(frames[f].name).arg(f + 1).arg(error) };
        }
    }
    m_frames = std::move(frames);
    m_restraints = std::move(restraints);
    // Candidates hold frame indexes, so they are rebuilt only after m_frames is replaced.
    buildCandidates();
    return { true, {} };
}

void FrameCatalog::buildCandidates()
{
    for (auto& list : m_candidates)
        list.clear();
    for (size_t f = 0; f < m_frames.size(); ++f) {
        int lead = -1; // the fixed first byte, or -1 when a frame may start with anything
        for (const FrameItemDef& item : m_frames[f].items) {
            // Templates and fixed empty items put no byte first, so they are skipped. The first
            // other item decides: a fixed item gives its first byte, and any other item leaves
            // lead at -1. A frame starting with fixed 0x7E is listed only under 0x7E; a frame
            // starting with an editable byte is listed under all 256.
            if (item.isTemplate || (item.fixed && item.valueLen == 0))
                continue;
            if (item.fixed)
                lead = item.byteAt(0);
            break;
        }
        for (int b = 0; b < 256; ++b)
            if (lead < 0 || lead == b)
                m_candidates[b].push_back(static_cast<int>(f));
    }
}

QString FrameCatalog::defaultPath()
{
    std::error_code ec;
    // /proc/self/exe exists only on Linux. If reading it fails, the bare file name is returned and
    // is resolved against the working directory.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return QStringLiteral("DataFrames.xml");
    return QString::fromStdString((exe.parent_path() / "DataFrames.xml").string());
}

FrameCatalog::LoadResult FrameCatalog::loadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened empties the catalogue in the same way as a failed parse.
    if (!file.open(QIODevice::ReadOnly)) {
        *this = FrameCatalog();
        return { false, QStringLiteral("%1: %2").arg(path, file.errorString()) };
    }
    LoadResult result = loadText(file.readAll());
    if (!result.ok)
        result.error = path + QStringLiteral(": ") + result.error;
    return result;
}

namespace {

struct SharedCatalog {
    FrameCatalog catalog;
    FrameCatalog::LoadResult result;
};

const SharedCatalog& sharedCatalog()
{
    // The initialisation of a function-local static runs once and is thread-safe in C++11. Later
    // calls return the same result, even after a failed load, because the file is never read
    // again.
    static const SharedCatalog shared = [] {
        SharedCatalog s;
        s.result = s.catalog.loadFile(FrameCatalog::defaultPath());
        return s;
    }();
    return shared;
}

} // namespace

const FrameCatalog& sharedFrameCatalog()
{
    return sharedCatalog().catalog;
}

const FrameCatalog::LoadResult& sharedFrameCatalogLoadResult()
{
    return sharedCatalog().result;
}

} // namespace frames
