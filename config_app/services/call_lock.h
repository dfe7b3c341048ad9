#pragma once

#include <mutex>

class CUiDispatcher;

// The one lock a session's library calls go through. From a worker it is a plain
// mutex; on the UI thread, while another thread holds it, the waiting UI thread
// keeps serving the deliveries that thread may be waiting for, so a worker that
// shows a box or reaches a window never deadlocks with a button press.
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
    void unlock() { m_mutex.unlock(); }
    bool try_lock() { return m_mutex.try_lock(); }

private:
    CUiDispatcher* m_ui;
    std::mutex m_mutex; // held for the duration of one library call
};
