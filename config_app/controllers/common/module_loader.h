#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "foundation/messenger.h"
#include "hub/events/module.h"

class CDeviceContext;
struct CModuleLists;

// Loading a module and announcing it to the windows, shared by the connection,
// configuration and network controllers: the device tree gets the module's info,
// the configuration view and the range test its rows (copies, through the hub).
class CModuleLoader {
public:
    explicit CModuleLoader(CDeviceContext& device)
        : m_device(device)
    {
    }

    // The module's info from its properties 0, 7, 8 and the channel; also sets the
    // hub's work type from property 0.
    DeviceInfo BuildDeviceInfo(int handle);
    // Reads every property of the session's module into new lists and keeps them;
    // notLoaded: the module was never read, so the lists are not to be saved.
    std::shared_ptr<const CModuleLists> LoadLists(bool updateWorkType, bool notLoaded = false);

    void SendDeviceAdded(const DeviceInfo& info);
    void SendDeviceLoaded(const DeviceInfo& info, bool toRangeTest);

    // Loads the local module; false with the failure text.
    bool ConnectLocal(QString* resultText);
    void LoadDevice(const DeviceInfo& info);
    // After a save or a factory restore: the current module again.
    void Reload();
    // The offline property set of the hub's device kind.
    void LoadSimulated();
    // Submits what was set, shows the result (naming the properties not written)
    // and reloads on success.
    void SubmitAndReport(const QStringList& notWritten, MessageIcon successIcon);
    // RadioCore forgets every remote module; the view is cleared when it showed one.
    void ForgetRemotes();
    // The module of the link just opened, not loaded yet.
    void AnnounceLocal();

private:
    CDeviceContext& m_device;
};
