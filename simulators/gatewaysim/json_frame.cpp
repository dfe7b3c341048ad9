/*
 * Turns JSON-protocol frames into datagram bytes and back. encodeJsonFrame writes the 18-byte
 * header, the data and a CRC-16/MODBUS over everything before it. encodeAnswer first spoils an
 * answer as a ReplyFault asks. parseJsonFrame checks size, length field and checksum before
 * copying the fields out.
 */
#include "json_frame.h"

#include "hex.h"

#include <algorithm>

namespace gatewaysim {

namespace {

constexpr size_t kOversizeData = 1100;

void putWord(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

uint16_t word(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

} // namespace

std::vector<uint8_t> encodeJsonFrame(const JsonFrame& frame, const FrameMangle& mangle)
{
    std::vector<uint8_t> data = frame.data;
    // Only data that would fit is padded, so the length field written below reads 1100, beyond
    // what a parser takes.
    if (mangle.oversize && data.size() <= kJsonMaxData)
        data.resize(kOversizeData, ' ');
    std::vector<uint8_t> out = { frame.lead };
    out.insert(out.end(), frame.mac.begin(), frame.mac.end());
    out.insert(out.end(), { frame.command, frame.sub, frame.session, frame.end, frame.result });
    putWord(out, frame.total);
    putWord(out, frame.index);
    putWord(out, static_cast<uint16_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers lead byte to last data byte, e.g. 18 bytes for a frame with no data,
    // giving a 20-byte datagram.
    uint16_t crc = crc16Modbus(out.data(), out.size());
    if (mangle.badCrc)
        crc ^= 0x0001;
    if (mangle.swappedCrc)
        crc = static_cast<uint16_t>(crc << 8 | crc >> 8);
    putWord(out, crc);
    return out;
}

std::vector<uint8_t> encodeAnswer(JsonFrame frame, const ReplyFault& fault)
{
    // Each spoiled field is moved by one; an 8-bit command or session of 255 wraps to 0.
    if (fault.wrong)
        ++frame.command;
    if (fault.session)
        ++frame.session;
    if (fault.index)
        ++frame.index;
    if (fault.result)
        frame.result = *fault.result;
    return encodeJsonFrame(frame, { fault.badCrc, fault.swappedCrc, fault.oversize });
}

std::optional<JsonFrame> parseJsonFrame(uint8_t lead, const uint8_t* data, size_t len, std::string* why)
{
    if (len < kJsonHeader + 2 || data[0] != lead) {
        *why = len < kJsonHeader + 2 ? "shorter than a frame" : "not a frame with this device's lead byte";
        return std::nullopt;
    }
    // Bytes 16 and 17 hold the data length n; the CRC then sits at offset 18 + n.
    size_t n = word(data + 16);
    if (n > kJsonMaxData || len < n + kJsonHeader + 2) {
        *why = "length " + std::to_string(n) + (n > kJsonMaxData ? " beyond 1024" : " beyond the bytes received");
        return std::nullopt;
    }
    if (crc16Modbus(data, kJsonHeader + n) != word(data + kJsonHeader + n)) {
        *why = "bad checksum";
        return std::nullopt;
    }
    JsonFrame frame;
    frame.lead = lead;
    std::copy_n(data + 1, 6, frame.mac.begin());
    frame.command = data[7];
    frame.sub = data[8];
    frame.session = data[9];
    frame.end = data[10];
    frame.result = data[11];
    frame.total = word(data + 12);
    frame.index = word(data + 14);
    frame.data.assign(data + kJsonHeader, data + kJsonHeader + n);
    return frame;
}

} // namespace gatewaysim
