/*
 * Checks the device model below the exported functions. It covers the factory that turns a type
 * code into a device class, the identity a search reply gives a device, the list of modified
 * properties, and a stream device that loads its page from a FakeUdpPeer. Each test builds its own
 * device, so no state passes between tests.
 */
#include "canfd/BRIXABLUE.h"
#include "canfd/BRIXAFDN.h"
#include "canfd/BRIXAWIFI.h"
#include "device/DeviceFactory.h"
#include "device/JsonConfigDevice.h"
#include "stream/BRIXA_N_C_V.h"
#include "stream/PLX_310_RA.h"
#include "stream/PLX_310_RL.h"

#include <gtest/gtest.h>

#include "FakeUdpPeer.h"

#include <cstring>
#include <typeinfo>

using namespace lansetup;

namespace {

// One factory expectation: the code to pass and the class that should come back.
struct FactoryCase {
    int code;
    const std::type_info* type; // null: nothing created
};

TEST(DeviceFactory, MapsTypeCodesToClasses)
{
    // Only the low byte of a code picks the class. 416 (160 + 256) gives BRIXA_C_V, and 300 has
    // low byte 44, which gives nothing, like 0, 35 and -1.
    const FactoryCase cases[] = {
        { 34, &typeid(PLX_310_RL) },
        { 51, &typeid(PLX_310_RL) },
        { 37, &typeid(PLX_310_RA) },
        { 96, &typeid(BRIXAFDN) },
        { 100, &typeid(BRIXAWIFI) },
        { 106, &typeid(BRIXAFDN_400V) },
        { 112, &typeid(BRIXABLUE) },
        { 128, &typeid(BRIXA_4C_V) },
        { 136, &typeid(BRIXA_8C_V) },
        { 144, &typeid(BRIXA_2C_V) },
        { 160, &typeid(BRIXA_C_V) },
        { 160 + 256, &typeid(BRIXA_C_V) },
        { 300, nullptr },
        { 0, nullptr },
        { 35, nullptr },
        { -1, nullptr },
    };
    for (const auto& c : cases) {
        auto device = CreateDevice(c.code);
        if (!c.type) {
            EXPECT_EQ(device, nullptr) << c.code;
            continue;
        }
        ASSERT_NE(device, nullptr) << c.code;
        EXPECT_EQ(typeid(*device), *c.type) << c.code;
        // typeCode keeps only the low byte, so the 416 case reports 160.
        EXPECT_EQ(device->typeCode(), c.code & 0xFF);
        // A device just made by the factory has no link yet.
        EXPECT_FALSE(device->IsConnected());
    }
    auto blue = CreateDevice(112);
    // The cast holds only because BRIXABLUE is a JsonConfigDevice. The test pins its lead byte to
    // 0xAA.
    EXPECT_EQ(static_cast<JsonConfigDevice&>(*blue).leadByte(), 0xAA);
}

// Builds a search reply in which only the type, MAC and IP vary. Firmware, port, IP mode and name
// are fixed, so two results differ only where a test asks.
SearchInfo identity(uint8_t type, const char* mac, const char* ip)
{
    SearchInfo info;
    info.deviceType = type;
    info.mac = mac;
    info.ip = ip;
    info.firmware = "V1.05";
    info.tcpConfigPort = 4196;
    info.ipMode = 1;
    info.name = "dock";
    return info;
}

TEST(Device, IsSameDeviceComparesTypeMacAndIp)
{
    auto device = CreateDevice(51);
    device->ApplySearchInfo(identity(51, "02:47:53:00:00:01", "127.0.3.9"));
    // Each of the next three replies differs from the stored identity in exactly one of type, MAC
    // or IP, and each must count as a different device.
    EXPECT_TRUE(device->IsSameDevice(identity(51, "02:47:53:00:00:01", "127.0.3.9")));
    EXPECT_FALSE(device->IsSameDevice(identity(34, "02:47:53:00:00:01", "127.0.3.9")));
    EXPECT_FALSE(device->IsSameDevice(identity(51, "02:47:53:00:00:02", "127.0.3.9")));
    EXPECT_FALSE(device->IsSameDevice(identity(51, "02:47:53:00:00:01", "127.0.3.10")));
}

TEST(Device, IdentityPropertiesComeFromTheSearchReply)
{
    auto device = CreateDevice(51);
    device->ApplySearchInfo(identity(51, "02:47:53:00:00:01", "127.0.3.9"));
    // Fields the search reply did not fill still exist and read as empty strings. Numbers read
    // back as decimal text.
    const std::pair<const char*, const char*> expected[] = {
        { "IP", "127.0.3.9" },
        { "MAC", "02:47:53:00:00:01" },
        { "DEV_TYPE", "51" },
        { "FIRMWARE_VER", "V1.05" },
        { "HARDWARE_VER", "" },
        { "SERIES_NUM", "" },
        { "IP_MODE", "1" },
        { "TCP_CFG_PORT", "4196" },
        { "CLOUD_SN", "" },
        { "NAME", "dock" },
    };
    for (const auto& [name, value] : expected) {
        PropertyList::Pair found;
        ASSERT_TRUE(device->GetProperty(name, found)) << name;
        EXPECT_EQ(found.second, value) << name;
    }
    PropertyList::Pair found;
    // A name this device type does not know fails, and the failure is left in lastError as 8.
    EXPECT_FALSE(device->GetProperty("C1_DB_SWITCH", found));
    EXPECT_EQ(device->lastError(), 8);
    EXPECT_TRUE(device->IsConnected()) << "a found device has its UDP link";
}

TEST(Device, SetPropertyKeepsFirstPositionWithLastValue)
{
    auto device = CreateDevice(160);
    device->SetProperty("IP", "10.0.0.1");
    device->SetProperty("MASK", "255.0.0.0");
    device->SetProperty("IP", "10.0.0.2");
    // Setting IP twice still leaves two entries, not three.
    ASSERT_EQ(device->modified().size(), 2u);
    // The second IP write replaced the value in place, so IP keeps the first position.
    EXPECT_EQ(device->modified().pairs()[0], (PropertyList::Pair { "IP", "10.0.0.2" }));
    device->ClearModified();
    EXPECT_TRUE(device->modified().empty());
}

TEST(StreamDevice, LoadRefreshesIdentityButNotAKnownMac)
{
    // A page whose NAME, MAC and IP differ from the search reply.
    std::vector<uint8_t> page(180, 0);
    // The page carries the name at offset 0, the IP at offset 28 and the MAC at offset 44.
    // Everything else stays zero.
    std::memcpy(page.data(), "renamed", 7);
    const uint8_t ip[4] = { 10, 1, 2, 3 };
    std::memcpy(page.data() + 28, ip, 4);
    const uint8_t mac[6] = { 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F };
    std::memcpy(page.data() + 44, mac, 6);
    // The reply is the 15-byte head, then the 180-byte page, then two trailing bytes, the last of
    // them 0xFF.
    std::vector<uint8_t> reply(15 + page.size() + 2, 0);
    const uint8_t head[] = { 0, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0xA1, 0x14, 0x02, 0x00, 0x00 };
    std::memcpy(reply.data(), head, sizeof(head));
    std::memcpy(reply.data() + 15, page.data(), page.size());
    reply.back() = 0xFF;
    // The peer answers every datagram it gets with this one reply, whatever was asked.
    lansetuptest::FakeUdpPeer peer("127.0.3.9", 8801, [&](const lansetuptest::FakeUdpPeer::Bytes&) {
        return std::vector<lansetuptest::FakeUdpPeer::Bytes> { reply };
    });
    ASSERT_TRUE(peer.ok());

    BRIXA_C_V device(160);
    SearchInfo info = identity(160, "02:47:53:00:00:01", "127.0.3.9");
    info.firmware = "V1.09"; // no timer table: a 180-byte page
    device.ApplySearchInfo(info);
    // LoadInfo can only succeed by reaching the peer at the IP the search reply gave.
    ASSERT_TRUE(device.LoadInfo()) << device.lastError();
    const std::pair<const char*, const char*> expected[]
        = { { "MAC", "02:47:53:00:00:01" }, { "IP", "10.1.2.3" }, { "NAME", "renamed" }, { "CAN1_BAUD", "0" } };
    for (const auto& [name, value] : expected) {
        PropertyList::Pair found;
        ASSERT_TRUE(device.GetProperty(name, found)) << name;
        EXPECT_EQ(found.second, value) << name;
    }
}

} // namespace
