// The ZigBee device through the exports, against radiosim on a pseudo-terminal.
#include "radiosim_fixture.h"

#include "platform/clock.h"

#include <algorithm>
#include <thread>

namespace {

// Handle of the local module in every export call. The handles that searches and manual adds give
// to remote modules are checked to be 100 or more.
constexpr int kLocal = 1;

// Field ids passed to value() and setValue(). Only the ids these tests use are named, so the
// numbering has gaps.
enum Id {
    kDevType = 0,
    kFirwVer = 1,
    kDevName = 2,
    kPassword = 3,
    kWorkType = 4,
    kWorkTypeQorMesh = 5,
    kChannel = 6,
    kPanId = 7,
    kMyAddr = 8,
    kSendRetryNum = 14,
    kDestGroup = 28,
    kSleepTime = 29,
    kRouterMaxTtl = 32,
};

// Builds a scenario with a local module at 0x0005 and one remote at 0x0006, both of workType and
// on channel 12. extra is spliced in right after the local name pair, inside the local object, so
// a non-empty extra must begin with its own comma: for example, ,"sleepTime":5 ends the local
// object as "name":"start","sleepTime":5}.
std::string localOnly(const std::string& workType, const std::string& extra = "")
{
    return R"({"family":"zigbee","local":{"workType":")" + workType
        + R"(","address":"0x0005","channel":12,"panId":"0x0A0B","name":"start")" + extra
        + R"(},"remotes":[{"workType":")" + workType + R"(","address":"0x0006","channel":12}]})";
}

bool contains(const std::vector<std::string>& frames, const std::string& prefix)
{
    // rfind with position 0 only tries a match at the start, so this is a prefix test over the hex
    // text of each frame, not a substring search.
    return std::any_of(frames.begin(), frames.end(), [&](const std::string& f) { return f.rfind(prefix, 0) == 0; });
}

// Index of the first frame that starts with prefix. Several frames may share a prefix, and only
// the earliest counts.
size_t indexOf(const std::vector<std::string>& frames, const std::string& prefix)
{
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].rfind(prefix, 0) == 0)
            return i;
    // A missing frame yields frames.size(), so a check such as EXPECT_LT(index, frames.size())
    // proves the frame is present, and ordering checks against a missing frame fail.
    return frames.size();
}

// Each test of this fixture begins with radiosim running and the local module loaded, so test
// bodies can read and edit kLocal straight away.
class ZigbeeDefault : public RadioSimTest {
protected:
    void SetUp() override
    {
        startSimulator();
        // A fatal failure in SetUp stops gtest from running the test body, and the SDK's last
        // error is appended to say why the load failed.
        ASSERT_EQ(QVWL_LoadInfo(kLocal), 1) << QVWL_GetLastError();
    }
};

} // namespace

// The default scenario's local module read through the exports: its type, channel, PAN id, address
// 0x0000 and password, with the password switch off.
TEST_F(ZigbeeDefault, LocalLoadShowsTheCoordinator)
{
    EXPECT_EQ(value(kLocal, kDevType), "QorMesh");
    EXPECT_EQ(value(kLocal, kChannel), "Channel-20(2450MHz)");
    EXPECT_EQ(value(kLocal, kPanId), "0x1a2b");
    EXPECT_EQ(value(kLocal, kMyAddr), "0x0000");
    EXPECT_EQ(value(kLocal, kPassword), "40517");
    // For QorMesh the work type is read into field 5 while field 4 stays unfilled, which value()
    // reports as "<missing>".
    EXPECT_EQ(value(kLocal, kWorkType), "<missing>");
    EXPECT_NE(value(kLocal, kWorkTypeQorMesh), "<missing>");
    // Only the leading V is checked, so any firmware version string passes.
    EXPECT_EQ(value(kLocal, kFirwVer).substr(0, 1), "V");
    // Starts at -1 so a call that returned 1 without writing the flag fails the next check.
    int enabled = -1;
    EXPECT_EQ(QVWL_GetPasswordEnable(kLocal, &enabled), 1);
    EXPECT_EQ(enabled, 0);
}

// Uses the plain fixture because each case starts radiosim with its own scenario rather than the
// default one.
TEST_F(RadioSimTest, EditAndSubmitForEachWorkType)
{
    struct Case {
        const char* workType;
        int fieldId;
        const char* fieldValue;
        const char* stateKey;
        int stateValue;
    };
    // Each row gives a work type, one further field to edit with the text to write, the key under
    // which radiosim's state records that field, and the integer it must hold there.
    const Case cases[] = {
        { "QorMesh", kDestGroup, "7", "destGroup", 7 },
        { "SwiftBee", kSendRetryNum, "5", "sendRetryNum", 5 },
        { "DozeBee", kSleepTime, "1234", "sleepTime", 1234 },
        { "QORNET", kRouterMaxTtl, "9", "router_max_ttl", 9 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workType);
        startWithScenario(localOnly(c.workType));
        ASSERT_EQ(QVWL_LoadInfo(kLocal), 1) << QVWL_GetLastError();
        EXPECT_EQ(value(kLocal, kDevType), c.workType);
        EXPECT_EQ(value(kLocal, kDevName), "start");
        std::string name = std::string("Renamed-") + c.workType;
        // Name, channel and the row's field are all edited before one submit, so a single write
        // must carry all three.
        ASSERT_EQ(setValue(kLocal, kDevName, name), 1);
        ASSERT_EQ(setValue(kLocal, kChannel, "Channel-22(2460MHz)"), 1);
        ASSERT_EQ(setValue(kLocal, c.fieldId, c.fieldValue), 1);
        // Marked after the edits and before the submit, so received(from) holds the submit's
        // frames and those of the reload that follows.
        size_t from = mark();
        ASSERT_EQ(QVWL_SubmitInfo(kLocal), 1) << QVWL_GetLastError();

        // Reloading reads the values back from the module, so the checks below show the write
        // reached it rather than that the edits were cached.
        ASSERT_EQ(QVWL_LoadInfo(kLocal), 1) << QVWL_GetLastError();
        EXPECT_EQ(value(kLocal, kDevName), name);
        EXPECT_EQ(value(kLocal, kChannel), "Channel-22(2460MHz)");
        EXPECT_EQ(value(kLocal, c.fieldId), c.fieldValue);
        // radiosim's own record of the module, independent of what the SDK parsed, confirms the
        // same three values.
        Json::Value local = state()["local"];
        EXPECT_EQ(local["name"].asString(), name);
        EXPECT_EQ(local["channel"].asInt(), 22);
        EXPECT_EQ(local[c.stateKey].asInt(), c.stateValue);

        auto frames = received(from);
        // First frame after the mark that starts with this prefix. The ASSERT stops the case when
        // it is absent, since frames[write] is read below.
        size_t write = indexOf(frames, "AB BC CD D6 00 05");
        ASSERT_LT(write, frames.size());
        if (std::string(c.workType) == "QORNET") {
            // No work-type setting is read for QORNET, and its write carries 02 there.
            EXPECT_EQ(value(kLocal, kWorkType), "<missing>");
            EXPECT_EQ(value(kLocal, kWorkTypeQorMesh), "<missing>");
            // Each byte is printed as two hex digits and a space, so byte 38 of the frame starts
            // at character 38 * 3 = 114.
            EXPECT_EQ(frames[write].substr(38 * 3, 2), "02");
        }
        // The module is reset after the write.
        EXPECT_TRUE(contains(
            std::vector<std::string>(frames.begin() + static_cast<long>(write), frames.end()), "AB BC CD D9 00 05"));
        // Stops radiosim before the next case starts another. gtest still calls TearDown once more
        // after the test body ends.
        TearDown();
    }
}

TEST_F(ZigbeeDefault, RemoteSearchListsEachModuleOnce)
{
    // Four modules answer on channel 20. The returned count is how many entries
    // GetSerchedRemoteDev can index, from 0 to found - 1.
    int found = QVWL_SearchRemoteDev(1, 20, 0, 300);
    ASSERT_EQ(found, 4) << QVWL_GetLastError();
    std::vector<std::string> addresses;
    for (int i = 0; i < found; ++i) {
        int h = QVWL_GetSerchedRemoteDev(i);
        ASSERT_GE(h, 100);
        EXPECT_EQ(QVWL_IsRemoteDev(h), 1);
        EXPECT_EQ(value(h, kChannel), "Channel-20(2450MHz)");
        addresses.push_back(value(h, kMyAddr));
    }
    // Sorted because the test does not fix the order in which modules answer.
    std::sort(addresses.begin(), addresses.end());
    EXPECT_EQ(addresses, (std::vector<std::string> { "0x0001", "0x0002", "0x0003", "0x0004" }));
    // Handle of the last module found, the base for the handle arithmetic below.
    int last = QVWL_GetSerchedRemoteDev(3);

    // Searching again registers nothing new, but the handle counter moved on.
    EXPECT_EQ(QVWL_SearchRemoteDev(1, 20, 0, 300), 0);
    // With nothing new found, index 0 holds no handle and 0 is returned.
    EXPECT_EQ(QVWL_GetSerchedRemoteDev(0), 0);
    int next = QVWL_ManualAddRemoteDev(1, 0x0BAD, 20, 0);
    // The repeat search used up one handle per answer even though it registered none, so the
    // manual add lands five past last. With last at 103, the four repeats take 104 to 107 and the
    // add gets 108.
    EXPECT_EQ(next, last + 4 + 1);

    // Another channel: the local module moves there for the search and comes back.
    size_t from = mark();
    ASSERT_EQ(QVWL_SearchRemoteDev(1, 15, 0, 300), 1);
    EXPECT_EQ(value(QVWL_GetSerchedRemoteDev(0), kMyAddr), "0x0010");
    auto frames = received(from);
    // indexOf gives a real index for present frames and frames.size() for missing ones, so the
    // chain there < search < back < frames.size() proves all three frames were sent, in that
    // order.
    size_t there = indexOf(frames, "AB BC CD D2 0F AA");
    size_t search = indexOf(frames, "AB BC CD D4 AA");
    size_t back = indexOf(frames, "AB BC CD D2 14 AA");
    EXPECT_LT(there, search);
    EXPECT_LT(search, back);
    EXPECT_LT(back, frames.size());
    // radiosim itself reports the local module back on channel 20 after the search.
    EXPECT_EQ(state()["currentChannel"].asInt(), 20);
}

TEST_F(ZigbeeDefault, RemoteExchangesAreWrappedInChannelSwitches)
{
    int remote = QVWL_ManualAddRemoteDev(1, 0x0010, 15, 0);
    ASSERT_GE(remote, 100);
    // Adding the same address and channel twice is refused with 0 and QVWL_ERR_DEV_ALREADY_EXIST.
    EXPECT_EQ(QVWL_ManualAddRemoteDev(1, 0x0010, 15, 0), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_ALREADY_EXIST);

    size_t from = mark();
    ASSERT_EQ(QVWL_LoadInfo(remote), 1) << QVWL_GetLastError();
    auto frames = received(from);
    // Same chain as in the search test: the read of the remote must be framed by the switch to its
    // channel and the switch back.
    size_t there = indexOf(frames, "AB BC CD D2 0F AA");
    size_t read = indexOf(frames, "AB BC CD D5 00 10 AA");
    size_t back = indexOf(frames, "AB BC CD D2 14 AA");
    EXPECT_LT(there, read);
    EXPECT_LT(read, back);
    EXPECT_LT(back, frames.size());
    // The PAN id comes from the remote module, not the local one's 0x1a2b.
    EXPECT_EQ(value(remote, kPanId), "0x3c4d");

    ASSERT_EQ(setValue(remote, kDevName, "far-router"), 1);
    ASSERT_EQ(QVWL_SubmitInfo(remote), 1) << QVWL_GetLastError();
    Json::Value s = state();
    EXPECT_EQ(s["currentChannel"].asInt(), 20);
    bool renamed = false;
    // Every remote in radiosim's list is checked, as the renamed module's position in it is not
    // fixed.
    for (const auto& r : s["remotes"])
        renamed = renamed || r["name"].asString() == "far-router";
    EXPECT_TRUE(renamed);

    // A failing exchange still switches back.
    fault("silence:D5:once");
    // The one silenced answer fails the read, yet channel 20 must be restored before the error is
    // reported.
    EXPECT_EQ(QVWL_LoadInfo(remote), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_COMMUNICATION);
    EXPECT_EQ(state()["currentChannel"].asInt(), 20);
}

TEST_F(ZigbeeDefault, WriteRefusesAnAddressTakenOnTheSameChannel)
{
    // A remote at 0x0001 on channel 20, the local module's own channel.
    ASSERT_GE(QVWL_ManualAddRemoteDev(1, 0x0001, 20, 0), 100);
    ASSERT_EQ(setValue(kLocal, kMyAddr, "0x0001"), 1);
    size_t from = mark();
    // The local module may not take an address already held by a known remote on its channel. The
    // refusal comes before anything reaches the line, so no frame with the write prefix follows
    // the mark.
    EXPECT_EQ(QVWL_SubmitInfo(kLocal), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_ALREADY_EXIST);
    EXPECT_FALSE(contains(received(from), "AB BC CD D6"));
}

TEST_F(ZigbeeDefault, FactoryResetRestoresTheScenario)
{
    ASSERT_EQ(setValue(kLocal, kDevName, "changed"), 1);
    ASSERT_EQ(QVWL_SubmitInfo(kLocal), 1);
    ASSERT_EQ(QVWL_ResetToDefault(kLocal), 1) << QVWL_GetLastError();
    // After a reset the device counts as not loaded: SetProperty reports QVWL_ERR_NOT_LOADED until
    // LoadInfo runs again.
    EXPECT_EQ(QVWL_SetProperty(kLocal, nullptr), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_NOT_LOADED);
    ASSERT_EQ(QVWL_LoadInfo(kLocal), 1);
    // Only that the edit is gone is checked, not which name the scenario restores.
    EXPECT_NE(value(kLocal, kDevName), "changed");
}

TEST_F(ZigbeeDefault, PasswordSwitchAndLogin)
{
    ASSERT_EQ(QVWL_SetPasswordEnable(kLocal, 1), 1) << QVWL_GetLastError();
    int flag = 0;
    ASSERT_EQ(QVWL_GetPasswordEnable(kLocal, &flag), 1);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(QVWL_GetLogined(kLocal, &flag), 1);
    EXPECT_EQ(flag, 0);
    // A wrong password is refused with its own error code.
    EXPECT_EQ(QVWL_Login(kLocal, "wrong"), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_LOGIN_PASSWORD_WRONG);
    // The password the first test reads from the default module.
    ASSERT_EQ(QVWL_Login(kLocal, "40517"), 1);
    ASSERT_EQ(QVWL_GetLogined(kLocal, &flag), 1);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(QVWL_SetPasswordEnable(kLocal, 0), 1);
    // Reloaded so the switch state comes from the module again, not from the last set call.
    ASSERT_EQ(QVWL_LoadInfo(kLocal), 1);
    ASSERT_EQ(QVWL_GetPasswordEnable(kLocal, &flag), 1);
    EXPECT_EQ(flag, 0);

    // A load whose switch query goes unanswered still loads, and the switch is
    // unknown rather than off.
    fault("silence:DE:once");
    // The load still returns 1 but leaves QVWL_ERR_COMMUNICATION as the last error, and
    // GetPasswordEnable then returns 0 instead of reporting the switch as off.
    ASSERT_EQ(QVWL_LoadInfo(kLocal), 1);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_COMMUNICATION);
    EXPECT_EQ(QVWL_GetPasswordEnable(kLocal, &flag), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_COMMUNICATION);
    // The fault was once-only, so this load answers the switch query and the getter works again.
    ASSERT_EQ(QVWL_LoadInfo(kLocal), 1);
    EXPECT_EQ(QVWL_GetPasswordEnable(kLocal, &flag), 1);
}

TEST_F(ZigbeeDefault, KeysGroupsAndLists)
{
    SecretKeyParam key { 1, {} };
    // Sixteen distinct bytes, 0xA0 to 0xAF, so a round trip that dropped or reordered bytes would
    // be caught.
    for (int i = 0; i < 16; ++i)
        key.key[i] = static_cast<uint8_t>(0xA0 + i);
    ASSERT_EQ(QVWL_SetDeviceSecretKey(kLocal, &key), 1) << QVWL_GetLastError();
    SecretKeyParam back { 1, {} };
    ASSERT_EQ(QVWL_GetDeviceSecretKey(kLocal, &back), 1);
    EXPECT_EQ(std::vector<uint8_t>(back.key, back.key + 16), std::vector<uint8_t>(key.key, key.key + 16));

    GroupList groups {};
    ASSERT_EQ(QVWL_AlterDeviceGroup(kLocal, 1, 0x0123, &groups), 1) << QVWL_GetLastError();
    ASSERT_GE(groups.count, 1);
    // The returned list must include the group just added. Only membership is checked, not the
    // count.
    EXPECT_NE(std::find(groups.groups, groups.groups + groups.count, 0x0123), groups.groups + groups.count);
    EXPECT_EQ(QVWL_AlterDeviceGroup(kLocal, 3, 0x7777, &groups), 0); // not a member
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_RESPONSE_FAILED);

    int on = 0;
    ASSERT_EQ(QVWL_SetBlacklistEnable(kLocal, 1), 1) << QVWL_GetLastError();
    ASSERT_EQ(QVWL_GetBlacklistEnable(kLocal, &on), 1);
    EXPECT_EQ(on, 1);
    // Static storage zero-initialises the table before the call fills it.
    static BlacklistTable black;
    ASSERT_EQ(QVWL_AlterBlacklist(kLocal, 1, 0x5E6F, 0x4000, &black), 1) << QVWL_GetLastError();
    ASSERT_GE(black.count, 1);
    // The entry just added is expected last in the returned table, with both values as passed.
    EXPECT_EQ(black.entries[black.count - 1].first, 0x5E6F);
    EXPECT_EQ(black.entries[black.count - 1].second, 0x4000);

    ASSERT_EQ(QVWL_SetWhitelistEnable(kLocal, 1), 1) << QVWL_GetLastError();
    ASSERT_EQ(QVWL_GetWhitelistEnable(kLocal, &on), 1);
    EXPECT_EQ(on, 1);
    static WhitelistTable white;
    const uint8_t mac[8] = { 0x00, 0x12, 0x4B, 0x00, 0x01, 0x02, 0x03, 0x04 };
    ASSERT_EQ(QVWL_AlterWhitelist(kLocal, 1, mac, &white), 1) << QVWL_GetLastError();
    ASSERT_GE(white.count, 1);
    EXPECT_EQ(std::vector<uint8_t>(white.entries[white.count - 1], white.entries[white.count - 1] + 8),
        std::vector<uint8_t>(mac, mac + 8));

    // White lists are the local module's only.
    int remote = QVWL_ManualAddRemoteDev(1, 0x0001, 20, 0);
    // The remote is loaded first, so the refusal below comes from the whitelist query itself.
    ASSERT_EQ(QVWL_LoadInfo(remote), 1);
    EXPECT_EQ(QVWL_GetWhitelistEnable(remote, &on), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_NOT_SUPPORTED);
}

TEST_F(ZigbeeDefault, NearbyNetworksSignalAndDestination)
{
    ASSERT_EQ(QVWL_SearchNearNetwork(kLocal, 0xFFFF, 2), 2) << QVWL_GetLastError();
    NearNetworkInfo info {};
    ASSERT_EQ(QVWL_GetNearNetworkByIndex(kLocal, 0, &info), 1);
    // Two nearby networks are found. Their order is not fixed, so index 0 may be either channel.
    EXPECT_TRUE(info.channel == 15 || info.channel == 25);
    // Index 2 is past the two networks found and returns 0.
    EXPECT_EQ(QVWL_GetNearNetworkByIndex(kLocal, 2, &info), 0);

    int first = 0, second = 0;
    ASSERT_EQ(QVWL_GetDeviceRssi(kLocal, &first, &second, 1000), 1) << QVWL_GetLastError();
    // Only the sign of the first value is checked: it must be below zero.
    EXPECT_LT(first, 0);

    ASSERT_EQ(QVWL_TmpSetDestAddr(kLocal, 0x0003), 1) << QVWL_GetLastError();
    EXPECT_EQ(state()["tempDestination"].asInt(), 3);
    ASSERT_EQ(QVWL_TmpRestoreDestAddr(kLocal), 1) << QVWL_GetLastError();

    AdHocParam adhoc { 1, 0 };
    EXPECT_EQ(QVWL_SetAdHocNetwork(kLocal, &adhoc), 1) << QVWL_GetLastError();
    // The ad hoc setting can be sent but not read back on this device.
    EXPECT_EQ(QVWL_GetAdHocNetwork(kLocal, &adhoc), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_NOT_SUPPORTED);
}

TEST_F(ZigbeeDefault, TopologyByBroadcastAndByAddress)
{
    static TopologyNode nodes[16];
    int count = 0;
    ASSERT_EQ(QVWL_SearchTopologyByBroadcast(nodes, 16, 400, &count), 1);
    ASSERT_EQ(count, 5);
    // Capacity 16 is above the network's size, so all five nodes come back, with the local module
    // 0x0000 first.
    EXPECT_EQ(nodes[0].address, 0x0000);
    EXPECT_GT(nodes[0].neighbourCount, 0u);

    // A capacity smaller than the network stops early.
    ASSERT_EQ(QVWL_SearchTopologyByBroadcast(nodes, 2, 400, &count), 1);
    // With capacity 2 the search still returns 1 and reports exactly two nodes.
    EXPECT_EQ(count, 2);

    TopologyNode node {};
    int status = -1;
    ASSERT_EQ(QVWL_SearchTopologyByAddr(0x0003, &node, 1000, &status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(node.address, 0x0003);
    // An address nobody answers still returns 1. The miss shows as status 1, against 0 for 0x0003.
    ASSERT_EQ(QVWL_SearchTopologyByAddr(0x0999, &node, 300, &status), 1);
    EXPECT_EQ(status, 1);
}

TEST_F(ZigbeeDefault, TopologyStopsWhenAskedFromAnotherThread)
{
    // Asked while the search waits for a node that never answers: the stop is
    // asked once radiosim has the request, and the search ends long before its
    // minute is up. Asked before the search starts: it is not lost.
    static TopologyNode nodes[16];
    // Two passes: first the stop is asked during the search, then before it.
    for (bool before : { false, true }) {
        SCOPED_TRACE(before ? "before the search" : "during the search");
        size_t from = mark();
        // Captures before and from by reference. Both stay valid because the thread is joined
        // within the same iteration.
        std::thread stopper([&] {
            if (!before)
                m_sim.waitForLine("rx DE DF EF F5 09 99", 30000, nullptr, from);
            QVWL_StopGetTopology();
        });
        // Joined first so the stop is asked before the search begins. The search must still end
        // early.
        if (before)
            stopper.join();
        int status = 0;
        uint64_t start = platform::monotonicMs();
        ASSERT_EQ(QVWL_SearchTopologyByAddr(0x0999, nodes, 60000, &status), 1);
        // Well under the 60000 ms given to the search, so the stop, not the timeout, ended it.
        EXPECT_LT(platform::monotonicMs() - start, 30000u);
        EXPECT_EQ(status, 1);
        if (!before)
            stopper.join();
    }
}

TEST_F(RadioSimTest, QornetRoutesAndData)
{
    // A three-module chain on channel 11: the local 0x0000 neighbours 0x0001, which neighbours
    // 0x0002.
    startWithScenario(R"({"family":"zigbee","local":{"workType":"QORNET","address":"0x0000","channel":11,
        "neighbours":[{"address":"0x0001","lqi":200}]},
      "remotes":[{"workType":"QORNET","address":"0x0001","channel":11,
                  "neighbours":[{"address":"0x0000","lqi":200},{"address":"0x0002","lqi":150}]},
                 {"workType":"QORNET","address":"0x0002","channel":11,
                  "neighbours":[{"address":"0x0001","lqi":150}]}]})");
    ASSERT_EQ(QVWL_LoadInfo(kLocal), 1) << QVWL_GetLastError();

    RouteTable route {};
    route.count = 2;
    route.hops[0] = 0x0001;
    route.hops[1] = 0x0002;
    // A route of two hops to 0x0002, through 0x0001.
    ASSERT_EQ(QVWL_SetRouteTable(1, 0x0002, &route), 1) << QVWL_GetLastError();
    RouteTable back {};
    // The local read must give back the two hops as set. The network read that follows only needs
    // at least one hop.
    ASSERT_EQ(QVWL_DetectRouteTableLocal(1, 0x0002, &back), 1) << QVWL_GetLastError();
    ASSERT_EQ(back.count, 2);
    EXPECT_EQ(back.hops[1], 0x0002);
    ASSERT_EQ(QVWL_DetectRouteTable(1, 0x0002, &back), 1) << QVWL_GetLastError();
    EXPECT_GE(back.count, 1);

    RouteTable tooLong {};
    tooLong.count = 21;
    // A count of 21 hops is refused as too long.
    EXPECT_EQ(QVWL_SetRouteTable(1, 0x0002, &tooLong), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DATA_LENGTH_OVERFLOW);

    std::vector<uint8_t> data(300, 0x42);
    // 115 bytes is accepted and 116 is not, so 115 is the unicast limit. 300 and a negative length
    // are refused with the same error.
    EXPECT_EQ(QVWL_SendUnicast(1, 0x0001, data.data(), 115), 1) << QVWL_GetLastError();
    for (int length : { 116, 300, -1 }) {
        EXPECT_EQ(QVWL_SendUnicast(1, 0x0001, data.data(), length), 0) << length;
        EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DATA_LENGTH_OVERFLOW);
    }
    EXPECT_EQ(QVWL_SendBroadcast(1, data.data(), 20), 1);
    EXPECT_EQ(QVWL_SendBroadcast(1, data.data(), 21), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DATA_LENGTH_OVERFLOW);
    // The length is checked in full: 276 would pass as 20 if cut to one byte, and it is still
    // refused.
    EXPECT_EQ(QVWL_SendBroadcast(1, data.data(), 276), 0); // 276 & 0xFF is 20
}

TEST_F(ZigbeeDefault, FaultsAreReportedAsTheirErrors)
{
    struct Case {
        const char* fault;
        int expectedResult;
        int expectedError;
    };
    // A garbage fault on a config read still loads with 1, while a split or silenced reply fails
    // with QVWL_ERR_COMMUNICATION. An expected error of 0 skips the error check.
    const Case cases[] = {
        { "garbage:D1:once", 1, 0 },
        { "split:D1:once", 0, QVWL_ERR_COMMUNICATION },
        { "silence:D1:once", 0, QVWL_ERR_COMMUNICATION },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        fault(c.fault);
        EXPECT_EQ(QVWL_LoadInfo(kLocal), c.expectedResult);
        if (c.expectedError) {
            EXPECT_EQ(QVWL_GetLastError(), c.expectedError);
        }
        // Clears any fault still pending so the next case starts clean.
        fault("none");
    }
    ASSERT_EQ(QVWL_LoadInfo(kLocal), 1);
    SecretKeyParam key { 1, {} };
    // This fail fault surfaces as QVWL_ERR_RESPONSE_FAILED rather than as a communication error.
    fault("fail:EE:once");
    EXPECT_EQ(QVWL_SetDeviceSecretKey(kLocal, &key), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_RESPONSE_FAILED);
}
