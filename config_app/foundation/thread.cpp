/*
 * Runs a derived class's Run() on a std::thread. m_running marks a live run, and body() records
 * the exit code and signals m_ended under m_mutex. Wait either sleeps on that signal or, on the UI
 * thread, lets the dispatcher serve deliveries while it polls. Terminate chains RequestStop, Wait
 * and Join, and replaces Run's exit code with its own.
 */
#include "foundation/thread.h"

#include <chrono>

#include "foundation/ui_dispatcher.h"

CThread::~CThread()
{
    Join();
}

bool CThread::Start()
{
    if (m_running.load())
        return false;
    // Assigning to a still-joinable std::thread calls std::terminate, so the ended thread is
    // joined first.
    Join(); // the previous run has ended; collect its thread
    // Setting the flag before the thread exists means a Wait right after Start cannot return true
    // too early.
    m_running.store(true);
    try {
        m_thread = std::thread([this] { body(); });
    } catch (const std::system_error&) {
        m_running.store(false);
        return false;
    }
    return true;
}

void CThread::body()
{
    int code = 0;
    try {
        code = Run();
    } catch (...) {
        code = 0; // a failure inside Run ends the thread quietly
    }
    m_exitCode.store(code);
    // Clearing the flag under the mutex keeps a waiter from missing the notify between its check
    // and its sleep.
    std::lock_guard lock(m_mutex);
    m_running.store(false);
    m_ended.notify_all();
}

bool CThread::Wait(int ms, CUiDispatcher* ui)
{
    if (ui != nullptr && ui->IsUiThread())
        return ui->WaitUntil([this] { return !m_running.load(); }, ms);
    std::unique_lock lock(m_mutex);
    return m_ended.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_running.load(); });
}

void CThread::Terminate(int exitCode, CUiDispatcher* ui)
{
    RequestStop();
    if (!Wait(10000, ui)) {
        while (!Wait(100, ui)) { }
    }
    m_exitCode.store(exitCode);
    Join();
}

std::thread::id CThread::ThreadId() const
{
    return m_thread.get_id();
}

void CThread::Join()
{
    // A thread joining itself would fail, so Join from inside Run is skipped.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}
