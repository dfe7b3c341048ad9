/*
 * Binds the cloud library at run time and translates between the fixed byte layouts used by the
 * library and by the callers. The library is opened and its entry points resolved once, on the
 * first call to any command. Each public command first checks that load and otherwise returns the
 * unavailable code. Login writes the server settings, connects, then rebuilds the library's user
 * data into the caller's device list record. findModel and the device commands read the same user
 * data or forward a handle to the library, translating its result codes to internal ones.
 */
#include "cloud/CloudAgentApi.h"

#include "api/Logger.h"
#include "api/ResultCode.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace lansetup {

namespace {

// Login record (input of the login command).
constexpr size_t kHostOffset = 0;
// Each text field spans 128 bytes, and a host field is followed by its 16-bit port, so the second
// host starts at 128 + 2 = 130.
constexpr size_t kPortOffset = 128;
constexpr size_t kSecondHostOffset = 130;
constexpr size_t kSecondPortOffset = 258;
constexpr size_t kUserOffset = 260;
constexpr size_t kPasswordOffset = 388;
constexpr size_t kLoginTextSize = 128;

// Device list record (output of the login command).
constexpr size_t kListCountOffset = 128;
constexpr size_t kListEntriesOffset = 132;
// An entry is 362 bytes of fixed fields followed by 16 slots of 4 bytes, and 362 + 16 × 4 = 426.
constexpr size_t kListEntrySize = 426;
constexpr size_t kListRecordSize = kListEntriesOffset + CloudAgentApi::kMaxDevices * kListEntrySize;
constexpr size_t kMaxSlots = 16;

// Device record of the user data.
constexpr size_t kRecordCopiedOffset = 4;
constexpr size_t kRecordCopiedSize = 352;
constexpr size_t kRecordModelOffset = 196;
constexpr size_t kRecordModelSize = 64;
constexpr size_t kRecordSlotCountOffset = 356;
constexpr size_t kRecordValueOffset = 357;
constexpr size_t kRecordSlotsOffset = 361;
constexpr size_t kRecordLastByteOffset = 377;

// The list is 132 + 100 × 426 = 42732 bytes. The user data count follows its 128-byte header and
// 100 records of 378 bytes: 128 + 37800 = 37928.
static_assert(kListRecordSize == 42732);
static_assert(CloudAgentApi::kUserDataCountOffset == 37928);

struct EntryPoint {
    const char* symbol;
    const char* label;
};

// Every symbol here must resolve for the load to succeed, including those whose pointer is not
// kept; the label only names the failure in the log.
const EntryPoint kEntryPoints[] = {
    { "KC_SetServerInfo", "m_cloudLibApi.SetServerInfo" },
    { "KC_ConnectServer", "m_cloudLibApi.ConnectServer" },
    { "KC_DisconnectServer", "m_cloudLibApi.DisconnectServer" },
    { "KC_IsServerConnected", "m_cloudLibApi.IsServerConnected" },
    { "KC_GetUserData", "m_cloudLibApi.GetUserData" },
    { "KC_CloudAddDevice", "m_cloudLibApi.CloudAddDevice" },
    { "KC_OpenDevice", "m_cloudLibApi.OpenDevice" },
    { "KC_CloseDevice", "m_cloudLibApi.CloseDevice" },
    { "KC_IsDeviceOpened", "m_cloudLibApi.IsDeviceOpened" },
    { "KC_IsDeviceOnLine", "m_cloudLibApi.IsDeviceOnLine" },
    { "KC_DeviceCtrl", "m_cloudLibApi.DeviceCtrl" },
    { "KC_ExecCmd", "m_cloudLibApi.ExecCmd" },
};

// Stops at the first zero or after `size` bytes, so a field that fills its whole width without a
// terminator still yields a bounded string.
std::string textField(const uint8_t* record, size_t offset, size_t size)
{
    const char* text = reinterpret_cast<const char*>(record + offset);
    return std::string(text, strnlen(text, size));
}

// Little-endian whatever the host is: bytes 0x50, 0x1F give 0x1F50 = 8016.
uint16_t read16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Copies rather than casting because offsets such as 357 are not 4-aligned; the value is in host
// byte order.
uint32_t read32(const uint8_t* bytes)
{
    uint32_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

void write32(uint8_t* bytes, uint32_t value)
{
    std::memcpy(bytes, &value, sizeof(value));
}

// A zero or negative count gives 0 and a larger one is capped at 100 (250 yields 100), so no index
// reaches past the records.
size_t recordCount(const uint8_t* userData)
{
    auto count = static_cast<int32_t>(read32(userData + CloudAgentApi::kUserDataCountOffset));
    return count <= 0 ? 0 : std::min(static_cast<size_t>(count), CloudAgentApi::kMaxDevices);
}

const uint8_t* record(const uint8_t* userData, size_t index)
{
    return userData + CloudAgentApi::kUserDataHeader + index * CloudAgentApi::kUserRecordSize;
}

// Rearranges a 378-byte user record into a 426-byte list entry. The id and the 352 bytes after it
// keep their place, the value at 357 moves to 356 and byte 377 to 360, and the slot count, capped
// at 16, goes to 361. Slot i lands in the third byte of its 4-byte cell, for example slot 1 at 362
// + 4 + 2 = 368; the other cell bytes stay as the caller zeroed them.
void copyEntry(const uint8_t* source, uint8_t* entry)
{
    std::memcpy(entry, source, 4);
    std::memcpy(entry + 4, source + kRecordCopiedOffset, kRecordCopiedSize);
    std::memcpy(entry + 356, source + kRecordValueOffset, 4);
    entry[360] = source[kRecordLastByteOffset];
    size_t slots = std::min<size_t>(source[kRecordSlotCountOffset], kMaxSlots);
    entry[361] = static_cast<uint8_t>(slots);
    for (size_t i = 0; i < slots; ++i)
        entry[362 + i * 4 + 2] = source[kRecordSlotsOffset + i];
}

} // namespace

CloudAgentApi& CloudAgentApi::instance()
{
    static CloudAgentApi* api = new CloudAgentApi; // lives to the end, like the library it holds
    return *api;
}

bool CloudAgentApi::load()
{
    m_library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!m_library) {
        Logger::info("Load library %s failed! \n", kLibraryName);
        return false;
    }
    // Collected in a scratch array so the members are assigned only once the whole table has
    // resolved.
    void* resolved[std::size(kEntryPoints)] = {};
    for (size_t i = 0; i < std::size(kEntryPoints); ++i) {
        resolved[i] = dlsym(m_library, kEntryPoints[i].symbol);
        if (!resolved[i]) {
            Logger::info("Get library api %s failed! \n", kEntryPoints[i].label);
            return false;
        }
    }
    m_setServerInfo = reinterpret_cast<decltype(m_setServerInfo)>(resolved[0]);
    m_connectServer = reinterpret_cast<decltype(m_connectServer)>(resolved[1]);
    m_disconnectServer = reinterpret_cast<decltype(m_disconnectServer)>(resolved[2]);
    m_getUserData = reinterpret_cast<decltype(m_getUserData)>(resolved[4]);
    m_openDevice = reinterpret_cast<decltype(m_openDevice)>(resolved[6]);
    m_closeDevice = reinterpret_cast<decltype(m_closeDevice)>(resolved[7]);
    m_isDeviceOpened = reinterpret_cast<decltype(m_isDeviceOpened)>(resolved[8]);
    m_execCmd = reinterpret_cast<decltype(m_execCmd)>(resolved[11]);
    return true;
}

bool CloudAgentApi::available()
{
    // Concurrent first calls wait for a single load, and a failed load is remembered rather than
    // retried.
    std::call_once(m_loadOnce, [this] { m_available = load(); });
    return m_available;
}

int CloudAgentApi::unavailable()
{
    Logger::info("Cloud Library API init failed! \n");
    return kCloudUnavailable;
}

int CloudAgentApi::internalCode(int cloudCode)
{
    switch (cloudCode) {
    case 0: return kSuccess;
    case 1: return kInternalError;
    case 2: return kCloudError2;
    case 3: return kCloudError3;
    case 4: return kCloudError4;
    case 19: return kUpgradeFileError;
    default: Logger::info("Cloud lib error code = %d ! \n", cloudCode); return kInternalError;
    }
}

const uint8_t* CloudAgentApi::userData()
{
    return static_cast<const uint8_t*>(m_getUserData());
}

int CloudAgentApi::login(const void* loginRecord, void* deviceList)
{
    if (!available())
        return unavailable();
    const auto* in = static_cast<const uint8_t*>(loginRecord);
    // The strings are temporaries that live to the end of the full expression, so their c_str
    // pointers stay valid during the library call.
    m_setServerInfo(textField(in, kHostOffset, kLoginTextSize).c_str(), read16(in + kPortOffset),
        textField(in, kSecondHostOffset, kLoginTextSize).c_str(), read16(in + kSecondPortOffset));
    int code = m_connectServer(
        textField(in, kUserOffset, kLoginTextSize).c_str(), textField(in, kPasswordOffset, kLoginTextSize).c_str());
    if (code != 0)
        return internalCode(code);
    const uint8_t* data = userData();
    if (!data)
        return kInternalError;
    auto* out = static_cast<uint8_t*>(deviceList);
    // deviceList must hold kListRecordSize (42732) bytes. Zeroing it whole makes entries past the
    // count, and unfilled slot bytes, read as zero.
    std::memset(out, 0, kListRecordSize);
    std::memcpy(out, data, kUserDataHeader);
    size_t count = recordCount(data);
    write32(out + kListCountOffset, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i)
        copyEntry(record(data, i), out + kListEntriesOffset + i * kListEntrySize);
    return kSuccess;
}

int CloudAgentApi::logout()
{
    if (!available())
        return unavailable();
    m_disconnectServer();
    return kSuccess;
}

int CloudAgentApi::findModel(int32_t deviceId, std::string& model)
{
    if (!available())
        return unavailable();
    const uint8_t* data = userData();
    if (!data)
        return kBadParameter;
    // Matches the id against each record's first 4 bytes; the first match wins, and missing user
    // data or no match both give a bad parameter.
    for (size_t i = 0, count = recordCount(data); i < count; ++i) {
        const uint8_t* source = record(data, i);
        if (static_cast<int32_t>(read32(source)) == deviceId) {
            model = textField(source, kRecordModelOffset, kRecordModelSize);
            return kSuccess;
        }
    }
    return kBadParameter;
}

int CloudAgentApi::openDevice(int32_t deviceId, void** handle)
{
    if (!available())
        return unavailable();
    *handle = m_openDevice(1, deviceId, 0);
    return *handle ? kSuccess : kInternalError;
}

int CloudAgentApi::closeDevice(void* handle)
{
    if (!available())
        return unavailable();
    // For this call the library reports success with a nonzero value, the opposite of the exec
    // convention.
    return m_closeDevice(handle) != 0 ? kSuccess : kInternalError;
}

bool CloudAgentApi::isOpened(void* handle)
{
    // A null handle returns false before available() runs, so it never triggers the library load.
    return handle && available() && m_isDeviceOpened(handle) != 0;
}

int CloudAgentApi::exec(void* handle, int code, void* input, void* output)
{
    if (!available())
        return unavailable();
    return internalCode(m_execCmd(handle, code, input, output));
}

} // namespace lansetup
