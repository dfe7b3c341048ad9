#pragma once

#include <condition_variable>
#include <mutex>

class CUiDispatcher;

// The one lock a session's library calls go through. From a worker it is a plain
// mutex; on the UI thread, while another thread holds it, the waiting UI thread
// keeps serving the deliveries that thread may be waiting for, so a worker that
// shows a box or reaches a window never deadlocks with a button press.
// A waiting UI thread goes first: workers that call in a loop (searches, auto
// send) hold back until it had its call, so a button press is never starved.
// Never held across a hub delivery: only library calls run under it.
class CCallLock {
public:
    explicit CCallLock(CUiDispatcher* ui = nullptr)
        : m_ui(ui)
    {
    }
    CCallLock(const CCallLock&) = delete;
    CCallLock& operator=(const CCallLock&) = delete;

    void lock();
    void unlock();
    bool try_lock() { return m_mutex.try_lock(); }

private:
    void lockOnUiThread();
    void setUiWaiting(int change);

    CUiDispatcher* m_ui;
    std::mutex m_mutex; // held for the duration of one library call
    std::mutex m_turnMutex; // guards m_uiWaiting
    std::condition_variable m_turn;
    int m_uiWaiting = 0; // UI-thread waits in progress (they nest while it serves deliveries)
};
