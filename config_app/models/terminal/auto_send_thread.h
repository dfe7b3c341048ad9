#pragma once

#include <atomic>
#include <functional>

#include "hub/worker.h"

// The terminal's timed sending: runs the send procedure, waits the period, again,
// until it is stopped. A failed send ends the worker and reports it through
// onFailure (on this thread; the terminal posts itself a stop notice from there).
class CAutoSendThread : public CWorker {
public:
    CAutoSendThread(CWorkerSet& workers, std::function<bool()> send, std::function<void()> onFailure)
        : CWorker(workers)
        , m_send(std::move(send))
        , m_onFailure(std::move(onFailure))
    {
    }
    ~CAutoSendThread() override { StopAndJoin(); }

    // Starts sending (false while a previous run still ends).
    bool StartSending(int periodMs);
    // The worker ends after its current send or wait.
    void StopSending() { Stop(); }
    // Takes effect at once, also during a wait.
    void SetPeriod(int periodMs);
    bool Sending() const { return IsRunning() && !StopRequested(); }

protected:
    int Run() override;

private:
    std::function<bool()> m_send;
    std::function<void()> m_onFailure;
    std::atomic<int> m_periodMs { 1000 };
};
