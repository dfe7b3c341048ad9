/*
 * Keeps the process-wide clock for protocol code behind an atomic pointer, defaulting to a
 * platform-backed clock.
 */
#include "protocol/Clock.h"

#include "platform/clock.h"

#include <atomic>

namespace radiocore {

namespace {

class PlatformClock : public Clock {
public:
    uint64_t nowMs() override { return platform::monotonicMs(); }
    void sleepMs(uint32_t ms) override { platform::sleepMs(ms); }
};

PlatformClock g_platformClock;
std::atomic<Clock*> g_clock { &g_platformClock };

} // namespace

Clock& protocolClock()
{
    return *g_clock.load();
}

void useProtocolClock(Clock* clock)
{
    // Null restores the default, so protocolClock never dereferences null.
    g_clock.store(clock ? clock : &g_platformClock);
}

} // namespace radiocore
