// Cloud login and cloud devices through the exports, with a stand-in CloudAgent.
#include "LanSetup.h"
#include "cloud_double/CloudAgentDouble.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The size of one device record in CloudDouble's user data. The records start at offset 128.
constexpr size_t kRecordSize = 378;
constexpr size_t kListSize = 42732;
// The size of one entry in the list that the login fills: 132 + 100*426 = 42732 = kListSize, so a
// hundred entries fill it exactly.
constexpr size_t kEntrySize = 426;

void put32(uint8_t* at, uint32_t value)
{
    std::memcpy(at, &value, 4);
}

uint32_t get32(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

uint8_t* userRecord(size_t index)
{
    // Record 2, for example, starts at 128 + 2*378 = 884.
    return CloudDouble_UserData() + 128 + index * kRecordSize;
}

// Record `index` of the user data: id, model, `slots` data bytes.
void addRecord(size_t index, uint32_t id, const char* model, uint8_t slots)
{
    uint8_t* record = userRecord(index);
    put32(record, id);
    // Every byte from 4 on first holds its own index mod 256, so copies can be compared with the
    // source. The fields below then overwrite parts of the record.
    for (size_t i = 4; i < kRecordSize; ++i)
        record[i] = static_cast<uint8_t>(i);
    // The model is a zero-padded 64-byte field at 196.
    std::memset(record + 196, 0, 64);
    std::memcpy(record + 196, model, std::strlen(model));
    record[356] = slots;
    put32(record + 357, 0xA1B2C3D4);
    record[377] = 0x77;
}

void setCount(uint32_t count)
{
    // The count sits right after the hundredth record, at 128 + 100*378 = 37928.
    put32(CloudDouble_UserData() + 128 + 100 * kRecordSize, count);
}

struct Login {
    uint8_t bytes[516] = {};
    // Fixed offsets: host at 0, port at 128, a second name and port at 130 and 258, user at 260,
    // password at 388.
    Login(const char* host, uint16_t port, const char* user, const char* password)
    {
        std::strcpy(reinterpret_cast<char*>(bytes), host);
        std::memcpy(bytes + 128, &port, 2);
        std::strcpy(reinterpret_cast<char*>(bytes + 130), "relay");
        uint16_t second = 9000;
        std::memcpy(bytes + 258, &second, 2);
        std::strcpy(reinterpret_cast<char*>(bytes + 260), user);
        std::strcpy(reinterpret_cast<char*>(bytes + 388), password);
    }
};

int login(std::vector<uint8_t>& list)
{
    Login record("cloud.test", 8443, "engineer", "pw");
    // Filled with 0xEE so that bytes the login leaves alone stand out from the zeros it writes.
    list.assign(kListSize, 0xEE);
    return NX_ExecCmd(NX_CMD_CLOUD_LOGIN, nullptr, record.bytes, list.data(), 0, 0, 0);
}

ConnectParams cloudParams(uint32_t id, int kind = NX_CONNECT_CLOUD)
{
    ConnectParams params {};
    params.kind = kind;
    std::memcpy(params.port, &id, 4);
    return params;
}

class Cloud : public testing::Test {
protected:
    void SetUp() override
    {
        // Resets CloudDouble before each test, so results set by one test do not carry into the
        // next.
        CloudDouble_Reset();
        NX_ClearDevice();
    }
    void TearDown() override { NX_ClearDevice(); }

    // Makes id the only listed device, with no data bytes, and connects a new cloud handle to it.
    NX_HANDLE connected(uint32_t id, const char* model)
    {
        addRecord(0, id, model, 0);
        setCount(1);
        NX_HANDLE device = NX_AddDevice(NX_TYPE_CLOUD);
        ConnectParams params = cloudParams(id);
        EXPECT_EQ(NX_Connect(device, &params), 0);
        return device;
    }
};

TEST_F(Cloud, LoginCopiesTheDeviceListWithinItsLimits)
{
    for (size_t i = 0; i < 100; ++i)
        addRecord(i, static_cast<uint32_t>(1000 + i), "brixafdn-200v", i == 0 ? 20 : 3);
    // The 128 bytes ahead of the records must reach the list unchanged.
    std::memset(CloudDouble_UserData(), 0x5A, 128);
    setCount(150);
    std::vector<uint8_t> list;
    ASSERT_EQ(login(list), 0);
    EXPECT_STREQ(CloudDouble_LastLogin(), "cloud.test:8443 relay:9000 engineer");
    EXPECT_EQ(list[0], 0x5A);
    EXPECT_EQ(list[127], 0x5A);
    EXPECT_EQ(get32(&list[128]), 100u) << "150 announced, at most 100";
    // Entry 0 holds the id at 0 and bytes 4..355 as in the record. The record's bytes 357..360 go
    // to 356, its byte 377 to 360, the kept data count to 361, and 16 four-byte slots follow from
    // 362.
    const uint8_t* first = &list[132];
    const uint8_t* source = userRecord(0);
    EXPECT_EQ(get32(first), 1000u);
    EXPECT_EQ(0, std::memcmp(first + 4, source + 4, 352));
    EXPECT_EQ(get32(first + 356), 0xA1B2C3D4u);
    EXPECT_EQ(first[360], 0x77);
    EXPECT_EQ(first[361], 16) << "20 data bytes announced, 16 kept";
    for (size_t slot = 0; slot < 16; ++slot) {
        const uint8_t* at = first + 362 + slot * 4;
        EXPECT_EQ(at[0], 0);
        EXPECT_EQ(at[1], 0);
        // Each data byte sits third in its slot. Slot 0 takes source byte 361, which the fill
        // pattern set to 105.
        EXPECT_EQ(at[2], source[361 + slot]);
        EXPECT_EQ(at[3], 0);
    }
    // The last kept entry, index 99, starts at 132 + 99*426 = 42306.
    EXPECT_EQ(get32(&list[132 + 99 * kEntrySize]), 1099u);
    EXPECT_EQ(list[132 + kEntrySize + 361], 3);
    EXPECT_EQ(list[132 + kEntrySize + 362 + 3 * 4 + 2], 0) << "slots past the count stay empty";
}

TEST_F(Cloud, LoginAndLogoutResults)
{
    std::vector<uint8_t> list;
    // Cloud result codes paired with what the login export returns. Code 1 and unknown codes such
    // as 77 both give 1.
    const std::pair<int, int> codes[] = { { 2, 52 }, { 4, 53 }, { 3, 54 }, { 19, 12 }, { 1, 1 }, { 77, 1 } };
    for (const auto& [cloudCode, result] : codes) {
        CloudDouble_SetConnectResult(cloudCode);
        EXPECT_EQ(login(list), result) << cloudCode;
    }
    CloudDouble_SetConnectResult(0);
    // A successful connect still fails the login when no user data is available.
    CloudDouble_SetUserDataAvailable(0);
    EXPECT_EQ(login(list), 1);
    CloudDouble_SetDisconnectResult(3);
    EXPECT_EQ(NX_ExecCmd(NX_CMD_CLOUD_LOGOUT, nullptr, nullptr, nullptr, 0, 0, 0), 0) << "whatever it answers";
    EXPECT_EQ(CloudDouble_Disconnects(), 1);
}

TEST_F(Cloud, ConnectFindsTheModelOfTheDevice)
{
    addRecord(0, 11, "BRIXAFDN-400V", 0);
    addRecord(1, 12, "brixafdn-900v", 0);
    addRecord(2, 13, "brixafdn-200v", 0);
    setCount(2);
    NX_HANDLE device = NX_AddDevice(NX_TYPE_CLOUD);
    // The cases run in order on one handle: wrong kind, unknown id, a listed id whose model
    // answers 6, id 13 past the count of 2, and finally a valid connect. The upper-case model here
    // and the lower-case one in later tests both connect.
    const struct {
        ConnectParams params;
        int expected;
    } cases[] = {
        { cloudParams(11, 0), 2 },
        { cloudParams(99), 2 },
        { cloudParams(12), 6 },
        { cloudParams(13), 2 }, // beyond the count
        { cloudParams(11), 0 },
    };
    PropertyRecord record {};
    std::strcpy(record.name, "NAME");
    EXPECT_EQ(NX_GetProperty(device, "NAME", &record), 4) << "not connected";
    EXPECT_EQ(NX_LoadInfo(device), 4);
    for (const auto& c : cases)
        EXPECT_EQ(NX_Connect(device, &c.params), c.expected);
    EXPECT_EQ(NX_IsConnected(device), 1);
    // A connected cloud device refuses reset and factory reset with 11.
    EXPECT_EQ(NX_Reset(device, "pw"), 11);
    EXPECT_EQ(NX_FactoryReset(device, "pw"), 11);
    EXPECT_EQ(NX_Disonnect(device), 0);
    EXPECT_EQ(NX_IsConnected(device), 0);
}

TEST_F(Cloud, DevicesLoadAndSubmitThroughTheCloud)
{
    CloudDouble_SetDocuments(R"({"DevName":"remote","CAN":{"CAN0":{"Clk":40,"NominalBaud":{"TSEG1":31,"TSEG2":8,)"
                             R"("SJW":8,"BRP":1},"DataBaud":{"TSEG1":5,"TSEG2":2,"SJW":2,"BRP":1}}}})",
        R"({"Model":"BRIXAFDN-400V","Fpga":"F9"})", "log text");
    NX_HANDLE device = connected(21, "brixafdn-400v");
    ASSERT_EQ(NX_LoadInfo(device), 0);
    PropertyRecord record {};
    // With Clk 40 and BRP 1, the nominal rate is 40/(1+31+8) = 1 Mbps with the sample point at
    // (1+31)/40 = 80%. The data rate is 40/(1+5+2) = 5 Mbps at 6/8 = 75%.
    const std::pair<const char*, const char*> expected[] = { { "DEV_MODEL", "BRIXAFDN-400V" }, { "FPGA_VER", "F9" },
        { "CAN1_NBAUD", "1000000" }, { "CAN1_BAUD_CUSTOM", "1Mbps(80%),5Mbps(75%),(31,8,8,1,5,2,2,1)" } };
    for (const auto& [name, value] : expected) {
        ASSERT_EQ(NX_GetProperty(device, name, &record), 0) << name;
        EXPECT_STREQ(record.value, value);
    }
    std::strcpy(record.name, "CAN1_DBAUD");
    std::strcpy(record.value, "2000000");
    ASSERT_EQ(NX_SetProperty(device, &record), 0);
    // Only the changed data timing is sent: 40/(1+15+4) = 2 Mbps with the sample point at 16/20 =
    // 80%. A null password becomes an empty string.
    ASSERT_EQ(NX_SubmitInfo(device, nullptr), 0);
    EXPECT_STREQ(CloudDouble_Submitted(),
        R"({"CAN":{"CAN0":{"DataBaud":{"BRP":1,"SJW":4,"TSEG1":15,"TSEG2":4}}},"Password":""})");

    int length = 0;
    // Command 2 reports the log length: "log text" is 8 characters, plus the terminator gives 9.
    ASSERT_EQ(NX_ExecCmd(2, device, &length, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(length, 9);
    char buffer[16] = {};
    NX_LogBuffer copy { buffer, sizeof(buffer) };
    ASSERT_EQ(NX_ExecCmd(3, device, &copy, nullptr, 0, 0, 0), 0);
    EXPECT_STREQ(buffer, "log text");
    EXPECT_EQ(NX_ExecCmd(5, device, &length, nullptr, 0, 0, 0), 11);

    const std::pair<int, int> failures[] = { { 2, 52 }, { 4, 53 }, { 3, 54 }, { 1, 1 } };
    for (const auto& [cloudCode, result] : failures) {
        // Failures of cloud operation 18 map to the same results as the login codes above.
        CloudDouble_SetExecResult(18, cloudCode);
        EXPECT_EQ(NX_LoadInfo(device), result) << cloudCode;
    }
    CloudDouble_SetExecResult(18, 0);
    // Empty documents give 5. The documents {} and [1] give 10.
    CloudDouble_SetDocuments("", "", "");
    EXPECT_EQ(NX_LoadInfo(device), 5) << "an empty document";
    CloudDouble_SetDocuments("{}", "[1]", "");
    EXPECT_EQ(NX_LoadInfo(device), 10);
}

// Globals because the progress callbacks are lambdas without captures.
NX_HANDLE g_stopping = nullptr;
std::vector<float> g_progress;

TEST_F(Cloud, UpgradesReportProgressAndStop)
{
    NX_HANDLE device = connected(31, "brixafdn-200v");
    std::vector<uint8_t> image(5000, 0x11);
    g_progress.clear();
    // The 7 passed as the last NX_Upgrade argument comes back as the callback's first argument.
    auto record = [](int user, float percent) {
        EXPECT_EQ(user, 7);
        g_progress.push_back(percent);
    };
    ASSERT_EQ(NX_Upgrade(device, image.data(), static_cast<int>(image.size()), nullptr, record, 7), 0);
    EXPECT_EQ(CloudDouble_UpgradeLength(), 5000);
    EXPECT_EQ(g_progress, (std::vector<float> { 25, 50, 75, 100 }));

    g_stopping = device;
    g_progress.clear();
    // Stops the same handle from inside the callback once 50% is reported. The upgrade then
    // returns 14 and reports no further progress.
    auto stopAtHalf = [](int, float percent) {
        g_progress.push_back(percent);
        if (percent >= 50)
            NX_ExecCmd(NX_CMD_STOP, g_stopping, nullptr, nullptr, 0, 0, 0);
    };
    EXPECT_EQ(NX_Upgrade(device, image.data(), static_cast<int>(image.size()), nullptr, stopAtHalf, 0), 14);
    EXPECT_EQ(g_progress, (std::vector<float> { 25, 50 })) << "the cloud library was asked to abort";
    // This upgrade succeeds, so the stop does not stay set for later upgrades.
    ASSERT_EQ(NX_Upgrade(device, image.data(), static_cast<int>(image.size()), nullptr, nullptr, 0), 0)
        << "the next upgrade starts afresh";
    // Code 19 from cloud operation 23 gives 12, as code 19 did for the login.
    CloudDouble_SetExecResult(23, 19);
    EXPECT_EQ(NX_Upgrade(device, image.data(), static_cast<int>(image.size()), nullptr, nullptr, 0), 12);
}

} // namespace
