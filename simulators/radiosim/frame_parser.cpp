/*
 * Splits a byte stream into Frames. FrameParser::feed appends bytes to a buffer, and next looks
 * only at its front. It finds a header the FrameRules accept, asks the rules how long the request
 * is, and cuts the frame out once it is complete. Bytes up to the next possible header come out as
 * malformed Junk. While bytes are still missing, next returns nothing; with lineQuiet it hands out
 * whatever is pending, marked malformed.
 */
#include "frame_parser.h"

#include "common_frame.h"

#include <algorithm>
#include <array>

namespace radiosim {

namespace {

struct Header {
    FrameKind kind;
    std::array<uint8_t, 3> bytes;
    size_t size;
};

// The headers begin with different first bytes, so at most one can match at a given position.
constexpr Header kHeaders[] = {
    { FrameKind::Config, { 0xAB, 0xBC, 0xCD }, 3 },
    { FrameKind::Extension, { 0xDE, 0xDF, 0xEF }, 3 },
    { FrameKind::NetData, { 0xA5, 0, 0 }, 1 },
    { FrameKind::Common, { 0x7E, 0, 0 }, 1 },
};

} // namespace

// For Common frames the command sits at 5 plus the low five bits of byte 3. For example, byte 3
// equal to 0x02 puts the command at index 7.
std::optional<uint8_t> Frame::command() const
{
    switch (kind) {
    case FrameKind::Config:
    case FrameKind::Extension:
        if (bytes.size() > 3)
            return bytes[3];
        break;
    case FrameKind::NetData:
        if (bytes.size() > 2)
            return bytes[2];
        break;
    case FrameKind::Common: {
        size_t at = bytes.size() > 3 ? 5 + (bytes[3] & 0x1F) : 0;
        if (at && bytes.size() > at)
            return bytes[at];
        break;
    }
    case FrameKind::Junk: break;
    }
    return std::nullopt;
}

// For NetData, byte 1 counts the command and payload, and the frame adds the header, length and
// end bytes. So byte 1 equal to 2 requires exactly 5 bytes ending in 5A.
bool frameShapeValid(FrameKind kind, std::span<const uint8_t> bytes)
{
    switch (kind) {
    case FrameKind::Config: return bytes.size() >= 5 && bytes.back() == 0xAA;
    case FrameKind::NetData: return bytes.size() >= 4 && bytes[1] + 3u == bytes.size() && bytes.back() == 0x5A;
    case FrameKind::Common: return commonFrameValid(bytes);
    case FrameKind::Extension: return bytes.size() >= 4;
    case FrameKind::Junk: return false;
    }
    return false;
}

// partial is set when the buffer ends in the middle of a header, for example with only AB BC of a
// Config header. The caller then waits instead of treating those bytes as junk.
std::optional<FrameKind> FrameParser::headerAt(size_t at, bool* partial) const
{
    *partial = false;
    for (const Header& header : kHeaders) {
        if (!m_rules.accepts(header.kind))
            continue;
        size_t available = std::min(header.size, m_buffer.size() - at);
        if (!std::equal(header.bytes.begin(), header.bytes.begin() + available, m_buffer.begin() + at))
            continue;
        if (available < header.size) {
            *partial = true;
            return std::nullopt;
        }
        return header.kind;
    }
    return std::nullopt;
}

// This also stops at a partial header, so the start of a request still arriving is not swallowed
// into junk.
size_t FrameParser::nextHeader(size_t from) const
{
    for (size_t at = from; at < m_buffer.size(); ++at) {
        bool partial = false;
        if (headerAt(at, &partial) || partial)
            return at;
    }
    return m_buffer.size();
}

Frame FrameParser::cut(FrameKind kind, size_t length, bool malformed)
{
    Frame frame;
    frame.kind = kind;
    frame.bytes.assign(m_buffer.begin(), m_buffer.begin() + length);
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + length);
    // Junk is always cut with malformed set. Other frames are checked, so a Known or Unknown
    // length can still yield a malformed frame, for example one with a bad end byte.
    frame.malformed = malformed || (kind != FrameKind::Junk && !frameShapeValid(kind, frame.bytes));
    return frame;
}

std::optional<Frame> FrameParser::next(bool lineQuiet)
{
    if (m_buffer.empty())
        return std::nullopt;
    bool partial = false;
    std::optional<FrameKind> kind = headerAt(0, &partial);
    if (!kind) {
        if (partial)
            return lineQuiet ? std::optional(cut(FrameKind::Junk, m_buffer.size(), true)) : std::nullopt;
        return cut(FrameKind::Junk, nextHeader(1), true);
    }
    // This is the index of the command byte. The rules are asked only once the buffer holds it,
    // which is the precondition of requestLength.
    size_t commandAt = *kind == FrameKind::Config || *kind == FrameKind::Extension ? 3 : 1;
    LengthAnswer answer
        = m_buffer.size() > commandAt ? m_rules.requestLength(*kind, m_buffer) : LengthAnswer::needMore();
    switch (answer.state) {
    case LengthAnswer::State::Known:
        if (m_buffer.size() >= answer.length)
            return cut(*kind, answer.length, false);
        break;
    case LengthAnswer::State::Unknown: {
        // No length to go by: the frame runs to the next header, or to the pause.
        size_t end = nextHeader(commandAt + 1);
        if (end < m_buffer.size() || lineQuiet)
            return cut(*kind, end, false);
        return std::nullopt;
    }
    // The header byte was a stray, so it and the bytes up to the next header are junk.
    case LengthAnswer::State::Invalid: return cut(FrameKind::Junk, nextHeader(1), true);
    case LengthAnswer::State::NeedMore: break;
    }
    // Here the length is not yet known or the bytes are still short of it, so the parser waits, or
    // flushes a malformed frame when the line is quiet.
    return lineQuiet ? std::optional(cut(*kind, m_buffer.size(), true)) : std::nullopt;
}

// After swapping, the buffer is empty, so pending() is false until the next feed.
Bytes FrameParser::takeRest()
{
    Bytes rest;
    rest.swap(m_buffer);
    return rest;
}

} // namespace radiosim
