/*
 * Each worker adds itself to a CWorkerSet when it is built and removes itself when it is
 * destroyed. A stop flag and a wake counter, both guarded by m_mutex, share one condition
 * variable, so either Stop or Wake releases WaitFor.
 */
#include "hub/worker.h"

#include <chrono>
#include <vector>

CWorker::CWorker(CWorkerSet& set)
    : m_set(set)
{
    m_set.Add(this);
}

CWorker::~CWorker()
{
    StopAndJoin();
    m_set.Remove(this);
}

bool CWorker::Begin()
{
    if (IsRunning())
        return false;
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
    }
    return Start();
}

void CWorker::Stop()
{
    std::lock_guard lock(m_mutex);
    m_stop = true;
    m_changed.notify_all();
}

bool CWorker::StopRequested() const
{
    std::lock_guard lock(m_mutex);
    return m_stop;
}

void CWorker::Wake()
{
    std::lock_guard lock(m_mutex);
    ++m_wakes;
    m_changed.notify_all();
}

bool CWorker::WaitFor(int ms)
{
    std::unique_lock lock(m_mutex);
    const unsigned wakes = m_wakes;
    // The wait ends on any Wake that arrives during it and ignores spurious wake-ups; a Wake made
    // before WaitFor started is not seen.
    m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_stop || m_wakes != wakes; });
    return !m_stop;
}

void CWorker::StopAndJoin()
{
    Stop();
    Join();
}

void CWorkerSet::Add(CWorker* worker)
{
    std::lock_guard lock(m_mutex);
    m_workers.insert(worker);
}

void CWorkerSet::Remove(CWorker* worker)
{
    std::lock_guard lock(m_mutex);
    m_workers.erase(worker);
}

bool CWorkerSet::StopAll(int ms, CUiDispatcher* ui)
{
    std::vector<CWorker*> workers;
    {
        std::lock_guard lock(m_mutex);
        workers.assign(m_workers.begin(), m_workers.end());
    }
    // Every worker is signalled before any is waited for, so their shutdowns overlap instead of
    // adding up.
    for (CWorker* worker : workers)
        worker->Stop();
    // The Wait call comes before `&& allEnded`, so each worker is still waited for after an
    // earlier one has timed out.
    bool allEnded = true;
    for (CWorker* worker : workers)
        allEnded = worker->Wait(ms, ui) && allEnded;
    return allEnded;
}
