/*
 * Declares the remote controller; the module loader builds and announces device entries for it.
 */
#pragma once

#include "hub/base_controller.h"
#include "hub/event_table.h"
#include "hub/events/remote.h"

class CDeviceContext;
class CModuleLoader;

// Remote modules: searched over the air, added by hand, deleted, all forgotten.
class CRemoteController : public CBaseController {
public:
    CRemoteController(CDeviceContext& device, CModuleLoader& loader);

    bool OnEvent(const HubEvent& event) override { return m_events.Dispatch(*this, event); }

private:
    void onAddRemote(DeviceInfo& info);
    void onSearchRemote(const SearchRemoteRequest& request, int& count);
    void onClearRemote();
    void onDeleteRemote(int handle);

    CDeviceContext& m_device;
    // Receives added or found modules, and clears the remote modules on request.
    CModuleLoader& m_loader;
    CEventTable<CRemoteController> m_events;
};
