/*
 * Converts a configuration field's bytes to display text and back, according to its FieldKind.
 * Integers are big-endian, and floats are IEEE single little-endian. Addresses are read as
 * separated number parts, and hex fields as blank-separated tokens. decodeField and encodeField
 * each switch on the kind and hand the work to the helpers.
 */
#include "stream/FieldDescriptor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lansetup {

namespace {

// Bytes 01 02 give 258.
uint32_t readBigEndian(const uint8_t* bytes, size_t count)
{
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

void writeBigEndian(uint32_t value, uint8_t* bytes, size_t count)
{
    // Only the low `count` bytes are kept: 258 into two bytes gives 01 02, and higher bits are
    // dropped.
    for (size_t i = 0; i < count; ++i)
        bytes[count - 1 - i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads up to `count` numbers separated by `separator`, in `base`; parts that do
// not parse stay 0 and end the reading.
void readParts(const std::string& text, char separator, int base, uint8_t* out, size_t count)
{
    // Zeroing first leaves every part after a failed parse at 0.
    std::fill(out, out + count, 0);
    const char* cursor = text.c_str();
    for (size_t i = 0; i < count; ++i) {
        char* end = nullptr;
        // "192.168.1" gives 192, 168, 1, 0. Each value is cut to a byte, so 300 becomes 44.
        long value = std::strtol(cursor, &end, base);
        if (end == cursor)
            return;
        out[i] = static_cast<uint8_t>(value);
        if (*end != separator)
            return;
        cursor = end + 1;
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Blank-separated tokens of one or two hex digits, from the field's start.
void encodeHexBytes(const std::string& text, uint8_t* field, size_t length)
{
    size_t pos = 0;
    size_t written = 0;
    while (written < length) {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        size_t end = text.find(' ', pos);
        std::string token = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // An empty token, from empty text or trailing blanks, ends the parse, as does a token of
        // three or more characters.
        if (token.empty() || token.size() > 2)
            return;
        int high = hexDigit(token[0]);
        // A one-digit token is the byte itself: "A" gives 0x0A.
        int low = token.size() == 2 ? hexDigit(token[1]) : 0;
        if (high < 0 || low < 0)
            return;
        field[written++] = static_cast<uint8_t>(token.size() == 2 ? high << 4 | low : high);
        if (end == std::string::npos)
            return;
        // The next pass skips the blank at `end`.
        pos = end;
    }
}

std::string hexBytesText(const uint8_t* field, size_t length)
{
    std::string text;
    char part[4];
    for (size_t i = 0; i < length; ++i) {
        // Only bytes after the first get a leading blank: 01 AB gives "01 AB".
        std::snprintf(part, sizeof(part), i == 0 ? "%02X" : " %02X", field[i]);
        text += part;
    }
    return text;
}

} // namespace

std::string decodeField(FieldKind kind, const uint8_t* field, size_t length)
{
    char text[64];
    switch (kind) {
    case FieldKind::UInt8: return std::to_string(field[0]);
    case FieldKind::UInt16: return std::to_string(readBigEndian(field, 2));
    // FF FF FF FE gives -2.
    case FieldKind::Int32: return std::to_string(static_cast<int32_t>(readBigEndian(field, 4)));
    case FieldKind::Float: {
        float value;
        // Float bytes are assembled little-endian, unlike the integer kinds.
        uint32_t bits = field[0] | field[1] << 8 | field[2] << 16 | static_cast<uint32_t>(field[3]) << 24;
        std::memcpy(&value, &bits, sizeof(value));
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        return text;
    }
    case FieldKind::Text: {
        // Text stops at the first NUL or after 1024 bytes.
        const auto* end = std::find(field, field + std::min(length, kMaxFieldText), 0);
        return std::string(reinterpret_cast<const char*>(field), static_cast<size_t>(end - field));
    }
    // Three characters per byte: 341 bytes give at most 1022 characters, within kMaxFieldText.
    case FieldKind::HexBytes: return hexBytesText(field, std::min(length, kMaxFieldText / 3));
    case FieldKind::Ipv4:
        // Ipv4 and Mac read 4 and 6 bytes regardless of `length`.
        std::snprintf(text, sizeof(text), "%d.%d.%d.%d", field[0], field[1], field[2], field[3]);
        return text;
    case FieldKind::Mac:
        std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", field[0], field[1], field[2], field[3],
            field[4], field[5]);
        return text;
    }
    return {};
}

void encodeField(FieldKind kind, const std::string& text, uint8_t* field, size_t length)
{
    // Decimal fields keep the low bytes, so unsigned values beyond the signed range survive.
    auto number = [&] { return static_cast<uint32_t>(std::strtoll(text.c_str(), nullptr, 10)); };
    switch (kind) {
    // "300" stores 44.
    case FieldKind::UInt8: field[0] = static_cast<uint8_t>(number()); break;
    case FieldKind::UInt16: writeBigEndian(number(), field, 2); break;
    case FieldKind::Int32: writeBigEndian(number(), field, 4); break;
    case FieldKind::Float: {
        float value = std::strtof(text.c_str(), nullptr);
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        for (int i = 0; i < 4; ++i)
            field[i] = static_cast<uint8_t>(bits >> (8 * i));
        break;
    }
    case FieldKind::Text:
        // The field is zeroed first, so shorter text is NUL-padded. Text as long as the field or
        // longer fills it without a NUL, and the excess is cut.
        std::fill(field, field + length, 0);
        std::memcpy(field, text.data(), std::min(length, text.size()));
        break;
    case FieldKind::HexBytes: encodeHexBytes(text, field, length); break;
    case FieldKind::Ipv4: readParts(text, '.', 10, field, 4); break;
    case FieldKind::Mac: parseMac(text, field); break;
    }
}

void parseMac(const std::string& text, uint8_t* mac)
{
    readParts(text, ':', 16, mac, 6);
}

} // namespace lansetup
