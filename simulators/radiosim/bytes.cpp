/*
 * Provides the text and number conversions and the fixed-width integer encodings that frames and
 * configuration fields share. Parsers return false on bad input instead of throwing.
 */
#include "bytes.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace radiosim {

std::string hexText(std::span<const uint8_t> bytes)
{
    // Each byte is split into its high and low nibble, which index this table; {0xAB, 0x0C} gives
    // "AB 0C".
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Three characters per byte, one more than needed, since the last byte has no blank after it.
    text.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text.push_back(' ');
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

bool parseHexText(const std::string& text, Bytes* out)
{
    // Cleared first; an empty or all-blank text gives true with no bytes, and on failure out keeps
    // the bytes read so far.
    out->clear();
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        // A one-digit token is allowed: "A" reads as 0x0A.
        if (token.size() > 2)
            return false;
        for (char c : token) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return false;
        }
        out->push_back(static_cast<uint8_t>(std::strtoul(token.c_str(), nullptr, 16)));
    }
    return true;
}

bool parseNumberText(const std::string& text, long long* out)
{
    if (text.empty())
        return false;
    // Plain "0x" is too short to count as hex, so it is read as decimal and fails at the 'x'.
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* start = text.c_str() + (hex ? 2 : 0);
    // strtoll itself would skip leading blanks, accept '+' and, in base 16, a minus sign, so these
    // are refused here.
    if (std::isspace(static_cast<unsigned char>(*start)) || *start == '+' || (hex && *start == '-'))
        return false;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(start, &end, hex ? 16 : 10);
    // errno catches overflow; end == start means no digits; a non-zero *end means characters are
    // left over.
    if (errno != 0 || end == start || *end != '\0')
        return false;
    *out = value;
    return true;
}

bool parseNumberIn(const std::string& text, long long min, long long max, long long* out)
{
    long long value = 0;
    // Both bounds are inclusive.
    if (!parseNumberText(text, &value) || value < min || value > max)
        return false;
    *out = value;
    return true;
}

std::string addressText(uint16_t address)
{
    char text[8];
    // Eight characters hold "0x", four digits and the terminator, which is enough for any
    // uint16_t.
    std::snprintf(text, sizeof(text), "0x%04X", address);
    return text;
}

std::string macText(std::span<const uint8_t> mac)
{
    std::string text;
    char part[4];
    for (size_t i = 0; i < mac.size(); ++i) {
        // Four characters hold ":XX" and the terminator.
        std::snprintf(part, sizeof(part), i ? ":%02X" : "%02X", mac[i]);
        text += part;
    }
    return text;
}

bool parseMacText(const std::string& text, uint8_t out[8])
{
    unsigned values[8];
    char tail = 0;
    // %c only matches when something follows the eighth byte, making n 9, so trailing text is
    // refused; %2x also accepts single digits.
    int n = std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x:%2x:%2x%c", &values[0], &values[1], &values[2],
        &values[3], &values[4], &values[5], &values[6], &values[7], &tail);
    if (n != 8)
        return false;
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(values[i]);
    return true;
}

// Bytes at..at+size-1 must lie inside the span; {0x12, 0x34} at 0, size 2 gives 0x1234.
uint32_t readBe(std::span<const uint8_t> bytes, size_t at, size_t size)
{
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value = value << 8 | bytes[at + i];
    return value;
}

void writeBe(std::span<uint8_t> bytes, size_t at, size_t size, uint32_t value)
{
    for (size_t i = 0; i < size; ++i)
        bytes[at + size - 1 - i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t readLe(std::span<const uint8_t> bytes, size_t at, size_t size)
{
    uint32_t value = 0;
    // The first byte is the lowest: {0x34, 0x12} gives 0x1234.
    for (size_t i = 0; i < size; ++i)
        value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

void writeLe(std::span<uint8_t> bytes, size_t at, size_t size, uint32_t value)
{
    for (size_t i = 0; i < size; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace radiosim
