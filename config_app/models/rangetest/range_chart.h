#pragma once

#include "models/rangetest/range_packet.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

class RangeStatistics;

// The chart's points: success rate, local and remote signal strength over
// time. The three series always get their points together, so one point
// carries all three values. The page mirrors each update into its chart
// series; the model alone decides what is plotted.

struct RangeChartSample {
    double successPercent = 100;
    int localRssi = kNoRssi;
    int remoteRssi = kNoRssi;
};

struct RangeChartPoint {
    int64_t timeMs = 0; // wall clock, whole seconds
    double successPercent = 100;
    int localRssi = kNoRssi;
    int remoteRssi = kNoRssi;
};

struct RangeChartUpdate {
    std::optional<RangeChartPoint> appended; // nothing while a second is being averaged
    size_t removedFromFront = 0; // points that left the time window
};

class RangeChart {
public:
    // Tests closer than a second apart are averaged per second, so the chart
    // gets at most one point per second.
    explicit RangeChart(bool averagePerSecond = false);

    // A window in minutes keeps only the points of the last minutes; none
    // keeps every point.
    void setWindowMinutes(std::optional<int> minutes) { m_windowMinutes = minutes; }
    void setAveragePerSecond(bool on) { m_averagePerSecond = on; }
    // Empties the points and the second being averaged; the settings stay.
    void clear();
    // Adds a sample taken at the wall clock time nowMs.
    RangeChartUpdate addSample(const RangeChartSample& sample, int64_t nowMs);

    const std::deque<RangeChartPoint>& points() const { return m_points; }

private:
    std::optional<RangeChartPoint> averageInto(const RangeChartSample& sample, int64_t nowMs);
    size_t trimWindow(int64_t nowMs);

    bool m_averagePerSecond;
    std::optional<int> m_windowMinutes;
    std::deque<RangeChartPoint> m_points;
    std::vector<RangeChartSample> m_buffer; // samples of the second being averaged
    std::optional<int64_t> m_lastPlottedMs;
};

// The sample a counted packet adds to the chart: the success rate so far and
// the signal strengths the result box shows.
RangeChartSample chartSampleOf(const RangeStatistics& statistics);

// The chart of a saved run, every point kept. Per-second averaging is used
// when the run's tests were typically less than a second apart, as it was
// while the run was taken.
std::deque<RangeChartPoint> replayChart(const RangeRun& run);
bool runNeedsPerSecondAveraging(const RangeRun& run);
