// Search scale: gatewaysim plays N gateways (default 10,000), half answering with the
// 25-byte binary reply and half with the JSON reply, all to one search sent to the
// loopback broadcast address. Prints how many were listed, and what taking one reply
// costs as the list grows (it must stay flat). Exits 1 when a device was lost.
//
//   lansetup_search_bench [N] [search window ms]
#include "api/DeviceManager.h"
#include "child_process.h"
#include "transport/Crc16Modbus.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> streamReply(int i)
{
    return { 0x00, 0x02, 0x00, 0x02, 0x02, 0x47, 0x53, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i), 0x01,
        0xA1, 0x15, 0x02, 0x00, 37, 0x00, 20, 10, 1, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i), 0x10, 0x64,
        0x00, 0xFF };
}

std::vector<uint8_t> jsonReply(int i)
{
    std::string json = R"({"DevType":96,"IP":"10.2.)" + std::to_string(i >> 8) + "." + std::to_string(i & 0xFF)
        + R"(","MAC":"02:47:53:00:)" + std::to_string(i % 90 + 10) + R"(:01","Firmware":"V2.3.1","DevName":"fd"})";
    std::vector<uint8_t> frame = { 0x55, 2, 0x47, 0x53, 0, static_cast<uint8_t>(i), 1, 1, 0, 1, 1, 0, 0, 1, 0, 0 };
    frame.push_back(static_cast<uint8_t>(json.size() >> 8));
    frame.push_back(static_cast<uint8_t>(json.size()));
    frame.insert(frame.end(), json.begin(), json.end());
    uint16_t crc = lansetup::crc16Modbus(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    frame.push_back(static_cast<uint8_t>(crc));
    return frame;
}

// Microseconds per reply for taking `count` distinct replies of both forms into one
// list, measured over the last `window` replies (so the list is `count` long).
double replyCost(int count, int window)
{
    lansetup::DeviceManager manager;
    std::vector<std::vector<uint8_t>> replies;
    for (int i = 0; i < count; ++i)
        replies.push_back(i % 2 ? jsonReply(i) : streamReply(i));
    for (int i = 0; i < count - window; ++i)
        manager.handleReply(replies[i].data(), replies[i].size(), false);
    auto start = Clock::now();
    for (int i = count - window; i < count; ++i)
        manager.handleReply(replies[i].data(), replies[i].size(), false);
    double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (manager.count() != count)
        std::printf("warning: %d of %d replies listed\n", manager.count(), count);
    return micros / window;
}

std::string mixedScenario()
{
    std::string path = "/tmp/lansetup-search-bench-" + std::to_string(getpid()) + ".json";
    std::ofstream out(path);
    out << R"({"devices":[{"type":37,"mac":"02:47:53:40:00:01"},)"
        << R"({"type":96,"mac":"02:47:53:40:00:02","reply":"json"}]})";
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    int windowMs = argc > 2 ? std::atoi(argv[2]) : 3000;
    for (int size : { 250, 2000, 10000 })
        std::printf("taking one reply with %5d listed: %.1f us\n", size, replyCost(size, 250));

    std::string scenario = mixedScenario();
    testsupport::ChildProcess sim;
    std::vector<std::string> simArguments = { "gatewaysim", "--quiet", "--scenario", scenario, "--count",
        std::to_string(count), "--first-ip", "127.1.0.2" };
    // Thousands of devices only answer the search: no sockets of their own each.
    if (count > 1000)
        simArguments.push_back("--search-only");
    bool started = sim.start(simArguments) && sim.waitForLine("gatewaysim ready", 60000);
    std::remove(scenario.c_str());
    if (!started) {
        std::printf("gatewaysim did not start with %d devices\n", count);
        return 2;
    }
    lansetup::DeviceManager manager;
    auto start = Clock::now();
    int result = manager.search(windowMs, "127.255.255.255");
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("search result %d after %.3f s: %d of %d devices listed\n", result, seconds, manager.count(), count);
    sim.stop();
    return manager.count() >= count ? 0 : 1;
}
