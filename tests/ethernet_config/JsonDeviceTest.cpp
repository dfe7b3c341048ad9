// The CAN FD gateways' operations against a gateway played in the test: loads,
// submits, resets, upgrades, family commands and every protocol fault.
#include "FakeJsonGateway.h"
#include "api/Logger.h"
#include "api/ResultCode.h"
#include "canfd/BRIXAFDN.h"
#include "device/DeviceFactory.h"
#include "json/Md5.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace lansetup;
using lansetuptest::Bytes;
using lansetuptest::FakeJsonGateway;
using lansetuptest::GatewayFrame;

namespace {

// A type 96 document: CAN0 with nominal and data timing and one periodic message, an empty CAN1,
// and a network section. Its JSON channels CAN0 and CAN1 surface as CAN1_* and CAN2_* properties.
const char kFdnDocument[] = R"({"DevName":"bench-7","CAN":{"CAN0":{"Enable":1,"Clk":40,)"
                            R"("NominalBaud":{"TSEG1":31,"TSEG2":8,"SJW":8,"BRP":2},)"
                            R"("DataBaud":{"TSEG1":15,"TSEG2":4,"SJW":4,"BRP":4},)"
                            R"("PSend":{"Table":{"Msg0":{"MsgData":[1,2,3]}}}},"CAN1":{}},)"
                            R"("NIC":{"GenNIC":{"IP":"192.168.1.10","DHCP":0}}})";

// A document of exactly `size` bytes: prefix, 'p' filler, then the closing quote and brace. `size`
// must exceed the prefix length plus two.
std::string paddedDocument(size_t size)
{
    std::string document = R"({"DevName":"x","Pad":")";
    document += std::string(size - document.size() - 2, 'p');
    return document + "\"}";
}

// Builds a device for `type` through the factory and feeds it a search result, as a search would.
// The cast requires a type whose device is a JsonConfigDevice. The fixed MAC is what every request
// carries.
std::unique_ptr<JsonConfigDevice> makeDevice(int type, const char* name = "found", const char* firmware = "V1.0.0")
{
    auto device = CreateDevice(type);
    SearchInfo info;
    info.ip = "127.0.9.2";
    info.mac = "02:47:53:00:09:60";
    info.deviceType = static_cast<uint8_t>(type);
    info.name = name;
    info.firmware = firmware;
    device->ApplySearchInfo(info);
    return std::unique_ptr<JsonConfigDevice>(static_cast<JsonConfigDevice*>(device.release()));
}

// "<absent>" marks a missing property, so it cannot be mistaken for an empty value.
std::string property(Device& device, const char* name)
{
    PropertyList::Pair pair;
    return device.GetProperty(name, pair) ? pair.second : "<absent>";
}

std::string text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// What reset, factory reset and the upgrade announce carry: the passwordDigest text plus a
// terminating zero byte.
Bytes digestData(const char* password)
{
    std::string digest = passwordDigest(password);
    Bytes data(digest.begin(), digest.end());
    data.push_back(0);
    return data;
}

// An upgrade image for `type`: the 24-byte header and `payload` bytes.
Bytes image(uint8_t type, size_t payload)
{
    Bytes body(payload);
    for (size_t i = 0; i < payload; ++i)
        body[i] = static_cast<uint8_t>(i * 13 + 1);
    auto digest = md5(body.data(), body.size());
    Bytes out = { 0xCD, 0xAB, type, 0, static_cast<uint8_t>(payload), static_cast<uint8_t>(payload >> 8),
        static_cast<uint8_t>(payload >> 16), static_cast<uint8_t>(payload >> 24) };
    out.insert(out.end(), digest.begin(), digest.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

class JsonDevice : public testing::Test {
protected:
    // Devices of tests that use this pair talk to m_gateway. Tests needing another gateway build a
    // local gateway and factory, and their devices' requests land there.
    FakeJsonGateway m_gateway;
    lansetuptest::FakeLinkFactory m_links { m_gateway };
};

TEST_F(JsonDevice, LoadsADocumentSentInPackages)
{
    // Serves command 2, sub 1 as kFdnDocument in 100-byte packages.
    m_gateway.serve({ 2, 1 }, kFdnDocument, 100);
    auto device = makeDevice(96);
    ASSERT_TRUE(device->LoadInfo()) << device->lastError();
    // 836 entries from the property map plus three derived from the timing.
    EXPECT_EQ(device->properties().size(), 836u + 3) << "every map entry and the three derived ones";
    EXPECT_EQ(property(*device, "CAN1_NBAUD"), "500000");
    EXPECT_EQ(property(*device, "CAN1_DBAUD"), "500000");
    // Worked timing at 40 MHz. Nominal: BRP 2 and 1+31+8 = 40 quanta give 40e6/(2·40) = 500000,
    // sampled at 32/40 = 80%. Data: BRP 4 and 1+15+4 = 20 quanta give 40e6/(4·20) = 500000,
    // sampled at 16/20 = 80%.
    EXPECT_EQ(property(*device, "CAN1_BAUD_CUSTOM"), "500Kbps(80%),500Kbps(80%),(31,8,8,2,15,4,4,4)");
    EXPECT_EQ(property(*device, "CAN2_NBAUD"), "<absent>") << "unconfigured channel";
    EXPECT_EQ(property(*device, "CAN1_PSEND1_MSGDATA"), "1,2,3");
    EXPECT_EQ(property(*device, "GENNIC_IP"), "192.168.1.10");
    // The empty channel still has its map entries, with empty values. Only the derived baud
    // properties are missing.
    EXPECT_EQ(property(*device, "CAN2_CLOCK"), "");
    // NAME follows DevName. FIRMWARE_VER keeps the search value because the document has none.
    EXPECT_EQ(property(*device, "NAME"), "bench-7") << "identity follows the document";
    EXPECT_EQ(property(*device, "FIRMWARE_VER"), "V1.0.0") << "absent from the document: kept";

    // Package k answers index k; one more request acknowledges the last package.
    auto requests = m_gateway.requests();
    // Document length without its terminator, rounded up to whole 100-byte packages; the plus one
    // in the next check is the acknowledging request.
    size_t packages = (sizeof(kFdnDocument) - 1 + 99) / 100;
    ASSERT_EQ(requests.size(), packages + 1);
    for (size_t i = 0; i < requests.size(); ++i) {
        const auto& request = requests[i];
        // Reading requests count their index from 0 within one session and carry no data.
        EXPECT_EQ(request.index, i);
        EXPECT_EQ(request.session, requests[0].session);
        EXPECT_EQ(request.command, 2);
        EXPECT_EQ(request.sub, 1);
        EXPECT_EQ(request.end, 1);
        EXPECT_EQ(request.total, 1);
        EXPECT_EQ(request.status, 0) << "not a broadcast device";
        EXPECT_TRUE(request.data.empty());
        EXPECT_EQ(Bytes(request.mac, request.mac + 6), (Bytes { 0x02, 0x47, 0x53, 0x00, 0x09, 0x60 }));
    }
}

TEST_F(JsonDevice, FourChannelGatewayReadsItsBaseDocumentFirst)
{
    // Type 106 transfers the base document (command 1) before the configuration (command 2). Each
    // takes one package plus its acknowledgement, so four requests.
    m_gateway.serve({ 1, 1 }, R"({"Model":"BRIXAFDN-400V","Fpga":"F2","Firmware":"V3.1","DevType":106})");
    m_gateway.serve({ 2, 1 }, R"({"DevName":"four","CAN":{"CAN3":{"Clk":40}}})");
    auto device = makeDevice(106);
    ASSERT_TRUE(device->LoadInfo()) << device->lastError();
    EXPECT_EQ(property(*device, "DEV_MODEL"), "BRIXAFDN-400V") << "survives the second parse";
    EXPECT_EQ(property(*device, "FPGA_VER"), "F2");
    EXPECT_EQ(property(*device, "FIRMWARE_VER"), "V3.1");
    EXPECT_EQ(property(*device, "NAME"), "four");
    // A rule missing from the document reads as -1.
    EXPECT_EQ(property(*device, "RULE5_START"), "-1") << "default of an absent rule";
    auto requests = m_gateway.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].command, 1);
    EXPECT_EQ(requests[2].command, 2);
    EXPECT_NE(requests[0].session, requests[2].session) << "each transfer takes a new session";
}

TEST_F(JsonDevice, AnIdentityRefreshKeepsWhatTheDocumentLacks)
{
    // The base document has neither name nor firmware, so the search values stay. DEV_TYPE comes
    // from the search.
    m_gateway.serve({ 1, 1 }, R"({"Model":"m","Hardware":"H7"})");
    m_gateway.serve({ 2, 1 }, R"({"CAN":{}})");
    auto device = makeDevice(106, "found", "V1.0.0");
    ASSERT_TRUE(device->LoadInfo());
    EXPECT_EQ(property(*device, "NAME"), "found");
    EXPECT_EQ(property(*device, "FIRMWARE_VER"), "V1.0.0");
    EXPECT_EQ(property(*device, "HARDWARE_VER"), "H7");
    EXPECT_EQ(property(*device, "DEV_TYPE"), "106");
}

TEST_F(JsonDevice, SubmitSendsTheDocumentWithDigestsAndResolvedTiming)
{
    auto device = makeDevice(96);
    // NAME becomes DevName and PASS becomes the NewPassword digest. The two baud rates and the
    // unknown name show what is resolved and what is only logged.
    device->SetProperty("NAME", "lab");
    device->SetProperty("PASS", "secret-2");
    device->SetProperty("CAN1_NBAUD", "800000");
    device->SetProperty("CAN2_NBAUD", "300000");
    device->SetProperty("UNKNOWN_NAME", "1");
    std::string logPath = "/tmp/lansetup-json-" + std::to_string(getpid()) + ".log";
    // Logs to a per-process file that is searched afterwards, then goes back to log.txt.
    Logger::instance().setFileName(logPath);
    ASSERT_TRUE(device->SubmitModifiedInfo("123456")) << device->lastError();
    Logger::instance().setFileName("log.txt");
    // Keys appear sorted. CAN1_NBAUD 800000 is resolved on the 40 MHz clock to BRP 2 with 1+19+5 =
    // 25 quanta, which is 40e6/50 = 800000 at 80%. The submit password's digest is in "Password".
    // CAN2's unsupported 300000 is left out.
    std::string expected = R"({"CAN":{"CAN0":{"NominalBaud":{"BRP":2,"SJW":5,"TSEG1":19,"TSEG2":5}}},)"
                           R"("DevName":"lab","NewPassword":")"
        + passwordDigest("secret-2") + R"(","Password":")" + passwordDigest("123456") + "\"}";
    EXPECT_EQ(text(m_gateway.transfer({ 2, 2 })), expected);
    // The submit works from its own copy, so all five changes remain listed.
    EXPECT_EQ(device->modified().size(), 5u) << "the caller's list is left alone";

    std::ifstream file(logPath);
    std::stringstream log;
    log << file.rdbuf();
    unlink(logPath.c_str());
    // Neither digest may appear in the log, as text or as a hex dump.
    EXPECT_EQ(log.str().find(passwordDigest("123456")), std::string::npos) << "digest in a log line";
    EXPECT_EQ(log.str().find(passwordDigest("secret-2")), std::string::npos);
    EXPECT_EQ(log.str().find("45 31 30 41 44 43"), std::string::npos) << "digest in a hex dump";
    EXPECT_NE(log.str().find("baudrate 300000 not support"), std::string::npos);
    EXPECT_NE(log.str().find("property name UNKNOWN_NAME not defined"), std::string::npos);

    // A null password is refused with kPasswordWrong.
    EXPECT_FALSE(device->SubmitModifiedInfo(nullptr));
    EXPECT_EQ(device->lastError(), kPasswordWrong);
}

TEST_F(JsonDevice, LongDocumentsTravelInSeveralPackages)
{
    // A 1500-byte SSID pushes the document past one 1024-byte package.
    auto device = makeDevice(100);
    std::string ssid(1500, 's');
    device->SetProperty("WIFI_SSID", ssid);
    ASSERT_TRUE(device->SubmitModifiedInfo(""));
    std::string sent = text(m_gateway.transfer({ 2, 2 }));
    EXPECT_NE(sent.find(ssid), std::string::npos);
    auto requests = m_gateway.requests();
    // The first package is full at 1024 bytes and not marked last. The third request, index 2, is
    // marked last and carries no data.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].data.size(), 1024u);
    EXPECT_EQ(requests[0].end, 0);
    EXPECT_EQ(requests[2].index, 2);
    EXPECT_EQ(requests[2].end, 1);
    EXPECT_TRUE(requests[2].data.empty());
}

TEST_F(JsonDevice, ResetsSendThePasswordDigest)
{
    auto device = makeDevice(112);
    // A gateway whose frames use lead byte 0xAA; type 112 requests carry it as well.
    FakeJsonGateway blue(0xAA);
    lansetuptest::FakeLinkFactory links(blue);
    auto bluetooth = makeDevice(112);
    EXPECT_TRUE(bluetooth->Reset("123456"));
    EXPECT_TRUE(bluetooth->FactoryReset("abc"));
    EXPECT_FALSE(bluetooth->Reset(nullptr));
    EXPECT_EQ(bluetooth->lastError(), kPasswordWrong);
    auto requests = blue.requests();
    // Reset(nullptr) fails before any exchange, so only two requests arrive.
    ASSERT_EQ(requests.size(), 2u) << "no exchange without a password";
    // Reset is command 5 and factory reset command 6, each carrying the password digest.
    EXPECT_EQ(requests[0].command, 5);
    EXPECT_EQ(requests[0].data, digestData("123456"));
    EXPECT_EQ(requests[1].command, 6);
    EXPECT_EQ(requests[1].data, digestData("abc"));
    EXPECT_EQ(requests[1].lead, 0xAA);
}

TEST_F(JsonDevice, UpgradesAnnounceThenSendTheImageWithProgress)
{
    // Static so the captureless lambda can reach it and convert to NX_ProgressCallback.
    static std::vector<float> progress;
    NX_ProgressCallback record = [](int user, float percent) {
        EXPECT_EQ(user, 42);
        progress.push_back(percent);
    };
    const struct {
        int type;
        uint8_t announce;
    } cases[] = { { 96, 3 }, { 100, 3 }, { 106, 7 } };
    for (const auto& c : cases) {
        FakeJsonGateway gateway;
        lansetuptest::FakeLinkFactory links(gateway);
        auto device = makeDevice(c.type);
        // 2500 payload bytes plus the 24-byte header. The image then goes out as a command 3
        // transfer in four requests, with progress 25 points per request.
        Bytes firmware = image(static_cast<uint8_t>(c.type), 2500);
        progress.clear();
        ASSERT_TRUE(device->Upgrade(firmware.data(), static_cast<int>(firmware.size()), "pw", record, 42))
            << c.type << " " << device->lastError();
        auto requests = gateway.requests();
        ASSERT_EQ(requests.size(), 1u + 4) << c.type;
        EXPECT_EQ(requests[0].command, c.announce) << c.type;
        EXPECT_EQ(requests[0].data, digestData("pw"));
        // The gateway receives the whole file, header included.
        EXPECT_EQ(gateway.transfer({ 3, 0 }), firmware) << "the whole image, header included";
        EXPECT_EQ(progress, (std::vector<float> { 25, 50, 75, 100 })) << c.type;
    }
}

// Every bad image or argument must be refused before a single request is sent.
TEST_F(JsonDevice, UpgradeImagesAreCheckedBeforeAnythingIsSent)
{
    auto device = makeDevice(96);
    Bytes good = image(96, 100);
    auto changed = [&](size_t offset, uint8_t value) {
        Bytes bytes = good;
        bytes[offset] = value;
        return bytes;
    };
    // A length field of 0 makes a header consistent with 24 bytes, and it is still refused.
    Bytes headerOnly(good.begin(), good.begin() + 24);
    headerOnly[4] = 0;
    const struct {
        const char* what;
        Bytes bytes;
        int length;
    } cases[] = {
        { "24 bytes", headerOnly, 24 },
        { "wrong magic", changed(0, 0xAB), static_cast<int>(good.size()) },
        { "another type", changed(2, 106), static_cast<int>(good.size()) },
        { "length field", changed(4, 99), static_cast<int>(good.size()) },
        { "payload digest", changed(30, 0), static_cast<int>(good.size()) },
        { "negative length", good, -5 },
        { "length beyond any transfer", good, 0x7FFFFFFF },
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(device->Upgrade(c.bytes.data(), c.length, "pw", nullptr, 0)) << c.what;
        EXPECT_EQ(device->lastError(), kUpgradeFileError) << c.what;
    }
    EXPECT_FALSE(device->Upgrade(nullptr, 100, "pw", nullptr, 0));
    EXPECT_EQ(device->lastError(), kUpgradeFileError);
    // A good image with a null password fails on the password instead.
    EXPECT_FALSE(device->Upgrade(good.data(), static_cast<int>(good.size()), nullptr, nullptr, 0));
    EXPECT_EQ(device->lastError(), kPasswordWrong);
    // None of the refusals above reached the gateway.
    EXPECT_EQ(m_gateway.requestCount(), 0u);
}

// Every answer of the gateway passes `damage` first.
using Damage = std::function<std::vector<Bytes>(const GatewayFrame& request, GatewayFrame answer)>;

// Wraps one answer unchanged as the single datagram sent back.
std::vector<Bytes> one(const GatewayFrame& frame)
{
    return { frame.encode() };
}

TEST_F(JsonDevice, ProtocolFaults)
{
    // Long enough to need two packages, so transfer faults can hit a middle package.
    const std::string twoPackages = paddedDocument(1500);
    // Shared by the "once" damages through reference capture and reset before each operation, so
    // "once" means once per operation.
    int calls = 0;
    const struct {
        const char* what;
        Damage damage;
        // The three columns are the expected results, 0 meaning success.
        int load; // result of a load of a two-package document
        int reset; // result of a single exchange
        int submit; // result of a one-package submit
    } cases[] = {
        { "none", [](const GatewayFrame&, GatewayFrame a) { return one(a); }, 0, 0, 0 },
        { "bad checksum",
            [](const GatewayFrame&, GatewayFrame a) {
                Bytes bytes = a.encode();
                // Flipping the last byte breaks the checksum. Transfers report kResponseFailed,
                // and a single exchange kCommunicationError.
                bytes.back() ^= 0xFF;
                return std::vector<Bytes> { bytes };
            },
            kResponseFailed, kCommunicationError, kResponseFailed },
        { "checksum bytes swapped",
            [](const GatewayFrame&, GatewayFrame a) {
                Bytes bytes = a.encode();
                // Swapping the two checksum bytes is caught too, so their order is checked.
                std::swap(bytes[bytes.size() - 1], bytes[bytes.size() - 2]);
                return std::vector<Bytes> { bytes };
            },
            kResponseFailed, kCommunicationError, kResponseFailed },
        { "silence", [](const GatewayFrame&, GatewayFrame) { return std::vector<Bytes> {}; }, kResponseFailed,
            kCommunicationError, kResponseFailed },
        { "other session", // ignored in transfers, accepted in single exchanges
            [](const GatewayFrame&, GatewayFrame a) {
                // Flipping bit 7 changes the session.
                a.session ^= 0x80;
                return one(a);
            },
            kResponseFailed, 0, kResponseFailed },
        { "other command",
            [](const GatewayFrame&, GatewayFrame a) {
                // A command none of these operations uses.
                a.command = 9;
                return one(a);
            },
            kResponseFailed, kResponseFailed, kResponseFailed },
        { "other index once",
            [&](const GatewayFrame&, GatewayFrame a) {
                // Only the first answer has a wrong index, and the operations still succeed.
                if (calls++ == 0)
                    a.index = 5;
                return one(a);
            },
            0, 0, 0 },
        { "a late answer to an earlier exchange first, once", // another command and session
            [&](const GatewayFrame&, GatewayFrame a) {
                std::vector<Bytes> out;
                if (calls++ == 0) {
                    GatewayFrame late = a;
                    // A stale frame with another command and the previous session arrives before
                    // the real answer and must be skipped. A session of 0 wraps to 255.
                    late.command = a.command == 2 ? 5 : 2;
                    late.session = static_cast<uint8_t>(a.session - 1);
                    out.push_back(late.encode());
                }
                out.push_back(a.encode());
                return out;
            },
            0, 0, 0 },
        { "only answers to earlier exchanges",
            [](const GatewayFrame&, GatewayFrame a) {
                // When only stale frames come back, every operation fails.
                a.command = a.command == 2 ? 5 : 2;
                a.session = static_cast<uint8_t>(a.session - 1);
                return one(a);
            },
            kResponseFailed, kResponseFailed, kResponseFailed },
        { "every answer twice",
            [](const GatewayFrame&, GatewayFrame a) {
                // Duplicate answers are harmless.
                return std::vector<Bytes> { a.encode(), a.encode() };
            },
            0, 0, 0 },
        { "first package marked last", // the second is then missing
            [](const GatewayFrame&, GatewayFrame a) {
                // The load stops after the first package, so the half document fails to parse.
                // Single-package operations are unaffected.
                a.end = 1;
                return one(a);
            },
            kParseError, 0, 0 },
        { "length field beyond the datagram",
            [](const GatewayFrame&, GatewayFrame a) {
                Bytes bytes = a.encode();
                // By the case's label this byte belongs to the frame's length field. 0x03 claims
                // more data than the datagram holds.
                bytes[16] = 0x03;
                return std::vector<Bytes> { bytes };
            },
            kResponseFailed, kCommunicationError, kResponseFailed },
        { "result 1",
            [](const GatewayFrame&, GatewayFrame a) {
                // Result codes map the same way for every operation: 1 and 3 give kResponseFailed,
                // 4 gives kPasswordWrong and 9 gives kInternalError.
                a.status = 1;
                return one(a);
            },
            kResponseFailed, kResponseFailed, kResponseFailed },
        { "result 3",
            [](const GatewayFrame&, GatewayFrame a) {
                a.status = 3;
                return one(a);
            },
            kResponseFailed, kResponseFailed, kResponseFailed },
        { "result 4",
            [](const GatewayFrame&, GatewayFrame a) {
                a.status = 4;
                return one(a);
            },
            kPasswordWrong, kPasswordWrong, kPasswordWrong },
        { "result 9",
            [](const GatewayFrame&, GatewayFrame a) {
                a.status = 9;
                return one(a);
            },
            kInternalError, kInternalError, kInternalError },
    };
    for (const auto& c : cases) {
        // Each operation gets a fresh gateway and device, so sessions and the fault state do not
        // carry over.
        const std::pair<const char*, std::function<bool(JsonConfigDevice&)>> operations[] = {
            { "load", [](JsonConfigDevice& d) { return d.LoadInfo(); } },
            { "reset", [](JsonConfigDevice& d) { return d.Reset("x"); } },
            { "submit",
                [](JsonConfigDevice& d) {
                    d.SetProperty("NAME", "n");
                    return d.SubmitModifiedInfo("x");
                } },
        };
        const int expected[] = { c.load, c.reset, c.submit };
        for (size_t i = 0; i < std::size(operations); ++i) {
            FakeJsonGateway gateway;
            // The document the load operation reads.
            gateway.serve({ 2, 1 }, twoPackages);
            gateway.setFault(c.damage);
            lansetuptest::FakeLinkFactory links(gateway);
            auto device = makeDevice(96);
            calls = 0;
            bool ok = operations[i].second(*device);
            // Success is counted as 0 so it compares against the same column as failures.
            EXPECT_EQ(ok ? 0 : device->lastError(), expected[i]) << c.what << ": " << operations[i].first;
        }
    }
}

TEST_F(JsonDevice, DocumentsThatAreNotObjectsAreRefused)
{
    // Arrays, numbers, strings and cut-off JSON are all parse errors.
    for (const char* document : { "[1,2,3]", "42", "{\"DevName\":", "\"text\"" }) {
        FakeJsonGateway gateway;
        gateway.serve({ 2, 1 }, document);
        lansetuptest::FakeLinkFactory links(gateway);
        auto device = makeDevice(96);
        EXPECT_FALSE(device->LoadInfo()) << document;
        EXPECT_EQ(device->lastError(), kParseError) << document;
    }
}

TEST_F(JsonDevice, AStopBetweenTwoTransfersIsKept)
{
    m_gateway.serve({ 1, 1 }, R"({"Model":"m"})");
    m_gateway.serve({ 2, 1 }, R"({"DevName":"n"})");
    auto device = makeDevice(106);
    // The stop arrives while the base document's last package is acknowledged.
    m_gateway.setFault([&](const GatewayFrame& request, GatewayFrame answer) {
        if (request.command == 1 && request.index == 1)
            device->Stop();
        return one(answer);
    });
    EXPECT_FALSE(device->LoadInfo());
    EXPECT_EQ(device->lastError(), kStopped);
    // No command 2 request may follow the stop.
    for (const auto& request : m_gateway.requests())
        EXPECT_EQ(request.command, 1) << "the configuration transfer never started";
    m_gateway.setFault({});
    // The stop does not outlive the operation it ended.
    EXPECT_TRUE(device->LoadInfo()) << "the next operation starts afresh";
}

TEST_F(JsonDevice, FamilyCommands)
{
    // 12-byte packages: "first line\n\0" fills the first, and "pad" is in the second. The length
    // 16 keeps the embedded NUL. Each package is cut at its first NUL, giving 14 characters.
    m_gateway.serve({ 4, 1 }, std::string("first line\n\0pad", 16), 12);
    m_gateway.serve({ 8, 0 }, R"({"CloudStat":3})");
    // Single exchanges answered with result 0 and the given data bytes.
    m_gateway.answer({ 64, 3 }, 0, { 7 });
    m_gateway.answer({ 64, 10 }, 0, { 'v', '1', '.', '2', 0 });
    m_gateway.answer({ 7, 0 }, 0, { 9 });
    auto fdn = makeDevice(96);
    int length = 0;
    // The length written is 15: the 14 characters plus a terminator.
    ASSERT_TRUE(fdn->ExecCmd(2, &length, nullptr, 0, 0, 0));
    EXPECT_EQ(fdn->deviceLog(), "first line\npad") << "each package cut at its NUL";
    EXPECT_EQ(length, 15);
    char buffer[8];
    // Capacity 5 over a buffer of '#'. Exactly "first" is copied, and buffer[5] keeps its '#'.
    NX_LogBuffer copy { buffer, 5 };
    std::memset(buffer, '#', sizeof(buffer));
    ASSERT_TRUE(fdn->ExecCmd(3, &copy, nullptr, 0, 0, 0));
    EXPECT_EQ(std::string(buffer, 6), "first#") << "no terminator when the text fills the buffer";
    int state = -1;
    // Command 5 reads CloudStat from the command 8 document.
    ASSERT_TRUE(fdn->ExecCmd(5, &state, nullptr, 0, 0, 0));
    EXPECT_EQ(state, 3);
    EXPECT_TRUE(fdn->ExecCmd(4, const_cast<char*>("pw"), nullptr, 0, 0, 0));
    EXPECT_TRUE(fdn->ExecCmd(100, &state, nullptr, 0, 0, 0));
    // A missing argument is kBadParameter, and an unknown command number kNotSupported.
    EXPECT_FALSE(fdn->ExecCmd(4, nullptr, nullptr, 0, 0, 0));
    EXPECT_EQ(fdn->lastError(), kBadParameter);
    EXPECT_FALSE(fdn->ExecCmd(77, nullptr, nullptr, 0, 0, 0));
    EXPECT_EQ(fdn->lastError(), kNotSupported);

    auto four = makeDevice(106);
    ASSERT_TRUE(four->ExecCmd(106, &state, nullptr, 0, 0, 0));
    EXPECT_EQ(state, 7);
    char version[16];
    // The buffer capacity is passed as an integer cast into the pointer argument. Without it the
    // command fails.
    ASSERT_TRUE(four->ExecCmd(115, version, reinterpret_cast<void*>(sizeof(version)), 0, 0, 0));
    EXPECT_STREQ(version, "v1.2");
    EXPECT_FALSE(four->ExecCmd(115, version, nullptr, 0, 0, 0)) << "no capacity";
    // A 1024-character text is refused as a bad parameter.
    EXPECT_FALSE(four->ExecCmd(103, const_cast<char*>(std::string(1024, 'a').c_str()), nullptr, 0, 0, 0));
    EXPECT_EQ(four->lastError(), kBadParameter);
    // The fake serves no one-byte answer for this command.
    EXPECT_FALSE(four->ExecCmd(108, &state, nullptr, 0, 0, 0)) << "a one-byte answer is needed";
    EXPECT_EQ(four->lastError(), kParseError);

    auto wifi = makeDevice(100);
    int value = 0;
    // 500 goes in as a pointer-cast integer, and the answer to command 7 yields 9.
    ASSERT_TRUE(wifi->ExecCmd(102, reinterpret_cast<void*>(500), &value, 0, 0, 0));
    EXPECT_EQ(value, 9);
    // Sent as command 8, sub 0, with 30 data bytes ending in zero.
    ASSERT_TRUE(wifi->ExecCmd(101, reinterpret_cast<void*>(1), nullptr, 0, 0, 0));
    auto requests = m_gateway.requests();
    const auto& production = requests.back();
    EXPECT_EQ(production.command, 8);
    EXPECT_EQ(production.sub, 0);
    ASSERT_EQ(production.data.size(), 30u);
    EXPECT_EQ(production.data.back(), 0);
    // Command 100 uses sub 2.
    ASSERT_TRUE(wifi->ExecCmd(100, nullptr, nullptr, 0, 0, 0));
    EXPECT_EQ(m_gateway.requests().back().sub, 2);
}

TEST_F(JsonDevice, BluetoothMasterCommands)
{
    FakeJsonGateway blue(0xAA);
    lansetuptest::FakeLinkFactory links(blue);
    blue.answer({ 7, 0 }, 0, { 1 });
    // Result 2 makes that command fail with kResponseFailed.
    blue.answer({ 8, 0 }, 2);
    auto device = makeDevice(112);
    int connected = 0;
    ASSERT_TRUE(device->ExecCmd(
        7, const_cast<char*>("AA:BB"), reinterpret_cast<void*>(300), reinterpret_cast<intptr_t>(&connected), 0, 0));
    EXPECT_EQ(connected, 1);
    // The address is sent as text with its terminating NUL, 6 bytes.
    EXPECT_EQ(text(blue.requests().back().data), std::string("AA:BB", 6));
    EXPECT_FALSE(device->ExecCmd(8, const_cast<char*>("AA:BB"), nullptr, 0, 0, 0));
    EXPECT_EQ(device->lastError(), kResponseFailed);
    // A null address is a bad parameter.
    EXPECT_FALSE(device->ExecCmd(7, nullptr, nullptr, 0, 0, 0));
    EXPECT_EQ(device->lastError(), kBadParameter);
}

} // namespace
