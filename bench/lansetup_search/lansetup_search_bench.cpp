// Search scale: gatewaysim plays N gateways (default 250) answering one search sent
// to the loopback broadcast address. Prints how many were listed and what parsing
// one reply costs. Exits 1 when a device was lost.
#include "api/DeviceManager.h"
#include "child_process.h"
#include "transport/Crc16Modbus.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Microseconds per reply for the trial parse and listing of `count` distinct replies.
double parseCost(std::vector<uint8_t> (*make)(int), int count)
{
    lansetup::DeviceManager manager;
    std::vector<std::vector<uint8_t>> replies;
    for (int i = 0; i < count; ++i)
        replies.push_back(make(i));
    auto start = Clock::now();
    for (const auto& reply : replies)
        manager.handleReply(reply.data(), reply.size(), false);
    double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (manager.count() != count)
        std::printf("warning: %d of %d parsed replies listed\n", manager.count(), count);
    return micros / count;
}

} // namespace

int main(int argc, char** argv)
{
    int count = argc > 1 ? std::atoi(argv[1]) : 250;
    testsupport::ChildProcess sim;
    if (!sim.start({ "gatewaysim", "--quiet", "--count", std::to_string(count), "--first-ip", "127.0.40.2" })
        || !sim.waitForLine("gatewaysim ready", 10000)) {
        std::printf("gatewaysim did not start\n");
        return 2;
    }
    lansetup::DeviceManager manager;
    auto start = Clock::now();
    int result = manager.search(2000, "127.255.255.255");
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("search result %d after %.3f s: %d of %d devices listed\n", result, seconds, manager.count(), count);
    std::printf("parse and list per stream reply: %.1f us\n", parseCost(streamReply, 250));
    std::printf("parse and list per JSON reply:   %.1f us\n", parseCost(jsonReply, 250));
    sim.stop();
    return manager.count() >= count ? 0 : 1;
}
