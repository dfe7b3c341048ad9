#pragma once

#include "models/rangetest/range_packet.h"
#include "models/rangetest/range_test_rules.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The test loop of a range-test series, free of any window: the page runs it
// on its worker thread, the command-line tool on its own, tests with a fake
// probe and a virtual clock.

struct RangeProbeResult {
    bool ok = false; // the payload came back unchanged / the strengths were read
    bool sent = true; // false when the request could not even be written
    int localRssi = kNoRssi; // RSSI mode, when ok
    int remoteRssi = kNoRssi;
};

// What the loop asks of the link. The page implements it with hub events, the
// command-line tool with library calls.
class IRangeProbe {
public:
    virtual ~IRangeProbe() = default;
    // Loopback series only: route the test traffic to the remote module.
    virtual bool setDestination(uint16_t address) = 0;
    virtual void restoreDestination() = 0;
    virtual RangeProbeResult loopback(const std::vector<uint8_t>& payload, int timeoutMs) = 0;
    virtual RangeProbeResult readRssi(int timeoutMs) = 0;
};

class IRangeClock {
public:
    virtual ~IRangeClock() = default;
    virtual int64_t steadyMs() = 0; // for round trips and intervals
    virtual int64_t wallMs() = 0; // ms since the epoch, for the packets' times
    virtual void sleepMs(int ms) = 0;
};

class SystemRangeClock final : public IRangeClock {
public:
    int64_t steadyMs() override;
    int64_t wallMs() override;
    void sleepMs(int ms) override;
};

// Called on the thread that runs the series.
class IRangeTestObserver {
public:
    virtual ~IRangeTestObserver() = default;
    virtual void seriesStarted() { }
    virtual void packetTested(const RangePacket& packet) = 0;
};

struct RangeTestSettings {
    RangeTestMode mode = RangeTestMode::Loopback;
    uint16_t remoteAddress = 0; // loopback destination
    int count = kDefaultSendCount; // tests in the series unless continuous
    bool continuous = false; // until stopped
    int intervalMs = kDefaultIntervalMs; // from one test's answer to the next test
    int timeoutMs = kDefaultTimeoutMs; // for each answer
    std::vector<uint8_t> payload; // loopback
};

enum class RangeSettingsCheck {
    Ok,
    NegativeCount, // refused rather than read as "until stopped"
    NoPayload, // a loopback series needs at least one byte
};
RangeSettingsCheck checkRangeSettings(const RangeTestSettings& settings);

enum class RangeTestEnd {
    Completed, // the count was reached
    Stopped,
    NoPayload, // loopback without payload: nothing was sent
    DestinationFailed, // the destination could not be set: no test ran
};

// One series. requestStop may come from any thread; the series ends after its
// current test or within 10 ms of a wait.
class RangeTestDriver {
public:
    RangeTestDriver(IRangeProbe& probe, IRangeClock& clock);

    RangeTestEnd run(const RangeTestSettings& settings, IRangeTestObserver& observer);
    void requestStop() { m_stop.store(true); }
    bool stopRequested() const { return m_stop.load(); }

private:
    RangeTestEnd runTests(const RangeTestSettings& settings, IRangeTestObserver& observer);
    RangePacket testOnce(const RangeTestSettings& settings, uint64_t sequence);
    void waitFrom(int64_t startMs, int intervalMs);

    IRangeProbe& m_probe;
    IRangeClock& m_clock;
    std::atomic<bool> m_stop { false };
};
