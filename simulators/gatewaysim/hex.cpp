/*
 * Converts bytes to and from hex text and computes the two checksums the simulator uses. These are
 * a 64-bit FNV-1a hash that can be continued across chunks, and the CRC-16/MODBUS that closes each
 * JSON frame.
 */
#include "hex.h"

#include <cctype>

namespace gatewaysim {

std::string toHex(const uint8_t* data, size_t len, bool spaced)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Three characters per byte covers the spaced form; the compact form needs only two.
    text.reserve(len * 3);
    for (size_t i = 0; i < len; ++i) {
        if (spaced && i > 0)
            text.push_back(' ');
        text.push_back(kDigits[data[i] >> 4]);
        text.push_back(kDigits[data[i] & 0x0F]);
    }
    return text;
}

static int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool parseHex(const std::string& text, std::vector<uint8_t>* out)
{
    // Bytes are gathered apart, so `out` is left untouched when the text is refused.
    std::vector<uint8_t> bytes;
    size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        // A digit with no partner, e.g. "A1 5", is refused here rather than read as a half byte.
        if (i + 1 >= text.size())
            return false;
        int high = hexValue(text[i]);
        int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
        i += 2;
    }
    *out = std::move(bytes);
    return true;
}

uint64_t fnv1a64(const uint8_t* data, size_t len, uint64_t hash)
{
    for (size_t i = 0; i < len; ++i) {
        hash ^= data[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

uint16_t crc16Modbus(const uint8_t* data, size_t len)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < len; ++i) {
        crc ^= data[i];
        // Eight shifts per byte, least significant bit first, folding in the reflected polynomial
        // whenever a one drops out.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

} // namespace gatewaysim
