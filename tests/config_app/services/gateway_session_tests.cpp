// The gateway session: every LanSetup call under one lock, the stop command never.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "services/lan_setup/gateway_session.h"

namespace {

// A LanSetup whose device load runs until the stop command comes.
class StoppableLanSetup : public ILanSetupApi {
public:
    // Returns false if LoadInfo has not set m_loading within ms. wait_for returns the predicate's
    // value, not whether it timed out.
    bool WaitLoading(int ms)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_loading; });
    }
    int SearchDevice(int, const char*) override { return 0; }
    int GetDeviceCount() override { return 0; }
    NX_HANDLE GetDeviceAt(int) override { return nullptr; }
    int ClearDevice() override { return 0; }
    // wait_for releases m_mutex while it waits, so ExecCmd can take it and set m_stopped. Without
    // a stop within 30 s the call returns success.
    int LoadInfo(NX_HANDLE) override
    {
        std::unique_lock lock(m_mutex);
        m_loading = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_stopped; });
        return m_stopped ? NX_RESULT_STOPPED : NX_RESULT_SUCCESS;
    }
    int GetProperty(NX_HANDLE, const char*, PropertyRecord*) override { return 0; }
    int SetProperty(NX_HANDLE, const PropertyRecord*) override { return 0; }
    int SubmitInfo(NX_HANDLE, const char*) override { return 0; }
    int Reset(NX_HANDLE, const char*) override { return 0; }
    int FactoryReset(NX_HANDLE, const char*) override { return 0; }
    int Upgrade(NX_HANDLE, const uint8_t*, int, const char*, NX_ProgressCallback, int) override { return 0; }
    int ExecCmd(int command, NX_HANDLE, void*, void*, intptr_t, intptr_t, intptr_t) override
    {
        // Only the stop command touches the shared state; every other command returns 0 at once.
        if (command == NX_CMD_STOP) {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
            m_changed.notify_all();
        }
        return 0;
    }

private:
    std::mutex m_mutex; // guards m_loading and m_stopped
    std::condition_variable m_changed;
    bool m_loading = false;
    bool m_stopped = false;
};

// Runs once with session.Stop and once with ExecCmd through Api(). If either stop had to wait
// behind the running LoadInfo, the load would wait 30 s for a stop that never arrives, return
// success, and fail the check.
TEST(GatewaySession, TheStopCommandReachesARunningOperationWithoutWaitingForIt)
{
    for (bool throughApi : { false, true }) {
        StoppableLanSetup library;
        CGatewaySession session(library, nullptr);
        // The handle is only the fake's address; the fake ignores handles.
        NX_HANDLE gateway = &library;
        std::atomic<int> result { -1 };
        std::thread worker([&] { result = session.Api().LoadInfo(gateway); });
        // The stop is sent only after LoadInfo is surely inside the library and waiting.
        ASSERT_TRUE(library.WaitLoading(5000));
        if (throughApi)
            session.Api().ExecCmd(NX_CMD_STOP, gateway, nullptr, nullptr, 0, 0, 0);
        else
            session.Stop(gateway);
        worker.join();
        EXPECT_EQ(result.load(), NX_RESULT_STOPPED);
    }
}

} // namespace
