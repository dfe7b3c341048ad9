// Datagrams a simulated device takes from the network, fed to one device of
// each kind. Input: one byte choosing the device and port, then datagrams, each
// with a two-byte big-endian length, so that transfers of several packages and
// their order can be reached. Port 0 is a CAN FD gateway's serial line: the
// rest of the input is its byte stream.
#include "gateway.h"
#include "scenario.h"
#include "serial_line.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace gatewaysim;

// One device of each kind, made once; every input works on a copy.
std::vector<Gateway> prototypes()
{
    static const char* const kScenario = R"({"devices": [
        {"type": 160, "mac": "02:47:53:00:00:01"}, {"type": 37, "mac": "02:47:53:00:00:02"},
        {"type": 34, "mac": "02:47:53:00:00:03"}, {"type": 96, "mac": "02:47:53:00:00:04"},
        {"type": 106, "mac": "02:47:53:00:00:05"}, {"type": 100, "mac": "02:47:53:00:00:06"},
        {"type": 112, "mac": "02:47:53:00:00:07", "password": ""}]})";
    Scenario scenario;
    std::vector<DeviceConfig> expanded;
    std::string error;
    parseScenario(kScenario, &scenario, &error);
    expandDevices(scenario.devices, {}, &expanded, &error);
    std::vector<Gateway> gateways;
    for (const auto& config : expanded) {
        gateways.emplace_back(config);
        if (gateways.back().jsonProtocol())
            gateways.back().cloudDocument(JsonDevice::Document::Config); // the document made once
    }
    return gateways;
}

void feed(Gateway& gateway, uint16_t port, const uint8_t* data, size_t len)
{
    std::string why;
    if (port == 8800) {
        if (auto frame = gateway.acceptJson(data, len, &why))
            gateway.applyJson(*frame);
        return;
    }
    if (auto request = gateway.accept(port, data, len, &why))
        gateway.apply(*request);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<Gateway> kPrototypes = prototypes();
    static const uint16_t kPorts[] = { 8800, 8801, 8810, 0 };
    if (size < 1 || kPrototypes.empty())
        return 0;
    Gateway gateway = kPrototypes[data[0] % kPrototypes.size()];
    uint16_t port = kPorts[(data[0] / kPrototypes.size()) % 4];
    if (port == 0 && gateway.jsonProtocol()) {
        std::vector<uint8_t> stream(data + 1, data + size);
        splitSerialStream(gateway, stream, [&gateway](const JsonFrame& request) { gateway.applyJson(request); });
        return 0;
    }
    size_t at = 1;
    while (at + 2 <= size) {
        size_t len = static_cast<size_t>(data[at] << 8 | data[at + 1]);
        at += 2;
        len = std::min(len, size - at);
        feed(gateway, port, data + at, len);
        at += len;
    }
    if (!gateway.jsonProtocol())
        gateway.state();
    return 0;
}
