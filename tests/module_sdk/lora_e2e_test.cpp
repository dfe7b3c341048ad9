// The LoRa device through the exports, against radiosim on a pseudo-terminal.
#include "transfer_fixture.h"

using namespace e2e;

namespace {

// Handles passed to the exports. kLocal is loaded against the simulator in the fixture, while
// kSimulated is read in a test with no simulator at all.
constexpr int kLocal = 2;
constexpr int kSimulated = 12;

// Property ids as given to value() and QVWL_GetPropertyById. Each device shows only the subset its
// protocol type uses, and value() gives "<missing>" for the rest.
enum Id {
    kDevType = 0,
    kFirwVer = 1,
    kDevName = 2,
    kPassword = 3,
    kChannel = 6,
    kPanId = 7,
    kMyAddr = 8,
    kDstAddr = 10,
    kPowerLevel = 12,
    kSleepTime = 29,
    kAiryRate = 43,
    kDevStatus = 45,
    kChannelKR650VA = 47,
    kChannelTRM57X = 48,
    kPowerLevelTRM57X = 49,
};

// Switch commands as radiosim logs them. 0x1E 0x05 moves the local module to channel 30 at air
// rate 5, where farNode() lives, and 0x17 0x02 returns it to channel 23 at air rate 2, the
// settings the simulator state reports afterwards.
const std::string kSwitchTo30 = "DE DF EF D1 1E 05";
const std::string kSwitchBack = "DE DF EF D1 17 02";

class LoRaNetwork : public FaultTableTest {
protected:
    void SetUp() override
    {
        // Every test here starts a LoRa simulator and loads the local device, so its properties
        // can be read at once.
        startSimulator({ "--family", "lora" });
        ASSERT_EQ(QVWL_LoadInfo(kLocal), 1) << QVWL_GetLastError();
    }

    // The remote module 0x0004 (channel 30, air rate 5), added by hand.
    int farNode()
    {
        // Manually added remotes get handles of 100 or more. A lower handle means the add failed,
        // and the error is printed.
        int handle = QVWL_ManualAddRemoteDev(QVWL_DEV_LORA, 0x0004, 30, 5);
        EXPECT_GE(handle, 100) << QVWL_GetLastError();
        return handle;
    }
};

} // namespace

TEST_F(LoRaNetwork, LocalLoadShowsTheGateway)
{
    EXPECT_EQ(value(kLocal, kDevType), "LoRa");
    EXPECT_EQ(value(kLocal, kChannel), "Channel-23(493MHz)");
    EXPECT_EQ(value(kLocal, kAiryRate), "1.2kbps");
    EXPECT_EQ(value(kLocal, kMyAddr), "0x0001");
    EXPECT_EQ(value(kLocal, kDevName), state()["local"]["name"].asString());
    // PasswordAndLogin logs in with this same value.
    EXPECT_EQ(value(kLocal, kPassword), "40517");
    EXPECT_EQ(value(kLocal, kFirwVer).substr(0, 2), "V1");
    EXPECT_NE(value(kLocal, kDevStatus), "<missing>");
    int enabled = -1;
    EXPECT_EQ(QVWL_GetPasswordEnable(kLocal, &enabled), 1);
    EXPECT_EQ(enabled, 0);
}

TEST_F(RadioSimTest, LoRaProtocolTypePicksChannelAndPowerIds)
{
    struct Case {
        const char* type;
        int channelId;
        int powerId;
    };
    const Case cases[] = {
        { "0x0100", kChannel, kPowerLevel },
        { "0x0101", kChannelKR650VA, kPowerLevel },
        { "0x0102", kChannelTRM57X, kPowerLevelTRM57X },
    };
    // For each protocol type, exactly one of these channel ids and one of these power ids must be
    // present, and every other id must be missing.
    const int channelIds[] = { kChannel, kChannelKR650VA, kChannelTRM57X };
    const int powerIds[] = { kPowerLevel, kPowerLevelTRM57X };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The scenario sets only the local module's protocol type and channel, with no remotes.
        startWithScenario(
            std::string(R"({"family":"lora","local":{"protocolType":")") + c.type + R"(","channel":5},"remotes":[]})");
        ASSERT_EQ(QVWL_LoadInfo(kLocal), 1) << QVWL_GetLastError();
        for (int id : channelIds)
            EXPECT_EQ(value(kLocal, id) != "<missing>", id == c.channelId) << id;
        for (int id : powerIds)
            EXPECT_EQ(value(kLocal, id) != "<missing>", id == c.powerId) << id;
        // Stopping inside the loop lets the next startWithScenario begin from a fresh simulator.
        TearDown();
    }
}

TEST_F(LoRaNetwork, EditAndSubmitWritesTheBlockThenResets)
{
    ASSERT_EQ(setValue(kLocal, kDevName, "Renamed"), 1);
    ASSERT_EQ(setValue(kLocal, kSleepTime, "70000"), 1);
    ASSERT_EQ(setValue(kLocal, kPanId, "0x1234"), 1);
    size_t from = mark();
    // setValue only edits locally; nothing goes out until SubmitInfo, which is why the mark is
    // taken just before it.
    ASSERT_EQ(QVWL_SubmitInfo(kLocal), 1) << QVWL_GetLastError();
    auto frames = received(from);
    // Checked against frames.size() so that a missing write stops the test before it is indexed.
    size_t write = indexOf(frames, "AB BC CD D3 00 01");
    ASSERT_LT(write, frames.size());
    // Frames are spaced hex, three characters a byte less the last space: 4 + 69 + 1 = 74 bytes
    // make 221 characters.
    EXPECT_EQ(frames[write].size(), (4 + 69 + 1) * 3 - 1);
    // Sleep time big-endian at block byte 54 (payload byte 56).
    EXPECT_EQ(frames[write].substr((4 + 2 + 54) * 3, 11), "00 01 11 70");
    // The reset D6 must come after the block write D3.
    EXPECT_LT(write, indexOf(frames, "AB BC CD D6 00 01"));

    // 70000 is 0x00011170, the four bytes checked above. Both the simulator's state and a fresh
    // load show the edited values.
    Json::Value local = state()["local"];
    EXPECT_EQ(local["name"].asString(), "Renamed");
    EXPECT_EQ(local["sleepTime"].asInt(), 70000);
    EXPECT_EQ(local["panId"].asInt(), 0x1234);
    ASSERT_EQ(QVWL_LoadInfo(kLocal), 1);
    EXPECT_EQ(value(kLocal, kDevName), "Renamed");
    EXPECT_EQ(value(kLocal, kSleepTime), "70000");
}

TEST_F(LoRaNetwork, SearchSwitchesRadioAndBack)
{
    size_t from = mark();
    // Channel 30 differs from the local 23, so the search is wrapped in a switch there and back.
    // only() keeps just the switch and search frames, in order, and the call returns the number
    // found.
    ASSERT_EQ(QVWL_SearchRemoteDev(QVWL_DEV_LORA, 30, 5, 500), 1) << QVWL_GetLastError();
    EXPECT_EQ(only(received(from), { "DE DF EF D1", "AB BC CD D5" }),
        (std::vector<std::string> { kSwitchTo30, "AB BC CD D5 AA", kSwitchBack }));
    int far = QVWL_GetSerchedRemoteDev(0);
    EXPECT_EQ(value(far, kMyAddr), "0x0004");
    EXPECT_EQ(value(far, kAiryRate), "9.6kbps");

    // On the local module's own channel: no switch, and the KR650VA node shows
    // its own channel property.
    from = mark();
    // On the local channel two are found, and no switch frame goes out.
    ASSERT_EQ(QVWL_SearchRemoteDev(QVWL_DEV_LORA, 23, 2, 500), 2) << QVWL_GetLastError();
    EXPECT_FALSE(contains(received(from), "DE DF EF D1"));
    int kr = QVWL_GetSerchedRemoteDev(1);
    EXPECT_EQ(value(kr, kMyAddr), "0x0003");
    EXPECT_EQ(value(kr, kDevType), "KR650VA");
    EXPECT_NE(value(kr, kChannelKR650VA), "<missing>");
    EXPECT_EQ(value(kr, kChannel), "<missing>");
}

TEST_F(LoRaNetwork, RemoteLoadAndWriteGoThroughTheOldChannel)
{
    int far = farNode();
    size_t from = mark();
    ASSERT_EQ(QVWL_LoadInfo(far), 1) << QVWL_GetLastError();
    // A remote load reads the block with D2 and the password state with F9, both addressed to
    // 0x0004, between the switch and the switch back.
    EXPECT_EQ(only(received(from), { "DE DF EF D1", "AB BC CD D2", "AB BC CD F9" }),
        (std::vector<std::string> { kSwitchTo30, "AB BC CD D2 00 04 AA", "AB BC CD F9 00 04 00 00 AA", kSwitchBack }));
    EXPECT_EQ(value(far, kDevStatus), "<missing>");
    EXPECT_EQ(value(far, kChannel), "Channel-30(500MHz)");

    // The new channel is written while on channel 30, where the device listened before the change,
    // and the local module switches back last.
    ASSERT_EQ(setValue(far, kChannel, "Channel-31(501MHz)"), 1);
    from = mark();
    ASSERT_EQ(QVWL_SubmitInfo(far), 1) << QVWL_GetLastError();
    auto frames = received(from);
    EXPECT_LT(indexOf(frames, kSwitchTo30), indexOf(frames, "AB BC CD D3 00 04"));
    EXPECT_EQ(frames.back(), kSwitchBack);
    EXPECT_EQ(state()["remotes"][2]["channel"].asInt(), 31);

    // The device now lives on channel 31.
    from = mark();
    ASSERT_EQ(QVWL_LoadInfo(far), 1) << QVWL_GetLastError();
    // 0x1F is channel 31, so the library now switches to the device's new channel.
    EXPECT_TRUE(contains(received(from), "DE DF EF D1 1F 05"));
}

TEST_F(LoRaNetwork, ARadioSwitchThatFailsPartWayIsUndone)
{
    // The module takes the switch but its answer is lost: the operation fails,
    // and the local module is still set back to its own channel and air rate.
    int far = farNode();
    // The silenced D1 is the switch command itself. No D2 follows, yet the switch back is still
    // sent.
    fault("silence:D1:once");
    size_t from = mark();
    EXPECT_EQ(QVWL_LoadInfo(far), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_COMMUNICATION);
    EXPECT_EQ(only(received(from), { "DE DF EF D1", "AB BC CD D2" }),
        (std::vector<std::string> { kSwitchTo30, kSwitchBack }));
    Json::Value now = state();
    // The simulator reports the local module back on 23 at air rate 2. Once the one-off fault is
    // spent, a retry succeeds.
    EXPECT_EQ(now["currentChannel"].asInt(), 23);
    EXPECT_EQ(now["currentAirRate"].asInt(), 2);
    ASSERT_EQ(QVWL_LoadInfo(far), 1) << QVWL_GetLastError();
}

TEST_F(LoRaNetwork, ManualAddRefusesDuplicates)
{
    // 0x0003 is the KR650VA node that the channel-23 search finds. Adding it a second time returns
    // 0 with a duplicate error.
    int handle = QVWL_ManualAddRemoteDev(QVWL_DEV_LORA, 0x0003, 23, 2);
    ASSERT_GE(handle, 100);
    EXPECT_EQ(QVWL_ManualAddRemoteDev(QVWL_DEV_LORA, 0x0003, 23, 2), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_DEV_ALREADY_EXIST);
    ASSERT_EQ(QVWL_LoadInfo(handle), 1) << QVWL_GetLastError();
    EXPECT_EQ(value(handle, kDevType), "KR650VA");
}

TEST_F(LoRaNetwork, SwitchesAndSelfOrganisingNetwork)
{
    int on = -1;
    // Each setter is checked through its getter and then through the simulator's state.
    ASSERT_EQ(QVWL_SetRecvWithSrcAddr(kLocal, 1), 1) << QVWL_GetLastError();
    ASSERT_EQ(QVWL_GetRecvWithSrcAddr(kLocal, &on), 1);
    EXPECT_EQ(on, 1);
    ASSERT_EQ(QVWL_SetSendWithDestAddr(kLocal, 1), 1) << QVWL_GetLastError();
    ASSERT_EQ(QVWL_GetSendWithDestAddr(kLocal, &on), 1);
    EXPECT_EQ(on, 1);
    AdHocParam set { 1, 3 };
    ASSERT_EQ(QVWL_SetAdHocNetwork(kLocal, &set), 1) << QVWL_GetLastError();
    AdHocParam got {};
    ASSERT_EQ(QVWL_GetAdHocNetwork(kLocal, &got), 1);
    EXPECT_EQ(got.enable, 1);
    EXPECT_EQ(got.option, 3);

    Json::Value local = state()["local"];
    EXPECT_TRUE(local["recvWithSource"].asBool());
    EXPECT_TRUE(local["sendWithDest"].asBool());

    int far = farNode();
    ASSERT_EQ(QVWL_LoadInfo(far), 1);
    // The same ad hoc setting is refused for the remote as not supported.
    EXPECT_EQ(QVWL_SetAdHocNetwork(far, &set), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_NOT_SUPPORTED);
}

TEST_F(LoRaNetwork, PasswordAndLogin)
{
    ASSERT_EQ(QVWL_SetPasswordEnable(kLocal, 1), 1) << QVWL_GetLastError();
    int enabled = 0;
    EXPECT_EQ(QVWL_GetPasswordEnable(kLocal, &enabled), 1);
    EXPECT_EQ(enabled, 1);
    EXPECT_TRUE(state()["local"]["passwordEnabled"].asBool());
    // With the password enabled, a wrong one gives a failed response, not a communication error.
    EXPECT_EQ(QVWL_Login(kLocal, "wrong"), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_RESPONSE_FAILED);
    ASSERT_EQ(QVWL_Login(kLocal, "40517"), 1) << QVWL_GetLastError();
    int logged = 0;
    ASSERT_EQ(QVWL_GetLogined(kLocal, &logged), 1);
    EXPECT_EQ(logged, 1);
}

TEST_F(LoRaNetwork, TemporaryDestinationSignalAndResets)
{
    // Restoring takes the destination edited in the meantime (2), not the one before the temporary
    // 3.
    ASSERT_EQ(QVWL_TmpSetDestAddr(kLocal, 0x0003), 1);
    EXPECT_EQ(state()["tempDestination"].asInt(), 3);
    ASSERT_EQ(setValue(kLocal, kDstAddr, "0x0002"), 1);
    ASSERT_EQ(QVWL_TmpRestoreDestAddr(kLocal), 1);
    EXPECT_EQ(state()["tempDestination"].asInt(), 2);

    int far = farNode();
    ASSERT_EQ(QVWL_LoadInfo(far), 1);
    int first = 0, second = 0;
    // The first RSSI value must match the one the simulator keeps for the added remote.
    ASSERT_EQ(QVWL_GetDeviceRssi(far, &first, &second, 1000), 1) << QVWL_GetLastError();
    EXPECT_EQ(first, state()["remotes"][2]["rssi"].asInt());

    size_t from = mark();
    ASSERT_EQ(QVWL_ResetToDefault(kLocal), 1) << QVWL_GetLastError();
    EXPECT_EQ(only(received(from), { "AB BC CD D7", "AB BC CD D6" }),
        (std::vector<std::string> { "AB BC CD D7 00 01 AA", "AB BC CD D6 00 01 AA" }));
    ASSERT_EQ(QVWL_ResetDev(kLocal), 1) << QVWL_GetLastError();
}

TEST_F(LoRaNetwork, FaultsGiveTheirErrors)
{
    // Each row pairs a radiosim fault with a call and the error that call must leave.
    expectFaults(
        {
            { "silence:D1", [] { return QVWL_LoadInfo(kLocal); }, QVWL_ERR_COMMUNICATION },
            { "garbage:D1", [] { return QVWL_LoadInfo(kLocal); }, QVWL_ERR_COMMUNICATION },
            { "fail:D3", [] { return QVWL_SubmitInfo(kLocal); }, QVWL_ERR_RESPONSE_FAILED },
            { "fail:D6", [] { return QVWL_ResetDev(kLocal); }, QVWL_ERR_RESPONSE_FAILED },
            { "silence:DC",
                [] {
                    int a = 0, b = 0;
                    // A 200 ms wait keeps the silent RSSI case short.
                    return QVWL_GetDeviceRssi(kLocal, &a, &b, 200);
                },
                QVWL_ERR_COMMUNICATION },
        },
        kLocal);
}

TEST(LoRaSimulated, HasNeutralProperties)
{
    // The simulated device needs neither simulator nor load. It shows more than 20 properties,
    // including the plain channel and power ids but not the TRM57X channel.
    EXPECT_GT(QVWL_GetPropertyCount(kSimulated), 20);
    PropertyItem item;
    EXPECT_EQ(QVWL_GetPropertyById(kSimulated, kChannel, &item), 1);
    EXPECT_EQ(QVWL_GetPropertyById(kSimulated, kPowerLevel, &item), 1);
    EXPECT_EQ(QVWL_GetPropertyById(kSimulated, kChannelTRM57X, &item), 0);
}
