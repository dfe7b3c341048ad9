/*
 * summarizeRun counts every packet of a run but takes strength and round-trip figures only from
 * answered packets. Those figures include count, min, max, mean and nearest-rank percentiles.
 * compareRuns sets two summaries side by side as keyed rows with before, after and change, leaving
 * a figure empty where a run has none. nearestRankPercentile is also checked alone against known
 * answers.
 */
#include "models/rangetest/range_run_summary.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct PercentileCase {
    std::vector<int> sorted;
    double p;
    int expected;
};

class Percentile : public testing::TestWithParam<PercentileCase> { };

TEST_P(Percentile, NearestRankPicksTheSmallestValueCoveringP)
{
    EXPECT_EQ(nearestRankPercentile(GetParam().sorted, GetParam().p), GetParam().expected);
}

const std::vector<int> kFive { 15, 20, 35, 40, 50 };
const std::vector<int> kTen { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };

// Rank is ceil(p / 100 × n), at least 1. For five values p = 30 gives ceil(1.5) = 2, so 20, and p
// = 40 gives rank 2 too. For ten values p = 0 gives rank 1, and p = 99 gives ceil(9.9) = 10, so
// 10.
INSTANTIATE_TEST_SUITE_P(KnownAnswers, Percentile,
    testing::Values(PercentileCase { kFive, 5, 15 }, PercentileCase { kFive, 30, 20 }, PercentileCase { kFive, 40, 20 },
        PercentileCase { kFive, 50, 35 }, PercentileCase { kFive, 100, 50 }, PercentileCase { kTen, 0, 1 },
        PercentileCase { kTen, 10, 1 }, PercentileCase { kTen, 90, 9 }, PercentileCase { kTen, 99, 10 },
        PercentileCase { { -90 }, 50, -90 }));

RangePacket packet(bool received, int local, int remote, int roundTrip, int64_t timeMs = 0)
{
    // Sequence is 0 and the third field true; only received, strengths, round trip and time vary.
    return { timeMs, 0, true, received, local, remote, roundTrip };
}

TEST(RunSummary, CountsEveryTestButTakesStrengthsAndRoundTripsFromAnswersOnly)
{
    RangeRun run;
    for (int i = 1; i <= 10; ++i)
        run.push_back(packet(true, -40 - i, kNoRssi, i * 10, i * 1000)); // -41..-50, 10..100 ms
    run.push_back(packet(false, kNoRssi, kNoRssi, kNoRoundTrip, 12'000));
    run.push_back(packet(false, -20, -20, 5, 13'000)); // a failed test's leftovers do not count

    const RangeRunSummary s = summarizeRun(run);
    EXPECT_EQ(s.sent, 12u);
    EXPECT_EQ(s.received, 10u);
    EXPECT_EQ(s.lost, 2u);
    // 2 of 12 lost gives 16.67%.
    EXPECT_NEAR(s.lossPercent, 16.6667, 1e-4);
    // The first packet is at 1000 and the last at 13 000, so the duration is 12 000 ms.
    EXPECT_EQ(s.durationMs, 12'000);

    EXPECT_EQ(s.localRssi.count, 10u);
    EXPECT_EQ(s.localRssi.min, -50);
    EXPECT_EQ(s.localRssi.max, -41);
    EXPECT_DOUBLE_EQ(s.localRssi.mean, -45.5);
    // Sorted -50 … -41: p10 is rank 1 (-50), p50 rank 5 (-46), p90 rank 9 (-42).
    EXPECT_EQ(s.localRssi.p10, -50);
    EXPECT_EQ(s.localRssi.p50, -46);
    EXPECT_EQ(s.localRssi.p90, -42);
    EXPECT_EQ(s.remoteRssi.count, 0u);

    // 10 … 100 ms: p50 is rank 5 (50), p90 rank 9 (90), p99 rank 10 (100).
    EXPECT_EQ(s.roundTripMs.p50, 50);
    EXPECT_EQ(s.roundTripMs.p90, 90);
    EXPECT_EQ(s.roundTripMs.p99, 100);
}

TEST(RunSummary, EmptyRunHasNoLossAndNoFigures)
{
    const RangeRunSummary s = summarizeRun({});
    EXPECT_EQ(s.sent, 0u);
    // Nothing sent gives 0% loss instead of a division by zero.
    EXPECT_EQ(s.lossPercent, 0);
    EXPECT_EQ(s.durationMs, 0);
    EXPECT_EQ(s.roundTripMs.count, 0u);
}

TEST(RunComparison, SetsTwoRunsSideBySideAndLeavesMissingFiguresOut)
{
    RangeRun before { packet(true, -80, -85, 40), packet(false, kNoRssi, kNoRssi, kNoRoundTrip) };
    RangeRun after { packet(true, -60, kNoRssi, 20), packet(true, -62, kNoRssi, 30) };
    std::map<QString, RangeComparisonRow> rows;
    for (const RangeComparisonRow& row : compareRuns(summarizeRun(before), summarizeRun(after)))
        rows.emplace(row.key, row);

    // 25 rows with distinct keys, as emplace into the map would drop a repeated one.
    EXPECT_EQ(rows.size(), 4u + 3 * 7);
    EXPECT_EQ(rows.at("loss_percent").before, 50);
    EXPECT_EQ(rows.at("loss_percent").after, 0);
    EXPECT_EQ(rows.at("loss_percent").change(), -50);
    // (-60 + -62) / 2 = -61.
    EXPECT_EQ(rows.at("local_rssi_mean").after, -61);
    // Change is after minus before: -62 - (-80) = 18, and for loss 0 - 50 = -50.
    EXPECT_EQ(rows.at("local_rssi_min").change(), 18);
    EXPECT_EQ(rows.at("remote_rssi_max").before, -85);
    EXPECT_FALSE(rows.at("remote_rssi_max").after); // the second run read no remote strength
    EXPECT_FALSE(rows.at("remote_rssi_max").change());
    EXPECT_EQ(rows.at("round_trip_ms_p99").after, 30);
}

} // namespace
