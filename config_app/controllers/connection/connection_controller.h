#pragma once

#include "hub/base_controller.h"
#include "hub/event_table.h"
#include "hub/events/connection.h"
#include "hub/events/terminal.h"

class CDeviceContext;
class CModuleLoader;
struct ConnectParam;

// Opens and closes the link to a module (serial port, or UDP/TCP through a
// gateway), connects the local module, and writes the terminal's raw bytes.
class CConnectionController : public CBaseController {
public:
    CConnectionController(CDeviceContext& device, CModuleLoader& loader);

    bool OnEvent(const HubEvent& event) override { return m_events.Dispatch(*this, event); }

private:
    void onOpenCom(const SerialRequest& request);
    void onCloseCom(const SerialRequest& request);
    void onNetDisconnect();
    void onConnectNet(const NetConnectParams& params, QString& error);
    void onConnectLocal(int& ok, QString& resultText);
    void onWriteData(const WriteRequest& request, int& ok);

    // Opens the link (up to `tries` times) and registers the traffic callback.
    bool connectLink(const ConnectParam& param, int tries);
    void disconnect();

    CDeviceContext& m_device;
    CModuleLoader& m_loader;
    CEventTable<CConnectionController> m_events;
};
