/*
 * RangeTestDriver runs here against a virtual clock and a fake probe, so a whole series finishes
 * at once and always the same way. The probe logs each call and spends its round trip in virtual
 * time, the clock advances on each sleep step, and a recorder keeps what the driver reports to its
 * observer. The cases check the call order (destination, tests, restore), the spacing of tests,
 * how each mode fills a RangePacket, when a series refuses to start and how a stop ends one. They
 * also cover checkRangeSettings. The last case runs the driver on a real thread with the system
 * clock.
 */
#include "models/rangetest/range_test_driver.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr int64_t kWallStart = 1'700'000'000'000;

class VirtualClock final : public IRangeClock {
public:
    // Virtual time moves only in sleepMs and in the probe's tests.
    int64_t steadyMs() override { return now; }
    int64_t wallMs() override { return kWallStart + now; }
    // Any wait over 10 ms fails the test, so the driver must split long waits into short steps.
    // onSleep lets a test act between steps.
    void sleepMs(int ms) override
    {
        EXPECT_GT(ms, 0);
        EXPECT_LE(ms, 10); // the stop flag is looked at every 10 ms
        now += ms;
        if (onSleep)
            onSleep();
    }

    // Milliseconds since the series began; wallMs reports the same moment shifted by kWallStart.
    int64_t now = 0;
    std::function<void()> onSleep;
};

// Answers after roundTripMs of virtual time; logs what the loop asked for.
class FakeProbe final : public IRangeProbe {
public:
    explicit FakeProbe(VirtualClock& clock)
        : m_clock(clock)
    {
    }
    bool setDestination(uint16_t address) override
    {
        calls.push_back("set " + std::to_string(address));
        return destinationOk;
    }
    void restoreDestination() override { calls.push_back("restore"); }
    RangeProbeResult loopback(const std::vector<uint8_t>& payload, int timeoutMs) override
    {
        lastPayload = payload;
        return test("loopback " + std::to_string(timeoutMs));
    }
    RangeProbeResult readRssi(int timeoutMs) override { return test("rssi " + std::to_string(timeoutMs)); }

    std::vector<std::string> calls;
    std::vector<int64_t> testStarts;
    std::vector<uint8_t> lastPayload;
    bool destinationOk = true;
    int roundTripMs = 40;
    // Gets the zero-based index of the test so answers can vary per call. By default every test is
    // answered.
    std::function<RangeProbeResult(size_t)> answer = [](size_t) { return RangeProbeResult { true, true, -50, -60 }; };

private:
    // Logs the call and notes its start, then spends roundTripMs of virtual time before answering.
    // That is what makes round trips and packet times predictable.
    RangeProbeResult test(const std::string& call)
    {
        calls.push_back(call);
        testStarts.push_back(m_clock.now);
        m_clock.now += roundTripMs;
        return answer(testStarts.size() - 1);
    }
    VirtualClock& m_clock;
};

class Recorder final : public IRangeTestObserver {
public:
    void seriesStarted() override { started = true; }
    void packetTested(const RangePacket& packet) override
    {
        packets.push_back(packet);
        if (onPacket)
            onPacket(packet);
    }
    bool started = false;
    std::vector<RangePacket> packets;
    std::function<void(const RangePacket&)> onPacket;
};

struct DriverFixture : testing::Test {
    RangeTestEnd run() { return driver.run(settings, recorder); }

    VirtualClock clock;
    FakeProbe probe { clock };
    Recorder recorder;
    RangeTestDriver driver { probe, clock };
    // Loopback to 0x1234 (4660 in the call log): three tests, not continuous, a 1000 ms interval,
    // a 2000 ms timeout and a two-byte payload.
    RangeTestSettings settings { RangeTestMode::Loopback, 0x1234, 3, false, 1000, 2000, { 0x11, 0x22 } };
};

TEST_F(DriverFixture, LoopbackSeriesRunsItsCountAnIntervalApartBetweenSetAndRestore)
{
    EXPECT_EQ(run(), RangeTestEnd::Completed);
    EXPECT_TRUE(recorder.started);
    EXPECT_EQ(probe.calls,
        (std::vector<std::string> { "set 4660", "loopback 2000", "loopback 2000", "loopback 2000", "restore" }));
    EXPECT_EQ(probe.lastPayload, settings.payload);
    // The interval runs from each answer to the next test; none after the last.
    EXPECT_EQ(probe.testStarts, (std::vector<int64_t> { 0, 1040, 2080 }));
    // 2080 plus the 40 ms answer; no sleep follows the last test.
    EXPECT_EQ(clock.now, 2120);
    ASSERT_EQ(recorder.packets.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const RangePacket& p = recorder.packets[i];
        EXPECT_EQ(p.sequence, i + 1);
        EXPECT_TRUE(p.received);
        EXPECT_EQ(p.roundTripMs, 40);
        // Each packet is stamped with the wall time of its answer, its start plus the 40 ms round
        // trip.
        EXPECT_EQ(p.timeMs, kWallStart + probe.testStarts[i] + 40);
        EXPECT_EQ(p.localRssi, kNoRssi); // a loopback reads no strengths
    }
}

TEST_F(DriverFixture, LoopbackSeriesThatCannotStart)
{
    struct Case {
        int count;
        bool destinationOk;
        std::vector<uint8_t> payload;
        RangeTestEnd end;
        std::vector<std::string> calls;
    };
    // An empty payload is refused before any probe call, so even the destination is left alone.
    const Case cases[] = {
        { 0, true, { 1 }, RangeTestEnd::Completed, { "set 4660", "restore" } }, // no test, destination still set
        { 3, false, { 1 }, RangeTestEnd::DestinationFailed, { "set 4660" } }, // nothing to restore
        { 3, true, {}, RangeTestEnd::NoPayload, {} },
    };
    for (const Case& c : cases) {
        // A fresh probe, driver and observer per case keep the call logs apart; only the clock is
        // shared.
        FakeProbe fresh(clock);
        fresh.destinationOk = c.destinationOk;
        RangeTestDriver driver(fresh, clock);
        Recorder observer;
        settings.count = c.count;
        settings.payload = c.payload;
        EXPECT_EQ(driver.run(settings, observer), c.end);
        EXPECT_EQ(fresh.calls, c.calls);
        EXPECT_TRUE(observer.packets.empty());
    }
}

TEST_F(DriverFixture, RssiSeriesKeepsStrengthsOfAnswersOnly)
{
    settings.mode = RangeTestMode::Rssi;
    settings.count = 4;
    // Even-numbered tests are answered and odd ones not; test 2 answers with local -52.
    probe.answer = [](size_t i) { return RangeProbeResult { i % 2 == 0, true, -50 - int(i), -70 }; };
    EXPECT_EQ(run(), RangeTestEnd::Completed);
    EXPECT_EQ(probe.calls, (std::vector<std::string>(4, "rssi 2000"))); // no destination for RSSI
    ASSERT_EQ(recorder.packets.size(), 4u);
    EXPECT_EQ(recorder.packets[2].localRssi, -52);
    EXPECT_EQ(recorder.packets[2].remoteRssi, -70);
    // The probe still returned -53 for test 3, but an unanswered packet gets kNoRssi and
    // kNoRoundTrip instead.
    EXPECT_FALSE(recorder.packets[3].received);
    EXPECT_EQ(recorder.packets[3].localRssi, kNoRssi);
    EXPECT_EQ(recorder.packets[3].roundTripMs, kNoRoundTrip);
}

TEST_F(DriverFixture, ContinuousSeriesEndsOnStopAfterItsCurrentTestAndRestores)
{
    settings.continuous = true;
    settings.count = 2; // ignored
    // The stop is asked for inside the fifth report: no sixth test runs, but the destination is
    // still restored.
    recorder.onPacket = [this](const RangePacket& p) {
        if (p.sequence == 5)
            driver.requestStop();
    };
    EXPECT_EQ(run(), RangeTestEnd::Stopped);
    EXPECT_EQ(recorder.packets.size(), 5u);
    EXPECT_EQ(probe.calls.back(), "restore");
}

TEST_F(DriverFixture, StopCutsAWaitShort)
{
    settings.intervalMs = 60'000;
    // Each 10 ms step looks at virtual time; from 1000 ms on it asks for a stop, cutting the 60 s
    // interval after the first answer at 40 ms.
    clock.onSleep = [this] {
        if (clock.now >= 1000)
            driver.requestStop();
    };
    EXPECT_EQ(run(), RangeTestEnd::Stopped);
    EXPECT_EQ(recorder.packets.size(), 1u);
    // Allows at most one more step past 1000.
    EXPECT_LE(clock.now, 1010);
}

TEST(RangeSettings, NegativeCountAndMissingLoopbackPayloadAreRefused)
{
    // The defaults pass once a payload is set.
    RangeTestSettings s;
    s.payload = { 1 };
    EXPECT_EQ(checkRangeSettings(s), RangeSettingsCheck::Ok);
    s.count = -1;
    EXPECT_EQ(checkRangeSettings(s), RangeSettingsCheck::NegativeCount);
    s.continuous = true; // the count does not matter then
    EXPECT_EQ(checkRangeSettings(s), RangeSettingsCheck::Ok);
    s.payload.clear();
    EXPECT_EQ(checkRangeSettings(s), RangeSettingsCheck::NoPayload);
    // RSSI mode needs no payload.
    s.mode = RangeTestMode::Rssi;
    EXPECT_EQ(checkRangeSettings(s), RangeSettingsCheck::Ok);
}

// The page's worker runs the series while the UI thread asks it to stop.
TEST(RangeDriverThreads, StopFromAnotherThreadEndsARunningSeries)
{
    // Answers at once, so the series runs as fast as the 2 ms interval on the system clock lets
    // it.
    struct InstantProbe final : IRangeProbe {
        bool setDestination(uint16_t) override { return true; }
        void restoreDestination() override { }
        RangeProbeResult loopback(const std::vector<uint8_t>&, int) override { return { true }; }
        RangeProbeResult readRssi(int) override { return { true }; }
    } probe;
    struct CountingObserver final : IRangeTestObserver {
        void packetTested(const RangePacket&) override
        {
            std::lock_guard lock(mutex);
            ++count;
            changed.notify_all();
        }
        std::mutex mutex; // guards count
        std::condition_variable changed;
        int count = 0;
    } observer;

    SystemRangeClock clock;
    RangeTestDriver driver(probe, clock);
    // Continuous loopback to address 1 with a 2 ms interval; the count of 0 does not matter when
    // continuous.
    const RangeTestSettings settings { RangeTestMode::Loopback, 1, 0, true, 2, 100, { 0xAA } };
    RangeTestEnd end = RangeTestEnd::Completed;
    // end is written by the worker and read only after join, which orders the two.
    std::thread worker([&] { end = driver.run(settings, observer); });
    bool running = false;
    {
        std::unique_lock lock(observer.mutex);
        // Waits up to 30 s for three reports so the stop reaches a running series; running records
        // whether that happened in time.
        running = observer.changed.wait_for(lock, std::chrono::seconds(30), [&] { return observer.count >= 3; });
    }
    driver.requestStop();
    worker.join();
    EXPECT_TRUE(running);
    EXPECT_EQ(end, RangeTestEnd::Stopped);
}

} // namespace
