/*
 * Reads modules through RadioCore and announces them on the hub. Loading a device sets the
 * session's handle and calls LoadInfo. It then builds a DeviceInfo from a few property reads and
 * reads every property into lists kept in the session. Last, it sends MSG_DEVICE_ADDED and then
 * MSG_DEVICE_LOADED. SendDeviceLoaded reads the lists from the session, so LoadLists must run
 * before it. Writes go through SubmitAndReport, which reloads the device after a successful
 * submit.
 */
#include "controllers/common/module_loader.h"

#include <cstring>
#include <optional>

#include "controllers/common/device_context.h"
#include "foundation/log.h"
#include "foundation/property_ids.h"
#include "foundation/text_numbers.h"
#include "hub/message_hub.h"
#include "services/radio_core/device_session.h"
#include "services/radio_core/radio_core_rules.h"

namespace {

// LoadDevice calls LoadInfo up to this many times before warning.
constexpr int kLoadInfoTries = 2;

QString valueText(const PropertyItem& record)
{
    // strnlen stops at the field's size, so a value field with no terminator is read to its end
    // and no further.
    return QString::fromUtf8(record.value, static_cast<qsizetype>(strnlen(record.value, sizeof record.value)));
}

} // namespace

DeviceInfo CModuleLoader::BuildDeviceInfo(int handle)
{
    IRadioCoreApi& api = m_device.Api();
    DeviceInfo info;
    info.handle = handle;
    info.role = api.IsRemoteDev(handle) ? DeviceRole::Remote : DeviceRole::Local;
    // One heap record is reused and zeroed before each read. A failed read gives nullopt, which
    // becomes an empty field below.
    auto record = std::make_unique<PropertyItem>();
    auto valueOf = [&](int id) -> std::optional<QString> {
        std::memset(record.get(), 0, sizeof *record);
        if (!api.GetPropertyById(handle, id, record.get()))
            return std::nullopt;
        return valueText(*record);
    };
    CMessageHub& hub = m_device.Hub();
    if (auto workType = valueOf(PROP_DEV_TYPE)) {
        info.workType = m_device.Text(workType->toUtf8().constData());
        // This must come before the next valueOf call, while record still holds the device-type
        // property.
        hub.SetWorkType(WorkTypeFrom(*record, hub.GetDeviceKind()));
    }
    info.address = valueOf(PROP_MY_ADDR).value_or(QString());
    info.networkId = valueOf(PROP_PAN_ID).value_or(QString());
    // The first channel property that can be read decides. The loop breaks even when its text has
    // no channel number, and then the channel stays empty.
    for (int id : kChannelProperties) {
        if (auto channel = valueOf(id)) {
            if (auto number = ChannelNumberFromText(*channel))
                info.channel = QString::number(*number);
            break;
        }
    }
    return info;
}

std::shared_ptr<const CModuleLists> CModuleLoader::LoadLists(bool updateWorkType, bool notLoaded)
{
    IRadioCoreApi& api = m_device.Api();
    CMessageHub& hub = m_device.Hub();
    const int handle = m_device.Handle();
    auto lists = std::make_shared<CModuleLists>();
    lists->notLoaded = notLoaded;
    const int count = api.GetPropertyCount(handle);
    for (int i = 0; i < count; ++i) {
        PropertyItem record;
        std::memset(&record, 0, sizeof record);
        // Unreadable indices are logged and skipped. items and raw are pushed together, so the two
        // stay parallel.
        if (!api.GetPropertyByIndex(handle, i, &record)) {
            CLog::Instance().Write(
                QStringLiteral("property index %1 of device %2 unreadable").arg(i).arg(handle), LOG_DEBUG);
            continue;
        }
        lists->items.push_back(BuildPropItem(record, m_device.Texts()));
        if (updateWorkType && record.id == PROP_DEV_TYPE)
            hub.SetWorkType(WorkTypeFrom(record, hub.GetDeviceKind()));
        lists->raw.push_back(record);
    }
    m_device.Session().SetLists(lists);
    return lists;
}

void CModuleLoader::SendDeviceAdded(const DeviceInfo& info)
{
    m_device.Hub().Send<MSG_DEVICE_ADDED>(WND_DEVICE, info);
}

void CModuleLoader::SendDeviceLoaded(const DeviceInfo& info, bool toRangeTest)
{
    // This relies on LoadLists having stored the lists in the session.
    const std::shared_ptr<const CModuleLists> lists = m_device.Session().Lists();
    m_device.Hub().Send<MSG_DEVICE_LOADED>(WND_CONFIG, info, lists->items);
    if (toRangeTest) {
        m_device.Hub().Send<MSG_DEVICE_LOADED>(WND_RANGE_TEST, info, lists->items);
        // The topology page keeps node places per network.
        m_device.Hub().Send<MSG_DEVICE_LOADED>(WND_TOPOLOGY, info, lists->items);
    }
}

bool CModuleLoader::ConnectLocal(QString* resultText)
{
    const int handle = m_device.Api().GetLocalDev(m_device.DeviceType());
    if (!m_device.Api().LoadInfo(handle)) {
        *resultText = m_device.FailureB("tip_dev_conn_fail");
        return false;
    }
    m_device.Session().SetHandle(handle);
    m_device.Session().MarkLoaded(handle);
    const DeviceInfo info = BuildDeviceInfo(handle);
    SendDeviceAdded(info);
    // The loaded messages are sent only when at least one property was read; the device is
    // announced as added either way.
    if (!LoadLists(true)->items.empty()) {
        SendDeviceLoaded(info, true);
        m_device.Hub().Send<MSG_LOCAL_LOADED>(WND_DEVICE, handle);
    }
    *resultText = QStringLiteral("%1 %2").arg(m_device.Text("tip_dev_conn_ok"), info.workType);
    return true;
}

void CModuleLoader::LoadDevice(const DeviceInfo& info)
{
    // The lists are cleared first, so nothing reads the previous device's lists while this one
    // loads.
    m_device.Session().SetLists(nullptr);
    m_device.Session().SetHandle(info.handle);
    bool loaded = false;
    for (int i = 0; i < kLoadInfoTries && !loaded; ++i)
        loaded = m_device.Api().LoadInfo(info.handle) != 0;
    if (loaded)
        m_device.Session().MarkLoaded(info.handle);
    else
        m_device.Show(m_device.Text("tip_dev_get_prop_fail"), MessageIcon::Warning);
    // A module never read holds RadioCore's zeros: shown, but never written back.
    const bool notLoaded = !m_device.Session().WasLoaded(info.handle);
    LoadLists(true, notLoaded);
    DeviceInfo fresh = BuildDeviceInfo(info.handle);
    fresh.owner = info.owner;
    fresh.notLoaded = notLoaded;
    SendDeviceAdded(fresh);
    SendDeviceLoaded(fresh, true);
}

void CModuleLoader::Reload()
{
    // Announces the current device again, then loads it from the start.
    const DeviceInfo info = BuildDeviceInfo(m_device.Handle());
    SendDeviceAdded(info);
    LoadDevice(info);
}

void CModuleLoader::LoadSimulated()
{
    static const char* const kKindTexts[] = { "Unknown", "ZigBee", "LoRa", "TRM57x" };
    const int type = m_device.DeviceTypeOfKind();
    m_device.Session().SetDeviceType(type);
    DeviceInfo info;
    info.workType = QString::fromLatin1(kKindTexts[type]);
    m_device.Session().SetLists(nullptr);
    // The simulated device's handle becomes the session handle; no LoadInfo is called and no added
    // message is sent.
    m_device.Session().SetHandle(m_device.Api().GetSimulateDev(type));
    LoadLists(false);
    SendDeviceLoaded(info, false);
}

void CModuleLoader::SubmitAndReport(const QStringList& notWritten, MessageIcon successIcon)
{
    // On a failed submit the error is shown and the device is not reloaded.
    if (!m_device.Api().SubmitInfo(m_device.Handle())) {
        m_device.Show(m_device.FailureA("tip_prop_save_fail"), MessageIcon::Error);
        return;
    }
    // Properties the caller could not write are listed after the partial-save text, as a warning.
    if (notWritten.isEmpty())
        m_device.Show(m_device.Text("tip_prop_save_success"), successIcon);
    else
        m_device.Show(
            m_device.Text("tip_prop_save_partial") + QStringLiteral("\r\n") + notWritten.join(QStringLiteral(", ")),
            MessageIcon::Warning);
    Reload();
}

void CModuleLoader::ForgetRemotes()
{
    const int handle = m_device.Handle();
    // The role is read before the remotes are deleted; a handle of -1 means no device is selected.
    const bool wasRemote = handle != -1 && m_device.Api().IsRemoteDev(handle) != 0;
    m_device.Api().DeleteAllRemoteDev();
    // Only the local module keeps its loaded mark.
    m_device.Session().ForgetLoadedExcept(m_device.Api().GetLocalDev(m_device.DeviceType()));
    if (wasRemote)
        m_device.Hub().Send<MSG_DEVICE_CLEARED>(WND_CONFIG);
}

// Announces the local module with a prompt text as its work type, without loading it.
void CModuleLoader::AnnounceLocal()
{
    DeviceInfo info;
    info.handle = m_device.Api().GetLocalDev(m_device.DeviceType());
    info.role = DeviceRole::Local;
    info.workType = m_device.Text("tip_dbclick");
    SendDeviceAdded(info);
}
