/*
 * Checks, builds and parses checksummed common frames. With n address bytes, taken from the low 5
 * bits of byte 3, the flags sit at 4+n, the command at 5+n, and the little-endian length at 6+n.
 * The header sum is at 8+n, followed by the payload, the payload sum and 0x17, giving n+length+11
 * bytes in all.
 */
#include "common_frame.h"

namespace radiosim {

namespace {

// The sum is kept modulo 256.
uint8_t sum8(std::span<const uint8_t> bytes)
{
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    return static_cast<uint8_t>(sum);
}

} // namespace

bool commonFrameValid(std::span<const uint8_t> bytes)
{
    // 11 bytes is the shortest frame: no address and an empty payload.
    if (bytes.size() < 11 || bytes[0] != 0x7E)
        return false;
    size_t n = bytes[3] & 0x1F;
    size_t headerEnd = 8 + n;
    if (bytes.size() < headerEnd + 3)
        return false;
    size_t length = readLe(bytes, 6 + n, 2);
    // The size must match exactly: with n = 2 and length = 3, only 16 bytes pass.
    if (bytes.size() != n + length + 11)
        return false;
    // The header sum covers everything before it, including the 7E start byte.
    return sum8(bytes.first(headerEnd)) == bytes[headerEnd]
        && sum8(bytes.subspan(headerEnd + 1, length)) == bytes[headerEnd + 1 + length] && bytes.back() == 0x17;
}

Bytes buildCommonFrame(const CommonFrame& frame)
{
    // The address length comes from the address itself; only the top three bits of addressInfo are
    // kept.
    Bytes out = { 0x7E, frame.control, 0x00, static_cast<uint8_t>((frame.addressInfo & 0xE0) | frame.address.size()) };
    append(out, frame.address);
    out.push_back(frame.flags);
    out.push_back(frame.command);
    out.push_back(static_cast<uint8_t>(frame.payload.size()));
    out.push_back(static_cast<uint8_t>(frame.payload.size() >> 8));
    // This covers all header bytes built so far.
    out.push_back(sum8(out));
    append(out, frame.payload);
    out.push_back(sum8(frame.payload));
    out.push_back(0x17);
    return out;
}

std::optional<CommonFrame> parseCommonFrame(std::span<const uint8_t> bytes)
{
    // Only sizes are checked here, not the sums or the end byte; bytes after the frame are
    // ignored.
    if (bytes.size() < 11)
        return std::nullopt;
    CommonFrame frame;
    frame.control = bytes[1];
    frame.addressInfo = bytes[3];
    size_t n = bytes[3] & 0x1F;
    if (bytes.size() < n + 11)
        return std::nullopt;
    frame.address.assign(bytes.begin() + 4, bytes.begin() + 4 + n);
    frame.flags = bytes[4 + n];
    frame.command = bytes[5 + n];
    size_t length = readLe(bytes, 6 + n, 2);
    if (bytes.size() < n + length + 11)
        return std::nullopt;
    frame.payload.assign(bytes.begin() + 9 + n, bytes.begin() + 9 + n + length);
    return frame;
}

void setCommonResult(Bytes& frame, uint8_t kind)
{
    if (frame.size() < 11)
        return;
    size_t headerEnd = 8 + (frame[3] & 0x1F);
    if (frame.size() <= headerEnd)
        return;
    // The upper five control bits are kept, and the header sum is recomputed because the control
    // byte is inside it; the payload sum is unaffected.
    frame[1] = static_cast<uint8_t>((frame[1] & ~0x07) | (kind & 0x07));
    frame[headerEnd] = sum8(std::span<const uint8_t>(frame).first(headerEnd));
}

} // namespace radiosim
