/*
 * Hands out queued writes by due time: the earliest due time, for the poll wait, and then every
 * write due so far.
 */
#include "output_queue.h"

namespace radiosim {

std::optional<uint64_t> OutputQueue::nextDue() const
{
    if (m_items.empty())
        return std::nullopt;
    return m_items.begin()->first;
}

std::vector<PendingWrite> OutputQueue::takeDue(uint64_t nowMs)
{
    std::vector<PendingWrite> due;
    // upper_bound also takes the writes due exactly at nowMs: with nowMs 100, a write due at 100
    // leaves and one due at 101 stays.
    auto end = m_items.upper_bound(nowMs);
    for (auto it = m_items.begin(); it != end; ++it)
        due.push_back(std::move(it->second));
    m_items.erase(m_items.begin(), end);
    return due;
}

} // namespace radiosim
