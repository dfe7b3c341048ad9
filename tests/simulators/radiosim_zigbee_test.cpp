// radiosim as a ZigBee network: requests written from the frame tables, replies
// checked byte by byte.
#include "radiosim_session.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include <cstring>

namespace radiosimtest {
namespace {

// One local QorMesh module and five remotes, each of a different work type or channel. Only "Far"
// sits on channel 15 with panId 0x3C4D, matching the nearby network, so it answers only after the
// local module moves there.
const char* const kScenario = R"({
  "family": "zigbee",
  "local": {"workType": "QorMesh", "name": "Local", "password": "secret", "address": "0x0000", "channel": 20,
            "panId": "0x1A2B", "firmware": "0x0105", "groups": [1], "neighbours": [{"address": 1, "lqi": 200}]},
  "remotes": [
    {"workType": "QorMesh", "name": "Mesh", "address": 1, "channel": 20, "panId": "0x1A2B",
     "neighbours": [{"address": 0, "lqi": 200}]},
    {"workType": "SwiftBee", "variant": true, "name": "Swift", "address": 2, "channel": 20, "marker": "0xAA",
     "rssi": -50},
    {"workType": "DozeBee", "name": "Doze", "address": 3, "channel": 20, "marker": "0xF1"},
    {"workType": "QORNET", "name": "Net", "address": 4, "channel": 20},
    {"workType": "QorMesh", "name": "Far", "address": "0x0010", "channel": 15, "panId": "0x3C4D"}
  ],
  "nearbyNetworks": [{"network": "0x3C4D", "panId": "0x3C4D", "channel": 15, "rssi": -66, "allowJoin": true}]
})";

// A short wait, used where no reply is expected, so silence checks don't take the full kReplyMs.
constexpr int kSilenceMs = 300;

// Each test gets its own scenario file and simulator. m_scenario is declared before m_sim, so the
// file exists when SetUp runs and is removed only after the session is destroyed.
class ZigbeeNetwork : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_sim.start({ "--scenario", m_scenario.path() })); }

    Json::Value state()
    {
        std::string line = m_sim.command("state");
        Json::Value root;
        // The answer line is "state " followed by JSON, so everything after the first space is
        // parsed.
        std::istringstream in(line.substr(line.find(' ') + 1));
        in >> root;
        return root;
    }

    TempScenario m_scenario { kScenario };
    RadiosimSession m_sim;
};

TEST_F(ZigbeeNetwork, ConfigurationRepliesHaveTheLayoutOfTheirWorkType)
{
    struct Case {
        const char* request;
        size_t length;
        uint8_t marker;
        uint16_t typeCode;
        const char* name;
        uint16_t address;
    };
    const Case cases[] = {
        { "AB BC CD D1 AA", 77, 0x55, 4, "Local", 0x0000 },
        { "AB BC CD D5 00 01 AA", 77, 0x55, 4, "Mesh", 0x0001 },
        { "AB BC CD D5 00 02 AA", 74, 0xAA, 3, "Swift", 0x0002 },
        { "AB BC CD D5 00 03 AA", 80, 0xF1, 1, "Doze", 0x0003 },
        { "AB BC CD D5 00 04 AA", 88, 0x55, 2, "Net", 0x0004 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        Bytes request = hex(c.request);
        Bytes reply = m_sim.exchange(request);
        ASSERT_EQ(reply.size(), c.length) << hexOf(reply);
        // The first four bytes of the reply echo the request, and the name at offset 4 is
        // null-terminated.
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 4), Bytes(request.begin(), request.begin() + 4));
        EXPECT_EQ(reply[c.length - 5], c.marker);
        EXPECT_EQ(reply[c.length - 4] << 8 | reply[c.length - 3], c.typeCode);
        EXPECT_STREQ(reinterpret_cast<const char*>(&reply[4]), c.name);
        // Offset 37 holds the channel (20 in the scenario) and offsets 40..41 hold the big-endian
        // address.
        EXPECT_EQ(reply[37], 20);
        EXPECT_EQ(reply[40] << 8 | reply[41], c.address);
    }
}

TEST_F(ZigbeeNetwork, WrittenConfigurationIsReadBackAndAChangedChannelMovesTheModule)
{
    Bytes config = m_sim.exchange(hex("AB BC CD D5 00 01 AA"));
    ASSERT_EQ(config.size(), 77u);
    // The body drops the 4-byte echoed header and the last 5 bytes, so body[33] is reply offset
    // 37, the channel byte.
    Bytes body(config.begin() + 4, config.end() - 5);
    // Clearing 16 bytes removes every character of the old name before "Renamed" is copied in.
    std::memset(body.data(), 0, 16);
    std::memcpy(body.data(), "Renamed", 7);
    body[37 - 4] = 21;
    // The write frame is the D6 command with address 00 01, the edited body, and the closing AA.
    Bytes write = concat({ hex("AB BC CD D6 00 01"), body, hex("AA") });

    // With the password enabled, the same write is refused with status 01 and nothing changes;
    // disabling it again lets the next write through.
    ASSERT_EQ(m_sim.command(R"(set {"remotes": {"0x0001": {"passwordEnabled": true}}})"), "ok");
    EXPECT_EQ(m_sim.exchange(write), hex("AB BC CD D6 00 01 01")) << "refused without a login";
    ASSERT_EQ(m_sim.command(R"(set {"remotes": {"0x0001": {"passwordEnabled": false}}})"), "ok");

    EXPECT_EQ(m_sim.exchange(write), hex("AB BC CD D6 00 01 00"));
    // The remote now sits on channel 21, so from channel 20 it is silent until D2 15 (21) moves
    // the local module to it.
    EXPECT_TRUE(m_sim.exchange(hex("AB BC CD D5 00 01 AA"), kSilenceMs).empty()) << "it left channel 20";
    EXPECT_EQ(m_sim.exchange(hex("AB BC CD D2 15 AA")), hex("AB BC CD D2 00"));
    Bytes readBack = m_sim.exchange(hex("AB BC CD D5 00 01 AA"));
    ASSERT_EQ(readBack.size(), 77u);
    EXPECT_EQ(Bytes(readBack.begin() + 4, readBack.end() - 5), body);
    // remotes[0] is the first remote in the scenario, the one at address 1.
    EXPECT_EQ(state()["remotes"][0]["name"].asString(), "Renamed");
}

TEST_F(ZigbeeNetwork, RemoteModulesAnswerOnlyOnTheLocalModulesCurrentChannel)
{
    // Far (0x0010) is on channel 15 and the local module starts on 20, so at first there is no
    // reply.
    EXPECT_TRUE(m_sim.exchange(hex("AB BC CD D5 00 10 AA"), kSilenceMs).empty());
    // 0x30 (48) is refused with status 01 and the channel stays the same.
    EXPECT_EQ(m_sim.exchange(hex("AB BC CD D2 30 AA")), hex("AB BC CD D2 01")) << "not a ZigBee channel";
    EXPECT_EQ(m_sim.exchange(hex("AB BC CD D2 0F AA")), hex("AB BC CD D2 00"));
    EXPECT_EQ(m_sim.exchange(hex("AB BC CD D5 00 10 AA")).size(), 77u);
    // After the move to 15, the Mesh remote on channel 20 is the one that falls silent.
    EXPECT_TRUE(m_sim.exchange(hex("AB BC CD D5 00 01 AA"), kSilenceMs).empty());
    EXPECT_EQ(m_sim.exchange(hex("AB BC CD D4 AA")), hex("AB BC CD D4 00 04 0F 01 3C 4D 00 10 00"));
    EXPECT_EQ(m_sim.exchange(hex("AB BC CD D5 00 00 AA")).size(), 77u) << "the local module answers anywhere";
    // Moving back to channel 20 (0x14) makes Far unreachable again.
    EXPECT_EQ(m_sim.exchange(hex("AB BC CD D2 14 AA")), hex("AB BC CD D2 00"));
    EXPECT_TRUE(m_sim.exchange(hex("AB BC CD D5 00 10 AA"), kSilenceMs).empty());
}

// One exchange after the other on the same module; each reply as the tables give it.
TEST_F(ZigbeeNetwork, CommandsKeepStateAndAnswerAsTheFrameTablesSay)
{
    struct Step {
        const char* what;
        const char* request;
        const char* reply; // empty: no answer
    };
    // The steps depend on their order. Turning the password switch on makes the group add fail
    // until the login, and the factory reset brings back the scenario's single group and the
    // switch off. In the SwiftBee step the scenario's rssi of -50 gives (−50 + 95) * 3 = 135 =
    // 0x87. In the channel 15 step, 0xBE is the nearby network's −66 as a signed byte.
    const Step steps[] = {
        { "password switch read", "AB BC CD DE 00 00 00 00 AA", "AB BC CD DE 00 00 00 00" },
        { "password switch on", "AB BC CD DE 00 00 01 01 AA", "AB BC CD DE 00 00 01 00" },
        { "login state: not logged in", "AB BC CD DF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AA",
            "AB BC CD DF 00 00 01" },
        { "group add refused while locked", "AB BC CD C2 00 00 01 00 05 AA", "AB BC CD C2 00 00 01 01 00 01 01" },
        { "login, wrong password", "AB BC CD DF 00 00 01 77 72 6F 6E 67 00 00 00 00 00 00 00 00 00 00 00 AA",
            "AB BC CD DF 00 00 01" },
        { "login", "AB BC CD DF 00 00 01 73 65 63 72 65 74 00 00 00 00 00 00 00 00 00 00 AA", "AB BC CD DF 00 00 00" },
        { "group add", "AB BC CD C2 00 00 01 00 05 AA", "AB BC CD C2 00 00 01 02 00 01 00 05 00" },
        { "group delete of a missing group", "AB BC CD C2 00 00 03 00 07 AA",
            "AB BC CD C2 00 00 03 02 00 01 00 05 01" },
        { "key write", "AB BC CD EE 00 00 02 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF AA",
            "AB BC CD EE 00 00 00" },
        { "key read", "AB BC CD EF 00 00 02 AA",
            "AB BC CD EF 00 00 02 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF" },
        { "black list on", "AB BC CD F7 00 00 01 01 AA", "AB BC CD F7 00 00 01 00" },
        { "black list add", "AB BC CD F8 00 00 01 1A 2B 00 01 AA", "AB BC CD F8 00 00 01 01 1A 2B 00 01 00" },
        { "white list switch read", "AB BC CD 20 00 00 AA", "AB BC CD 20 00 00" },
        { "white list add", "AB BC CD 23 01 00 11 22 33 44 55 66 77 AA",
            "AB BC CD 23 01 00 01 01 00 00 11 22 33 44 55 66 77 00" },
        { "self-organising network", "AB BC CD E5 01 00 AA", "AB BC CD E5 01 00 00" },
        { "temporary destination", "DE DF EF D2 00 03", "DE DF EF D2 00" },
        { "temporary send mode", "DE DF EF D9 00", "DE DF EF D9 00" },
        { "temporary received-data format", "DE DF EF F3 00 00 00", "DE DF EF F3 00 00 00" },
        { "QorMesh signal strength", "DE DF EF DE 00 01", "DE DF EF DE 00 01 CE CC" },
        { "SwiftBee signal strength (raw = (rssi + 95) * 3)", "DE DF EF DA 00 02", "DE DF EF DA 00 02 87" },
        { "topology of one node", "DE DF EF F5 00 01 00", "DE DF EF F5 00 01 01 00 00 01 00 00 C8" },
        { "nearby networks on channel 15", "DE DF EF DD 00 00 00 10 00 05",
            "DE DF EF DD 00 00 01 3C 4D 3C 4D 0F BE 01" },
        { "nearby networks on channel 11", "DE DF EF DD 00 00 00 01 00 05", "DE DF EF DD 00 00 00" },
        { "factory reset", "AB BC CD DA 00 00 00 04 AA", "AB BC CD DA 00 00 00 04 00" },
        { "groups are back", "AB BC CD C2 00 00 00 00 00 AA", "AB BC CD C2 00 00 00 01 00 01 00" },
        { "password switch is back", "AB BC CD DE 00 00 00 00 AA", "AB BC CD DE 00 00 00 00" },
        { "reset has no reply", "AB BC CD D9 00 00 00 04 AA", "" },
        { "unknown command", "AB BC CD 99 AA", "" },
        { "a SwiftBee module has no groups", "AB BC CD C2 00 02 00 00 00 AA", "" },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        Bytes expected = hex(step.reply);
        // When no answer is expected, only kSilenceMs is spent waiting for one.
        Bytes reply = m_sim.exchange(hex(step.request), expected.empty() ? kSilenceMs : RadiosimSession::kReplyMs);
        EXPECT_EQ(hexOf(reply), hexOf(expected));
    }
    // What a tool changed can be checked in the log; refused changes leave no line.
    for (const char* line : { "password switch of 0x0000: on", "groups of 0x0000: add, 2 entries",
             "key 2 of 0x0000: written", "black list switch of 0x0000: on", "black list of 0x0000: add, 1 entries",
             "white list of 0x0000: add, 1 entries" })
        EXPECT_TRUE(m_sim.waitForLine(line, 0)) << line;
    // A timeout of 0 scans the lines once. That is enough because every line these steps could
    // print came before the earlier waits finished.
    EXPECT_FALSE(m_sim.waitForLine("groups of 0x0000: add, 1 entries", 0, 0)) << "the refused add";
    EXPECT_FALSE(m_sim.waitForLine("groups of 0x0000: delete", 0, 0)) << "nothing was deleted";
}

TEST_F(ZigbeeNetwork, FaultsChangeTheReplies)
{
    const Bytes readConfig = hex("AB BC CD D1 AA");
    struct Case {
        const char* fault;
        std::function<void(RadiosimSession&)> check;
    };
    // Each case sets one fault with a command, checks its effect, then clears it, so no fault
    // carries over into the next case.
    const Case cases[] = {
        { "garbage:D1",
            [&](RadiosimSession& sim) {
                Bytes reply = sim.exchange(readConfig);
                // Four extra bytes come ahead of the normal 77-byte reply, giving 81 bytes.
                ASSERT_EQ(reply.size(), 81u);
                EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 8), hex("00 FF 13 37 AB BC CD D1"));
            } },
        { "split:D1:once",
            [&](RadiosimSession& sim) {
                ASSERT_TRUE(sim.write(readConfig));
                // The 77-byte reply comes as two separate writes of 38 and 39 bytes, each read as
                // its own chunk.
                EXPECT_EQ(sim.read().size(), 38u);
                EXPECT_EQ(sim.read().size(), 39u);
                EXPECT_EQ(sim.exchange(readConfig).size(), 77u) << "once: the next reply is whole";
            } },
        { "fail:DE",
            [&](RadiosimSession& sim) {
                EXPECT_EQ(sim.exchange(hex("AB BC CD DE 00 00 00 00 AA")), hex("AB BC CD DE 00 00 00 01"));
            } },
        { "silence:D5",
            [&](RadiosimSession& sim) {
                EXPECT_TRUE(sim.exchange(hex("AB BC CD D5 00 01 AA"), kSilenceMs).empty());
                EXPECT_EQ(sim.exchange(readConfig).size(), 77u) << "other commands still answer";
            } },
        { "delay=400",
            [&](RadiosimSession& sim) {
                ASSERT_TRUE(sim.write(readConfig));
                // With a 400 ms delay, nothing arrives in the first 150 ms, and the whole reply
                // arrives within the next 2000 ms.
                EXPECT_TRUE(sim.read(150).empty());
                EXPECT_EQ(sim.read(2000).size(), 77u);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_EQ(m_sim.command(std::string("fault ") + c.fault), "ok");
        c.check(m_sim);
        ASSERT_EQ(m_sim.command("fault none"), "ok");
    }
    // An unknown fault specification is answered with an error line rather than "ok".
    EXPECT_EQ(m_sim.command("fault sometimes").rfind("error ", 0), 0u);
}

TEST_F(ZigbeeNetwork, RequestsMayArriveInPiecesAfterJunkAndCutShortFramesAreDropped)
{
    // The leading 11 22 are junk before a header. The half frame is kept and completed by the next
    // write, and only then is it answered.
    ASSERT_TRUE(m_sim.write(hex("11 22 AB BC")));
    EXPECT_TRUE(m_sim.read(100).empty()) << "no answer to half a frame";
    Bytes reply = m_sim.exchange(hex("CD D1 AA"));
    EXPECT_EQ(reply.size(), 77u) << hexOf(reply);

    size_t from = m_sim.lineCount();
    // A frame cut short is logged as malformed and dropped, and a following whole frame is still
    // answered.
    ASSERT_TRUE(m_sim.write(hex("AB BC CD D5 00")));
    ASSERT_TRUE(m_sim.waitForLine("malformed frame ignored", from));
    EXPECT_EQ(m_sim.exchange(hex("AB BC CD D1 AA")).size(), 77u);
}

TEST_F(ZigbeeNetwork, TopologyBroadcastStreamsOneReportPerNodeInSeveralWrites)
{
    ASSERT_TRUE(m_sim.write(hex("DE DF EF F5 FF FF 01")));
    Bytes stream;
    int chunks = 0;
    // The first chunk gets the full reply wait, and later chunks get only kSilenceMs; reading
    // stops at the first empty chunk. Two or more chunks show the reports came in separate writes.
    for (Bytes chunk = m_sim.read(); !chunk.empty(); chunk = m_sim.read(kSilenceMs), ++chunks)
        stream.insert(stream.end(), chunk.begin(), chunk.end());
    EXPECT_GE(chunks, 2);
    std::vector<int> addresses;
    // Each report has 10 bytes plus 3 per entry counted at offset 9. For example, the single-node
    // report "DE DF EF F5 00 01 01 00 00 01 00 00 C8" has 1 entry, so it spans 10 + 3 = 13 bytes.
    for (size_t at = 0; at + 10 <= stream.size();) {
        ASSERT_EQ(Bytes(stream.begin() + at, stream.begin() + at + 4), hex("DE DF EF F5"));
        addresses.push_back(stream[at + 4] << 8 | stream[at + 5]);
        at += 10 + 3 * stream[at + 9];
    }
    EXPECT_EQ(addresses, (std::vector<int> { 0, 1, 2, 3, 4 })) << hexOf(stream);
}

TEST(ZigbeeQornet, NetworkDataFramesKeepRoutesAndDeliverData)
{
    // The neighbours chain 0 → 1 → 2, so node 2 is reached through node 1.
    TempScenario scenario(R"({"local": {"workType": "QORNET", "address": 0, "channel": 12,
                                         "neighbours": [{"address": 1, "lqi": 90}]},
                              "remotes": [{"workType": "QORNET", "address": 1, "channel": 12,
                                           "neighbours": [{"address": 2, "lqi": 80}]},
                                          {"workType": "QORNET", "address": 2, "channel": 12}]})");
    RadiosimSession sim;
    ASSERT_TRUE(sim.start({ "--scenario", scenario.path() }));
    struct Step {
        const char* what;
        const char* request;
        const char* reply;
    };
    // The second byte counts the bytes between it and the closing 5A; "A5 03 D6 44 55 5A" carries
    // three. The failing route gives a count of 2 but holds only one address.
    const Step steps[] = {
        { "set a route", "A5 08 D4 00 02 02 00 01 00 02 5A", "A5 03 00 00 02 5A" },
        { "read it from the table", "A5 03 D2 00 02 5A", "A5 0B D2 00 02 00 00 00 02 00 01 00 02 5A" },
        { "detect it through the mesh", "A5 03 D3 00 02 5A", "A5 0B D3 00 02 00 00 00 02 00 01 00 02 5A" },
        { "no way to an unknown node", "A5 03 D3 00 09 5A", "A5 07 D3 00 09 00 00 00 00 5A" },
        { "a route whose count does not fit", "A5 06 D4 00 02 02 00 01 5A", "A5 03 01 00 02 5A" },
        { "unicast", "A5 06 D1 00 01 11 22 33 5A", "A5 03 00 00 01 5A" },
        { "unicast to nobody", "A5 04 D1 00 09 11 5A", "A5 03 01 00 09 5A" },
        { "broadcast has no reply", "A5 03 D6 44 55 5A", "" },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        Bytes expected = hex(step.reply);
        // kSilenceMs is used when no answer is expected, as in the other step tables.
        EXPECT_EQ(hexOf(sim.exchange(hex(step.request), expected.empty() ? kSilenceMs : 1000)), hexOf(expected));
    }
    std::string line = sim.command("state");
    // Only the data delivered by the unicast to node 1 and by the broadcast is recorded; the
    // unicast to the unknown node 9 adds nothing.
    EXPECT_NE(line.find(R"("received":["11 22 33","44 55"])"), std::string::npos) << line;
    EXPECT_TRUE(sim.waitForLine("route to 0x0002: 2 hops", 0));
}

} // namespace
} // namespace radiosimtest
