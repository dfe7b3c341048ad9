#pragma once

#include "bytes.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace radiosim {

// A write waiting for its time, and a log line to print once it went out.
struct PendingWrite {
    Bytes bytes;
    std::string note;
};

// Writes waiting for their time. Writes due at the same moment leave in the
// order they were queued.
class OutputQueue {
public:
    void push(uint64_t dueMs, Bytes bytes, std::string note = {})
    {
        m_items.emplace(dueMs, PendingWrite { std::move(bytes), std::move(note) });
    }
    std::optional<uint64_t> nextDue() const;
    std::vector<PendingWrite> takeDue(uint64_t nowMs);
    void clear() { m_items.clear(); }

private:
    std::multimap<uint64_t, PendingWrite> m_items;
};

} // namespace radiosim
