// The simulated cloud: gatewaysim's cloud service reached through its client
// library libCloudAgent.so, called the way a cloud client calls the KC_ entry points.
#include "cloud_agent.h"
#include "json_peer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <cstring>

using namespace gwtest;

namespace {

using TextOut = KcTextOut;
using TextIn = KcTextIn;
using UpgradeIn = KcUpgradeIn;

// The entry points, resolved by name from the library in its own folder.
class CloudAgentLib {
public:
    // Loads the library with every symbol bound at once and kept out of the global namespace; a
    // failed load returns early and leaves every pointer null, which ok() then reports.
    CloudAgentLib()
    {
        m_lib = dlopen((testsupport::binDir() + "/gatewaysim-cloud/libCloudAgent.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_lib)
            return;
        // Each resolve stores the looked-up symbol and clears m_complete when the lookup gives
        // null, so one missing entry point makes ok() false.
        resolve(setServerInfo, "KC_SetServerInfo");
        resolve(connectServer, "KC_ConnectServer");
        resolve(disconnectServer, "KC_DisconnectServer");
        resolve(getUserData, "KC_GetUserData");
        resolve(openDevice, "KC_OpenDevice");
        resolve(closeDevice, "KC_CloseDevice");
        resolve(isDeviceOpened, "KC_IsDeviceOpened");
        resolve(execCmd, "KC_ExecCmd");
        // These four are only checked to exist, not stored, so ok() needs twelve entry points in
        // all.
        for (const char* name : { "KC_IsServerConnected", "KC_CloudAddDevice", "KC_IsDeviceOnLine", "KC_DeviceCtrl" })
            m_complete = m_complete && dlsym(m_lib, name);
    }
    ~CloudAgentLib()
    {
        if (m_lib)
            dlclose(m_lib);
    }
    // Tests must check this before calling any pointer, since a failed load leaves them all null.
    bool ok() const { return m_lib && m_complete; }

    int (*setServerInfo)(const char*, int, const char*, int) = nullptr;
    int (*connectServer)(const char*, const char*) = nullptr;
    int (*disconnectServer)() = nullptr;
    void* (*getUserData)() = nullptr;
    void* (*openDevice)(int, uint32_t, int) = nullptr;
    int (*closeDevice)(void*) = nullptr;
    int (*isDeviceOpened)(void*) = nullptr;
    // execCmd takes a device handle, a command code, an input block and an output block; which
    // blocks are used depends on the code, e.g. code 1 writes an int length and code 2 fills a
    // TextOut.
    int (*execCmd)(void*, int, void*, void*) = nullptr;

private:
    template <typename F> void resolve(F& f, const char* name)
    {
        f = reinterpret_cast<F>(dlsym(m_lib, name));
        m_complete = m_complete && f;
    }
    void* m_lib = nullptr;
    bool m_complete = true;
};

// Reads four bytes as a little-endian value, lowest address lowest byte; e.g. bytes 89 13 00 00
// give 0x1389, which is 5001.
uint32_t word(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0] | at[1] << 8 | at[2] << 16 | at[3] << 24);
}

class CloudSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        // dlerror() names the failed load or lookup; stopping here keeps the null pointers from
        // being called.
        ASSERT_TRUE(lib.ok()) << dlerror();
        // Three devices, but only the first and third carry a cloudId, and the first gives no
        // cloudModel; the login test relies on both.
        std::string file = writeTempFile(R"({"cloud": {"user": "u1", "password": "p1", "port": 18900},
            "devices": [
            {"type": 96, "name": "FD-200", "mac": "02:47:53:40:00:01", "cloudId": 5001},
            {"type": 100, "mac": "02:47:53:40:00:02"},
            {"type": 106, "name": "FD-400", "mac": "02:47:53:40:00:03", "cloudId": 5003,
             "cloudModel": "BRIXAFDN-400V", "cloudSerial": "CS-5003"}]})");
        ASSERT_TRUE(sim.start({ "--quiet", "--first-ip", testIp(0), "--scenario", file }));
        unlink(file.c_str());
        // Waiting for the announce line makes sure the cloud service is listening on 18900 before
        // the library is pointed at it.
        ASSERT_TRUE(sim.process().waitForLine("gatewaysim cloud " + testIp(0) + ":18900", 1000));
        // Only the address and port are set here; each test logs in itself with connectServer, and
        // TearDown logs out.
        lib.setServerInfo(testIp(0).c_str(), 18900, "", 0);
    }
    void TearDown() override
    {
        // Guarded because disconnectServer is null when the library failed to load.
        if (lib.ok())
            lib.disconnectServer();
    }

    // Reads a text value in two steps: lengthCode yields its length, then textCode copies it into
    // a buffer sized length plus one for the terminator.
    std::string readText(void* device, int lengthCode, int textCode)
    {
        int length = -1;
        EXPECT_EQ(lib.execCmd(device, lengthCode, nullptr, &length), 0);
        // Prefilled with 'x' rather than zeros, so a terminator in the result can only have come
        // from the library.
        std::vector<char> buffer(static_cast<size_t>(length) + 1, 'x');
        TextOut out { length + 1, buffer.data() };
        EXPECT_EQ(lib.execCmd(device, textCode, nullptr, &out), 0);
        return std::string(buffer.data());
    }

    // Declared before sim, so the simulator is destroyed first and the library unloaded last.
    CloudAgentLib lib;
    Simulator sim;
};

TEST_F(CloudSim, LoginListsTheCloudDevicesInTheUserDataBlock)
{
    // A wrong password fails with code 2 and leaves no user data block behind.
    EXPECT_EQ(lib.connectServer("u1", "wrong"), 2);
    EXPECT_EQ(lib.getUserData(), nullptr);
    ASSERT_EQ(lib.connectServer("u1", "p1"), 0);
    const auto* block = static_cast<const uint8_t*>(lib.getUserData());
    ASSERT_NE(block, nullptr);
    // The count here is 2: only the two scenario devices that have a cloudId are listed.
    EXPECT_EQ(word(block + 37928), 2u);
    // Entries begin at offset 128, the second 378 bytes after the first, and each starts with its
    // cloud id.
    const uint8_t* second = block + 128 + 378;
    EXPECT_EQ(word(block + 128), 5001u);
    // The first device gave no cloudModel, so the model listed is one the service supplies itself,
    // here in lower case.
    EXPECT_STREQ(reinterpret_cast<const char*>(block + 128 + 196), "brixafdn-200v");
    EXPECT_EQ(word(second), 5003u);
    EXPECT_STREQ(reinterpret_cast<const char*>(second + 196), "BRIXAFDN-400V");
    EXPECT_EQ(second[356], 4); // channels, one byte each from 361
    // Byte 377 of the entry holds the scenario's device type, 106.
    EXPECT_EQ(second[377], 106);
    // 4242 is no cloud id in the scenario, so opening fails.
    EXPECT_EQ(lib.openDevice(1, 4242, 0), nullptr) << "no such device";
}

TEST_F(CloudSim, DocumentsSubmitsAndFirmwareGoThroughTheService)
{
    ASSERT_EQ(lib.connectServer("u1", "p1"), 0);
    // 5003 is the third scenario device, which the simulator places at testIp(2).
    void* device = lib.openDevice(1, 5003, 0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(lib.isDeviceOpened(device), 1);

    // Code pairs 1/2, 17/18 and 7/8 each give a length and then a text: the configuration
    // document, a read-only document and a longer third text.
    auto config = parseJson(readText(device, 1, 2));
    ASSERT_TRUE(config);
    EXPECT_EQ((*config)["DevName"].asString(), "FD-400");
    EXPECT_EQ((*config)["Cloud"]["Enable"].asInt(), 1);
    auto readOnly = parseJson(readText(device, 17, 18));
    ASSERT_TRUE(readOnly);
    EXPECT_EQ((*readOnly)["CloudSN"].asString(), "CS-5003");
    EXPECT_GT(readText(device, 7, 8).size(), 1000u);

    // The password travels as the upper-case MD5 of "123456".
    std::string submit = R"({"DevName":"FD-400-B","Password":")" + md5Upper("123456") + "\"}";
    // The length counts the terminating zero.
    TextIn in { static_cast<int>(submit.size()) + 1, submit.c_str() };
    EXPECT_EQ(lib.execCmd(device, 4, &in, nullptr), 0);
    // The simulator's submit command echoes the received bytes in hex without that terminator,
    // showing the text reached the device unchanged.
    EXPECT_EQ(sim.command("submit " + testIp(2)), "submit " + testIp(2) + " 1 " + hex(bytesOf(submit), false));
    EXPECT_EQ(sim.state(testIp(2))["document"]["DevName"].asString(), "FD-400-B");

    // 150 KB of firmware in three pieces, with progress after each.
    Bytes image(150000 + 24);
    std::vector<float> progress;
    UpgradeIn upgrade { image.data(), static_cast<int>(image.size()),
        [](void* context, float percent) {
            static_cast<std::vector<float>*>(context)->push_back(percent);
            return 1;
        },
        &progress };
    EXPECT_EQ(lib.execCmd(device, 23, &upgrade, nullptr), 19) << "header check fails";
    EXPECT_EQ(progress.size(), 3u);
    // A valid image: this 8-byte header, the payload's MD5 as 16 raw bytes, then 16 payload bytes
    // of 0x42; 8 + 16 + 16 = 40 bytes, the size the device records. The third header byte equals
    // the opened device's type, 106.
    image = { 0xCD, 0xAB, 106, 0, 0x10, 0, 0, 0 }; // 16 bytes of payload
    std::string digest = md5Upper(Bytes(16, 0x42));
    // Each pair of hex digits of the upper-case digest becomes one byte, 32 digits giving 16
    // bytes.
    for (size_t i = 0; i < 32; i += 2)
        image.push_back(static_cast<uint8_t>(std::stoi(digest.substr(i, 2), nullptr, 16)));
    image.insert(image.end(), 16, 0x42);
    // No progress function this time.
    upgrade = { image.data(), static_cast<int>(image.size()), nullptr, nullptr };
    EXPECT_EQ(lib.execCmd(device, 23, &upgrade, nullptr), 0);
    EXPECT_EQ(sim.state(testIp(2))["firmwareUpload"]["size"].asInt(), 40);

    // Once closed, the handle reports itself closed and commands on it fail with 3.
    EXPECT_EQ(lib.closeDevice(device), 1);
    EXPECT_EQ(lib.isDeviceOpened(device), 0);
    EXPECT_EQ(lib.execCmd(device, 1, nullptr, &digest), 3) << "closed";
}

TEST_F(CloudSim, StopFromTheProgressFunctionAndCloudErrorFaults)
{
    ASSERT_EQ(lib.connectServer("u1", "p1"), 0);
    void* device = lib.openDevice(1, 5001, 0);
    ASSERT_NE(device, nullptr);
    Bytes image(200000);
    int calls = 0;
    UpgradeIn upgrade { image.data(), static_cast<int>(image.size()),
        [](void* context, float) { return ++*static_cast<int*>(context) < 2 ? 1 : 0; }, &calls };
    sim.mark();
    EXPECT_NE(lib.execCmd(device, 23, &upgrade, nullptr), 0);
    EXPECT_EQ(calls, 2);
    // The service logs how many bytes it had taken when the stop came.
    EXPECT_TRUE(sim.waitNew(testIp(0) + ": cloud upgrade aborted after 131072 bytes"));

    // Makes the next command 2 at this device fail once with cloud error 3.
    ASSERT_EQ(sim.command("fault clouderr=3:" + testIp(0) + ":cmd=2:once"), "ok");
    int length = 0;
    // Command 1 is not the one named in the fault, so it still succeeds.
    EXPECT_EQ(lib.execCmd(device, 1, nullptr, &length), 0) << "another command";
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    TextOut out { length + 1, buffer.data() };
    EXPECT_EQ(lib.execCmd(device, 2, nullptr, &out), 3);
    EXPECT_EQ(lib.execCmd(device, 2, nullptr, &out), 0) << "the fault is spent";
}

} // namespace
