#pragma once

#include "device/PropertyList.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lansetup {

// One phase of CAN bit timing.
struct PhaseTiming {
    int tseg1 = 0;
    int tseg2 = 0;
    int sjw = 0;
    int brp = 0;
};

// The CAN FD clock each family's baud tables are made for.
enum class CanClock { Mhz40, Mhz60 };

// Bit rate in bits per second at `clockMhz` (single-float arithmetic, cut to an
// integer); none when the divisor is 0 or the result is out of range.
std::optional<int> bitRate(const PhaseTiming& timing, float clockMhz);
// Sample point in whole percent (none when the divisor is 0).
std::optional<int> samplePoint(const PhaseTiming& timing);
// "%gMbps" from 1 Mbit/s up, else "%gKbps".
std::string rateLabel(int bitsPerSecond);

// After a load: "CAN%d_NBAUD", "CAN%d_DBAUD" and "CAN%d_BAUD_CUSTOM" for every
// channel (1 to 8) whose eight timing values are present and non-empty. A phase
// that gives no rate (divisor 0) is left out, and the custom text with it.
void deriveBaudProperties(PropertyList& properties);

// Before a submit, on a copy of the changes: the rate and custom-text properties of
// each channel become the eight timing properties they stand for (table lookups
// in the family's tables). `owner` names the class in the log lines.
void resolveBaudProperties(PropertyList& changes, CanClock clock, const char* owner);

} // namespace lansetup
