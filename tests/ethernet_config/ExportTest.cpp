// Through the shared library only, as a caller sees it.
#include "FakeUdpPeer.h"
#include "LanSetup.h"

#include "exported_symbols.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

namespace {

using lansetuptest::FakeUdpPeer;

// The MAC every fake stream search reply in this file carries.
const uint8_t kMac[6] = { 0x02, 0x47, 0x53, 0x00, 0x05, 0x01 };

// A stream device answering the search on `address`.
FakeUdpPeer::Answer streamSearchAnswer(const char* address, uint8_t type = 37, int repeat = 1)
{
    // The dotted address becomes four bytes in network order. The reply is built once, and each
    // request gets `repeat` identical copies of it.
    std::vector<uint8_t> ip(4);
    inet_pton(AF_INET, address, ip.data());
    auto reply = lansetuptest::streamSearchReply(kMac, type, 20, ip.data(), 4196);
    return [reply, repeat](const FakeUdpPeer::Bytes&) { return std::vector<FakeUdpPeer::Bytes>(repeat, reply); };
}

// Empties the device list before and after every test and clears any bind address afterwards, so
// no list entry or socket binding carries into the next test.
class Exports : public testing::Test {
protected:
    void SetUp() override { NX_ClearDevice(); }
    void TearDown() override
    {
        NX_ClearDevice();
        NX_ExecCmd(NX_CMD_CLEAR_BIND_IP, nullptr, nullptr, nullptr, 0, 0, 0);
    }
};

TEST_F(Exports, RejectUnknownHandlesAndNullPointers)
{
    // `bogus` is a made-up handle, `stale` one that was already deleted, and `listed` the one
    // device left in the list.
    NX_HANDLE bogus = reinterpret_cast<NX_HANDLE>(0x1234);
    NX_HANDLE listed = NX_AddDevice(NX_TYPE_PLX_310_RL);
    NX_HANDLE stale = NX_AddDevice(NX_TYPE_BRIXA_C_V);
    ASSERT_NE(stale, nullptr);
    ASSERT_EQ(NX_DeleteDevice(stale), 0);
    PropertyRecord record {};
    ConnectParams params {};
    uint8_t image[4] = {};
    struct Case {
        const char* call;
        std::function<int(NX_HANDLE)> run;
        int expected;
        bool nullArgumentCase; // also checked with the listed handle
    } cases[] = {
        { "Connect", [&](NX_HANDLE h) { return NX_Connect(h, &params); }, 2, false },
        { "Connect null", [&](NX_HANDLE h) { return NX_Connect(h, nullptr); }, 2, true },
        { "Disonnect", [](NX_HANDLE h) { return NX_Disonnect(h); }, 2, false },
        { "IsConnected", [](NX_HANDLE h) { return NX_IsConnected(h); }, 0, false },
        { "LoadInfo", [](NX_HANDLE h) { return NX_LoadInfo(h); }, 2, false },
        { "GetProperty", [&](NX_HANDLE h) { return NX_GetProperty(h, "IP", &record); }, 2, false },
        { "GetProperty null name", [&](NX_HANDLE h) { return NX_GetProperty(h, nullptr, &record); }, 2, true },
        { "GetProperty null record", [](NX_HANDLE h) { return NX_GetProperty(h, "IP", nullptr); }, 2, true },
        { "SetProperty", [&](NX_HANDLE h) { return NX_SetProperty(h, &record); }, 2, false },
        { "SetProperty null", [](NX_HANDLE h) { return NX_SetProperty(h, nullptr); }, 2, true },
        { "SubmitInfo", [](NX_HANDLE h) { return NX_SubmitInfo(h, "pw"); }, 2, false },
        { "Reset", [](NX_HANDLE h) { return NX_Reset(h, nullptr); }, 2, false },
        { "FactoryReset", [](NX_HANDLE h) { return NX_FactoryReset(h, nullptr); }, 2, false },
        { "Upgrade", [&](NX_HANDLE h) { return NX_Upgrade(h, image, 4, nullptr, nullptr, 0); }, 2, false },
        { "DeleteDevice", [](NX_HANDLE h) { return NX_DeleteDevice(h); }, 2, false },
        { "ExecCmd", [](NX_HANDLE h) { return NX_ExecCmd(99, h, nullptr, nullptr, 0, 0, 0); }, 11, false },
        { "ExecCmd stop", [](NX_HANDLE h) { return NX_ExecCmd(NX_CMD_STOP, h, nullptr, nullptr, 0, 0, 0); }, 0, false },
        { "ExecCmd cloud login null", [](NX_HANDLE h) { return NX_ExecCmd(51, h, nullptr, nullptr, 0, 0, 0); }, 2,
            true },
    };
    // Every call gets the same expected result for the bogus, the stale and the null handle. This
    // includes 0 from IsConnected and the stop command, and 11 for the unknown command 99.
    for (const auto& c : cases) {
        for (NX_HANDLE handle : { bogus, stale, static_cast<NX_HANDLE>(nullptr) }) {
            EXPECT_EQ(c.run(handle), c.expected) << c.call << " handle " << handle;
        }
        // These cases show that a valid handle does not save a call that is given a null pointer.
        if (c.nullArgumentCase) {
            EXPECT_EQ(c.run(listed), c.expected) << c.call << " listed handle";
        }
    }
    // Only `listed` remains, so no call above added a device or deleted one, not even DeleteDevice
    // on a bad handle.
    EXPECT_EQ(NX_GetDeviceCount(), 1) << "nothing was added or removed";
}

TEST_F(Exports, ListAddAndDelete)
{
    EXPECT_EQ(NX_AddDevice(300), nullptr) << "300 is type 44, unknown";
    EXPECT_EQ(NX_AddDevice(0), nullptr);
    NX_HANDLE a = NX_AddDevice(NX_TYPE_BRIXA_2C_V);
    // Adding 256 to a type is still accepted, since only the low byte picks the class.
    NX_HANDLE b = NX_AddDevice(NX_TYPE_BEEGW_410D_V + 256);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(NX_GetDeviceCount(), 2);
    EXPECT_EQ(NX_GetDeviceAt(0), a);
    EXPECT_EQ(NX_GetDeviceAt(1), b);
    // An index past the end or below zero gives a null handle instead of failing.
    EXPECT_EQ(NX_GetDeviceAt(2), nullptr);
    EXPECT_EQ(NX_GetDeviceAt(-1), nullptr);
    PropertyRecord record {};
    ASSERT_EQ(NX_GetProperty(b, "DEV_TYPE", &record), 0);
    EXPECT_STREQ(record.value, "0") << "identity stays empty until a search fills it";
    // A stream device added by hand has no link at all.
    EXPECT_EQ(NX_IsConnected(a), 0);
    ConnectParams params {};
    EXPECT_EQ(NX_Connect(a, &params), 0) << "stream devices need no connect";
    // Without a search reply the device has nothing to talk to, and these calls answer 4.
    EXPECT_EQ(NX_LoadInfo(a), 4);
    EXPECT_EQ(NX_Reset(a, "x"), 4);
    EXPECT_EQ(NX_FactoryReset(b, "x"), 4);
    EXPECT_EQ(NX_IsConnected(b), 0) << "a failed factory reset leaves no link behind";
    EXPECT_EQ(NX_DeleteDevice(a), 0);
    // Deleting the same handle twice gives 2, the result for a stale handle, and `b` moves down to
    // index 0.
    EXPECT_EQ(NX_DeleteDevice(a), 2);
    EXPECT_EQ(NX_GetDeviceAt(0), b);
}

TEST_F(Exports, PropertyRecordsAreBounded)
{
    NX_HANDLE device = NX_AddDevice(NX_TYPE_PLX_310_RA);
    // Unterminated fields: the library must stop at the field ends.
    PropertyRecord record;
    // Every byte is 'A', including the places a terminator would go, so nothing ends either field.
    std::memset(&record, 'A', sizeof(record));
    EXPECT_EQ(NX_SetProperty(device, &record), 0);
    // The name may be the record's own name field.
    std::strcpy(record.name, "TCP_CFG_PORT");
    // The name passed in and the record written overlap. The lookup must still find the name and
    // write the result back intact. The port reads 0 because no search filled it.
    ASSERT_EQ(NX_GetProperty(device, record.name, &record), 0);
    EXPECT_STREQ(record.name, "TCP_CFG_PORT");
    EXPECT_STREQ(record.value, "0");
    std::strcpy(record.name, "NO_SUCH_NAME");
    // An unknown name gives 8, the same code the device model leaves in lastError.
    EXPECT_EQ(NX_GetProperty(device, record.name, &record), 8);
}

TEST_F(Exports, LongValuesAreCutTo511Characters)
{
    std::string name(600, 'n');
    // A 600-character device name inside a JSON search reply. DevType 96 is the code the factory
    // maps to BRIXAFDN.
    std::string json = R"({"DevType":96,"IP":"127.0.5.3","MAC":"02:47:53:00:05:03","DevName":")" + name + "\"}";
    auto reply = lansetuptest::jsonSearchReply(json);
    FakeUdpPeer peer(
        "127.0.5.3", 8800, [&](const FakeUdpPeer::Bytes&) { return std::vector<FakeUdpPeer::Bytes> { reply }; });
    ASSERT_TRUE(peer.ok());
    // The first argument is the search time-out in milliseconds, and the search goes only to this
    // address.
    ASSERT_EQ(NX_SearchDevice(300, "127.0.5.3"), 0);
    ASSERT_EQ(NX_GetDeviceCount(), 1);
    PropertyRecord record;
    // The 'x' fill makes a missing terminator show up as a longer strlen.
    std::memset(&record, 'x', sizeof(record));
    ASSERT_EQ(NX_GetProperty(NX_GetDeviceAt(0), "NAME", &record), 0);
    // 511 characters plus a terminator fill the value field.
    EXPECT_EQ(std::strlen(record.value), 511u);
    EXPECT_EQ(std::string(record.value), name.substr(0, 511));
    // A peer that answers every request with its search reply: a clear answer, not a hang.
    EXPECT_EQ(NX_LoadInfo(NX_GetDeviceAt(0)), NX_RESULT_RESPONSE_FAILED);
}

TEST_F(Exports, SearchListsEachDeviceOnceAndWaitsTheWholeTimeOut)
{
    // This peer answers each search with two identical replies.
    FakeUdpPeer twice("127.0.5.4", 8800, streamSearchAnswer("127.0.5.4", 37, 2));
    ASSERT_TRUE(twice.ok());
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(NX_SearchDevice(400, "127.0.5.4"), 0);
    auto elapsed = std::chrono::steady_clock::now() - start;
    // The search keeps listening for the whole 400 ms after the replies arrive, but ends well
    // before 1500 ms.
    EXPECT_GE(elapsed, std::chrono::milliseconds(400));
    EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
    EXPECT_EQ(NX_GetDeviceCount(), 1) << "answered twice, listed once";
    NX_HANDLE first = NX_GetDeviceAt(0);
    // A second search that finds the same type, MAC and IP adds nothing and keeps the same handle
    // and link.
    ASSERT_EQ(NX_SearchDevice(100, "127.0.5.4"), 0);
    EXPECT_EQ(NX_GetDeviceCount(), 1) << "already listed";
    EXPECT_EQ(NX_GetDeviceAt(0), first);
    EXPECT_EQ(NX_IsConnected(first), 1);
    // The same device answering with another address is another entry.
    FakeUdpPeer moved("127.0.5.5", 8800, streamSearchAnswer("127.0.5.5"));
    ASSERT_EQ(NX_SearchDevice(100, "127.0.5.5"), 0);
    EXPECT_EQ(NX_GetDeviceCount(), 2);
    // A target that is not a dotted address is refused with 3.
    EXPECT_EQ(NX_SearchDevice(100, "not an address"), 3);
}

TEST_F(Exports, SearchTransportIsReusedUntilTargetOrBindAddressChanges)
{
    FakeUdpPeer peer("127.0.5.6", 8800, streamSearchAnswer("127.0.5.6"));
    ASSERT_TRUE(peer.ok());
    // Runs one search, waits until the peer has seen `count` requests in all, and returns the
    // source address of the latest one, which is the library's search socket.
    auto search = [&](size_t count) {
        EXPECT_EQ(NX_SearchDevice(50, "127.0.5.6"), 0);
        EXPECT_TRUE(peer.waitForRequests(count, 1000));
        return peer.received().back().from;
    };
    sockaddr_in first = search(1);
    sockaddr_in second = search(2);
    // An unchanged source port means the same socket was used for both searches.
    EXPECT_EQ(first.sin_port, second.sin_port) << "same target, same bind address: same socket";
    // The bind command takes its address in the third argument.
    ASSERT_EQ(NX_ExecCmd(NX_CMD_BIND_IP, nullptr, const_cast<char*>("127.0.5.7"), nullptr, 0, 0, 0), 0);
    sockaddr_in bound = search(3);
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &bound.sin_addr, text, sizeof(text));
    EXPECT_STREQ(text, "127.0.5.7") << "rebuilt and bound to the new address";
    sockaddr_in again = search(4);
    EXPECT_EQ(bound.sin_port, again.sin_port);
    // The device found keeps its configuration link on the bind address too.
    ASSERT_EQ(NX_ExecCmd(NX_CMD_CLEAR_BIND_IP, nullptr, nullptr, nullptr, 0, 0, 0), 0);
    // With no bind address the kernel picks the source for the loopback target, which the test
    // expects to be 127.0.0.1.
    sockaddr_in cleared = search(5);
    inet_ntop(AF_INET, &cleared.sin_addr, text, sizeof(text));
    EXPECT_STREQ(text, "127.0.0.1");
}

TEST_F(Exports, UpgradeRefusesEmptyImages)
{
    // Type 34 is one of the codes the factory maps to PLX_310_RL.
    FakeUdpPeer peer("127.0.5.8", 8800, streamSearchAnswer("127.0.5.8", 34));
    ASSERT_EQ(NX_SearchDevice(100, "127.0.5.8"), 0);
    NX_HANDLE device = NX_GetDeviceAt(0);
    ASSERT_NE(device, nullptr);
    uint8_t image[8] = {};
    // A null image, a zero length and a negative length are all refused with 12 before anything is
    // sent.
    EXPECT_EQ(NX_Upgrade(device, nullptr, 8, "", nullptr, 0), 12);
    EXPECT_EQ(NX_Upgrade(device, image, 0, "", nullptr, 0), 12);
    EXPECT_EQ(NX_Upgrade(device, image, -8, "", nullptr, 0), 12);
    EXPECT_EQ(NX_ExecCmd(99, device, nullptr, nullptr, 0, 0, 0), 11);
    // SubmitInfo needs a LoadInfo first and answers 7 without one.
    EXPECT_EQ(NX_SubmitInfo(device, ""), 7) << "submit before load";
}

TEST_F(Exports, CloudCallsWithoutTheCloudLibraryAnswer51)
{
    uint8_t login[516] = {};
    std::vector<uint8_t> list(42732);
    EXPECT_EQ(NX_ExecCmd(NX_CMD_CLOUD_LOGIN, nullptr, login, list.data(), 0, 0, 0), 51);
    EXPECT_EQ(NX_ExecCmd(NX_CMD_CLOUD_LOGOUT, nullptr, nullptr, nullptr, 0, 0, 0), 51);
    NX_HANDLE cloud = NX_AddDevice(NX_TYPE_CLOUD);
    ConnectParams params {};
    params.kind = NX_CONNECT_CLOUD;
    // A cloud connect answers 51, the same as login and logout.
    EXPECT_EQ(NX_Connect(cloud, &params), 51);
    // An upgrade on the cloud device gives 4, not 51.
    EXPECT_EQ(NX_Upgrade(cloud, login, 4, "", nullptr, 0), 4);
}

TEST(ExportTable, OnlyTheSeventeenFunctionsLeaveTheLibrary)
{
    // Tests run in the binary folder, beside the library.
    const std::set<std::string> symbols = testsupport::exportedSymbols("libLanSetup.so");
    // An empty set means the library could not be read, so the test stops before comparing.
    ASSERT_FALSE(symbols.empty());
    const std::set<std::string> expected = {
        "NX_SearchDevice",
        "NX_GetDeviceCount",
        "NX_GetDeviceAt",
        "NX_ClearDevice",
        "NX_AddDevice",
        "NX_DeleteDevice",
        "NX_Connect",
        "NX_Disonnect",
        "NX_IsConnected",
        "NX_LoadInfo",
        "NX_GetProperty",
        "NX_SetProperty",
        "NX_SubmitInfo",
        "NX_Reset",
        "NX_FactoryReset",
        "NX_Upgrade",
        "NX_ExecCmd",
    };
    // The sets must match exactly: one extra or one missing symbol fails, and NX_Disonnect must
    // keep that spelling.
    EXPECT_EQ(symbols, expected);
}

} // namespace
