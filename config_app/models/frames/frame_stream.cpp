/*
 * Buffers incoming bytes and turns them into decided stream items by calling matchAt at the first
 * undecided byte. While nothing matches, decide slides forward one byte at a time. It emits those
 * skipped bytes as one unknown item just before the next match or at the end of the call. A match
 * advances by the shortest consumed length among the matches. m_start and m_offset always move
 * together, so offsets keep counting across buffer compaction.
 */
#include "frame_stream.h"

#include <algorithm>

namespace frames {

FrameStreamDecoder::FrameStreamDecoder(const FrameCatalog& catalog, MatchFilter filter, size_t maxPending)
    : m_catalog(catalog)
    , m_filter(filter)
    , m_maxPending(std::max<size_t>(maxPending, 1))
{
}

std::vector<StreamItem> FrameStreamDecoder::feed(const uint8_t* data, size_t size)
{
    // Decided bytes are erased only once they make up at least half the buffer, which keeps
    // erasing rare.
    if (m_start > 0 && m_start >= m_buffer.size() / 2) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
    return decide(false);
}

std::vector<StreamItem> FrameStreamDecoder::flush()
{
    return decide(true);
}

void FrameStreamDecoder::reset()
{
    m_buffer.clear();
    m_start = 0;
    m_offset = 0;
}

void FrameStreamDecoder::emitUnknown(std::vector<StreamItem>& out, size_t from, size_t to)
{
    if (from == to)
        return;
    StreamItem item;
    // Callers have already advanced m_offset to `to`, so the run's stream offset is counted back
    // from it.
    item.offset = m_offset - (to - from);
    item.bytes.assign(
        m_buffer.begin() + static_cast<std::ptrdiff_t>(from), m_buffer.begin() + static_cast<std::ptrdiff_t>(to));
    out.push_back(std::move(item));
}

std::vector<StreamItem> FrameStreamDecoder::decide(bool final)
{
    std::vector<StreamItem> out;
    size_t unknownFrom = m_start;
    while (m_start < m_buffer.size()) {
        const size_t waiting = m_buffer.size() - m_start;
        bool needMore = false;
        std::vector<FrameMatch> matches = matchAt(m_catalog, m_buffer.data() + m_start, waiting, m_filter, &needMore);
        // A longer frame may still be arriving: wait, unless told to decide or too much waits.
        if (needMore && !final && waiting <= m_maxPending)
            break;
        if (matches.empty()) {
            ++m_start;
            ++m_offset;
            continue;
        }
        emitUnknown(out, unknownFrom, m_start);
        size_t step = matches.front().consumed;
        for (const FrameMatch& m : matches)
            step = std::min(step, m.consumed);
        // The clamp keeps a zero-length match from stalling the scan by moving on at least one
        // byte, and never steps past the waiting bytes.
        step = std::clamp<size_t>(step, 1, waiting);
        StreamItem item;
        item.offset = m_offset;
        item.bytes.assign(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start),
            m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start + step));
        item.matches = std::move(matches);
        out.push_back(std::move(item));
        m_start += step;
        m_offset += step;
        unknownFrom = m_start;
    }
    emitUnknown(out, unknownFrom, m_start);
    return out;
}

} // namespace frames
