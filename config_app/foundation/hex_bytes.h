#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// Hex byte text as the terminal, the command list and the frame tools read and
// write it: tokens of one or two hex digits separated by blanks.

struct HexParseResult {
    bool ok = false;
    std::vector<uint8_t> bytes; // stored bytes, at most the capacity
};

// Splits at blanks (runs count as one). A token longer than two characters or
// holding a non-hex character fails the parse; storing stops silently when the
// capacity is reached.
HexParseResult ParseHexBytes(const QString& text, size_t capacity);

// "%02X" per byte, one blank between bytes, none at the end.
QString FormatHexBytes(const uint8_t* data, size_t length);
inline QString FormatHexBytes(const std::vector<uint8_t>& bytes)
{
    return FormatHexBytes(bytes.data(), bytes.size());
}
