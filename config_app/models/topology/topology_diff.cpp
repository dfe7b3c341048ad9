#include "topology/topology_diff.h"

#include <cstdlib>
#include <map>

namespace {

struct Summary {
    std::map<uint16_t, uint8_t> nodes; // address -> type
    std::map<std::pair<uint16_t, uint16_t>, uint8_t> links; // (from, to) -> LQI
};

// Everything a scan mentions: a node's own report names its type; a node only
// heard as a neighbour takes the neighbour's type.
Summary summarise(const TopologyScan& scan)
{
    Summary s;
    for (const ScanNode& node : scan)
        s.nodes.emplace(node.addr, node.type);
    for (const ScanNode& node : scan) {
        for (const ScanNeighbour& n : node.neighbours) {
            s.nodes.emplace(n.addr, n.type);
            if (n.addr != node.addr) // a node hearing itself is no link
                s.links.emplace(std::pair(n.addr, node.addr), n.lqi);
        }
    }
    return s;
}

} // namespace

ScanDiff diffScans(const TopologyScan& before, const TopologyScan& after, int lqiTolerance)
{
    const Summary a = summarise(before), b = summarise(after);
    ScanDiff diff;
    for (auto [addr, type] : b.nodes)
        if (!a.nodes.count(addr))
            diff.addedNodes.push_back({ addr, type });
    for (auto [addr, type] : a.nodes)
        if (!b.nodes.count(addr))
            diff.lostNodes.push_back({ addr, type });
    for (auto [key, lqi] : b.links) {
        auto old = a.links.find(key);
        if (old == a.links.end())
            diff.addedLinks.push_back({ key.first, key.second, -1, lqi });
        else if (std::abs(int(lqi) - int(old->second)) > lqiTolerance)
            diff.changedLinks.push_back({ key.first, key.second, old->second, lqi });
    }
    for (auto [key, lqi] : a.links)
        if (!b.links.count(key))
            diff.lostLinks.push_back({ key.first, key.second, lqi, -1 });
    return diff;
}
