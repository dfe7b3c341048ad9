#pragma once

#include <optional>

#include "hub/worker.h"
#include "models/rangetest/range_test_driver.h"

class CMessageHub;

// What the page hears of a series, always on the UI thread.
class IRangeSeriesSink {
public:
    virtual ~IRangeSeriesSink() = default;
    virtual void SeriesStarted() = 0;
    virtual void PacketTested(const RangePacket& packet) = 0;
    virtual void SeriesEnded(RangeTestEnd end) = 0;
};

// Runs one range-test series at a time on its own thread. Each test is a hub
// event the device controller serves on this thread; every result is handed to
// the page on the UI thread and the worker waits until the page has it, so the
// counters and the chart are only ever changed there.
class CRangeTestWorker : public CWorker, IRangeProbe, IRangeClock, IRangeTestObserver {
public:
    CRangeTestWorker(CMessageHub& hub, IRangeSeriesSink& sink);
    ~CRangeTestWorker() override;

    // False while a series runs.
    bool StartSeries(const RangeTestSettings& settings);
    // Stops a running series and waits for its end, serving its hand-offs.
    void StopAndWait();

protected:
    int Run() override;

private:
    bool setDestination(uint16_t address) override;
    void restoreDestination() override;
    RangeProbeResult loopback(const std::vector<uint8_t>& payload, int timeoutMs) override;
    RangeProbeResult readRssi(int timeoutMs) override;
    int64_t steadyMs() override { return m_clock.steadyMs(); }
    int64_t wallMs() override { return m_clock.wallMs(); }
    void sleepMs(int ms) override;
    void seriesStarted() override;
    void packetTested(const RangePacket& packet) override;
    // The page's stop reaches the loop (worker thread only).
    void passStopOn();

    CMessageHub& m_hub;
    IRangeSeriesSink& m_sink;
    SystemRangeClock m_clock;
    std::optional<RangeTestDriver> m_driver; // made and used on the worker thread
    RangeTestSettings m_settings; // written only while no series runs
};
