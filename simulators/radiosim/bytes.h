#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace radiosim {

using Bytes = std::vector<uint8_t>;

// "AB 0C 7E": two upper-case hex digits per byte, one blank between bytes.
std::string hexText(std::span<const uint8_t> bytes);

// Reads blank-separated tokens of one or two hex digits; false on any other token.
bool parseHexText(const std::string& text, Bytes* out);

// Reads a whole text as "0x1A2B" (hexadecimal) or "6699" / "-60" (decimal).
bool parseNumberText(const std::string& text, long long* out);
// The same, and the number must lie in [min, max].
bool parseNumberIn(const std::string& text, long long min, long long max, long long* out);

// "0x1A2B": how addresses are written in logs and state keys.
std::string addressText(uint16_t address);

// "00:12:4B:00:00:00:00:01" <-> 8 bytes.
std::string macText(std::span<const uint8_t> mac);
bool parseMacText(const std::string& text, uint8_t out[8]);

inline uint16_t be16(std::span<const uint8_t> bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

inline void appendBe16(Bytes& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

inline void append(Bytes& out, std::span<const uint8_t> more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// Big-endian unsigned number of `size` bytes (1 to 4) at `at`.
uint32_t readBe(std::span<const uint8_t> bytes, size_t at, size_t size);
void writeBe(std::span<uint8_t> bytes, size_t at, size_t size, uint32_t value);

// Little-endian forms, for the checksummed common frames.
uint32_t readLe(std::span<const uint8_t> bytes, size_t at, size_t size);
void writeLe(std::span<uint8_t> bytes, size_t at, size_t size, uint32_t value);

} // namespace radiosim
