#pragma once

#include "topology/topology_scan.h"

#include <cstdint>
#include <vector>

// What changed between two scans of the same network. Nodes are told apart
// by their short address; a link is a directed report ("to" heard "from").
// When a scan reports a pair twice, its first report counts.
struct NodeChange {
    uint16_t addr = 0;
    uint8_t type = 0; // as the scan that has the node reported it
    bool operator==(const NodeChange&) const = default;
};

struct LinkChange {
    uint16_t from = 0;
    uint16_t to = 0;
    int lqiBefore = -1; // -1: not in the earlier scan
    int lqiAfter = -1; // -1: not in the later scan
    bool operator==(const LinkChange&) const = default;
};

struct ScanDiff {
    std::vector<NodeChange> addedNodes, lostNodes;
    std::vector<LinkChange> addedLinks, lostLinks, changedLinks;

    bool empty() const
    {
        return addedNodes.empty() && lostNodes.empty() && addedLinks.empty() && lostLinks.empty()
            && changedLinks.empty();
    }
};

// Links whose LQI moved by no more than `lqiTolerance` count as unchanged (LQI
// wanders by a few steps between two reads of the same link). Lists come in
// address order.
ScanDiff diffScans(const TopologyScan& before, const TopologyScan& after, int lqiTolerance = 0);
