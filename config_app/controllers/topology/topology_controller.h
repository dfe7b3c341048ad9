#pragma once

#include "hub/base_controller.h"
#include "hub/event_table.h"
#include "hub/events/topology.h"

class CDeviceContext;

// The neighbour topology: a search by address or by broadcast, its results sent to
// the topology page, and the stop, which ends a search another thread runs.
class CTopologyController : public CBaseController {
public:
    explicit CTopologyController(CDeviceContext& device);

    bool OnEvent(const HubEvent& event) override { return m_events.Dispatch(*this, event); }

private:
    void onByAddress(int address, int timeoutMs);
    void onBroadcast(int timeoutMs);
    void onStop();

    CDeviceContext& m_device;
    CEventTable<CTopologyController> m_events;
};
