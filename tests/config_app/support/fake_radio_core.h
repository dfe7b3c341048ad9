/*
 * Test doubles for the RadioCore library, plus two probes that expose concurrency. FakeRadioCore
 * logs most calls as "Name(args)" text under a mutex and answers each one from `results` by
 * function name, or 1 when the name has no entry. Some calls skip the log or fill output
 * structures from public fields the test sets. Nearly every call opens an OverlapProbe::Scope, so
 * once the probe is armed it counts calls that run while another call is still inside. Calls that
 * use the link call LinkUseProbe::Use, and ConnectDev and DisConnectDev call Change, so a test can
 * see a link change land in the middle of a use.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/radio_core/radio_core_api.h"

// Tells whether the link was closed or replaced while another thread was using it.
// Once armed, a call through the link waits a moment for a link change to begin.
class LinkUseProbe {
public:
    // Until armed, Use and Change return at once, so tests that ignore the probe are not slowed.
    void Arm()
    {
        std::lock_guard lock(m_mutex);
        m_armed = true;
    }
    // In the calls that go through the open link.
    void Use()
    {
        std::unique_lock lock(m_mutex);
        if (!m_armed)
            return;
        // Marks the use and wakes WaitEntered. The caller is then held for up to 300 ms, or until
        // a Change arrives, which widens the window in which a close would overlap this call.
        // wait_for releases the mutex, so Change can run meanwhile.
        m_inUse = true;
        m_entered = true;
        m_cv.notify_all();
        // m_changed is never cleared, so once the first change has happened, later uses return
        // without waiting.
        m_cv.wait_for(lock, std::chrono::milliseconds(300), [this] { return m_changed; });
        m_inUse = false;
    }
    // In the calls that close or replace the link.
    void Change()
    {
        std::lock_guard lock(m_mutex);
        if (!m_armed)
            return;
        m_changed = true;
        // Sticky: once a change has found a use in progress, Overlapped stays true even if later
        // changes find the link idle.
        m_overlapped = m_overlapped || m_inUse;
        m_cv.notify_all();
    }
    // Lets a test wait, for up to ms milliseconds, until some thread is inside Use before it
    // triggers a link change. Returns false on timeout.
    bool WaitEntered(int ms)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_entered; });
    }
    bool Overlapped() const
    {
        std::lock_guard lock(m_mutex);
        return m_overlapped;
    }

private:
    mutable std::mutex m_mutex; // guards every flag
    std::condition_variable m_cv;
    bool m_armed = false;
    bool m_inUse = false;
    bool m_entered = false;
    bool m_changed = false;
    bool m_overlapped = false;
};

// Counts library calls that run at the same time as another one. Once armed, each
// call stays inside a moment, so calls that are not serialised meet.
class OverlapProbe {
public:
    // Arming is one-way. Calls made before it are neither counted nor tracked.
    void Arm() { m_armed = true; }
    int Calls() const { return m_calls.load(); }
    int Overlaps() const { return m_overlaps.load(); }

    class Scope {
    public:
        // Must be created on the stack for the whole body of a library call, because the
        // destructor is what marks the call as left.
        explicit Scope(OverlapProbe& probe)
            : m_probe(probe)
        {
            if (!m_probe.m_armed)
                return;
            ++m_probe.m_calls;
            // fetch_add returns the count from before this call, so a non-zero value means another
            // call was already inside. Two concurrent calls see 0 and 1 and give one overlap.
            if (m_probe.m_inside.fetch_add(1) != 0)
                ++m_probe.m_overlaps;
            // Yields 50 times while counted as inside, which gives calls that are not serialised
            // time to meet.
            for (int i = 0; i < 50; ++i)
                std::this_thread::yield();
        }
        ~Scope()
        {
            // Reads m_armed again to mirror the constructor, so arming only between calls keeps
            // m_inside balanced.
            if (m_probe.m_armed)
                --m_probe.m_inside;
        }

    private:
        OverlapProbe& m_probe;
    };

private:
    // Atomic because scopes open on several threads at once without a lock.
    std::atomic<bool> m_armed { false };
    std::atomic<int> m_inside { 0 };
    std::atomic<int> m_calls { 0 };
    std::atomic<int> m_overlaps { 0 };
};

// A scripted RadioCore: every call is logged as "Name(args)"; results come from
// `results` by function name (1 when not set); properties per handle are records.
class FakeRadioCore : public IRadioCoreApi {
public:
    // Keyed by the bare name passed to log. A few calls read extra keys, such as
    // "GetPropertyByIndex:<i>", whose mere presence makes that index fail.
    std::map<std::string, int> results;
    std::map<int, std::vector<PropertyItem>> props;
    std::vector<PropertyItem> written; // records given to SetProperty
    std::map<int, int> setPropertyResults; // by property id; 1 when not set
    int lastError = 0;
    int passwordEnabled = 0;
    int logined = 1;
    // Written to the out parameter of the four getters that go through flag(). GetPasswordEnable
    // uses passwordEnabled instead.
    int flagValue = 1;
    // The handles SearchRemoteDev finds. By default it returns their count, and
    // GetSerchedRemoteDev reads them by index. Both defaults are 100 or more, so IsRemoteDev
    // treats them as remote.
    std::vector<int> searched = { 100, 101 };
    std::vector<NearNetworkInfo> networks;
    std::vector<TopologyNode> topology;
    RouteTable route {};
    RouteTable lastRouteSet {};
    SecretKeyParam key {};
    ConnectParam lastConnect {};
    // Stored as given. Nothing in the fake calls it.
    RWCallback callback = nullptr;
    std::vector<uint16_t> groups;
    LinkUseProbe linkProbe;
    OverlapProbe overlapProbe;
    bool searchWaitsForStop = false; // the broadcast search runs until StopGetTopology

    // Returns a copy taken under the lock, so a test can read it while other threads keep calling.
    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // rfind(prefix, 0) == 0 is a starts-with test, so Called("Write") matches "Write(4,100)".
    bool Called(const std::string& prefix) const
    {
        for (const auto& c : Calls())
            if (c.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    int CountOf(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& c : Calls())
            n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    void ClearCalls()
    {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

    int ConnectDev(const ConnectParam* p) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        // Counts as a link change for LinkUseProbe before the call is logged.
        linkProbe.Change();
        lastConnect = *p;
        return log("ConnectDev(" + std::to_string(p->type) + ")", "ConnectDev");
    }
    int DisConnectDev() override
    {
        OverlapProbe::Scope scope(overlapProbe);
        linkProbe.Change();
        return log("DisConnectDev()", "DisConnectDev");
    }
    int IsConnected() override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log("IsConnected()", "IsConnected");
    }
    int Write(const uint8_t*, uint32_t length, uint32_t* written, uint32_t timeoutMs) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        // Counts as a link use, so once armed it may stall for up to 300 ms. It reports the full
        // length as written whatever the result.
        linkProbe.Use();
        *written = length;
        return log("Write(" + std::to_string(length) + "," + std::to_string(timeoutMs) + ")", "Write");
    }
    int RegisterRWCb(RWCallback cb) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        callback = cb;
        return log("RegisterRWCb()", "RegisterRWCb");
    }
    int GetLastError() override { return lastError; }
    int LoopbackTest(const uint8_t*, uint32_t length, uint32_t timeoutMs) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        linkProbe.Use();
        return log("LoopbackTest(" + std::to_string(length) + "," + std::to_string(timeoutMs) + ")", "LoopbackTest");
    }
    int GetLocalDev(int t) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        // Types 1 to 3 give handles 1 to 3 and any other type gives 0. GetSimulateDev maps the
        // same types to 11 to 13. Neither call is logged.
        return t >= 1 && t <= 3 ? t : 0;
    }
    int GetSimulateDev(int t) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return t >= 1 && t <= 3 ? 10 + t : 0;
    }
    int LoadInfo(int h) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log("LoadInfo(" + std::to_string(h) + ")", "LoadInfo");
    }
    int GetPropertyCount(int h) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        // operator[] creates an empty entry for an unknown handle, so such a handle reads as
        // having no properties.
        return static_cast<int>(props[h].size());
    }
    int GetPropertyByIndex(int h, int i, PropertyItem* item) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        // Returns 0 for an index out of range, or when any "GetPropertyByIndex:<i>" key exists in
        // results, whatever its value. Success is 1. The call is not logged.
        if (i < 0 || i >= static_cast<int>(props[h].size()) || results.count("GetPropertyByIndex:" + std::to_string(i)))
            return 0;
        *item = props[h][static_cast<size_t>(i)];
        return 1;
    }
    int GetPropertyById(int h, int id, PropertyItem* item) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        // The first record with a matching id wins. Returns 0 when none matches.
        for (const auto& p : props[h]) {
            if (p.id == id) {
                *item = p;
                return 1;
            }
        }
        return 0;
    }
    int SetProperty(int h, const PropertyItem* item) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        // The record is kept even when the scripted result is a failure, so tests see every
        // attempted write.
        written.push_back(*item);
        auto it = setPropertyResults.find(item->id);
        log("SetProperty(" + std::to_string(h) + "," + std::to_string(item->id) + ")", "SetProperty");
        // The result comes from setPropertyResults by id. The value log returns is ignored.
        return it == setPropertyResults.end() ? 1 : it->second;
    }
    int SubmitInfo(int h) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log("SubmitInfo(" + std::to_string(h) + ")", "SubmitInfo");
    }
    int ResetToDefault(int h) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log("ResetToDefault(" + std::to_string(h) + ")", "ResetToDefault");
    }
    int ResetDev(int h) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log("ResetDev(" + std::to_string(h) + ")", "ResetDev");
    }
    int UpgradeDev(int, const char* path, ProgressCallback) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log(std::string("UpgradeDev(") + path + ")", "UpgradeDev");
    }
    int BackupDev(int, const char* path, ProgressCallback) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log(std::string("BackupDev(") + path + ")", "BackupDev");
    }
    int RestoreDev(int, const char* path, ProgressCallback) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log(std::string("RestoreDev(") + path + ")", "RestoreDev");
    }
    int SearchRemoteDev(int t, int ch, int air, int timeout) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        log("SearchRemoteDev(" + std::to_string(t) + "," + std::to_string(ch) + "," + std::to_string(air) + ","
                + std::to_string(timeout) + ")",
            "SearchRemoteDev");
        // A "SearchRemoteDev" entry in results overrides the count. Otherwise the result is the
        // size of `searched`, which is 2 by default.
        return results.count("SearchRemoteDev") ? results["SearchRemoteDev"] : static_cast<int>(searched.size());
    }
    int GetSerchedRemoteDev(int i) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        // An index past the end gives 0.
        return i < static_cast<int>(searched.size()) ? searched[i] : 0;
    }
    int ManualAddRemoteDev(int t, int addr, int ch, int air) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        log("ManualAddRemoteDev(" + std::to_string(t) + "," + std::to_string(addr) + "," + std::to_string(ch) + ","
                + std::to_string(air) + ")",
            "ManualAddRemoteDev");
        // Defaults to handle 100, which IsRemoteDev treats as remote.
        return results.count("ManualAddRemoteDev") ? results["ManualAddRemoteDev"] : 100;
    }
    int IsRemoteDev(int h) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        // Any handle of 100 or more counts as remote.
        return h >= 100 ? 1 : 0;
    }
    int DeleteRemoteDev(int h) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log("DeleteRemoteDev(" + std::to_string(h) + ")", "DeleteRemoteDev");
    }
    int DeleteAllRemoteDev() override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log("DeleteAllRemoteDev()", "DeleteAllRemoteDev");
    }
    int SetAdHocNetwork(int, const AdHocParam* p) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log(
            "SetAdHocNetwork(" + std::to_string(p->enable) + "," + std::to_string(p->option) + ")", "SetAdHocNetwork");
    }
    int GetAdHocNetwork(int, AdHocParam* p) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        // Fixed reply of enable 2 and option 0, whatever SetAdHocNetwork was given.
        p->enable = 2;
        p->option = 0;
        return log("GetAdHocNetwork()", "GetAdHocNetwork");
    }
    int SetRecvWithSrcAddr(int, int v) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log("SetRecvWithSrcAddr(" + std::to_string(v) + ")", "SetRecvWithSrcAddr");
    }
    int GetRecvWithSrcAddr(int, int* v) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return flag("GetRecvWithSrcAddr", v);
    }
    int SetSendWithDestAddr(int, int v) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log("SetSendWithDestAddr(" + std::to_string(v) + ")", "SetSendWithDestAddr");
    }
    int GetSendWithDestAddr(int, int* v) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return flag("GetSendWithDestAddr", v);
    }
    int SetPasswordEnable(int, int v) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log("SetPasswordEnable(" + std::to_string(v) + ")", "SetPasswordEnable");
    }
    int GetPasswordEnable(int, int* v) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        *v = passwordEnabled;
        // Not logged. Returns 1 unless results holds "GetPasswordEnable".
        return results.count("GetPasswordEnable") ? results["GetPasswordEnable"] : 1;
    }
    int Login(int, const char* password) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log(std::string("Login(") + password + ")", "Login");
    }
    int GetLogined(int, int* v) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        *v = logined;
        // Succeeds without logging.
        return 1;
    }
    int SearchNearNetwork(int h, int mask, int time) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        log("SearchNearNetwork(" + std::to_string(h) + "," + std::to_string(mask) + "," + std::to_string(time) + ")",
            "SearchNearNetwork");
        // Same scheme as SearchRemoteDev: a scripted result overrides the default, which is the
        // number of `networks`.
        return results.count("SearchNearNetwork") ? results["SearchNearNetwork"] : static_cast<int>(networks.size());
    }
    int GetNearNetworkByIndex(int, int i, NearNetworkInfo* info) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        if (i >= static_cast<int>(networks.size()))
            return 0;
        *info = networks[static_cast<size_t>(i)];
        return 1;
    }
    int TmpSetDestAddr(int t, uint16_t a) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log("TmpSetDestAddr(" + std::to_string(t) + "," + std::to_string(a) + ")", "TmpSetDestAddr");
    }
    int TmpRestoreDestAddr(int t) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log("TmpRestoreDestAddr(" + std::to_string(t) + ")", "TmpRestoreDestAddr");
    }
    int GetDeviceRssi(int, int* a, int* b, int timeout) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        // One of the three link users, with Write and LoopbackTest. It fills in the fixed readings
        // -40 and -55.
        linkProbe.Use();
        *a = -40;
        *b = -55;
        return log("GetDeviceRssi(" + std::to_string(timeout) + ")", "GetDeviceRssi");
    }
    int SetDeviceSecretKey(int, const SecretKeyParam* k) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        // The whole structure is stored, but GetDeviceSecretKey copies back only the key bytes.
        key = *k;
        return log("SetDeviceSecretKey(" + std::to_string(k->keyType) + ")", "SetDeviceSecretKey");
    }
    int GetDeviceSecretKey(int, SecretKeyParam* k) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        // keyType stays as the caller passed it, and that value is what the log shows.
        std::memcpy(k->key, key.key, sizeof k->key);
        return log("GetDeviceSecretKey(" + std::to_string(k->keyType) + ")", "GetDeviceSecretKey");
    }
    int AlterDeviceGroup(int, int op, int group, GroupList* list) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        // Returns the current `groups` whatever op and group are. The test must keep `groups`
        // within the capacity of list->groups.
        list->count = static_cast<int32_t>(groups.size());
        std::copy(groups.begin(), groups.end(), list->groups);
        return log("AlterDeviceGroup(" + std::to_string(op) + "," + std::to_string(group) + ")", "AlterDeviceGroup");
    }
    int SetBlacklistEnable(int, int v) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log("SetBlacklistEnable(" + std::to_string(v) + ")", "SetBlacklistEnable");
    }
    int GetBlacklistEnable(int, int* v) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return flag("GetBlacklistEnable", v);
    }
    int AlterBlacklist(int, int op, int a, int b, BlacklistTable* t) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        t->count = 1;
        // The same single entry for any op and addresses.
        t->entries[0] = { 0x1234, 0x0800 };
        return log("AlterBlacklist(" + std::to_string(op) + "," + std::to_string(a) + "," + std::to_string(b) + ")",
            "AlterBlacklist");
    }
    int SetWhitelistEnable(int, int v) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log("SetWhitelistEnable(" + std::to_string(v) + ")", "SetWhitelistEnable");
    }
    int GetWhitelistEnable(int, int* v) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return flag("GetWhitelistEnable", v);
    }
    int AlterWhitelist(int, int op, const uint8_t*, WhitelistTable* t) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        t->count = 1;
        // A single entry holding bytes 1 to 8, for any op.
        for (int i = 0; i < 8; ++i)
            t->entries[0][i] = static_cast<uint8_t>(i + 1);
        return log("AlterWhitelist(" + std::to_string(op) + ")", "AlterWhitelist");
    }
    int DetectRouteTable(int t, uint16_t target, RouteTable* table) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        *table = route;
        return log("DetectRouteTable(" + std::to_string(t) + "," + std::to_string(target) + ")", "DetectRouteTable");
    }
    int DetectRouteTableLocal(int t, uint16_t target, RouteTable* table) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        *table = route;
        return log(
            "DetectRouteTableLocal(" + std::to_string(t) + "," + std::to_string(target) + ")", "DetectRouteTableLocal");
    }
    int SetRouteTable(int t, uint16_t target, const RouteTable* table) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        // Kept so tests can inspect the table that was set.
        lastRouteSet = *table;
        return log("SetRouteTable(" + std::to_string(t) + "," + std::to_string(target) + ")", "SetRouteTable");
    }
    int SendUnicast(int t, uint16_t a, const uint8_t*, int len) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log("SendUnicast(" + std::to_string(t) + "," + std::to_string(a) + "," + std::to_string(len) + ")",
            "SendUnicast");
    }
    int SendBroadcast(int t, const uint8_t*, int len) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        return log("SendBroadcast(" + std::to_string(t) + "," + std::to_string(len) + ")", "SendBroadcast");
    }
    int SearchTopologyByBroadcast(TopologyNode* nodes, int capacity, int timeout, int* count) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        // With searchWaitsForStop set, the search signals WaitSearchStarted and then blocks for up
        // to timeout ms until StopGetTopology. The topology is copied afterwards in either case.
        if (searchWaitsForStop) {
            std::unique_lock lock(m_searchMutex);
            m_searching = true;
            m_searchChanged.notify_all();
            m_searchChanged.wait_for(lock, std::chrono::milliseconds(timeout), [this] { return m_stopped; });
        }
        *count = std::min(capacity, static_cast<int>(topology.size()));
        std::copy(topology.begin(), topology.begin() + *count, nodes);
        return log("SearchTopologyByBroadcast(" + std::to_string(capacity) + "," + std::to_string(timeout) + ")",
            "SearchTopologyByBroadcast");
    }
    int SearchTopologyByAddr(uint16_t a, TopologyNode* node, int timeout, int* status) override
    {
        OverlapProbe::Scope scope(overlapProbe);
        *status = topology.empty() ? 1 : 0;
        if (!topology.empty())
            *node = topology[0];
        return log(
            "SearchTopologyByAddr(" + std::to_string(a) + "," + std::to_string(timeout) + ")", "SearchTopologyByAddr");
    }
    // Opens no OverlapProbe scope, so stopping a blocked search, which still holds its own scope,
    // adds no overlap.
    int StopGetTopology() override
    {
        {
            std::lock_guard lock(m_searchMutex);
            // Never cleared, so every later search returns without waiting.
            m_stopped = true;
        }
        m_searchChanged.notify_all();
        return log("StopGetTopology()", "StopGetTopology");
    }
    // Lets a test wait until a blocking search is inside its wait before stopping it. Returns
    // false on timeout.
    bool WaitSearchStarted(int ms)
    {
        std::unique_lock lock(m_searchMutex);
        return m_searchChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_searching; });
    }

private:
    // Every logged call passes through here. It appends the call text and returns the scripted
    // result for the bare name, or 1 when there is none.
    int log(const std::string& call, const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(call);
        auto it = results.find(name);
        return it == results.end() ? 1 : it->second;
    }
    // Fills the out parameter from flagValue before logging, so the value is set even when the
    // scripted result is a failure.
    int flag(const std::string& name, int* v)
    {
        *v = flagValue;
        return log(name + "()", name);
    }

    mutable std::mutex m_mutex; // guards m_calls
    std::vector<std::string> m_calls;
    std::mutex m_searchMutex; // guards m_searching and m_stopped
    std::condition_variable m_searchChanged;
    bool m_searching = false;
    bool m_stopped = false;
};

// A property record for the fake.
inline PropertyItem MakeRecord(int id, const char* name, int kind, const char* value,
    std::vector<std::pair<const char*, int>> options = {}, int readonly = 0)
{
    PropertyItem item;
    // Zeroes the record first, because strncpy leaves the last byte alone. This keeps every string
    // terminated and leaves unused options empty.
    std::memset(&item, 0, sizeof item);
    item.id = id;
    std::strncpy(item.name, name, sizeof item.name - 1);
    item.kind = kind;
    std::strncpy(item.value, value, sizeof item.value - 1);
    item.readonly = readonly;
    // Every record made here gets the range 1 to 10.
    item.min = 1;
    item.max = 10;
    // The caller must pass no more options than item.options can hold.
    for (size_t i = 0; i < options.size(); ++i) {
        std::strncpy(item.options[i].text, options[i].first, sizeof item.options[i].text - 1);
        item.options[i].value = options[i].second;
    }
    item.optionCount = static_cast<int32_t>(options.size());
    return item;
}
