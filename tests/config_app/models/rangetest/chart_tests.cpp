/*
 * RangeChart turns each range-test sample into a chart point at its whole second. Depending on its
 * constructor flag, it plots each sample at once or averages the samples of one second into one
 * point. It also drops points that age out of its minute window. RangeSession feeds packets into
 * statistics, a chart and a stored run. The chart is checked through the update addSample returns
 * (the appended point and how many points left the front) and through points(). The replay case
 * requires replayChart over a saved run to rebuild exactly the points the live session drew.
 */
#include "models/rangetest/range_chart.h"
#include "models/rangetest/range_session.h"

#include <gtest/gtest.h>

namespace {

// Offsets added to this base are cut down to whole seconds by the chart, so kStart + 1700 plots at
// kStart + 1000.
constexpr int64_t kStart = 1'700'000'000'000; // a whole second

// Turns point times into offsets from kStart so expected times can be written as small numbers.
std::vector<int64_t> timesOf(const std::deque<RangeChartPoint>& points)
{
    std::vector<int64_t> times;
    for (const RangeChartPoint& point : points)
        times.push_back(point.timeMs - kStart);
    return times;
}

TEST(Chart, PlotsEachSampleAtItsWholeSecondWithoutAveraging)
{
    // false means no averaging: every sample yields its own point immediately.
    RangeChart chart(false);
    const RangeChartUpdate update = chart.addSample({ 50, -60, kNoRssi }, kStart + 1700);
    ASSERT_TRUE(update.appended);
    EXPECT_EQ(update.appended->timeMs, kStart + 1000);
    EXPECT_EQ(update.appended->successPercent, 50);
    EXPECT_EQ(update.appended->localRssi, -60);
    EXPECT_EQ(update.appended->remoteRssi, kNoRssi);
    // A second sample in the same second still appends its own point, so two points share the time
    // kStart + 1000.
    chart.addSample({ 50, -60, kNoRssi }, kStart + 1900);
    EXPECT_EQ(chart.points().size(), 2u);
}

TEST(Chart, AveragesSamplesOfOneSecondIntoOnePoint)
{
    RangeChart chart(true);
    struct Step {
        int64_t atMs;
        RangeChartSample sample;
        bool plots;
    };
    // Trace: the point plotted at 200 holds only the first sample. The one plotted at 1000
    // averages the 200 and 400 samples, (100 + 50) / 2 = 75, and carries time 1000, as the times
    // check shows. The samples from 1000 on stay buffered, so only two points exist.
    const Step steps[] = {
        { 0, { 100, -60, -80 }, false }, // the first sample waits
        { 200, { 100, -70, -80 }, true }, // ... and is plotted by the next one
        { 400, { 50, -71, -81 }, false },
        { 1000, { 50, -50, -50 }, true }, // a new second plots the buffer
        { 1200, { 40, -50, -50 }, false },
        { 1400, { 40, -50, -50 }, false },
    };
    for (const Step& step : steps)
        EXPECT_EQ(chart.addSample(step.sample, kStart + step.atMs).appended.has_value(), step.plots) << step.atMs;

    ASSERT_EQ(chart.points().size(), 2u);
    EXPECT_EQ(timesOf(chart.points()), (std::vector<int64_t> { 0, 1000 }));
    const RangeChartPoint& averaged = chart.points()[1];
    EXPECT_DOUBLE_EQ(averaged.successPercent, 75); // (100 + 50) / 2 as a real number
    EXPECT_EQ(averaged.localRssi, -70); // -141 / 2 in integer division
    EXPECT_EQ(averaged.remoteRssi, -80); // -161 / 2
}

TEST(Chart, WindowDropsPointsOlderThanItsMinutes)
{
    RangeChart chart(false);
    // A point stays while it is at most 60 000 ms older than the newest sample.
    chart.setWindowMinutes(1);
    for (int64_t second : { 0, 30, 60 })
        EXPECT_EQ(chart.addSample({}, kStart + second * 1000).removedFromFront, 0u); // exactly a minute stays
    // At 91 s the points at 0 and 30 s are 91 and 61 s old and leave the front; the one at 60 s is
    // 31 s old and stays.
    const RangeChartUpdate update = chart.addSample({}, kStart + 91'000);
    EXPECT_EQ(update.removedFromFront, 2u);
    EXPECT_EQ(timesOf(chart.points()), (std::vector<int64_t> { 60'000, 91'000 }));

    // With no window the hour-later sample removes nothing, so the count grows to 3.
    chart.setWindowMinutes(std::nullopt); // show all
    EXPECT_EQ(chart.addSample({}, kStart + 3'600'000).removedFromFront, 0u);
    EXPECT_EQ(chart.points().size(), 3u);
}

// Builds a packet as the driver reports it: a lost one carries no strength and no round trip,
// whatever local is passed.
RangePacket packetAt(int64_t ms, uint64_t sequence, bool received, int local)
{
    RangePacket p;
    p.timeMs = ms;
    p.sequence = sequence;
    p.received = received;
    p.localRssi = received ? local : kNoRssi;
    p.roundTripMs = received ? 30 : kNoRoundTrip;
    return p;
}

TEST(Chart, ASavedRunReplaysToTheChartItHadLive)
{
    // 200 ms puts five packets in each second, while 1500 ms leaves some seconds empty, so both
    // grouping cases are compared.
    for (int intervalMs : { 200, 1500 }) {
        RangeSession session;
        // With no window the live chart keeps every point, so replay must match the whole run.
        session.chart().setWindowMinutes(std::nullopt);
        session.start(intervalMs);
        for (uint64_t i = 0; i < 40; ++i)
            session.add(packetAt(kStart + static_cast<int64_t>(i) * intervalMs, i + 1, i % 3 != 0, -60 - int(i)));

        const std::deque<RangeChartPoint> replayed = replayChart(session.run());
        ASSERT_EQ(replayed.size(), session.chart().points().size()) << intervalMs;
        for (size_t i = 0; i < replayed.size(); ++i) {
            EXPECT_EQ(replayed[i].timeMs, session.chart().points()[i].timeMs);
            EXPECT_DOUBLE_EQ(replayed[i].successPercent, session.chart().points()[i].successPercent);
            EXPECT_EQ(replayed[i].localRssi, session.chart().points()[i].localRssi);
        }
    }
}

TEST(Session, StartEmptiesCountersChartAndRunButKeepsTheWindow)
{
    RangeSession session;
    // Set before start so the second start can be seen to keep it.
    session.chart().setWindowMinutes(1);
    session.start(1000);
    session.add(packetAt(kStart, 1, true, -60));
    session.add(packetAt(kStart + 1000, 2, false, 0));
    EXPECT_EQ(session.statistics().sent(), 2u);
    // After one answered and one lost packet the newest point reads 50.
    EXPECT_EQ(session.chart().points().back().successPercent, 50);

    session.start(1000);
    EXPECT_EQ(session.statistics().sent(), 0u);
    EXPECT_TRUE(session.chart().points().empty());
    EXPECT_TRUE(session.run().empty());
    session.add(packetAt(kStart, 1, true, -60));
    // The kept one-minute window acts on the new run: a sample 61 s after its only packet pushes
    // that packet's point out.
    EXPECT_EQ(session.chart().addSample({}, kStart + 61'000).removedFromFront, 1u);
}

} // namespace
