#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "foundation/thread.h"
#include "hub/events/terminal.h"

class CMessageHub;

// Carries the module's raw traffic to the data terminal. RadioCore's byte callback
// only copies and queues (on its reader thread or a writing thread); this thread
// delivers one record at a time to WND_OUTPUT in arrival order.
class CommCallbackThread : public CThread {
public:
    explicit CommCallbackThread(CMessageHub& hub);
    ~CommCallbackThread() override; // stops the thread; queued records are dropped

    // Producer side: a record per non-empty block.
    void Enqueue(const uint8_t* data, uint32_t length, bool received);
    void SetStop();
    size_t QueuedCount() const;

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
    std::deque<RwRecord> m_queue;
    bool m_stop = false;
};
