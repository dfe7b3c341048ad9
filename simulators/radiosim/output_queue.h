#pragma once

#include "bytes.h"

#include <map>
#include <optional>
#include <vector>

namespace radiosim {

// Writes waiting for their time. Writes due at the same moment leave in the
// order they were queued.
class OutputQueue {
public:
    void push(uint64_t dueMs, Bytes bytes) { m_items.emplace(dueMs, std::move(bytes)); }
    std::optional<uint64_t> nextDue() const;
    std::vector<Bytes> takeDue(uint64_t nowMs);
    bool empty() const { return m_items.empty(); }

private:
    std::multimap<uint64_t, Bytes> m_items;
};

} // namespace radiosim
