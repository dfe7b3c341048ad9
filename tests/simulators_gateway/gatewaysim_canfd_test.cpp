// gatewaysim's CAN FD gateways against packages built from the JSON protocol's
// frame table: documents, submits, upgrades, family commands and faults.
#include "json_peer.h"

#include "platform/clock.h"
#include "platform/socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>

using namespace gwtest;

namespace {

// Matches the MACs in kScenario: k = 0 gives 02:47:53:20:00:01, the FD-200.
Mac fdMac(int k)
{
    return { 0x02, 0x47, 0x53, 0x20, 0x00, static_cast<uint8_t>(k + 1) };
}

// One gateway of each family: 2-channel, 4-channel (in the cloud), Wi-Fi, Bluetooth.
const char* const kScenario = R"({"devices": [
    {"type": 96, "name": "FD-200", "mac": "02:47:53:20:00:01"},
    {"type": 106, "name": "FD-400", "mac": "02:47:53:20:00:02", "cloudId": 7002, "serial": "FD400-0007"},
    {"type": 100, "name": "FD-WIFI", "mac": "02:47:53:20:00:03"},
    {"type": 112, "name": "FD-BLUE", "mac": "02:47:53:20:00:04", "password": "blue"}]})";

// Each test gets its own simulator on this process's loopback subnet with the four-gateway
// scenario. The scenario file can be unlinked right after start because start waits for the ready
// line.
class CanFdSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string file = writeTempFile(kScenario);
        ASSERT_TRUE(sim.start({ "--quiet", "--first-ip", testIp(0), "--scenario", file }));
        unlink(file.c_str());
    }
    // Index 3, the Bluetooth gateway, gets 0xAA as the third argument; the others get 0x55.
    JsonClient client(int k) const { return JsonClient(testIp(k), fdMac(k), k == 3 ? 0xAA : 0x55); }
    // The NUL-terminated upper-case MD5 of the device password: "blue" for the Bluetooth gateway,
    // as its scenario entry sets, and "123456" for the rest.
    Bytes digest(int k) const { return textWithNul(md5Upper(k == 3 ? "blue" : "123456")); }

    Simulator sim;
};

// Walks a dotted path one object member at a time: "CAN.CAN0.Enable" looks up CAN, then CAN0, then
// Enable. It gives nullptr when a member is missing or when a step before the last lands on
// something other than an object, such as an array.
const Json::Value* memberAt(const Json::Value& doc, const std::string& path)
{
    const Json::Value* node = &doc;
    size_t from = 0;
    while (node && node->isObject()) {
        size_t dot = path.find('.', from);
        std::string name = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        node = node->find(name.data(), name.data() + name.size());
        if (dot == std::string::npos)
            return node;
        from = dot + 1;
    }
    return nullptr;
}

// Arrays and scalars count as one leaf each, and an empty object counts as zero. So
// {"a":1,"b":{"c":[1,2]}} gives 2.
size_t leafCount(const Json::Value& v)
{
    if (!v.isObject())
        return 1;
    size_t n = 0;
    for (const auto& member : v)
        n += leafCount(member);
    return n;
}

// Fills a printf pattern with up to two ints; b defaults to 0 for one-placeholder patterns.
// Results over 159 characters are cut.
std::string format(const char* fmt, int a, int b = 0)
{
    char text[160];
    std::snprintf(text, sizeof(text), fmt, a, b);
    return text;
}

enum class Type { Int, Text, IntArray };

// A missing member never has the type. IntArray only checks that the value is an array, not what
// it holds.
bool hasType(const Json::Value* v, Type type)
{
    if (!v)
        return false;
    if (type == Type::Int)
        return v->isInt();
    if (type == Type::Text)
        return v->isString();
    return v->isArray();
}

// For each family, document 2/1 is read. Its package count must be the size rounded up to
// 1024-byte packages (2500 bytes gives 3). Its leaves must match the map entry count, and sampled
// deep members must have the right JSON kind. The first channel's nominal BRP must be configured,
// and the last channel's must be 0. The Wi-Fi gateway has a single channel, hence its flat
// "CAN.NominalBaud.BRP".
TEST_F(CanFdSim, DocumentsHoldEveryMemberOfTheFamilyMapsInPackagesOf1024Bytes)
{
    const struct {
        int k;
        size_t members; // one per map entry (the 4-channel family's last ten are in the base document)
        std::vector<std::pair<std::string, Type>> samples;
        std::string unconfiguredBrp; // last channel's nominal BRP, 0 (empty: one channel only)
    } kCases[] = {
        { 0, 836,
            { { format("CAN.CAN%d.Filter.Table.Filter%d.End", 1, 15), Type::Int },
                { format("CAN.CAN%d.PSend.Table.Msg%d.MsgData", 1, 31), Type::IntArray },
                { format("Convert.Convert%d.MutiAddr", 17), Type::Text },
                { "CarNet.CarNet0.GenEth.RemotePort", Type::Int }, { "NIC.DNS.DNS1", Type::Text },
                { "Cloud.CompressTimeout", Type::Int }, { "NewPassword", Type::Text } },
            "CAN.CAN1.NominalBaud.BRP" },
        { 1, 1469,
            { { format("Filter.Rules.Rule%d.MaskData", 31), Type::IntArray },
                { format("Filter.Rules.Rule%d.BeginTime", 31), Type::Int },
                { format("Forwarder.Forwarder%d.MutiAddr", 17), Type::Text },
                { format("CAN.CAN%d.PSend.Table.Msg%d.MsgFlag", 3, 31), Type::Int },
                { "Filter.Whitelist", Type::Int } },
            "CAN.CAN3.NominalBaud.BRP" },
        { 2, 90,
            { { format("CAN.Filter.FilterTable.Filter%d.End", 5), Type::Int },
                { format("Convert.DesAddr.DesAddr%d.EndIP", 5), Type::Text }, { "WIFI.WpaMode", Type::Text },
                { "WIFI.Channel", Type::Int }, { "CAN.ErrRptPort", Type::Int } },
            "" },
        { 3, 251,
            { { format("Blue.Mac_list.Mac%d", 4), Type::Text },
                { format("Blue.Master_devinfo.Mst_infos_Table.Mst_info%d.Mst_dev_Mac", 9), Type::Text },
                { format("Blue.Scan_devs.Device_infos_Table.Device_info%d.Status", 9), Type::Int },
                { format("CAN.CAN%d.Filter.FilterTable.Filter%d.Start", 1, 15), Type::Int },
                { format("Convert.Convert%d.Retry_num", 1), Type::Int }, { "DevType", Type::Text },
                { "Serial.Word_length", Type::Int } },
            "CAN.CAN1.NominalBaud.BRP" },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testIp(c.k));
        JsonClient fd = client(c.k);
        int packages = 0;
        auto text = fd.receive(2, 1, &packages);
        ASSERT_TRUE(text);
        EXPECT_EQ(static_cast<size_t>(packages), (text->size() + 1023) / 1024);
        auto parsed = parseJson(*text);
        ASSERT_TRUE(parsed);
        const Json::Value& doc = *parsed;
        EXPECT_EQ(leafCount(doc), c.members);
        for (const auto& [path, type] : c.samples)
            EXPECT_TRUE(hasType(memberAt(doc, path), type)) << path;
        const Json::Value* firstBrp = memberAt(doc, c.k == 2 ? "CAN.NominalBaud.BRP" : "CAN.CAN0.NominalBaud.BRP");
        ASSERT_TRUE(firstBrp);
        EXPECT_GT(firstBrp->asInt(), 0);
        if (!c.unconfiguredBrp.empty()) {
            EXPECT_EQ(memberAt(doc, c.unconfiguredBrp)->asInt(), 0);
        }
    }
    // The 4-channel gateway's base document 1/1 holds ten members, including the type and serial
    // from its scenario entry.
    auto base = client(1).receiveJson(1, 1);
    ASSERT_TRUE(base);
    EXPECT_EQ(leafCount(*base), 10u);
    EXPECT_EQ((*base)["DevType"].asInt(), 106);
    EXPECT_EQ((*base)["SN"].asString(), "FD400-0007");
    EXPECT_TRUE((*base)["Fpga"].isString());
    // This gateway's scenario entry has a cloudId, and its Cloud.Enable reads 1.
    EXPECT_EQ(memberAt(*client(1).receiveJson(2, 1), "Cloud.Enable")->asInt(), 1);
}

// The document is made larger than 1024 bytes so the submit spans several packages. It also
// carries one unknown member to check that it is stored but dropped from the next load.
TEST_F(CanFdSim, SubmitIsKeptByteForByteAndChangesWhatTheNextLoadReads)
{
    JsonClient fd = client(0);
    Json::Value doc;
    doc["Password"] = md5Upper("123456");
    doc["NewPassword"] = md5Upper("654321");
    doc["DevName"] = "LINE-4";
    doc["CAN"]["CAN0"]["Enable"] = 0;
    doc["CAN"]["CAN0"]["PSend"]["Table"]["Msg3"]["MsgData"].append(9);
    for (int n = 0; n < 18; ++n) {
        doc["Convert"]["Convert" + std::to_string(n)]["RemoteIP"] = "127.0.0." + std::to_string(100 + n);
        doc["Convert"]["Convert" + std::to_string(n)]["RemotePort"] = 9000 + n;
    }
    doc["Bogus"]["Member"] = 1;
    Bytes payload = bytesOf(compactJson(doc));
    ASSERT_GT(payload.size(), 1024u);
    // One zero result per package, counting the closing one. A 1500-byte payload needs 2 data
    // packages plus the closer, which equals 1500 / 1024 + 2 = 3.
    std::vector<int> all0(payload.size() / 1024 + 2, 0);
    EXPECT_EQ(fd.send(2, 2, payload), all0);
    // The submit command returns the stored bytes of submit number 1 in unspaced hex, so they must
    // equal what was sent.
    EXPECT_EQ(sim.command("submit " + testIp(0)), "submit " + testIp(0) + " 1 " + hex(payload, false));

    auto loaded = fd.receiveJson(2, 1);
    ASSERT_TRUE(loaded);
    EXPECT_EQ((*loaded)["DevName"].asString(), "LINE-4");
    EXPECT_EQ((*loaded)["CAN"]["CAN0"]["Enable"].asInt(), 0);
    EXPECT_EQ(compactJson((*loaded)["CAN"]["CAN0"]["PSend"]["Table"]["Msg3"]["MsgData"]), "[9]");
    EXPECT_EQ((*loaded)["Convert"]["Convert17"]["RemoteIP"].asString(), "127.0.0.117");
    // NewPassword is written as a new password and reads back empty; the state shows its digest in
    // place of the old one.
    EXPECT_EQ((*loaded)["NewPassword"].asString(), "");
    EXPECT_FALSE(loaded->isMember("Bogus"));
    Json::Value state = sim.state(testIp(0));
    EXPECT_EQ(compactJson(state["unknownPaths"]), "[\"Bogus.Member\"]");
    EXPECT_EQ(state["passwordDigest"].asString(), md5Upper("654321"));
    // Command 5/0 checks the password: result 4 for the old one and 0 for the new one.
    EXPECT_EQ(fd.single(5, 0, textWithNul(md5Upper("123456"))), 4);
    EXPECT_EQ(fd.single(5, 0, textWithNul(md5Upper("654321"))), 0);

    // Refused submits change nothing: a wrong password, a value of the wrong kind.
    const struct {
        const char* document;
        int closingResult;
    } kRefused[] = {
        { R"({"DevName":"X","Password":"0123456789ABCDEF0123456789ABCDEF"})", 4 },
        { R"({"DevName":5,"Password":"%s"})", 1 },
        { R"({"CAN":{"CAN0":{"Enable":"1"}},"Password":"%s"})", 1 },
        { R"({"NewPassword":"plain","Password":"%s"})", 1 },
    };
    for (const auto& r : kRefused) {
        SCOPED_TRACE(r.document);
        char text[256];
        // The first pattern has no %s, so the extra argument is ignored.
        std::snprintf(text, sizeof(text), r.document, md5Upper("654321").c_str());
        EXPECT_EQ(fd.send(2, 2, bytesOf(text)), std::vector<int>({ 0, r.closingResult }));
    }
    EXPECT_EQ(sim.state(testIp(0))["document"]["DevName"].asString(), "LINE-4");
    // Refused submits are counted too: 1 accepted plus 4 refused gives 5.
    EXPECT_EQ(sim.state(testIp(0))["submits"].asInt(), 5);
}

TEST_F(CanFdSim, TransferPackagesAreTakenOnlyInOrder)
{
    Bytes payload
        = bytesOf(R"({"DevName":")" + std::string(3300, 'x') + R"(","Password":")" + md5Upper("123456") + "\"}");
    struct Step {
        uint16_t index;
        size_t from, len; // slice of the payload
        int end;
        int result; // expected; -1 no answer
    };
    // The payload is over 3072 bytes, so index 3 holds the rest (kLast bytes), and index 4 is an
    // empty closing package with end = 1.
    const size_t kLast = payload.size() - 3072;
    const struct {
        const char* what;
        std::vector<Step> steps;
        bool stored;
    } kCases[] = {
        { "in order",
            { { 0, 0, 1024, 0, 0 }, { 1, 1024, 1024, 0, 0 }, { 2, 2048, 1024, 0, 0 }, { 3, 3072, kLast, 0, 0 },
                { 4, 0, 0, 1, 0 } },
            true },
        { "a package again after a lost answer",
            { { 0, 0, 1024, 0, 0 }, { 0, 0, 1024, 0, 0 }, { 1, 1024, 1024, 0, 0 }, { 2, 2048, 1024, 0, 0 },
                { 3, 3072, kLast, 0, 0 }, { 4, 0, 0, 1, 0 }, { 4, 0, 0, 1, 0 } },
            true },
        { "a package skipped", { { 0, 0, 1024, 0, 0 }, { 2, 2048, 1024, 0, 1 } }, false },
        { "a short package before the last", { { 0, 0, 1000, 0, 1 } }, false },
        { "a closing package with data",
            { { 0, 0, 1024, 0, 0 }, { 1, 1024, 1024, 0, 0 }, { 2, 2048, 1024, 0, 0 }, { 3, 3072, kLast, 0, 0 },
                { 4, 0, 10, 1, 1 } },
            false },
        { "a package without a transfer", { { 1, 1024, 1024, 0, 1 } }, false },
    };
    JsonClient fd = client(0);
    int stored = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each case starts a new session so a half-finished transfer from the case before cannot
        // continue.
        fd.nextSession();
        for (const auto& s : c.steps) {
            Package p = fd.request(2, 2,
                Bytes(
                    payload.begin() + static_cast<long>(s.from), payload.begin() + static_cast<long>(s.from + s.len)));
            p.total = 4;
            p.index = s.index;
            p.end = static_cast<uint8_t>(s.end);
            auto reply = fd.exchange(p);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->index, s.index);
            EXPECT_EQ(reply->result, s.result);
        }
        stored += c.stored;
        // Accepted transfers add up: 1 after "in order" and 2 after "a package again".
        EXPECT_EQ(sim.state(testIp(0))["submits"].asInt(), stored);
    }
    // Submit number 2, the repeated transfer, must also hold the payload byte for byte.
    EXPECT_EQ(sim.command("submit " + testIp(0) + " 2"), "submit " + testIp(0) + " 2 " + hex(payload, false));

    // Requests that fail the frame checks are not answered at all: the first
    // answer back is the one to the valid request after them.
    Bytes badCrc = encode(fd.request(5, 0, digest(0)));
    badCrc.back() ^= 1;
    Bytes oversize = encode(fd.request(5, 0, Bytes(1100, 'x')));
    for (const Bytes& bad : { badCrc, oversize, Bytes(19, 0x55) }) {
        sim.mark();
        ASSERT_TRUE(fd.sendRaw(bad));
        EXPECT_TRUE(sim.waitNew(testIp(0) + ": ignored a datagram on port 8800"));
    }
    // The simulator still answers after the bad frames. Restarts stays 0 because the spoiled
    // restart request (command 5) was not carried out.
    EXPECT_EQ(fd.single(64, 1), 0);
    EXPECT_EQ(sim.state(testIp(0))["restarts"].asInt(), 0);
}

// Header: CD AB, the type, 00, the payload size as four little-endian bytes, and the 16 raw bytes
// of the payload's MD5; then the payload. A 3000-byte payload gives a 3024-byte image. Payload
// byte i is (7i + 3) mod 256.
Bytes firmwareImage(uint8_t type, size_t payloadSize)
{
    Bytes payload(payloadSize);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 7 + 3);
    Bytes image = { 0xCD, 0xAB, type, 0x00 };
    for (int shift = 0; shift < 32; shift += 8)
        image.push_back(static_cast<uint8_t>(payloadSize >> shift));
    std::string digest = md5Upper(payload);
    for (size_t i = 0; i < 32; i += 2)
        image.push_back(static_cast<uint8_t>(std::stoi(digest.substr(i, 2), nullptr, 16)));
    image.insert(image.end(), payload.begin(), payload.end());
    return image;
}

TEST_F(CanFdSim, FirmwareIsTakenOnlyAfterThePasswordStepAndWithAGoodHeader)
{
    const struct {
        int k;
        // Most families arm the upgrade with command 3 sub 1; the 4-channel family uses 7 sub 0,
        // hence stepSub.
        uint8_t type, stepCommand; // announce 3/1, or the 4-channel family's password check 7/0
    } kCases[] = { { 0, 96, 3 }, { 1, 106, 7 }, { 2, 100, 3 }, { 3, 112, 3 } };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testIp(c.k));
        uint8_t stepSub = c.stepCommand == 3 ? 1 : 0;
        JsonClient fd = client(c.k);
        Bytes image = firmwareImage(c.type, 3000);
        // An upload before any password step is refused on its first package.
        EXPECT_EQ(fd.send(3, 0, image).front(), 1) << "no password step yet";
        EXPECT_EQ(fd.single(c.stepCommand, stepSub, textWithNul(md5Upper("wrong"))), 4);
        EXPECT_EQ(fd.single(c.stepCommand, stepSub, digest(c.k)), 0);
        EXPECT_TRUE(sim.state(testIp(c.k))["upgradeMode"].asBool());
        // 3024 bytes make 3 data packages plus the closer, so four zeros come back. After that
        // upgradeMode is cleared, so each later upload needs the step again.
        EXPECT_EQ(fd.send(3, 0, image), std::vector<int>({ 0, 0, 0, 0 }));
        Json::Value state = sim.state(testIp(c.k));
        EXPECT_EQ(state["uploads"].asInt(), 1);
        EXPECT_EQ(state["firmwareUpload"]["size"].asInt(), 3024);
        char hash[20];
        // Sixteen upper-case hex digits plus NUL fit in the 20-byte buffer.
        std::snprintf(hash, sizeof(hash), "%016llX", static_cast<unsigned long long>(fnv1a64(image)));
        EXPECT_EQ(state["firmwareUpload"]["fnv1a64"].asString(), hash);
        EXPECT_FALSE(state["upgradeMode"].asBool());

        Bytes spoiled = image;
        spoiled.back() ^= 0xFF; // no longer matches its MD5
        EXPECT_EQ(fd.single(c.stepCommand, stepSub, digest(c.k)), 0);
        // The spoiled image goes through every package, but the closing package answers 1 because
        // the MD5 no longer matches, and uploads stays at 1.
        EXPECT_EQ(fd.send(3, 0, spoiled), std::vector<int>({ 0, 0, 0, 1 }));
        EXPECT_EQ(sim.state(testIp(c.k))["uploads"].asInt(), 1);
    }
}

TEST_F(CanFdSim, FamilyCommandsAnswerAsTheirTablesSay)
{
    // Nineteen characters plus ten digits make 29. The Wi-Fi gateway takes this 8/1 text but
    // refuses the shorter "short" with 1.
    const Bytes kTestText = textWithNul("PRODUCTION-TEST-0123456789ABC"); // 29 characters
    const struct {
        int k;
        uint8_t command, sub;
        Bytes data;
        int result;
        std::string answer;
    } kCases[] = {
        { 0, 64, 1, {}, 0, "" },
        { 0, 9, 0, {}, 1, "" },
        { 1, 64, 3, {}, 0, "\x01" },
        { 1, 64, 10, {}, 0, "BRIXAFDN-400V V1.0.0" },
        { 1, 64, 0, textWithNul("T=25"), 0, "" },
        { 1, 64, 0, bytesOf("no NUL"), 1, "" },
        { 2, 7, 0, {}, 0, "\x01" },
        { 2, 7, 2, {}, 0, "" },
        { 2, 8, 1, kTestText, 0, "" },
        { 2, 8, 1, textWithNul("short"), 1, "" },
        { 3, 7, 0, textWithNul("C4:7F:51:00:01:00"), 0, "\x01" },
        { 3, 4, 1, {}, 1, "" },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.k) + ": " + std::to_string(c.command) + "/" + std::to_string(c.sub));
        Bytes answer;
        EXPECT_EQ(client(c.k).single(c.command, c.sub, c.data, &answer), c.result);
        EXPECT_EQ(std::string(answer.begin(), answer.end()), c.answer);
    }
    EXPECT_EQ(sim.state(testIp(3))["blueMaster"].asString(), "C4:7F:51:00:01:00");
    Json::Value commands = sim.state(testIp(2))["commands"];
    // The Wi-Fi gateway made four calls. The three accepted ones are recorded, the third holding
    // the test text; the refused short text adds no entry.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[2]["data"].asString(), "PRODUCTION-TEST-0123456789ABC");

    JsonClient fd = client(0);
    // Command 8/0 gives each family its own cloud status document.
    EXPECT_EQ(*fd.receive(8, 0), R"({"CloudStat":0})");
    EXPECT_EQ(*client(1).receive(8, 0), R"({"Cloud":{"Connected":1}})");
    EXPECT_GT(fd.receive(4, 1)->size(), 2048u);
    EXPECT_EQ(fd.single(4, 2, textWithNul(md5Upper("wrong"))), 4);
    EXPECT_EQ(fd.single(4, 2, digest(0)), 0);
    // After a 4/2 with the right digest, 4/1 reads back empty where it held more than 2048 bytes
    // before.
    EXPECT_EQ(*fd.receive(4, 1), "");
}

// Each fault is armed for document reads (2/1) at index 0, once. The raw answer is then checked
// for the one thing the fault spoiled, and a normal read afterwards must work again.
TEST_F(CanFdSim, FaultsSpoilJsonAnswersAsAsked)
{
    const struct {
        const char* fault;
        std::function<void(const std::optional<Bytes>& raw, const Package& request)> check;
    } kCases[] = {
        { "crc",
            [](auto& raw, auto&) {
                ASSERT_TRUE(raw);
                EXPECT_FALSE(decode(*raw));
            } },
        { "swapcrc",
            [](auto& raw, auto&) {
                ASSERT_TRUE(raw);
                Bytes swapped = *raw;
                // Swapping the last two bytes must make the frame decode, so "swapcrc" sends the
                // CRC in the other byte order.
                std::swap(swapped[swapped.size() - 1], swapped[swapped.size() - 2]);
                EXPECT_TRUE(decode(swapped));
            } },
        { "session", [](auto& raw, auto& rq) { EXPECT_EQ(decode(*raw)->session, uint8_t(rq.session + 1)); } },
        { "index", [](auto& raw, auto& rq) { EXPECT_EQ(decode(*raw)->index, rq.index + 1); } },
        { "wrong", [](auto& raw, auto& rq) { EXPECT_EQ(decode(*raw)->command, rq.command + 1); } },
        { "result=4", [](auto& raw, auto&) { EXPECT_EQ(decode(*raw)->result, 4); } },
        { "oversize",
            [](auto& raw, auto&) {
                ASSERT_TRUE(raw);
                EXPECT_EQ(raw->size(), 1120u);
                // An oversize answer carries 1100 bytes of data: its length field at bytes 16–17
                // reads 1100, and the whole frame is 1100 + 20 bytes.
                EXPECT_EQ((*raw)[16] << 8 | (*raw)[17], 1100);
            } },
    };
    JsonClient fd = client(0);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.fault);
        ASSERT_EQ(sim.command(std::string("fault ") + c.fault + ":" + testIp(0) + ":cmd=2.1:at=0:once"), "ok");
        fd.nextSession();
        Package request = fd.request(2, 1);
        c.check(fd.exchangeRaw(encode(request)), request);
        EXPECT_TRUE(fd.receive(2, 1)) << "the fault is spent";
    }
    // Unanswered: the request dropped, or carried out and its answer lost.
    for (const char* fault : { "silence", "drop" }) {
        SCOPED_TRACE(fault);
        ASSERT_EQ(sim.command(std::string("fault ") + fault + ":" + testIp(0) + ":cmd=5:once"), "ok");
        sim.mark();
        fd.nextSession();
        ASSERT_TRUE(fd.sendRaw(encode(fd.request(5, 0, digest(0)))));
        EXPECT_TRUE(sim.waitNew(testIp(0) + (fault[0] == 's' ? ": request dropped" : ": answer dropped")));
        EXPECT_TRUE(fd.receive(2, 1)) << "no stray answer comes first";
    }
    // Only the "drop" round's restart ran, so restarts is 1.
    EXPECT_EQ(sim.state(testIp(0))["restarts"].asInt(), 1) << "the dropped answer's restart was carried out";
    // A filtered fault leaves other commands alone; dup answers twice; delay is late.
    ASSERT_EQ(sim.command("fault delay=400:" + testIp(0) + ":cmd=5"), "ok");
    ASSERT_EQ(sim.command("fault dup:" + testIp(0) + ":cmd=8:once"), "ok");
    uint64_t start = platform::monotonicMs();
    EXPECT_EQ(fd.single(5, 0, digest(0)), 0);
    EXPECT_GE(platform::monotonicMs() - start, 400u);
    EXPECT_TRUE(fd.receive(2, 1));
    fd.nextSession();
    UdpPeer peer;
    Bytes ask = encode(fd.request(8, 0));
    ASSERT_TRUE(peer.send(testIp(0), 8800, ask));
    EXPECT_TRUE(peer.receive(3000));
    EXPECT_TRUE(peer.receive(3000)) << "the same answer again";
}

// The client end of the simulator's pseudo-terminal, in raw mode.
class SerialClient {
public:
    explicit SerialClient(const std::string& path)
        : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        termios raw {};
        if (m_fd >= 0 && tcgetattr(m_fd, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(m_fd, TCSANOW, &raw);
        }
    }
    ~SerialClient()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    bool write(const Bytes& bytes) { return ::write(m_fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()); }
    // The next whole package from the line (nothing after 3 s).
    std::optional<Package> read()
    {
        uint64_t end = platform::monotonicMs() + 3000;
        for (;;) {
            // A frame's size is the big-endian data length at bytes 16–17 plus 20. Bytes are
            // collected until one whole frame is present; it is cut off the front and decoded, and
            // any bytes after it stay for the next read. A frame that fails to decode gives
            // nullopt.
            if (m_buffer.size() >= 20 && m_buffer.size() >= size_t(m_buffer[16] << 8 | m_buffer[17]) + 20u) {
                size_t len = size_t(m_buffer[16] << 8 | m_buffer[17]) + 20;
                Bytes frame(m_buffer.begin(), m_buffer.begin() + long(len));
                m_buffer.erase(m_buffer.begin(), m_buffer.begin() + long(len));
                return decode(frame);
            }
            uint64_t now = platform::monotonicMs();
            uint8_t chunk[2048];
            // The 3 s deadline covers the whole call, however many reads it takes.
            if (now >= end || platform::waitReadable(m_fd, int(end - now)) != 1)
                return std::nullopt;
            ssize_t n = ::read(m_fd, chunk, sizeof(chunk));
            if (n <= 0)
                return std::nullopt;
            m_buffer.insert(m_buffer.end(), chunk, chunk + n);
        }
    }

private:
    int m_fd;
    Bytes m_buffer;
};

// The link path carries the pid so test programs running side by side do not share it.
TEST(CanFdSerial, PackagesTravelOverAPseudoTerminalAsOverUdp)
{
    std::string link = "/tmp/gatewaysim_serial_" + std::to_string(getpid());
    std::string file = writeTempFile(kScenario);
    Simulator sim;
    ASSERT_TRUE(sim.start({ "--quiet", "--first-ip", testIp(0), "--scenario", file, "--serial", link }));
    unlink(file.c_str());
    SerialClient line(link);
    ASSERT_TRUE(line.ok());
    JsonClient fd(testIp(0), fdMac(0)); // the first CAN FD gateway of the scenario
    // Noise before the package and the package in two writes: it is still found.
    Package ask = fd.request(2, 1);
    ask.session = 9;
    Bytes bytes = encode(ask);
    // Three noise bytes come first, then the request split after its seventh byte; the simulator
    // must still find and answer the frame.
    ASSERT_TRUE(line.write(Bytes { 0x00, 0x55, 0x13 }));
    ASSERT_TRUE(line.write(Bytes(bytes.begin(), bytes.begin() + 7)));
    ASSERT_TRUE(line.write(Bytes(bytes.begin() + 7, bytes.end())));
    std::string text;
    // Reads the document one package at a time. Each reply's index must be the next in order and
    // keep session 9. After each package the next index is requested, until a package with end =
    // 1.
    for (uint16_t index = 0;; ++index) {
        auto reply = line.read();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->session, 9);
        ASSERT_EQ(reply->index, index);
        text.append(reply->data.begin(), reply->data.end());
        if (reply->end == 1)
            break;
        ask.index = uint16_t(index + 1);
        ASSERT_TRUE(line.write(encode(ask)));
    }
    auto doc = parseJson(text);
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["DevName"].asString(), "FD-200");
    // The restart gets result 4 from the fault, yet restarts still rises to 1, so this fault
    // replaces the answer after the restart has run.
    ASSERT_EQ(sim.command("fault result=4:" + testIp(0) + ":cmd=5:once"), "ok");
    // A client that never searched sends an all-zero MAC: taken on the device's own line.
    Package restart = fd.request(5, 0, textWithNul(md5Upper("123456")));
    restart.mac = Mac(6, 0);
    ASSERT_TRUE(line.write(encode(restart)));
    auto reply = line.read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->result, 4) << "faults apply on the line too";
    EXPECT_EQ(sim.state(testIp(0))["restarts"].asInt(), 1);
}

} // namespace
