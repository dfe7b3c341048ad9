#pragma once

#include "topology/topology_scan.h"

#include <utility>
#include <vector>

// A node's report with neighbours {address, LQI}; neighbour types follow the
// device controller's rule (2 for 0x0000, else 1).
inline ScanNode node(uint16_t addr, uint8_t type, std::vector<std::pair<uint16_t, uint8_t>> neighbours = {})
{
    ScanNode n { addr, type, 0, {} };
    for (auto [a, lqi] : neighbours)
        n.neighbours.push_back({ a, static_cast<uint8_t>(a == 0 ? 2 : 1), lqi });
    return n;
}
