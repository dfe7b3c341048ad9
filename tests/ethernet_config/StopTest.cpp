// NX_ExecCmd(NX_CMD_STOP) from a second thread while an operation runs.
#include "FakeUdpPeer.h"
#include "LanSetup.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using lansetuptest::FakeUdpPeer;
using Clock = std::chrono::steady_clock;

const uint8_t kMac[6] = { 0x02, 0x47, 0x53, 0x00, 0x06, 0x01 };

// A stop ends a wait within a few 10 ms slices; the bound leaves room for a loaded
// machine while staying below the 2 s reply time-out it must beat.
constexpr std::chrono::milliseconds kStopBound(1500);

FakeUdpPeer::Answer searchAnswer(const char* address, uint8_t type, uint16_t configPort)
{
    std::vector<uint8_t> ip(4);
    inet_pton(AF_INET, address, ip.data());
    auto reply = lansetuptest::streamSearchReply(kMac, type, 20, ip.data(), configPort);
    return [reply](const FakeUdpPeer::Bytes&) { return std::vector<FakeUdpPeer::Bytes> { reply }; };
}

FakeUdpPeer::Answer silent()
{
    return [](const FakeUdpPeer::Bytes&) { return std::vector<FakeUdpPeer::Bytes> {}; };
}

// A TCP listener that accepts and then never says anything.
class MuteTcpListener {
public:
    MuteTcpListener(const char* address, uint16_t port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in local {};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        inet_pton(AF_INET, address, &local.sin_addr);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 || listen(m_fd, 4) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~MuteTcpListener()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    // The kernel completes connections without accept(), so nothing more is needed.

private:
    int m_fd = -1;
};

class Stop : public testing::Test {
protected:
    void TearDown() override { NX_ClearDevice(); }

    NX_HANDLE find(const char* address)
    {
        EXPECT_EQ(NX_SearchDevice(100, address), 0);
        return NX_GetDeviceAt(NX_GetDeviceCount() - 1);
    }

    // Runs `operation` on a worker, stops it once `running` says it waits, and
    // returns its result and how long the stop took to end it.
    std::pair<int, Clock::duration> stopWhile(
        NX_HANDLE device, std::function<int()> operation, std::function<bool()> running)
    {
        auto result = std::async(std::launch::async, operation);
        EXPECT_TRUE(running());
        auto stopped = Clock::now();
        EXPECT_EQ(NX_ExecCmd(NX_CMD_STOP, device, nullptr, nullptr, 0, 0, 0), 0);
        int code = result.get();
        return { code, Clock::now() - stopped };
    }
};

TEST_F(Stop, EndsAPendingPageReadWithStopped)
{
    FakeUdpPeer search("127.0.6.2", 8800, searchAnswer("127.0.6.2", 160, 4196));
    FakeUdpPeer config("127.0.6.2", 8801, silent());
    ASSERT_TRUE(search.ok() && config.ok());
    NX_HANDLE device = find("127.0.6.2");
    ASSERT_NE(device, nullptr);
    auto [code, took] = stopWhile(
        device, [&] { return NX_LoadInfo(device); }, [&] { return config.waitForRequests(1, 2000); });
    EXPECT_EQ(code, NX_RESULT_STOPPED);
    EXPECT_LT(took, kStopBound) << "not the 2 s time-out";
    // The next operation starts afresh.
    auto start = Clock::now();
    EXPECT_EQ(NX_LoadInfo(device), NX_RESULT_COMMUNICATION);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1900));
}

TEST_F(Stop, EndsAnUpgradeWaitingForItsVerdict)
{
    FakeUdpPeer search("127.0.6.3", 8800, searchAnswer("127.0.6.3", 37, 4196));
    FakeUdpPeer config("127.0.6.3", 8801, silent());
    MuteTcpListener upload("127.0.6.3", 6854);
    ASSERT_TRUE(search.ok() && config.ok() && upload.ok());
    NX_HANDLE device = find("127.0.6.3");
    std::vector<uint8_t> image(3000, 0x5A);
    std::atomic<bool> sent { false };
    static std::atomic<bool>* progressSeen;
    progressSeen = &sent;
    auto [code, took] = stopWhile(
        device,
        [&] {
            return NX_Upgrade(
                device, image.data(), static_cast<int>(image.size()), "", [](int, float) { *progressSeen = true; }, 0);
        },
        [&] {
            auto until = Clock::now() + std::chrono::seconds(2);
            while (!sent && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return sent.load();
        });
    EXPECT_EQ(code, NX_RESULT_STOPPED);
    EXPECT_LT(took, kStopBound);
}

} // namespace
