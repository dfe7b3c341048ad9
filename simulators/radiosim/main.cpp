// radiosim: a virtual module network served on a pseudo-terminal, TCP or UDP.
#include "json_object.h"
#include "options.h"
#include "simulator.h"

#include <cstdio>
#include <iostream>

using namespace radiosim;

namespace {

// A scenario file wins over a mesh size, which wins over the built-in scenario of the chosen
// family (Zigbee when none is given); the overrides apply in every case.
std::unique_ptr<Responder> buildNetwork(const Options& options)
{
    if (!options.scenarioPath.empty())
        return loadScenarioFile(options.scenarioPath, options.overrides);
    if (options.meshNodes)
        return makeResponder(meshScenario(options.meshNodes, options.meshType), options.overrides);
    Family family = options.family.value_or(Family::Zigbee);
    return makeResponder(parseJson(defaultScenario(family), "built-in scenario"), options.overrides);
}

// Pty, like any kind not returned from the switch, ends as a pseudo-terminal at ptyPath.
std::unique_ptr<Link> openLink(const Options& options, std::string* error)
{
    switch (options.link) {
    case Options::LinkKind::Tcp: return openTcpLink(options.tcpPort, error);
    case Options::LinkKind::Udp: return openUdpLink(options.udpGroup, options.udpPort, error);
    case Options::LinkKind::Pty: break;
    }
    return openPtyLink(options.ptyPath, error);
}

} // namespace

int main(int argc, char** argv)
{
    blockStopSignals();
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, &options, &error)) {
        std::cerr << "radiosim: " << error << "\n";
        return 2;
    }
    if (options.help) {
        std::fputs(helpText(), stdout);
        return 0;
    }
    // Every --fault text is checked before the network is built; the first bad one stops with exit
    // code 2.
    FaultPlan faults;
    for (const auto& text : options.faults) {
        if (!faults.add(text, &error)) {
            std::cerr << "radiosim: --fault " << text << ": " << error << "\n";
            return 2;
        }
    }
    std::unique_ptr<Responder> network;
    try {
        network = buildNetwork(options);
    } catch (const std::exception& e) {
        // Any scenario the simulator cannot take is a bad scenario, never a crash.
        std::cerr << "radiosim: " << e.what() << "\n";
        return 2;
    }
    // Opened only after the scenario is accepted, so a bad scenario never creates a
    // pseudo-terminal, symbolic link or socket; a link failure exits with 1, unlike the 2 for bad
    // input.
    std::unique_ptr<Link> link = openLink(options, &error);
    if (!link) {
        std::cerr << "radiosim: " << error << "\n";
        return 1;
    }
    SimulatorOptions simulatorOptions;
    simulatorOptions.quiet = options.quiet;
    simulatorOptions.latencyMs = options.latencyMs;
    // The simulator takes ownership of link, network and faults, and its run result becomes the
    // exit code.
    Simulator simulator(std::move(link), std::move(network), std::move(faults), simulatorOptions);
    return simulator.run();
}
