#pragma once

#include <cstdint>
#include <vector>

#include "hub/hub_event.h"

// The neighbour topology of the network.

// Node types: 0 terminal, 1 router, 2 coordinator.
struct TopologyNeighbourInfo {
    uint16_t addr = 0;
    uint8_t type = 0;
    uint8_t lqi = 0;
};

struct TopologyNodeInfo {
    uint16_t addr = 0;
    uint8_t type = 0;
    std::vector<TopologyNeighbourInfo> neighbours;
};

constexpr int MSG_TOPOLOGY_BY_ADDR = 1365;
constexpr int MSG_TOPOLOGY_BROADCAST = 1366;
constexpr int MSG_TOPOLOGY_STOP = 1367;
constexpr int MSG_TOPOLOGY_RESULT = 1368;

// The node address (16 bits) and the time-out in ms.
template <> struct EventTraits<MSG_TOPOLOGY_BY_ADDR> : EventArgs<const int, const int> {
};
// The idle time-out in ms.
template <> struct EventTraits<MSG_TOPOLOGY_BROADCAST> : EventArgs<const int> {
};
template <> struct EventTraits<MSG_TOPOLOGY_STOP> : EventArgs<> {
};
template <> struct EventTraits<MSG_TOPOLOGY_RESULT> : EventArgs<const std::vector<TopologyNodeInfo>> {
};
