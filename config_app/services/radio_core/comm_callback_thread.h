#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "foundation/thread.h"
#include "services/radio_core/traffic_queue.h"

class CMessageHub;

// Carries the module's raw traffic to the data terminal. RadioCore's byte callback
// only copies into a bounded queue (on its reader thread or a writing thread);
// this thread hands everything that waits to WND_OUTPUT as one batch, at most a
// few times a second, in arrival order. A terminal that cannot keep up gets the
// exact byte counts and a count of the bytes it did not get to show, never an
// ever-growing backlog.
class CommCallbackThread : public CThread {
public:
    // Deliveries are at least this far apart; what arrives meanwhile joins the next.
    static constexpr std::chrono::milliseconds kMinInterval { 150 };

    explicit CommCallbackThread(CMessageHub& hub);
    ~CommCallbackThread() override; // stops the thread; what still waits is dropped

    // Producer side: a zero-length block is ignored.
    void Enqueue(const uint8_t* data, uint32_t length, bool received);
    void SetStop();
    size_t QueuedBytes() const;

    // The plain callback handed to RadioCore; it feeds the thread made current by
    // MakeCurrent (none: the bytes are dropped).
    static void RwCallback(const uint8_t* data, uint32_t length, uint32_t direction);
    static void MakeCurrent(CommCallbackThread* thread);

protected:
    int Run() override;
    void RequestStop() override { SetStop(); }

private:
    CMessageHub& m_hub;
    mutable std::mutex m_mutex; // guards m_queue and m_stop
    std::condition_variable m_wake;
    CTrafficQueue m_queue;
    bool m_stop = false;
};
