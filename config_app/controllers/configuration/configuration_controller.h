#pragma once

#include <vector>

#include "hub/base_controller.h"
#include "hub/event_table.h"
#include "hub/events/module.h"

class CDeviceContext;
class CModuleLoader;

// A module's settings: loading (also the offline set of a kind), saving the rows
// edited in the grid, reset, factory restore and login.
class CConfigurationController : public CBaseController {
public:
    CConfigurationController(CDeviceContext& device, CModuleLoader& loader);

    bool OnEvent(const HubEvent& event) override { return m_events.Dispatch(*this, event); }

private:
    void onLoadDevice(const DeviceInfo& info);
    void onLoadSimulated();
    void onSaveConfig(const std::vector<PropItem>& edited);
    void onResetDevice();
    void onRestoreDefault();
    void onLogin(const QString& password, int& ok);

    // The grid's rows fit the loaded lists (same properties in the same order).
    bool matchesLoaded(const std::vector<PropItem>& edited, const std::vector<PropItem>& loaded) const;
    bool passwordAcceptable(const std::vector<PropItem>& edited);

    CDeviceContext& m_device;
    CModuleLoader& m_loader;
    CEventTable<CConfigurationController> m_events;
};
