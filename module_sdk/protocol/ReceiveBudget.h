#pragma once

#include "api/StopSignal.h"

#include <cstddef>
#include <cstdint>

namespace radiocore {

// Bounds a loop that takes replies for as long as a peer keeps sending them: an
// overall deadline and a record limit (a peer that never stops is an error), and
// the stop signal (a stop ends the loop early, keeping what came).
class ReceiveBudget {
public:
    // Searches take replies while each read brings records: they end after a few
    // read time-outs and a margin, or at this many records.
    static constexpr size_t kMaxSearchRecords = 1000;
    static uint64_t searchDeadlineMs(uint32_t readTimeoutMs);

    ReceiveBudget(const StopSignal& stop, uint64_t deadlineMs, size_t maxRecords);

    bool stopped() const { return m_stop.requested(); }
    // True (after a diagnostic line and error 5) when the deadline has passed or
    // `records` reached the limit.
    bool exhausted(size_t records, const char* what) const;
    // A read time-out that does not run past the deadline.
    uint32_t readTimeout(uint32_t wantedMs) const;

private:
    const StopSignal& m_stop;
    uint64_t m_end;
    size_t m_maxRecords;
};

} // namespace radiocore
