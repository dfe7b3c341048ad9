/*
 * Every forwarding method passes its library call as a lambda to the private template call. That
 * template takes the shared CCallLock, runs the lambda, records the library's last error in a
 * per-thread slot and only then releases the lock. GetLastError prefers that per-thread value and
 * asks the library, under the lock, only when the thread has made no call yet. The wrapper owns
 * neither the library nor the lock; both are references that must outlive it.
 */
#pragma once

#include "services/call_lock.h"
#include "services/radio_core/radio_core_api.h"

// RadioCore as every caller of the program reaches it: each call runs under the
// session's one lock, whichever thread makes it (the UI thread, a worker, a
// controller running on either). The library's last error is read under the same
// lock right after each call and kept per thread, so GetLastError tells a thread
// about its own last call even when another thread called meanwhile.
// StopGetTopology is the exception: it never waits for the lock, since it stops
// a search that another thread runs while holding it.
class CSerialisedRadioCore final : public IRadioCoreApi {
public:
    // Both are kept by reference. Every wrapper that must be serialised with this one has to be
    // given the same CCallLock.
    CSerialisedRadioCore(IRadioCoreApi& library, CCallLock& lock)
        : m_library(library)
        , m_lock(lock)
    {
    }

    // Returns the error recorded by this thread's last call through call. Only while the thread's
    // slot still holds -1 does it lock and read the library directly.
    int GetLastError() override;
    // It bypasses call, so its own error is never recorded. GetLastError afterwards still reports
    // the thread's previous locked call.
    int StopGetTopology() override { return m_library.StopGetTopology(); }

    // The lambdas capture arguments by reference, which holds because call runs them before
    // returning. Pointers passed in must stay valid for the whole call, including any wait for the
    // lock.
    int ConnectDev(const ConnectParam* param) override
    {
        return call([&] { return m_library.ConnectDev(param); });
    }
    int DisConnectDev() override
    {
        return call([&] { return m_library.DisConnectDev(); });
    }
    int IsConnected() override
    {
        return call([&] { return m_library.IsConnected(); });
    }
    int Write(const uint8_t* data, uint32_t length, uint32_t* written, uint32_t timeoutMs) override
    {
        return call([&] { return m_library.Write(data, length, written, timeoutMs); });
    }
    // Only the registration happens under the lock; this class does not wrap the later calls the
    // library makes to callback.
    int RegisterRWCb(RWCallback callback) override
    {
        return call([&] { return m_library.RegisterRWCb(callback); });
    }
    int LoopbackTest(const uint8_t* data, uint32_t length, uint32_t timeoutMs) override
    {
        return call([&] { return m_library.LoopbackTest(data, length, timeoutMs); });
    }
    int GetLocalDev(int devType) override
    {
        return call([&] { return m_library.GetLocalDev(devType); });
    }
    int GetSimulateDev(int devType) override
    {
        return call([&] { return m_library.GetSimulateDev(devType); });
    }
    int LoadInfo(int handle) override
    {
        return call([&] { return m_library.LoadInfo(handle); });
    }
    int GetPropertyCount(int handle) override
    {
        return call([&] { return m_library.GetPropertyCount(handle); });
    }
    int GetPropertyByIndex(int handle, int index, PropertyItem* item) override
    {
        return call([&] { return m_library.GetPropertyByIndex(handle, index, item); });
    }
    int GetPropertyById(int handle, int id, PropertyItem* item) override
    {
        return call([&] { return m_library.GetPropertyById(handle, id, item); });
    }
    int SetProperty(int handle, const PropertyItem* item) override
    {
        return call([&] { return m_library.SetProperty(handle, item); });
    }
    int SubmitInfo(int handle) override
    {
        return call([&] { return m_library.SubmitInfo(handle); });
    }
    int ResetToDefault(int handle) override
    {
        return call([&] { return m_library.ResetToDefault(handle); });
    }
    int ResetDev(int handle) override
    {
        return call([&] { return m_library.ResetDev(handle); });
    }
    // Upgrade, backup and restore hold the lock for the whole library call. Until they return,
    // every other call from any thread waits, except StopGetTopology.
    int UpgradeDev(int handle, const char* path, ProgressCallback progress) override
    {
        return call([&] { return m_library.UpgradeDev(handle, path, progress); });
    }
    int BackupDev(int handle, const char* path, ProgressCallback progress) override
    {
        return call([&] { return m_library.BackupDev(handle, path, progress); });
    }
    int RestoreDev(int handle, const char* path, ProgressCallback progress) override
    {
        return call([&] { return m_library.RestoreDev(handle, path, progress); });
    }
    // The search and each later GetSerchedRemoteDev are separate locked calls, so another thread's
    // call can run between reading the results one by one.
    int SearchRemoteDev(int devType, int channel, int airRate, int timeoutMs) override
    {
        return call([&] { return m_library.SearchRemoteDev(devType, channel, airRate, timeoutMs); });
    }
    int GetSerchedRemoteDev(int index) override
    {
        return call([&] { return m_library.GetSerchedRemoteDev(index); });
    }
    int ManualAddRemoteDev(int devType, int shortAddr, int channel, int airRate) override
    {
        return call([&] { return m_library.ManualAddRemoteDev(devType, shortAddr, channel, airRate); });
    }
    int IsRemoteDev(int handle) override
    {
        return call([&] { return m_library.IsRemoteDev(handle); });
    }
    int DeleteRemoteDev(int handle) override
    {
        return call([&] { return m_library.DeleteRemoteDev(handle); });
    }
    int DeleteAllRemoteDev() override
    {
        return call([&] { return m_library.DeleteAllRemoteDev(); });
    }
    int SetAdHocNetwork(int handle, const AdHocParam* param) override
    {
        return call([&] { return m_library.SetAdHocNetwork(handle, param); });
    }
    int GetAdHocNetwork(int handle, AdHocParam* param) override
    {
        return call([&] { return m_library.GetAdHocNetwork(handle, param); });
    }
    int SetRecvWithSrcAddr(int handle, int enable) override
    {
        return call([&] { return m_library.SetRecvWithSrcAddr(handle, enable); });
    }
    int GetRecvWithSrcAddr(int handle, int* enable) override
    {
        return call([&] { return m_library.GetRecvWithSrcAddr(handle, enable); });
    }
    int SetSendWithDestAddr(int handle, int enable) override
    {
        return call([&] { return m_library.SetSendWithDestAddr(handle, enable); });
    }
    int GetSendWithDestAddr(int handle, int* enable) override
    {
        return call([&] { return m_library.GetSendWithDestAddr(handle, enable); });
    }
    int SetPasswordEnable(int handle, int enable) override
    {
        return call([&] { return m_library.SetPasswordEnable(handle, enable); });
    }
    int GetPasswordEnable(int handle, int* enable) override
    {
        return call([&] { return m_library.GetPasswordEnable(handle, enable); });
    }
    int Login(int handle, const char* password) override
    {
        return call([&] { return m_library.Login(handle, password); });
    }
    int GetLogined(int handle, int* logined) override
    {
        return call([&] { return m_library.GetLogined(handle, logined); });
    }
    int SearchNearNetwork(int handle, int channelMask, int timePerChannelMs) override
    {
        return call([&] { return m_library.SearchNearNetwork(handle, channelMask, timePerChannelMs); });
    }
    int GetNearNetworkByIndex(int handle, int index, NearNetworkInfo* info) override
    {
        return call([&] { return m_library.GetNearNetworkByIndex(handle, index, info); });
    }
    int TmpSetDestAddr(int handle, uint16_t address) override
    {
        return call([&] { return m_library.TmpSetDestAddr(handle, address); });
    }
    int TmpRestoreDestAddr(int handle) override
    {
        return call([&] { return m_library.TmpRestoreDestAddr(handle); });
    }
    int GetDeviceRssi(int handle, int* first, int* second, int timeoutMs) override
    {
        return call([&] { return m_library.GetDeviceRssi(handle, first, second, timeoutMs); });
    }
    int SetDeviceSecretKey(int handle, const SecretKeyParam* key) override
    {
        return call([&] { return m_library.SetDeviceSecretKey(handle, key); });
    }
    int GetDeviceSecretKey(int handle, SecretKeyParam* key) override
    {
        return call([&] { return m_library.GetDeviceSecretKey(handle, key); });
    }
    int AlterDeviceGroup(int handle, int operation, int group, GroupList* list) override
    {
        return call([&] { return m_library.AlterDeviceGroup(handle, operation, group, list); });
    }
    int SetBlacklistEnable(int handle, int enable) override
    {
        return call([&] { return m_library.SetBlacklistEnable(handle, enable); });
    }
    int GetBlacklistEnable(int handle, int* enable) override
    {
        return call([&] { return m_library.GetBlacklistEnable(handle, enable); });
    }
    int AlterBlacklist(int handle, int operation, int first, int second, BlacklistTable* table) override
    {
        return call([&] { return m_library.AlterBlacklist(handle, operation, first, second, table); });
    }
    int SetWhitelistEnable(int handle, int enable) override
    {
        return call([&] { return m_library.SetWhitelistEnable(handle, enable); });
    }
    int GetWhitelistEnable(int handle, int* enable) override
    {
        return call([&] { return m_library.GetWhitelistEnable(handle, enable); });
    }
    int AlterWhitelist(int handle, int operation, const uint8_t* entry8, WhitelistTable* table) override
    {
        return call([&] { return m_library.AlterWhitelist(handle, operation, entry8, table); });
    }
    int DetectRouteTable(int devType, uint16_t target, RouteTable* table) override
    {
        return call([&] { return m_library.DetectRouteTable(devType, target, table); });
    }
    int DetectRouteTableLocal(int devType, uint16_t target, RouteTable* table) override
    {
        return call([&] { return m_library.DetectRouteTableLocal(devType, target, table); });
    }
    int SetRouteTable(int devType, uint16_t target, const RouteTable* table) override
    {
        return call([&] { return m_library.SetRouteTable(devType, target, table); });
    }
    int SendUnicast(int devType, uint16_t address, const uint8_t* data, int length) override
    {
        return call([&] { return m_library.SendUnicast(devType, address, data, length); });
    }
    int SendBroadcast(int devType, const uint8_t* data, int length) override
    {
        return call([&] { return m_library.SendBroadcast(devType, data, length); });
    }
    // Holds the lock for the whole broadcast search. That is why StopGetTopology must not wait for
    // it: a stop that queued behind the search could only run once the search had ended.
    int SearchTopologyByBroadcast(TopologyNode* nodes, int capacity, int idleTimeoutMs, int* count) override
    {
        return call([&] { return m_library.SearchTopologyByBroadcast(nodes, capacity, idleTimeoutMs, count); });
    }
    int SearchTopologyByAddr(uint16_t address, TopologyNode* node, int timeoutMs, int* status) override
    {
        return call([&] { return m_library.SearchTopologyByAddr(address, node, timeoutMs, status); });
    }

private:
    // The last error is read while the guard still holds the lock. Read after unlocking, it could
    // belong to another thread's call that slipped in between. If fn throws, the guard still
    // unlocks and nothing is recorded.
    template <class Fn> int call(Fn&& fn)
    {
        std::lock_guard guard(m_lock);
        const int result = fn();
        rememberLastError(m_library.GetLastError());
        return result;
    }
    // Static because the slot is per thread, not per object: two wrappers used on one thread share
    // one recorded error.
    static void rememberLastError(int code);

    IRadioCoreApi& m_library;
    CCallLock& m_lock;
};
