#pragma once

#include "hub/base_controller.h"
#include "hub/event_table.h"
#include "hub/events/linktest.h"

class CDeviceContext;

// The range test's calls, raised from its worker: a temporary destination address,
// loop-back tests and signal strength.
class CLinkTestController : public CBaseController {
public:
    explicit CLinkTestController(CDeviceContext& device);

    bool OnEvent(const HubEvent& event) override { return m_events.Dispatch(*this, event); }

private:
    void onTmpSetDest(int address, int& ok);
    void onTmpRestoreDest();
    void onLoopbackTest(const LoopbackRequest& request, int& ok);
    void onGetRssi(RssiRequest& request, int& ok);

    CDeviceContext& m_device;
    CEventTable<CLinkTestController> m_events;
};
