#pragma once

#include <json/value.h>

#include <optional>

namespace radiosim {

class JsonObject;

// A place on the site, in metres.
struct Position {
    double x = 0;
    double y = 0;
};

double distance(const Position& a, const Position& b);

// What every simulated module is as a radio station, whatever its family.
struct AirNode {
    std::optional<Position> position;
    bool present = true; // false: switched off or carried out of reach
};

// Scenario keys "position" ([x, y] in metres) and "present".
void readAirNode(JsonObject& obj, AirNode& node);
void addAirNodeState(const AirNode& node, Json::Value& state);

} // namespace radiosim
