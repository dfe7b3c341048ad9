// A cloud-managed four-channel CAN FD gateway through the gateway simulator's
// cloud service and its own client library: login, connect, load, submit.
#include "GatewaySim.h"
#include "LanSetup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

using lansetuptest::GatewaySim;

const char kFirstIp[] = "127.0.44.2";
const uint16_t kCloudPort = 8900;
const int32_t kCloudId = 1002;

// Unlike the CAN FD test, this builds a fresh file on each call. The pid keeps concurrent runs
// apart.
std::string scenario()
{
    std::string file = "/tmp/lansetup-cloud-" + std::to_string(getpid()) + ".json";
    std::ofstream out(file);
    out << R"({"cloud":{"user":"engineer","password":"cloud-2468","port":8900},"devices":[)"
        << R"({"type":106,"name":"press","mac":"02:47:53:20:00:02","password":"123456",)"
        << R"("firmware":"V1.4.0","cloudId":1002}]})";
    return file;
}

std::string property(NX_HANDLE device, const char* name)
{
    PropertyRecord record {};
    return NX_GetProperty(device, name, &record) == 0 ? record.value : "<none>";
}

int login()
{
    // The login record holds the host at 0, the port at 128 as two raw bytes in host order, the
    // user at 260 and the password at 388; the rest stays zero. list receives what the login
    // returns.
    std::vector<uint8_t> record(516, 0), list(42732, 0);
    std::strcpy(reinterpret_cast<char*>(record.data()), kFirstIp);
    std::memcpy(&record[128], &kCloudPort, 2);
    std::strcpy(reinterpret_cast<char*>(&record[260]), "engineer");
    std::strcpy(reinterpret_cast<char*>(&record[388]), "cloud-2468");
    return NX_ExecCmd(NX_CMD_CLOUD_LOGIN, nullptr, record.data(), list.data(), 0, 0, 0);
}

TEST(CloudGateway, LoadsTheIdentityFromTheReadOnlyDocumentAndSubmits)
{
    GatewaySim sim;
    std::string file = scenario();
    ASSERT_TRUE(sim.start(kFirstIp, { "--scenario", file }));
    // Removed as soon as the simulator has started, so nothing later may read the file.
    std::remove(file.c_str());
    ASSERT_EQ(login(), 0);
    NX_HANDLE device = NX_AddDevice(NX_TYPE_CLOUD);
    ConnectParams params {};
    params.kind = NX_CONNECT_CLOUD;
    // The cloud id fills the first four bytes of params.port.
    std::memcpy(params.port, &kCloudId, 4);
    ASSERT_EQ(NX_Connect(device, &params), 0);
    // Connecting alone leaves FIRMWARE_VER empty; the load below fills it.
    EXPECT_EQ(property(device, "FIRMWARE_VER"), "") << "no search told it";

    ASSERT_EQ(NX_LoadInfo(device), 0);
    EXPECT_EQ(property(device, "FIRMWARE_VER"), "V1.4.0");
    EXPECT_EQ(property(device, "DEV_MODEL"), "BRIXAFDN-400V");
    EXPECT_EQ(property(device, "NAME"), "press");

    PropertyRecord name {};
    std::strcpy(name.name, "NAME");
    std::strcpy(name.value, "press-2");
    ASSERT_EQ(NX_SetProperty(device, &name), 0);
    // The submit is authorised with the gateway's own password, not the cloud login password.
    ASSERT_EQ(NX_SubmitInfo(device, "123456"), 0);
    ASSERT_EQ(NX_LoadInfo(device), 0);
    EXPECT_EQ(property(device, "NAME"), "press-2");
    EXPECT_EQ(property(device, "FIRMWARE_VER"), "V1.4.0") << "a reload keeps it";
    NX_ClearDevice();
}

} // namespace
