// gatewaysim's own inputs: scenario files ('S' then the file), control command
// lines on standard input ('C' then lines) and cloud agent request lines ('L'
// then lines), against a simulator that is built but binds nothing.
#include "cloud_service.h"
#include "console.h"
#include "scenario.h"
#include "simulator.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

using namespace gatewaysim;

void scenarioFile(const std::string& text)
{
    Scenario scenario;
    std::string error;
    std::vector<DeviceConfig> devices;
    if (!parseScenario(text, &scenario, &error))
        return;
    if (!expandDevices(scenario.devices, { 3, "127.0.0.2", false }, &devices, &error))
        return;
    // The scenario's patches and document overlays are laid over the pages and documents.
    for (const auto& config : devices) {
        Gateway gateway(config);
        if (!gateway.jsonProtocol())
            gateway.state();
        else if (!config.document.isNull() || !config.baseDocument.isNull())
            gateway.cloudDocument(JsonDevice::Document::Config);
    }
}

Simulator& simulator()
{
    static const char* const kScenario = R"({"devices": [
        {"type": 160, "mac": "02:47:53:00:00:01"}, {"type": 34, "mac": "02:47:53:00:00:02"},
        {"type": 96, "mac": "02:47:53:00:00:03", "cloudId": 1}, {"type": 106, "mac": "02:47:53:00:00:04", "cloudId": 2}]})";
    static Simulator* sim = [] {
        Scenario scenario;
        std::vector<DeviceConfig> devices;
        std::string error;
        parseScenario(kScenario, &scenario, &error);
        expandDevices(scenario.devices, {}, &devices, &error);
        Options options;
        options.quiet = true;
        options.silent = true;
        auto* made = new Simulator(options, devices, scenario.cloud);
        for (DeviceHost* host : made->cloudDevices())
            host->gateway.cloudDocument(JsonDevice::Document::Config); // made once, not per input
        return made;
    }();
    return *sim;
}

void lines(const std::string& text, bool cloud)
{
    Console console(simulator());
    CloudService service(simulator());
    CloudSession session;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (cloud)
            service.handle(line, session);
        else
            console.execute(line);
    }
    simulator().faults().clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0]) {
    case 'S': scenarioFile(text); break;
    case 'C': lines(text, false); break;
    case 'L': lines(text, true); break;
    default: break;
    }
    return 0;
}
