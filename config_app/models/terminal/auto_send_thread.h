#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "foundation/thread.h"

// The terminal's timed sending: runs the send procedure, waits the period, again,
// until the flag is cleared. A failed send ends the thread and reports it through
// onFailure (on this thread; the terminal posts itself a stop notice from there).
class CAutoSendThread : public CThread {
public:
    CAutoSendThread(std::function<bool()> send, std::function<void()> onFailure)
        : m_send(std::move(send))
        , m_onFailure(std::move(onFailure))
    {
    }
    ~CAutoSendThread() override;

    // Sets the flag and starts the thread (false when one still runs).
    bool StartSending(int periodMs);
    // Clears the flag; the thread ends after its current send or wait.
    void StopSending();
    // Takes effect at once, also during a wait.
    void SetPeriod(int periodMs);
    bool Sending() const { return m_flag.load(); }

protected:
    int Run() override;
    void RequestStop() override { StopSending(); }

private:
    std::function<bool()> m_send;
    std::function<void()> m_onFailure;
    std::atomic<bool> m_flag { false };
    std::atomic<int> m_periodMs { 1000 };
    std::mutex m_mutex; // pairs with m_wake for the wait between sends
    std::condition_variable m_wake;
};
