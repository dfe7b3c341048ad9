// radiosim's links, command line and control commands.
#include "radiosim_session.h"

#include "platform/socket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <filesystem>

namespace radiosimtest {
namespace {

const Bytes kReadConfig = { 0xAB, 0xBC, 0xCD, 0xD1, 0xAA };

bool isSymlink(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

TEST(RadiosimLink, PtySymlinkFaultOptionStateAndQuit)
{
    TempScenario folder("{}");
    std::string link = folder.folder() + "/radio0";
    ASSERT_EQ(symlink("/nonexistent", link.c_str()), 0) << "a stale link is replaced";
    RadiosimSession sim;
    ASSERT_TRUE(sim.start({ "--pty", link, "--fault", "garbage:D1:once" }));
    EXPECT_EQ(sim.endpoint(), link);
    EXPECT_TRUE(isSymlink(link));
    EXPECT_EQ(sim.exchange(kReadConfig).size(), 81u) << "garbage once";
    EXPECT_EQ(sim.exchange(kReadConfig).size(), 77u);
    EXPECT_NE(sim.process().waitForLine("tx AB BC CD D1 ", 1000), false) << "frames are logged";

    std::string state = sim.command("state");
    EXPECT_NE(state.find(R"("family":"zigbee")"), std::string::npos) << state;
    EXPECT_NE(state.find(R"("workType":"QorMesh")"), std::string::npos);
    EXPECT_EQ(sim.command("set {\"local\": {\"chanel\": 12}}").rfind("error ", 0), 0u) << "typos are reported";
    EXPECT_EQ(sim.command("dump-image " + folder.folder() + "/image.bin"), "error no image received yet");
    EXPECT_EQ(sim.command("quit"), "ok");
    EXPECT_EQ(sim.process().wait(3000), 0);
    EXPECT_FALSE(isSymlink(link)) << "the link is removed on exit";
}

TEST(RadiosimLink, ScenarioMistakesStopTheStartWithAMessage)
{
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        { R"({"local": {"chanel": 12}})", "unknown key \"chanel\"" },
        { R"({"local": {"channel": 30}})", "not a ZigBee channel" },
        { R"({"local": {"workType": "Mesh"}})", "is not QorMesh" },
        { R"({"local": {"destGroup": 1, "workType": "SwiftBee"}})", "unknown key \"destGroup\"" },
        { R"({"local": {}, "remotes": [{"address": "0x10000"}]})", "remotes[0].address" },
        { R"({"local": )", "scenario.json" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        TempScenario scenario(c.json);
        testsupport::ChildProcess process;
        ASSERT_TRUE(process.start({ "radiosim", "--scenario", scenario.path() }));
        EXPECT_TRUE(process.waitForLine(c.message, 3000));
        EXPECT_EQ(process.wait(3000), 2);
    }
}

TEST(RadiosimLink, CommandLineMistakesStopTheStartWithAMessage)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        { { "--mesh", "0" }, "--mesh needs a number of nodes" },
        { { "--mesh", "50", "--family", "lora" }, "--mesh makes a ZigBee network" },
        { { "--mesh", "50", "--mesh-type", "SwiftBee" }, "--mesh-type needs QorMesh or QORNET" },
        { { "--seed", "-3" }, "--seed needs a number" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        testsupport::ChildProcess process;
        std::vector<std::string> argv { "radiosim" };
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ASSERT_TRUE(process.start(argv));
        EXPECT_TRUE(process.waitForLine(c.message, 3000));
        EXPECT_EQ(process.wait(3000), 2);
    }
}

TEST(RadiosimLink, MeshOptionServesAGeneratedNetwork)
{
    RadiosimSession sim;
    ASSERT_TRUE(sim.start({ "--mesh", "60", "--seed", "5", "--quiet" }));
    std::string state = sim.command("state");
    EXPECT_NE(state.find(R"("mesh":{"channel":20,"nodes":60,)"), std::string::npos) << state.substr(0, 300);
    EXPECT_EQ(sim.exchange(kReadConfig).size(), 77u) << "the coordinator is the local module";
}

// What a range test sees, and what radiosim says it dropped, agree.
TEST(RadiosimLink, LoopbackOverALossyLinkIsCountedInTheStateAndTheLog)
{
    TempScenario scenario(R"({"seed": 3, "local": {"address": 0, "channel": 20, "destAddr": 2},
        "remotes": [{"address": 2, "channel": 20, "loopback": true, "radio": {"loss": 0.5, "latencyMs": 20}}]})");
    RadiosimSession sim;
    ASSERT_TRUE(sim.start({ "--scenario", scenario.path() }));
    ASSERT_EQ(sim.exchange(hex("DE DF EF D2 00 02")), hex("DE DF EF D2 00")) << "as a range test starts";
    const Bytes data = hex("11 22 33 44 55 66 77 88");
    int echoed = 0;
    const int tests = 12;
    for (int i = 0; i < tests; ++i) {
        Bytes reply = sim.exchange(data, 300);
        EXPECT_TRUE(reply.empty() || reply == data) << hexOf(reply);
        echoed += reply == data;
    }
    EXPECT_GT(echoed, 0);
    EXPECT_LT(echoed, tests);

    std::string line = sim.command("state 0x0002");
    Json::Value module;
    ASSERT_TRUE(Json::Reader().parse(line.substr(6), module)) << line;
    const Json::Value& radio = module["radio"];
    EXPECT_EQ(radio["answered"].asInt(), echoed);
    EXPECT_EQ(radio["lostOut"].asInt() + radio["lostBack"].asInt(), tests - echoed);
    auto count = [&](const std::string& needle) {
        std::vector<std::string> lines = sim.process().lines();
        return std::count_if(
            lines.begin(), lines.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; });
    };
    EXPECT_EQ(count("radio 0x0002 data lost on the way"), tests - echoed);
    EXPECT_EQ(count("radio 0x0002 data answered after"), echoed);
}

TEST(RadiosimLink, TheDocumentedExampleScenarioLoads)
{
    RadiosimSession sim;
    ASSERT_TRUE(sim.start({ "--scenario", RADIOSIM_EXAMPLE_SCENARIO, "--quiet" }));
    EXPECT_EQ(sim.exchange(kReadConfig).size(), 77u);
}

TEST(RadiosimLink, TcpListenerServesOneClient)
{
    RadiosimSession sim;
    ASSERT_TRUE(sim.start({ "--tcp", "0", "--quiet" }));
    ASSERT_EQ(sim.endpoint().rfind("tcp 127.0.0.1:", 0), 0u);
    sockaddr_in address;
    ASSERT_TRUE(
        platform::makeAddress("127.0.0.1", static_cast<uint16_t>(std::stoi(sim.endpoint().substr(14))), &address));
    platform::Socket client(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(connect(client.fd(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(platform::sendNoSignal(client.fd(), kReadConfig.data(), kReadConfig.size()), 5);
    Bytes reply(200);
    size_t got = 0;
    while (got < 77 && platform::waitReadable(client.fd(), 2000) == 1) {
        ssize_t n = recv(client.fd(), reply.data() + got, reply.size() - got, 0);
        ASSERT_GT(n, 0);
        got += static_cast<size_t>(n);
    }
    EXPECT_EQ(got, 77u);
    EXPECT_EQ(sim.process().stop(3000), 0) << "SIGTERM ends it cleanly";
}

TEST(RadiosimLink, UdpGroupOnLoopbackAnswersTheSender)
{
    RadiosimSession sim;
    ASSERT_TRUE(sim.start({ "--udp", "239.255.77.21:0" }));
    ASSERT_EQ(sim.endpoint().rfind("udp 239.255.77.21:", 0), 0u);
    uint16_t port = static_cast<uint16_t>(std::stoi(sim.endpoint().substr(sim.endpoint().rfind(':') + 1)));
    platform::Socket sender(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in local, group;
    ASSERT_TRUE(platform::makeAddress("127.0.0.1", 0, &local));
    ASSERT_EQ(bind(sender.fd(), reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
    in_addr loopback;
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(setsockopt(sender.fd(), IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof(loopback)), 0);
    ASSERT_TRUE(platform::makeAddress("239.255.77.21", port, &group));
    ASSERT_EQ(sendto(sender.fd(), kReadConfig.data(), kReadConfig.size(), 0, reinterpret_cast<sockaddr*>(&group),
                  sizeof(group)),
        5);
    ASSERT_EQ(platform::waitReadable(sender.fd(), 2000), 1);
    Bytes reply(200);
    EXPECT_EQ(recv(sender.fd(), reply.data(), reply.size(), 0), 77);
}

} // namespace
} // namespace radiosimtest
