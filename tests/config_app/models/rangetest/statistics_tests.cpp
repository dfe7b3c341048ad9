/*
 * RangeStatistics counts sent and received packets and formats them for the result box. Counts
 * show as plain numbers and loss and success as percentages with two decimals. The newest
 * strengths show in dBm, or "--" when there is none.
 */
#include "models/rangetest/range_statistics.h"

#include <gtest/gtest.h>

namespace {

RangePacket packet(bool received, int local = kNoRssi, int remote = kNoRssi)
{
    RangePacket p;
    p.received = received;
    p.localRssi = local;
    p.remoteRssi = remote;
    return p;
}

struct CountCase {
    int sent;
    int received;
    const char* lost;
    const char* loss;
    const char* success;
};

class StatisticsCounts : public testing::TestWithParam<CountCase> { };

TEST_P(StatisticsCounts, ShowsCountsAndRatesAsTheResultBoxDoes)
{
    const CountCase& c = GetParam();
    RangeStatistics statistics;
    // The first c.received packets are answered and the rest lost.
    for (int i = 0; i < c.sent; ++i)
        statistics.add(packet(i < c.received));
    const RangeStatistics::Texts texts = statistics.texts();
    EXPECT_EQ(texts.sent, QString::number(c.sent));
    EXPECT_EQ(texts.received, QString::number(c.received));
    EXPECT_EQ(texts.lost, QLatin1String(c.lost));
    EXPECT_EQ(texts.lossPercent, QLatin1String(c.loss));
    EXPECT_EQ(texts.successPercent, QLatin1String(c.success));
}

// 3 sent, 1 received: loss 2 / 3 = 66.67% and success 33.33%.
INSTANTIATE_TEST_SUITE_P(KnownAnswers, StatisticsCounts,
    testing::Values(CountCase { 0, 0, "0", "0.00%", "100.00%" }, // nothing sent yet: no division
        CountCase { 10, 8, "2", "20.00%", "80.00%" }, CountCase { 3, 1, "2", "66.67%", "33.33%" },
        CountCase { 7, 0, "7", "100.00%", "0.00%" }, CountCase { 5, 5, "0", "0.00%", "100.00%" }));

TEST(Statistics, ShowsTheLastReceivedStrengthsAndNoneAfterALoss)
{
    RangeStatistics statistics;
    EXPECT_EQ(statistics.texts().localRssi, "--");
    EXPECT_EQ(statistics.texts().remoteRssi, "--");

    statistics.add(packet(true, -45, -61));
    EXPECT_EQ(statistics.texts().localRssi, "-45 dBm");
    EXPECT_EQ(statistics.texts().remoteRssi, "-61 dBm");

    statistics.add(packet(false, -40, -50)); // a failed reading shows nothing
    EXPECT_EQ(statistics.texts().localRssi, "--");
    EXPECT_EQ(statistics.texts().remoteRssi, "--");

    // reset empties the counters, so success returns to the nothing-sent 100.00%.
    statistics.reset();
    EXPECT_EQ(statistics.sent(), 0u);
    EXPECT_EQ(statistics.texts().successPercent, "100.00%");
}

} // namespace
