/*
 * Builds the device controller from feature controllers that share one context, and most of them
 * also share one loader. Each hub event is offered to the features in the order they were added,
 * and the first that handles it ends the search. The traffic thread is registered as current and
 * started in the constructor. OnClose asks it to stop and waits; the destructor unregisters it and
 * terminates it if it is still running.
 */
#include "controllers/device_controller.h"

#include "controllers/configuration/configuration_controller.h"
#include "controllers/connection/connection_controller.h"
#include "controllers/linktest/link_test_controller.h"
#include "controllers/lists/list_controller.h"
#include "controllers/network/network_controller.h"
#include "controllers/options/options_controller.h"
#include "controllers/remote/remote_controller.h"
#include "controllers/topology/topology_controller.h"
#include "controllers/transfer/transfer_controller.h"
#include "hub/message_hub.h"

namespace {

// Passed to Wait in OnClose, together with the hub dispatcher.
constexpr int kCommThreadStopMs = 2000;

} // namespace

CDeviceController::CDeviceController(
    CMessageHub& hub, IRadioCoreApi& api, const CConfigDocument& texts, CMessenger& messenger)
    : m_hub(hub)
    , m_session(api, &hub.Dispatcher())
    , m_traffic(hub)
    , m_context(hub, m_session, texts, messenger)
    , m_loader(m_context)
{
    addFeatures();
    // Registered as current before Start, so the thread is known once it runs.
    CommCallbackThread::MakeCurrent(&m_traffic);
    m_traffic.Start();
}

// One line per feature; the connection comes first, so that on MSG_NET_DISCONNECT
// the module link is closed before the gateway controller restores the gateway.
void CDeviceController::addFeatures()
{
    m_features.push_back(std::make_unique<CConnectionController>(m_context, m_loader));
    m_features.push_back(std::make_unique<CConfigurationController>(m_context, m_loader));
    m_features.push_back(std::make_unique<CLinkTestController>(m_context));
    m_features.push_back(std::make_unique<CListController>(m_context));
    m_features.push_back(std::make_unique<CNetworkController>(m_context, m_loader));
    m_features.push_back(std::make_unique<COptionsController>(m_context));
    m_features.push_back(std::make_unique<CRemoteController>(m_context, m_loader));
    m_features.push_back(std::make_unique<CTopologyController>(m_context));
    m_features.push_back(std::make_unique<CTransferController>(m_context));
}

CDeviceController::~CDeviceController()
{
    // Unregistered first; terminated only if OnClose's wait did not finish it.
    CommCallbackThread::MakeCurrent(nullptr);
    if (m_traffic.IsRunning())
        m_traffic.Terminate(0, &m_hub.Dispatcher());
}

bool CDeviceController::OnEvent(const HubEvent& event)
{
    // The order of m_features sets priority: the earliest feature that returns true takes the
    // event.
    for (const auto& feature : m_features)
        if (feature->OnEvent(event))
            return true;
    return false;
}

void CDeviceController::OnClose()
{
    // Asks the thread to stop, then waits for at most kCommThreadStopMs.
    m_traffic.SetStop();
    m_traffic.Wait(kCommThreadStopMs, &m_hub.Dispatcher());
}
