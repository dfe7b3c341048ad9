// The C surface of the library: argument checks first, then the registry or the
// device; nothing throws past these functions.
#include "LanSetup.h"

#include "api/BindAddress.h"
#include "api/DeviceManager.h"
#include "api/Logger.h"
#include "api/ResultCode.h"
#include "cloud/CloudAgentApi.h"

#include <platform/clock.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

// The records' layout is part of the binary interface.
static_assert(sizeof(PropertyRecord) == 576 && offsetof(PropertyRecord, value) == 64);
static_assert(
    sizeof(ConnectParams) == 56 && offsetof(ConnectParams, baudRate) == 36 && offsetof(ConnectParams, timeoutMs) == 52);
// Handles and the intptr_t command arguments must be able to carry a pointer unchanged.
static_assert(sizeof(intptr_t) == sizeof(void*));

using lansetup::Device;
using lansetup::DeviceManager;

namespace {

// The most bytes read from any caller's address string, so a buffer with no terminator is read no
// further than this.
constexpr size_t kAddressTextLimit = 64;

template <typename F> int guarded(F work)
{
    try {
        // Creating the registry also sets the log file; any exception, whether from here or from
        // work, becomes kInternalError.
        DeviceManager::instance(); // the registry exists from the first call on
        return work();
    } catch (...) {
        return lansetup::kInternalError;
    }
}

// Runs one device operation on a listed device and translates its outcome.
template <typename F> int onDevice(NX_HANDLE handle, F operation)
{
    return guarded([&] {
        Device* device = DeviceManager::instance().find(handle);
        if (!device)
            return static_cast<int>(lansetup::kBadParameter);
        // An unlisted handle gives kBadParameter without touching any device; a failed operation
        // reports the device's own last error through toApiResult.
        return operation(*device) ? static_cast<int>(lansetup::kSuccess) : lansetup::toApiResult(device->lastError());
    });
}

std::string boundedText(const char* text, size_t limit)
{
    // strnlen stops at the limit, so text with no terminator inside it is cut instead of read
    // past; a null pointer gives an empty string.
    return text ? std::string(text, strnlen(text, limit)) : std::string();
}

void copyField(char* field, size_t size, const std::string& text)
{
    // Leaves room for the terminator: a 70-character text in a 64-byte field becomes 63 characters
    // and a NUL. size must be at least 1.
    size_t count = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), count);
    field[count] = '\0';
}

int registryCommand(int command, void* data, void* data2)
{
    auto& manager = DeviceManager::instance();
    auto& cloud = lansetup::CloudAgentApi::instance();
    switch (command) {
    case NX_CMD_BIND_IP:
        // A null pointer gives an empty address, the same result as the clear command.
        lansetup::setBindAddress(boundedText(static_cast<const char*>(data), kAddressTextLimit));
        lansetup::Logger::info("Bind ip %s", data ? lansetup::bindAddress().c_str() : "NULL");
        return lansetup::kSuccess;
    case NX_CMD_CLEAR_BIND_IP:
        lansetup::setBindAddress("");
        lansetup::Logger::info("Clear bind ip.");
        return lansetup::kSuccess;
    case NX_CMD_CLOUD_LOGIN: {
        // Both login arguments are required; the outcome, success included, becomes the registry's
        // last error.
        int code = data && data2 ? cloud.login(data, data2) : lansetup::kBadParameter;
        manager.setLastError(code);
        return code == lansetup::kSuccess ? 0 : lansetup::toApiResult(code);
    }
    // Only the logout command reaches this branch, because NX_ExecCmd forwards no other command
    // here.
    default: {
        int code = cloud.logout();
        return code == lansetup::kSuccess ? 0 : lansetup::toApiResult(code);
    }
    }
}

} // namespace

NX_API int NX_SearchDevice(int timeoutMs, const char* target)
{
    return guarded([&] {
        std::string address = boundedText(target, kAddressTextLimit);
        // A null or empty target falls back to broadcast.
        if (address.empty())
            address = DeviceManager::kBroadcastTarget;
        return DeviceManager::instance().search(timeoutMs, address);
    });
}

NX_API int NX_GetDeviceCount(void)
{
    return guarded([] { return DeviceManager::instance().count(); });
}

NX_API NX_HANDLE NX_GetDeviceAt(int index)
{
    try {
        // A call that returns a handle cannot return a code, so any failure, an exception
        // included, gives a null handle.
        return DeviceManager::instance().at(index);
    } catch (...) {
        return nullptr;
    }
}

NX_API int NX_ClearDevice(void)
{
    return guarded([] {
        DeviceManager::instance().clear();
        return 0;
    });
}

NX_API NX_HANDLE NX_AddDevice(int typeCode)
{
    try {
        return DeviceManager::instance().add(typeCode);
    } catch (...) {
        return nullptr;
    }
}

NX_API int NX_DeleteDevice(NX_HANDLE handle)
{
    return guarded(
        [&] { return DeviceManager::instance().remove(handle) ? lansetup::kSuccess : lansetup::kBadParameter; });
}

NX_API int NX_Connect(NX_HANDLE handle, const ConnectParams* params)
{
    // The null check still runs through guarded, so the registry exists after this call just as
    // after any other.
    if (!params)
        return guarded([] { return static_cast<int>(lansetup::kBadParameter); });
    return onDevice(handle, [&](Device& device) { return device.Connect(*params); });
}

NX_API int NX_Disonnect(NX_HANDLE handle)
{
    return onDevice(handle, [](Device& device) { return device.Disconnect(); });
}

NX_API int NX_IsConnected(NX_HANDLE handle)
{
    return guarded([&] {
        Device* device = DeviceManager::instance().find(handle);
        // An unlisted handle reads as not connected, not as an error.
        return device && device->IsConnected() ? 1 : 0;
    });
}

NX_API int NX_LoadInfo(NX_HANDLE handle)
{
    return onDevice(handle, [](Device& device) { return device.LoadInfo(); });
}

NX_API int NX_GetProperty(NX_HANDLE handle, const char* name, PropertyRecord* record)
{
    if (!name || !record)
        return guarded([] { return static_cast<int>(lansetup::kBadParameter); });
    // The name may live inside the record: take it before the record is written.
    std::string wanted = boundedText(name, sizeof(record->name));
    return onDevice(handle, [&](Device& device) {
        lansetup::PropertyList::Pair found;
        if (!device.GetProperty(wanted, found))
            return false;
        // The record is written only after the property is found; otherwise it is left as it was.
        copyField(record->name, sizeof(record->name), found.first);
        copyField(record->value, sizeof(record->value), found.second);
        return true;
    });
}

NX_API int NX_SetProperty(NX_HANDLE handle, const PropertyRecord* record)
{
    if (!record)
        return guarded([] { return static_cast<int>(lansetup::kBadParameter); });
    return onDevice(handle, [&](Device& device) {
        // Each field is read only up to its own size, so a record without terminators is still
        // read within its bounds.
        return device.SetProperty(
            boundedText(record->name, sizeof(record->name)), boundedText(record->value, sizeof(record->value)));
    });
}

NX_API int NX_SubmitInfo(NX_HANDLE handle, const char* password)
{
    return onDevice(handle, [&](Device& device) {
        bool ok = device.SubmitModifiedInfo(password);
        // The modified marks are cleared whether or not the submit succeeded.
        device.ClearModified();
        return ok;
    });
}

NX_API int NX_Reset(NX_HANDLE handle, const char* password)
{
    return onDevice(handle, [&](Device& device) { return device.Reset(password); });
}

NX_API int NX_FactoryReset(NX_HANDLE handle, const char* password)
{
    return onDevice(handle, [&](Device& device) { return device.FactoryReset(password); });
}

NX_API int NX_Upgrade(NX_HANDLE handle, const uint8_t* image, int length, const char* password,
    NX_ProgressCallback progress, int userValue)
{
    return onDevice(handle, [&](Device& device) {
        // The whole upgrade is timed, but the time is logged only when it succeeds.
        uint64_t start = platform::monotonicMs();
        bool ok = device.Upgrade(image, length, password, progress, userValue);
        if (ok)
            lansetup::Logger::info("Upgrade used %dms. \n", static_cast<int>(platform::monotonicMs() - start));
        return ok;
    });
}

NX_API int NX_ExecCmd(
    int command, NX_HANDLE handle, void* data, void* data2, intptr_t arg1, intptr_t arg2, intptr_t arg3)
{
    return guarded([&] {
        auto& manager = DeviceManager::instance();
        switch (command) {
        case NX_CMD_BIND_IP:
        case NX_CMD_CLEAR_BIND_IP:
        case NX_CMD_CLOUD_LOGIN:
        // These commands act on the registry or the cloud session and ignore the handle.
        case NX_CMD_CLOUD_LOGOUT: return registryCommand(command, data, data2);
        case NX_CMD_STOP:
            lansetup::Logger::info("Try stop ...");
            // Stop returns 0 even when the handle matches no listed device, and it skips find, so
            // it does not mark the identity index stale.
            manager.stop(handle);
            return 0;
        default: break;
        }
        Device* device = manager.find(handle);
        // A device command needs a listed handle; an unknown one is reported as kNotSupported
        // rather than kBadParameter, and that becomes the last error.
        if (!device) {
            manager.setLastError(lansetup::kNotSupported);
            return static_cast<int>(lansetup::kNotSupported);
        }
        if (device->ExecCmd(command, data, data2, arg1, arg2, arg3))
            return 0;
        // The device's error is stored in the registry before translation, so the registry's last
        // error reflects the most recent failed command.
        manager.setLastError(device->lastError());
        return lansetup::toApiResult(device->lastError());
    });
}
