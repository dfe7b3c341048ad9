/*
 * Declares the controller that maps the network messages to handlers; each handler's request type
 * comes from the network events header.
 */
#pragma once

#include "hub/base_controller.h"
#include "hub/event_table.h"
#include "hub/events/network.h"

class CDeviceContext;
class CModuleLoader;

// The module's network: the self-organising network, route detection and setting,
// test sends, nearby networks and joining one.
class CNetworkController : public CBaseController {
public:
    CNetworkController(CDeviceContext& device, CModuleLoader& loader);

    bool OnEvent(const HubEvent& event) override { return m_events.Dispatch(*this, event); }

private:
    void onAdHocNetwork(AdHocRequest& request);
    void onDetectRoute(RouteRequest& request);
    void onSetRoute(const RouteTableRequest& request);
    void onSendTest(const SendTestRequest& request);
    void onSearchNearNet(const NearNetRequest& request, int& ok);
    void onSetNetwork(const QString& networkId, const QString& channelText);

    CDeviceContext& m_device;
    // Used only when joining a network, to report properties that were not written.
    CModuleLoader& m_loader;
    // Filled in the constructor; `OnEvent` dispatches through it.
    CEventTable<CNetworkController> m_events;
};
