#pragma once

#include "models/rangetest/range_packet.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Figures of a finished run, and two runs side by side (before and after an
// antenna was moved).

// The p-th percentile by the nearest-rank method: the smallest value that at
// least p percent of the values do not exceed (rank ceil(p / 100 * n), at
// least 1). Always one of the values, no interpolation. Needs sorted values,
// at least one.
int nearestRankPercentile(const std::vector<int>& sorted, double p);

struct RangeValueSummary {
    size_t count = 0; // values present; the others are 0 when count is 0
    int min = 0;
    int max = 0;
    double mean = 0;
    int p10 = 0;
    int p50 = 0;
    int p90 = 0;
    int p99 = 0;
};
RangeValueSummary summarizeValues(std::vector<int> values);

struct RangeRunSummary {
    uint64_t sent = 0;
    uint64_t received = 0;
    uint64_t lost = 0;
    double lossPercent = 0; // as the result box computes it; 0 for an empty run
    int64_t durationMs = 0; // first to last packet
    RangeValueSummary localRssi; // received packets that carry a value
    RangeValueSummary remoteRssi;
    RangeValueSummary roundTripMs; // received packets
};
RangeRunSummary summarizeRun(const RangeRun& run);

// One figure of both runs. Keys are stable names ("loss_percent",
// "local_rssi_p10", "round_trip_ms_p99", ...) for the page to translate and
// the command-line tool to print. A run without the figure (no RSSI in a
// loopback run) has no value.
struct RangeComparisonRow {
    QString key;
    std::optional<double> before;
    std::optional<double> after;

    std::optional<double> change() const;
};
std::vector<RangeComparisonRow> compareRuns(const RangeRunSummary& before, const RangeRunSummary& after);
