#pragma once

#include <atomic>

namespace radiocore {

// A stop asked for from another thread (QVWL_StopGetTopology). It stays pending
// until the stoppable operation it ends has finished, so a stop that comes just
// before a search or transfer starts is not lost.
class StopSignal {
public:
    void request() { m_requested.store(true); }
    bool requested() const { return m_requested.load(); }
    void clear() { m_requested.store(false); }

private:
    std::atomic<bool> m_requested { false };
};

// Marks a stoppable operation: the stop it answered is spent when it ends.
class StoppableOperation {
public:
    explicit StoppableOperation(StopSignal& signal)
        : m_signal(signal)
    {
    }
    ~StoppableOperation() { m_signal.clear(); }
    StoppableOperation(const StoppableOperation&) = delete;
    StoppableOperation& operator=(const StoppableOperation&) = delete;

    bool stopped() const { return m_signal.requested(); }

private:
    StopSignal& m_signal;
};

} // namespace radiocore
