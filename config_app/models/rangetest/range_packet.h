#pragma once

#include <cstdint>
#include <vector>

// One range test (a loopback or a signal-strength reading) as it is counted,
// plotted and saved. Shared by the worker that runs the tests, the page that
// shows them and the command-line tool.

// Signal strength the module did not report; charts plot it at this value.
constexpr int kNoRssi = -130;
// Round trip of a test whose answer never came.
constexpr int kNoRoundTrip = -1;

enum class RangeTestMode {
    Loopback, // a payload goes to the remote module and must come back unchanged
    Rssi, // the signal strengths are read
};

struct RangePacket {
    int64_t timeMs = 0; // wall clock (ms since the epoch) when the answer was in
    uint64_t sequence = 0; // 1 for the first test of a run
    bool sent = true; // the request left (a test that could not be written is still counted)
    bool received = false; // the test succeeded
    int localRssi = kNoRssi; // dBm
    int remoteRssi = kNoRssi; // dBm
    int roundTripMs = kNoRoundTrip; // request to answer, only when received

    friend bool operator==(const RangePacket&, const RangePacket&) = default;
};

// A run: its packets in the order they were tested.
using RangeRun = std::vector<RangePacket>;
