// The registry and the error codes through the exported functions, without a
// link (the simulated devices are used this way).
#include "RadioCore.h"

#include "exported_symbols.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Returns the text of one property, or "<missing>" when the lookup fails, so tests can tell an
// absent property from one whose value is an empty string.
std::string value(int handle, int id)
{
    PropertyItem item;
    if (!QVWL_GetPropertyById(handle, id, &item))
        return "<missing>";
    return item.value;
}

// Each test starts with no link, because a zeroed connection record has an unaccepted link type,
// and with every remote device deleted.
class Offline : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConnectParam none {};
        // The result is ignored; only the state afterwards matters, and the assertion below checks
        // it.
        QVWL_ConnectDev(&none); // an unknown link type leaves no link at all
        ASSERT_EQ(QVWL_IsConnected(), 0);
        QVWL_DeleteAllRemoteDev();
    }
};

} // namespace

// Tables read by position: types 1, 2 and 3 give local handles 1, 2, 3 and simulated handles 11,
// 12, 13, for example type 2 gives 2 and 12; every other type, negative or large, gives 0.
TEST_F(Offline, FixedHandlesByDeviceType)
{
    const int types[] = { -1, 0, 1, 2, 3, 4, 10 };
    const int local[] = { 0, 0, 1, 2, 3, 0, 0 };
    const int simulated[] = { 0, 0, 11, 12, 13, 0, 0 };
    for (size_t i = 0; i < std::size(types); ++i) {
        EXPECT_EQ(QVWL_GetLocalDev(types[i]), local[i]) << types[i];
        EXPECT_EQ(QVWL_GetSimulateDev(types[i]), simulated[i]) << types[i];
    }
    // None of the fixed handles counts as remote.
    for (int h : { 1, 2, 3, 11, 12, 13 })
        EXPECT_EQ(QVWL_IsRemoteDev(h), 0) << h;
}

// Every result is taken while the array is built, before any check runs; all other arguments are
// usable, so the missing link is what each call trips on. The search calls report -1, and
// GetNearNetworkByIndex fails as not connected even with handle 999.
TEST_F(Offline, DeviceCallsNeedALink)
{
    PropertyItem item {};
    AdHocParam adhoc {};
    SecretKeyParam key {};
    RouteTable route {};
    TopologyNode node {};
    NearNetworkInfo near {};
    int flag = 0, count = 0, other = 0;
    uint8_t data[4] = { 1, 2, 3, 4 };
    struct Case {
        const char* name;
        int result;
        int expected;
    };
    const Case cases[] = {
        { "LoadInfo", QVWL_LoadInfo(1), 0 },
        { "SubmitInfo", QVWL_SubmitInfo(1), 0 },
        { "ResetDev", QVWL_ResetDev(1), 0 },
        { "ResetToDefault", QVWL_ResetToDefault(2), 0 },
        { "UpgradeDev", QVWL_UpgradeDev(1, "/tmp/x.bin", nullptr), 0 },
        { "BackupDev", QVWL_BackupDev(1, "/tmp/x.bak", nullptr), 0 },
        { "RestoreDev", QVWL_RestoreDev(1, "/tmp/x.bak", nullptr), 0 },
        { "SearchRemoteDev", QVWL_SearchRemoteDev(1, 11, 0, 100), -1 },
        { "SetAdHocNetwork", QVWL_SetAdHocNetwork(1, &adhoc), 0 },
        { "GetPasswordEnable", QVWL_GetPasswordEnable(1, &flag), 0 },
        { "Login", QVWL_Login(1, "40517"), 0 },
        { "GetLogined", QVWL_GetLogined(1, &flag), 0 },
        { "SearchNearNetwork", QVWL_SearchNearNetwork(1, 3, 30), -1 },
        { "GetNearNetworkByIndex", QVWL_GetNearNetworkByIndex(999, 0, &near), 0 },
        { "TmpSetDestAddr", QVWL_TmpSetDestAddr(1, 5), 0 },
        { "GetDeviceRssi", QVWL_GetDeviceRssi(1, &flag, &other, 100), 0 },
        { "GetDeviceSecretKey", QVWL_GetDeviceSecretKey(1, &key), 0 },
        { "DetectRouteTable", QVWL_DetectRouteTable(1, 5, &route), 0 },
        { "SendBroadcast", QVWL_SendBroadcast(2, data, 4), 0 },
        { "SearchTopologyByBroadcast", QVWL_SearchTopologyByBroadcast(&node, 1, 100, &count), 0 },
        { "SearchTopologyByAddr", QVWL_SearchTopologyByAddr(5, &node, 100, &flag), 0 },
        { "LoopbackTest", QVWL_LoopbackTest(data, 4, 100), 0 },
        { "RegisterRWCb", QVWL_RegisterRWCb(nullptr), 0 },
        { "DisConnectDev", QVWL_DisConnectDev(), 0 },
    };
    (void)item;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
    // Each failed with "not connected"; check the last few one by one.
    EXPECT_EQ(QVWL_LoadInfo(12), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_NOT_CONNECT);
    EXPECT_EQ(QVWL_SearchNearNetwork(1, 1, 1), -1);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_NOT_CONNECT);
}

// The error is set to QVWL_ERR_DEV_NOT_EXIST first; every call with type 3, 0, 4 or -1 returns 0,
// and the final check expects that error unchanged, so refusing a type leaves the last error as it
// was.
TEST_F(Offline, OperationsByTypeAcceptOnlyZigBeeAndLoRa)
{
    RouteTable route {};
    uint8_t data[2] = { 1, 2 };
    QVWL_GetPropertyCount(999); // leaves error 3
    ASSERT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_NOT_EXIST);
    EXPECT_EQ(QVWL_DetectRouteTable(3, 1, &route), 0);
    EXPECT_EQ(QVWL_DetectRouteTableLocal(0, 1, &route), 0);
    EXPECT_EQ(QVWL_SetRouteTable(4, 1, &route), 0);
    EXPECT_EQ(QVWL_SendUnicast(3, 1, data, 2), 0);
    EXPECT_EQ(QVWL_SendBroadcast(-1, data, 2), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_NOT_EXIST); // untouched
}

// Every simulated device has more than ten properties, listed by index in strictly increasing id
// order; local handle 1 has none before loading.
TEST_F(Offline, SimulatedDevicesCarryNeutralValues)
{
    PropertyItem item;
    for (int h : { 11, 12, 13 }) {
        SCOPED_TRACE(h);
        int count = QVWL_GetPropertyCount(h);
        ASSERT_GT(count, 10);
        std::set<int> ids;
        int previous = -1;
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(QVWL_GetPropertyByIndex(h, i, &item), 1);
            EXPECT_GT(item.id, previous);
            previous = item.id;
            ids.insert(item.id);
        }
    }
    EXPECT_EQ(value(11, 3), "40517"); // the default module password
    EXPECT_EQ(value(11, 1), "V0.00");
    EXPECT_EQ(value(11, 8), "0x0000");
    EXPECT_EQ(value(11, 9), "00:00:00:00:00:00:00:00");
    EXPECT_EQ(value(11, 5), "<missing>"); // the QorMesh node type is not filled
    EXPECT_EQ(value(12, 6), ""); // protocol type 0: channel and power ids 6 and 12
    EXPECT_NE(value(12, 12), "<missing>");
    EXPECT_NE(value(12, 45), "<missing>");
    EXPECT_EQ(value(12, 48), "<missing>");
    EXPECT_EQ(value(13, 0), "TRM57x"); // always the TRM57x protocol type
    EXPECT_NE(value(13, 48), "<missing>");
    EXPECT_NE(value(13, 49), "<missing>");
    EXPECT_NE(value(13, 9), "<missing>");
    EXPECT_EQ(QVWL_GetPropertyCount(1), 0);
}

// Index count is one past the end and fails like -1; id 53 does not exist on handle 11;
// SetProperty separates an existing device that is not loaded from an unknown handle.
TEST_F(Offline, PropertyLookupErrors)
{
    PropertyItem item;
    EXPECT_EQ(QVWL_GetPropertyCount(4), -1);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_NOT_EXIST);
    int count = QVWL_GetPropertyCount(11);
    EXPECT_EQ(QVWL_GetPropertyByIndex(11, count, &item), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_INDEX_NOT_EXIST);
    EXPECT_EQ(QVWL_GetPropertyByIndex(11, -1, &item), 0);
    EXPECT_EQ(QVWL_GetPropertyById(11, 53, &item), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_PROP_NOT_EXIST);
    // A success leaves the last error as it was.
    EXPECT_EQ(QVWL_GetPropertyById(11, 2, &item), 1);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_PROP_NOT_EXIST);
    // Setting needs a loaded device; the simulated ones never are.
    EXPECT_EQ(QVWL_SetProperty(11, &item), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_NOT_LOADED);
    EXPECT_EQ(QVWL_SetProperty(77, &item), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_NOT_EXIST);
}

// Remote handles start at 100 or above and each add takes the next number; after a is deleted, the
// next add gets b + 1 rather than reusing a, and DeleteAllRemoteDev returns how many it removed,
// here b and c.
TEST_F(Offline, RemoteHandlesCountUpAndAreNeverReused)
{
    int a = QVWL_ManualAddRemoteDev(1, 0x1234, 15, 0);
    ASSERT_GE(a, 100);
    int b = QVWL_ManualAddRemoteDev(2, 0x0042, 3, 2);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(QVWL_IsRemoteDev(a), 1);
    EXPECT_EQ(value(a, 6), "Channel-15(2425MHz)");
    EXPECT_EQ(value(a, 8), "0x1234");
    EXPECT_EQ(value(b, 8), "0x0042");
    EXPECT_EQ(value(b, 43), "1.2kbps");

    EXPECT_EQ(QVWL_DeleteRemoteDev(a), 1);
    EXPECT_EQ(QVWL_IsRemoteDev(a), 0);
    // Checking the deleted handle leaves QVWL_ERR_DEV_NOT_EXIST.
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_NOT_EXIST);
    int c = QVWL_ManualAddRemoteDev(3, 0x0007, 9, 1);
    EXPECT_EQ(c, b + 1);
    EXPECT_EQ(QVWL_DeleteAllRemoteDev(), 2);
    EXPECT_EQ(QVWL_IsRemoteDev(b), 0);
    EXPECT_EQ(QVWL_IsRemoteDev(c), 0);
}

// A device is identified by address and channel together, after truncation: 0x12222 keeps 0x2222
// and 20 + 256 = 276 keeps 20, so the second add collides with a.
TEST_F(Offline, ManualAddRefusesATakenAddressAndChannel)
{
    int a = QVWL_ManualAddRemoteDev(1, 0x2222, 20, 0);
    ASSERT_GE(a, 100);
    // Only the low 16 bits of the address and 8 bits of the channel count.
    EXPECT_EQ(QVWL_ManualAddRemoteDev(1, 0x12222, 20 + 256, 0), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_ALREADY_EXIST);
    // The same address on another channel is another module.
    EXPECT_GT(QVWL_ManualAddRemoteDev(1, 0x2222, 21, 0), a);
    // The local and simulated devices count too (address 0, channel 0 before loading).
    EXPECT_EQ(QVWL_ManualAddRemoteDev(1, 0, 0, 0), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_ALREADY_EXIST);
    // Type 9 is refused; no error code is checked for it.
    EXPECT_EQ(QVWL_ManualAddRemoteDev(9, 0x3333, 11, 0), 0);
}

// Each fixed handle refuses deletion with QVWL_ERR_NOT_SUPPORTED and still answers afterwards,
// while an unknown handle fails with QVWL_ERR_DEV_NOT_EXIST.
TEST_F(Offline, FixedDevicesCannotBeDeleted)
{
    for (int h : { 1, 2, 3, 11, 12, 13 }) {
        EXPECT_EQ(QVWL_DeleteRemoteDev(h), 0) << h;
        EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_NOT_SUPPORTED);
        EXPECT_GE(QVWL_GetPropertyCount(h), 0) << h;
    }
    EXPECT_EQ(QVWL_DeleteRemoteDev(5000), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_NOT_EXIST);
}

// Before any search the list is empty, so index 0 is out of range and a negative index is refused
// too.
TEST_F(Offline, SearchedListIsEmptyBeforeAnySearch)
{
    EXPECT_EQ(QVWL_GetSerchedRemoteDev(0), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_INDEX_NOT_EXIST);
    EXPECT_EQ(QVWL_GetSerchedRemoteDev(-5), 0);
}

// The library's export table must equal this list exactly, so an extra export and a missing one
// both fail.
TEST(ExportTable, OnlyTheFiftyNineFunctionsLeaveTheLibrary)
{
    // Tests run in the binary folder, beside the library.
    const std::set<std::string> symbols = testsupport::exportedSymbols("libRadioCore.so");
    // An empty result means the library could not be read; stopping here keeps the comparison from
    // failing with a misleading difference.
    ASSERT_FALSE(symbols.empty());
    const std::set<std::string> expected = {
        "QVWL_AlterBlacklist",
        "QVWL_AlterDeviceGroup",
        "QVWL_AlterWhitelist",
        "QVWL_BackupDev",
        "QVWL_ConnectDev",
        "QVWL_DeleteAllRemoteDev",
        "QVWL_DeleteRemoteDev",
        "QVWL_DetectRouteTable",
        "QVWL_DetectRouteTableLocal",
        "QVWL_DisConnectDev",
        "QVWL_GetAdHocNetwork",
        "QVWL_GetBlacklistEnable",
        "QVWL_GetDeviceRssi",
        "QVWL_GetDeviceSecretKey",
        "QVWL_GetLastError",
        "QVWL_GetLocalDev",
        "QVWL_GetLogined",
        "QVWL_GetNearNetworkByIndex",
        "QVWL_GetPasswordEnable",
        "QVWL_GetPropertyById",
        "QVWL_GetPropertyByIndex",
        "QVWL_GetPropertyCount",
        "QVWL_GetRecvWithSrcAddr",
        "QVWL_GetSendWithDestAddr",
        "QVWL_GetSerchedRemoteDev",
        "QVWL_GetSimulateDev",
        "QVWL_GetWhitelistEnable",
        "QVWL_IsConnected",
        "QVWL_IsRemoteDev",
        "QVWL_LoadInfo",
        "QVWL_Login",
        "QVWL_LoopbackTest",
        "QVWL_ManualAddRemoteDev",
        "QVWL_Read",
        "QVWL_RegisterRWCb",
        "QVWL_ResetDev",
        "QVWL_ResetToDefault",
        "QVWL_RestoreDev",
        "QVWL_SearchNearNetwork",
        "QVWL_SearchRemoteDev",
        "QVWL_SearchTopologyByAddr",
        "QVWL_SearchTopologyByBroadcast",
        "QVWL_SendBroadcast",
        "QVWL_SendUnicast",
        "QVWL_SetAdHocNetwork",
        "QVWL_SetBlacklistEnable",
        "QVWL_SetDeviceSecretKey",
        "QVWL_SetPasswordEnable",
        "QVWL_SetProperty",
        "QVWL_SetRecvWithSrcAddr",
        "QVWL_SetRouteTable",
        "QVWL_SetSendWithDestAddr",
        "QVWL_SetWhitelistEnable",
        "QVWL_StopGetTopology",
        "QVWL_SubmitInfo",
        "QVWL_TmpRestoreDestAddr",
        "QVWL_TmpSetDestAddr",
        "QVWL_UpgradeDev",
        "QVWL_Write",
    };
    // A std::set collapses a duplicated literal, so the count confirms the list holds 59 distinct
    // names.
    EXPECT_EQ(expected.size(), 59u);
    EXPECT_EQ(symbols, expected);
}
