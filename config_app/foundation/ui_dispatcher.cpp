/*
 * Queues calls from worker threads for the UI thread and blocks each caller on m_finished until
 * its Pending is marked done. The UI thread empties the queue in ProcessPending, either from a
 * queued Qt call or from inside WaitUntil. WaitUntil wakes on m_queued every 5 ms at most.
 * Shutdown clears the queue and releases every blocked caller.
 */
#include "foundation/ui_dispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <chrono>

struct CUiDispatcher::Pending {
    std::function<void()> task;
    bool done = false;
};

// m_context is created on the constructing thread, so queued invocations on it run there.
CUiDispatcher::CUiDispatcher()
    : m_uiThread(std::this_thread::get_id())
    , m_context(std::make_unique<QObject>())
{
}

CUiDispatcher::~CUiDispatcher()
{
    Shutdown();
}

bool CUiDispatcher::IsUiThread() const
{
    return std::this_thread::get_id() == m_uiThread;
}

void CUiDispatcher::Run(const std::function<void()>& task)
{
    if (IsUiThread()) {
        // Running at once on the UI thread avoids waiting on a queue that only this thread
        // empties.
        task();
        return;
    }
    // The queue and the caller share the Pending, so it outlives a Shutdown that clears the queue
    // while the caller still waits.
    auto pending = std::make_shared<Pending>();
    pending->task = task;
    std::unique_lock lock(m_mutex);
    if (m_shutdown)
        return;
    m_queue.push_back(pending);
    m_queued.notify_all();
    // The lock is released while posting the wake-up, so the UI thread can take it if the task
    // runs immediately.
    lock.unlock();
    wakeUiThread();
    lock.lock();
    // The caller also returns on shutdown, without its task having run.
    m_finished.wait(lock, [&] { return pending->done || m_shutdown; });
}

int CUiDispatcher::ProcessPending()
{
    int count = 0;
    for (;;) {
        std::shared_ptr<Pending> next;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty())
                return count;
            next = m_queue.front();
            m_queue.pop_front();
        }
        // The task may itself deliver or show boxes; run it without the lock.
        next->task();
        ++count;
        std::lock_guard lock(m_mutex);
        // done is set under the lock, so the caller's wait predicate sees it.
        next->done = true;
        m_finished.notify_all();
    }
}

bool CUiDispatcher::WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    // With timeoutMs 0, the queue is still drained and done() checked once before false is
    // returned.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        ProcessPending();
        if (done())
            return true;
        std::unique_lock lock(m_mutex);
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Short slices: done() may turn true without anything being queued.
        const auto slice = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
        m_queued.wait_until(lock, slice, [&] { return !m_queue.empty() || m_woken; });
        m_woken = false;
    }
}

void CUiDispatcher::Wake()
{
    std::lock_guard lock(m_mutex);
    m_woken = true;
    m_queued.notify_all();
}

void CUiDispatcher::Shutdown()
{
    std::lock_guard lock(m_mutex);
    m_shutdown = true;
    // Calls still queued never run, and their callers return through m_shutdown.
    m_queue.clear();
    m_finished.notify_all();
    m_queued.notify_all();
}

void CUiDispatcher::wakeUiThread()
{
    // Without an application object the UI thread drains the queue in WaitUntil.
    if (QCoreApplication::instance() == nullptr)
        return;
    // If WaitUntil has already drained the queue, this call finds it empty and returns 0.
    QMetaObject::invokeMethod(
        m_context.get(), [this] { ProcessPending(); }, Qt::QueuedConnection);
}
