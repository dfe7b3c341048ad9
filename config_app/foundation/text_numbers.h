#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Numbers and fixed text fields as the user types them and the libraries take them.

// Copies UTF-8 text into a fixed text field of `capacity` bytes: at most
// capacity - 1 bytes, cut on a character boundary, NUL-terminated.
void CopyTextField(char* field, size_t capacity, const QString& text);

// Hex text read leniently: an optional "0x"/"0X", then hex digits up to the first
// other character (none: 0).
uint32_t ParseHexLenient(const QString& text);
// Decimal text read leniently: the leading number, 0 without digits; a number
// beyond the range gives the nearest end of the range.
int ParseDecimalLenient(const QString& text);
int64_t ParseDecimalLenient64(const QString& text);

// A hop list "12，34,ABCD": trimmed, full-width commas taken as commas, each
// token 1 to 4 hex digits. Nothing when a token is bad, the list is empty or has
// more than maxHops entries.
std::optional<std::vector<uint16_t>> ParseRouteHops(const QString& text, size_t maxHops);

// The channel number of a text like "Channel-15(2425MHz)"; nothing when the text
// has another form.
std::optional<int> ChannelNumberFromText(const QString& text);
