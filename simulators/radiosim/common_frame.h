#pragma once

#include "bytes.h"

#include <optional>

namespace radiosim {

// Result kinds in bits 0 to 2 of a reply's control byte (1 and 3 mean success).
constexpr uint8_t kCommonResultSuccess = 1;
constexpr uint8_t kCommonResultFailure = 2;

// A checksummed common frame: 7E, control, 00, address info, address, flags,
// command, length (little-endian), header sum, payload, payload sum, 17.
struct CommonFrame {
    uint8_t control = 0;
    uint8_t addressInfo = 0; // bits 0 to 4: address length
    Bytes address;
    uint8_t flags = 0;
    uint8_t command = 0;
    Bytes payload;
};

// The acceptance rules: length, start byte, both sums, end byte.
bool commonFrameValid(std::span<const uint8_t> bytes);

Bytes buildCommonFrame(const CommonFrame& frame);
// Reads a frame whose shape was checked (see frameShapeValid).
std::optional<CommonFrame> parseCommonFrame(std::span<const uint8_t> bytes);
// Rewrites the result kind of a built reply and mends its header sum.
void setCommonResult(Bytes& frame, uint8_t kind);

} // namespace radiosim
