#pragma once

#include "LanSetup.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace lansetup {

// The binding to the maker's cloud library, loaded by name on first use and shared
// by every cloud device and the login commands. Everything works without it; cloud
// calls then fail with the internal code 15.
class CloudAgentApi {
public:
    static constexpr const char* kLibraryName = "libCloudAgent.so";

    // Command codes of KC_ExecCmd.
    enum Code : int {
        kConfigLength = 1,
        kConfigRead = 2,
        kConfigWrite = 4,
        kLogLength = 7,
        kLogRead = 8,
        kInfoLength = 17,
        kInfoRead = 18,
        kUpgrade = 23,
    };

    // Layouts shared with the cloud library.
    struct SizedText {
        int32_t size;
        char* text;
    };
    using ProgressFunction = int (*)(void* context, float percent);
    struct UpgradeRequest {
        const uint8_t* image;
        int32_t length;
        ProgressFunction progress;
        void* context;
    };

    static constexpr size_t kUserDataHeader = 128;
    static constexpr size_t kUserRecordSize = 378;
    static constexpr size_t kMaxDevices = 100;
    static constexpr size_t kUserDataCountOffset = kUserDataHeader + kMaxDevices * kUserRecordSize;

    // The process-wide binding; the library is loaded at the first call.
    static CloudAgentApi& instance();

    bool available();
    std::atomic<bool>& stopFlag() { return m_stop; }

    // Cloud error code to internal code (2 → 16, 3 → 18, 4 → 17, 19 → 12...).
    static int internalCode(int cloudCode);

    // Each returns an internal result code; 15 when the library is not available.
    int login(const void* loginRecord, void* deviceList);
    int logout();
    int openDevice(int32_t deviceId, void** handle);
    int closeDevice(void* handle);
    bool isOpened(void* handle);
    int exec(void* handle, int code, void* input, void* output);
    // The model name of a device record of the current user data (false when absent).
    int findModel(int32_t deviceId, std::string& model);

private:
    CloudAgentApi() = default;
    bool load();
    int unavailable();
    const uint8_t* userData();

    std::once_flag m_loadOnce;
    void* m_library = nullptr;
    bool m_available = false;
    std::atomic<bool> m_stop { false };

    int (*m_setServerInfo)(const char*, int, const char*, int) = nullptr;
    int (*m_connectServer)(const char*, const char*) = nullptr;
    int (*m_disconnectServer)() = nullptr;
    void* (*m_getUserData)() = nullptr;
    void* (*m_openDevice)(int, int, int) = nullptr;
    int (*m_closeDevice)(void*) = nullptr;
    int (*m_isDeviceOpened)(void*) = nullptr;
    int (*m_execCmd)(void*, int, void*, void*) = nullptr;
};

} // namespace lansetup
