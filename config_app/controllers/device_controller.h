#pragma once

#include <memory>
#include <vector>

#include "controllers/common/device_context.h"
#include "controllers/common/module_loader.h"
#include "hub/base_controller.h"
#include "services/radio_core/comm_callback_thread.h"
#include "services/radio_core/device_session.h"

class CMessageHub;
class CConfigDocument;
class CMessenger;
class IRadioCoreApi;

// The device side of the hub (controller id 1): the one session through which every
// RadioCore call goes, the traffic thread to the terminal, and one controller per
// feature on that session. An event goes to the first feature that handles it,
// the connection first.
class CDeviceController : public CBaseController {
public:
    CDeviceController(CMessageHub& hub, IRadioCoreApi& api, const CConfigDocument& texts, CMessenger& messenger);
    ~CDeviceController() override;

    bool OnEvent(const HubEvent& event) override;
    void OnClose() override;

    CDeviceSession& Session() { return m_session; }
    CommCallbackThread& TrafficThread() { return m_traffic; }

private:
    void addFeatures();

    CMessageHub& m_hub;
    CDeviceSession m_session;
    CommCallbackThread m_traffic;
    CDeviceContext m_context;
    CModuleLoader m_loader;
    std::vector<std::unique_ptr<CBaseController>> m_features;
};
