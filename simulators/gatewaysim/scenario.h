#pragma once

#include "device_config.h"

#include <string>
#include <vector>

namespace gatewaysim {

// The account of the simulated cloud service that devices with a cloud id are
// reached through.
struct CloudAccount {
    std::string user = "engineer";
    std::string password = "cloud-2468";
    uint16_t port = 8900;
};

struct Scenario {
    std::vector<DeviceConfig> devices;
    CloudAccount cloud;
};

// Reads a scenario file (JSON, see README.md). False with `error` set when the
// file or any value in it is wrong.
bool loadScenario(const std::string& path, Scenario* scenario, std::string* error);
bool parseScenario(const std::string& text, Scenario* scenario, std::string* error);

// One device of each family the stream protocol covers.
Scenario defaultScenario();

struct ExpandOptions {
    int count = 0; // 0 = as many as the scenario lists
    std::string firstIp = "127.0.0.2";
    bool anyAddress = false;
};

// Turns the scenario's entries into the devices to play: cycles them up to the
// count, gives every device its own address, MAC and name, and checks the result.
bool expandDevices(const std::vector<DeviceConfig>& entries, const ExpandOptions& options,
    std::vector<DeviceConfig>* devices, std::string* error);

} // namespace gatewaysim
