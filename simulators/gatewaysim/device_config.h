#pragma once

#include "family.h"

#include <json/value.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gatewaysim {

using MacAddress = std::array<uint8_t, 6>;

// Bytes laid over a page after the defaults, from the scenario.
struct Patch {
    uint8_t page = 0;
    size_t offset = 0;
    std::vector<uint8_t> bytes;
};

// One simulated device as the scenario describes it.
struct DeviceConfig {
    const Family* family = nullptr;
    std::string name;
    MacAddress mac {};
    std::string ip; // reported address; empty = next address from --first-ip
    std::string netmask = "255.0.0.0";
    std::string gateway = "127.0.0.1";
    std::string dns = "127.0.0.1";
    std::string password = "123456";
    uint8_t ipMode = 0;
    uint16_t configPort = 4196;
    std::string firmware; // stream families: "V%d.%02d"
    bool jsonReply = false;
    std::string hardware = "V1.0";
    std::string serial;
    std::string cloudSerial;
    std::vector<Patch> patches;
    // CAN FD gateways: laid over the family's documents; the cloud service's
    // device id and the model it lists (a cloud device when the id is set).
    Json::Value document;
    Json::Value baseDocument;
    std::optional<uint32_t> cloudId;
    std::string cloudModel;
};

std::string macText(const MacAddress& mac);
bool parseMac(const std::string& text, MacAddress* mac);

} // namespace gatewaysim
