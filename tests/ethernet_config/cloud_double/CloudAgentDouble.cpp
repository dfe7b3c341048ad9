// A stand-in for the maker's CloudAgent library, written from what LanSetup relies
// on: the twelve KC_ entry points, the user data block and the KC_ExecCmd codes.
// Built without KC_ExecCmd (CLOUD_DOUBLE_INCOMPLETE) it plays a library that lacks
// an entry point.
#include "CloudAgentDouble.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

// Gives each entry point C linkage and default visibility, so its unmangled name is exported from
// the built library.
#define KC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Records of kRecordSize bytes start at byte 128, and the record count is an int32 at 128 + 100 ×
// 378 = 37928. Those four bytes end exactly at 37932.
constexpr size_t kUserDataSize = 37932;
constexpr size_t kRecordSize = 378;

// size is the capacity of text, including the terminating NUL written by copyText.
struct Pair {
    int32_t size;
    char* text;
};

using Progress = int (*)(void* context, float percent);

// progress returning 0 ends the upgrade at that step, and execute then returns 1.
struct Upgrade {
    const uint8_t* image;
    int32_t length;
    Progress progress;
    void* context;
};

struct State {
    uint8_t userData[kUserDataSize] = {};
    bool userDataAvailable = true;
    int connectResult = 0;
    int disconnectResult = 0;
    int disconnects = 0;
    // Per command code: a non-zero value is returned in place of running the command.
    std::map<int, int> execResults;
    std::string config, readOnly, log, submitted, lastLogin;
    int upgradeLength = 0;
    // 0 means no device is open.
    int opened = 0; // handles are 1-based record positions
};

// Until a test resets it, the double plays one cloud gateway, so that a program
// run with it (lansetup_list_devices --cloud ...) has something to list.
State demoState()
{
    State state;
    // One record with id 1001 and text at offset 196, and a count of 1 at the count position.
    uint8_t* record = state.userData + 128;
    int32_t id = 1001, count = 1;
    std::memcpy(record, &id, 4);
    std::memcpy(record + 196, "brixafdn-200v", 13);
    std::memcpy(state.userData + 128 + 100 * kRecordSize, &count, 4);
    state.readOnly = R"({"Firmware":"V2.0.1"})";
    state.config = R"({"DevName":"cloud-gateway","CAN":{"CAN0":{"Enable":1,"Clk":40,)"
                   R"("NominalBaud":{"TSEG1":31,"TSEG2":8,"SJW":8,"BRP":2},)"
                   R"("DataBaud":{"TSEG1":15,"TSEG2":4,"SJW":4,"BRP":1}}},"NIC":{"GenNIC":{"IP":"10.1.2.3"}}})";
    return state;
}

// Some accessors below read g_state without taking this lock.
std::mutex g_mutex; // guards g_state
State g_state = demoState();

void copyText(const std::string& text, Pair* out)
{
    // Does nothing for a null Pair, a null buffer or a size of 0 or less.
    if (!out || !out->text || out->size <= 0)
        return;
    // Leaves room for the NUL. For example, size 4 and "abcdef" give "abc".
    size_t count = std::min(text.size(), static_cast<size_t>(out->size) - 1);
    std::memcpy(out->text, text.data(), count);
    out->text[count] = '\0';
}

int deviceCount()
{
    int32_t count;
    std::memcpy(&count, g_state.userData + 128 + 100 * kRecordSize, 4);
    // Clamps to 0–100, so −3 counts as 0 and 250 as 100.
    return count < 0 ? 0 : count > 100 ? 100 : count;
}

// When CLOUD_DOUBLE_INCOMPLETE is defined, its only caller, KC_ExecCmd, is not compiled.
[[maybe_unused]] int execute(int code, void* input, void* output)
{
    switch (code) {
    case 1: *static_cast<int32_t*>(output) = static_cast<int32_t>(g_state.config.size()); return 0;
    case 2: copyText(g_state.config, static_cast<Pair*>(output)); return 0;
    case 4: {
        auto* in = static_cast<Pair*>(input);
        // strnlen stops at size bytes when no NUL appears earlier.
        g_state.submitted.assign(in->text, strnlen(in->text, static_cast<size_t>(in->size)));
        return 0;
    }
    // Code 7 reports the log length plus one, while codes 1 and 17 report the bare length.
    case 7: *static_cast<int32_t*>(output) = static_cast<int32_t>(g_state.log.size() + 1); return 0;
    case 8: copyText(g_state.log, static_cast<Pair*>(output)); return 0;
    case 17: *static_cast<int32_t*>(output) = static_cast<int32_t>(g_state.readOnly.size()); return 0;
    case 18: copyText(g_state.readOnly, static_cast<Pair*>(output)); return 0;
    case 23: {
        auto* upgrade = static_cast<Upgrade*>(input);
        g_state.upgradeLength = upgrade->length;
        // Reports 25, 50, 75 and 100 percent in that order.
        for (int step = 1; step <= 4; ++step)
            if (!upgrade->progress(upgrade->context, static_cast<float>(step * 25)))
                return 1;
        return 0;
    }
    default: return 1;
    }
}

} // namespace

KC_EXPORT int KC_SetServerInfo(const char* host, int port, const char* second, int secondPort)
{
    std::lock_guard lock(g_mutex);
    char text[600];
    // snprintf cuts the text to 599 characters.
    std::snprintf(text, sizeof(text), "%s:%d %s:%d", host, port, second, secondPort);
    g_state.lastLogin = text;
    return 0;
}

KC_EXPORT int KC_ConnectServer(const char* user, const char*)
{
    std::lock_guard lock(g_mutex);
    // Appends the user name to the server text stored by KC_SetServerInfo.
    g_state.lastLogin += std::string(" ") + user;
    return g_state.connectResult;
}

KC_EXPORT int KC_DisconnectServer()
{
    std::lock_guard lock(g_mutex);
    ++g_state.disconnects;
    return g_state.disconnectResult;
}

KC_EXPORT int KC_IsServerConnected()
{
    return 1;
}

KC_EXPORT void* KC_GetUserData()
{
    std::lock_guard lock(g_mutex);
    // Returns null once a test has marked the block unavailable.
    return g_state.userDataAvailable ? g_state.userData : nullptr;
}

KC_EXPORT int KC_CloudAddDevice()
{
    return 1;
}

KC_EXPORT void* KC_OpenDevice(int kind, int id, int)
{
    std::lock_guard lock(g_mutex);
    // Only kind 1 finds devices.
    if (kind != 1)
        return nullptr;
    for (int i = 0; i < deviceCount(); ++i) {
        int32_t recordId;
        std::memcpy(&recordId, g_state.userData + 128 + static_cast<size_t>(i) * kRecordSize, 4);
        if (recordId == id) {
            g_state.opened = i + 1;
            // The handle is the record position plus one, so a found device never yields a null
            // handle.
            return reinterpret_cast<void*>(static_cast<intptr_t>(i + 1));
        }
    }
    return nullptr;
}

KC_EXPORT int KC_CloseDevice(void*)
{
    std::lock_guard lock(g_mutex);
    // Clears the open device whatever handle is passed.
    g_state.opened = 0;
    return 1;
}

KC_EXPORT int KC_IsDeviceOpened(void* handle)
{
    std::lock_guard lock(g_mutex);
    return g_state.opened != 0 && reinterpret_cast<intptr_t>(handle) == g_state.opened;
}

KC_EXPORT int KC_IsDeviceOnLine(void*)
{
    return 1;
}

KC_EXPORT int KC_DeviceCtrl(void*, int, void*)
{
    return 1;
}

#ifndef CLOUD_DOUBLE_INCOMPLETE
KC_EXPORT int KC_ExecCmd(void* handle, int code, void* input, void* output)
{
    std::unique_lock lock(g_mutex);
    // Only the handle most recently returned by KC_OpenDevice is accepted.
    if (reinterpret_cast<intptr_t>(handle) != g_state.opened)
        return 1;
    auto result = g_state.execResults.find(code);
    // A configured value of 0 lets the command run normally.
    if (result != g_state.execResults.end() && result->second != 0)
        return result->second;
    if (code == 23) {
        // The progress function may call back into the library under test.
        lock.unlock();
        return execute(code, input, output);
    }
    // Every code other than 23 runs with the lock held.
    return execute(code, input, output);
}
#endif

KC_EXPORT void CloudDouble_Reset()
{
    std::lock_guard lock(g_mutex);
    // Uses State(), not demoState(), so no records remain, the count is 0 and every document is
    // empty.
    g_state = State();
}

KC_EXPORT uint8_t* CloudDouble_UserData()
{
    // Returns the block without the lock, so tests can write records directly between calls.
    return g_state.userData;
}

KC_EXPORT void CloudDouble_SetUserDataAvailable(int available)
{
    std::lock_guard lock(g_mutex);
    g_state.userDataAvailable = available != 0;
}

KC_EXPORT void CloudDouble_SetConnectResult(int result)
{
    std::lock_guard lock(g_mutex);
    g_state.connectResult = result;
}

KC_EXPORT void CloudDouble_SetDisconnectResult(int result)
{
    std::lock_guard lock(g_mutex);
    g_state.disconnectResult = result;
}

KC_EXPORT void CloudDouble_SetExecResult(int code, int result)
{
    std::lock_guard lock(g_mutex);
    g_state.execResults[code] = result;
}

KC_EXPORT void CloudDouble_SetDocuments(const char* config, const char* readOnly, const char* log)
{
    std::lock_guard lock(g_mutex);
    // A null argument stores an empty document.
    g_state.config = config ? config : "";
    g_state.readOnly = readOnly ? readOnly : "";
    g_state.log = log ? log : "";
}

KC_EXPORT const char* CloudDouble_LastLogin()
{
    // The pointer stays valid until lastLogin is next changed.
    return g_state.lastLogin.c_str();
}

KC_EXPORT const char* CloudDouble_Submitted()
{
    return g_state.submitted.c_str();
}

KC_EXPORT int CloudDouble_UpgradeLength()
{
    return g_state.upgradeLength;
}

KC_EXPORT int CloudDouble_Disconnects()
{
    return g_state.disconnects;
}
