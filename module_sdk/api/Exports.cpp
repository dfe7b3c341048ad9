// The QVWL_ functions: argument checks, then the registry or a device operation.
#include "RadioCore.h"
#include "api/CDevManager.h"
#include "api/LastError.h"
#include "platform/program_dir.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>

using namespace radiocore;

namespace {

// Built when the library is loaded, gone when it is unloaded.
std::unique_ptr<CDevManager> g_manager = std::make_unique<CDevManager>(platform::programDirectory());

CDevManager& manager()
{
    return *g_manager;
}

// Nothing may throw across the C boundary: an exception (only an allocation
// failure is expected) becomes a communication failure.
template <typename F> int guarded(int fallback, F&& body)
{
    try {
        return body();
    } catch (...) {
        setLastError(QVWL_ERR_COMMUNICATION);
        return fallback;
    }
}

enum Checks : unsigned { kConnected = 1, kHandle = 2, kLoaded = 4 };

bool requireConnection()
{
    if (manager().isConnected())
        return true;
    setLastError(QVWL_ERR_DEV_NOT_CONNECT);
    return false;
}

// Applies the connection, handle and loaded checks in that order. Returns the
// device (null when a check failed or none was asked for; the error is set).
CDevice* check(unsigned checks, int handle = 0)
{
    if ((checks & kConnected) && !requireConnection())
        return nullptr;
    if (!(checks & kHandle))
        return nullptr;
    CDevice* dev = manager().find(handle);
    if (!dev) {
        setLastError(QVWL_ERR_DEV_NOT_EXIST);
        return nullptr;
    }
    if ((checks & kLoaded) && !dev->isLoaded()) {
        setLastError(QVWL_ERR_NOT_LOADED);
        return nullptr;
    }
    return dev;
}

template <typename F> int onDevice(unsigned checks, int handle, F&& op, int failure = 0)
{
    return guarded(failure, [&] {
        CDevice* dev = check(checks | kHandle, handle);
        return dev ? op(*dev) : failure;
    });
}

// Operations addressed by device type act on the local ZigBee or LoRa device.
template <typename F> int onLocalOfType(int devType, F&& op)
{
    return guarded(0, [&] {
        if (devType != QVWL_DEV_ZIGBEE && devType != QVWL_DEV_LORA)
            return 0;
        if (!requireConnection())
            return 0;
        CDevice* dev = manager().localDevice(devType);
        return dev ? op(*dev) : 0;
    });
}

void terminate(char* field, size_t size)
{
    field[size - 1] = '\0';
}

} // namespace

/* ---- Link and raw I/O ---- */

QVWL_API int QVWL_ConnectDev(const ConnectParam* param)
{
    return guarded(0, [&] { return param ? manager().connect(*param) : 0; });
}

QVWL_API int QVWL_DisConnectDev(void)
{
    return guarded(0, [&] {
        for (int handle : { QVWL_DEV_ZIGBEE, QVWL_DEV_LORA }) {
            if (CDevice* dev = manager().find(handle)) {
                dev->setLoaded(false);
                dev->setPasswordEnabled(false);
            }
        }
        ICommunicate* link = manager().transport();
        if (!link) {
            setLastError(QVWL_ERR_DEV_NOT_CONNECT);
            return 0;
        }
        return link->Close();
    });
}

QVWL_API int QVWL_IsConnected(void)
{
    return guarded(0, [&] { return manager().isConnected() ? 1 : 0; });
}

QVWL_API int QVWL_Read(uint8_t* buffer, uint32_t capacity, uint32_t* received, uint32_t timeoutMs)
{
    return guarded(0, [&] {
        ICommunicate* link = manager().transport();
        return link ? link->Read(buffer, capacity, received, timeoutMs) : 0;
    });
}

QVWL_API int QVWL_Write(const uint8_t* data, uint32_t length, uint32_t* written, uint32_t timeoutMs)
{
    return guarded(0, [&] {
        ICommunicate* link = manager().transport();
        if (!link || (!data && length > 0))
            return 0;
        return link->Write(data, length, written, timeoutMs);
    });
}

QVWL_API int QVWL_RegisterRWCb(RWCallback callback)
{
    return guarded(0, [&] {
        ICommunicate* link = manager().transport();
        if (!link) {
            setLastError(QVWL_ERR_DEV_NOT_CONNECT);
            return 0;
        }
        return link->SetCallback(callback);
    });
}

QVWL_API int QVWL_GetLastError(void)
{
    return lastError();
}

QVWL_API int QVWL_LoopbackTest(const uint8_t* data, uint32_t length, uint32_t timeoutMs)
{
    return guarded(0, [&] {
        if (!requireConnection() || !data || length == 0)
            return 0;
        ICommunicate* link = manager().transport();
        uint32_t written = 0;
        if (!link->Write(data, length, &written, timeoutMs) || written != length)
            return 0;
        std::unique_ptr<uint8_t[]> echo(new uint8_t[length]);
        uint32_t received = 0;
        if (!link->Read(echo.get(), length, &received, timeoutMs))
            return 0;
        return received == length && std::memcmp(echo.get(), data, length) == 0 ? 1 : 0;
    });
}

/* ---- Registry and configuration ---- */

QVWL_API int QVWL_GetLocalDev(int devType)
{
    return devType >= QVWL_DEV_ZIGBEE && devType <= QVWL_DEV_TRM57X ? devType : 0;
}

QVWL_API int QVWL_GetSimulateDev(int devType)
{
    return devType >= QVWL_DEV_ZIGBEE && devType <= QVWL_DEV_TRM57X ? 10 + devType : 0;
}

QVWL_API int QVWL_LoadInfo(int handle)
{
    return onDevice(kConnected, handle, [](CDevice& d) { return d.LoadConfig(); });
}

QVWL_API int QVWL_GetPropertyCount(int handle)
{
    return onDevice(
        0, handle, [](CDevice& d) { return d.PropertyCount(); }, -1);
}

QVWL_API int QVWL_GetPropertyByIndex(int handle, int index, PropertyItem* item)
{
    return onDevice(0, handle, [&](CDevice& d) {
        const PropertyItem* found = d.PropertyAt(index);
        if (!found) {
            setLastError(QVWL_ERR_INDEX_NOT_EXIST);
            return 0;
        }
        if (!item)
            return 0;
        *item = *found;
        return 1;
    });
}

QVWL_API int QVWL_GetPropertyById(int handle, int id, PropertyItem* item)
{
    return onDevice(0, handle, [&](CDevice& d) {
        const PropertyItem* found = d.PropertyById(id);
        if (!found) {
            setLastError(QVWL_ERR_PROP_NOT_EXIST);
            return 0;
        }
        if (!item)
            return 0;
        *item = *found;
        return 1;
    });
}

QVWL_API int QVWL_SetProperty(int handle, const PropertyItem* item)
{
    return onDevice(kLoaded, handle, [&](CDevice& d) {
        if (!item)
            return 0;
        if (item->readonly != 0) {
            setLastError(QVWL_ERR_READONLY);
            return 0;
        }
        // The record is the caller's: make its texts and counts safe to use later.
        PropertyItem copy = *item;
        terminate(copy.name, sizeof(copy.name));
        terminate(copy.value, sizeof(copy.value));
        terminate(copy.unit, sizeof(copy.unit));
        terminate(copy.desc, sizeof(copy.desc));
        if (copy.optionCount < 0 || copy.optionCount > QVWL_MAX_OPTIONS)
            copy.optionCount = copy.optionCount < 0 ? 0 : QVWL_MAX_OPTIONS;
        for (int i = 0; i < copy.optionCount; ++i)
            terminate(copy.options[i].text, sizeof(copy.options[i].text));
        d.StoreProperty(copy);
        return 1;
    });
}

QVWL_API int QVWL_SubmitInfo(int handle)
{
    return onDevice(kConnected | kLoaded, handle, [](CDevice& d) { return d.SubmitConfig(); });
}

QVWL_API int QVWL_ResetToDefault(int handle)
{
    return onDevice(kConnected | kLoaded, handle, [](CDevice& d) { return d.FactoryReset(); });
}

QVWL_API int QVWL_ResetDev(int handle)
{
    return onDevice(kConnected | kLoaded, handle, [](CDevice& d) { return d.Reset(); });
}

QVWL_API int QVWL_UpgradeDev(int handle, const char* path, ProgressCallback progress)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) {
        if (!path) {
            setLastError(QVWL_ERR_OPEN_FILE);
            return 0;
        }
        return d.Upgrade(path, progress);
    });
}

QVWL_API int QVWL_BackupDev(int handle, const char* path, ProgressCallback progress)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) {
        if (d.isRemote()) {
            setLastError(QVWL_ERR_NOT_SUPPORTED);
            return 0;
        }
        if (!path) {
            setLastError(QVWL_ERR_OPEN_FILE);
            return 0;
        }
        return d.Backup(path, progress);
    });
}

QVWL_API int QVWL_RestoreDev(int handle, const char* path, ProgressCallback progress)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) {
        if (!path) {
            setLastError(QVWL_ERR_OPEN_FILE);
            return 0;
        }
        return d.Restore(path, progress);
    });
}

/* ---- Remote devices ---- */

QVWL_API int QVWL_SearchRemoteDev(int devType, int channel, int airRate, int timeoutMs)
{
    return guarded(-1, [&] {
        CDevManager& m = manager();
        if (!requireConnection())
            return -1;
        m.searched().clear();
        CDevice* local = m.localDevice(devType);
        if (!local) {
            setLastError(QVWL_ERR_DEV_NOT_EXIST);
            return -1;
        }
        std::vector<std::unique_ptr<CDevice>> found;
        if (!local->SearchRemote(channel, airRate, found, timeoutMs))
            return -1;
        for (auto& dev : found) {
            if (m.isAddressTaken(dev->ShortAddress(), dev->Channel(), nullptr))
                continue;
            m.searched().push_back(dev->handle());
            m.add(std::move(dev));
        }
        return static_cast<int>(m.searched().size());
    });
}

QVWL_API int QVWL_GetSerchedRemoteDev(int index)
{
    return guarded(0, [&] {
        const auto& searched = manager().searched();
        if (index < 0 || static_cast<size_t>(index) >= searched.size()) {
            setLastError(QVWL_ERR_INDEX_NOT_EXIST);
            return 0;
        }
        return searched[static_cast<size_t>(index)];
    });
}

QVWL_API int QVWL_ManualAddRemoteDev(int devType, int shortAddr, int channel, int airRate)
{
    return guarded(0, [&] {
        CDevManager& m = manager();
        CDevice* local = m.localDevice(devType);
        if (!local) {
            setLastError(QVWL_ERR_DEV_NOT_EXIST);
            return 0;
        }
        uint16_t address = static_cast<uint16_t>(shortAddr & 0xFFFF);
        uint8_t ch = static_cast<uint8_t>(channel & 0xFF);
        if (m.isAddressTaken(address, ch, nullptr)) {
            setLastError(QVWL_ERR_DEV_ALREADY_EXIST);
            return 0;
        }
        std::unique_ptr<CDevice> dev = local->CreateRemote(address, ch, static_cast<uint8_t>(airRate & 0xFF));
        if (!dev)
            return 0;
        int handle = dev->handle();
        m.add(std::move(dev));
        return handle;
    });
}

QVWL_API int QVWL_IsRemoteDev(int handle)
{
    return onDevice(0, handle, [](CDevice& d) { return d.isRemote() ? 1 : 0; });
}

QVWL_API int QVWL_DeleteRemoteDev(int handle)
{
    return onDevice(0, handle, [&](CDevice&) {
        if (!manager().remove(handle)) {
            setLastError(QVWL_ERR_NOT_SUPPORTED);
            return 0;
        }
        return 1;
    });
}

QVWL_API int QVWL_DeleteAllRemoteDev(void)
{
    return guarded(0, [&] { return manager().removeAllRemote(); });
}

/* ---- Network and data operations on one device ---- */

QVWL_API int QVWL_SetAdHocNetwork(int handle, const AdHocParam* param)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) { return param ? d.SetAdHocNetwork(*param) : 0; });
}

QVWL_API int QVWL_GetAdHocNetwork(int handle, AdHocParam* param)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) { return param ? d.GetAdHocNetwork(*param) : 0; });
}

QVWL_API int QVWL_SetRecvWithSrcAddr(int handle, int enable)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) { return d.SetRecvWithSrcAddr(enable); });
}

QVWL_API int QVWL_GetRecvWithSrcAddr(int handle, int* enable)
{
    return onDevice(
        kConnected | kLoaded, handle, [&](CDevice& d) { return enable ? d.GetRecvWithSrcAddr(enable) : 0; });
}

QVWL_API int QVWL_SetSendWithDestAddr(int handle, int enable)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) { return d.SetSendWithDestAddr(enable); });
}

QVWL_API int QVWL_GetSendWithDestAddr(int handle, int* enable)
{
    return onDevice(
        kConnected | kLoaded, handle, [&](CDevice& d) { return enable ? d.GetSendWithDestAddr(enable) : 0; });
}

QVWL_API int QVWL_SetPasswordEnable(int handle, int enable)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) { return d.SetPasswordEnable(enable); });
}

QVWL_API int QVWL_GetPasswordEnable(int handle, int* enable)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) {
        if (!enable)
            return 0;
        *enable = d.passwordEnabled() ? 1 : 0;
        return 1;
    });
}

QVWL_API int QVWL_Login(int handle, const char* password)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) { return d.Login(password ? password : ""); });
}

QVWL_API int QVWL_GetLogined(int handle, int* logined)
{
    return onDevice(kConnected, handle, [&](CDevice& d) { return logined ? d.GetLogined(logined) : 0; });
}

QVWL_API int QVWL_SearchNearNetwork(int handle, int channelMask, int timePerChannelMs)
{
    return onDevice(
        kConnected, handle, [&](CDevice& d) { return d.SearchNearNetwork(channelMask, timePerChannelMs); }, -1);
}

QVWL_API int QVWL_GetNearNetworkByIndex(int handle, int index, NearNetworkInfo* info)
{
    return guarded(0, [&] {
        if (!requireConnection())
            return 0;
        CDevice* dev = check(kHandle, handle);
        if (!dev)
            return -1;
        return info ? dev->GetNearNetwork(index, info) : 0;
    });
}

QVWL_API int QVWL_TmpSetDestAddr(int handle, uint16_t address)
{
    return onDevice(kConnected, handle, [&](CDevice& d) { return d.TmpSetDestAddr(address); });
}

QVWL_API int QVWL_TmpRestoreDestAddr(int handle)
{
    return onDevice(kConnected, handle, [](CDevice& d) { return d.TmpRestoreDestAddr(); });
}

QVWL_API int QVWL_GetDeviceRssi(int handle, int* first, int* second, int timeoutMs)
{
    return onDevice(kConnected, handle, [&](CDevice& d) {
        int unusedFirst = 0, unusedSecond = 0;
        return d.GetRssi(first ? first : &unusedFirst, second ? second : &unusedSecond, timeoutMs);
    });
}

QVWL_API int QVWL_SetDeviceSecretKey(int handle, const SecretKeyParam* key)
{
    return onDevice(kConnected, handle, [&](CDevice& d) { return key ? d.SetSecretKey(*key) : 0; });
}

QVWL_API int QVWL_GetDeviceSecretKey(int handle, SecretKeyParam* key)
{
    return onDevice(kConnected, handle, [&](CDevice& d) { return key ? d.GetSecretKey(*key) : 0; });
}

QVWL_API int QVWL_AlterDeviceGroup(int handle, int operation, int group, GroupList* list)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) { return d.AlterGroup(operation, group, list); });
}

QVWL_API int QVWL_SetBlacklistEnable(int handle, int enable)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) { return d.SetBlacklistEnable(enable); });
}

QVWL_API int QVWL_GetBlacklistEnable(int handle, int* enable)
{
    return onDevice(
        kConnected | kLoaded, handle, [&](CDevice& d) { return enable ? d.GetBlacklistEnable(enable) : 0; });
}

QVWL_API int QVWL_AlterBlacklist(int handle, int operation, int first, int second, BlacklistTable* table)
{
    return onDevice(
        kConnected | kLoaded, handle, [&](CDevice& d) { return d.AlterBlacklist(operation, first, second, table); });
}

QVWL_API int QVWL_SetWhitelistEnable(int handle, int enable)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) { return d.SetWhitelistEnable(enable); });
}

QVWL_API int QVWL_GetWhitelistEnable(int handle, int* enable)
{
    return onDevice(
        kConnected | kLoaded, handle, [&](CDevice& d) { return enable ? d.GetWhitelistEnable(enable) : 0; });
}

QVWL_API int QVWL_AlterWhitelist(int handle, int operation, const uint8_t* entry8, WhitelistTable* table)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) {
        static const uint8_t kNoEntry[8] = {};
        return d.AlterWhitelist(operation, entry8 ? entry8 : kNoEntry, table);
    });
}

/* ---- Operations of the local device of a type ---- */

QVWL_API int QVWL_DetectRouteTable(int devType, uint16_t target, RouteTable* table)
{
    return onLocalOfType(devType, [&](CDevice& d) { return table ? d.ReadRouteTable(target, table, true) : 0; });
}

QVWL_API int QVWL_DetectRouteTableLocal(int devType, uint16_t target, RouteTable* table)
{
    return onLocalOfType(devType, [&](CDevice& d) { return table ? d.ReadRouteTable(target, table, false) : 0; });
}

QVWL_API int QVWL_SetRouteTable(int devType, uint16_t target, const RouteTable* table)
{
    return onLocalOfType(devType, [&](CDevice& d) { return table ? d.SetRouteTable(target, *table) : 0; });
}

QVWL_API int QVWL_SendUnicast(int devType, uint16_t address, const uint8_t* data, int length)
{
    return onLocalOfType(
        devType, [&](CDevice& d) { return data || length == 0 ? d.SendUnicast(address, data, length) : 0; });
}

QVWL_API int QVWL_SendBroadcast(int devType, const uint8_t* data, int length)
{
    return onLocalOfType(devType, [&](CDevice& d) { return data || length == 0 ? d.SendBroadcast(data, length) : 0; });
}

/* ---- Topology ---- */

QVWL_API int QVWL_SearchTopologyByBroadcast(TopologyNode* nodes, int capacity, int idleTimeoutMs, int* count)
{
    return guarded(0, [&] {
        if (count)
            *count = 0;
        if (!requireConnection() || !count || (!nodes && capacity > 0))
            return 0;
        return manager().localDevice(QVWL_DEV_ZIGBEE)->TopologyByBroadcast(nodes, capacity, idleTimeoutMs, count);
    });
}

QVWL_API int QVWL_SearchTopologyByAddr(uint16_t address, TopologyNode* node, int timeoutMs, int* status)
{
    return guarded(0, [&] {
        if (!requireConnection() || !node || !status)
            return 0;
        return manager().localDevice(QVWL_DEV_ZIGBEE)->TopologyByAddress(address, node, timeoutMs, status);
    });
}

QVWL_API int QVWL_StopGetTopology(void)
{
    // May run on another thread during a search: the local ZigBee device is never
    // removed, and stopping only sets its flag.
    return guarded(0, [&] {
        manager().localDevice(QVWL_DEV_ZIGBEE)->StopTopology();
        return 1;
    });
}
