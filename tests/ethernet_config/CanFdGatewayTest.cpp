// The CAN FD gateways against the gateway simulator, through the exports: each
// family's load, change, submit (as the gateway receives it), resets and
// upgrade; the protocol faults; a stop from a second thread.
#include "GatewaySim.h"
#include "LanSetup.h"

#include <gtest/gtest.h>

#include <md5.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>

namespace {

using lansetuptest::GatewaySim;
using lansetuptest::hostAfter;
using Clock = std::chrono::steady_clock;

// The password the tests send as the correct one; the refused cases send "wrong" instead.
const char kPassword[] = "123456";
// Compared character for character inside the submitted JSON, so the upper-case hex form matters.
const char kDigest[] = "E10ADC3949BA59ABBE56E057F20F883E"; // MD5 of "123456"

// The scenario's devices, in address order.
struct Family {
    const char* name;
    // Compared as text with DEV_TYPE and, cast to a byte, written into the upgrade image header.
    int type;
    const char* lastChannel; // the unconfigured one
    const char* resolvedRate; // CAN1_NBAUD set before the submit
    const char* nominalPath; // where it lands, as the gateway receives it
    // The NominalBaud object the gateway should receive for resolvedRate, spliced right after
    // nominalPath.
    const char* nominalTiming;
};

// Kept in the scenario's device order, so entry i is the gateway that hostAfter(base, i) reaches.
// BRIXAWIFI has a flat CAN object with no CAN0 level and no second channel to check.
const Family kFamilies[] = {
    { "BRIXAFDN", 96, "CAN2_NBAUD", "800000", R"({"CAN":{"CAN0":{"NominalBaud":)",
        "{\"BRP\":2,\"SJW\":5,\"TSEG1\":19,\"TSEG2\":5}" },
    { "BRIXAWIFI", 100, nullptr, "800000", R"({"CAN":{"NominalBaud":)",
        "{\"BRP\":2,\"SJW\":5,\"TSEG1\":19,\"TSEG2\":5}" },
    { "BRIXAFDN_400V", 106, "CAN4_NBAUD", "800000", R"({"CAN":{"CAN0":{"NominalBaud":)",
        "{\"BRP\":2,\"SJW\":5,\"TSEG1\":19,\"TSEG2\":5}" },
    { "BRIXABLUE", 112, "CAN2_NBAUD", "20000", R"({"CAN":{"CAN0":{"NominalBaud":)",
        "{\"BRP\":200,\"SJW\":3,\"TSEG1\":11,\"TSEG2\":3}" },
};

// Written from RFC 1321's library here, not the library under test.
std::array<uint8_t, 16> md5Of(const uint8_t* data, size_t length)
{
    // Hashes the whole buffer in one update. Used both for password digests and for the digest
    // field of upgrade images.
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, data, length);
    std::array<uint8_t, 16> digest {};
    MD5Final(digest.data(), &context);
    return digest;
}

// Turns each of the 16 digest bytes into two upper-case hex digits, giving 32 characters. hex has
// room for the terminator that snprintf writes.
std::string digestText(const std::string& password)
{
    auto digest = md5Of(reinterpret_cast<const uint8_t*>(password.data()), password.size());
    std::string text;
    char hex[3];
    for (uint8_t byte : digest) {
        std::snprintf(hex, sizeof(hex), "%02X", byte);
        text += hex;
    }
    return text;
}

std::string scenario()
{
    // Written on the first call and reused by every test in the process. The pid in the name keeps
    // concurrent test runs from sharing a file.
    static const std::string path = [] {
        std::string file = "/tmp/lansetup-canfd-" + std::to_string(getpid()) + ".json";
        std::ofstream out(file);
        out << R"({"devices":[)"
            << R"({"type":96,"name":"fdn","mac":"02:47:53:20:00:01"},)"
            << R"({"type":100,"name":"wifi","mac":"02:47:53:20:00:02"},)"
            << R"({"type":106,"name":"fdn4","mac":"02:47:53:20:00:03"},)"
            << R"({"type":112,"name":"blue","mac":"02:47:53:20:00:04"}]})";
        return file;
    }();
    return path;
}

// Returns the value text when NX_GetProperty answers 0 and an empty string otherwise. A caller
// that must tell "" apart from a failure passes result to get the code.
std::string property(NX_HANDLE device, const char* name, int* result = nullptr)
{
    PropertyRecord record {};
    int code = NX_GetProperty(device, name, &record);
    if (result)
        *result = code;
    return code == 0 ? record.value : "";
}

int setProperty(NX_HANDLE device, const char* name, const char* value)
{
    PropertyRecord record {};
    // strncpy stops one byte short of each buffer, and the record was zeroed, so both strings stay
    // terminated even when they are too long.
    std::strncpy(record.name, name, sizeof(record.name) - 1);
    std::strncpy(record.value, value, sizeof(record.value) - 1);
    return NX_SetProperty(device, &record);
}

// An upgrade image for `type`: the 24-byte header and a payload.
std::vector<uint8_t> image(uint8_t type, size_t payload)
{
    // Byte i is i*31+7 truncated to 8 bits: 7, 38, 69 and so on, and byte 9 is 286 mod 256 = 30.
    std::vector<uint8_t> body(payload);
    for (size_t i = 0; i < payload; ++i)
        body[i] = static_cast<uint8_t>(i * 31 + 7);
    auto digest = md5Of(body.data(), body.size());
    // Two marker bytes, the type, a zero, the payload length as three little-endian bytes and a
    // zero, then the 16-byte MD5 of the payload, 24 bytes in all. For 3000 (0x000BB8) the length
    // bytes are B8 0B 00.
    std::vector<uint8_t> out = { 0xCD, 0xAB, type, 0, static_cast<uint8_t>(payload), static_cast<uint8_t>(payload >> 8),
        static_cast<uint8_t>(payload >> 16), 0 };
    out.insert(out.end(), digest.begin(), digest.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

class CanFdGateway : public testing::Test {
protected:
    // Clears the library's device list after each test, so a handle from one test never carries
    // into the next.
    void TearDown() override { NX_ClearDevice(); }

    // Starts the simulator at `base` and finds the device `index` by its address.
    NX_HANDLE startAndFind(const std::string& base, int index, bool quiet = true)
    {
        // Cleared first so that the count check covers only this search.
        NX_ClearDevice();
        EXPECT_TRUE(m_sim.start(base, { "--scenario", scenario() }, quiet));
        m_ip = hostAfter(base, index);
        EXPECT_EQ(NX_SearchDevice(150, m_ip.c_str()), 0);
        EXPECT_EQ(NX_GetDeviceCount(), 1);
        return NX_GetDeviceAt(0);
    }

    GatewaySim m_sim;
    std::string m_ip;
};

TEST_F(CanFdGateway, EachFamilyLoadsChangesAndSubmits)
{
    // One simulator serves all four gateways. Each pass clears the list and searches a single
    // address, so exactly one device is expected.
    ASSERT_TRUE(m_sim.start("127.0.36.2", { "--scenario", scenario() }));
    for (size_t i = 0; i < std::size(kFamilies); ++i) {
        const Family& family = kFamilies[i];
        NX_ClearDevice();
        std::string ip = hostAfter("127.0.36.2", static_cast<int>(i));
        ASSERT_EQ(NX_SearchDevice(150, ip.c_str()), 0);
        ASSERT_EQ(NX_GetDeviceCount(), 1) << family.name;
        NX_HANDLE device = NX_GetDeviceAt(0);
        EXPECT_EQ(property(device, "DEV_TYPE"), std::to_string(family.type));
        ASSERT_EQ(NX_LoadInfo(device), 0) << family.name;
        EXPECT_EQ(property(device, "CAN1_NBAUD"), "500000") << family.name;
        EXPECT_EQ(property(device, "CAN1_DBAUD"), "2000000") << family.name;
        if (family.lastChannel) {
            int result = 0;
            property(device, family.lastChannel, &result);
            EXPECT_EQ(result, NX_RESULT_NO_PROPERTY) << family.name << ": an unconfigured channel has no rate";
        }

        ASSERT_EQ(setProperty(device, "NAME", "lab-1"), 0);
        ASSERT_EQ(setProperty(device, "CAN1_NBAUD", family.resolvedRate), 0);
        // The wrong password must be refused. NAME and the rate are then set again, so the
        // accepted submit does not depend on what the refused one left in the handle.
        EXPECT_EQ(NX_SubmitInfo(device, "wrong"), NX_RESULT_PASSWORD) << family.name;
        ASSERT_EQ(setProperty(device, "NAME", "lab-1"), 0);
        ASSERT_EQ(setProperty(device, "CAN1_NBAUD", family.resolvedRate), 0);
        ASSERT_EQ(NX_SubmitInfo(device, kPassword), 0) << family.name;
        // For a CAN0 path the two braces close CAN0 and CAN. For the flat BRIXAWIFI path one brace
        // closes CAN. The final brace closes the top object after DevName and Password. No
        // DataBaud is expected, because only the nominal rate changed.
        std::string expected = std::string(family.nominalPath) + family.nominalTiming
            + (std::strstr(family.nominalPath, "CAN0") ? "}}" : "}") + R"(,"DevName":"lab-1","Password":")" + kDigest
            + "\"}";
        EXPECT_EQ(m_sim.submitted(ip), expected) << family.name;

        // Loaded again the same way as the 500000 defaults above, so the submitted values must
        // come back through that path.
        ASSERT_EQ(NX_LoadInfo(device), 0) << family.name;
        EXPECT_EQ(property(device, "NAME"), "lab-1") << family.name;
        EXPECT_EQ(property(device, "CAN1_NBAUD"), family.resolvedRate) << family.name;
    }
}

TEST_F(CanFdGateway, PasswordChangeResetAndFactoryReset)
{
    NX_HANDLE device = startAndFind("127.0.37.2", 0);
    ASSERT_NE(device, nullptr);
    // PASS changes the gateway password, but the submit is still authorised with the current one.
    ASSERT_EQ(setProperty(device, "PASS", "changed"), 0);
    ASSERT_EQ(NX_SubmitInfo(device, kPassword), 0);
    // The simulator keeps the digest in the same upper-case hex form that digestText builds.
    EXPECT_EQ(m_sim.state(m_ip)["passwordDigest"].asString(), digestText("changed"));
    EXPECT_EQ(NX_Reset(device, kPassword), NX_RESULT_PASSWORD);
    EXPECT_EQ(NX_Reset(device, "changed"), 0);
    EXPECT_TRUE(m_sim.waitForCounter(m_ip, "restarts", 1));
    EXPECT_EQ(NX_FactoryReset(device, "changed"), 0);
    EXPECT_TRUE(m_sim.waitForCounter(m_ip, "factoryResets", 1));
    EXPECT_EQ(NX_Reset(device, kPassword), 0) << "the factory password is back";
}

TEST_F(CanFdGateway, EachFamilyUpgrades)
{
    ASSERT_TRUE(m_sim.start("127.0.38.2", { "--scenario", scenario() }));
    // Static because the progress callback is a lambda without captures, so it can only reach
    // static or global data.
    static std::vector<float> progress;
    for (size_t i = 0; i < std::size(kFamilies); ++i) {
        const Family& family = kFamilies[i];
        NX_ClearDevice();
        std::string ip = hostAfter("127.0.38.2", static_cast<int>(i));
        ASSERT_EQ(NX_SearchDevice(150, ip.c_str()), 0);
        NX_HANDLE device = NX_GetDeviceAt(0);
        auto firmware = image(static_cast<uint8_t>(family.type), 3000);
        // Identical to firmware except for the type byte, including the same digest, so
        // NX_RESULT_UPGRADE_FILE here comes from the type alone.
        auto foreign = image(static_cast<uint8_t>(family.type + 1), 3000);
        EXPECT_EQ(NX_Upgrade(device, foreign.data(), static_cast<int>(foreign.size()), kPassword, nullptr, 0),
            NX_RESULT_UPGRADE_FILE);
        EXPECT_EQ(NX_Upgrade(device, firmware.data(), static_cast<int>(firmware.size()), "wrong", nullptr, 0),
            NX_RESULT_PASSWORD)
            << family.name;
        progress.clear();
        ASSERT_EQ(NX_Upgrade(
                      device, firmware.data(), static_cast<int>(firmware.size()), kPassword,
                      [](int, float percent) { progress.push_back(percent); }, 0),
            0)
            << family.name;
        // Four reports for a 3024-byte image. The list was cleared before this run, so earlier
        // families' reports do not count.
        EXPECT_EQ(progress, (std::vector<float> { 25, 50, 75, 100 })) << family.name;
        // The simulator recorded the whole image with its header: 24 + 3000 = 3024 bytes.
        EXPECT_EQ(m_sim.state(ip)["firmwareUpload"]["size"].asUInt64(), firmware.size()) << family.name;
    }
}

TEST_F(CanFdGateway, ProtocolFaults)
{
    NX_HANDLE device = startAndFind("127.0.39.2", 0);
    ASSERT_NE(device, nullptr);
    // load and reset are the results that NX_LoadInfo and NX_Reset must give while the fault is
    // active.
    const struct {
        const char* fault;
        int load;
        int reset;
    } cases[] = {
        { "crc", NX_RESULT_RESPONSE_FAILED, NX_RESULT_COMMUNICATION },
        { "swapcrc", NX_RESULT_RESPONSE_FAILED, NX_RESULT_COMMUNICATION },
        { "oversize", NX_RESULT_RESPONSE_FAILED, NX_RESULT_COMMUNICATION },
        { "session", NX_RESULT_RESPONSE_FAILED, 0 }, // single exchanges do not compare it
        { "index", NX_RESULT_RESPONSE_FAILED, 0 }, { "wrong", NX_RESULT_RESPONSE_FAILED, NX_RESULT_RESPONSE_FAILED },
        { "result=2", NX_RESULT_RESPONSE_FAILED, NX_RESULT_RESPONSE_FAILED },
        { "result=4", NX_RESULT_PASSWORD, NX_RESULT_PASSWORD },
        { "result=200", NX_RESULT_INTERNAL, NX_RESULT_INTERNAL }, { "dup", 0, 0 },
        { "drop:once", 0, 0 }, // the load asks again; the reset then goes through
    };
    for (const auto& c : cases) {
        // Cleared before each case, so only one fault is active at a time.
        ASSERT_EQ(m_sim.command("fault none"), "ok");
        std::string spec = c.fault;
        size_t colon = spec.find(':');
        // The gateway address goes after the fault name and before any option: "crc" becomes
        // "crc:<ip>" and "drop:once" becomes "drop:<ip>:once".
        std::string fault
            = colon == std::string::npos ? spec + ":" + m_ip : spec.substr(0, colon) + ":" + m_ip + spec.substr(colon);
        ASSERT_EQ(m_sim.command("fault " + fault), "ok") << fault;
        EXPECT_EQ(NX_LoadInfo(device), c.load) << c.fault;
        EXPECT_EQ(NX_Reset(device, kPassword), c.reset) << c.fault;
    }
    ASSERT_EQ(m_sim.command("fault none"), "ok");
    // With the gateway silent for cmd=5.0, the reset ends with NX_RESULT_COMMUNICATION. Once the
    // fault is cleared, a load on the same handle succeeds, so the device stays usable.
    ASSERT_EQ(m_sim.command("fault silence:" + m_ip + ":cmd=5.0"), "ok");
    EXPECT_EQ(NX_Reset(device, kPassword), NX_RESULT_COMMUNICATION);
    ASSERT_EQ(m_sim.command("fault none"), "ok");
    EXPECT_EQ(NX_LoadInfo(device), 0);
}

TEST_F(CanFdGateway, AGatewaySilentMidUpgradeFailsWithinItsTimeOut)
{
    NX_HANDLE device = startAndFind("127.0.40.2", 0);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(m_sim.command("fault silence:" + m_ip + ":cmd=3.0:at=2"), "ok");
    auto firmware = image(96, 5000);
    // Timed from before the call, so the bound covers every retry as well as the final error.
    auto start = Clock::now();
    EXPECT_EQ(NX_Upgrade(device, firmware.data(), static_cast<int>(firmware.size()), kPassword, nullptr, 0),
        NX_RESULT_RESPONSE_FAILED);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20)) << "three 2 s attempts, then a clear error";
}

TEST_F(CanFdGateway, StopFromASecondThreadEndsEachPhase)
{
    const struct {
        const char* phase;
        const char* delayed; // requests answered late
        std::function<int(NX_HANDLE)> run;
    } phases[] = {
        { "load", "cmd=2.1", [](NX_HANDLE d) { return NX_LoadInfo(d); } },
        { "upgrade image", "cmd=3.0:at=0",
            [](NX_HANDLE d) {
                // Built once on the first run of this lambda and kept for later calls.
                static const auto firmware = image(96, 3000);
                return NX_Upgrade(d, firmware.data(), static_cast<int>(firmware.size()), kPassword, nullptr, 0);
            } },
    };
    // quiet is off because the phases wait for frames in the simulator's output.
    NX_HANDLE device = startAndFind("127.0.41.2", 0, false);
    ASSERT_NE(device, nullptr);
    for (const auto& phase : phases) {
        ASSERT_EQ(m_sim.command("fault none"), "ok");
        ASSERT_EQ(m_sim.command("fault delay=5000:" + m_ip + ":" + phase.delayed), "ok");
        // Frames of command 2.1 or 3.0 to this gateway, as the simulator logs them.
        size_t seen = m_sim.process().lineCount();
        // Captures by reference. result.get() below waits for the worker before the loop moves on,
        // so phase and device stay valid while it runs.
        auto result = std::async(std::launch::async, [&] { return phase.run(device); });
        // The request that will be answered late has arrived.
        std::string needle = "rx " + m_ip + ":8800 55 02 47 53 20 00 01 "
            + (phase.delayed[4] == '2' ? std::string("02 01") : std::string("03 00"));
        ASSERT_TRUE(m_sim.process().waitForLine(needle, 10000, nullptr, seen)) << phase.phase;
        auto stopped = Clock::now();
        // Sent only after the delayed request was seen, so the worker is already waiting for the
        // late answer when the stop arrives.
        EXPECT_EQ(NX_ExecCmd(NX_CMD_STOP, device, nullptr, nullptr, 0, 0, 0), 0);
        EXPECT_EQ(result.get(), NX_RESULT_STOPPED) << phase.phase;
        // 1.5 s is well short of the delay injected into the fault, so the call ended because of
        // the stop and not because of the answer.
        EXPECT_LT(Clock::now() - stopped, std::chrono::milliseconds(1500)) << phase.phase;
    }
}

} // namespace
