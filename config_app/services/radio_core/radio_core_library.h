/*
 * Each method passes its arguments unchanged to the QVWL_ function of the same name and returns
 * that int as is, so library error codes reach the caller untouched. The class keeps no state and
 * takes no lock. Calls from several threads are kept apart only when an instance is handed to
 * CDeviceSession, which wraps it in CSerialisedRadioCore.
 */
#pragma once

#include "services/radio_core/radio_core_api.h"

// Forwards every call to the RadioCore library.
class CRadioCoreLibrary final : public IRadioCoreApi {
public:
    // ConnectParam goes on as the same pointer; this class neither checks nor copies it.
    int ConnectDev(const ConnectParam* param) override { return QVWL_ConnectDev(param); }
    int DisConnectDev() override { return QVWL_DisConnectDev(); }
    // The int result is not turned into a bool; callers see the library's value.
    int IsConnected() override { return QVWL_IsConnected(); }
    int Write(const uint8_t* data, uint32_t length, uint32_t* written, uint32_t timeoutMs) override
    {
        // written goes through as the out pointer it is in the interface, and timeoutMs as given.
        return QVWL_Write(data, length, written, timeoutMs);
    }
    // The registration goes straight to the library; the callback must be a plain function, as
    // CommCallbackThread::RwCallback is.
    int RegisterRWCb(RWCallback callback) override { return QVWL_RegisterRWCb(callback); }
    // Returns whatever the library reports at this moment; nothing here ties it to the call that
    // failed.
    int GetLastError() override { return QVWL_GetLastError(); }
    int LoopbackTest(const uint8_t* data, uint32_t length, uint32_t timeoutMs) override
    {
        return QVWL_LoopbackTest(data, length, timeoutMs);
    }
    int GetLocalDev(int devType) override { return QVWL_GetLocalDev(devType); }
    int GetSimulateDev(int devType) override { return QVWL_GetSimulateDev(devType); }
    // Forwards the load only; recording that a handle was loaded is done by CDeviceSession's
    // MarkLoaded.
    int LoadInfo(int handle) override { return QVWL_LoadInfo(handle); }
    int GetPropertyCount(int handle) override { return QVWL_GetPropertyCount(handle); }
    int GetPropertyByIndex(int handle, int index, PropertyItem* item) override
    {
        return QVWL_GetPropertyByIndex(handle, index, item);
    }
    int GetPropertyById(int handle, int id, PropertyItem* item) override
    {
        return QVWL_GetPropertyById(handle, id, item);
    }
    int SetProperty(int handle, const PropertyItem* item) override { return QVWL_SetProperty(handle, item); }
    int SubmitInfo(int handle) override { return QVWL_SubmitInfo(handle); }
    int ResetToDefault(int handle) override { return QVWL_ResetToDefault(handle); }
    int ResetDev(int handle) override { return QVWL_ResetDev(handle); }
    int UpgradeDev(int handle, const char* path, ProgressCallback progress) override
    {
        // Upgrade, backup and restore all hand over a path and a progress callback untouched.
        return QVWL_UpgradeDev(handle, path, progress);
    }
    int BackupDev(int handle, const char* path, ProgressCallback progress) override
    {
        return QVWL_BackupDev(handle, path, progress);
    }
    int RestoreDev(int handle, const char* path, ProgressCallback progress) override
    {
        return QVWL_RestoreDev(handle, path, progress);
    }
    int SearchRemoteDev(int devType, int channel, int airRate, int timeoutMs) override
    {
        return QVWL_SearchRemoteDev(devType, channel, airRate, timeoutMs);
    }
    // The library's spelling of this name is kept as it stands.
    int GetSerchedRemoteDev(int index) override { return QVWL_GetSerchedRemoteDev(index); }
    int ManualAddRemoteDev(int devType, int shortAddr, int channel, int airRate) override
    {
        return QVWL_ManualAddRemoteDev(devType, shortAddr, channel, airRate);
    }
    int IsRemoteDev(int handle) override { return QVWL_IsRemoteDev(handle); }
    // A deleted handle may later name another module, which is why CDeviceSession has
    // ForgetLoaded.
    int DeleteRemoteDev(int handle) override { return QVWL_DeleteRemoteDev(handle); }
    int DeleteAllRemoteDev() override { return QVWL_DeleteAllRemoteDev(); }
    int SetAdHocNetwork(int handle, const AdHocParam* param) override { return QVWL_SetAdHocNetwork(handle, param); }
    int GetAdHocNetwork(int handle, AdHocParam* param) override { return QVWL_GetAdHocNetwork(handle, param); }
    int SetRecvWithSrcAddr(int handle, int enable) override { return QVWL_SetRecvWithSrcAddr(handle, enable); }
    int GetRecvWithSrcAddr(int handle, int* enable) override { return QVWL_GetRecvWithSrcAddr(handle, enable); }
    int SetSendWithDestAddr(int handle, int enable) override { return QVWL_SetSendWithDestAddr(handle, enable); }
    int GetSendWithDestAddr(int handle, int* enable) override { return QVWL_GetSendWithDestAddr(handle, enable); }
    int SetPasswordEnable(int handle, int enable) override { return QVWL_SetPasswordEnable(handle, enable); }
    int GetPasswordEnable(int handle, int* enable) override { return QVWL_GetPasswordEnable(handle, enable); }
    // The password string goes through as given.
    int Login(int handle, const char* password) override { return QVWL_Login(handle, password); }
    int GetLogined(int handle, int* logined) override { return QVWL_GetLogined(handle, logined); }
    int SearchNearNetwork(int handle, int channelMask, int timePerChannelMs) override
    {
        return QVWL_SearchNearNetwork(handle, channelMask, timePerChannelMs);
    }
    int GetNearNetworkByIndex(int handle, int index, NearNetworkInfo* info) override
    {
        return QVWL_GetNearNetworkByIndex(handle, index, info);
    }
    int TmpSetDestAddr(int handle, uint16_t address) override { return QVWL_TmpSetDestAddr(handle, address); }
    int TmpRestoreDestAddr(int handle) override { return QVWL_TmpRestoreDestAddr(handle); }
    int GetDeviceRssi(int handle, int* first, int* second, int timeoutMs) override
    {
        return QVWL_GetDeviceRssi(handle, first, second, timeoutMs);
    }
    int SetDeviceSecretKey(int handle, const SecretKeyParam* key) override
    {
        return QVWL_SetDeviceSecretKey(handle, key);
    }
    int GetDeviceSecretKey(int handle, SecretKeyParam* key) override { return QVWL_GetDeviceSecretKey(handle, key); }
    int AlterDeviceGroup(int handle, int operation, int group, GroupList* list) override
    {
        return QVWL_AlterDeviceGroup(handle, operation, group, list);
    }
    int SetBlacklistEnable(int handle, int enable) override { return QVWL_SetBlacklistEnable(handle, enable); }
    int GetBlacklistEnable(int handle, int* enable) override { return QVWL_GetBlacklistEnable(handle, enable); }
    int AlterBlacklist(int handle, int operation, int first, int second, BlacklistTable* table) override
    {
        return QVWL_AlterBlacklist(handle, operation, first, second, table);
    }
    int SetWhitelistEnable(int handle, int enable) override { return QVWL_SetWhitelistEnable(handle, enable); }
    int GetWhitelistEnable(int handle, int* enable) override { return QVWL_GetWhitelistEnable(handle, enable); }
    int AlterWhitelist(int handle, int operation, const uint8_t* entry8, WhitelistTable* table) override
    {
        // entry8 is passed through as a raw byte pointer; no length travels with it.
        return QVWL_AlterWhitelist(handle, operation, entry8, table);
    }
    int DetectRouteTable(int devType, uint16_t target, RouteTable* table) override
    {
        // The route-table calls take a device type and target address, not a module handle.
        return QVWL_DetectRouteTable(devType, target, table);
    }
    int DetectRouteTableLocal(int devType, uint16_t target, RouteTable* table) override
    {
        return QVWL_DetectRouteTableLocal(devType, target, table);
    }
    int SetRouteTable(int devType, uint16_t target, const RouteTable* table) override
    {
        return QVWL_SetRouteTable(devType, target, table);
    }
    int SendUnicast(int devType, uint16_t address, const uint8_t* data, int length) override
    {
        return QVWL_SendUnicast(devType, address, data, length);
    }
    int SendBroadcast(int devType, const uint8_t* data, int length) override
    {
        return QVWL_SendBroadcast(devType, data, length);
    }
    int SearchTopologyByBroadcast(TopologyNode* nodes, int capacity, int idleTimeoutMs, int* count) override
    {
        // nodes, capacity and count reach the library unchanged; nothing here checks the capacity
        // against the array.
        return QVWL_SearchTopologyByBroadcast(nodes, capacity, idleTimeoutMs, count);
    }
    int SearchTopologyByAddr(uint16_t address, TopologyNode* node, int timeoutMs, int* status) override
    {
        return QVWL_SearchTopologyByAddr(address, node, timeoutMs, status);
    }
    // CDeviceSession::StopTopologySearch reaches this forwarder through its API; it is forwarded
    // like every other call.
    int StopGetTopology() override { return QVWL_StopGetTopology(); }
};
