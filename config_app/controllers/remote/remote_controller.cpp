/*
 * Handles the remote-module messages: adding one by hand, searching over the air, forgetting all
 * of them and deleting one. Added and found modules are announced through the module loader.
 * Deleting also drops the module from the session, and when it was the current device the
 * configuration window is told it was cleared.
 */
#include "controllers/remote/remote_controller.h"

#include "controllers/common/device_context.h"
#include "controllers/common/module_loader.h"
#include "foundation/text_numbers.h"
#include "hub/message_hub.h"
#include "services/radio_core/device_session.h"
#include "services/radio_core/radio_core_api.h"

CRemoteController::CRemoteController(CDeviceContext& device, CModuleLoader& loader)
    : m_device(device)
    , m_loader(loader)
{
    m_events.On<MSG_ADD_REMOTE>(&CRemoteController::onAddRemote);
    m_events.On<MSG_SEARCH_REMOTE>(&CRemoteController::onSearchRemote);
    m_events.On<MSG_CLEAR_REMOTE>(&CRemoteController::onClearRemote);
    m_events.On<MSG_DELETE_REMOTE>(&CRemoteController::onDeleteRemote);
}

void CRemoteController::onAddRemote(DeviceInfo& info)
{
    // The address parses as hex, and the channel and extra field as decimal; bad text becomes 0
    // rather than an error.
    const int handle
        = m_device.Api().ManualAddRemoteDev(m_device.DeviceType(), static_cast<int>(ParseHexLenient(info.address)),
            ParseDecimalLenient(info.channel), ParseDecimalLenient(info.extra));
    // A handle of 0 means the module was not added.
    if (handle == 0) {
        m_device.Show(m_device.FailureA("tip_manual_add_dev_fail"), MessageIcon::Error, info.owner);
        return;
    }
    info.handle = handle;
    info.role = DeviceRole::Remote;
    info.workType = m_device.Text("unknown");
    m_loader.SendDeviceAdded(info);
}

void CRemoteController::onSearchRemote(const SearchRemoteRequest& request, int& count)
{
    count = 0;
    // The owner learns the channel before the search runs.
    m_device.Hub().Deliver<MSG_SEARCH_CHANNEL>(request.owner, request.channel);
    // Only the low 8 bits of the channel and air rate are sent.
    const int found = m_device.Api().SearchRemoteDev(
        m_device.DeviceType(), request.channel & 0xFF, request.airRate & 0xFF, request.timeoutMs);
    // `count` stays 0 on failure as well as when nothing is found.
    if (found <= 0)
        return;
    count = found;
    // Found modules are fetched by index from 0 to found-1 and each is announced.
    for (int i = 0; i < found; ++i)
        m_loader.SendDeviceAdded(m_loader.BuildDeviceInfo(m_device.Api().GetSerchedRemoteDev(i)));
}

void CRemoteController::onClearRemote()
{
    m_loader.ForgetRemotes();
}

void CRemoteController::onDeleteRemote(int handle)
{
    m_device.Api().DeleteRemoteDev(handle);
    m_device.Session().ForgetLoaded(handle);
    // Only when the deleted module was the current device is the configuration window told.
    if (handle == m_device.Handle())
        m_device.Hub().Send<MSG_DEVICE_CLEARED>(WND_CONFIG);
}
