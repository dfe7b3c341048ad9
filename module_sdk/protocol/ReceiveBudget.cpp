/*
 * Bounds reply-collecting loops by three things: a deadline fixed when the budget is built, a
 * record limit, and the caller's stop signal. `exhausted` treats reaching either limit as a
 * communication error. `readTimeout` shortens each read so that it never runs past the deadline.
 */
#include "protocol/ReceiveBudget.h"

#include "RadioCore.h"
#include "api/LastError.h"
#include "protocol/Clock.h"
#include "transport/ICommunicate.h"

#include <algorithm>

namespace radiocore {

namespace {
constexpr uint64_t kSearchReadTimeouts = 4;
constexpr uint64_t kSearchMarginMs = 10000;
} // namespace

uint64_t ReceiveBudget::searchDeadlineMs(uint32_t readTimeoutMs)
{
    // With the usual 1000 ms read time-out, this gives 4 × 1000 + 10000 = 14000 ms.
    return kSearchReadTimeouts * readTimeoutMs + kSearchMarginMs;
}

ReceiveBudget::ReceiveBudget(const StopSignal& stop, uint64_t deadlineMs, size_t maxRecords)
    : m_stop(stop)
    , m_end(protocolClock().nowMs() + deadlineMs)
    , m_maxRecords(maxRecords)
{
}

bool ReceiveBudget::exhausted(size_t records, const char* what) const
{
    // A budget built with maxRecords 0 is exhausted at its first check, whatever the time.
    if (records < m_maxRecords && protocolClock().nowMs() < m_end)
        return false;
    diagnostic("%s given up after %zu records: the module keeps answering\n", what, records);
    setLastError(QVWL_ERR_COMMUNICATION);
    return true;
}

uint32_t ReceiveBudget::readTimeout(uint32_t wantedMs) const
{
    uint64_t now = protocolClock().nowMs();
    // Once the deadline has passed, `left` is 0, so reads are asked to wait 0 ms instead of
    // wrapping to a huge unsigned value.
    uint64_t left = now < m_end ? m_end - now : 0;
    return static_cast<uint32_t>(std::min<uint64_t>(wantedMs, left));
}

} // namespace radiocore
