/*
 * Builds and checks the byte frames of the module protocols. Config frames are a header, a
 * command, a payload and an end byte; extension frames lack the end byte; network frames carry a
 * start byte, a length, the command, the payload and an end byte. Common frames carry two 8-bit
 * sums and a little-endian length, and parseCommonFrame reverses buildCommonFrame. hexText formats
 * bytes for diagnostics.
 */
#include "protocol/Frames.h"

#include <cstdio>

namespace radiocore {

namespace {

Bytes withHeader(const uint8_t (&header)[3], uint8_t command, std::span<const uint8_t> payload)
{
    Bytes frame(header, header + 3);
    frame.push_back(command);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

} // namespace

Bytes buildConfigFrame(uint8_t command, std::span<const uint8_t> payload)
{
    Bytes frame = withHeader(kConfigHeader, command, payload);
    frame.push_back(kConfigEnd);
    return frame;
}

Bytes buildExtensionFrame(uint8_t command, std::span<const uint8_t> payload)
{
    return withHeader(kExtensionHeader, command, payload);
}

Bytes buildNetworkFrame(uint8_t command, std::span<const uint8_t> payload)
{
    if (payload.size() + 1 > 0xFF)
        return {};
    // The length byte counts the command plus the payload, so a payload may hold at most 254
    // bytes; 254 gives 0xFF, and 255 is refused.
    Bytes frame { kNetworkStart, static_cast<uint8_t>(payload.size() + 1), command };
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(kNetworkEnd);
    return frame;
}

bool startsWith(std::span<const uint8_t> bytes, const uint8_t (&header)[3])
{
    // Input shorter than the header never matches.
    return bytes.size() >= 3 && bytes[0] == header[0] && bytes[1] == header[1] && bytes[2] == header[2];
}

bool startsWith(std::span<const uint8_t> bytes, const uint8_t (&header)[3], uint8_t command)
{
    return bytes.size() >= 4 && startsWith(bytes, header) && bytes[3] == command;
}

uint8_t sum8(std::span<const uint8_t> bytes)
{
    uint8_t sum = 0;
    // The sum wraps modulo 256; 0xF0 plus 0x20 gives 0x10.
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    return sum;
}

Bytes buildCommonFrame(const CommonFrame& f)
{
    // The low five bits of addressInfo give the address length, 0 to 31, and the address must
    // match it exactly.
    size_t n = f.addressInfo & 0x1F;
    if (f.address.size() != n || f.payload.size() > 0xFFFF)
        return {};
    // The layout is start, control, a zero byte, addressInfo, address, flags, code, the two length
    // bytes, the header sum, the payload, the payload sum and end: 11 bytes plus the address and
    // the payload.
    Bytes frame { kCommonStart, f.control, 0x00, f.addressInfo };
    frame.insert(frame.end(), f.address.begin(), f.address.end());
    frame.push_back(f.flags);
    frame.push_back(f.code);
    // The length goes low byte first; 300 gives 0x2C then 0x01.
    frame.push_back(static_cast<uint8_t>(f.payload.size() & 0xFF));
    frame.push_back(static_cast<uint8_t>(f.payload.size() >> 8));
    // The header sum covers every byte before it, the start byte included.
    frame.push_back(sum8(frame));
    frame.insert(frame.end(), f.payload.begin(), f.payload.end());
    frame.push_back(sum8(f.payload));
    frame.push_back(kCommonEnd);
    return frame;
}

CommonFrameParse parseCommonFrame(std::span<const uint8_t> b)
{
    CommonFrameParse r;
    // A frame with no address and no payload is exactly 11 bytes, so 10 or fewer cannot be one.
    if (b.size() <= 10) {
        r.error = CommonFrameError::kTooShort;
        return r;
    }
    if (b[0] != kCommonStart) {
        r.error = CommonFrameError::kBadStart;
        return r;
    }
    size_t n = b[3] & 0x1F;
    // Checked before the length bytes at 6+n and 7+n are read.
    if (b.size() < n + 11) {
        r.error = CommonFrameError::kTruncated;
        return r;
    }
    size_t l = static_cast<size_t>(b[6 + n]) | static_cast<size_t>(b[7 + n]) << 8;
    if (b.size() < n + l + 11) {
        r.error = CommonFrameError::kTruncated;
        return r;
    }
    // The header sum covers the first 8+n bytes and sits at index 8+n. Byte 2 is not checked.
    if (sum8(b.subspan(0, 8 + n)) != b[8 + n]) {
        r.error = CommonFrameError::kHeaderSum;
        return r;
    }
    std::span<const uint8_t> payload = b.subspan(9 + n, l);
    if (sum8(payload) != b[9 + n + l]) {
        r.error = CommonFrameError::kPayloadSum;
        return r;
    }
    if (b[10 + n + l] != kCommonEnd) {
        r.error = CommonFrameError::kBadEnd;
        return r;
    }
    r.frame.control = b[1];
    r.frame.addressInfo = b[3];
    r.frame.address.assign(b.begin() + 4, b.begin() + 4 + static_cast<long>(n));
    r.frame.flags = b[4 + n];
    r.frame.code = b[5 + n];
    r.frame.payload.assign(payload.begin(), payload.end());
    // The total size lets receiveAll step to the next frame; bytes beyond it are left alone.
    r.length = n + l + 11;
    return r;
}

const char* describe(CommonFrameError error)
{
    switch (error) {
    case CommonFrameError::kNone: return "ok";
    case CommonFrameError::kTooShort: return "frame too short";
    case CommonFrameError::kBadStart: return "no start byte";
    case CommonFrameError::kTruncated: return "frame shorter than its lengths";
    case CommonFrameError::kHeaderSum: return "header sum wrong";
    case CommonFrameError::kPayloadSum: return "payload sum wrong";
    case CommonFrameError::kBadEnd: return "no end byte";
    }
    // Reached only for values outside the listed enumerators.
    return "?";
}

std::string hexText(std::span<const uint8_t> bytes)
{
    std::string out;
    out.reserve(bytes.size() * 3);
    char hex[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Every byte but the first is preceded by a space, so {0x01, 0xAB} gives "01 AB". Four
        // chars hold a space, two digits and the NUL.
        std::snprintf(hex, sizeof(hex), i ? " %02X" : "%02X", bytes[i]);
        out += hex;
    }
    return out;
}

} // namespace radiocore
