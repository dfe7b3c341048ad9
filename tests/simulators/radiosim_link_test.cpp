// radiosim's links, command line and control commands.
#include "private_network.h"
#include "radiosim_session.h"
#include "xmodem_peer.h"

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

// The probe request used throughout this file: the tests expect a 77-byte reply to it, so a reply
// of that size shows the simulator still answers normally.
const Bytes kReadConfig = { 0xAB, 0xBC, 0xCD, 0xD1, 0xAA };

// Uses lstat rather than stat so the link itself is examined, not its target; a dangling link to a
// missing file still counts as a symlink.
bool isSymlink(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

TEST(RadiosimLink, PtySymlinkFaultOptionStateAndQuit)
{
    TempScenario folder("{}");
    std::string link = folder.folder() + "/radio0";
    // A dangling link is created at the path before the start, so the start and the symlink check
    // below pass only if the simulator replaces an existing link.
    ASSERT_EQ(symlink("/nonexistent", link.c_str()), 0) << "a stale link is replaced";
    RadiosimSession sim;
    ASSERT_TRUE(sim.start({ "--pty", link, "--fault", "garbage:D1:once" }));
    EXPECT_EQ(sim.endpoint(), link);
    EXPECT_TRUE(isSymlink(link));
    // The "garbage:D1:once" fault makes the first reply 81 bytes instead of the usual 77; the next
    // reply is 77 again, which shows the fault fired only once.
    EXPECT_EQ(sim.exchange(kReadConfig).size(), 81u) << "garbage once";
    EXPECT_EQ(sim.exchange(kReadConfig).size(), 77u);
    // waitForLine returns a bool, so comparing it with false requires the logged frame to appear
    // within 1000 ms.
    EXPECT_NE(sim.process().waitForLine("tx AB BC CD D1 ", 1000), false) << "frames are logged";

    std::string state = sim.command("state");
    EXPECT_NE(state.find(R"("family":"zigbee")"), std::string::npos) << state;
    EXPECT_NE(state.find(R"("workType":"QorMesh")"), std::string::npos);
    // rfind(prefix, 0) == 0 is a starts-with test: the misspelt key must produce an answer that
    // begins with "error ".
    EXPECT_EQ(sim.command("set {\"local\": {\"chanel\": 12}}").rfind("error ", 0), 0u) << "typos are reported";
    EXPECT_EQ(sim.command("dump-image " + folder.folder() + "/image.bin"), "error no image received yet");
    EXPECT_EQ(sim.command("quit"), "ok");
    // After quit the process must exit with status 0 within 3000 ms, and only then is the link
    // checked to be gone.
    EXPECT_EQ(sim.process().wait(3000), 0);
    EXPECT_FALSE(isSymlink(link)) << "the link is removed on exit";
}

TEST(RadiosimLink, ScenarioMistakesStopTheStartWithAMessage)
{
    struct Case {
        std::string json;
        const char* message;
    };
    // Each case pairs a bad scenario with a piece of the message it must print: the truncated JSON
    // names the file, 17 groups exceed the limit of 16, and the last case nests 100000 arrays to
    // hit the depth limit of 64.
    const Case cases[] = {
        { R"({"local": {"chanel": 12}})", "unknown key \"chanel\"" },
        { R"({"local": {"channel": 30}})", "not a ZigBee channel" },
        { R"({"local": {"workType": "Mesh"}})", "is not QorMesh" },
        { R"({"local": {"destGroup": 1, "workType": "SwiftBee"}})", "unknown key \"destGroup\"" },
        { R"({"local": {}, "remotes": [{"address": "0x10000"}]})", "remotes[0].address" },
        { R"({"local": )", "scenario.json" },
        { R"({"local": {"groups": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17]}})",
            "local.groups: at most 16 entries" },
        { R"({"local": )" + std::string(100000, '[') + std::string(100000, ']') + "}", "at most 64 levels" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 80));
        // TempScenario writes the JSON to a temporary file, and its path is what the child process
        // receives.
        TempScenario scenario(c.json);
        testsupport::ChildProcess process;
        ASSERT_TRUE(process.start({ "radiosim", "--scenario", scenario.path() }));
        EXPECT_TRUE(process.waitForLine(c.message, 3000));
        // Every bad scenario must end the process with status 2, not just print the message.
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
        // argv[0] is the program name, so each case's arguments are appended after it.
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
    // Only the first 300 characters go into the failure message, since the state of a 60-node mesh
    // is long.
    EXPECT_NE(state.find(R"("mesh":{"channel":20,"nodes":60,)"), std::string::npos) << state.substr(0, 300);
    EXPECT_EQ(sim.exchange(kReadConfig).size(), 77u) << "the coordinator is the local module";
}

// What a range test sees, and what radiosim says it dropped, agree.
TEST(RadiosimLink, LoopbackOverALossyLinkIsCountedInTheStateAndTheLog)
{
    // Remote 0x0002 loops data back but loses half of them and adds 20 ms; the fixed seed 3 makes
    // the losses repeat from run to run.
    TempScenario scenario(R"({"seed": 3, "local": {"address": 0, "channel": 20, "destAddr": 2},
        "remotes": [{"address": 2, "channel": 20, "loopback": true, "radio": {"loss": 0.5, "latencyMs": 20}}]})");
    RadiosimSession sim;
    ASSERT_TRUE(sim.start({ "--scenario", scenario.path() }));
    // Sets the temporary destination to 0x0002 first, as a range test does, so the data below go
    // to the loopback module.
    ASSERT_EQ(sim.exchange(hex("DE DF EF D2 00 02")), hex("DE DF EF D2 00")) << "as a range test starts";
    const Bytes data = hex("11 22 33 44 55 66 77 88");
    int echoed = 0;
    const int tests = 12;
    for (int i = 0; i < tests; ++i) {
        // Each exchange waits 300 ms; a lost test gives an empty reply, and anything returned must
        // equal the data sent.
        Bytes reply = sim.exchange(data, 300);
        EXPECT_TRUE(reply.empty() || reply == data) << hexOf(reply);
        // The bool adds 0 or 1, counting only exact echoes.
        echoed += reply == data;
    }
    // With a loss of 0.5 over 12 tries, these two checks require at least one echo and at least
    // one loss.
    EXPECT_GT(echoed, 0);
    EXPECT_LT(echoed, tests);

    std::string line = sim.command("state 0x0002");
    Json::Value module;
    // The reply starts with "state " (six characters), so the module's JSON begins at offset 6.
    ASSERT_TRUE(Json::Reader().parse(line.substr(6), module)) << line;
    const Json::Value& radio = module["radio"];
    EXPECT_EQ(radio["answered"].asInt(), echoed);
    // Every test that was not echoed must be counted as lost either on the way out or on the way
    // back.
    EXPECT_EQ(radio["lostOut"].asInt() + radio["lostBack"].asInt(), tests - echoed);
    // Rereads all log lines so far on each call and counts those containing the needle.
    auto count = [&](const std::string& needle) {
        std::vector<std::string> lines = sim.process().lines();
        return std::count_if(
            lines.begin(), lines.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; });
    };
    EXPECT_EQ(count("radio 0x0002 data lost on the way"), tests - echoed);
    EXPECT_EQ(count("radio 0x0002 data answered after"), echoed);
}

TEST(RadiosimLink, BadControlLinesAreRefusedAndTheSimulatorGoesOn)
{
    RadiosimSession sim;
    ASSERT_TRUE(sim.start({ "--quiet" }));
    // The cases cover nesting beyond the JSON parser's stack limit, a line over 1048576 bytes,
    // out-of-range numbers, a malformed address, bad hex and unknown modules.
    const std::pair<std::string, std::string> cases[] = {
        { "set " + std::string(100000, '[') + std::string(100000, ']'), "error set: Exceeded stackLimit" },
        { std::string(1100000, 'x'), "error line longer than 1048576 bytes" },
        { "hangup soon", "error hangup: milliseconds from 0 to 600000 expected" },
        { "noise 0", "error noise: a number of bytes from 1 to 4096 expected" },
        { "state 0x10000", "error state: \"0x10000\" is no address" },
        { "state 0x0009", "error state: no module has the address 0x0009" },
        { "emit 0x0002", "error emit: ADDR and 1 to 4096 hex bytes expected" },
        { "emit 0x0002 4G", "error emit: ADDR and 1 to 4096 hex bytes expected" },
        { "emit 0x0009 01", "error emit: no module has the address 0x0009" },
    };
    for (const auto& [line, answer] : cases) {
        SCOPED_TRACE(answer);
        // Only the answer's start is compared, so any detail after the expected text is allowed.
        EXPECT_EQ(sim.command(line).rfind(answer, 0), 0u);
    }
    // After all the refusals a valid state request and a normal exchange must still work.
    EXPECT_EQ(sim.command("state 0x0001").rfind("state {", 0), 0u);
    EXPECT_EQ(sim.exchange(kReadConfig).size(), 77u);
}

TEST(RadiosimLink, EmitSendsTheHostBytesFromAModuleThatIsOn)
{
    RadiosimSession sim;
    ASSERT_TRUE(sim.start({ "--quiet" }));
    EXPECT_EQ(sim.command("emit 0x0002 41 42 43"), "ok");
    EXPECT_EQ(sim.read(), hex("41 42 43"));
    // Address 0 is the local module, written without leading zeros.
    EXPECT_EQ(sim.command("emit 0 DE DF EF D2 00"), "ok") << "the local module too";
    EXPECT_EQ(sim.read(), hex("DE DF EF D2 00"));
    ASSERT_EQ(sim.command("mesh remove 0x0002"), "ok");
    EXPECT_EQ(sim.command("emit 0x0002 01"), "error emit: 0x0002 is switched off");
    // After the refused emit nothing may arrive within 200 ms.
    EXPECT_TRUE(sim.read(200).empty());
    EXPECT_EQ(sim.exchange(kReadConfig).size(), 77u) << "requests are answered as before";
}

// The peer goes away at a chosen moment and comes back: the pseudo-terminal
// closes (its link is gone meanwhile) and a new one takes the same link.
TEST(RadiosimLink, PeerDisappearsMidExchangeAndMidTransferAndComesBack)
{
    TempScenario folder("{}");
    std::string link = folder.folder() + "/radio0";
    RadiosimSession sim;
    // The fault closes the link for 300 ms on a D1 request after one has been answered, and only
    // once, so the first exchange is still answered.
    ASSERT_TRUE(sim.start({ "--pty", link, "--fault", "hangup=300:D1:after=1:once" }));
    EXPECT_EQ(sim.exchange(kReadConfig).size(), 77u);

    // Remembers the log length so waitForLine looks only at lines written after this point.
    size_t from = sim.lineCount();
    ASSERT_TRUE(sim.write(kReadConfig));
    ASSERT_TRUE(sim.waitForLine("link closed for 300 ms", from));
    // While the link is closed no reply arrives.
    EXPECT_TRUE(sim.read(200).empty());
    ASSERT_TRUE(sim.waitForLine("link open " + link, from));
    // reopen opens the new pseudo-terminal behind the same link path; the exchange after it shows
    // the simulator serves it.
    ASSERT_TRUE(sim.reopen());
    EXPECT_EQ(sim.exchange(kReadConfig).size(), 77u);

    // Arms a second fault that, per the message below, closes the link when XMODEM block 2
    // arrives.
    ASSERT_EQ(sim.command("fault xhangup=2"), "ok");
    ASSERT_EQ(sim.exchange(hex("AB BC CD F1 00 00 00 AA")), hex("AB BC CD F1 00 00 00"));
    ASSERT_TRUE(sim.write(hex("AB BC CD F2 00 00 00 AA")));
    const Bytes firmware(300, 0x5A);
    // After the two requests above, the module asks for the file by sending the single byte 0x43.
    ASSERT_EQ(sim.read(3000), Bytes { 0x43 }) << "the module asks for the file";
    // The first block (index 0) is acknowledged with 0x06, so the transfer is under way when the
    // second block is sent.
    ASSERT_EQ(sim.exchange(xmodemPacket(firmware, 0, true)), Bytes { 0x06 });
    from = sim.lineCount();
    ASSERT_TRUE(sim.write(xmodemPacket(firmware, 1, true)));
    // The log shows a 1000 ms closure here, though the fault command gave no duration.
    ASSERT_TRUE(sim.waitForLine("link closed for 1000 ms", from)) << "block 2 closes the link";
    EXPECT_TRUE(sim.read(200).empty());
    ASSERT_TRUE(sim.waitForLine("link open " + link, from));
    ASSERT_TRUE(sim.reopen());
    EXPECT_EQ(sim.exchange(kReadConfig).size(), 77u);
}

TEST(RadiosimLink, TheDocumentedExampleScenarioLoads)
{
    RadiosimSession sim;
    ASSERT_TRUE(sim.start({ "--scenario", RADIOSIM_EXAMPLE_SCENARIO, "--quiet" }));
    EXPECT_EQ(sim.exchange(kReadConfig).size(), 77u);
}

// One client at a time; a hang-up resets it and refuses new ones while the link is away.
TEST(RadiosimLink, TcpListenerServesOneClientAndResetsItOnAHangup)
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
    // TCP may split the reply, so reads go on until 77 bytes arrive or 2 s pass with no data.
    while (got < 77 && platform::waitReadable(client.fd(), 2000) == 1) {
        ssize_t n = recv(client.fd(), reply.data() + got, reply.size() - got, 0);
        ASSERT_GT(n, 0);
        got += static_cast<size_t>(n);
    }
    EXPECT_EQ(got, 77u);

    size_t from = sim.lineCount();
    ASSERT_EQ(sim.command("hangup 60000"), "ok");
    ASSERT_TRUE(sim.waitForLine("link closed for 60000 ms", from));
    // The hangup makes the client socket readable, and the read then fails with ECONNRESET rather
    // than returning 0, so the connection was reset, not closed.
    ASSERT_EQ(platform::waitReadable(client.fd(), 2000), 1);
    // errno is cleared so the check below sees only the error from recv.
    errno = 0;
    EXPECT_EQ(recv(client.fd(), reply.data(), reply.size(), 0), -1);
    EXPECT_EQ(errno, ECONNRESET);
    platform::Socket again(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // For the 60000 ms the link is away, the listener refuses new connections.
    EXPECT_EQ(connect(again.fd(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), -1);
    EXPECT_EQ(errno, ECONNREFUSED);
    // stop sends SIGTERM, as the message says, and the process must exit with status 0 within 3000
    // ms.
    EXPECT_EQ(sim.process().stop(3000), 0) << "SIGTERM ends it cleanly";
}

TEST(RadiosimLink, UdpGroupOnLoopbackAnswersTheSender)
{
    std::string why;
    // Without a private network the test is skipped, with the reason that enterPrivateNetwork
    // reported.
    if (!testsupport::enterPrivateNetwork(&why))
        GTEST_SKIP() << why;
    RadiosimSession sim;
    ASSERT_TRUE(sim.start({ "--udp", "239.255.77.21:0" }));
    ASSERT_EQ(sim.endpoint().rfind("udp 239.255.77.21:", 0), 0u);
    // The port follows the last colon of the endpoint.
    uint16_t port = static_cast<uint16_t>(std::stoi(sim.endpoint().substr(sim.endpoint().rfind(':') + 1)));
    platform::Socket sender(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in local, group;
    ASSERT_TRUE(platform::makeAddress("127.0.0.1", 0, &local));
    // Binding to loopback gives the sender its own port, so the answer sent back to the sender
    // arrives on this socket.
    ASSERT_EQ(bind(sender.fd(), reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
    in_addr loopback;
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    // IP_MULTICAST_IF sends the group datagram out through the loopback interface.
    ASSERT_EQ(setsockopt(sender.fd(), IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof(loopback)), 0);
    ASSERT_TRUE(platform::makeAddress("239.255.77.21", port, &group));
    ASSERT_EQ(sendto(sender.fd(), kReadConfig.data(), kReadConfig.size(), 0, reinterpret_cast<sockaddr*>(&group),
                  sizeof(group)),
        5);
    ASSERT_EQ(platform::waitReadable(sender.fd(), 2000), 1);
    Bytes reply(200);
    // The answer comes back to the sender's own socket and has the usual 77 bytes.
    EXPECT_EQ(recv(sender.fd(), reply.data(), reply.size(), 0), 77);
}

} // namespace
} // namespace radiosimtest
