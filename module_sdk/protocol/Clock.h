#pragma once

#include <cstdint>

namespace radiocore {

// Time as the module protocol code sees it: pauses between requests, time-outs
// of exchanges that re-read, deadlines. The platform clock unless a virtual one
// is installed, so that fuzz targets and tests run pauses and time-outs of
// seconds in no time (the links keep real time for their threads).
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t nowMs() = 0;
    virtual void sleepMs(uint32_t ms) = 0;
};

// The clock in use.
Clock& protocolClock();
// Installs a clock (null: the platform clock again). Not for use while an
// operation runs.
void useProtocolClock(Clock* clock);

} // namespace radiocore
