#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lansetup {

// One package of the JSON configuration protocol, without lead byte and checksum.
struct JsonPackage {
    static constexpr size_t kMaxData = 1024;

    std::array<uint8_t, 6> mac {};
    uint8_t command = 0;
    uint8_t subCommand = 0;
    uint8_t session = 0;
    uint8_t endFlag = 1;
    uint8_t status = 0; // requests: 0xFF when broadcast; replies: the device's result
    uint16_t total = 1;
    uint16_t index = 0;
    std::vector<uint8_t> data; // at most kMaxData bytes

    // Text data goes with its NUL; 1,024 characters or more are cut (then without NUL).
    void setText(const std::string& text);
};

// Header bytes before the data and the checksum after it.
constexpr size_t kJsonHeaderSize = 18;
constexpr size_t kJsonFrameOverhead = kJsonHeaderSize + 2;

// Why a datagram is not a frame.
enum class FrameCheck { Ok, TooShort, WrongLead, DataTooLong, Truncated, BadChecksum };

// Lead byte, fields big-endian, CRC-16/MODBUS over everything before it, high byte first.
std::vector<uint8_t> encodeJsonFrame(const JsonPackage& package, uint8_t lead);

// Checks a received datagram and fills `package`. Never reads past `length`
// whatever the length field says; bytes after the checksum are ignored.
FrameCheck decodeJsonFrame(const uint8_t* bytes, size_t length, uint8_t lead, JsonPackage& package);

// The next id of the process-wide session counter (1, 2, ... 255, 0, 1, ...).
uint8_t nextSessionId();

// Splits a payload into 1,024-byte packages (end flag 0, total = count, index i)
// followed by one empty closing package (index = count, end flag 1). An empty
// payload gives no packages; so does one needing more packages than the 16-bit
// total can count.
std::vector<JsonPackage> splitPayload(const JsonPackage& header, const uint8_t* payload, size_t length);

// Largest payload splitPayload accepts.
constexpr size_t kMaxJsonPayload = size_t { 65534 } * JsonPackage::kMaxData;

} // namespace lansetup
