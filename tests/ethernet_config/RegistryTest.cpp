/*
 * Feeds DeviceManager hand-built search replies and checks which device class gets listed and
 * which address and port its link uses. It also checks how the manager recovers when no socket can
 * be created. handleReply takes the raw reply bytes plus a broadcast flag. A listed Device has no
 * transport of its own; its link is made on first use, so a descriptor shortage at that moment
 * leaves the device usable once descriptors are available again. The file also checks handle
 * lookup and the table that translates internal result codes to API codes.
 */
#include "FakeUdpPeer.h"
#include "api/DeviceManager.h"
#include "api/ResultCode.h"
#include "canfd/BRIXABLUE.h"
#include "canfd/BRIXAFDN.h"
#include "stream/BRIXA_N_C_V.h"
#include "stream/PLX_310_RL.h"
#include "transport/UdpClient.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <typeinfo>

using namespace lansetup;
using lansetuptest::jsonSearchReply;
using lansetuptest::streamSearchReply;

namespace {

const uint8_t kMac[6] = { 0x02, 0x47, 0x53, 0x00, 0x08, 0x01 };
const uint8_t kIp[4] = { 127, 0, 8, 2 };

// The link a listed device makes when it is first used.
const SocketCommunication& link(Device& device)
{
    // A null transport shows that listing did not create the link.
    EXPECT_EQ(device.transport(), nullptr) << "listed without a link of its own";
    // A reference dynamic_cast throws std::bad_cast when the link is not a SocketCommunication,
    // and that fails the test.
    return dynamic_cast<const SocketCommunication&>(*device.link());
}

TEST(Registry, ListsTheTypeTheReplyReports)
{
    DeviceManager manager;
    struct Case {
        const char* what;
        std::vector<uint8_t> reply;
        // The JSON reply that reports type 160 is listed as BRIXA_C_V and expects 8801, the same
        // port as the stream-parsed converter.
        const std::type_info* listed; // null: nothing listed
        uint16_t port;
    } cases[] = {
        { "stream reply of a converter", streamSearchReply(kMac, 51, 5, kIp, 4196), &typeid(PLX_310_RL), 8801 },
        { "stream reply of an unknown type", streamSearchReply(kMac, 7, 5, kIp, 4196), nullptr, 0 },
        { "JSON reply", jsonSearchReply(R"({"DevType":96,"IP":"127.0.8.3","MAC":"A"})"), &typeid(BRIXAFDN), 8800 },
        { "Bluetooth JSON reply", jsonSearchReply(R"({"DevType":112,"IP":"127.0.8.4","MAC":"B"})", 0xAA),
            &typeid(BRIXABLUE), 8800 },
        // The listed class follows the reported type, not the parser that accepted.
        { "JSON reply of a classic type", jsonSearchReply(R"({"DevType":160,"IP":"127.0.8.5","MAC":"C"})"),
            &typeid(BRIXA_C_V), 8801 },
        { "garbage", { 0x12, 0x34 }, nullptr, 0 },
        // Cloud devices come from the cloud login only; a reply claiming that type
        // would otherwise be listed again at every answer, with no identity.
        { "stream reply of the cloud type", streamSearchReply(kMac, 238, 5, kIp, 0), nullptr, 0 },
        { "JSON reply of the cloud type", jsonSearchReply(R"({"DevType":238,"IP":"127.0.8.6","MAC":"D"})"), nullptr,
            0 },
    };
    // Counts the devices expected so far. A rejected reply must leave manager.count() at this
    // value.
    int listed = 0;
    for (const auto& c : cases) {
        manager.handleReply(c.reply.data(), c.reply.size(), false);
        if (!c.listed) {
            EXPECT_EQ(manager.count(), listed) << c.what;
            continue;
        }
        // ASSERT makes sure at(listed - 1) is a valid index before it is used.
        ASSERT_EQ(manager.count(), ++listed) << c.what;
        Device* device = manager.at(listed - 1);
        // typeid on the dereferenced pointer gives the dynamic class, because Device is used
        // polymorphically here.
        EXPECT_EQ(typeid(*device), *c.listed) << c.what;
        EXPECT_EQ(link(*device).peerPort(), c.port) << c.what;
        // Answering again changes nothing.
        manager.handleReply(c.reply.data(), c.reply.size(), false);
        EXPECT_EQ(manager.count(), listed) << c.what;
    }
}

TEST(Registry, BroadcastFoundDevicesAreConfiguredThroughTheBroadcastAddress)
{
    DeviceManager manager;
    auto reply = streamSearchReply(kMac, 37, 20, kIp, 4196);
    // The broadcast flag is true, so the device is found as if it had answered a broadcast search.
    manager.handleReply(reply.data(), reply.size(), true);
    ASSERT_EQ(manager.count(), 1);
    // The link sends to the broadcast address, while the IP property below keeps the address taken
    // from the reply.
    EXPECT_EQ(link(*manager.at(0)).peerAddress(), "255.255.255.255");
    PropertyList::Pair ip;
    ASSERT_TRUE(manager.at(0)->GetProperty("IP", ip));
    EXPECT_EQ(ip.second, "127.0.8.2");
}

// While alive, the process cannot open another descriptor.
class NoDescriptorLeft {
public:
    // Lowers the soft descriptor limit so that every descriptor number the process may still use
    // is already taken.
    NoDescriptorLeft()
    {
        EXPECT_EQ(getrlimit(RLIMIT_NOFILE, &m_old), 0);
        // open returns the lowest free descriptor number.
        int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
        EXPECT_GE(lowestFree, 0);
        close(lowestFree);
        rlimit tight = m_old;
        // The limit allows numbers 0 to lowestFree − 1, and all of them are in use. For example,
        // if 0–5 are open, open returns 6, and a limit of 6 leaves nothing free. The hard limit is
        // unchanged, so the destructor can raise the soft limit again.
        tight.rlim_cur = static_cast<rlim_t>(lowestFree);
        EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    }
    ~NoDescriptorLeft() { EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &m_old), 0); }

private:
    rlimit m_old {};
};

TEST(Registry, SearchRecoversFromASocketThatCouldNotBeMade)
{
#if defined(LANSETUP_TEST_SANITIZED)
    GTEST_SKIP() << "the sanitizer runtime needs descriptors while it checks";
#endif
    // The peer answers every request with a single stream reply for type 37.
    lansetuptest::FakeUdpPeer peer("127.0.8.7", 8800, [](const lansetuptest::FakeUdpPeer::Bytes&) {
        const uint8_t ip[4] = { 127, 0, 8, 7 };
        return std::vector<lansetuptest::FakeUdpPeer::Bytes> { streamSearchReply(kMac, 37, 5, ip, 4196) };
    });
    ASSERT_TRUE(peer.ok());
    DeviceManager manager;
    int result;
    {
        // Scoped so that the limit is lifted before the second search runs.
        NoDescriptorLeft full; // the search socket cannot be created
        result = manager.search(20, "127.0.8.7");
    }
    EXPECT_EQ(result, kCommunicationError);
    // Descriptors are back: the same search must work again.
    EXPECT_EQ(manager.search(200, "127.0.8.7"), kSuccess);
    EXPECT_EQ(manager.count(), 1);
}

TEST(Registry, ALinkThatCouldNotBeMadeIsMadeAtTheNextUse)
{
#if defined(LANSETUP_TEST_SANITIZED)
    GTEST_SKIP() << "the sanitizer runtime needs descriptors while it checks";
#endif
    DeviceManager manager;
    auto reply = streamSearchReply(kMac, 37, 20, kIp, 4196);
    manager.handleReply(reply.data(), reply.size(), false);
    ASSERT_EQ(manager.count(), 1);
    Device& device = *manager.at(0);
    {
        NoDescriptorLeft full;
        // While descriptors are exhausted, link() returns null and the operation fails with
        // kNotConnected instead of ending the process.
        EXPECT_EQ(device.link(), nullptr);
        EXPECT_FALSE(device.LoadInfo());
        EXPECT_EQ(device.lastError(), kNotConnected);
    }
    // The helper now finds a link created on this use, aimed at port 8801.
    EXPECT_EQ(link(device).peerPort(), 8801);
}

TEST(Registry, HandlesAreCheckedByValue)
{
    DeviceManager manager;
    // Adds a device by type with no search reply.
    Device* device = manager.add(160);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(manager.find(device), device);
    // find compares the handle value with the listed devices, so a value that was never handed out
    // gives null.
    EXPECT_EQ(manager.find(reinterpret_cast<NX_HANDLE>(uintptr_t { 1 })), nullptr);
    EXPECT_TRUE(manager.remove(device));
    EXPECT_EQ(manager.find(device), nullptr);
    // A second removal of the same handle reports false.
    EXPECT_FALSE(manager.remove(device));
}

TEST(ResultCodes, InternalCodesTranslate)
{
    // Internal codes 0 and 1 both map to 1, and 15–18 map to 51–54. The values 19 and −4 also give
    // 1.
    const std::pair<int, int> table[] = { { 0, 1 }, { 1, 1 }, { 2, 2 }, { 9, 9 }, { 14, 14 }, { 15, 51 }, { 16, 52 },
        { 17, 53 }, { 18, 54 }, { 19, 1 }, { -4, 1 } };
    for (const auto& [internal, api] : table)
        EXPECT_EQ(toApiResult(internal), api) << internal;
}

} // namespace
