// gatewaysim: plays the maker's Ethernet gateways and serial-Ethernet converters
// on loopback addresses so that LanSetup and RadioDesk run without hardware.
#include "options.h"
#include "scenario.h"
#include "simulator.h"

#include <csignal>
#include <cstdio>
#include <exception>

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
    try {
        std::vector<DeviceConfig> entries = defaultScenario();
        std::vector<DeviceConfig> devices;
        if ((!options.scenario.empty() && !loadScenario(options.scenario, &entries, &error))
            || !expandDevices(entries, { options.count, options.firstIp, options.anyAddress }, &devices, &error)) {
            std::fprintf(stderr, "gatewaysim: %s\n", error.c_str());
            return 2;
        }
        Simulator simulator(options, devices);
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
