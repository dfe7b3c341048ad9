// gatewaysim against datagrams and segments built straight from the protocol's
// byte tables: search answers, pages, factory reset, AT session, upload, faults.
#include "gateway_peer.h"

#include "platform/clock.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>

using namespace gwtest;

namespace {

// Gives the address's four bytes in network order, as the search answers carry them; an unparsable
// address leaves all four zero.
Bytes ipBytes(const std::string& ip)
{
    in_addr addr {};
    inet_pton(AF_INET, ip.c_str(), &addr);
    const auto* p = reinterpret_cast<const uint8_t*>(&addr.s_addr);
    return Bytes(p, p + 4);
}

// Copies len bytes from at without any bounds check, so callers compare the size first.
Bytes slice(const Bytes& bytes, size_t at, size_t len)
{
    return Bytes(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + len));
}

std::string text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Appends the first address so the devices take consecutive addresses from testIp(0) on.
std::vector<std::string> withRange(std::vector<std::string> args)
{
    args.insert(args.end(), { "--first-ip", testIp(0) });
    return args;
}

// Selects which write-request form writeRequest builds for a device.
enum class Kind { Brixa, Ra, Rl };

// The built-in scenario as the page tables describe it.
struct DefaultDevice {
    // The device's index, which gives its address testIp(k) and its MAC defaultMac(k).
    int k;
    // Type code the device puts at byte 14 of its search answer.
    uint8_t type;
    const char* model;
    // Firmware byte the device puts at byte 16 of its search answer.
    uint8_t firmware;
    Kind kind;
    // Each page number the device keeps, mapped to the page's length in bytes.
    std::map<uint8_t, size_t> pages;
    // Offsets in page 0 where the device's IPv4 address and its MAC sit.
    size_t ipAt, macAt;
};

// Seven entries in the order the simulator lays out its default devices, so device k is entry k;
// with a larger --count the order repeats.
const DefaultDevice kDevices[] = {
    { 0, 160, "BRIXA-C-V", 10, Kind::Brixa, { { 0, 1172 } }, 28, 44 },
    { 1, 144, "BRIXA-2C-V", 9, Kind::Brixa, { { 0, 300 } }, 28, 44 },
    { 2, 128, "BRIXA-4C-V", 10, Kind::Brixa, { { 0, 4508 } }, 28, 44 },
    { 3, 136, "BRIXA-8C-V", 10, Kind::Brixa, { { 0, 1020 } }, 28, 44 },
    { 4, 37, "PLX-310RA", 20, Kind::Ra, { { 0, 65 }, { 1, 329 }, { 2, 335 } }, 40, 58 },
    { 5, 34, "PLX-310RL", 5, Kind::Rl, { { 0, 256 }, { 2, 256 } }, 32, 48 },
    { 6, 51, "BEEGW-410D-V", 5, Kind::Rl, { { 0, 256 }, { 2, 256 } }, 32, 48 },
};

// The classic gateway form takes no page number, since that device keeps only page 0.
Bytes writeRequest(const DefaultDevice& d, uint8_t page, const Bytes& data)
{
    Mac mac = defaultMac(d.k);
    switch (d.kind) {
    case Kind::Brixa: return writeBrixa(mac, data);
    case Kind::Ra: return writeRa(mac, page, data);
    case Kind::Rl: return writeRl(mac, page, data);
    }
    // Reached only with a Kind outside the three cases.
    return {};
}

// Deterministic filler that differs per seed; e.g. seed 0 gives 1, 32, 63 for the first three
// bytes and seed 1 gives 8, 39, 70.
Bytes pattern(size_t len, int seed)
{
    Bytes bytes(len);
    for (size_t i = 0; i < len; ++i)
        bytes[i] = static_cast<uint8_t>(i * 31 + static_cast<size_t>(seed) * 7 + 1);
    return bytes;
}

// Reads a page and checks the answer's frame; returns the page bytes.
Bytes readBack(UdpPeer& peer, const std::string& ip, const Mac& mac, uint8_t page, size_t length)
{
    // Page requests go to port 8801 of the device's own address.
    EXPECT_TRUE(peer.send(ip, 8801, readPage(mac, page)));
    auto reply = peer.receive(3000);
    if (!reply) {
        ADD_FAILURE() << "no answer for page " << int(page) << " from " << ip;
        return {};
    }
    EXPECT_EQ(reply->from, ip);
    // An answer is a 15-byte head, the page bytes and a 2-byte tail, so length + 17; e.g. 1189
    // bytes for a 1172-byte page.
    EXPECT_EQ(reply->bytes.size(), length + 17);
    // On a wrong size it returns empty rather than slicing past the end, so the caller's
    // comparison then fails.
    if (reply->bytes.size() != length + 17)
        return {};
    EXPECT_EQ(slice(reply->bytes, 0, 4), Bytes({ 0x00, 0x02, 0x00, 0x02 }));
    // Byte 14 of the head repeats the page number that was asked for.
    EXPECT_EQ(reply->bytes[14], page);
    EXPECT_EQ(slice(reply->bytes, length + 15, 2), Bytes({ 0x00, 0xFF }));
    return slice(reply->bytes, 15, length);
}

TEST(GatewaySimSearch, EveryStreamFamilyAnswersInTheBinaryForm)
{
    Simulator sim;
    ASSERT_TRUE(sim.start(withRange({ "--quiet" })));
    UdpPeer peer;
    for (const auto& d : kDevices) {
        SCOPED_TRACE(d.model);
        std::string ip = testIp(d.k);
        // Each device answers searches on port 8800 of its own address.
        ASSERT_TRUE(peer.send(ip, 8800, kSearch));
        auto reply = peer.receive(3000);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->from, ip);
        ASSERT_EQ(reply->bytes.size(), 25u);
        EXPECT_EQ(slice(reply->bytes, 0, 4), Bytes({ 0x00, 0x02, 0x00, 0x02 }));
        EXPECT_EQ(slice(reply->bytes, 4, 6), defaultMac(d.k));
        EXPECT_EQ(reply->bytes[14], d.type);
        EXPECT_EQ(reply->bytes[15], 0); // IP mode
        EXPECT_EQ(reply->bytes[16], d.firmware);
        EXPECT_EQ(slice(reply->bytes, 17, 4), ipBytes(ip));
        EXPECT_EQ(slice(reply->bytes, 21, 4), Bytes({ 0x10, 0x64, 0x00, 0xFF })); // port 4196, end mark
    }
}

TEST(GatewaySimSearch, JsonFormCarriesTheIdentityUnderAValidChecksum)
{
    // Checks the CRC helper first against the standard CRC-16/MODBUS check value for "123456789",
    // so a mistake in the helper shows here and not as failed frames below.
    ASSERT_EQ(crc16Modbus(Bytes { '1', '2', '3', '4', '5', '6', '7', '8', '9' }, 9), 0x4B37);
    // Types 96 and 112 answer in the JSON form; the type-51 device answers in the 25-byte binary
    // form and carries raw firmware, port and IP-mode values.
    std::string scenario = writeTempFile(R"({"devices": [
        {"type": 96, "name": "FD-1", "mac": "02:47:53:20:00:01", "firmware": "V2.3.1", "serial": "SN-1"},
        {"type": 112, "name": "BLUE-1", "mac": "02:47:53:20:00:02", "hardware": "V3.0"},
        {"type": 51, "mac": "02:47:53:20:00:03", "firmware": 119, "configPort": 0, "ipMode": 1}]})");
    Simulator sim;
    ASSERT_TRUE(sim.start(withRange({ "--quiet", "--scenario", scenario })));
    unlink(scenario.c_str());
    UdpPeer peer;
    const struct {
        uint8_t lead;
        int type;
        const char* name;
        const char* firmware;
        const char* hardware;
        const char* serial;
    } kJson[] = { { 0x55, 96, "FD-1", "V2.3.1", "V1.0", "SN-1" }, { 0xAA, 112, "BLUE-1", "V1.0.0", "V3.0", "" } };
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(kJson[k].name);
        ASSERT_TRUE(peer.send(testIp(k), 8800, kSearch));
        auto reply = peer.receive(3000);
        ASSERT_TRUE(reply);
        const Bytes& f = reply->bytes;
        ASSERT_GE(f.size(), 20u);
        // Bytes 16 and 17 give the JSON length n, high byte first; the frame is an 18-byte head, n
        // JSON bytes and a 2-byte CRC, so n + 20.
        size_t n = static_cast<size_t>(f[16] << 8 | f[17]);
        ASSERT_EQ(f.size(), n + 20);
        EXPECT_EQ(f[0], kJson[k].lead);
        EXPECT_EQ(slice(f, 1, 6), Mac({ 0x02, 0x47, 0x53, 0x20, 0x00, static_cast<uint8_t>(k + 1) }));
        EXPECT_EQ(f[7], 1); // command: search answer
        EXPECT_EQ(f[11], 0); // result: success
        EXPECT_EQ(slice(f, 12, 4), Bytes({ 0, 1, 0, 0 })); // one package, index 0
        // The CRC covers the head and the JSON, the first n + 18 bytes, and is stored high byte
        // first.
        EXPECT_EQ(crc16Modbus(f, n + 18), f[n + 18] << 8 | f[n + 19]);
        Json::Value doc;
        std::istringstream in(text(slice(f, 18, n)));
        Json::CharReaderBuilder builder;
        std::string errors;
        ASSERT_TRUE(Json::parseFromStream(builder, in, &doc, &errors)) << errors;
        EXPECT_EQ(doc["DevType"].asInt(), kJson[k].type);
        EXPECT_EQ(doc["IP"].asString(), testIp(k));
        EXPECT_EQ(doc["MAC"].asString(), "02:47:53:20:00:0" + std::to_string(k + 1));
        EXPECT_EQ(doc["Firmware"].asString(), kJson[k].firmware);
        EXPECT_EQ(doc["Hardware"].asString(), kJson[k].hardware);
        EXPECT_EQ(doc["SN"].asString(), kJson[k].serial);
        EXPECT_EQ(doc["DevName"].asString(), kJson[k].name);
    }
    // Firmware byte 119 reads V2.19; configuration port 0 and IP mode as given.
    ASSERT_TRUE(peer.send(testIp(2), 8800, kSearch));
    auto reply = peer.receive(3000);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->bytes.size(), 25u);
    // Type 51, IP mode 1 as given, then the raw firmware byte 119.
    EXPECT_EQ(slice(reply->bytes, 14, 3), Bytes({ 51, 1, 119 }));
    // Bytes 21 and 22 carry the configuration port, 0 as the scenario set it.
    EXPECT_EQ(slice(reply->bytes, 21, 2), Bytes({ 0, 0 }));
    EXPECT_EQ(sim.state(testIp(2))["firmware"].asString(), "V2.19");
}

TEST(GatewaySimSearch, LoopbackBroadcastListsTwoHundredFiftyDistinctDevices)
{
    Simulator sim;
    ASSERT_TRUE(sim.start(withRange({ "--quiet", "--count", "250" })));
    UdpPeer peer;
    // One datagram to the loopback broadcast address reaches every device in the range.
    ASSERT_TRUE(peer.send("127.255.255.255", 8800, kSearch));
    std::set<std::string> ips;
    std::set<Bytes> macs;
    // Other simulators may run beside this test: only this range counts.
    while (ips.size() < 250) {
        auto reply = peer.receive(5000);
        ASSERT_TRUE(reply) << "answers from " << ips.size() << " devices";
        // Answers from outside this test's subnet are skipped and not counted.
        if (reply->from.rfind(testSubnet(), 0) != 0)
            continue;
        ASSERT_EQ(reply->bytes.size(), 25u);
        EXPECT_EQ(slice(reply->bytes, 17, 4), ipBytes(reply->from));
        // A repeated address would mean a device answered twice.
        EXPECT_TRUE(ips.insert(reply->from).second) << reply->from << " answered twice";
        macs.insert(slice(reply->bytes, 4, 6));
    }
    // All 250 answers must carry different MACs.
    EXPECT_EQ(macs.size(), 250u);
    Json::Value last = sim.state(testIp(249));
    EXPECT_EQ(last["model"].asString(), "PLX-310RA"); // device 249 = 35 rounds of 7, then entry 4
    // The name is the model followed by the device's number counted from one, here 250.
    EXPECT_EQ(last["name"].asString(), "PLX-310RA-250");
}

TEST(GatewaySimSearch, SearchOnlyCrowdAnswersInBothFormsEachFromItsOwnAddress)
{
    // Bound to nothing of their own, 600 devices answer through one socket.
    std::string scenario = writeTempFile(R"({"devices": [{"type": 160, "mac": "02:47:53:50:00:01"},
        {"type": 96, "mac": "02:47:53:50:00:02"}]})");
    Simulator sim;
    // Paced so that a slow client (sanitizers, a loaded machine) keeps up.
    ASSERT_TRUE(
        sim.start(withRange({ "--quiet", "--search-only", "--burst", "2", "--count", "600", "--scenario", scenario })));
    unlink(scenario.c_str());
    in_addr first {};
    inet_pton(AF_INET, testIp(0).c_str(), &first);
    std::set<std::string> expected;
    // The expected set holds 600 consecutive addresses, each testIp(0) plus k, added in host order
    // so a carry reaches the upper bytes.
    for (uint32_t k = 0; k < 600; ++k) {
        in_addr a { htonl(ntohl(first.s_addr) + k) };
        expected.insert(inet_ntoa(a));
    }
    UdpPeer peer;
    ASSERT_TRUE(peer.send("127.255.255.255", 8800, kSearch));
    std::set<std::string> answered;
    size_t json = 0;
    while (answered.size() < expected.size()) {
        auto reply = peer.receive(5000);
        ASSERT_TRUE(reply) << "answers from " << answered.size() << " devices";
        if (!expected.count(reply->from))
            continue; // another simulator's device
        EXPECT_TRUE(answered.insert(reply->from).second) << reply->from << " answered twice";
        // A 25-byte answer is the binary form; anything else is taken as the JSON form, whose
        // document sits between the 18-byte head and the 2-byte CRC.
        if (reply->bytes.size() == 25) {
            EXPECT_EQ(slice(reply->bytes, 17, 4), ipBytes(reply->from));
        } else {
            ++json;
            std::string doc = text(slice(reply->bytes, 18, reply->bytes.size() - 20));
            EXPECT_NE(doc.find("\"IP\":\"" + reply->from + "\""), std::string::npos) << doc;
        }
    }
    // The two scenario devices share the 600 between them, and the type-96 half answers in JSON:
    // 300.
    EXPECT_EQ(json, 300u);
    // Nothing of their own is bound: a unicast search goes unanswered.
    ASSERT_TRUE(peer.send(testIp(0), 8800, kSearch));
    // A short wait is enough, since no answer is the expected result.
    EXPECT_FALSE(peer.receive(200));
}

TEST(GatewaySimPages, EveryPageReadsWritesAndReadsBackPerFamily)
{
    Simulator sim;
    ASSERT_TRUE(sim.start(withRange({})));
    UdpPeer peer;
    for (const auto& d : kDevices) {
        SCOPED_TRACE(d.model);
        std::string ip = testIp(d.k);
        Mac mac = defaultMac(d.k);
        for (const auto& [page, length] : d.pages) {
            // Each page is read first, so page 0's identity fields are checked before they are
            // overwritten.
            Bytes before = readBack(peer, ip, mac, page, length);
            ASSERT_EQ(before.size(), length);
            if (page == 0) {
                EXPECT_EQ(text(slice(before, 0, strlen(d.model))), d.model);
                // Page 0 holds the password "123456" with its terminating zero at offset 16.
                EXPECT_EQ(text(slice(before, 16, 7)), std::string("123456\0", 7));
                EXPECT_EQ(slice(before, d.ipAt, 4), ipBytes(ip));
                EXPECT_EQ(slice(before, d.macAt, 6), mac);
            }
            // The seed varies with the page, so each page of a device gets its own bytes.
            Bytes changed = pattern(length, d.k + page);
            ASSERT_TRUE(peer.send(ip, 8801, writeRequest(d, page, changed)));
            EXPECT_EQ(readBack(peer, ip, mac, page, length), changed);
            // The state dump shows each page as hex without separators, matching hex(…, false).
            EXPECT_EQ(sim.state(ip)["pages"][std::to_string(page)].asString(), hex(changed, false));
        }
        ASSERT_TRUE(peer.send(ip, 8801, restart(mac)));
        // Serves as a sync: once this read is answered, the restart sent before it has been
        // handled, so the state read next counts it.
        readBack(peer, ip, mac, 0, d.pages.at(0)); // answered after the restart was taken
        Json::Value state = sim.state(ip);
        // One write per page, each counted once.
        EXPECT_EQ(state["pageWrites"].asInt(), static_cast<int>(d.pages.size()));
        EXPECT_EQ(state["restarts"].asInt(), 1);
    }
}

TEST(GatewaySimPages, RequestsNotMeantForTheDeviceAreIgnored)
{
    // A correct RL write of page 0; flipping the low bit of byte 13 spoils its length field, the
    // case listed below.
    Bytes badLength = writeRl(defaultMac(5), 0, Bytes(256));
    badLength[13] ^= 1;
    const struct {
        const char* what;
        int k;
        uint16_t port;
        Bytes request;
        const char* diagnostic;
    } kCases[] = {
        { "another device's MAC", 0, 8801, readPage(defaultMac(1), 0), "another device" },
        { "page the family lacks", 5, 8801, readPage(defaultMac(5), 1), "no page 1" },
        { "write one byte short", 0, 8801, writeBrixa(defaultMac(0), Bytes(1171)), "refused" },
        { "converter write form to a classic gateway", 0, 8801, writeRl(defaultMac(0), 0, Bytes(1172)),
            "not a configuration request" },
        { "RA write form to an RL", 5, 8801, writeRa(defaultMac(5), 0, Bytes(256)), "not a configuration request" },
        { "RL write with a wrong length field", 5, 8801, badLength, "not a configuration request" },
        { "RA factory reset to an RL", 5, 8801, factoryResetRa(defaultMac(5)), "not a configuration request" },
        { "RL factory reset on the configuration port", 5, 8801, factoryResetLong(defaultMac(5)),
            "not a configuration request" },
        { "factory reset for another MAC", 5, 8810, factoryResetLong(defaultMac(0)), "another device" },
        { "truncated search", 0, 8800, Bytes({ 0xA1, 0x15, 0x02, 0x00, 0x00 }), "not a search request" },
    };
    Simulator sim;
    ASSERT_TRUE(sim.start(withRange({ "--quiet" })));
    UdpPeer peer;
    // Each request must draw a diagnostic for its device and neither an answer nor a change of
    // state.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        sim.mark();
        ASSERT_TRUE(peer.send(testIp(c.k), c.port, c.request));
        EXPECT_TRUE(sim.waitNew({ "gatewaysim: " + testIp(c.k) + ": ", c.diagnostic }));
    }
    // Answers leave in order: the first datagram back must be this page.
    EXPECT_EQ(readBack(peer, testIp(5), defaultMac(5), 2, 256).size(), 256u);
    // Neither device touched above took a write or a factory reset.
    for (int k : { 0, 5 }) {
        Json::Value state = sim.state(testIp(k));
        EXPECT_EQ(state["pageWrites"].asInt(), 0);
        EXPECT_EQ(state["factoryResets"].asInt(), 0);
    }
}

TEST(GatewaySimFactoryReset, EachFamilyFormRestoresTheStartingPages)
{
    // The classic gateway and the RA take the reset on 8801, the RL and the type-51 device on
    // 8810; the refused cases above send the RL form to the wrong port.
    const struct {
        int k;
        uint16_t port;
        Bytes request;
    } kCases[] = {
        { 0, 8801, factoryResetLong(defaultMac(0)) },
        { 4, 8801, factoryResetRa(defaultMac(4)) },
        { 5, 8810, factoryResetLong(defaultMac(5)) },
        { 6, 8810, factoryResetLong(defaultMac(6)) },
    };
    Simulator sim;
    ASSERT_TRUE(sim.start(withRange({})));
    UdpPeer peer;
    for (const auto& c : kCases) {
        const DefaultDevice& d = kDevices[c.k];
        SCOPED_TRACE(d.model);
        std::string ip = testIp(c.k);
        // Page 0 as it stood at start, to compare against after the reset.
        std::string original = sim.state(ip)["pages"]["0"].asString();
        Bytes changed = pattern(d.pages.at(0), 3);
        ASSERT_TRUE(peer.send(ip, 8801, writeRequest(d, 0, changed)));
        // Confirms the write landed, so the reset has something to undo.
        ASSERT_EQ(readBack(peer, ip, defaultMac(c.k), 0, changed.size()), changed);
        sim.mark();
        ASSERT_TRUE(peer.send(ip, c.port, c.request));
        // Waiting for the logged receipt of the reset keeps the state read below from running
        // ahead of it.
        ASSERT_TRUE(sim.waitNew("rx " + ip + ":" + std::to_string(c.port) + " " + hex(c.request)));
        Json::Value state = sim.state(ip);
        EXPECT_EQ(state["factoryResets"].asInt(), 1);
        EXPECT_EQ(state["pages"]["0"].asString(), original);
        // The reset also restores the password.
        EXPECT_EQ(state["password"].asString(), "123456");
    }
}

// How an upload case readies the device: not at all, with the AT boot-loader command, or with the
// RA start datagram.
enum class Prepare { None, AtBootloader, RaStart };

// Logs in on the AT port and asks for the boot loader; true when both said OK.
bool enterBootloader(const std::string& ip, const std::string& password)
{
    TcpPeer at;
    EXPECT_TRUE(at.connect(ip, 4196));
    // All three commands go in one write to the AT port, 4196.
    EXPECT_TRUE(at.send("AT+MODE=0\r\nAT+ECHO=0\r\nAT+LOGIN=" + password + "\r\n"));
    // Echo is on until AT+ECHO=0 is taken.
    std::string login = at.receiveUntil("\r\nOK\r\n", 3000);
    // Only the first two commands are echoed, since echo is off by the time the login is read; a
    // full success reply is this text plus one "OK\r\n".
    std::string expected = "AT+MODE=0\r\nOK\r\nAT+ECHO=0\r\nOK\r\n";
    // If the first read stopped short of that length, one more line is read for the login's
    // answer.
    if (login.size() < expected.size() + 4)
        login += at.receiveUntil("\r\n", 3000);
    EXPECT_EQ(login.substr(0, expected.size()), expected);
    // A bare AT checks that the session still answers, whatever the login said.
    EXPECT_TRUE(at.send("AT\r\n"));
    EXPECT_EQ(at.receiveUntil("\r\n", 3000), "OK\r\n");
    EXPECT_TRUE(at.send("AT+BOOTLOADER=" + password + "\r\n"));
    std::string answer = at.receiveUntil("\r\n", 3000);
    // True only for a successful login and an OK to the boot-loader request; with a wrong password
    // the login answer differs and this is false.
    return login == expected + "OK\r\n" && answer == "OK\r\n";
}

TEST(GatewaySimUpload, ConvertersTakeFirmwareOnlyWhenWaitingForIt)
{
    const struct {
        const char* what;
        int k;
        Prepare prepare;
        const char* password;
        bool taken;
    } kCases[] = {
        { "RL after the AT session", 5, Prepare::AtBootloader, "123456", true },
        { "ZigBee gateway after the AT session", 6, Prepare::AtBootloader, "123456", true },
        { "RA after the start command", 4, Prepare::RaStart, "", true },
        { "RL after a wrong AT password", 5, Prepare::AtBootloader, "654321", false },
        { "RL never asked", 5, Prepare::None, "", false },
    };
    Bytes image(25000);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 13 + 7);
    // Sixteen upper-case hex digits and the terminating zero fit the 20-byte buffer; the state
    // dump reports the FNV-1a 64 hash in this form.
    char hash[20];
    std::snprintf(hash, sizeof(hash), "%016llX", static_cast<unsigned long long>(fnv1a64(image)));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // A fresh simulator per case, so upgrade mode from one case cannot carry into the next.
        Simulator sim;
        ASSERT_TRUE(sim.start(withRange({ "--quiet" })));
        std::string ip = testIp(c.k);
        if (c.prepare == Prepare::AtBootloader) {
            EXPECT_EQ(enterBootloader(ip, c.password), c.taken);
        }
        if (c.prepare == Prepare::RaStart) {
            UdpPeer peer;
            ASSERT_TRUE(peer.send(ip, 8801, startUpgradeRa(defaultMac(c.k))));
        }
        // Upgrade mode must already match before any firmware is sent.
        EXPECT_EQ(sim.state(ip)["upgradeMode"].asBool(), c.taken);
        TcpPeer upload;
        // Firmware uploads go to TCP port 6854.
        ASSERT_TRUE(upload.connect(ip, 6854));
        // Sent in pieces of at most 10240 bytes: 10240, 10240 and 4520.
        for (size_t at = 0; at < image.size(); at += 10240)
            ASSERT_TRUE(upload.send(slice(image, at, std::min<size_t>(10240, image.size() - at))));
        bool closed = false;
        // When refused, the device closes without a word, so the read ends empty with closed set.
        std::string answer = upload.receiveUntil("Firmware upgrade successful", 5000, &closed);
        Json::Value state = sim.state(ip);
        if (c.taken) {
            EXPECT_EQ(answer, "Firmware upgrade successful\r\n");
            EXPECT_EQ(state["firmwareUpload"]["size"].asInt(), 25000);
            EXPECT_EQ(state["firmwareUpload"]["fnv1a64"].asString(), hash);
            // A finished upload leaves upgrade mode.
            EXPECT_FALSE(state["upgradeMode"].asBool());
        } else {
            EXPECT_EQ(answer, "");
            EXPECT_TRUE(closed);
            EXPECT_EQ(state["uploads"].asInt(), 0);
        }
    }
}

TEST(GatewaySimUpload, ClassicGatewaysAndCanFdGatewaysListenOnNoTcpPort)
{
    std::string scenario = writeTempFile(R"({"devices": [{"type": 160, "mac": "02:47:53:30:00:01"},
        {"type": 96, "mac": "02:47:53:30:00:02"}]})");
    Simulator sim;
    ASSERT_TRUE(sim.start(withRange({ "--quiet", "--scenario", scenario })));
    unlink(scenario.c_str());
    for (int k : { 0, 1 }) {
        TcpPeer upload;
        // Neither type 160 nor type 96 accepts a connection on the upload port.
        EXPECT_FALSE(upload.connect(testIp(k), 6854));
    }
}

TEST(GatewaySimUpload, ConverterReportingConfigPortZeroTakesFirmwareAtOnce)
{
    std::string scenario = writeTempFile(R"({"devices": [{"type": 34, "mac": "02:47:53:30:00:01", "configPort": 0}]})");
    Simulator sim;
    ASSERT_TRUE(sim.start(withRange({ "--scenario", scenario })));
    unlink(scenario.c_str());
    std::string ip = testIp(0);
    Bytes image = { 0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01 };
    // With configuration port 0 the converter needs no preparation and takes each of the two
    // uploads.
    for (int round = 1; round <= 2; ++round) {
        TcpPeer upload;
        ASSERT_TRUE(upload.connect(ip, 6854));
        ASSERT_TRUE(upload.send(image));
        EXPECT_EQ(upload.receiveUntil("\r\n", 5000), "Firmware upgrade successful\r\n");
    }
    Json::Value state = sim.state(ip);
    EXPECT_EQ(state["uploads"].asInt(), 2);
    // The record keeps the last upload's bytes in hex.
    EXPECT_EQ(state["firmwareUpload"]["hex"].asString(), "DEADBEEF0001");
    // Started without --quiet, like every test here that waits for rx or tx lines, so the received
    // bytes are logged.
    EXPECT_TRUE(sim.waitNew("rx " + ip + ":6854 DE AD BE EF 00 01"));
}

TEST(GatewaySimUpload, StallFaultStopsReadingMidUploadAndNeverAnswers)
{
    std::string scenario = writeTempFile(R"({"devices": [{"type": 34, "mac": "02:47:53:30:00:01", "configPort": 0}]})");
    Simulator sim;
    ASSERT_TRUE(sim.start(withRange({ "--quiet", "--scenario", scenario, "--fault", "stall=20000:once" })));
    unlink(scenario.c_str());
    std::string ip = testIp(0);
    {
        TcpPeer upload;
        ASSERT_TRUE(upload.connect(ip, 6854));
        // All 30000 bytes fit the socket buffers, so send returns even though the device stops
        // reading at 20000.
        ASSERT_TRUE(upload.send(Bytes(30000, 0x5A))); // fits the socket buffers
        EXPECT_TRUE(sim.waitNew(ip + ": upload stalled after 20000 bytes"));
    }
    // Leaving the block above closed the connection, which the stalled device logs.
    EXPECT_TRUE(sim.waitNew("closed while the upload was stalled"));
    // The stalled upload is not counted.
    EXPECT_EQ(sim.state(ip)["uploads"].asInt(), 0);
    // The fault was spent: the next upload is taken.
    TcpPeer again;
    ASSERT_TRUE(again.connect(ip, 6854));
    ASSERT_TRUE(again.send(Bytes(100, 0x5A)));
    EXPECT_EQ(again.receiveUntil("\r\n", 5000), "Firmware upgrade successful\r\n");
}

TEST(GatewaySimFaults, SilenceOnceSwallowsOnlyTheFirstRequest)
{
    Simulator sim;
    // Without --quiet, so the tx lines counted below are printed.
    ASSERT_TRUE(sim.start(withRange({ "--fault", "silence:" + testIp(0) + ":once" })));
    UdpPeer peer;
    ASSERT_TRUE(peer.send(testIp(0), 8800, kSearch));
    ASSERT_TRUE(sim.waitNew(testIp(0) + ": request dropped (silence)"));
    ASSERT_TRUE(peer.send(testIp(0), 8800, kSearch));
    ASSERT_TRUE(peer.receive(3000));
    // Waiting for the tx line makes sure it is among the lines counted next.
    ASSERT_TRUE(sim.waitNew("tx " + testIp(0) + ":8800 "));
    int answers = 0;
    for (const auto& line : sim.process().lines())
        answers += line.rfind("tx " + testIp(0) + ":8800 ", 0) == 0;
    EXPECT_EQ(answers, 1);
}

TEST(GatewaySimFaults, WrongAnswersFailTheCheckOnlyAtTheNamedDevice)
{
    Simulator sim;
    // The fault names device 0, so device 1 must go on answering normally.
    ASSERT_TRUE(sim.start(withRange({ "--quiet", "--fault", "wrong:" + testIp(0) })));
    UdpPeer peer;
    // Device 0's answers come one byte short: 24 instead of 25 for a search, 1172 + 16 instead of
    // + 17 for its page.
    const struct {
        int k;
        Bytes request;
        uint16_t port;
        size_t size;
    } kCases[] = {
        { 0, kSearch, 8800, 24 },
        { 1, kSearch, 8800, 25 },
        { 0, readPage(defaultMac(0), 0), 8801, 1172 + 16 },
        { 1, readPage(defaultMac(1), 0), 8801, 300 + 17 },
    };
    for (const auto& c : kCases) {
        ASSERT_TRUE(peer.send(testIp(c.k), c.port, c.request));
        auto reply = peer.receive(3000);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->bytes.size(), c.size) << testIp(c.k) << ":" << c.port;
    }
    TcpPeer at;
    // Added on standard input while running, once, for device 5, whose AT port is tested next.
    ASSERT_EQ(sim.command("fault wrong:" + testIp(5) + ":once"), "ok");
    ASSERT_TRUE(at.connect(testIp(5), 4196));
    ASSERT_TRUE(at.send("AT\r\n"));
    EXPECT_EQ(at.receiveUntil("\r\n", 3000), "ERROR\r\n");
    ASSERT_TRUE(at.send("AT\r\n"));
    // The second AT gets the normal answer with echo still on, showing the fault was used up.
    EXPECT_EQ(at.receiveUntil("OK\r\n", 3000), "AT\r\nOK\r\n");
}

TEST(GatewaySimFaults, FaultsComeAndGoOnStandardInput)
{
    Simulator sim;
    ASSERT_TRUE(sim.start(withRange({ "--quiet" })));
    UdpPeer peer;
    auto searchSize = [&]() {
        EXPECT_TRUE(peer.send(testIp(0), 8800, kSearch));
        auto reply = peer.receive(3000);
        return reply ? reply->bytes.size() : 0;
    };
    // An address-less fault reaches device 0 too, and "fault none" clears it.
    EXPECT_EQ(sim.command("fault wrong"), "ok");
    EXPECT_EQ(searchSize(), 24u);
    EXPECT_EQ(sim.command("fault none"), "ok");
    EXPECT_EQ(searchSize(), 25u);

    // A one-time 300 ms delay at device 0, seen in the search's round trip.
    EXPECT_EQ(sim.command("fault delay=300:" + testIp(0) + ":once"), "ok");
    uint64_t start = platform::monotonicMs();
    EXPECT_EQ(searchSize(), 25u);
    EXPECT_GE(platform::monotonicMs() - start, 300u);

    // Each malformed command gets a reply starting with "error ".
    for (const char* bad : { "fault delay=abc", "fault silence:1.2.3", "fault wrong:once:127.0.0.2", "bogus" })
        EXPECT_EQ(sim.command(bad).rfind("error ", 0), 0u) << bad;
    EXPECT_EQ(sim.command("state 127.1.1.1"), "error unknown device 127.1.1.1");
    // quit ends the simulator with exit status 0.
    EXPECT_EQ(sim.command("quit"), "ok");
    EXPECT_EQ(sim.process().wait(5000), 0);
}

TEST(GatewaySimCli, BadArgumentsAndScenariosAreRefusedWithAReason)
{
    const struct {
        std::vector<std::string> args;
        const char* scenario;
        const char* reason;
    } kCases[] = {
        { { "--fault", "bogus" }, nullptr, "unknown fault" },
        { { "--count", "0" }, nullptr, "--count must be" },
        { { "--first-ip", "1.2.3" }, nullptr, "--first-ip must be" },
        { { "--first-ip", "10.0.0.2" }, nullptr, "not a host address in 127.0.0.0/8" },
        { { "--any-address", "--count", "2" }, nullptr, "single device" },
        { { "--bogus" }, nullptr, "unknown option" },
        { { "--scenario", "/nonexistent/gatewaysim.json" }, nullptr, "cannot be read" },
        { {}, "not json", "not valid JSON" },
        { {}, R"({"devices": []})", "non-empty list" },
        { {}, R"({"devices": [{"type": 99}]})", "\"type\" must be a known type code" },
        { {}, R"({"devices": [{"type": 34, "colour": 1}]})", "unknown key \"colour\"" },
        { {}, R"({"devices": [{"type": 34, "mac": "02:47"}]})", "\"mac\" must be" },
        { {}, R"({"devices": [{"type": 34, "password": "seventeen-chars!!"}]})", "longer than the device keeps" },
        { {}, R"({"devices": [{"type": 160, "firmware": "1.10"}]})", "\"firmware\" must read" },
        { {}, R"({"devices": [{"type": 160, "patches": [{"page": 1, "offset": 0, "hex": "00"}]}]})", "lies outside" },
        { {}, R"({"devices": [{"type": 34, "ip": "127.0.9.9"}, {"type": 37, "ip": "127.0.9.9"}]})", "used twice" },
        // Numbers beyond what the readers hold are bad values too, not failures of the program.
        { {}, R"({"devices": [{"type": 4294967296}]})", "\"type\" must be a known type code" },
        { {}, R"({"devices": [{"type": 34, "ipMode": 18446744073709551615}]})", "\"ipMode\" must be" },
        { {}, R"({"devices": [{"type": 160, "patches": [{"page": 0, "offset": 99999999999, "hex": "00"}]}]})",
            "\"patches\" must be" },
        { {}, R"({"devices": [{"type": 160, "firmware": 1e300}]})", "\"firmware\" must be" },
        { {}, R"({"devices": [{"type": 160, "document": {}}]})", "belong to CAN FD gateways" },
        { {}, R"({"devices": [{"type": 100, "cloudId": 5}]})", "only BRIXAFDN-200V" },
        { {}, R"({"devices": [{"type": 96, "cloudId": 5}, {"type": 106, "cloudId": 5, "mac": "02:00:00:00:00:01"}]})",
            "cloud id 5 is used twice" },
        { {}, R"({"cloud": {"port": 0}, "devices": [{"type": 96}]})", "\"port\" is wrong" },
        { { "--burst", "0" }, nullptr, "--burst must be" },
        { { "--search-only", "--any-address" }, nullptr, "do not go together" },
    };
    // Each case runs gatewaysim directly and expects exit status 2 with a line giving the reason.
    for (const auto& c : kCases) {
        std::vector<std::string> args = c.args;
        std::string file = c.scenario ? writeTempFile(c.scenario) : "";
        if (c.scenario)
            args.insert(args.end(), { "--scenario", file });
        SCOPED_TRACE(c.reason);
        testsupport::ChildProcess child;
        // The program name goes first in the argument list.
        args.insert(args.begin(), "gatewaysim");
        ASSERT_TRUE(child.start(args));
        EXPECT_EQ(child.wait(5000), 2);
        EXPECT_TRUE(child.waitForLine(c.reason, 1000));
        if (c.scenario)
            unlink(file.c_str());
    }
}

TEST(GatewaySimCli, SecondSimulatorOnTheSameAddressesFailsAtStart)
{
    Simulator first;
    ASSERT_TRUE(first.start(withRange({ "--quiet" })));
    testsupport::ChildProcess second;
    // The second instance asks for the same range, so its binding fails with status 1.
    ASSERT_TRUE(second.start(withRange({ "gatewaysim", "--quiet" })));
    EXPECT_EQ(second.wait(5000), 1);
    EXPECT_TRUE(second.waitForLine("Address already in use", 1000));
}

TEST(GatewaySimCli, ExampleScenarioPlaysItsDevices)
{
    Simulator sim;
    ASSERT_TRUE(
        sim.start(withRange({ "--quiet", "--scenario", testsupport::binDir() + "/gatewaysim_example_scenario.json" })));
    // The ready line reports five devices.
    EXPECT_TRUE(sim.process().waitForLine("gatewaysim ready 5", 1000));
    Json::Value rl = sim.state("127.0.9.20");
    EXPECT_EQ(rl["model"].asString(), "PLX-310RL");
    EXPECT_EQ(rl["configPort"].asInt(), 0);
    EXPECT_EQ(rl["password"].asString(), "");
    // Only the first byte of page 2 is checked: 03 in hex.
    EXPECT_EQ(rl["pages"]["2"].asString().substr(0, 2), "03");
    EXPECT_EQ(sim.state(testIp(1))["firmware"].asString(), "V1.19");
    // Page 1 is 153 bytes, 306 hex digits.
    EXPECT_EQ(sim.state(testIp(1))["pages"]["1"].asString().size(), 153u * 2);
}

} // namespace

namespace {

// A namespace pair made by the helper script, removed when the test ends.
class NamespacePair {
public:
    explicit NamespacePair(const std::string& name)
        : m_name(name)
    {
    }
    // Only a pair that create made is removed, waiting at most ten seconds for the script.
    ~NamespacePair()
    {
        if (!m_created)
            return;
        testsupport::ChildProcess destroy;
        if (destroy.start({ testsupport::binDir() + "/gatewaysim-netns.sh", "destroy", m_name }))
            destroy.wait(10000);
    }
    // 0 made; 77 namespaces cannot be made here (reason in `output`).
    int create(int subnet, std::string* output)
    {
        // Runs the helper script; -1 when it cannot be started at all.
        testsupport::ChildProcess create;
        if (!create.start({ testsupport::binDir() + "/gatewaysim-netns.sh", "create", m_name, std::to_string(subnet) }))
            return -1;
        int status = create.wait(10000);
        // Script output is joined with spaces for the skip or failure message.
        for (const auto& line : create.lines())
            *output += line + " ";
        // Recorded so the destructor removes the pair only when it exists.
        m_created = status == 0;
        return status;
    }

private:
    std::string m_name;
    bool m_created = false;
};

} // namespace

TEST(GatewaySimBroadcast, AnyAddressDeviceAnswersLimitedBroadcastInsideANamespace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "broadcast test skipped: creating network namespaces needs root";
    // The subnet byte comes from the process id, so parallel runs seldom share a subnet; e.g. pid
    // 1000 gives 232 and the device address 10.213.232.1.
    int subnet = static_cast<int>(getpid() % 256);
    std::string name = "gws" + std::to_string(getpid());
    NamespacePair pair(name);
    std::string output;
    int status = pair.create(subnet, &output);
    if (status == 77)
        GTEST_SKIP() << "broadcast test skipped: " << output;
    ASSERT_EQ(status, 0) << output;

    std::string devIp = "10.213." + std::to_string(subnet) + ".1";
    Simulator sim;
    // The simulator runs inside the -dev namespace as one any-address device.
    ASSERT_TRUE(sim.startCommand({ "ip", "netns", "exec", name + "-dev", testsupport::binDir() + "/gatewaysim",
        "--any-address", "--first-ip", devIp }));
    std::unique_ptr<UdpPeer> peer;
    {
        // The peer's socket is made while inside the -app namespace and stays there after the
        // scope ends.
        NetnsScope inside(name + "-app");
        ASSERT_TRUE(inside.ok());
        peer = std::make_unique<UdpPeer>("");
    }
    // A limited broadcast rather than the device's address; the answer must still come from devIp.
    ASSERT_TRUE(peer->send("255.255.255.255", 8800, kSearch));
    auto reply = peer->receive(3000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->from, devIp);
    ASSERT_EQ(reply->bytes.size(), 25u);
    // The single device is the first default entry, type 160, whose page 0 is 1172 bytes.
    EXPECT_EQ(reply->bytes[14], 160);
    EXPECT_EQ(slice(reply->bytes, 17, 4), ipBytes(devIp));
    // Configuration of a device found by broadcast goes to the broadcast address too.
    ASSERT_TRUE(peer->send("255.255.255.255", 8801, readPage(defaultMac(0), 0)));
    reply = peer->receive(3000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bytes.size(), 1172u + 17);
    // The log records the earlier search as received on port 8800 of the device's address.
    EXPECT_TRUE(sim.waitNew("rx " + devIp + ":8800 A1 15 02 00 00 FF"));
}
