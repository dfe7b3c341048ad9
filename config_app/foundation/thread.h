#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class CUiDispatcher;

// Base of the program's threads: Start runs Run() on a new thread.
// A derived class must stop and join its thread in its own destructor (Stop()),
// because Run() uses the derived object.
class CThread {
public:
    CThread() = default;
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // False when a thread is already running.
    bool Start();
    // True when no thread runs or it ends within ms. On the UI thread pass the
    // dispatcher: deliveries the thread waits on are served meanwhile.
    bool Wait(int ms, CUiDispatcher* ui = nullptr);
    // Asks the thread to stop (RequestStop) and waits up to 10000 ms. A thread that
    // still runs then is waited for without limit: it cannot be killed safely.
    void Terminate(int exitCode, CUiDispatcher* ui = nullptr);
    bool IsRunning() const { return m_running.load(); }
    int ExitCode() const { return m_exitCode.load(); }
    std::thread::id ThreadId() const;

protected:
    virtual int Run() = 0;
    // Makes Run() return soon; the default does nothing.
    virtual void RequestStop() { }
    // Joins a thread that has ended (or waits for it). Derived destructors call it.
    void Join();

private:
    void body();

    std::thread m_thread;
    std::atomic<bool> m_running { false };
    std::atomic<int> m_exitCode { 0 };
    mutable std::mutex m_mutex; // guards the end-of-run signal
    std::condition_variable m_ended;
};
