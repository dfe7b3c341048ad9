// The QVWL_ functions: argument checks, then the registry or a device operation.
#include "RadioCore.h"
#include "api/CDevManager.h"
#include "api/LastError.h"
#include "api/LibraryFolder.h"
#include "platform/program_dir.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>

using namespace radiocore;

namespace {

// Built when the library is loaded, gone when it is unloaded. Descriptor files
// beside the program come first; a program living elsewhere finds those installed
// beside the library.
std::unique_ptr<CDevManager> g_manager
    = std::make_unique<CDevManager>(platform::programDirectory(), nullptr, libraryFolder());

// Every export reaches the registry through this accessor, which has no null check of its own.
CDevManager& manager()
{
    return *g_manager;
}

// Nothing may throw across the C boundary: an exception (only an allocation
// failure is expected) becomes a communication failure.
template <typename F> int guarded(int fallback, F&& body)
{
    // Any exception, not only an allocation failure, becomes QVWL_ERR_COMMUNICATION plus the
    // caller's fallback value, so each export chooses its own failure value (0 for most, -1 for
    // counts and searches).
    try {
        return body();
    } catch (...) {
        setLastError(QVWL_ERR_COMMUNICATION);
        return fallback;
    }
}

// Bit flags for check(), combined with |, as in kConnected | kLoaded.
enum Checks : unsigned { kConnected = 1, kHandle = 2, kLoaded = 4 };

// Fails the call with `code` unless `ok`: every refused call leaves its reason.
bool require(bool ok, int code)
{
    // Only a failure writes the last error; a passing check leaves any earlier code in place.
    if (!ok)
        setLastError(code);
    return ok;
}

bool requireConnection()
{
    // Checks that the transport is open, not only that it exists.
    return require(manager().isConnected(), QVWL_ERR_DEV_NOT_CONNECT);
}

// A record or buffer the call cannot work without.
bool given(const void* pointer)
{
    return require(pointer != nullptr, QVWL_ERR_BAD_ARGUMENT);
}

// Bytes the call reads or fills: a null pointer is fine only for none (a
// negative length is the device's to refuse).
bool givenBytes(const void* pointer, int64_t length)
{
    // For example, (null, 0) passes and (null, 5) fails with QVWL_ERR_BAD_ARGUMENT; the length is
    // widened to int64_t so that uint32_t and int lengths both compare correctly.
    return require(pointer || length <= 0, QVWL_ERR_BAD_ARGUMENT);
}

bool givenPath(const char* path)
{
    // A missing file path is reported as an open-file failure, not as a bad argument.
    return require(path != nullptr, QVWL_ERR_OPEN_FILE);
}

ICommunicate* requireLink()
{
    ICommunicate* link = manager().transport();
    // Returns the link even when it is null, after recording QVWL_ERR_DEV_NOT_CONNECT; this checks
    // only that a transport exists, not that it is open.
    require(link != nullptr, QVWL_ERR_DEV_NOT_CONNECT);
    return link;
}

// Applies the connection, handle and loaded checks in that order. Returns the
// device (null when a check failed or none was asked for; the error is set).
CDevice* check(unsigned checks, int handle = 0)
{
    // The connection is checked before the handle, so when both fail the error is
    // QVWL_ERR_DEV_NOT_CONNECT.
    if ((checks & kConnected) && !requireConnection())
        return nullptr;
    if (!(checks & kHandle))
        return nullptr;
    // The handle lookup covers fixed, simulated and remote devices alike.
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
        // kHandle is always added, so onDevice always resolves the handle; op runs only when every
        // check has passed, and its return value becomes the export's result.
        CDevice* dev = check(checks | kHandle, handle);
        return dev ? op(*dev) : failure;
    });
}

// Operations addressed by device type act on the local ZigBee or LoRa device.
template <typename F> int onLocalOfType(int devType, F&& op)
{
    return guarded(0, [&] {
        // A TRM57X or unknown type returns 0 without setting an error.
        if (devType != QVWL_DEV_ZIGBEE && devType != QVWL_DEV_LORA)
            return 0;
        if (!requireConnection())
            return 0;
        CDevice* dev = manager().localDevice(devType);
        return dev ? op(*dev) : 0;
    });
}

// Forces the last byte of a fixed char array to NUL so that a caller's unterminated text cannot
// run past it; size must be at least 1.
void terminate(char* field, size_t size)
{
    field[size - 1] = '\0';
}

} // namespace

/* ---- Link and raw I/O ---- */

QVWL_API int QVWL_ConnectDev(const ConnectParam* param)
{
    // manager().connect returns the transport's Open result, and only 1 counts as connected.
    return guarded(0, [&] {
        if (!given(param))
            return 0;
        // A port that cannot be opened says so, like every later call on the link.
        return require(manager().connect(*param) == 1, QVWL_ERR_DEV_NOT_CONNECT) ? 1 : 0;
    });
}

QVWL_API int QVWL_DisConnectDev(void)
{
    return guarded(0, [&] {
        // Only the two local radio devices lose their loaded and password state, and they lose it
        // even when no link exists, before the close.
        for (int handle : { QVWL_DEV_ZIGBEE, QVWL_DEV_LORA }) {
            if (CDevice* dev = manager().find(handle)) {
                dev->setLoaded(false);
                dev->setPasswordEnabled(false);
            }
        }
        ICommunicate* link = requireLink();
        // The result is the transport's Close value; with no transport the call fails with
        // QVWL_ERR_DEV_NOT_CONNECT.
        return link ? link->Close() : 0;
    });
}

QVWL_API int QVWL_IsConnected(void)
{
    return guarded(0, [&] { return manager().isConnected() ? 1 : 0; });
}

QVWL_API int QVWL_Read(uint8_t* buffer, uint32_t capacity, uint32_t* received, uint32_t timeoutMs)
{
    return guarded(0, [&] {
        ICommunicate* link = requireLink();
        // Only a transport is required here, not an open one; the open state is left to the link.
        if (!link || !givenBytes(buffer, capacity))
            return 0;
        // The return value and *received come straight from the link, and received is passed on as
        // given.
        return link->Read(buffer, capacity, received, timeoutMs);
    });
}

QVWL_API int QVWL_Write(const uint8_t* data, uint32_t length, uint32_t* written, uint32_t timeoutMs)
{
    return guarded(0, [&] {
        ICommunicate* link = requireLink();
        if (!link || !givenBytes(data, length))
            return 0;
        return link->Write(data, length, written, timeoutMs);
    });
}

QVWL_API int QVWL_RegisterRWCb(RWCallback callback)
{
    return guarded(0, [&] {
        ICommunicate* link = requireLink();
        // Registering a callback needs a transport, so it has to follow QVWL_ConnectDev.
        return link ? link->SetCallback(callback) : 0;
    });
}

QVWL_API int QVWL_GetLastError(void)
{
    return lastError();
}

QVWL_API int QVWL_LoopbackTest(const uint8_t* data, uint32_t length, uint32_t timeoutMs)
{
    return guarded(0, [&] {
        // Zero bytes are refused here, unlike in QVWL_Write, so the echo buffer always has at
        // least one byte.
        if (!requireConnection() || !givenBytes(data, length) || !require(length > 0, QVWL_ERR_BAD_ARGUMENT))
            return 0;
        ICommunicate* link = manager().transport();
        uint32_t written = 0;
        // A short write fails the test before anything is read.
        if (!link->Write(data, length, &written, timeoutMs) || written != length)
            return 0;
        // The buffer is sized to the request: a single Read must return the whole echo, because a
        // partial reply compares as a failure.
        std::unique_ptr<uint8_t[]> echo(new uint8_t[length]);
        uint32_t received = 0;
        if (!link->Read(echo.get(), length, &received, timeoutMs))
            return 0;
        // Both the count and every byte must match; receiving 3 of 4 bytes gives 0.
        return received == length && std::memcmp(echo.get(), data, length) == 0 ? 1 : 0;
    });
}

/* ---- Registry and configuration ---- */

QVWL_API int QVWL_GetLocalDev(int devType)
{
    // No device lookup happens: the local handle of a type is the type value itself.
    return require(devType >= QVWL_DEV_ZIGBEE && devType <= QVWL_DEV_TRM57X, QVWL_ERR_DEV_NOT_EXIST) ? devType : 0;
}

QVWL_API int QVWL_GetSimulateDev(int devType)
{
    bool known = require(devType >= QVWL_DEV_ZIGBEE && devType <= QVWL_DEV_TRM57X, QVWL_ERR_DEV_NOT_EXIST);
    // The simulated handle is the type plus 10, the offset CDevManager uses when it creates these
    // devices.
    return known ? 10 + devType : 0;
}

QVWL_API int QVWL_LoadInfo(int handle)
{
    // Loading needs a connection but no earlier load.
    return onDevice(kConnected, handle, [](CDevice& d) { return d.LoadConfig(); });
}

QVWL_API int QVWL_GetPropertyCount(int handle)
{
    // There is no connection or load check; -1 means failure because 0 is a valid count.
    return onDevice(
        0, handle, [](CDevice& d) { return d.PropertyCount(); }, -1);
}

QVWL_API int QVWL_GetPropertyByIndex(int handle, int index, PropertyItem* item)
{
    return onDevice(0, handle, [&](CDevice& d) {
        const PropertyItem* found = d.PropertyAt(index);
        // The index is checked before the output pointer, so a bad index takes precedence over a
        // null item.
        if (!require(found != nullptr, QVWL_ERR_INDEX_NOT_EXIST) || !given(item))
            return 0;
        *item = *found;
        return 1;
    });
}

QVWL_API int QVWL_GetPropertyById(int handle, int id, PropertyItem* item)
{
    return onDevice(0, handle, [&](CDevice& d) {
        const PropertyItem* found = d.PropertyById(id);
        if (!require(found != nullptr, QVWL_ERR_PROP_NOT_EXIST) || !given(item))
            return 0;
        *item = *found;
        return 1;
    });
}

QVWL_API int QVWL_SetProperty(int handle, const PropertyItem* item)
{
    return onDevice(kLoaded, handle, [&](CDevice& d) {
        if (!given(item) || !require(item->readonly == 0, QVWL_ERR_READONLY))
            return 0;
        // The record is the caller's: make its texts and counts safe to use later.
        PropertyItem copy = *item;
        // Each fixed text field has its last byte forced to NUL, so a name that fills its whole
        // array loses its last character.
        terminate(copy.name, sizeof(copy.name));
        terminate(copy.value, sizeof(copy.value));
        terminate(copy.unit, sizeof(copy.unit));
        terminate(copy.desc, sizeof(copy.desc));
        // Out-of-range option counts are clamped: -3 becomes 0 and QVWL_MAX_OPTIONS + 1 becomes
        // QVWL_MAX_OPTIONS, so only real option slots are terminated.
        if (copy.optionCount < 0 || copy.optionCount > QVWL_MAX_OPTIONS)
            copy.optionCount = copy.optionCount < 0 ? 0 : QVWL_MAX_OPTIONS;
        for (int i = 0; i < copy.optionCount; ++i)
            terminate(copy.options[i].text, sizeof(copy.options[i].text));
        // There is no connection check here, unlike in QVWL_SubmitInfo.
        d.StoreProperty(copy);
        return 1;
    });
}

QVWL_API int QVWL_SubmitInfo(int handle)
{
    // Submitting, factory reset and reset all need both a live link and a loaded configuration.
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
        // StoppableOperation is scoped to the transfer call and tied to the registry's stop
        // signal, the one that QVWL_StopGetTopology raises.
        StoppableOperation transfer(manager().stopSignal());
        return givenPath(path) ? d.Upgrade(path, progress) : 0;
    });
}

QVWL_API int QVWL_BackupDev(int handle, const char* path, ProgressCallback progress)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) {
        // Backup of a remote device is refused with QVWL_ERR_NOT_SUPPORTED, and this is checked
        // before the path.
        if (!require(!d.isRemote(), QVWL_ERR_NOT_SUPPORTED) || !givenPath(path))
            return 0;
        StoppableOperation transfer(manager().stopSignal());
        return d.Backup(path, progress);
    });
}

QVWL_API int QVWL_RestoreDev(int handle, const char* path, ProgressCallback progress)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) {
        StoppableOperation transfer(manager().stopSignal());
        return givenPath(path) ? d.Restore(path, progress) : 0;
    });
}

/* ---- Remote devices ---- */

QVWL_API int QVWL_SearchRemoteDev(int devType, int channel, int airRate, int timeoutMs)
{
    // Once the connection check passes, the previous list is cleared first, so a search that fails
    // later leaves the list empty.
    return guarded(-1, [&] {
        CDevManager& m = manager();
        if (!requireConnection())
            return -1;
        m.searched().clear();
        CDevice* local = m.localDevice(devType);
        // A type outside ZigBee..TRM57X fails with QVWL_ERR_DEV_NOT_EXIST after the list has been
        // cleared.
        if (!require(local != nullptr, QVWL_ERR_DEV_NOT_EXIST))
            return -1;
        std::vector<std::unique_ptr<CDevice>> found;
        if (!local->SearchRemote(channel, airRate, found, timeoutMs))
            return -1;
        for (auto& dev : found) {
            // A found device whose address and channel are already registered is dropped, so
            // repeating a search neither duplicates devices nor lists known ones again.
            if (m.isAddressTaken(dev->ShortAddress(), dev->Channel(), nullptr))
                continue;
            // The handle is read before the move, because dev is empty afterwards.
            m.searched().push_back(dev->handle());
            m.add(std::move(dev));
        }
        // Counts only new handles: finding 5 devices of which 2 are already registered gives 3.
        return static_cast<int>(m.searched().size());
    });
}

QVWL_API int QVWL_GetSerchedRemoteDev(int index)
{
    return guarded(0, [&] {
        const auto& searched = manager().searched();
        // Indexes the new handles of the last search; an index out of range gives 0 with
        // QVWL_ERR_INDEX_NOT_EXIST.
        if (!require(index >= 0 && static_cast<size_t>(index) < searched.size(), QVWL_ERR_INDEX_NOT_EXIST))
            return 0;
        return searched[static_cast<size_t>(index)];
    });
}

QVWL_API int QVWL_ManualAddRemoteDev(int devType, int shortAddr, int channel, int airRate)
{
    // Adding a device by hand needs no connection.
    return guarded(0, [&] {
        CDevManager& m = manager();
        CDevice* local = m.localDevice(devType);
        if (!require(local != nullptr, QVWL_ERR_DEV_NOT_EXIST))
            return 0;
        // Only the low bits of each argument are kept: shortAddr 0x12345 becomes address 0x2345,
        // and channel 300 becomes 44.
        uint16_t address = static_cast<uint16_t>(shortAddr & 0xFFFF);
        uint8_t ch = static_cast<uint8_t>(channel & 0xFF);
        if (!require(!m.isAddressTaken(address, ch, nullptr), QVWL_ERR_DEV_ALREADY_EXIST))
            return 0;
        std::unique_ptr<CDevice> dev = local->CreateRemote(address, ch, static_cast<uint8_t>(airRate & 0xFF));
        // A null from CreateRemote returns 0, and no error is set here.
        if (!dev)
            return 0;
        int handle = dev->handle();
        m.add(std::move(dev));
        return handle;
    });
}

QVWL_API int QVWL_IsRemoteDev(int handle)
{
    // Needs no connection or load; an unknown handle gives 0 with QVWL_ERR_DEV_NOT_EXIST, the same
    // result as a local device.
    return onDevice(0, handle, [](CDevice& d) { return d.isRemote() ? 1 : 0; });
}

QVWL_API int QVWL_DeleteRemoteDev(int handle)
{
    // The handle must exist (otherwise QVWL_ERR_DEV_NOT_EXIST); a fixed local or simulated handle
    // then fails with QVWL_ERR_NOT_SUPPORTED.
    return onDevice(
        0, handle, [&](CDevice&) { return require(manager().remove(handle), QVWL_ERR_NOT_SUPPORTED) ? 1 : 0; });
}

QVWL_API int QVWL_DeleteAllRemoteDev(void)
{
    // Returns how many remote devices were removed; the search list is not cleared here.
    return guarded(0, [&] { return manager().removeAllRemote(); });
}

/* ---- Network and data operations on one device ---- */

QVWL_API int QVWL_SetAdHocNetwork(int handle, const AdHocParam* param)
{
    return onDevice(
        kConnected | kLoaded, handle, [&](CDevice& d) { return given(param) ? d.SetAdHocNetwork(*param) : 0; });
}

QVWL_API int QVWL_GetAdHocNetwork(int handle, AdHocParam* param)
{
    return onDevice(
        kConnected | kLoaded, handle, [&](CDevice& d) { return given(param) ? d.GetAdHocNetwork(*param) : 0; });
}

QVWL_API int QVWL_SetRecvWithSrcAddr(int handle, int enable)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) { return d.SetRecvWithSrcAddr(enable); });
}

QVWL_API int QVWL_GetRecvWithSrcAddr(int handle, int* enable)
{
    return onDevice(
        kConnected | kLoaded, handle, [&](CDevice& d) { return given(enable) ? d.GetRecvWithSrcAddr(enable) : 0; });
}

QVWL_API int QVWL_SetSendWithDestAddr(int handle, int enable)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) { return d.SetSendWithDestAddr(enable); });
}

QVWL_API int QVWL_GetSendWithDestAddr(int handle, int* enable)
{
    return onDevice(
        kConnected | kLoaded, handle, [&](CDevice& d) { return given(enable) ? d.GetSendWithDestAddr(enable) : 0; });
}

QVWL_API int QVWL_SetPasswordEnable(int handle, int enable)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) { return d.SetPasswordEnable(enable); });
}

QVWL_API int QVWL_GetPasswordEnable(int handle, int* enable)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) {
        // The output is filled before the known check, so after a QVWL_ERR_COMMUNICATION failure
        // it still holds the stored flag.
        if (!given(enable))
            return 0;
        *enable = d.passwordEnabled() ? 1 : 0;
        // The load could not read the switch: "off" would be a guess.
        if (!require(d.passwordKnown(), QVWL_ERR_COMMUNICATION))
            return 0;
        return 1;
    });
}

QVWL_API int QVWL_Login(int handle, const char* password)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) { return given(password) ? d.Login(password) : 0; });
}

QVWL_API int QVWL_GetLogined(int handle, int* logined)
{
    // Unlike most device operations, reading the login state needs no earlier load.
    return onDevice(kConnected, handle, [&](CDevice& d) { return given(logined) ? d.GetLogined(logined) : 0; });
}

QVWL_API int QVWL_SearchNearNetwork(int handle, int channelMask, int timePerChannelMs)
{
    // -1 is the failure value here, for any refused check and for an exception.
    return onDevice(
        kConnected, handle, [&](CDevice& d) { return d.SearchNearNetwork(channelMask, timePerChannelMs); }, -1);
}

QVWL_API int QVWL_GetNearNetworkByIndex(int handle, int index, NearNetworkInfo* info)
{
    return guarded(0, [&] {
        // The connection is checked on its own so that its failure returns 0, while an unknown
        // handle returns -1.
        if (!requireConnection())
            return 0;
        CDevice* dev = check(kHandle, handle);
        if (!dev)
            return -1;
        return given(info) ? dev->GetNearNetwork(index, info) : 0;
    });
}

QVWL_API int QVWL_TmpSetDestAddr(int handle, uint16_t address)
{
    // The temporary destination calls need a connection but no load.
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
        // Either output may be null, and a local dummy then takes the value, so GetRssi always
        // receives valid pointers.
        return d.GetRssi(first ? first : &unusedFirst, second ? second : &unusedSecond, timeoutMs);
    });
}

QVWL_API int QVWL_SetDeviceSecretKey(int handle, const SecretKeyParam* key)
{
    return onDevice(kConnected, handle, [&](CDevice& d) { return given(key) ? d.SetSecretKey(*key) : 0; });
}

QVWL_API int QVWL_GetDeviceSecretKey(int handle, SecretKeyParam* key)
{
    return onDevice(kConnected, handle, [&](CDevice& d) { return given(key) ? d.GetSecretKey(*key) : 0; });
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
        kConnected | kLoaded, handle, [&](CDevice& d) { return given(enable) ? d.GetBlacklistEnable(enable) : 0; });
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
        kConnected | kLoaded, handle, [&](CDevice& d) { return given(enable) ? d.GetWhitelistEnable(enable) : 0; });
}

QVWL_API int QVWL_AlterWhitelist(int handle, int operation, const uint8_t* entry8, WhitelistTable* table)
{
    return onDevice(kConnected | kLoaded, handle, [&](CDevice& d) {
        static const uint8_t kNoEntry[8] = {};
        // A null entry is replaced by eight zero bytes, so AlterWhitelist always reads a full
        // 8-byte entry.
        return d.AlterWhitelist(operation, entry8 ? entry8 : kNoEntry, table);
    });
}

/* ---- Operations of the local device of a type ---- */

QVWL_API int QVWL_DetectRouteTable(int devType, uint16_t target, RouteTable* table)
{
    // The last argument chooses between the two route-table reads: true here, false in
    // QVWL_DetectRouteTableLocal.
    return onLocalOfType(devType, [&](CDevice& d) { return given(table) ? d.ReadRouteTable(target, table, true) : 0; });
}

QVWL_API int QVWL_DetectRouteTableLocal(int devType, uint16_t target, RouteTable* table)
{
    return onLocalOfType(
        devType, [&](CDevice& d) { return given(table) ? d.ReadRouteTable(target, table, false) : 0; });
}

QVWL_API int QVWL_SetRouteTable(int devType, uint16_t target, const RouteTable* table)
{
    return onLocalOfType(devType, [&](CDevice& d) { return given(table) ? d.SetRouteTable(target, *table) : 0; });
}

QVWL_API int QVWL_SendUnicast(int devType, uint16_t address, const uint8_t* data, int length)
{
    return onLocalOfType(
        devType, [&](CDevice& d) { return givenBytes(data, length) ? d.SendUnicast(address, data, length) : 0; });
}

QVWL_API int QVWL_SendBroadcast(int devType, const uint8_t* data, int length)
{
    return onLocalOfType(
        devType, [&](CDevice& d) { return givenBytes(data, length) ? d.SendBroadcast(data, length) : 0; });
}

/* ---- Topology ---- */

QVWL_API int QVWL_SearchTopologyByBroadcast(TopologyNode* nodes, int capacity, int idleTimeoutMs, int* count)
{
    return guarded(0, [&] {
        // count is zeroed before any check, so a refused call still reports zero nodes.
        if (count)
            *count = 0;
        if (!requireConnection() || !given(count) || !givenBytes(nodes, capacity))
            return 0;
        // Topology always goes through the local ZigBee device, whatever type of link is open.
        return manager().localDevice(QVWL_DEV_ZIGBEE)->TopologyByBroadcast(nodes, capacity, idleTimeoutMs, count);
    });
}

QVWL_API int QVWL_SearchTopologyByAddr(uint16_t address, TopologyNode* node, int timeoutMs, int* status)
{
    return guarded(0, [&] {
        // node and status are both required; if either is null the call fails before the device is
        // asked.
        if (!requireConnection() || !given(node) || !given(status))
            return 0;
        return manager().localDevice(QVWL_DEV_ZIGBEE)->TopologyByAddress(address, node, timeoutMs, status);
    });
}

QVWL_API int QVWL_StopGetTopology(void)
{
    // May run on another thread during a search, topology or transfer: it only
    // sets an atomic flag that those loops poll.
    return guarded(0, [&] {
        // CDevManager::connect clears the flag, so a stop is not carried over onto a new link.
        manager().stopSignal().request();
        return 1;
    });
}
