// Connecting through the exports and the raw byte functions, against a
// pseudo-terminal the test plays the module on.
#include "RadioCore.h"
#include "pty_pair.h"
#include "serial_params.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

// Guards g_seen, because the callback that fills it runs on the library's reader thread while the
// test thread polls and checks the list.
std::mutex g_seenMutex;
// Each entry is a copy of the bytes passed to the callback together with its direction value; the
// tests expect 1 for bytes written and 0 for bytes received.
std::vector<std::pair<Bytes, uint32_t>> g_seen;

// Registered through QVWL_RegisterRWCb; it copies the buffer into a new Bytes, so the entry stays
// valid after the callback returns.
void recordBytes(const uint8_t* data, uint32_t length, uint32_t direction)
{
    std::lock_guard<std::mutex> lock(g_seenMutex);
    g_seen.emplace_back(Bytes(data, data + length), direction);
}

// Taken under the lock so the polling loop reads a size that no concurrent append is changing.
size_t seenCount()
{
    std::lock_guard<std::mutex> lock(g_seenMutex);
    return g_seen.size();
}

// Builds the serial connection record for a device path with the same fixed settings for every
// test here, including the deliberately missing path in the failed-connect test.
ConnectParam serialTo(const std::string& path)
{
    return testsupport::serialConnectParam(path, 300, 10);
}

// Each test starts connected to the slave side of a fresh pseudo-terminal pair while the test
// plays the module on the master side; TearDown disconnects so the next test's connect starts from
// a closed link.
class OverPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pty.ok());
        ConnectParam p = serialTo(m_pty.slavePath());
        ASSERT_EQ(QVWL_ConnectDev(&p), 1);
        ASSERT_EQ(QVWL_IsConnected(), 1);
        // Cleared after the connect, so each test's checks see only what its own calls recorded
        // and nothing left by earlier tests.
        std::lock_guard<std::mutex> lock(g_seenMutex);
        g_seen.clear();
    }
    void TearDown() override { QVWL_DisConnectDev(); }

    testsupport::PtyPair m_pty;
};

} // namespace

TEST_F(OverPty, RawWriteAndReadWithTheCallback)
{
    // Registered before any traffic, so both the write and the following read are recorded.
    ASSERT_EQ(QVWL_RegisterRWCb(&recordBytes), 1);
    const uint8_t out[] = { 0x7E, 0x00, 0x17 };
    uint32_t written = 0;
    ASSERT_EQ(QVWL_Write(out, 3, &written, 100), 1);
    EXPECT_EQ(written, 3u);
    // The master side must receive exactly the three bytes written, within one second.
    EXPECT_EQ(m_pty.readMaster(3, 1000), Bytes(out, out + 3));

    // Plays the module's answer; the Read below must deliver all four bytes in one call with its
    // 1000 ms time-out.
    ASSERT_TRUE(m_pty.writeMaster({ 0xA5, 0x02, 0x00, 0x5A }));
    uint8_t in[16];
    uint32_t got = 0;
    ASSERT_EQ(QVWL_Read(in, sizeof(in), &got, 1000), 1);
    EXPECT_EQ(Bytes(in, in + got), (Bytes { 0xA5, 0x02, 0x00, 0x5A }));

    // The callback for received bytes runs on the reader thread right after
    // the chunk is queued, so it may come a moment after Read returned.
    for (int i = 0; i < 500 && seenCount() < 2; ++i)
        platform::sleepMs(2);
    std::lock_guard<std::mutex> lock(g_seenMutex);
    // One entry per direction: the write recorded with direction 1 first, then the received chunk
    // with 0; the lock guard releases the mutex even if the ASSERT returns early.
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0], std::make_pair(Bytes(out, out + 3), 1u));
    EXPECT_EQ(g_seen[1], std::make_pair((Bytes { 0xA5, 0x02, 0x00, 0x5A }), 0u));
}

// Each case starts a peer on the master side that reads the five bytes and either echoes them,
// echoes them with the last byte inverted (0x55 becomes 0xAA), or stays silent; only the identical
// echo may make QVWL_LoopbackTest return 1.
TEST_F(OverPty, LoopbackTestComparesTheEcho)
{
    struct Case {
        const char* name;
        bool echo;
        bool corrupt;
        int expected;
    };
    const Case cases[] = {
        { "faithful echo", true, false, 1 },
        { "corrupted echo", true, true, 0 },
        { "no echo", false, false, 0 },
    };
    const Bytes data = { 0x11, 0x22, 0x33, 0x44, 0x55 };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The peer captures the case and the data by reference; joining before the next iteration
        // keeps them alive and stops two peers from reading the master at once.
        std::thread peer([&] {
            // If nothing arrives within 1000 ms the result is empty, which the check below keeps
            // away from back().
            Bytes got = m_pty.readMaster(data.size(), 1000);
            if (c.corrupt && !got.empty())
                got.back() ^= 0xFF;
            if (c.echo)
                m_pty.writeMaster(got);
        });
        // With no echo the call waits out its 300 ms time-out and reports 0.
        EXPECT_EQ(QVWL_LoopbackTest(data.data(), static_cast<uint32_t>(data.size()), 300), c.expected);
        peer.join();
    }
}

// After QVWL_DisConnectDev, device calls and raw reads fail as not connected, yet the link object
// still accepts a callback, unlike the ConnectRecord test where no link exists; TearDown then
// disconnects a second time.
TEST_F(OverPty, DisconnectClosesTheLinkButKeepsIt)
{
    ASSERT_EQ(QVWL_DisConnectDev(), 1);
    EXPECT_EQ(QVWL_IsConnected(), 0);
    EXPECT_EQ(QVWL_LoadInfo(1), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_NOT_CONNECT);
    uint8_t b[4];
    uint32_t got = 0;
    EXPECT_EQ(QVWL_Read(b, 4, &got, 10), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_NOT_CONNECT);
    // The closed link still takes a callback.
    EXPECT_EQ(QVWL_RegisterRWCb(&recordBytes), 1);
}

// The error left by the lookup is a different code, so the check below proves ConnectDev itself
// set QVWL_ERR_DEV_NOT_CONNECT; the unopened link replaces the fixture's open one, still takes a
// callback, and device calls fail as not connected.
TEST_F(OverPty, AFailedConnectLeavesAnUnopenedLink)
{
    PropertyItem item;
    ASSERT_EQ(QVWL_GetPropertyById(1, 9999, &item), 0); // leaves error 8
    ConnectParam p = serialTo("/dev/does-not-exist-0");
    EXPECT_EQ(QVWL_ConnectDev(&p), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_NOT_CONNECT);
    EXPECT_EQ(QVWL_IsConnected(), 0);
    EXPECT_EQ(QVWL_RegisterRWCb(&recordBytes), 1);
    EXPECT_EQ(QVWL_ResetDev(1), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_NOT_CONNECT);
}

// The link is open, so the unknown handle 4242 is what fails, with QVWL_ERR_DEV_NOT_EXIST; these
// two calls report failure as -1 rather than 0.
TEST_F(OverPty, ConnectedChecksComeBeforeHandleChecks)
{
    NearNetworkInfo info {};
    EXPECT_EQ(QVWL_GetNearNetworkByIndex(4242, 0, &info), -1);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_NOT_EXIST);
    EXPECT_EQ(QVWL_SearchNearNetwork(4242, 1, 1), -1);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_NOT_EXIST);
    // Loading needs only the link and the handle.
    EXPECT_EQ(QVWL_SubmitInfo(1), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_NOT_LOADED);
}

// Each case first leaves a different error code, so matching QVWL_ERR_BAD_ARGUMENT proves the call
// itself set it; the lambdas take the shared buffers as parameters because only captureless
// lambdas convert to the function pointer type.
TEST_F(OverPty, MissingRecordsAndBuffersAreRefusedWithTheirReason)
{
    uint8_t data[4] = { 1, 2, 3, 4 };
    uint32_t count = 0;
    int flag = 0;
    struct Case {
        const char* name;
        int (*call)(uint8_t*, uint32_t*, int*);
    };
    const Case cases[] = {
        { "ConnectDev", [](uint8_t*, uint32_t*, int*) { return QVWL_ConnectDev(nullptr); } },
        { "Read", [](uint8_t*, uint32_t* n, int*) { return QVWL_Read(nullptr, 4, n, 10); } },
        { "Write", [](uint8_t*, uint32_t* n, int*) { return QVWL_Write(nullptr, 4, n, 10); } },
        { "LoopbackTest of nothing", [](uint8_t* d, uint32_t*, int*) { return QVWL_LoopbackTest(d, 0, 10); } },
        { "GetPropertyByIndex", [](uint8_t*, uint32_t*, int*) { return QVWL_GetPropertyByIndex(11, 0, nullptr); } },
        { "GetPropertyById", [](uint8_t*, uint32_t*, int*) { return QVWL_GetPropertyById(11, 2, nullptr); } },
        { "GetLogined", [](uint8_t*, uint32_t*, int*) { return QVWL_GetLogined(1, nullptr); } },
        { "GetNearNetworkByIndex",
            [](uint8_t*, uint32_t*, int*) { return QVWL_GetNearNetworkByIndex(1, 0, nullptr); } },
        { "SetDeviceSecretKey", [](uint8_t*, uint32_t*, int*) { return QVWL_SetDeviceSecretKey(1, nullptr); } },
        { "GetDeviceSecretKey", [](uint8_t*, uint32_t*, int*) { return QVWL_GetDeviceSecretKey(1, nullptr); } },
        { "DetectRouteTable", [](uint8_t*, uint32_t*, int*) { return QVWL_DetectRouteTable(1, 5, nullptr); } },
        { "SetRouteTable", [](uint8_t*, uint32_t*, int*) { return QVWL_SetRouteTable(1, 5, nullptr); } },
        { "SendUnicast", [](uint8_t*, uint32_t*, int*) { return QVWL_SendUnicast(1, 5, nullptr, 3); } },
        { "SendBroadcast", [](uint8_t*, uint32_t*, int*) { return QVWL_SendBroadcast(1, nullptr, 3); } },
        { "Topology without count",
            [](uint8_t*, uint32_t*, int*) { return QVWL_SearchTopologyByBroadcast(nullptr, 0, 10, nullptr); } },
        { "Topology by address",
            [](uint8_t*, uint32_t*, int* f) { return QVWL_SearchTopologyByAddr(5, nullptr, 10, f); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyItem item;
        ASSERT_EQ(QVWL_GetPropertyById(1, 9999, &item), 0); // leaves error 8
        // Every case must fail with 0, whether the refused pointer is a record, a buffer, or a
        // zero length for the loopback.
        EXPECT_EQ(c.call(data, &count, &flag), 0);
        EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_BAD_ARGUMENT);
    }
    // Nothing reached the module.
    EXPECT_TRUE(m_pty.readMaster(1, 100).empty());
    // With a null path and callback the result is still QVWL_ERR_NOT_LOADED, not a bad argument.
    EXPECT_EQ(QVWL_UpgradeDev(1, nullptr, nullptr), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_NOT_LOADED); // the loaded check comes first
}

// No fixture here, so no pseudo-terminal; each unsupported type is refused and, unlike a failed
// serial connect, leaves no link, so even RegisterRWCb fails as not connected.
TEST(ConnectRecord, UnknownLinkTypesLeaveNoLink)
{
    for (int type : { 0, 4, -1 }) {
        ConnectParam p {};
        p.type = type;
        PropertyItem item;
        ASSERT_EQ(QVWL_GetPropertyById(1, 9999, &item), 0); // leaves error 8
        EXPECT_EQ(QVWL_ConnectDev(&p), 0);
        EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_NOT_CONNECT);
        EXPECT_EQ(QVWL_IsConnected(), 0);
        EXPECT_EQ(QVWL_RegisterRWCb(&recordBytes), 0);
        EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_NOT_CONNECT);
    }
    // Without any link, the raw byte functions say so too.
    uint8_t b[4] = {};
    uint32_t n = 0;
    // The unary plus turns each captureless lambda into a plain function pointer, giving the
    // initializer list a single element type.
    for (int (*call)(uint8_t*, uint32_t*) : { +[](uint8_t*d, uint32_t*c) { return QVWL_Read(d, 4, c, 10); },
             +[](uint8_t*d, uint32_t*c) { return QVWL_Write(d, 4, c, 10); } }) {
        PropertyItem item;
        ASSERT_EQ(QVWL_GetPropertyById(1, 9999, &item), 0);
        EXPECT_EQ(call(b, &n), 0);
        EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_NOT_CONNECT);
    }
}
