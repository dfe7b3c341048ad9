#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "hub/worker.h"

class CMessageHub;

// One topology search on a worker thread: raises the by-address or broadcast
// search event (the device controller runs the module call on this thread and
// sends the result to the page), then reports that it has ended. A stop asked
// before the event goes out skips the search.
class CTopologySearch : public CWorker {
public:
    // `ended` runs on the worker thread when a search is over.
    CTopologySearch(CMessageHub& hub, std::function<void()> ended);
    ~CTopologySearch() override { StopAndJoin(); }

    // A broadcast search without an address. False while a search still runs.
    bool StartSearch(std::optional<uint16_t> address, int timeoutMs);

protected:
    int Run() override;

private:
    CMessageHub& m_hub;
    std::function<void()> m_ended;
    std::optional<uint16_t> m_address; // written before the thread starts
    int m_timeoutMs = 0;
};
