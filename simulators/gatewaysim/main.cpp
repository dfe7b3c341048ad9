// gatewaysim: plays the maker's Ethernet gateways and serial-Ethernet converters
// on loopback addresses so that LanSetup and RadioDesk run without hardware.
#include "options.h"
#include "scenario.h"
#include "simulator.h"

#include <csignal>
#include <cstdio>
#include <exception>

namespace {

// Everything wrong with the scenario or the devices it makes is a bad
// scenario (status 2), whatever part of the reading found it.
bool readScenario(const gatewaysim::Options& options, gatewaysim::Scenario* scenario,
    std::vector<gatewaysim::DeviceConfig>* devices, std::string* error)
{
    using namespace gatewaysim;
    try {
        *scenario = defaultScenario();
        if (!options.scenario.empty() && !loadScenario(options.scenario, scenario, error))
            return false;
        return expandDevices(scenario->devices, { options.count, options.firstIp, options.anyAddress }, devices, error);
    } catch (const std::exception& e) {
        *error = (options.scenario.empty() ? std::string("scenario") : options.scenario) + ": " + e.what();
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    using namespace gatewaysim;
    std::signal(SIGPIPE, SIG_IGN);
    Options options;
    std::string error;
    switch (parseOptions(argc, argv, &options, &error)) {
    case ParseResult::Help: std::fputs(usageText().c_str(), stdout); return 0;
    case ParseResult::Error: std::fprintf(stderr, "gatewaysim: %s\n%s", error.c_str(), usageText().c_str()); return 2;
    case ParseResult::Run: break;
    }
    Scenario scenario;
    std::vector<DeviceConfig> devices;
    if (!readScenario(options, &scenario, &devices, &error)) {
        std::fprintf(stderr, "gatewaysim: %s\n", error.c_str());
        return 2;
    }
    try {
        Simulator simulator(options, devices, scenario.cloud);
        if (!simulator.start(&error)) {
            std::fprintf(stderr, "gatewaysim: %s\n", error.c_str());
            return 1;
        }
        return simulator.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gatewaysim: %s\n", e.what());
        return 1;
    }
}
