#include "air_node.h"

#include "json_object.h"

#include <cmath>

namespace radiosim {

namespace {

constexpr double kSiteLimit = 1e7; // metres: far more than any radio reaches

} // namespace

double distance(const Position& a, const Position& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

void readAirNode(JsonObject& obj, AirNode& node)
{
    if (const Json::Value& position = obj.take("position"); !position.isNull()) {
        if (!position.isArray() || position.size() != 2)
            throw ScenarioError(obj.where("position") + ": [x, y] in metres is expected");
        node.position = Position { jsonReal(position[0], obj.where("position"), -kSiteLimit, kSiteLimit),
            jsonReal(position[1], obj.where("position"), -kSiteLimit, kSiteLimit) };
    }
    node.present = obj.flag("present", node.present);
}

void addAirNodeState(const AirNode& node, Json::Value& state)
{
    state["present"] = node.present;
    if (node.position) {
        // Centimetres are plenty, and keep the state line short.
        state["position"].append(std::round(node.position->x * 100) / 100);
        state["position"].append(std::round(node.position->y * 100) / 100);
    } else {
        state["position"] = Json::Value();
    }
}

} // namespace radiosim
