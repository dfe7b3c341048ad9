#pragma once

#include "air_node.h"
#include "config_fields.h"

#include <json/value.h>

#include <optional>
#include <span>

namespace radiosim {

// Everything a factory reset brings back: what the scenario describes.
struct BlockSettings {
    Bytes block; // the configuration bytes, laid out by the family's field table
    bool passwordEnabled = false;
    bool recvWithSource = false; // received data carry the source address
    bool sendWithDest = false; // sent data carry the destination address
    uint8_t adHocEnable = 0;
    uint8_t adHocOption = 0;
    int16_t rssi = -60;
};

// A LoRa or TRM57x module: one block of configuration bytes described by a
// field table (which must name "address", "channel" and "airRate").
struct BlockModule : BlockSettings, AirNode {
    std::span<const FieldDef> fields;
    BlockSettings factory;
    bool loggedIn = false;
    bool upgradePrepared = false;
    std::optional<Bytes> firmwareImage;

    uint32_t number(const char* name) const;
    void setNumber(const char* name, uint32_t value);
    std::string text(const char* name) const;
    uint16_t address() const { return static_cast<uint16_t>(number("address")); }
    uint16_t channel() const { return static_cast<uint16_t>(number("channel")); }
    uint8_t airRate() const { return static_cast<uint8_t>(number("airRate")); }
    bool locked() const { return passwordEnabled && !loggedIn; }
};

// Reads a module: the family's `defaults` first, then the scenario's values.
BlockModule readBlockModule(const Json::Value& value, const std::string& path, std::span<const FieldDef> fields,
    size_t blockSize, const Json::Value& defaults, const RadioSettings& radio);
void changeBlockModule(BlockModule& module, const Json::Value& value, const std::string& path);
Json::Value blockModuleState(const BlockModule& module);

} // namespace radiosim
