/*
 * Summarizes a finished run and lines two summaries up row by row. summarizeRun feeds every packet
 * to a RangeStatistics for the counts, and collects signal strengths and round trips from received
 * packets into separate lists. summarizeValues sorts each list and reads its extremes, mean and
 * percentiles from it. compareRuns turns two run summaries into keyed rows, using fixed tables of
 * groups and columns, and each row can report its change.
 */
#include "models/rangetest/range_run_summary.h"

#include "models/rangetest/range_statistics.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// The index is the rank clamped into 1..n, minus one. For 10 values, p = 90 gives rank ceil(9) =
// 9, so the 9th smallest value. p = 99 gives ceil(9.9) = 10, so the largest. For 5 values, p = 10
// gives ceil(0.5) = 1, so the smallest.
int nearestRankPercentile(const std::vector<int>& sorted, double p)
{
    const auto n = sorted.size();
    const double rank = std::ceil(p * static_cast<double>(n) / 100.0);
    const auto index = static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(n))) - 1;
    return sorted[index];
}

// Takes the values by value because it sorts its own copy; min, max and every percentile are then
// read from the sorted order.
RangeValueSummary summarizeValues(std::vector<int> values)
{
    RangeValueSummary summary;
    // Callers always get a summary: an empty list leaves count 0 and all figures 0, and
    // nearestRankPercentile, which needs at least one value, is never reached.
    if (values.empty())
        return summary;
    std::sort(values.begin(), values.end());
    // The sum is kept in 64 bits so that many large ints cannot overflow it before the division.
    int64_t total = 0;
    for (int value : values)
        total += value;
    summary.count = values.size();
    summary.min = values.front();
    summary.max = values.back();
    summary.mean = static_cast<double>(total) / static_cast<double>(values.size());
    summary.p10 = nearestRankPercentile(values, 10);
    summary.p50 = nearestRankPercentile(values, 50);
    summary.p90 = nearestRankPercentile(values, 90);
    summary.p99 = nearestRankPercentile(values, 99);
    return summary;
}

RangeRunSummary summarizeRun(const RangeRun& run)
{
    RangeStatistics statistics;
    std::vector<int> local;
    std::vector<int> remote;
    std::vector<int> roundTrip;
    // Every packet counts toward sent and lost, but only received packets add strengths and round
    // trips. A strength or round trip equal to its no-value marker is left out, so it does not
    // drag the mean.
    for (const RangePacket& packet : run) {
        statistics.add(packet);
        if (!packet.received)
            continue;
        if (packet.localRssi != kNoRssi)
            local.push_back(packet.localRssi);
        if (packet.remoteRssi != kNoRssi)
            remote.push_back(packet.remoteRssi);
        if (packet.roundTripMs != kNoRoundTrip)
            roundTrip.push_back(packet.roundTripMs);
    }
    RangeRunSummary summary;
    summary.sent = statistics.sent();
    summary.received = statistics.received();
    summary.lost = statistics.lost();
    summary.lossPercent = statistics.lossPercent();
    // Uses the first and last packets in stored order, not the smallest and largest times.
    summary.durationMs = run.empty() ? 0 : run.back().timeMs - run.front().timeMs;
    summary.localRssi = summarizeValues(std::move(local));
    summary.remoteRssi = summarizeValues(std::move(remote));
    summary.roundTripMs = summarizeValues(std::move(roundTrip));
    return summary;
}

// Later minus earlier: a loss of 12.5 before and 8.0 after gives -4.5. There is no value when
// either side lacks the figure.
std::optional<double> RangeComparisonRow::change() const
{
    if (!before || !after)
        return std::nullopt;
    return *after - *before;
}

namespace {

using Figure = std::optional<double>;

struct ValueColumn {
    const char* suffix;
    Figure (*read)(const RangeValueSummary&);
};

// Returns no value when the summary has no values, so a loopback run's RSSI columns compare as
// absent rather than as 0 dBm.
template <auto Member> Figure figureOf(const RangeValueSummary& s)
{
    if (s.count == 0)
        return std::nullopt;
    return static_cast<double>(s.*Member);
}

// The order of this table sets the order of each group's rows after the four count rows.
constexpr ValueColumn kValueColumns[] = {
    { "min", figureOf<&RangeValueSummary::min> },
    { "mean", figureOf<&RangeValueSummary::mean> },
    { "max", figureOf<&RangeValueSummary::max> },
    { "p10", figureOf<&RangeValueSummary::p10> },
    { "p50", figureOf<&RangeValueSummary::p50> },
    { "p90", figureOf<&RangeValueSummary::p90> },
    { "p99", figureOf<&RangeValueSummary::p99> },
};

struct ValueGroup {
    const char* prefix;
    RangeValueSummary RangeRunSummary::*member;
};

constexpr ValueGroup kValueGroups[] = {
    { "local_rssi", &RangeRunSummary::localRssi },
    { "remote_rssi", &RangeRunSummary::remoteRssi },
    { "round_trip_ms", &RangeRunSummary::roundTripMs },
};

} // namespace

// Builds 4 count rows, then 3 groups × 7 columns, for 25 rows. Keys are prefix_suffix, for example
// "remote_rssi_p90". The counts and loss_percent always have values on both sides.
std::vector<RangeComparisonRow> compareRuns(const RangeRunSummary& before, const RangeRunSummary& after)
{
    auto count = [](uint64_t value) { return Figure(static_cast<double>(value)); };
    std::vector<RangeComparisonRow> rows {
        { QStringLiteral("sent"), count(before.sent), count(after.sent) },
        { QStringLiteral("received"), count(before.received), count(after.received) },
        { QStringLiteral("lost"), count(before.lost), count(after.lost) },
        { QStringLiteral("loss_percent"), before.lossPercent, after.lossPercent },
    };
    for (const ValueGroup& group : kValueGroups) {
        for (const ValueColumn& column : kValueColumns) {
            rows.push_back({ QStringLiteral("%1_%2").arg(QLatin1String(group.prefix), QLatin1String(column.suffix)),
                column.read(before.*group.member), column.read(after.*group.member) });
        }
    }
    return rows;
}
