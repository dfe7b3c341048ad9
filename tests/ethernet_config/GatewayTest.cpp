// Every stream-protocol family against the gateway simulator, through the exports.
#include "GatewaySim.h"
#include "LanSetup.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

using lansetuptest::GatewaySim;
using lansetuptest::hostAfter;

// The password the simulator's devices accept here. Its hex-dump form is also searched for in the
// log.
const char kPassword[] = "123456";

// The simulator's default devices, in address order.
enum Device { kBrixaC, kBrixa2C, kBrixa4C, kBrixa8C, kPlxRa, kPlxRl, kBeegw };

// Returns the value, or an empty string on failure. When `result` is given it receives
// NX_GetProperty's code, so a test can tell an absent property from an empty one.
std::string property(NX_HANDLE device, const char* name, int* result = nullptr)
{
    PropertyRecord record {};
    int code = NX_GetProperty(device, name, &record);
    if (result)
        *result = code;
    return code == 0 ? record.value : "";
}

// A text field as the device stores it: `value` copied into `field` zeroed bytes and cut if
// longer. For example, text("hall", 16) is h a l l followed by twelve zeros.
std::vector<uint8_t> text(const char* value, size_t field)
{
    std::vector<uint8_t> bytes(field, 0);
    std::memcpy(bytes.data(), value, std::min(field, std::strlen(value)));
    return bytes;
}

// Bytes appended to the library's log (in the working folder) since `from`.
std::string logSince(size_t from)
{
    // Reads the whole log every time. Callers pass the size taken before their test, so they see
    // only what it appended.
    std::ifstream file("LanSetup.log", std::ios::binary);
    std::stringstream all;
    all << file.rdbuf();
    std::string content = all.str();
    // A log shorter than `from`, or missing, gives an empty string.
    return from < content.size() ? content.substr(from) : std::string();
}

size_t logSize()
{
    struct stat info { };
    // 0 while the log does not exist yet.
    return stat("LanSetup.log", &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
}

class GatewayFixture {
protected:
    // Starts the simulator at `base` and finds the device `index` by its address.
    NX_HANDLE startAndFind(const std::string& base, int index, const std::vector<std::string>& extra = {})
    {
        // The list is emptied first and the search targets only m_ip, so exactly one device is
        // expected.
        NX_ClearDevice();
        EXPECT_TRUE(m_sim.start(base, extra));
        m_ip = hostAfter(base, index);
        EXPECT_EQ(NX_SearchDevice(150, m_ip.c_str()), 0);
        EXPECT_EQ(NX_GetDeviceCount(), 1);
        // Returned even when the expectations above failed, so callers assert it is not null.
        return NX_GetDeviceAt(0);
    }

    GatewaySim m_sim;
    std::string m_ip;
};

// One property write and where it must land: page, byte offset in that page, and the bytes found
// there afterwards.
struct Change {
    const char* name;
    const char* value;
    int page;
    size_t offset;
    std::vector<uint8_t> bytes;
};

// One device family: base is the simulator's first address, index picks the default device, and
// type is the expected DEV_TYPE.
struct FamilyCase {
    const char* label;
    Device index;
    int type;
    const char* base;
    std::vector<Change> changes;
    std::vector<const char*> absent; // names this family does not have
};

class Family : public GatewayFixture, public testing::TestWithParam<FamilyCase> {
protected:
    // Leaves the library's device list empty for the next test.
    void TearDown() override { NX_ClearDevice(); }
};

TEST_P(Family, LoadChangeSubmitResetAndFactoryReset)
{
    const auto& c = GetParam();
    // Taken before anything runs, so logSince later shows only this test's log output.
    size_t logStart = logSize();
    NX_HANDLE device = startAndFind(c.base, c.index);
    ASSERT_NE(device, nullptr);
    Json::Value before = m_sim.state(m_ip);
    ASSERT_TRUE(before.isObject());
    EXPECT_EQ(property(device, "DEV_TYPE"), std::to_string(c.type));
    EXPECT_EQ(property(device, "MAC"), before["mac"].asString());
    EXPECT_EQ(property(device, "FIRMWARE_VER"), before["firmware"].asString());
    EXPECT_EQ(property(device, "TCP_CFG_PORT"), std::to_string(before["configPort"].asInt()));

    // A failed submit still forgets its changes.
    PropertyRecord forgotten { "DNS", "1.2.3.4" };
    // Set before any load. The submit fails with NX_RESULT_NOT_LOADED and must drop this change,
    // otherwise DNS would show up in the pages compared after the later submit.
    ASSERT_EQ(NX_SetProperty(device, &forgotten), 0);
    EXPECT_EQ(NX_SubmitInfo(device, kPassword), NX_RESULT_NOT_LOADED);

    ASSERT_EQ(NX_LoadInfo(device), 0);
    EXPECT_EQ(property(device, "PASS"), before["password"].asString());
    EXPECT_EQ(property(device, "IP"), m_ip);
    // Names this family lacks must report NX_RESULT_NO_PROPERTY.
    for (const char* name : c.absent) {
        int code = 0;
        property(device, name, &code);
        EXPECT_EQ(code, NX_RESULT_NO_PROPERTY) << name;
    }

    // Starting from the pages before the submit, each change's bytes are copied over its page and
    // offset. This gives exactly the pages the simulator must hold afterwards.
    auto expected = GatewaySim::pages(before);
    for (const auto& change : c.changes) {
        PropertyRecord record {};
        std::strcpy(record.name, change.name);
        std::strcpy(record.value, change.value);
        ASSERT_EQ(NX_SetProperty(device, &record), 0);
        std::copy(change.bytes.begin(), change.bytes.end(), expected[change.page].begin() + change.offset);
    }
    // Setting an absent name still returns 0. It only shows up in the log as unknown, and the page
    // comparison below proves it changed no byte.
    for (const char* name : c.absent) {
        PropertyRecord record {};
        std::strcpy(record.name, name);
        std::strcpy(record.value, "1");
        ASSERT_EQ(NX_SetProperty(device, &record), 0);
    }
    int restarts = before["restarts"].asInt();
    ASSERT_EQ(NX_SubmitInfo(device, kPassword), 0);
    // The submit is finished when the restart counter rises, so the pages are complete by then.
    ASSERT_TRUE(m_sim.waitForCounter(m_ip, "restarts", restarts + 1)) << "a submit ends with a restart";
    Json::Value after = m_sim.state(m_ip);
    EXPECT_EQ(GatewaySim::pages(after), expected) << "pages stored byte for byte";
    // One page write per page the device has, whether or not a change touched that page.
    EXPECT_EQ(after["pageWrites"].asInt(), static_cast<int>(expected.size()));
    EXPECT_EQ(NX_SubmitInfo(device, kPassword), NX_RESULT_NOT_LOADED) << "a submit needs a new load";

    // Password rule, once "PASS" is loaded.
    ASSERT_EQ(NX_LoadInfo(device), 0);
    // With PASS loaded, a wrong, null or shorter password is refused. The restart count checked
    // below rises by only one, from the correct reset.
    EXPECT_EQ(NX_Reset(device, "wrong"), NX_RESULT_PASSWORD);
    EXPECT_EQ(NX_FactoryReset(device, nullptr), NX_RESULT_PASSWORD);
    EXPECT_EQ(NX_SubmitInfo(device, "12345"), NX_RESULT_PASSWORD);
    ASSERT_EQ(NX_Reset(device, kPassword), 0);
    EXPECT_TRUE(m_sim.waitForCounter(m_ip, "restarts", restarts + 2));

    ASSERT_EQ(NX_FactoryReset(device, kPassword), 0);
    ASSERT_TRUE(m_sim.waitForCounter(m_ip, "factoryResets", 1));
    // A factory reset brings back the pages as they were when the test began.
    EXPECT_EQ(GatewaySim::pages(m_sim.state(m_ip)), GatewaySim::pages(before));
    EXPECT_EQ(NX_LoadInfo(device), 0) << "the configuration link is back after a factory reset";

    std::string log = logSince(logStart);
    for (const char* name : c.absent)
        EXPECT_NE(log.find(std::string("Unknown property: ") + name), std::string::npos) << name;
    // The login password, and the PPPoE password set in the PLX_310_RL case, must not appear in a
    // hex dump.
    EXPECT_EQ(log.find("31 32 33 34 35 36"), std::string::npos) << "password bytes in a hex dump";
    EXPECT_EQ(log.find("70 70 70 73 65 63"), std::string::npos) << "PPPoE password bytes in a hex dump";
}

// Each family runs in its own 127.0.x range. Offsets and bytes are worked examples: WEB_PORT 8080
// is 0x1F90, CAN1_BAUD 250000 is 0x0003D090 and CAN1_ACC_CODE 305419896 is 0x12345678, all
// big-endian. Text fields are zero-padded to their width, and PLX changes span pages 0, 1 and 2.
INSTANTIATE_TEST_SUITE_P(Gateways, Family,
    testing::Values(
        FamilyCase { "BRIXA_C_V", kBrixaC, 160, "127.0.21.2",
            { { "NAME", "renamed-gw", 0, 0, text("renamed-gw", 16) },
                { "GATEWAY", "10.0.0.254", 0, 36, { 10, 0, 0, 254 } }, { "WEB_PORT", "8080", 0, 52, { 0x1F, 0x90 } },
                { "CAN1_BAUD", "250000", 0, 68, { 0x00, 0x03, 0xD0, 0x90 } },
                { "CAN1_DES_START_IP1", "3232235777", 0, 117, { 0xC0, 0xA8, 0x01, 0x01 } },
                { "CAN1_TIMER_TX0_CANOBJ", "01 02 3", 0, 184, { 0x01, 0x02, 0x03 } } },
            {} },
        FamilyCase { "BRIXA_2C_V_without_timers", kBrixa2C, 144, "127.0.22.2",
            { { "CAN2_WORK_PORT", "5002", 0, 182, { 0x13, 0x8A } },
                { "CAN2_EXTEND_TOP", "-2", 0, 206, { 0xFF, 0xFF, 0xFF, 0xFE } } },
            { "CAN1_TIMER_TX0_INDEX" } },
        FamilyCase { "BRIXA_4C_V", kBrixa4C, 128, "127.0.23.2",
            { { "CAN4_ROUTE", "3", 0, 3434, { 0x00, 0x03 } },
                { "CAN3_TIMER_TX31_INTERVAL", "1000", 0, 3367, { 0x03, 0xE8 } } },
            {} },
        FamilyCase { "BRIXA_8C_V", kBrixa8C, 136, "127.0.24.2",
            { { "CAN8_ACC_MASK", "-1", 0, 922, { 0xFF, 0xFF, 0xFF, 0xFF } },
                { "CAN1_ACC_CODE", "305419896", 0, 78, { 0x12, 0x34, 0x56, 0x78 } } },
            { "CAN1_STANDARD_LOW", "CAN1_TIMER_TX_COUNT" } },
        FamilyCase { "PLX_310_RA", kPlxRa, 37, "127.0.25.2",
            { { "C1_DST_IP1", "host.example", 1, 66, text("host.example", 64) },
                { "FILTER_ENABLE", "1", 1, 328, { 0x01 } }, { "C1_BAUD", "9600", 2, 34, { 0x00, 0x00, 0x25, 0x80 } },
                { "MASK", "255.255.0.0", 0, 46, { 0xFF, 0xFF, 0x00, 0x00 } } },
            {} },
        FamilyCase { "PLX_310_RL", kPlxRl, 34, "127.0.26.2",
            { { "PPPOE_PWD", "pppsecret", 0, 176, text("pppsecret", 32) }, { "C1_OP", "3", 2, 0, { 0x03 } },
                { "C1_DST_PORT2", "5000", 2, 34, { 0x13, 0x88 } },
                { "C1_DST_IP2", "10.1.1.9", 2, 136, text("10.1.1.9", 40) } },
            { "C1_DB_SWITCH", "C1_DB_IP", "C1_DB_PORT" } },
        FamilyCase { "BEEGW_410D_V", kBeegw, 51, "127.0.27.2",
            { { "NAME", "hall", 0, 0, text("hall", 16) }, { "C1_BAUD", "38400", 2, 10, { 0x00, 0x00, 0x96, 0x00 } } },
            { "C1_DB_SWITCH" } }),
    [](const testing::TestParamInfo<FamilyCase>& info) { return std::string(info.param.label); });

class Search : public GatewayFixture, public testing::Test {
protected:
    void TearDown() override { NX_ClearDevice(); }
};

TEST_F(Search, ByAddressListsEachDeviceOnceWithItsIdentity)
{
    NX_ClearDevice();
    ASSERT_TRUE(m_sim.start("127.0.20.2"));
    // DEV_TYPE of each default device, in Device order.
    const int types[] = { 160, 144, 128, 136, 37, 34, 51 };
    for (int i = 0; i < 7; ++i) {
        std::string ip = hostAfter("127.0.20.2", i);
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(NX_SearchDevice(120, ip.c_str()), 0);
        // A search always lasts its whole timeout, even when the one address asked answers at
        // once.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
        // The list is not cleared between searches, so each search adds one device.
        ASSERT_EQ(NX_GetDeviceCount(), i + 1) << ip;
        NX_HANDLE device = NX_GetDeviceAt(i);
        Json::Value state = m_sim.state(ip);
        EXPECT_EQ(property(device, "IP"), ip);
        EXPECT_EQ(property(device, "DEV_TYPE"), std::to_string(types[i]));
        EXPECT_EQ(property(device, "MAC"), state["mac"].asString());
        EXPECT_EQ(property(device, "FIRMWARE_VER"), state["firmware"].asString());
        EXPECT_EQ(property(device, "IP_MODE"), std::to_string(state["ipMode"].asInt()));
        // Every default device reports configuration port 4196.
        EXPECT_EQ(property(device, "TCP_CFG_PORT"), "4196");
        EXPECT_EQ(NX_IsConnected(device), 1);
    }
    // Searching the first address again must not add a second entry for it.
    ASSERT_EQ(NX_SearchDevice(100, "127.0.20.2"), 0);
    EXPECT_EQ(NX_GetDeviceCount(), 7) << "a device already listed is not repeated";

    // Bound to another local address: the search socket is rebuilt and the devices
    // found keep working through sockets bound the same way.
    NX_ClearDevice();
    // NX_CMD_BIND_IP takes the local address as its third argument. The library's sockets then
    // bind to 127.0.20.250.
    ASSERT_EQ(NX_ExecCmd(NX_CMD_BIND_IP, nullptr, const_cast<char*>("127.0.20.250"), nullptr, 0, 0, 0), 0);
    ASSERT_EQ(NX_SearchDevice(100, "127.0.20.6"), 0);
    ASSERT_EQ(NX_GetDeviceCount(), 1);
    EXPECT_EQ(NX_LoadInfo(NX_GetDeviceAt(0)), 0);
    // Unbinding lets later tests use the default local address again.
    ASSERT_EQ(NX_ExecCmd(NX_CMD_CLEAR_BIND_IP, nullptr, nullptr, nullptr, 0, 0, 0), 0);
}

size_t openDescriptors()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST_F(Search, ListedDevicesHoldNoDescriptorUntilTheyAreUsed)
{
    NX_ClearDevice();
    const int kCount = 500;
    // Named after the process id so that each test process writes its own file.
    std::string scenario = "/tmp/lansetup-crowd-" + std::to_string(getpid()) + ".json";
    std::ofstream(scenario) << R"({"devices":[{"type":37,"mac":"02:47:53:60:00:01"},)"
                            << R"({"type":96,"mac":"02:47:53:60:00:02","reply":"json"}]})";
    // The devices answer the search only, from their own addresses, without sockets of their own.
    ASSERT_TRUE(m_sim.start(
        "127.3.0.2", { "--search-only", "--burst", "5", "--count", std::to_string(kCount), "--scenario", scenario }));
    // Removed once the simulator has reported ready.
    std::remove(scenario.c_str());
    size_t before = openDescriptors();
    // A broadcast over 127/8 with 2 s to collect all 500 replies.
    ASSERT_EQ(NX_SearchDevice(2000, "127.255.255.255"), 0);
    int mine = 0;
    for (int i = 0; i < NX_GetDeviceCount(); ++i) {
        // Other simulators can answer the same broadcast, so only addresses under 127.3. are
        // counted.
        if (property(NX_GetDeviceAt(i), "IP").rfind("127.3.", 0) == 0) // not another test's simulator
            ++mine;
    }
    EXPECT_EQ(mine, kCount);
    // A margin of 10 allows for the search socket and unrelated descriptors. One descriptor per
    // device would add about 500.
    EXPECT_LT(openDescriptors(), before + 10) << "the search's socket, none per listed device";
    // Asking whether the first device is connected makes its link, and that must succeed.
    EXPECT_EQ(NX_IsConnected(NX_GetDeviceAt(0)), 1) << "its link is made when first used";
}

// expected is the result of the real upgrade. simArguments go to the simulator at start, and fault
// is sent as "fault <name>" after the load.
struct UpgradeCase {
    const char* label;
    Device index;
    const char* base;
    size_t imageSize;
    int expected;
    std::vector<std::string> simArguments;
    const char* fault = nullptr; // given to the simulator after the load
};

class Upgrade : public GatewayFixture, public testing::TestWithParam<UpgradeCase> {
protected:
    void TearDown() override { NX_ClearDevice(); }
};

// The progress callback is a captureless lambda converted to the C callback type, so it reaches
// the test's vector through this global.
std::vector<float>* g_progress = nullptr;

TEST_P(Upgrade, SendsTheImageAndReportsProgress)
{
    const auto& c = GetParam();
    size_t logStart = logSize();
    NX_HANDLE device = startAndFind(c.base, c.index, c.simArguments);
    ASSERT_NE(device, nullptr);
    std::vector<uint8_t> image(c.imageSize);
    // A fixed seed gives the same image on every run.
    std::mt19937 random(7);
    for (auto& byte : image)
        byte = static_cast<uint8_t>(random());
    std::vector<float> progress;
    g_progress = &progress;
    ASSERT_EQ(NX_LoadInfo(device), 0);
    // The fault is set only after the load, so the load itself succeeds.
    if (c.fault) {
        ASSERT_EQ(m_sim.command(std::string("fault ") + c.fault), "ok");
    }
    // A wrong password gives NX_RESULT_PASSWORD, except where upgrades are unsupported, which is
    // reported first.
    EXPECT_EQ(NX_Upgrade(device, image.data(), static_cast<int>(image.size()), "bad", nullptr, 0),
        c.expected == NX_RESULT_UNSUPPORTED ? NX_RESULT_UNSUPPORTED : NX_RESULT_PASSWORD);
    auto start = std::chrono::steady_clock::now();
    int result = NX_Upgrade(
        device, image.data(), static_cast<int>(image.size()), kPassword,
        [](int user, float percent) {
            EXPECT_EQ(user, 77);
            g_progress->push_back(percent);
        },
        77);
    ASSERT_EQ(result, c.expected);
    if (c.expected != 0) {
        // A definite refusal ends the wait; silence would take 4 s (AT) or 6 s (upload).
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
        return;
    }
    std::vector<float> expectedProgress;
    // One report before each 10240-byte block, as the percentage already sent. For 25000 bytes
    // that is 0, 40.96 and 81.92; a 100-byte image gives only 0.
    for (size_t offset = 0; offset < image.size(); offset += 10240)
        expectedProgress.push_back(static_cast<float>(offset * 100.0 / image.size()));
    EXPECT_EQ(progress, expectedProgress);
    Json::Value upload = m_sim.state(m_ip)["firmwareUpload"];
    EXPECT_EQ(upload["size"].asUInt64(), image.size());
    std::string hash = upload["fnv1a64"].asString();
    // The simulator's hash is lowercased to match fnv1a64Hex.
    std::transform(hash.begin(), hash.end(), hash.begin(), ::tolower);
    EXPECT_EQ(hash, lansetuptest::fnv1a64Hex(image));
    std::string log = logSince(logStart);
    // Neither the login line nor the password's hex form may reach the log.
    EXPECT_EQ(log.find("LOGIN=123456"), std::string::npos);
    EXPECT_EQ(log.find("31 32 33 34 35 36"), std::string::npos);
}

std::string configPortZeroScenario()
{
    // Written once, on the first call. Every later call returns the same path.
    static const std::string path = [] {
        std::string file = "/tmp/lansetup-scenario-" + std::to_string(getpid()) + ".json";
        std::ofstream out(file);
        // A single device, so Device(0) in its upgrade case picks the scenario's device at the
        // base address.
        out << R"({"devices":[{"type":34,"name":"DOCK","mac":"02:47:53:10:00:03","configPort":0,"firmware":"V1.05"}]})";
        return file;
    }();
    return path;
}

INSTANTIATE_TEST_SUITE_P(Converters, Upgrade,
    testing::Values(UpgradeCase { "PLX_310_RA_start_command", kPlxRa, "127.0.28.2", 25000, 0, {} },
        UpgradeCase { "PLX_310_RL_AT_session", kPlxRl, "127.0.29.2", 30000, 0, {} },
        UpgradeCase { "BEEGW_410D_V_AT_session", kBeegw, "127.0.30.2", 100, 0, {} },
        UpgradeCase { "PLX_310_RL_already_waiting", Device(0), "127.0.31.2", 20480, 0,
            { "--scenario", configPortZeroScenario() } },
        // The gateway says the upgrade failed: a failed response, not a lost link.
        UpgradeCase { "failure_reply", kPlxRa, "127.0.32.2", 5000, NX_RESULT_RESPONSE_FAILED, {}, "wrong" },
        // The AT session is refused: the upgrade ends at the first "ERROR".
        UpgradeCase { "AT_session_refused", kPlxRl, "127.0.35.2", 5000, NX_RESULT_COMMUNICATION, {}, "wrong" },
        UpgradeCase { "classic_gateway_unsupported", kBrixaC, "127.0.33.2", 5000, NX_RESULT_UNSUPPORTED, {} }),
    [](const testing::TestParamInfo<UpgradeCase>& info) { return std::string(info.param.label); });

class Faults : public GatewayFixture, public testing::Test {
protected:
    void TearDown() override { NX_ClearDevice(); }
};

TEST_F(Faults, SilenceAndWrongAnswersFailTheLoad)
{
    NX_HANDLE device = startAndFind("127.0.34.2", kPlxRl);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(m_sim.command("fault wrong"), "ok");
    // With "fault wrong" a page answer comes one byte short, which the load reports as a parse
    // error.
    EXPECT_EQ(NX_LoadInfo(device), NX_RESULT_PARSE) << "a page answer one byte short";
    // Each fault is cleared before the next one is set.
    ASSERT_EQ(m_sim.command("fault none"), "ok");
    ASSERT_EQ(m_sim.command("fault silence"), "ok");
    // No answer at all is a communication error rather than a parse error.
    EXPECT_EQ(NX_LoadInfo(device), NX_RESULT_COMMUNICATION);
    ASSERT_EQ(m_sim.command("fault none"), "ok");
    // Once faults stop, the same device loads again without a new search.
    EXPECT_EQ(NX_LoadInfo(device), 0);
}

} // namespace
