/*
 * Each override hands its arguments unchanged to the NX_ function of the same name and returns
 * that result as is. The class holds no state and takes no lock, so serialising calls is left to a
 * wrapper such as CSerialisedLanSetup.
 */
#pragma once

#include "services/lan_setup/lan_setup_api.h"

// Forwards every call to the LanSetup library.
class CLanSetupLibrary final : public ILanSetupApi {
public:
    int SearchDevice(int timeoutMs, const char* target) override { return NX_SearchDevice(timeoutMs, target); }
    int GetDeviceCount() override { return NX_GetDeviceCount(); }
    NX_HANDLE GetDeviceAt(int index) override { return NX_GetDeviceAt(index); }
    int ClearDevice() override { return NX_ClearDevice(); }
    int LoadInfo(NX_HANDLE handle) override { return NX_LoadInfo(handle); }
    int GetProperty(NX_HANDLE handle, const char* name, PropertyRecord* record) override
    {
        return NX_GetProperty(handle, name, record);
    }
    int SetProperty(NX_HANDLE handle, const PropertyRecord* record) override { return NX_SetProperty(handle, record); }
    int SubmitInfo(NX_HANDLE handle, const char* password) override { return NX_SubmitInfo(handle, password); }
    int Reset(NX_HANDLE handle, const char* password) override { return NX_Reset(handle, password); }
    int FactoryReset(NX_HANDLE handle, const char* password) override { return NX_FactoryReset(handle, password); }
    int Upgrade(NX_HANDLE handle, const uint8_t* image, int length, const char* password, NX_ProgressCallback progress,
        int userValue) override
    {
        // progress and userValue go to NX_Upgrade exactly as given; nothing here calls the
        // callback.
        return NX_Upgrade(handle, image, length, password, progress, userValue);
    }
    int ExecCmd(
        int command, NX_HANDLE handle, void* data, void* data2, intptr_t arg1, intptr_t arg2, intptr_t arg3) override
    {
        // CGatewaySession::Stop calls this directly for NX_CMD_STOP, so it can run while another
        // thread holds the session lock.
        return NX_ExecCmd(command, handle, data, data2, arg1, arg2, arg3);
    }
};
