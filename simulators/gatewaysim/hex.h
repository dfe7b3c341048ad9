#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gatewaysim {

// "A1 15 02" (spaced) or "A11502" (compact), two upper-case digits per byte.
std::string toHex(const uint8_t* data, size_t len, bool spaced);
inline std::string toHex(const std::vector<uint8_t>& bytes, bool spaced)
{
    return toHex(bytes.data(), bytes.size(), spaced);
}

// Reads pairs of hex digits; blanks between pairs are allowed. False on an odd
// digit count or any other character.
bool parseHex(const std::string& text, std::vector<uint8_t>* out);

// 64-bit FNV-1a, continued from `hash` (start with kFnvOffset).
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
uint64_t fnv1a64(const uint8_t* data, size_t len, uint64_t hash);

// CRC-16/MODBUS (reflected 0xA001, initial 0xFFFF).
uint16_t crc16Modbus(const uint8_t* data, size_t len);

} // namespace gatewaysim
