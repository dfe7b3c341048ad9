#pragma once

#include <functional>
#include <utility>

#include "hub/worker.h"

// A worker that runs one task (a search, an upgrade) and ends; the task may ask
// StopRequested() between its steps.
class CTaskWorker : public CWorker {
public:
    explicit CTaskWorker(CWorkerSet& workers)
        : CWorker(workers)
    {
    }
    ~CTaskWorker() override { StopAndJoin(); }

    // False while an earlier task still runs.
    bool Start(std::function<void(CTaskWorker&)> task)
    {
        if (IsRunning())
            return false;
        Join();
        m_task = std::move(task);
        return Begin();
    }
    using CWorker::StopRequested;

    // UI thread: asks the task to stop and waits for it, serving the deliveries it
    // waits for meanwhile (a plain join could wait for a task waiting for us).
    void Finish(CUiDispatcher& ui)
    {
        Stop();
        Wait(kFinishMs, &ui);
    }

protected:
    int Run() override
    {
        m_task(*this);
        return 0;
    }

private:
    static constexpr int kFinishMs = 120000;
    std::function<void(CTaskWorker&)> m_task;
};
