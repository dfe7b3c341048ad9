#pragma once

#include <condition_variable>
#include <mutex>
#include <set>

#include "foundation/thread.h"

class CUiDispatcher;
class CWorkerSet;

// Base of the program's workers: auto-send today; searches, the range test and
// transfers to come. A worker raises hub events on its own thread, and the
// controllers it reaches take the session's lock for each library call. It can be
// asked to stop at any time, and the hub stops and joins every worker while the
// program closes, before the controllers go.
class CWorker : public CThread {
public:
    explicit CWorker(CWorkerSet& set);
    ~CWorker() override; // stops and joins; a derived class calls StopAndJoin() first

    // Clears an earlier stop request and starts the thread (false while it runs).
    bool Begin();
    // Asks Run() to end soon: StopRequested() turns true and WaitFor() returns.
    void Stop();
    bool StopRequested() const;
    // Wakes a WaitFor() without stopping (a setting changed).
    void Wake();

protected:
    // Waits up to ms, or until Stop() or Wake(); false when asked to stop.
    bool WaitFor(int ms);
    void RequestStop() override { Stop(); }
    // For derived destructors: Run() uses the derived object.
    void StopAndJoin();

private:
    CWorkerSet& m_set;
    mutable std::mutex m_mutex; // guards m_stop and m_wakes
    std::condition_variable m_changed;
    bool m_stop = false;
    unsigned m_wakes = 0;
};

// The workers alive in the program, so the close protocol can end them all.
// Workers are made and destroyed on the UI thread, where the close protocol runs.
class CWorkerSet {
public:
    void Add(CWorker* worker);
    void Remove(CWorker* worker);
    // Asks every worker to stop, then waits up to ms for each; on the UI thread the
    // deliveries they wait for are served meanwhile. False when one still runs.
    bool StopAll(int ms, CUiDispatcher* ui);

private:
    std::mutex m_mutex; // guards m_workers
    std::set<CWorker*> m_workers;
};
