#pragma once

#include <cstdint>

#include "LanSetup.h"

// The LanSetup functions the program calls, one method per NX_ function (same name
// without the prefix, same arguments and results). The program forwards to the
// library (CLanSetupLibrary); tests use a fake.
class ILanSetupApi {
public:
    virtual ~ILanSetupApi() = default;
    virtual int SearchDevice(int timeoutMs, const char* target) = 0;
    virtual int GetDeviceCount() = 0;
    virtual NX_HANDLE GetDeviceAt(int index) = 0;
    virtual int ClearDevice() = 0;
    virtual int LoadInfo(NX_HANDLE handle) = 0;
    virtual int GetProperty(NX_HANDLE handle, const char* name, PropertyRecord* record) = 0;
    virtual int SetProperty(NX_HANDLE handle, const PropertyRecord* record) = 0;
    virtual int SubmitInfo(NX_HANDLE handle, const char* password) = 0;
    virtual int Reset(NX_HANDLE handle, const char* password) = 0;
    virtual int FactoryReset(NX_HANDLE handle, const char* password) = 0;
    virtual int Upgrade(NX_HANDLE handle, const uint8_t* image, int length, const char* password,
        NX_ProgressCallback progress, int userValue)
        = 0;
    virtual int ExecCmd(
        int command, NX_HANDLE handle, void* data, void* data2, intptr_t arg1, intptr_t arg2, intptr_t arg3)
        = 0;
};
