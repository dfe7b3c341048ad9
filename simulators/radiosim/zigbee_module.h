#pragma once

#include "air_node.h"
#include "bytes.h"
#include "zigbee_layout.h"

#include <json/value.h>

#include <array>
#include <deque>
#include <map>
#include <vector>

namespace radiosim {

class JsonObject;

// Topology node kinds as carried in a node report.
constexpr uint8_t kRoleEndDevice = 0;
constexpr uint8_t kRoleRouter = 1;
constexpr uint8_t kRoleCoordinator = 2;

// What a module has room for (each list's reply must fit the reader's buffer).
constexpr size_t kMaxGroups = 16;
constexpr size_t kMaxBlacklist = 32;
constexpr size_t kMaxWhitelist = 256;

struct Neighbour {
    uint16_t address = 0;
    uint8_t lqi = 0;
};

struct BlacklistEntry {
    uint16_t panId = 0;
    uint16_t channelMask = 0;
};

using Key = std::array<uint8_t, 16>;
using Mac = std::array<uint8_t, 8>;

// Everything a factory reset brings back: what the scenario describes.
struct ZigbeeSettings {
    WorkType workType = WorkType::QorMesh;
    bool variant = false; // SwiftBee reporting type code 3
    uint8_t role = kRoleRouter;
    uint8_t marker = 0x55;
    uint16_t firmware = 0x0100;
    Bytes body; // the configuration, laid out as in the reply (see zigbee_layout.h)
    bool passwordEnabled = false;
    std::map<uint8_t, Key> keys;
    std::vector<uint16_t> groups;
    bool blacklistEnabled = false;
    std::vector<BlacklistEntry> blacklist;
    bool whitelistEnabled = false;
    std::vector<Mac> whitelist;
    std::map<uint16_t, std::vector<uint16_t>> routes; // target -> hops
    std::array<int8_t, 2> rssi = { -50, -52 };
    uint8_t adHocEnable = 0;
    uint8_t adHocOption = 0;
    std::vector<Neighbour> neighbours;
    Bytes backupImage;
};

struct ZigbeeModule : ZigbeeSettings, AirNode {
    ZigbeeSettings factory;
    std::optional<uint16_t> parent; // the node it joined the network through (generated meshes)
    bool loggedIn = false;
    std::optional<Bytes> firmwareImage;
    bool upgradeMode = false; // QorMesh: F1 was accepted, F2 may follow

    uint32_t number(const char* name) const;
    void setNumber(const char* name, uint32_t value);
    std::string text(const char* name) const;
    void setText(const char* name, const std::string& value);

    uint16_t address() const { return static_cast<uint16_t>(number(field::kAddress)); }
    uint8_t channel() const { return static_cast<uint8_t>(number(field::kChannel)); }
    uint16_t panId() const { return static_cast<uint16_t>(number(field::kPanId)); }
    uint16_t typeCode() const;
    // Password protection is on and nobody logged in: changes are refused.
    bool locked() const { return passwordEnabled && !loggedIn; }
};

// Sets the LQI of a neighbour table's entry, adding it if needed; LQI 0 removes it.
void setNeighbour(std::vector<Neighbour>& table, uint16_t address, uint8_t lqi);

// Reads a module from the scenario (`local` only decides the defaults).
ZigbeeModule readZigbeeModule(
    const Json::Value& value, const std::string& path, bool local, const RadioSettings& radio = {});
// Changes the given keys of a module (the `set` command); other values stay.
void changeZigbeeModule(ZigbeeModule& module, const Json::Value& value, const std::string& path);
Json::Value zigbeeModuleState(const ZigbeeModule& module);

} // namespace radiosim
