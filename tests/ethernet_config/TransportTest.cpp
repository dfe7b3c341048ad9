// The three transports: time-outs, stop from another thread, peer close, and the
// serial line on a pseudo-terminal.
#include "api/Logger.h"
#include "pty_pair.h"
#include "transport/SerialComm.h"
#include "transport/TcpClient.h"
#include "transport/UdpClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

using namespace lansetup;

namespace {

using Clock = std::chrono::steady_clock;

// The cast truncates toward zero, so 59.9 ms reads as 59. That is why the 60 ms wait below is
// checked against 59.
std::chrono::milliseconds since(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Starts a receive with a 5 s time-out on a worker, stops the transport once the
// worker is on its way into it, and returns the result and how long the stop took.
// Whether the stop lands before or during the wait, the receive must end long
// before its time-out.
std::pair<long, std::chrono::milliseconds> stopDuringRecv(Communication& link)
{
    // The worker writes into this stack buffer. It stays valid because result.get() waits for the
    // worker before this function returns.
    uint8_t buffer[64];
    std::promise<void> started;
    auto result = std::async(std::launch::async, [&] {
        // Signalled before Recv is entered, so the stop can land just before the wait begins.
        started.set_value();
        return link.Recv(buffer, sizeof(buffer), 5000);
    });
    started.get_future().wait();
    auto stopped = Clock::now();
    link.stop();
    long count = result.get();
    return { count, since(stopped) };
}

// Far below the 5 s time-out, with room for a loaded machine.
constexpr std::chrono::milliseconds kStopBound(2000);

// Waits until bytes written on the master side can be read on the line.
bool waitUntilReadable(const std::string& path)
{
    // Opens a second descriptor on the line so that poll can check for data without taking any.
    // O_NONBLOCK keeps open from blocking, and O_NOCTTY keeps the line from becoming the process's
    // controlling terminal.
    int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    pollfd pfd { fd, POLLIN, 0 };
    // True only when poll reports the one descriptor readable within 2 s.
    bool ready = poll(&pfd, 1, 2000) == 1;
    close(fd);
    return ready;
}

TEST(UdpClientTest, TimeOutZeroReturnsAtOnceAndStopEndsTheWait)
{
    // No peer listens at this address, but the test requires IsConnected to be true right after
    // construction.
    UdpClient link("127.0.7.2", 8801);
    ASSERT_TRUE(link.IsConnected());
    uint8_t buffer[8];
    auto start = Clock::now();
    // A zero time-out returns 0 bytes without waiting.
    EXPECT_EQ(link.Recv(buffer, sizeof(buffer), 0), 0);
    EXPECT_LT(since(start), kStopBound) << "no wait at all";
    auto [count, took] = stopDuringRecv(link);
    EXPECT_EQ(count, 0);
    EXPECT_LT(took, kStopBound);
    // Without clearStop the stop would stay in force, and the next Recv would end at once.
    link.clearStop();
    start = Clock::now();
    EXPECT_EQ(link.Recv(buffer, sizeof(buffer), 60), 0);
    EXPECT_GE(since(start), std::chrono::milliseconds(59)) << "waits again after clearStop";
}

TEST(UdpClientTest, ExchangesDatagramsAndDrainsOldOnes)
{
    int peer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(8801);
    inet_pton(AF_INET, "127.0.7.3", &address.sin_addr);
    ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // The third argument is the local address to bind, checked through the sender address at 670.
    UdpClient link("127.0.7.3", 8801, "127.0.7.4");
    const uint8_t request[] = { 1, 2, 3 };
    ASSERT_TRUE(link.Send(request, sizeof(request), 2000));
    uint8_t received[16];
    sockaddr_in from {};
    socklen_t size = sizeof(from);
    ASSERT_EQ(recvfrom(peer, received, sizeof(received), 0, reinterpret_cast<sockaddr*>(&from), &size), 3);
    char text[INET_ADDRSTRLEN];
    EXPECT_STREQ(inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text)), "127.0.7.4") << "bound to the bind address";
    // Two old datagrams are queued before the clear.
    for (uint8_t stale : { 9, 8 })
        sendto(peer, &stale, 1, 0, reinterpret_cast<sockaddr*>(&from), size); // loopback delivers at once
    link.ClearRecvBuffer();
    const uint8_t answer[] = { 4, 5 };
    sendto(peer, answer, sizeof(answer), 0, reinterpret_cast<sockaddr*>(&from), size);
    uint8_t buffer[16];
    // Two bytes starting with 4 show that 9 and 8 were discarded.
    ASSERT_EQ(link.Recv(buffer, sizeof(buffer), 1000), 2);
    EXPECT_EQ(buffer[0], 4);
    close(peer);
}

TEST(TcpClientTest, PeerCloseEndsRecvWithoutAnErrorLine)
{
    // The process id in the path gives each test run its own log.
    std::string logPath = "/tmp/lansetup-tcp-" + std::to_string(getpid()) + ".log";
    Logger::instance().setFileName(logPath);
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(6854);
    inet_pton(AF_INET, "127.0.7.5", &address.sin_addr);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    TcpClient link("127.0.7.5", 6854);
    ASSERT_TRUE(link.Connect());
    int accepted = accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    const char hello[] = "OK\r\n";
    ASSERT_EQ(send(accepted, hello, 4, 0), 4);
    uint8_t buffer[16];
    ASSERT_EQ(link.Recv(buffer, sizeof(buffer), 1000), 4);
    close(accepted);
    // After the peer closes, Recv returns −1.
    EXPECT_EQ(link.Recv(buffer, sizeof(buffer), 1000), -1);
    std::ifstream log(logPath);
    std::stringstream text;
    text << log.rdbuf();
    // This is the hex of the four bytes "OK\r\n" received above.
    EXPECT_NE(text.str().find("[TCP] [Recv] 4F 4B 0D 0A"), std::string::npos);
    // The orderly close must not produce an error line in the log.
    EXPECT_EQ(text.str().find("recv failed"), std::string::npos);
    Logger::instance().setFileName("log.txt");
    unlink(logPath.c_str());
    const uint8_t more[] = { 1 };
    // Writing to a closed connection must not raise SIGPIPE (the test would die).
    link.Send(more, 1, 100);
    // The first send can still be accepted by the kernel. The second meets a connection the peer
    // has already reset.
    link.Send(more, 1, 100);
    close(listener);

    TcpClient refused("127.0.7.5", 6854);
    EXPECT_FALSE(refused.Connect());
}

TEST(SerialCommTest, TalksOverAPseudoTerminal)
{
    testsupport::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialLineSettings settings;
    settings.portName = pty.slavePath();
    settings.timeoutMs = 500;
    SerialComm link(settings);
    uint8_t buffer[64];
    // Recv before Connect returns −1.
    EXPECT_EQ(link.Recv(buffer, sizeof(buffer), 10), -1) << "not connected";
    ASSERT_TRUE(link.Connect());
    ASSERT_TRUE(link.IsConnected());

    const std::vector<uint8_t> request = { 0x55, 0x01, 0x02 };
    ASSERT_TRUE(link.Send(request.data(), request.size(), 500));
    // readMaster collects the three bytes from the master side within 1 s.
    EXPECT_EQ(pty.readMaster(3, 1000), request);

    ASSERT_TRUE(pty.writeMaster({ 0xAA, 0xBB }));
    // Makes sure 0xAA and 0xBB are really queued before the clear. If they arrived after it, Recv
    // would return them and buffer[0] would be 0xAA.
    ASSERT_TRUE(waitUntilReadable(pty.slavePath()));
    link.ClearRecvBuffer();
    ASSERT_TRUE(pty.writeMaster({ 0x01, 0x02, 0x03, 0x04 }));
    EXPECT_EQ(link.Recv(buffer, sizeof(buffer), 1000), 4);
    EXPECT_EQ(buffer[0], 0x01) << "bytes waiting before the clear are gone";

    auto start = Clock::now();
    // A zero time-out returns 0 at once.
    EXPECT_EQ(link.Recv(buffer, sizeof(buffer), 0), 0);
    EXPECT_LT(since(start), kStopBound);
    auto [count, took] = stopDuringRecv(link);
    EXPECT_EQ(count, 0);
    EXPECT_LT(took, kStopBound);
    EXPECT_TRUE(link.Disconnect());
    EXPECT_FALSE(link.IsConnected());
}

TEST(SerialCommTest, ASendThatFailsTwiceReportsFailure)
{
    testsupport::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialLineSettings settings;
    settings.portName = pty.slavePath();
    settings.timeoutMs = 100;
    SerialComm link(settings);
    ASSERT_TRUE(link.Connect());
    // Nobody reads the other end: the line fills up and both writes time out.
    std::vector<uint8_t> flood(1 << 20, 0x41);
    // 1 MiB written with a 100 ms time-out and never read.
    EXPECT_FALSE(link.Send(flood.data(), flood.size(), 100));
    EXPECT_TRUE(link.IsConnected()) << "reconnected for the second attempt";
}

TEST(SerialCommTest, MissingPortFailsToConnect)
{
    SerialLineSettings settings;
    settings.portName = "/dev/lansetup-no-such-port";
    SerialComm link(settings);
    EXPECT_FALSE(link.Connect());
    const uint8_t byte = 0;
    // Send fails when the port could not be opened.
    EXPECT_FALSE(link.Send(&byte, 1, 100));
}

} // namespace
