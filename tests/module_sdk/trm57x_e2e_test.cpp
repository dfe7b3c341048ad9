// The TRM57x device through the exports, against radiosim on a pseudo-terminal.
#include "transfer_fixture.h"

#include <cstdio>

using namespace e2e;

namespace {

// Handle of the local module in the exports; remote modules added by hand get handles of 100 or
// more (see farNode).
constexpr int kLocal = 3;
constexpr int kSimulated = 13;

// Property ids passed to value() and setValue(); only the ids these tests read or write are
// listed.
enum Id {
    kDevType = 0,
    kDevName = 2,
    kMyAddr = 8,
    kMyMac = 9,
    kDstAddr = 10,
    kBaudRate = 16,
    kAiryRate = 43,
    kChannelTRM57X = 48,
    kFirwVerCommon = 50,
    kDevStatusTRM57X = 52,
};

// A request as the module sees it, in the hex of radiosim's log.
std::string request(uint8_t flags, uint8_t code, const Bytes& payload, uint16_t address = 0, uint8_t control = 0)
{
    // Header: 0x7E, the control byte, 0x00, then the info byte, which is 0x22 when a two-byte
    // address follows, low byte first, and 0x00 otherwise.
    Bytes f { 0x7E, control, 0x00, static_cast<uint8_t>(address ? 0x22 : 0x00) };
    if (address) {
        f.push_back(static_cast<uint8_t>(address & 0xFF));
        f.push_back(static_cast<uint8_t>(address >> 8));
    }
    // Payload length as two bytes, low byte first.
    f.insert(f.end(),
        { flags, code, static_cast<uint8_t>(payload.size() & 0xFF), static_cast<uint8_t>(payload.size() >> 8) });
    // Header checksum: the low byte of the sum of every header byte, 0x7E and any address
    // included. For request(0x01, 0x07, {20, 0}): 0x7E+0x01+0x07+0x02 = 0x88.
    unsigned sum = 0;
    for (uint8_t b : f)
        sum += b;
    f.push_back(static_cast<uint8_t>(sum));
    // The payload has its own checksum, summed only over its bytes; an empty payload gives 00.
    sum = 0;
    for (uint8_t b : payload)
        sum += b;
    f.insert(f.end(), payload.begin(), payload.end());
    f.push_back(static_cast<uint8_t>(sum));
    f.push_back(0x17);
    std::string text;
    char hex[4];
    // Bytes are joined by single spaces with none in front, so byte i starts at character 3*i;
    // flagsAndCode relies on this. The channel-20 example reads "7E 00 00 00 01 07 02 00 88 14 00
    // 14 17".
    for (size_t i = 0; i < f.size(); ++i) {
        std::snprintf(hex, sizeof(hex), i ? " %02X" : "%02X", f[i]);
        text += hex;
    }
    return text;
}

// The flags and code of a logged request ("7E c 00 info [address] flags code ...").
std::pair<int, int> flagsAndCode(const std::string& frame)
{
    // The info byte is the fourth byte (characters 9 and 10), and its low five bits count the
    // address bytes that follow it. With info 0x22 that is 2, so the flags sit at byte 6
    // (character 18) instead of byte 4 (character 12).
    int info = std::stoi(frame.substr(9, 2), nullptr, 16) & 0x1F;
    size_t at = (4 + static_cast<size_t>(info)) * 3;
    return { std::stoi(frame.substr(at, 2), nullptr, 16), std::stoi(frame.substr(at + 3, 2), nullptr, 16) };
}

// Log lines not starting with 7E are skipped; the rest become (flags, code) pairs in log order.
std::vector<std::pair<int, int>> commands(const std::vector<std::string>& frames)
{
    std::vector<std::pair<int, int>> out;
    for (const std::string& f : frames)
        if (f.rfind("7E", 0) == 0)
            out.push_back(flagsAndCode(f));
    return out;
}

// Expected around any exchange on channel 20: switch to channel 20 (code 0x07, 16-bit channel),
// set air rate 3 (code 0x40), and later switch back to 16.
const std::string kToChannel20 = request(0x01, 0x07, { 20, 0 });
const std::string kAirRate3 = request(0x01, 0x40, { 3 });
const std::string kBackTo16 = request(0x01, 0x07, { 16, 0 });

// Every test starts a fresh trm57x simulator and has the local module already loaded once.
class TrmNetwork : public FaultTableTest {
protected:
    void SetUp() override
    {
        startSimulator({ "--family", "trm57x" });
        ASSERT_EQ(QVWL_LoadInfo(kLocal), 1) << QVWL_GetLastError();
    }

    // The remote module 0x0004 on channel 20, added by hand and loaded.
    int farNode()
    {
        // The handle comes back only if it is at least 100. The module is then loaded at once, so
        // callers can read its properties.
        int handle = QVWL_ManualAddRemoteDev(QVWL_DEV_TRM57X, 0x0004, 20, 3);
        EXPECT_GE(handle, 100) << QVWL_GetLastError();
        EXPECT_EQ(QVWL_LoadInfo(handle), 1) << QVWL_GetLastError();
        return handle;
    }
};

} // namespace

TEST_F(TrmNetwork, LocalLoadEnablesThenReadsAll)
{
    EXPECT_EQ(value(kLocal, kDevType), "TRM57x");
    EXPECT_EQ(value(kLocal, kChannelTRM57X), "Channel-16(449MHz)");
    EXPECT_EQ(value(kLocal, kAiryRate), "2.4kbps");
    EXPECT_EQ(value(kLocal, kMyAddr), "0x0001");
    EXPECT_EQ(value(kLocal, kDstAddr), "0xffff");
    Json::Value local = state()["local"];
    EXPECT_EQ(value(kLocal, kFirwVerCommon), local["firmwareVersion"].asString());
    EXPECT_EQ(value(kLocal, kDevName), local["name"].asString());
    EXPECT_NE(value(kLocal, kMyMac), "<missing>");
    int enabled = -1;
    ASSERT_EQ(QVWL_GetPasswordEnable(kLocal, &enabled), 1);
    EXPECT_EQ(enabled, local["password"].asString().empty() ? 0 : 1);

    // Only the second load is recorded: it sends exactly one 0x8C request with payload 01, then
    // one empty 0x80 request.
    size_t from = mark();
    ASSERT_EQ(QVWL_LoadInfo(kLocal), 1);
    EXPECT_EQ(received(from), (std::vector<std::string> { request(0x01, 0x8C, { 0x01 }), request(0x00, 0x80, {}) }));
}

TEST_F(TrmNetwork, SubmitWritesOnlyChangedParametersThenResets)
{
    struct Case {
        const char* name;
        int id;
        const char* text;
        std::vector<std::pair<int, int>> writes;
    };
    // The cases share one simulator and run in order, so the closing state checks see both
    // changes. Every submit ends with the 0x01/0x82 request, even when nothing changed.
    const Case cases[] = {
        { "nothing changed", -1, "", { { 0x01, 0x82 } } },
        { "baud rate: the four serial bytes", kBaudRate, "115200", { { 0x03, 0x0A }, { 0x01, 0x82 } } },
        { "name", kDevName, "Renamed", { { 0x03, 0x04 }, { 0x01, 0x82 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.id >= 0) {
            ASSERT_EQ(setValue(kLocal, c.id, c.text), 1);
        }
        size_t from = mark();
        ASSERT_EQ(QVWL_SubmitInfo(kLocal), 1) << QVWL_GetLastError();
        auto frames = received(from);
        EXPECT_EQ(commands(frames), c.writes);
        if (c.id >= 0) {
            ASSERT_EQ(QVWL_LoadInfo(kLocal), 1);
            EXPECT_EQ(value(kLocal, c.id), c.text);
        }
    }
    // The simulator keeps the baud rate as the number 7, not as the text that was set.
    EXPECT_EQ(state()["local"]["baudRate"].asInt(), 7);
    EXPECT_EQ(state()["local"]["name"].asString(), "Renamed");
}

TEST_F(TrmNetwork, SearchSwitchesChannelAndBack)
{
    size_t from = mark();
    // On the current channel 16 the search sends a single 0x8A request and no channel switches.
    // The two finds come back in no fixed order, hence the sort.
    ASSERT_EQ(QVWL_SearchRemoteDev(QVWL_DEV_TRM57X, 16, 3, 400), 2) << QVWL_GetLastError();
    EXPECT_EQ(commands(received(from)), (std::vector<std::pair<int, int>> { { 0x00, 0x8A } }));
    std::vector<std::string> addresses { value(QVWL_GetSerchedRemoteDev(0), kMyAddr),
        value(QVWL_GetSerchedRemoteDev(1), kMyAddr) };
    std::sort(addresses.begin(), addresses.end());
    EXPECT_EQ(addresses, (std::vector<std::string> { "0x0002", "0x0003" }));
    EXPECT_NE(value(QVWL_GetSerchedRemoteDev(0), kDevStatusTRM57X), "<missing>");

    from = mark();
    // A search on another channel is wrapped: switch and air rate before, then the 0x8A request
    // with control byte 0x08, then switch back and air rate again.
    ASSERT_EQ(QVWL_SearchRemoteDev(QVWL_DEV_TRM57X, 20, 3, 400), 1) << QVWL_GetLastError();
    auto frames = received(from);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0], kToChannel20);
    EXPECT_EQ(frames[1], kAirRate3);
    EXPECT_EQ(frames[2], request(0x00, 0x8A, { 0x22, 0x90, 0x01, 0x00, 0x00 }, 0, 0x08));
    EXPECT_EQ(frames[3], kBackTo16);
    EXPECT_EQ(frames[4], kAirRate3);
    int far = QVWL_GetSerchedRemoteDev(0);
    EXPECT_EQ(value(far, kMyAddr), "0x0004");
    EXPECT_EQ(value(far, kChannelTRM57X), "Channel-20(453MHz)");
}

TEST_F(TrmNetwork, RemoteExchangesAreAddressedAndWrapped)
{
    int far = farNode();
    EXPECT_EQ(value(far, kMyAddr), "0x0004");
    ASSERT_EQ(setValue(far, kDevName, "Far-Away"), 1);
    size_t from = mark();
    ASSERT_EQ(QVWL_SubmitInfo(far), 1) << QVWL_GetLastError();
    // Frames 0 to 4 must be: switch to 20, one unchecked frame, the addressed name write, the 0x82
    // request, and the switch back to 16. The first 17 characters cover six bytes, which include
    // info 0x22 and address 04 00.
    auto frames = received(from);
    ASSERT_GE(frames.size(), 6u);
    EXPECT_EQ(frames[0], kToChannel20);
    EXPECT_EQ(flagsAndCode(frames[2]), std::make_pair(0x03, 0x04));
    EXPECT_EQ(frames[2].substr(0, 17), "7E 00 00 22 04 00");
    EXPECT_EQ(flagsAndCode(frames[3]), std::make_pair(0x01, 0x82));
    EXPECT_EQ(frames[4], kBackTo16);
    EXPECT_EQ(state()["remotes"][2]["name"].asString(), "Far-Away");
    EXPECT_EQ(state()["currentChannel"].asInt(), 16);
}

TEST_F(TrmNetwork, SwitchesLoginSignalAndDestination)
{
    AdHocParam set { 1, 2 };
    ASSERT_EQ(QVWL_SetAdHocNetwork(kLocal, &set), 1) << QVWL_GetLastError();
    AdHocParam got {};
    ASSERT_EQ(QVWL_GetAdHocNetwork(kLocal, &got), 1) << QVWL_GetLastError();
    EXPECT_EQ(got.enable, 1);
    EXPECT_EQ(got.option, 2);

    int on = -1;
    ASSERT_EQ(QVWL_SetRecvWithSrcAddr(kLocal, 1), 1) << QVWL_GetLastError();
    ASSERT_EQ(QVWL_GetRecvWithSrcAddr(kLocal, &on), 1);
    EXPECT_EQ(on, 1);
    ASSERT_EQ(QVWL_SetSendWithDestAddr(kLocal, 0), 1) << QVWL_GetLastError();
    ASSERT_EQ(QVWL_GetSendWithDestAddr(kLocal, &on), 1);
    EXPECT_EQ(on, 0);

    std::string password = state()["local"]["password"].asString();
    ASSERT_EQ(QVWL_Login(kLocal, password.c_str()), 1) << QVWL_GetLastError();
    int logged = 0;
    ASSERT_EQ(QVWL_GetLogined(kLocal, &logged), 1);
    EXPECT_EQ(logged, 1);

    int far = farNode();
    int first = 0, second = 0;
    ASSERT_EQ(QVWL_GetDeviceRssi(far, &first, &second, 1000), 1) << QVWL_GetLastError();
    EXPECT_EQ(first, state()["remotes"][2]["rssi"].asInt());
    // Setting ad hoc networking on the remote handle fails with QVWL_ERR_NOT_SUPPORTED, while the
    // same call succeeded on the local handle.
    EXPECT_EQ(QVWL_SetAdHocNetwork(far, &set), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_NOT_SUPPORTED);

    // Restoring gives back 0xFFFF, the destination address shown by the local load.
    ASSERT_EQ(QVWL_TmpSetDestAddr(kLocal, 0x0003), 1) << QVWL_GetLastError();
    EXPECT_EQ(state()["tempDestination"].asInt(), 3);
    ASSERT_EQ(QVWL_TmpRestoreDestAddr(kLocal), 1) << QVWL_GetLastError();
    EXPECT_EQ(state()["tempDestination"].asInt(), 0xFFFF);

    ASSERT_EQ(QVWL_ResetDev(kLocal), 1) << QVWL_GetLastError();
    ASSERT_EQ(QVWL_ResetToDefault(kLocal), 1) << QVWL_GetLastError();
}

TEST_F(TrmNetwork, FaultsGiveTheirErrors)
{
    // Each fault hits one request once; the fixture then clears it and reloads the local module.
    // An error reply gives RESPONSE_FAILED, while no reply or an unreadable reply gives
    // COMMUNICATION.
    expectFaults(
        {
            { "fail:80", [] { return QVWL_LoadInfo(kLocal); }, QVWL_ERR_RESPONSE_FAILED },
            { "silence:80", [] { return QVWL_LoadInfo(kLocal); }, QVWL_ERR_COMMUNICATION },
            { "garbage:80", [] { return QVWL_LoadInfo(kLocal); }, QVWL_ERR_COMMUNICATION },
            { "fail:82", [] { return QVWL_ResetDev(kLocal); }, QVWL_ERR_RESPONSE_FAILED },
        },
        kLocal);
}

// No simulator is started here; the kSimulated handle must still answer property reads on its own.
TEST(TrmSimulated, HasNeutralProperties)
{
    PropertyItem item;
    ASSERT_EQ(QVWL_GetPropertyById(kSimulated, kDevType, &item), 1);
    EXPECT_STREQ(item.value, "TRM57x");
    EXPECT_EQ(QVWL_GetPropertyById(kSimulated, kChannelTRM57X, &item), 1);
}
