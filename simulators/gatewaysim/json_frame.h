#pragma once

#include "device_config.h"
#include "fault.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gatewaysim {

// One package of the JSON configuration protocol of the CAN FD gateways:
// lead, MAC, command, sub-command, session, end flag, result (in requests the
// broadcast mark 00/FF), total, index, length, data, CRC-16/MODBUS high byte
// first. Multi-byte fields are big-endian.
struct JsonFrame {
    uint8_t lead = 0x55;
    MacAddress mac {};
    uint8_t command = 0;
    uint8_t sub = 0;
    uint8_t session = 0;
    uint8_t end = 1;
    uint8_t result = 0;
    uint16_t total = 1;
    uint16_t index = 0;
    std::vector<uint8_t> data;
};

constexpr size_t kJsonHeader = 18;
constexpr size_t kJsonMaxData = 1024;

// Ways an answer can be spoiled on purpose (faults).
struct FrameMangle {
    bool badCrc = false; // checksum off by one bit
    bool swappedCrc = false; // checksum low byte first
    bool oversize = false; // data padded past 1024 bytes, length field to match
};

std::vector<uint8_t> encodeJsonFrame(const JsonFrame& frame, const FrameMangle& mangle = {});

// An answer as a fault spoils it: another command, session, index or result,
// a bad or swapped checksum, too many data bytes.
std::vector<uint8_t> encodeAnswer(JsonFrame frame, const ReplyFault& fault);

// A datagram read as a frame with the given lead byte: at least 20 bytes, a
// length of at most 1024 that the datagram holds, a matching checksum. Bytes
// after the checksum are ignored. Nothing (and `why`) otherwise.
std::optional<JsonFrame> parseJsonFrame(uint8_t lead, const uint8_t* data, size_t len, std::string* why);

} // namespace gatewaysim
