/*
 * Builds the chart's points from range test samples: one point per sample, or one averaged point
 * per wall-clock second. addSample truncates the time to the second, lets averageInto buffer the
 * samples when averaging is on, then appends the point and trims the optional time window. The
 * returned update tells the page what to append and how many points to drop from the front.
 */
#include "models/rangetest/range_chart.h"

#include "models/rangetest/range_statistics.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kMsPerMinute = 60 * kMsPerSecond;

RangeChartPoint averageOf(const std::vector<RangeChartSample>& samples, int64_t timeMs)
{
    double success = 0;
    int64_t local = 0;
    int64_t remote = 0;
    for (const RangeChartSample& sample : samples) {
        success += sample.successPercent;
        local += sample.localRssi;
        remote += sample.remoteRssi;
    }
    // Signal strengths average in whole dBm (integer division), the rate as a real number.
    const auto count = static_cast<int64_t>(samples.size());
    // Callers pass only a non-empty buffer, so count is never zero.
    return { timeMs, success / static_cast<double>(count), static_cast<int>(local / count),
        static_cast<int>(remote / count) };
}

} // namespace

RangeChart::RangeChart(bool averagePerSecond)
    : m_averagePerSecond(averagePerSecond)
{
}

void RangeChart::clear()
{
    m_points.clear();
    m_buffer.clear();
    m_lastPlottedMs.reset();
}

RangeChartUpdate RangeChart::addSample(const RangeChartSample& sample, int64_t nowMs)
{
    // Times become whole seconds: 12345 ms becomes 12000 ms.
    nowMs -= nowMs % kMsPerSecond;
    RangeChartUpdate update;
    if (m_averagePerSecond)
        update.appended = averageInto(sample, nowMs);
    else
        update.appended = RangeChartPoint { nowMs, sample.successPercent, sample.localRssi, sample.remoteRssi };
    if (!update.appended)
        return update;
    m_points.push_back(*update.appended);
    update.removedFromFront = trimWindow(nowMs);
    return update;
}

// A sample of the second last plotted (or the very first one) waits in the
// buffer; the first sample of a later second plots the buffer's average and
// starts the next buffer.
std::optional<RangeChartPoint> RangeChart::averageInto(const RangeChartSample& sample, int64_t nowMs)
{
    // Both times are whole seconds, so a difference under half a second means the same second.
    // Before the first plotted point, no sample counts as the same second.
    const bool sameSecond = m_lastPlottedMs && std::abs(nowMs - *m_lastPlottedMs) < kMsPerSecond / 2;
    if (m_buffer.empty() || sameSecond) {
        m_buffer.push_back(sample);
        return std::nullopt;
    }
    // The average is stamped with the time of the sample that closes the buffer, not with the time
    // of the buffered second.
    const RangeChartPoint point = averageOf(m_buffer, nowMs);
    m_buffer.assign(1, sample);
    m_lastPlottedMs = nowMs;
    return point;
}

size_t RangeChart::trimWindow(int64_t nowMs)
{
    if (!m_windowMinutes)
        return 0;
    const int64_t window = static_cast<int64_t>(*m_windowMinutes) * kMsPerMinute;
    size_t removed = 0;
    // The test is strictly greater: with a 5 minute window (300000 ms), a point exactly 300000 ms
    // old stays.
    while (!m_points.empty() && nowMs - m_points.front().timeMs > window) {
        m_points.pop_front();
        ++removed;
    }
    return removed;
}

RangeChartSample chartSampleOf(const RangeStatistics& statistics)
{
    return { statistics.successPercent(), statistics.localRssi(), statistics.remoteRssi() };
}

bool runNeedsPerSecondAveraging(const RangeRun& run)
{
    if (run.size() < 2)
        return false;
    std::vector<int64_t> gaps;
    gaps.reserve(run.size() - 1);
    for (size_t i = 1; i < run.size(); ++i)
        gaps.push_back(run[i].timeMs - run[i - 1].timeMs);
    // This takes the median gap. For gaps of 200, 300 and 1500 ms the middle is 300, which is
    // below a second, so averaging is used. With an even count, the upper middle is taken.
    const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
    std::nth_element(gaps.begin(), middle, gaps.end());
    return *middle < kMsPerSecond;
}

std::deque<RangeChartPoint> replayChart(const RangeRun& run)
{
    // No window is set, so every point of the run stays.
    RangeChart chart(runNeedsPerSecondAveraging(run));
    RangeStatistics statistics;
    for (const RangePacket& packet : run) {
        statistics.add(packet);
        chart.addSample(chartSampleOf(statistics), packet.timeMs);
    }
    return chart.points();
}
