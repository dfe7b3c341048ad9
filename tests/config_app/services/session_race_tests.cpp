// Every library function, called through a session from the UI thread and two
// workers at once, runs alone: a fake counts calls that meet (and ThreadSanitizer
// sees the fake's unguarded state if two ever do).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "fake_radio_core.h"
#include "foundation/ui_dispatcher.h"
#include "services/lan_setup/gateway_session.h"
#include "services/radio_core/device_session.h"

namespace {

// Pairs a label with a call on the API interface, so one list can be replayed from several
// threads.
template <typename Api> struct LibraryCall {
    const char* name;
    std::function<void(Api&)> call;
};

// Runs every call `rounds` times on this thread (the UI thread, which waits for the
// lock the way the program's does) and on two workers at once.
template <typename Api> void CallFromThreeThreads(Api& api, const std::vector<LibraryCall<Api>>& calls, int rounds)
{
    // Each thread runs the whole list in order, rounds times, so the library should see 3 * rounds
    // * calls.size() calls in all.
    const auto runAll = [&] {
        for (int round = 0; round < rounds; ++round)
            for (const auto& c : calls)
                c.call(api);
    };
    // Both workers are started before this thread begins its own pass, so all three contend for
    // the library.
    std::thread first(runAll);
    std::thread second(runAll);
    runAll();
    first.join();
    second.join();
}

using RadioCall = LibraryCall<IRadioCoreApi>;

// Buffers for the calls that fill records.
struct Out {
    // Value-initialised output buffers. Each call gets a fresh Out on its own thread's stack, so
    // the only state the threads share is the library behind the session.
    PropertyItem item {};
    AdHocParam adHoc {};
    NearNetworkInfo network {};
    SecretKeyParam key {};
    GroupList groups {};
    BlacklistTable blacklist {};
    WhitelistTable whitelist {};
    RouteTable route {};
    TopologyNode nodes[4] {};
    int value = 0;
    int other = 0;
    uint32_t written = 0;
};

std::vector<RadioCall> EveryRadioCoreCall()
{
    // Static const inputs are only read, so the three threads can share them.
    static const uint8_t kBytes[] = { 1, 2, 3 };
    static const ConnectParam kConnect {};
    static const AdHocParam kAdHoc {};
    static const SecretKeyParam kKey {};
    static const RouteTable kRoute {};
    // Wraps a call that writes into records, giving every invocation its own Out.
    const auto o = [](const std::function<void(IRadioCoreApi&, Out&)>& f) {
        return [f](IRadioCoreApi& api) {
            Out out;
            f(api, out);
        };
    };
    return {
        { "ConnectDev", [](IRadioCoreApi& a) { a.ConnectDev(&kConnect); } },
        { "DisConnectDev", [](IRadioCoreApi& a) { a.DisConnectDev(); } },
        { "IsConnected", [](IRadioCoreApi& a) { a.IsConnected(); } },
        { "Write", o([](IRadioCoreApi& a, Out& out) { a.Write(kBytes, 3, &out.written, 10); }) },
        { "RegisterRWCb", [](IRadioCoreApi& a) { a.RegisterRWCb(nullptr); } },
        { "LoopbackTest", [](IRadioCoreApi& a) { a.LoopbackTest(kBytes, 3, 10); } },
        { "GetLocalDev", [](IRadioCoreApi& a) { a.GetLocalDev(1); } },
        { "GetSimulateDev", [](IRadioCoreApi& a) { a.GetSimulateDev(1); } },
        { "LoadInfo", [](IRadioCoreApi& a) { a.LoadInfo(1); } },
        { "GetPropertyCount", [](IRadioCoreApi& a) { a.GetPropertyCount(1); } },
        { "GetPropertyByIndex", o([](IRadioCoreApi& a, Out& out) { a.GetPropertyByIndex(1, 0, &out.item); }) },
        { "GetPropertyById", o([](IRadioCoreApi& a, Out& out) { a.GetPropertyById(1, 2, &out.item); }) },
        { "SetProperty", o([](IRadioCoreApi& a, Out& out) { a.SetProperty(1, &out.item); }) },
        { "SubmitInfo", [](IRadioCoreApi& a) { a.SubmitInfo(1); } },
        { "ResetToDefault", [](IRadioCoreApi& a) { a.ResetToDefault(1); } },
        { "ResetDev", [](IRadioCoreApi& a) { a.ResetDev(1); } },
        { "UpgradeDev", [](IRadioCoreApi& a) { a.UpgradeDev(1, "f.bin", nullptr); } },
        { "BackupDev", [](IRadioCoreApi& a) { a.BackupDev(1, "f.bin", nullptr); } },
        { "RestoreDev", [](IRadioCoreApi& a) { a.RestoreDev(1, "f.bin", nullptr); } },
        { "SearchRemoteDev", [](IRadioCoreApi& a) { a.SearchRemoteDev(1, 15, 2, 10); } },
        { "GetSerchedRemoteDev", [](IRadioCoreApi& a) { a.GetSerchedRemoteDev(0); } },
        { "ManualAddRemoteDev", [](IRadioCoreApi& a) { a.ManualAddRemoteDev(1, 5, 15, 2); } },
        { "IsRemoteDev", [](IRadioCoreApi& a) { a.IsRemoteDev(100); } },
        { "DeleteRemoteDev", [](IRadioCoreApi& a) { a.DeleteRemoteDev(100); } },
        { "DeleteAllRemoteDev", [](IRadioCoreApi& a) { a.DeleteAllRemoteDev(); } },
        { "SetAdHocNetwork", [](IRadioCoreApi& a) { a.SetAdHocNetwork(1, &kAdHoc); } },
        { "GetAdHocNetwork", o([](IRadioCoreApi& a, Out& out) { a.GetAdHocNetwork(1, &out.adHoc); }) },
        { "SetRecvWithSrcAddr", [](IRadioCoreApi& a) { a.SetRecvWithSrcAddr(1, 1); } },
        { "GetRecvWithSrcAddr", o([](IRadioCoreApi& a, Out& out) { a.GetRecvWithSrcAddr(1, &out.value); }) },
        { "SetSendWithDestAddr", [](IRadioCoreApi& a) { a.SetSendWithDestAddr(1, 1); } },
        { "GetSendWithDestAddr", o([](IRadioCoreApi& a, Out& out) { a.GetSendWithDestAddr(1, &out.value); }) },
        { "SetPasswordEnable", [](IRadioCoreApi& a) { a.SetPasswordEnable(1, 0); } },
        { "GetPasswordEnable", o([](IRadioCoreApi& a, Out& out) { a.GetPasswordEnable(1, &out.value); }) },
        { "Login", [](IRadioCoreApi& a) { a.Login(1, "pw"); } },
        { "GetLogined", o([](IRadioCoreApi& a, Out& out) { a.GetLogined(1, &out.value); }) },
        { "SearchNearNetwork", [](IRadioCoreApi& a) { a.SearchNearNetwork(1, 1, 10); } },
        { "GetNearNetworkByIndex", o([](IRadioCoreApi& a, Out& out) { a.GetNearNetworkByIndex(1, 0, &out.network); }) },
        { "TmpSetDestAddr", [](IRadioCoreApi& a) { a.TmpSetDestAddr(1, 5); } },
        { "TmpRestoreDestAddr", [](IRadioCoreApi& a) { a.TmpRestoreDestAddr(1); } },
        { "GetDeviceRssi", o([](IRadioCoreApi& a, Out& out) { a.GetDeviceRssi(1, &out.value, &out.other, 10); }) },
        { "SetDeviceSecretKey", [](IRadioCoreApi& a) { a.SetDeviceSecretKey(1, &kKey); } },
        { "GetDeviceSecretKey", o([](IRadioCoreApi& a, Out& out) { a.GetDeviceSecretKey(1, &out.key); }) },
        { "AlterDeviceGroup", o([](IRadioCoreApi& a, Out& out) { a.AlterDeviceGroup(1, 0, 0, &out.groups); }) },
        { "SetBlacklistEnable", [](IRadioCoreApi& a) { a.SetBlacklistEnable(1, 1); } },
        { "GetBlacklistEnable", o([](IRadioCoreApi& a, Out& out) { a.GetBlacklistEnable(1, &out.value); }) },
        { "AlterBlacklist", o([](IRadioCoreApi& a, Out& out) { a.AlterBlacklist(1, 0, 0, 0, &out.blacklist); }) },
        { "SetWhitelistEnable", [](IRadioCoreApi& a) { a.SetWhitelistEnable(1, 1); } },
        { "GetWhitelistEnable", o([](IRadioCoreApi& a, Out& out) { a.GetWhitelistEnable(1, &out.value); }) },
        { "AlterWhitelist", o([](IRadioCoreApi& a, Out& out) { a.AlterWhitelist(1, 0, kBytes, &out.whitelist); }) },
        { "DetectRouteTable", o([](IRadioCoreApi& a, Out& out) { a.DetectRouteTable(1, 5, &out.route); }) },
        { "DetectRouteTableLocal", o([](IRadioCoreApi& a, Out& out) { a.DetectRouteTableLocal(1, 5, &out.route); }) },
        { "SetRouteTable", [](IRadioCoreApi& a) { a.SetRouteTable(1, 5, &kRoute); } },
        { "SendUnicast", [](IRadioCoreApi& a) { a.SendUnicast(1, 5, kBytes, 3); } },
        { "SendBroadcast", [](IRadioCoreApi& a) { a.SendBroadcast(1, kBytes, 3); } },
        { "SearchTopologyByBroadcast",
            o([](IRadioCoreApi& a, Out& out) { a.SearchTopologyByBroadcast(out.nodes, 4, 10, &out.value); }) },
        { "SearchTopologyByAddr",
            o([](IRadioCoreApi& a, Out& out) { a.SearchTopologyByAddr(5, out.nodes, 10, &out.value); }) },
    };
}

TEST(SessionRace, EveryRadioCoreCallRunsAloneWhateverThreadMakesIt)
{
    FakeRadioCore library;
    // The fake gets one default PropertyItem under key 1, the handle the property calls use.
    library.props[1] = { PropertyItem {} };
    CUiDispatcher ui;
    CDeviceSession session(library, &ui);
    const std::vector<RadioCall> calls = EveryRadioCoreCall();
    // Armed after setup, so the probe counts only the calls made below.
    library.overlapProbe.Arm();
    constexpr int kRounds = 1;
    CallFromThreeThreads(session.Api(), calls, kRounds);
    // The call count proves each call reached the library once per thread per round. The overlap
    // count proves no two were inside at the same time.
    EXPECT_EQ(library.overlapProbe.Calls(), 3 * kRounds * static_cast<int>(calls.size()));
    EXPECT_EQ(library.overlapProbe.Overlaps(), 0);
}

// A fake LanSetup: each call counts in the probe; the stop is left out (it never waits).
class ProbedLanSetup : public ILanSetupApi {
public:
    // Public so the test can arm the probe and read its counts.
    OverlapProbe probe;
    int SearchDevice(int, const char*) override { return touch(); }
    int GetDeviceCount() override { return touch(); }
    // Returns this whenever touch gives a nonzero count, so the result is a non-null handle after
    // the first call.
    NX_HANDLE GetDeviceAt(int) override { return touch() == 0 ? nullptr : this; }
    int ClearDevice() override { return touch(); }
    int LoadInfo(NX_HANDLE) override { return touch(); }
    int GetProperty(NX_HANDLE, const char*, PropertyRecord*) override { return touch(); }
    int SetProperty(NX_HANDLE, const PropertyRecord*) override { return touch(); }
    int SubmitInfo(NX_HANDLE, const char*) override { return touch(); }
    int Reset(NX_HANDLE, const char*) override { return touch(); }
    int FactoryReset(NX_HANDLE, const char*) override { return touch(); }
    int Upgrade(NX_HANDLE, const uint8_t*, int, const char*, NX_ProgressCallback, int) override { return touch(); }
    int ExecCmd(int, NX_HANDLE, void*, void*, intptr_t, intptr_t, intptr_t) override { return touch(); }
    // Zero by default. The starvation test raises it so each call keeps the library long enough
    // for others to queue behind it.
    std::chrono::microseconds hold { 0 }; // how long each call keeps the library busy

private:
    int touch()
    {
        // The scope marks entry and exit in the probe around the sleep, so any call that overlaps
        // another during the hold is counted.
        OverlapProbe::Scope scope(probe);
        std::this_thread::sleep_for(hold);
        return ++m_unguarded; // a plain counter: two calls at once are a data race
    }
    int m_unguarded = 0;
};

TEST(SessionRace, EveryLanSetupCallRunsAloneWhateverThreadMakesIt)
{
    ProbedLanSetup library;
    CUiDispatcher ui;
    CGatewaySession session(library, &ui);
    // Static so the lambda can use it without a capture.
    static const uint8_t kImage[] = { 1, 2 };
    const std::vector<LibraryCall<ILanSetupApi>> calls {
        { "SearchDevice", [](ILanSetupApi& a) { a.SearchDevice(10, nullptr); } },
        { "GetDeviceCount", [](ILanSetupApi& a) { a.GetDeviceCount(); } },
        { "GetDeviceAt", [](ILanSetupApi& a) { a.GetDeviceAt(0); } },
        { "ClearDevice", [](ILanSetupApi& a) { a.ClearDevice(); } },
        { "LoadInfo", [](ILanSetupApi& a) { a.LoadInfo(nullptr); } },
        { "GetProperty",
            [](ILanSetupApi& a) {
                PropertyRecord record {};
                a.GetProperty(nullptr, "name", &record);
            } },
        { "SetProperty",
            [](ILanSetupApi& a) {
                const PropertyRecord record {};
                a.SetProperty(nullptr, &record);
            } },
        { "SubmitInfo", [](ILanSetupApi& a) { a.SubmitInfo(nullptr, "pw"); } },
        { "Reset", [](ILanSetupApi& a) { a.Reset(nullptr, "pw"); } },
        { "FactoryReset", [](ILanSetupApi& a) { a.FactoryReset(nullptr, "pw"); } },
        { "Upgrade", [](ILanSetupApi& a) { a.Upgrade(nullptr, kImage, 2, "pw", nullptr, 0); } },
        { "ExecCmd", [](ILanSetupApi& a) { a.ExecCmd(NX_CMD_CLEAR_BIND_IP, nullptr, nullptr, nullptr, 0, 0, 0); } },
    };
    library.probe.Arm();
    // Two rounds give 2 * 3 * 12 = 72 expected calls.
    constexpr int kRounds = 2;
    CallFromThreeThreads(session.Api(), calls, kRounds);
    EXPECT_EQ(library.probe.Calls(), 3 * kRounds * static_cast<int>(calls.size()));
    EXPECT_EQ(library.probe.Overlaps(), 0);
}

// A worker that calls in a loop (a search, auto send) does not starve the UI
// thread: while a button's call waits, the worker gets at most the call it is in.
TEST(SessionRace, AWaitingUiThreadGoesBeforeAWorkerThatCallsInALoop)
{
    ProbedLanSetup library;
    // 200 µs per call means the worker is almost always inside the library when a UI call arrives.
    library.hold = std::chrono::microseconds(200);
    CUiDispatcher ui;
    CGatewaySession session(library, &ui);
    std::atomic<bool> uiDone { false };
    std::atomic<int> workerCalls { 0 };
    std::atomic<bool> workerStarted { false };
    // workerStarted is set only after the first call returns, so the UI calls below begin against
    // a loop that is already running.
    std::thread worker([&] {
        while (!uiDone.load()) {
            session.Api().GetDeviceCount();
            ++workerCalls;
            workerStarted = true;
        }
    });
    while (!workerStarted.load())
        std::this_thread::yield();
    constexpr int kUiCalls = 20;
    // Counts the worker calls that complete while the twenty UI calls run.
    const int before = workerCalls.load();
    for (int i = 0; i < kUiCalls; ++i)
        session.Api().ClearDevice();
    const int during = workerCalls.load() - before;
    uiDone = true;
    worker.join();
    // Allows two worker calls per UI call, plus two at the edges. A worker that kept the library
    // across its loop while the UI waited would go past this bound.
    EXPECT_LE(during, 2 * kUiCalls + 2);
}

} // namespace
