#pragma once

#include <functional>
#include <vector>

#include "hub/worker.h"

class CUiDispatcher;

// A search that visits channels one after the other on a worker thread, as the
// remote search and the nearby-network scan do. A stop takes effect between
// channels: the channel being searched is finished first.
class CChannelSweep : public CWorker {
public:
    struct Steps {
        std::function<void()> started; // UI thread, before the first channel
        std::function<bool(int channel)> search; // worker thread; false ends the sweep
        std::function<void()> ended; // UI thread, after the last channel or the stop
    };

    CChannelSweep(CWorkerSet& workers, CUiDispatcher& ui);
    ~CChannelSweep() override;

    // False while a sweep runs.
    bool Sweep(std::vector<int> channels, Steps steps);

protected:
    int Run() override;

private:
    CUiDispatcher& m_ui;
    std::vector<int> m_channels; // written only while no sweep runs
    Steps m_steps;
};
