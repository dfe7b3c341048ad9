// A search to 255.255.255.255 and broadcast configuration, inside network
// namespaces the test makes (nothing leaves them). Needs root; skips otherwise.
#include "GatewaySim.h"
#include "LanSetup.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

using lansetuptest::GatewaySim;

// Setup and teardown both go through this one helper script, called with create or destroy and the
// namespace name.
std::string script()
{
    return testsupport::binDir() + "/gatewaysim-netns.sh";
}

class Broadcast : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "network namespaces need root";
        // The number lies in 200..249 and names both the namespaces and the device subnet: pid
        // 1234 gives 234, the name lsb234 and device IP 10.213.234.1.
        m_number = 200 + getpid() % 50;
        m_name = "lsb" + std::to_string(m_number);
        std::string create = script() + " create " + m_name + " " + std::to_string(m_number) + " >/dev/null 2>&1";
        int status = std::system(create.c_str());
        // Exit code 77 from the create script is read as a skip; any other non-zero status fails
        // the test.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
            GTEST_SKIP() << "network namespaces cannot be made here";
        ASSERT_EQ(status, 0);
        // Only a completed create is undone in TearDown, so a skipped or failed SetUp runs no
        // destroy.
        m_created = true;
    }
    void TearDown() override
    {
        // The simulator is stopped before its namespace is destroyed.
        m_sim.process().stop();
        if (m_created)
            (void)!std::system((script() + " destroy " + m_name + " >/dev/null 2>&1").c_str());
    }

    int m_number = 0;
    std::string m_name;
    bool m_created = false;
    GatewaySim m_sim;
};

// Runs `work` on a thread that has entered the application namespace.
template <typename F> void inNamespace(const std::string& name, F work)
{
    // setns moves only this thread into the namespace, so the test's own thread stays where it
    // was; a failed ASSERT returns from the lambda, skipping work.
    std::thread thread([&] {
        int fd = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(setns(fd, CLONE_NEWNET), 0);
        close(fd);
        work();
    });
    // Joining before returning keeps name and work, captured by reference, alive for the whole
    // thread.
    thread.join();
}

TEST_F(Broadcast, NullTargetSearchesTheBroadcastAddressAndKeepsUsingIt)
{
    std::string deviceIp = "10.213." + std::to_string(m_number) + ".1";
    ASSERT_TRUE(m_sim.startInNamespace(m_name + "-dev", deviceIp, { "--any-address" }));
    inNamespace(m_name + "-app", [&] {
        NX_ClearDevice();
        ASSERT_EQ(NX_SearchDevice(300, nullptr), 0);
        ASSERT_EQ(NX_GetDeviceCount(), 1);
        NX_HANDLE device = NX_GetDeviceAt(0);
        PropertyRecord record {};
        ASSERT_EQ(NX_GetProperty(device, "IP", &record), 0);
        EXPECT_EQ(std::string(record.value), deviceIp);
        // Found by broadcast: configured through the broadcast address too.
        EXPECT_EQ(NX_LoadInfo(device), 0);
        // A second search without clearing first must still count one device.
        EXPECT_EQ(NX_SearchDevice(200, ""), 0);
        EXPECT_EQ(NX_GetDeviceCount(), 1) << "empty target is the same broadcast search";
        NX_ClearDevice();
    });
}

} // namespace
