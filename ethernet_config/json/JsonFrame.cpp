/*
 * Encodes and decodes JSON protocol frames, gives out session ids and splits a payload into
 * packages. A frame is the lead byte, the six-byte MAC, then command, sub-command, session, end
 * flag and status. Big-endian total, index and data length follow, then the data and a big-endian
 * CRC-16/Modbus over everything before it. decodeJsonFrame checks these parts in turn and fills
 * the package only after all of them pass.
 */
#include "json/JsonFrame.h"

#include "transport/Crc16Modbus.h"

#include <algorithm>
#include <atomic>

namespace lansetup {

namespace {

// Big-endian: 0x1234 goes out as 0x12 then 0x34.
void put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

uint16_t get16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

} // namespace

void JsonPackage::setText(const std::string& text)
{
    // Longer text is cut at kMaxData, and the terminating zero is added only when it fits, so a
    // text of exactly kMaxData bytes carries none.
    data.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), kMaxData)));
    if (text.size() < kMaxData)
        data.push_back(0);
}

std::vector<uint8_t> encodeJsonFrame(const JsonPackage& package, uint8_t lead)
{
    // Data beyond kMaxData is left out of the frame, matching the limit that decoding enforces.
    size_t count = std::min(package.data.size(), JsonPackage::kMaxData);
    std::vector<uint8_t> frame;
    frame.reserve(kJsonFrameOverhead + count);
    frame.push_back(lead);
    frame.insert(frame.end(), package.mac.begin(), package.mac.end());
    frame.insert(
        frame.end(), { package.command, package.subCommand, package.session, package.endFlag, package.status });
    put16(frame, package.total);
    put16(frame, package.index);
    put16(frame, static_cast<uint16_t>(count));
    frame.insert(frame.end(), package.data.begin(), package.data.begin() + static_cast<std::ptrdiff_t>(count));
    put16(frame, crc16Modbus(frame.data(), frame.size()));
    return frame;
}

FrameCheck decodeJsonFrame(const uint8_t* bytes, size_t length, uint8_t lead, JsonPackage& package)
{
    if (!bytes || length < kJsonFrameOverhead)
        return FrameCheck::TooShort;
    if (bytes[0] != lead)
        return FrameCheck::WrongLead;
    // The length field sits at offset 16, after the twelve single bytes and the two-byte total and
    // index.
    size_t count = get16(bytes + 16);
    if (count > JsonPackage::kMaxData)
        return FrameCheck::DataTooLong;
    if (length < kJsonFrameOverhead + count)
        return FrameCheck::Truncated;
    // The checksum covers header and data and is read right after the data; bytes past it are
    // ignored.
    if (crc16Modbus(bytes, kJsonHeaderSize + count) != get16(bytes + kJsonHeaderSize + count))
        return FrameCheck::BadChecksum;
    std::copy(bytes + 1, bytes + 7, package.mac.begin());
    package.command = bytes[7];
    package.subCommand = bytes[8];
    package.session = bytes[9];
    package.endFlag = bytes[10];
    package.status = bytes[11];
    package.total = get16(bytes + 12);
    package.index = get16(bytes + 14);
    package.data.assign(bytes + kJsonHeaderSize, bytes + kJsonHeaderSize + count);
    return FrameCheck::Ok;
}

uint8_t nextSessionId()
{
    static std::atomic<uint8_t> counter { 1 };
    // The counter is shared by all callers and, being eight bits, wraps from 255 to 0.
    return counter.fetch_add(1);
}

std::vector<JsonPackage> splitPayload(const JsonPackage& header, const uint8_t* payload, size_t length)
{
    std::vector<JsonPackage> packages;
    if (!payload || length == 0 || length > kMaxJsonPayload)
        return packages;
    // Rounds up: a payload of 2.5 times kMaxData needs 3 data packages.
    size_t count = (length + JsonPackage::kMaxData - 1) / JsonPackage::kMaxData;
    packages.reserve(count + 1);
    // One more package than count is made; the extra one is empty, carries the end flag and has an
    // index equal to total.
    for (size_t i = 0; i <= count; ++i) {
        JsonPackage package = header;
        package.endFlag = i == count ? 1 : 0;
        package.total = static_cast<uint16_t>(count);
        package.index = static_cast<uint16_t>(i);
        size_t offset = i * JsonPackage::kMaxData;
        if (i < count)
            package.data.assign(payload + offset, payload + std::min(length, offset + JsonPackage::kMaxData));
        else
            package.data.clear();
        packages.push_back(std::move(package));
    }
    return packages;
}

} // namespace lansetup
