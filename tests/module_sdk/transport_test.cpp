// The three links against real peers made here: a pseudo-terminal, a loopback
// TCP listener and a multicast group inside a network namespace of its own.
#include "protocol/Exchange.h"
#include "private_network.h"
#include "pty_pair.h"
#include "serial_params.h"
#include "transport/CConnectCom.h"
#include "transport/CSocketLink.h"

#include "api/LastError.h"
#include "platform/clock.h"
#include "platform/socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace radiocore;
using Bytes = std::vector<uint8_t>;

namespace {

// Collects what the link reports through the byte callback.
struct CallbackLog {
    std::mutex mutex;
    std::vector<std::pair<Bytes, uint32_t>> entries;

    static CallbackLog& instance()
    {
        static CallbackLog log;
        return log;
    }
    static void record(const uint8_t* data, uint32_t length, uint32_t direction)
    {
        std::lock_guard<std::mutex> lock(instance().mutex);
        instance().entries.emplace_back(Bytes(data, data + length), direction);
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.clear();
    }
    // Waits until an entry in that direction holds these bytes.
    bool waitFor(const Bytes& bytes, uint32_t direction, int timeoutMs)
    {
        uint64_t end = platform::monotonicMs() + static_cast<uint64_t>(timeoutMs);
        while (platform::monotonicMs() < end) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                for (const auto& [data, dir] : entries)
                    if (data == bytes && dir == direction)
                        return true;
            }
            platform::sleepMs(2);
        }
        return false;
    }
};

ConnectParam serialParams(const std::string& path, int baud, int dataBits, int parity, int stopBits)
{
    return testsupport::serialConnectParam(path, 500, 20, baud, dataBits, parity, stopBits);
}

// Opens the link on the pseudo-terminal at 115200 8N1 with these read and
// quiet times (0: the usual ones).
void openOn(CConnectCom& link, testsupport::PtyPair& pty, int32_t timeoutMs, int32_t charTimeoutMs = 0)
{
    ConnectParam p = serialParams(pty.slavePath(), 115200, 8, QVWL_PARITY_NONE, QVWL_STOPBITS_ONE);
    if (timeoutMs)
        p.serial.timeoutMs = timeoutMs;
    if (charTimeoutMs)
        p.serial.charTimeoutMs = charTimeoutMs;
    ASSERT_EQ(link.Open(&p), 1);
}

Bytes readChunk(ICommunicate& link, uint32_t capacity, uint32_t timeoutMs)
{
    Bytes buf(capacity);
    uint32_t got = 0;
    EXPECT_EQ(link.Read(buf.data(), capacity, &got, timeoutMs), 1);
    buf.resize(got);
    return buf;
}

bool writeAll(ICommunicate& link, const Bytes& bytes)
{
    uint32_t written = 0;
    return link.Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written, 0) == 1 && written == bytes.size();
}

// A module that keeps sending the same bytes every `pauseMs` (at most `times`
// times) until the test is done with it.
class ChattyModule {
public:
    ChattyModule(testsupport::PtyPair& pty, Bytes bytes, int times, uint32_t pauseMs)
        : m_thread([this, &pty, bytes = std::move(bytes), times, pauseMs] {
            for (int i = 0; i < times && m_talking; ++i) {
                pty.writeMaster(bytes);
                platform::sleepMs(pauseMs);
            }
        })
    {
    }
    ~ChattyModule() { stop(); }
    void stop()
    {
        m_talking = false;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_talking { true };
    std::thread m_thread;
};

class SerialLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pty.ok());
        CallbackLog::instance().clear();
        ASSERT_EQ(m_link.Open(&m_params), 1);
        m_link.SetCallback(&CallbackLog::record);
    }

    // Sends bytes from the device side and waits until the link has queued them
    // as one chunk (the callback fires right after queuing).
    void deviceSends(const Bytes& bytes)
    {
        ASSERT_TRUE(m_pty.writeMaster(bytes));
        ASSERT_TRUE(CallbackLog::instance().waitFor(bytes, 0, 2000));
    }

    testsupport::PtyPair m_pty;
    ConnectParam m_params = serialParams(m_pty.slavePath(), 115200, 8, QVWL_PARITY_NONE, QVWL_STOPBITS_ONE);
    CConnectCom m_link;
};

} // namespace

TEST(SerialLink, OpensAtEveryLineSetting)
{
    struct Case {
        int baud, dataBits, parity, stopBits;
        speed_t speed;
        bool odd, stick, twoStops;
    };
    const Case cases[] = {
        { 9600, 8, QVWL_PARITY_NONE, QVWL_STOPBITS_ONE, B9600, false, false, false },
        { 19200, 7, QVWL_PARITY_EVEN, QVWL_STOPBITS_TWO, B19200, false, false, true },
        { 115200, 8, QVWL_PARITY_ODD, QVWL_STOPBITS_ONE, B115200, true, false, false },
        { 38400, 5, QVWL_PARITY_MARK, QVWL_STOPBITS_ONE_HALF, B38400, true, true, true },
        { 57600, 6, QVWL_PARITY_SPACE, QVWL_STOPBITS_ONE, B57600, false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        testsupport::PtyPair pty;
        ConnectParam p = serialParams(pty.slavePath(), c.baud, c.dataBits, c.parity, c.stopBits);
        CConnectCom link;
        ASSERT_EQ(link.Open(&p), 1);
        EXPECT_EQ(link.IsOpen(), 1);
        EXPECT_EQ(link.DefaultTimeoutMs(), 500u);
        termios tio {};
        ASSERT_EQ(tcgetattr(pty.slaveFd(), &tio), 0);
        // The pseudo-terminal driver forces eight data bits without parity; what
        // it keeps must be as asked.
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStops);
        EXPECT_EQ((tio.c_cflag & CMSPAR) != 0, c.stick);
        EXPECT_EQ((tio.c_cflag & PARODD) != 0, c.odd);
        EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(cfgetospeed(&tio), c.speed);
        link.Close();
        EXPECT_EQ(link.IsOpen(), 0);
    }
}

TEST(SerialLink, OpensAtARateOutsideTheClassicTable)
{
    testsupport::PtyPair pty;
    ConnectParam p = serialParams(pty.slavePath(), 250000, 8, QVWL_PARITY_NONE, QVWL_STOPBITS_ONE);
    CConnectCom link;
    EXPECT_EQ(link.Open(&p), 1);
}

TEST(SerialLink, RefusesMissingPortsAndBadSettings)
{
    testsupport::PtyPair pty;
    const ConnectParam bad[] = {
        serialParams("/dev/no-such-port-here", 9600, 8, 0, 0),
        serialParams("", 9600, 8, 0, 0),
        serialParams(pty.slavePath(), 9600, 9, 0, 0),
        serialParams(pty.slavePath(), 9600, 8, 5, 0),
        serialParams(pty.slavePath(), 9600, 8, 0, 3),
        serialParams(pty.slavePath(), 0, 8, 0, 0),
    };
    for (const ConnectParam& p : bad) {
        CConnectCom link;
        EXPECT_EQ(link.Open(&p), 0);
        EXPECT_EQ(link.IsOpen(), 0);
    }
}

TEST(SerialLink, PortNamesWithoutAFolderLiveInDev)
{
    const char16_t name[32] = u"ttyUSB0";
    EXPECT_EQ(CConnectCom::devicePath(name, 32), "/dev/ttyUSB0");
    const char16_t path[32] = u"/tmp/radio0";
    EXPECT_EQ(CConnectCom::devicePath(path, 32), "/tmp/radio0");
    char16_t full[32];
    std::fill(std::begin(full), std::end(full), u'a'); // no terminator at all
    EXPECT_EQ(CConnectCom::devicePath(full, 32), "/dev/" + std::string(32, 'a'));
}

TEST_F(SerialLinkTest, WriteReachesTheDeviceAndIsReported)
{
    const Bytes frame = { 0xAB, 0xBC, 0xCD, 0xD1, 0xAA };
    ASSERT_TRUE(writeAll(m_link, frame));
    EXPECT_EQ(m_pty.readMaster(frame.size(), 2000), frame);
    EXPECT_TRUE(CallbackLog::instance().waitFor(frame, 1, 100));
}

TEST_F(SerialLinkTest, BackToBackWritesAllReachTheDevice)
{
    // Data in the clear followed at once by a command: neither may be dropped.
    const Bytes data = { 1, 2, 3 };
    const Bytes frame = { 0xDE, 0xDF, 0xEF, 0xD2, 0x00, 0x01 };
    ASSERT_TRUE(writeAll(m_link, data));
    ASSERT_TRUE(writeAll(m_link, frame));
    Bytes expected = data;
    expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(m_pty.readMaster(expected.size(), 2000), expected);
}

TEST_F(SerialLinkTest, ReadEdgeCases)
{
    // Timeout 0: nothing is looked at.
    deviceSends({ 1, 2, 3, 4, 5 });
    EXPECT_TRUE(readChunk(m_link, 16, 0).empty());
    // Capacity 1 takes single bytes off the head of the chunk.
    EXPECT_EQ(readChunk(m_link, 1, 100), Bytes { 1 });
    EXPECT_EQ(readChunk(m_link, 1, 100), Bytes { 2 });
    EXPECT_EQ(readChunk(m_link, 16, 100), (Bytes { 3, 4, 5 }));
    // A smaller capacity drops the rest of the chunk.
    deviceSends({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 });
    EXPECT_EQ(readChunk(m_link, 4, 100), (Bytes { 0, 1, 2, 3 }));
    EXPECT_TRUE(readChunk(m_link, 16, 50).empty());
}

TEST_F(SerialLinkTest, WriteDiscardsEverythingQueuedBefore)
{
    deviceSends({ 7, 7, 7 });
    ASSERT_TRUE(writeAll(m_link, { 1 }));
    EXPECT_TRUE(readChunk(m_link, 16, 50).empty());
}

TEST_F(SerialLinkTest, QueueKeepsTheNewestHundredChunks)
{
    for (int i = 0; i <= 100; ++i)
        deviceSends({ static_cast<uint8_t>(i), 0xEE });
    EXPECT_EQ(readChunk(m_link, 16, 100), (Bytes { 1, 0xEE }));
}

TEST(SerialLink, SingleByteReadsDoNotWaitForTheEndOfAChunk)
{
    // A chunk ends only after a long quiet time: a single-byte read that waited
    // for its end would come back empty.
    testsupport::PtyPair pty;
    CConnectCom link;
    openOn(link, pty, 10000, 10000);
    ASSERT_TRUE(pty.writeMaster({ 0x06, 0x15 }));
    EXPECT_EQ(readChunk(link, 1, 5000), Bytes { 0x06 });
    EXPECT_EQ(readChunk(link, 1, 5000), Bytes { 0x15 });
    // A whole-chunk read still waits for the chunk to end.
    ASSERT_TRUE(pty.writeMaster({ 0x07 }));
    EXPECT_TRUE(readChunk(link, 16, 100).empty());
}

TEST(SerialLink, ALineThatNeverGoesQuietIsStillDelivered)
{
    // A module streaming with shorter pauses than the quiet time: its bytes must
    // reach reads and the callback while the stream goes on, not only after it.
    testsupport::PtyPair pty;
    CConnectCom link;
    openOn(link, pty, 200, 50);
    ChattyModule device(pty, { 0x55, 0xAA, 0x55, 0xAA }, 1000, 5);
    Bytes first = readChunk(link, 4096, 1500);
    device.stop();
    EXPECT_FALSE(first.empty());
}

TEST(SerialExchange, ReReadingGivesUpWhileAModuleKeepsTalking)
{
    // Chatter that is never the awaited reply, each piece well within the reply
    // time-out: the exchange must still end, with nothing.
    testsupport::PtyPair pty;
    CConnectCom link;
    openOn(link, pty, 200);
    // The chatter goes on until the test ends: the exchange returning at all
    // shows it gave up (the bound only catches a window far too long).
    ChattyModule device(pty, { 0xA5, 0x03, 0xEE, 0x5A }, 1000000, 50);
    uint64_t start = platform::monotonicMs();
    auto reply = Exchange(&link).readUntil(1024, 200, [](const Bytes&) { return false; });
    uint64_t elapsed = platform::monotonicMs() - start;
    device.stop();
    EXPECT_FALSE(reply);
    EXPECT_LT(elapsed, 10000u);
}

TEST_F(SerialLinkTest, AReplyFollowingAWriteAtOnceIsKept)
{
    // The device answers the moment the request is in: nothing of the answer may
    // be lost to the write's clearing of the queue.
    std::thread device([this] {
        if (m_pty.readMaster(1, 2000).size() == 1)
            m_pty.writeMaster({ 0x06 });
    });
    ASSERT_TRUE(writeAll(m_link, { 0x43 }));
    EXPECT_EQ(readChunk(m_link, 1, 2000), Bytes { 0x06 });
    device.join();
}

TEST_F(SerialLinkTest, ClosedLinkFailsWithNotConnected)
{
    m_link.Close();
    EXPECT_EQ(m_link.IsOpen(), 0);
    setLastError(0);
    uint8_t buf[4];
    uint32_t got = 99;
    EXPECT_EQ(m_link.Read(buf, 4, &got, 10), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(lastError(), QVWL_ERR_DEV_NOT_CONNECT);
    setLastError(0);
    uint32_t written = 0;
    EXPECT_EQ(m_link.Write(buf, 1, &written, 0), 0);
    EXPECT_EQ(lastError(), QVWL_ERR_DEV_NOT_CONNECT);
}

TEST(SerialLink, CloseIsPromptWhileTheReaderWaits)
{
    // The reader waits up to a minute for data: Close must not wait it out.
    testsupport::PtyPair pty;
    CConnectCom link;
    openOn(link, pty, 60000);
    uint64_t start = platform::monotonicMs();
    link.Close();
    EXPECT_LT(platform::monotonicMs() - start, 20000u);
}

namespace {

class TcpPeer {
public:
    TcpPeer()
    {
        m_listener = platform::Socket(::socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in addr {};
        platform::makeAddress("127.0.0.1", 0, &addr);
        ::bind(m_listener.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        ::listen(m_listener.fd(), 1);
        socklen_t len = sizeof(addr);
        getsockname(m_listener.fd(), reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    uint16_t port() const { return m_port; }
    bool accept()
    {
        if (platform::waitReadable(m_listener.fd(), 2000) != 1)
            return false;
        m_conn = platform::Socket(::accept(m_listener.fd(), nullptr, nullptr));
        return m_conn.valid();
    }
    void send(const Bytes& b) { platform::sendNoSignal(m_conn.fd(), b.data(), b.size()); }
    Bytes receive(size_t n)
    {
        Bytes out(n);
        size_t got = 0;
        while (got < n && platform::waitReadable(m_conn.fd(), 2000) == 1) {
            ssize_t r = ::recv(m_conn.fd(), out.data() + got, n - got, 0);
            if (r <= 0)
                break;
            got += static_cast<size_t>(r);
        }
        out.resize(got);
        return out;
    }
    void hangUp() { m_conn.close(); }
    // A small receive window, set before the link connects, so a peer that stops
    // reading soon holds the link's sends up.
    void shrinkReceiveWindow()
    {
        int size = 4096;
        setsockopt(m_listener.fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    }

private:
    platform::Socket m_listener, m_conn;
    uint16_t m_port = 0;
};

ConnectParam netParams(
    int type, const std::string& remote, uint16_t port, const std::string& local = "", uint16_t localPort = 0)
{
    ConnectParam p {};
    p.type = type;
    std::snprintf(p.net.remoteIp, sizeof(p.net.remoteIp), "%s", remote.c_str());
    std::snprintf(p.net.localIp, sizeof(p.net.localIp), "%s", local.c_str());
    p.net.remotePort = port;
    p.net.localPort = localPort;
    p.net.timeoutMs = 700;
    return p;
}

} // namespace

TEST(TcpLink, ExchangesBytesWithAListener)
{
    TcpPeer peer;
    CallbackLog::instance().clear();
    CConnectTcpClient link;
    ConnectParam p = netParams(QVWL_LINK_TCP, "127.0.0.1", peer.port());
    ASSERT_EQ(link.Open(&p), 1);
    ASSERT_TRUE(peer.accept());
    link.SetCallback(&CallbackLog::record);
    EXPECT_EQ(link.DefaultTimeoutMs(), 700u);

    ASSERT_TRUE(writeAll(link, { 0xDE, 0xDF, 0xEF, 0xD2 }));
    EXPECT_EQ(peer.receive(4), (Bytes { 0xDE, 0xDF, 0xEF, 0xD2 }));
    EXPECT_TRUE(CallbackLog::instance().waitFor({ 0xDE, 0xDF, 0xEF, 0xD2 }, 1, 100));

    peer.send({ 0xA5, 0x01, 0x5A });
    EXPECT_EQ(readChunk(link, 64, 2000), (Bytes { 0xA5, 0x01, 0x5A }));
    EXPECT_TRUE(CallbackLog::instance().waitFor({ 0xA5, 0x01, 0x5A }, 0, 100));
}

// A byte callback that takes its time over written bytes: it returns only once
// the answer to them has been received (as a busy terminal might).
void recordSlowly(const uint8_t* data, uint32_t length, uint32_t direction)
{
    CallbackLog::record(data, length, direction);
    if (direction == 1)
        CallbackLog::instance().waitFor({ 0x06 }, 0, 2000);
}

TEST(TcpLink, AnAnswerThatComesWhileTheWriteIsReportedIsKept)
{
    TcpPeer peer;
    CallbackLog::instance().clear();
    CConnectTcpClient link;
    ConnectParam p = netParams(QVWL_LINK_TCP, "127.0.0.1", peer.port());
    ASSERT_EQ(link.Open(&p), 1);
    ASSERT_TRUE(peer.accept());
    link.SetCallback(&recordSlowly);
    std::thread gateway([&] {
        if (peer.receive(1).size() == 1)
            peer.send({ 0x06 });
    });
    ASSERT_TRUE(writeAll(link, { 0x43 }));
    EXPECT_EQ(readChunk(link, 16, 1000), Bytes { 0x06 });
    gateway.join();
}

TEST(TcpLink, SendingToAClosedPeerFailsWithoutSignal)
{
    TcpPeer peer;
    CConnectTcpClient link;
    ConnectParam p = netParams(QVWL_LINK_TCP, "127.0.0.1", peer.port());
    ASSERT_EQ(link.Open(&p), 1);
    ASSERT_TRUE(peer.accept());
    peer.hangUp();
    // The first send may still be accepted by the kernel; a later one must fail
    // with an error, not kill the process with SIGPIPE.
    bool failed = false;
    for (int i = 0; i < 50 && !failed; ++i) {
        failed = !writeAll(link, { 1, 2, 3 });
        platform::sleepMs(5);
    }
    EXPECT_TRUE(failed);
}

TEST(TcpLink, SendingToAPeerThatStopsReadingGivesUp)
{
    TcpPeer peer;
    peer.shrinkReceiveWindow();
    CConnectTcpClient link;
    ConnectParam p = netParams(QVWL_LINK_TCP, "127.0.0.1", peer.port());
    ASSERT_EQ(link.Open(&p), 1);
    ASSERT_TRUE(peer.accept());
    std::atomic<bool> done { false };
    std::atomic<int> result { -1 };
    std::thread writer([&] {
        result = writeAll(link, Bytes(16 << 20, 0x55)) ? 1 : 0;
        done = true;
    });
    uint64_t start = platform::monotonicMs();
    while (!done && platform::monotonicMs() - start < 8000)
        platform::sleepMs(10);
    bool gaveUp = done;
    peer.hangUp(); // frees a send that is still stuck
    writer.join();
    EXPECT_TRUE(gaveUp);
    EXPECT_EQ(result, 0);
}

TEST(TcpLink, RefusedOrUnparsableAddressesFail)
{
    TcpPeer peer;
    uint16_t closedPort = peer.port();
    {
        TcpPeer gone;
    }
    const ConnectParam bad[] = {
        netParams(QVWL_LINK_TCP, "127.0.0.1", 1),
        netParams(QVWL_LINK_TCP, "not-an-address", closedPort),
        netParams(QVWL_LINK_TCP, "", closedPort),
        netParams(QVWL_LINK_TCP, "127.0.0.1", closedPort, "10.255.255.1"),
    };
    for (const ConnectParam& p : bad) {
        CConnectTcpClient link;
        EXPECT_EQ(link.Open(&p), 0) << p.net.remoteIp;
        EXPECT_EQ(link.IsOpen(), 0);
    }
}

TEST(UdpLink, SendsToAndHearsTheGroupOnLoopback)
{
    std::string why;
    if (!testsupport::enterPrivateNetwork(&why))
        GTEST_SKIP() << why;
    const char* group = "239.255.77.1";
    // A peer that has joined the group on loopback, like a gateway would.
    platform::Socket peer(::socket(AF_INET, SOCK_DGRAM, 0));
    int on = 1;
    setsockopt(peer.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in any {};
    platform::makeAddress("", 0, &any);
    ASSERT_EQ(::bind(peer.fd(), reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
    socklen_t len = sizeof(any);
    getsockname(peer.fd(), reinterpret_cast<sockaddr*>(&any), &len);
    uint16_t peerPort = ntohs(any.sin_port);
    ip_mreq m {};
    inet_pton(AF_INET, group, &m.imr_multiaddr);
    inet_pton(AF_INET, "127.0.0.1", &m.imr_interface);
    ASSERT_EQ(setsockopt(peer.fd(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof(m)), 0);
    in_addr lo {};
    inet_pton(AF_INET, "127.0.0.1", &lo);
    setsockopt(peer.fd(), IPPROTO_IP, IP_MULTICAST_IF, &lo, sizeof(lo));

    CallbackLog::instance().clear();
    CConnectUdp link;
    uint16_t linkPort = static_cast<uint16_t>(peerPort + 1);
    ConnectParam p = netParams(QVWL_LINK_UDP, group, peerPort, "127.0.0.1", linkPort);
    ASSERT_EQ(link.Open(&p), 1);
    link.SetCallback(&CallbackLog::record);

    ASSERT_TRUE(writeAll(link, { 0xAB, 0xBC, 0xCD, 0xD1, 0xAA }));
    ASSERT_EQ(platform::waitReadable(peer.fd(), 2000), 1);
    uint8_t buf[64];
    sockaddr_in from {};
    socklen_t fromLen = sizeof(from);
    ssize_t n = ::recvfrom(peer.fd(), buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    EXPECT_EQ(Bytes(buf, buf + std::max<ssize_t>(n, 0)), (Bytes { 0xAB, 0xBC, 0xCD, 0xD1, 0xAA }));

    // The answer goes to the group, on the link's port.
    sockaddr_in to {};
    platform::makeAddress(group, linkPort, &to);
    const uint8_t reply[] = { 0xAB, 0xBC, 0xCD, 0xD1, 0x55 };
    ASSERT_EQ(::sendto(peer.fd(), reply, sizeof(reply), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
        static_cast<ssize_t>(sizeof(reply)));
    EXPECT_EQ(readChunk(link, 64, 2000), Bytes(reply, reply + sizeof(reply)));
    EXPECT_TRUE(CallbackLog::instance().waitFor(Bytes(reply, reply + sizeof(reply)), 0, 100));
}

TEST(UdpLink, ANonGroupAddressIsRefused)
{
    CConnectUdp link;
    ConnectParam p = netParams(QVWL_LINK_UDP, "127.0.0.1", 9000);
    EXPECT_EQ(link.Open(&p), 0);
    EXPECT_EQ(link.IsOpen(), 0);
}
