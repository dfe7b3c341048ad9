#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// What the user types into the route, data and list dialogs, checked before
// anything goes to the module.

// The most data one test frame carries.
constexpr int kMaxUnicastBytes = 115;
constexpr int kMaxBroadcastBytes = 20;

// A 16-bit hex field ("0x1A2B", "1a2b"): nothing when it is empty, holds another
// character or more than four digits.
std::optional<uint16_t> ParseHex16(const QString& text);

struct TestData {
    enum class Error { None, Empty, BadToken, TooLong };
    Error error = Error::None;
    std::vector<uint8_t> bytes;
    int limit = 0; // the frame's capacity when TooLong
};

// Hex bytes separated by blanks ("AA 2C BB"), each one or two digits, at most
// what a unicast or broadcast frame carries.
TestData ParseTestData(const QString& text, bool unicast);
