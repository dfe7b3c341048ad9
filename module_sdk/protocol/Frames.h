#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace radiocore {

using Bytes = std::vector<uint8_t>;

// Headers and markers of the module frame families.
inline constexpr uint8_t kConfigHeader[3] = { 0xAB, 0xBC, 0xCD };
inline constexpr uint8_t kConfigEnd = 0xAA;
inline constexpr uint8_t kExtensionHeader[3] = { 0xDE, 0xDF, 0xEF };
inline constexpr uint8_t kNetworkStart = 0xA5;
inline constexpr uint8_t kNetworkEnd = 0x5A;
inline constexpr uint8_t kCommonStart = 0x7E;
inline constexpr uint8_t kCommonEnd = 0x17;

// Configuration request: AB BC CD, command, payload, AA.
Bytes buildConfigFrame(uint8_t command, std::span<const uint8_t> payload = {});
// Extension request: DE DF EF, command, payload.
Bytes buildExtensionFrame(uint8_t command, std::span<const uint8_t> payload = {});
// Network data frame: A5, length (command + payload), command, payload, 5A.
// Empty when the command and payload do not fit the length byte.
Bytes buildNetworkFrame(uint8_t command, std::span<const uint8_t> payload = {});

// True when the bytes start with the three-byte header and then the command.
bool startsWith(std::span<const uint8_t> bytes, const uint8_t (&header)[3], uint8_t command);
bool startsWith(std::span<const uint8_t> bytes, const uint8_t (&header)[3]);

// Eight-bit sum, carries dropped.
uint8_t sum8(std::span<const uint8_t> bytes);

// One common frame (7E ... 17).
struct CommonFrame {
    uint8_t control = 0;
    uint8_t addressInfo = 0; // bits 0-4: address length
    Bytes address;
    uint8_t flags = 0;
    uint8_t code = 0;
    Bytes payload;

    uint8_t resultKind() const { return control & 0x07; }
    bool succeeded() const { return resultKind() == 1 || resultKind() == 3; }
};

// Builds a frame; empty when the address does not match the address length bits
// or the payload does not fit the 16-bit length.
Bytes buildCommonFrame(const CommonFrame& frame);

enum class CommonFrameError {
    kNone,
    kTooShort,
    kBadStart,
    kTruncated,
    kHeaderSum,
    kPayloadSum,
    kBadEnd,
};

struct CommonFrameParse {
    CommonFrameError error = CommonFrameError::kNone;
    CommonFrame frame;
    size_t length = 0; // bytes the frame occupies
    bool ok() const { return error == CommonFrameError::kNone; }
};

// Checks a received common frame at the start of the bytes.
CommonFrameParse parseCommonFrame(std::span<const uint8_t> bytes);
const char* describe(CommonFrameError error);

// Upper-case hex text with single blanks ("AB BC CD").
std::string hexText(std::span<const uint8_t> bytes);

} // namespace radiocore
