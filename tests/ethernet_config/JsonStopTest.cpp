// A stop from a second thread ends every phase of a CAN FD gateway's operations
// (also run under ThreadSanitizer, by name).
#include "FakeJsonGateway.h"
#include "api/ResultCode.h"
#include "device/DeviceFactory.h"
#include "device/JsonConfigDevice.h"
#include "json/Md5.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

using namespace lansetup;
using lansetuptest::Bytes;
using lansetuptest::FakeJsonGateway;
using lansetuptest::GatewayFrame;
using Clock = std::chrono::steady_clock;

namespace {

// Far below the 2 s reply time-out a stop must beat, with room for a loaded machine.
constexpr std::chrono::milliseconds kStopBound(1500);

// Builds an image with an eight-byte header: two fixed bytes, the device type, and from byte 4 the
// body length 3000 (0x0BB8) in little-endian order. The body's 16-byte MD5 digest and the
// 3000-byte body follow.
Bytes upgradeImage(uint8_t type)
{
    Bytes body(3000, 0x42);
    auto digest = md5(body.data(), body.size());
    Bytes image = { 0xCD, 0xAB, type, 0, 0xB8, 0x0B, 0, 0 };
    image.insert(image.end(), digest.begin(), digest.end());
    image.insert(image.end(), body.begin(), body.end());
    return image;
}

// One operation to interrupt: the device type it runs on and the request from which the fake
// gateway goes silent.
struct Phase {
    const char* name;
    int type;
    size_t silentFrom; // the gateway stops answering at this request (1-based)
    std::function<bool(Device&)> run;
};

TEST(JsonStop, EveryPhaseEndsWithStopped)
{
    // These are static so the capture-less lambdas below can use the images.
    static const Bytes fdnImage = upgradeImage(96);
    static const Bytes fourImage = upgradeImage(106);
    const Phase phases[] = {
        { "base document", 106, 1, [](Device& d) { return d.LoadInfo(); } },
        { "configuration document", 106, 4, [](Device& d) { return d.LoadInfo(); } },
        { "second package", 96, 2, [](Device& d) { return d.LoadInfo(); } },
        { "submit", 96, 1,
            [](Device& d) {
                d.SetProperty("NAME", "n");
                return d.SubmitModifiedInfo("pw");
            } },
        { "reset", 112, 1, [](Device& d) { return d.Reset("pw"); } },
        { "upgrade announcement", 96, 1,
            [](Device& d) { return d.Upgrade(fdnImage.data(), static_cast<int>(fdnImage.size()), "pw", nullptr, 0); } },
        { "upgrade image", 96, 3,
            [](Device& d) { return d.Upgrade(fdnImage.data(), static_cast<int>(fdnImage.size()), "pw", nullptr, 0); } },
        { "password check", 106, 1,
            [](Device& d) {
                return d.Upgrade(fourImage.data(), static_cast<int>(fourImage.size()), "pw", nullptr, 0);
            } },
        { "device log", 96, 1,
            [](Device& d) {
                int length = 0;
                return d.ExecCmd(2, &length, nullptr, 0, 0, 0);
            } },
    };
    for (const auto& phase : phases) {
        // Type 112 devices talk with lead byte 0xAA, the others with 0x55.
        FakeJsonGateway gateway(phase.type == 112 ? 0xAA : 0x55);
        gateway.serve({ 1, 1 }, R"({"Model":"m"})");
        // 1500 leading spaces push the document past 1024 bytes, so it arrives in more than one
        // package, which the "second package" phase relies on.
        gateway.serve({ 2, 1 }, std::string(1500, ' ') + R"({"DevName":"n"})");
        gateway.serve({ 4, 1 }, std::string(1500, 'l'));
        // The gateway answers normally until requestCount reaches silentFrom, then drops every
        // reply, so the device is left waiting for an answer.
        gateway.setFault([&](const GatewayFrame&, const GatewayFrame& answer) {
            return gateway.requestCount() >= phase.silentFrom ? std::vector<Bytes> {}
                                                              : std::vector<Bytes> { answer.encode() };
        });
        lansetuptest::FakeLinkFactory links(gateway, false);
        auto device = CreateDevice(phase.type);
        SearchInfo info;
        info.ip = "127.0.9.3";
        info.mac = "02:47:53:00:09:61";
        info.deviceType = static_cast<uint8_t>(phase.type);
        device->ApplySearchInfo(info);

        // The operation runs on another thread while this one stops it. Waiting for silentFrom
        // requests first ensures the operation is blocked in the chosen phase.
        auto result = std::async(std::launch::async, [&] { return phase.run(*device); });
        ASSERT_TRUE(gateway.waitForRequests(phase.silentFrom, 5000)) << phase.name;
        auto stopped = Clock::now();
        device->Stop();
        bool ok = result.get();
        EXPECT_FALSE(ok) << phase.name;
        EXPECT_EQ(device->lastError(), kStopped) << phase.name;
        // Timing starts just before Stop, so the bound covers the stop reaching the blocked wait
        // and the operation returning.
        EXPECT_LT(Clock::now() - stopped, kStopBound) << phase.name;
    }
}

} // namespace
