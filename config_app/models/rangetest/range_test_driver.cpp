/*
 * Runs one series of link tests through an abstract probe and clock. run handles the destination
 * around runTests. runTests counts sequences, calls testOnce, reports each packet to the observer
 * and waits between tests with waitFrom. Stops are seen through the atomic flag, both before each
 * test and during waits.
 */
#include "models/rangetest/range_test_driver.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// How often a wait looks at the stop flag.
constexpr int kStopPollMs = 10;

} // namespace

// Only differences between these values are used, for round trips and interval deadlines, so the
// clock's epoch does not matter.
int64_t SystemRangeClock::steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SystemRangeClock::wallMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void SystemRangeClock::sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

RangeSettingsCheck checkRangeSettings(const RangeTestSettings& settings)
{
    if (!settings.continuous && settings.count < 0)
        return RangeSettingsCheck::NegativeCount;
    if (settings.mode == RangeTestMode::Loopback && settings.payload.empty())
        return RangeSettingsCheck::NoPayload;
    return RangeSettingsCheck::Ok;
}

RangeTestDriver::RangeTestDriver(IRangeProbe& probe, IRangeClock& clock)
    : m_probe(probe)
    , m_clock(clock)
{
}

RangeTestEnd RangeTestDriver::run(const RangeTestSettings& settings, IRangeTestObserver& observer)
{
    // The observer is told of the start before any check, so it hears it even when the series ends
    // at once with NoPayload or DestinationFailed.
    observer.seriesStarted();
    // An RSSI series neither sets nor restores a destination.
    if (settings.mode == RangeTestMode::Rssi)
        return runTests(settings, observer);
    if (settings.payload.empty())
        return RangeTestEnd::NoPayload;
    // A failed destination is not restored: nothing was changed.
    if (!m_probe.setDestination(settings.remoteAddress))
        return RangeTestEnd::DestinationFailed;
    const RangeTestEnd end = runTests(settings, observer);
    // The destination is restored after a completed series and after a stopped one alike.
    m_probe.restoreDestination();
    return end;
}

RangeTestEnd RangeTestDriver::runTests(const RangeTestSettings& settings, IRangeTestObserver& observer)
{
    // A negative count never reaches its end: it only stops on request.
    const auto count = static_cast<uint64_t>(std::max(settings.count, 0));
    const bool endless = settings.continuous || settings.count < 0;
    for (uint64_t sequence = 1;; ++sequence) {
        if (!endless && sequence > count)
            return RangeTestEnd::Completed;
        if (stopRequested())
            return RangeTestEnd::Stopped;
        const RangePacket packet = testOnce(settings, sequence);
        // The answer time is read before the observer runs, so the observer's own time counts
        // against the interval.
        const int64_t answeredMs = m_clock.steadyMs();
        observer.packetTested(packet);
        // No pause after the last test: the series is over.
        if (!endless && sequence == count)
            return RangeTestEnd::Completed;
        waitFrom(answeredMs, settings.intervalMs);
    }
}

RangePacket RangeTestDriver::testOnce(const RangeTestSettings& settings, uint64_t sequence)
{
    const int64_t startMs = m_clock.steadyMs();
    const bool loopback = settings.mode == RangeTestMode::Loopback;
    const RangeProbeResult result
        = loopback ? m_probe.loopback(settings.payload, settings.timeoutMs) : m_probe.readRssi(settings.timeoutMs);
    const int64_t endMs = m_clock.steadyMs();

    RangePacket packet;
    packet.timeMs = m_clock.wallMs();
    packet.sequence = sequence;
    packet.sent = result.sent;
    packet.received = result.ok;
    if (result.ok) {
        // The elapsed time is clamped to 0..INT32_MAX so that it fits the packet's int.
        packet.roundTripMs = static_cast<int>(std::clamp<int64_t>(endMs - startMs, 0, INT32_MAX));
        if (!loopback) {
            packet.localRssi = result.localRssi;
            packet.remoteRssi = result.remoteRssi;
        }
    }
    return packet;
}

void RangeTestDriver::waitFrom(int64_t startMs, int intervalMs)
{
    const int64_t deadline = startMs + intervalMs;
    // Sleeps in slices of at most kStopPollMs. With 25 ms left, it sleeps 10, 10, then 5. The stop
    // flag is checked after each slice.
    for (int64_t now = m_clock.steadyMs(); now < deadline && !stopRequested(); now = m_clock.steadyMs())
        m_clock.sleepMs(static_cast<int>(std::min<int64_t>(kStopPollMs, deadline - now)));
}
