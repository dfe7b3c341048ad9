// The air between the local module and the remote ones: routes through the
// neighbour links, losses, delays and signal readings, and data sent in the
// clear (transparent mode) to the destination.
#include "zigbee_responder.h"

#include <algorithm>
#include <queue>

namespace radiosim {

namespace {

constexpr size_t kMaxHops = 20; // what a route reply carries

} // namespace

std::vector<uint16_t> ZigbeeResponder::RouteTree::path(uint16_t target) const
{
    std::vector<uint16_t> hops;
    if (!cameFrom.count(target) || target == start)
        return hops;
    for (uint16_t at = target; at != start; at = cameFrom.at(at))
        hops.push_back(at);
    std::reverse(hops.begin(), hops.end());
    if (hops.size() > kMaxHops)
        hops.clear();
    return hops;
}

ZigbeeResponder::RouteTree ZigbeeResponder::routeTree() const
{
    RouteTree tree;
    for (const ZigbeeModule& node : m_modules) {
        if (isLocal(node) || (node.present && node.channel() == m_currentChannel))
            tree.nodes.emplace(node.address(), &node);
    }
    std::map<uint16_t, std::vector<uint16_t>> links;
    for (const ZigbeeModule& node : m_modules) {
        if (tree.nodes.count(node.address()) == 0 || tree.nodes.at(node.address()) != &node)
            continue;
        for (const auto& n : node.neighbours) {
            links[node.address()].push_back(n.address);
            links[n.address].push_back(node.address());
        }
    }
    tree.start = local().address();
    tree.cameFrom[tree.start] = tree.start;
    std::queue<uint16_t> open;
    open.push(tree.start);
    while (!open.empty()) {
        uint16_t at = open.front();
        open.pop();
        for (uint16_t next : links[at]) {
            if (tree.cameFrom.count(next) || !tree.nodes.count(next))
                continue;
            tree.cameFrom[next] = at;
            open.push(next);
        }
    }
    return tree;
}

// The route matters for the distances of its hops and for the time per hop.
bool ZigbeeResponder::needsPath(const ZigbeeModule& target) const
{
    return (local().position && target.position) || target.radio.settings.hopMs > 0;
}

RadioPath ZigbeeResponder::pathTo(const RouteTree* tree, const ZigbeeModule& target) const
{
    RadioPath path;
    if (!tree)
        return path;
    std::vector<uint16_t> route = tree->path(target.address());
    path.routed = !route.empty();
    if (route.empty())
        route.push_back(target.address()); // no neighbour links: straight through the air
    path.hops = route.size();
    const ZigbeeModule* from = &local();
    for (uint16_t address : route) {
        auto it = tree->nodes.find(address);
        const ZigbeeModule* to = it == tree->nodes.end() ? nullptr : it->second;
        if (!from->position || !to || !to->position) {
            path.hopMetres.clear();
            break;
        }
        path.hopMetres.push_back(distance(*from->position, *to->position));
        from = to;
    }
    return path;
}

RadioPath ZigbeeResponder::pathTo(const ZigbeeModule& target) const
{
    std::optional<RouteTree> tree;
    return pathTo(tree, target);
}

RadioPath ZigbeeResponder::pathTo(std::optional<RouteTree>& tree, const ZigbeeModule& target) const
{
    if (!needsPath(target))
        return {};
    if (!tree)
        tree = routeTree();
    return pathTo(&*tree, target);
}

// Remote modules are read through the air; which = 0 the local module's view, 1 the remote's.
int ZigbeeResponder::remoteRssi(ZigbeeModule& target, size_t which)
{
    if (isLocal(target))
        return target.rssi[which];
    return target.radio.rssi(pathTo(target), target.rssi[which], m_now);
}

std::vector<ZigbeeModule*> ZigbeeResponder::answering(std::vector<ZigbeeModule*> modules, const std::string& what)
{
    std::optional<RouteTree> tree;
    std::vector<ZigbeeModule*> kept;
    for (ZigbeeModule* m : modules) {
        if (isLocal(*m)
            || airExchange(*m, m->address(), pathTo(tree, *m), true, what).fate == RadioLink::Fate::Answered)
            kept.push_back(m);
    }
    return kept;
}

// Bytes that are no command go to the destination: the temporary one, or the
// configured one. Only data for a temporary destination (as a range test sets
// it) come back from a module with a loopback, so that stray bytes, such as
// the end of a file transfer, never come back as an echo.
Response ZigbeeResponder::transparentData(const Bytes& data)
{
    uint16_t destination = m_tempDestination.value_or(static_cast<uint16_t>(local().number("destAddr")));
    ZigbeeModule* target = reachable(destination);
    if (destination == kBroadcastAddress) {
        std::optional<RouteTree> tree;
        broadcastData(onCurrentChannel(false), data, [&](const ZigbeeModule& m) { return pathTo(tree, m); });
        return Response::none();
    }
    if (target && isLocal(*target))
        target = nullptr;
    return deliverData(
        target, destination, target ? pathTo(*target) : RadioPath {}, data, m_tempDestination.has_value());
}

} // namespace radiosim
