#pragma once

#include "models/rangetest/range_packet.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Rules of the range test's settings, shared by the page and the command-line
// tool: defaults, payload text, time window text, remote address and modes.

constexpr int kDefaultSendCount = 100;
constexpr int kDefaultIntervalMs = 1000;
constexpr int kDefaultTimeoutMs = 2000;
constexpr int kDefaultWindowMinutes = 10;
inline const char* const kDefaultPayloadText = "11 22 33 44 55 66 77 88";

// The payload hex text, trimmed; nothing when it is empty or not hex byte
// text. Its length is not limited beyond the text's.
std::optional<std::vector<uint8_t>> parsePayload(const QString& text);
// "%d bytes" with the payload's length, or "error" when there is no payload.
QString payloadLengthText(const QString& text);

// The time window text read as a decimal number (leading digits, like the
// edit box reads it); anything below 1 becomes 1.
int windowMinutesOf(const QString& text);
// The text the window edit should show: the number it was read as.
QString normalizedWindowText(const QString& text);

// A module address text read as a hexadecimal number ("0x" optional, reading
// stops at the first other character) and kept in 16 bits; nothing when the
// text holds no hex digit at its start.
std::optional<uint16_t> parseRemoteAddress(const QString& text);

// Work types and device kinds as the hub keeps them.
constexpr int kWorkTypeDozeBee = 2;
constexpr int kWorkTypeQorMesh = 4;
constexpr int kDeviceKindTrm57x = 3;

// The modes offered for a module, the first being the default: DozeBee and
// TRM57x modules cannot report signal strength.
std::vector<RangeTestMode> rangeTestModes(int workType, int deviceKind);
// Which signal strengths a mode reads and plots: only QorMesh modules report
// the remote one.
bool showsLocalRssi(RangeTestMode mode);
bool showsRemoteRssi(RangeTestMode mode, int workType);
