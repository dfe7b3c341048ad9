// Without a complete cloud library everything but the cloud keeps working, and
// every cloud call answers 51. Run with a CloudAgent that lacks KC_ExecCmd on the
// library path.
#include "LanSetup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

TEST(CloudMissing, CloudCallsAnswer51)
{
    uint8_t login[516] = {};
    std::vector<uint8_t> list(42732);
    EXPECT_EQ(NX_ExecCmd(NX_CMD_CLOUD_LOGIN, nullptr, login, list.data(), 0, 0, 0), 51);
    EXPECT_EQ(NX_ExecCmd(NX_CMD_CLOUD_LOGOUT, nullptr, nullptr, nullptr, 0, 0, 0), 51);
    NX_HANDLE device = NX_AddDevice(NX_TYPE_CLOUD);
    ConnectParams params {};
    params.kind = NX_CONNECT_CLOUD;
    EXPECT_EQ(NX_Connect(device, &params), 51);
    EXPECT_EQ(NX_LoadInfo(device), 4);
    EXPECT_NE(NX_AddDevice(NX_TYPE_BRIXAFDN), nullptr) << "the rest works";
    NX_ClearDevice();
    std::ifstream file("LanSetup.log");
    std::stringstream log;
    log << file.rdbuf();
    EXPECT_NE(log.str().find("Get library api m_cloudLibApi.ExecCmd failed!"), std::string::npos);
    EXPECT_NE(log.str().find("Cloud Library API init failed!"), std::string::npos);
}

} // namespace
