/*
 * Declares the RadioCore surface as pure virtual methods, every one returning int, with module
 * handles passed as plain ints. CRadioCoreLibrary forwards each to its QVWL_ function.
 * CDeviceSession takes any implementation and wraps it in CSerialisedRadioCore with its own
 * CCallLock, so a fake can stand in for the library.
 */
#pragma once

#include "RadioCore.h"

// The RadioCore functions the device controller calls, one method per QVWL_
// function (same name without the prefix, same arguments and results). The
// program forwards to the library (CRadioCoreLibrary); tests use a fake.
class IRadioCoreApi {
public:
    // The virtual destructor lets an implementation be deleted through this interface.
    virtual ~IRadioCoreApi() = default;
    virtual int ConnectDev(const ConnectParam* param) = 0;
    virtual int DisConnectDev() = 0;
    virtual int IsConnected() = 0;
    virtual int Write(const uint8_t* data, uint32_t length, uint32_t* written, uint32_t timeoutMs) = 0;
    // Only the callback is passed, with no context value, so a receiver such as the static
    // CommCallbackThread::RwCallback must find its object by other means.
    virtual int RegisterRWCb(RWCallback callback) = 0;
    virtual int GetLastError() = 0;
    virtual int LoopbackTest(const uint8_t* data, uint32_t length, uint32_t timeoutMs) = 0;
    // Returns a handle as int; CDeviceSession keeps such a value in Handle, which starts at -1.
    virtual int GetLocalDev(int devType) = 0;
    virtual int GetSimulateDev(int devType) = 0;
    virtual int LoadInfo(int handle) = 0;
    virtual int GetPropertyCount(int handle) = 0;
    virtual int GetPropertyByIndex(int handle, int index, PropertyItem* item) = 0;
    virtual int GetPropertyById(int handle, int id, PropertyItem* item) = 0;
    virtual int SetProperty(int handle, const PropertyItem* item) = 0;
    virtual int SubmitInfo(int handle) = 0;
    virtual int ResetToDefault(int handle) = 0;
    virtual int ResetDev(int handle) = 0;
    // The upgrade, backup and restore calls take a path and a plain progress callback rather than
    // a buffer.
    virtual int UpgradeDev(int handle, const char* path, ProgressCallback progress) = 0;
    virtual int BackupDev(int handle, const char* path, ProgressCallback progress) = 0;
    virtual int RestoreDev(int handle, const char* path, ProgressCallback progress) = 0;
    virtual int SearchRemoteDev(int devType, int channel, int airRate, int timeoutMs) = 0;
    virtual int GetSerchedRemoteDev(int index) = 0;
    virtual int ManualAddRemoteDev(int devType, int shortAddr, int channel, int airRate) = 0;
    virtual int IsRemoteDev(int handle) = 0;
    virtual int DeleteRemoteDev(int handle) = 0;
    virtual int DeleteAllRemoteDev() = 0;
    virtual int SetAdHocNetwork(int handle, const AdHocParam* param) = 0;
    virtual int GetAdHocNetwork(int handle, AdHocParam* param) = 0;
    virtual int SetRecvWithSrcAddr(int handle, int enable) = 0;
    virtual int GetRecvWithSrcAddr(int handle, int* enable) = 0;
    virtual int SetSendWithDestAddr(int handle, int enable) = 0;
    virtual int GetSendWithDestAddr(int handle, int* enable) = 0;
    virtual int SetPasswordEnable(int handle, int enable) = 0;
    virtual int GetPasswordEnable(int handle, int* enable) = 0;
    virtual int Login(int handle, const char* password) = 0;
    virtual int GetLogined(int handle, int* logined) = 0;
    virtual int SearchNearNetwork(int handle, int channelMask, int timePerChannelMs) = 0;
    virtual int GetNearNetworkByIndex(int handle, int index, NearNetworkInfo* info) = 0;
    // Paired by name with TmpRestoreDestAddr, which takes only the handle.
    virtual int TmpSetDestAddr(int handle, uint16_t address) = 0;
    virtual int TmpRestoreDestAddr(int handle) = 0;
    virtual int GetDeviceRssi(int handle, int* first, int* second, int timeoutMs) = 0;
    virtual int SetDeviceSecretKey(int handle, const SecretKeyParam* key) = 0;
    virtual int GetDeviceSecretKey(int handle, SecretKeyParam* key) = 0;
    virtual int AlterDeviceGroup(int handle, int operation, int group, GroupList* list) = 0;
    virtual int SetBlacklistEnable(int handle, int enable) = 0;
    virtual int GetBlacklistEnable(int handle, int* enable) = 0;
    virtual int AlterBlacklist(int handle, int operation, int first, int second, BlacklistTable* table) = 0;
    virtual int SetWhitelistEnable(int handle, int enable) = 0;
    virtual int GetWhitelistEnable(int handle, int* enable) = 0;
    virtual int AlterWhitelist(int handle, int operation, const uint8_t* entry8, WhitelistTable* table) = 0;
    // The route-table calls take a device type and a 16-bit target address rather than a module
    // handle.
    virtual int DetectRouteTable(int devType, uint16_t target, RouteTable* table) = 0;
    virtual int DetectRouteTableLocal(int devType, uint16_t target, RouteTable* table) = 0;
    virtual int SetRouteTable(int devType, uint16_t target, const RouteTable* table) = 0;
    virtual int SendUnicast(int devType, uint16_t address, const uint8_t* data, int length) = 0;
    virtual int SendBroadcast(int devType, const uint8_t* data, int length) = 0;
    // The caller supplies the nodes array with its capacity, and count is an out pointer.
    virtual int SearchTopologyByBroadcast(TopologyNode* nodes, int capacity, int idleTimeoutMs, int* count) = 0;
    // Looks up one address and reports through node and the status out pointer.
    virtual int SearchTopologyByAddr(uint16_t address, TopologyNode* node, int timeoutMs, int* status) = 0;
    // CDeviceSession::StopTopologySearch calls this through its serialised API to end a running
    // topology search.
    virtual int StopGetTopology() = 0;
};
