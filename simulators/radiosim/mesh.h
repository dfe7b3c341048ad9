#pragma once

#include "zigbee_module.h"

#include <map>
#include <utility>
#include <vector>

namespace radiosim {

class JsonObject;

// What the mesh generator makes: a coordinator (0x0000, the local module),
// routers from 0x0001 on, then end devices, placed in a square site.
struct MeshParams {
    size_t nodes = 100; // the coordinator included
    uint64_t seed = 1;
    WorkType workType = WorkType::QorMesh; // QorMesh or QORNET
    uint8_t channel = 20;
    uint16_t panId = 0x1A2B;
    unsigned routerPercent = 30;
};

constexpr size_t kMaxMeshNodes = 4000;
// A neighbour table holds at most this many entries, and a router at most
// kMaxChildren end devices, as in a real stack (a report could carry 255).
constexpr size_t kMaxMeshNeighbours = 32;
constexpr size_t kMaxChildren = 16;

// A generated mesh and what was changed in it by hand since.
struct MeshPlan {
    MeshParams params;
    // (reporting node, neighbour) -> LQI set by hand; 0 takes the link away.
    std::map<std::pair<uint16_t, uint16_t>, uint8_t> lqiOverrides;
};

// Scenario key "mesh": {"nodes", "workType", "channel", "panId", "routerPercent"};
// the seed is the network's.
MeshParams readMeshParams(JsonObject& obj, uint64_t seed);
Json::Value meshParamsJson(const MeshParams& params);

// Places the nodes so that every one of them reaches the coordinator, and links them.
std::vector<ZigbeeModule> generateMesh(const MeshParams& params);

// Rebuilds neighbour tables, parents and (QORNET) the coordinator's routes from
// the nodes' places: the LQI falls with distance, with a fixed random part per
// link. Nodes that are not present take no part; nodes cut off keep no parent.
void relinkMesh(std::vector<ZigbeeModule>& modules, const MeshPlan& plan);

} // namespace radiosim
