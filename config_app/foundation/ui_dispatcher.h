#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

// Runs calls on the UI thread and makes the caller wait for them: the blocking
// hand-off every window delivery and message box from a worker goes through.
// On the UI thread a call runs at once. From another thread it is queued, the UI
// thread is woken (a queued Qt call when an application object exists), and the
// caller blocks until it has run. The UI thread may also drain the queue itself
// while it waits for a worker (WaitUntil), so joining a worker that is blocked in
// a delivery never deadlocks.
class CUiDispatcher {
public:
    CUiDispatcher(); // the constructing thread is the UI thread
    ~CUiDispatcher();
    CUiDispatcher(const CUiDispatcher&) = delete;
    CUiDispatcher& operator=(const CUiDispatcher&) = delete;

    bool IsUiThread() const;

    // Runs task on the UI thread and returns when it has run. After Shutdown()
    // a call from another thread returns at once without running it.
    void Run(const std::function<void()>& task);

    // UI thread only: runs every queued call. Returns how many ran.
    int ProcessPending();

    // UI thread only: runs queued calls until done() holds or timeoutMs passes.
    // Returns done()'s last value.
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

    // Any thread: a WaitUntil in progress checks its condition again at once
    // (something it waits for changed without a call being queued).
    void Wake();

    // No UI thread any more: waiting callers are released, later calls dropped.
    void Shutdown();

private:
    struct Pending;

    void wakeUiThread();

    std::thread::id m_uiThread;
    std::unique_ptr<QObject> m_context; // lives in the UI thread; target of wake-ups
    std::mutex m_mutex; // guards m_queue, m_shutdown and each Pending's done
    std::condition_variable m_queued; // a call was queued (wakes WaitUntil)
    std::condition_variable m_finished; // a queued call has run (wakes callers)
    std::deque<std::shared_ptr<Pending>> m_queue;
    bool m_shutdown = false;
    bool m_woken = false; // Wake() was called since WaitUntil last looked
};
