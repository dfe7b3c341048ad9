// Neighbour tables, parents and routes of a generated mesh, from the places of its nodes.
#include "mesh.h"
#include "mesh_radio.h"
#include "propagation.h"
#include "random.h"

#include <algorithm>
#include <map>
#include <queue>

namespace radiosim {

namespace {

// Routes longer than this are left out of the coordinator's table by fillRoutes.
constexpr size_t kMaxRouteHops = 20; // what a route reply carries

using Link = std::pair<size_t, uint8_t>; // other module's index, LQI heard

// Dereferences position, so callers pass only modules that have one.
Station stationOf(const ZigbeeModule& m)
{
    return { m.address(), *m.position };
}

// The network as the radios make it: indices into the module list.
class MeshGraph {
public:
    // The steps run in this order because each needs the one before it. Hop counts need router
    // links, router parents need hop counts, and end devices join only routers that reach the
    // coordinator.
    MeshGraph(const std::vector<ZigbeeModule>& modules, uint64_t seed)
        : m_modules(modules)
        , m_seed(seed)
        , m_links(modules.size())
        , m_hops(modules.size(), -1)
        , m_parent(modules.size())
        , m_children(modules.size())
    {
        for (size_t i = 0; i < modules.size(); ++i) {
            // Modules switched off or without a place take no part; the coordinator is filed with
            // the routers.
            if (modules[i].present && modules[i].position)
                (modules[i].role == kRoleEndDevice ? m_devices : m_routers).push_back(i);
        }
        linkRouters();
        countHops();
        joinRouters();
        joinDevices();
    }

    std::optional<size_t> parent(size_t i) const { return m_parent[i]; }
    std::vector<Link> table(size_t i) const;

private:
    void linkRouters();
    void countHops();
    void joinRouters();
    void joinDevices();
    uint8_t lqi(size_t from, size_t to) const
    {
        return heard(m_seed, stationOf(m_modules[from]), stationOf(m_modules[to]));
    }

    const std::vector<ZigbeeModule>& m_modules;
    uint64_t m_seed;
    std::vector<size_t> m_routers; // present routers (and the coordinator)
    std::vector<size_t> m_devices; // present end devices
    std::vector<std::vector<Link>> m_links; // between routers
    std::vector<int> m_hops; // from the coordinator through routers; -1: cut off
    std::vector<std::optional<size_t>> m_parent;
    // Children of each module by index: routers first, from joinRouters, then end devices.
    std::vector<std::vector<size_t>> m_children;
};

// Each unordered pair is tested once; a link needs both directions at kMinLinkLqi or more, and
// each side stores the LQI it hears.
void MeshGraph::linkRouters()
{
    for (size_t a = 0; a < m_routers.size(); ++a) {
        for (size_t b = a + 1; b < m_routers.size(); ++b) {
            size_t ia = m_routers[a], ib = m_routers[b];
            uint8_t la = lqi(ia, ib), lb = lqi(ib, ia);
            if (la >= kMinLinkLqi && lb >= kMinLinkLqi) {
                m_links[ia].push_back({ ib, la });
                m_links[ib].push_back({ ia, lb });
            }
        }
    }
}

// Breadth-first search from module 0 over router links, so m_hops holds the fewest hops; routers
// never reached stay at -1.
void MeshGraph::countHops()
{
    // m_routers is in index order, so its front is 0 only when module 0 is present, placed and not
    // an end device.
    if (m_routers.empty() || m_routers.front() != 0)
        return; // the coordinator is gone: nobody reaches it
    std::queue<size_t> open;
    m_hops[0] = 0;
    open.push(0);
    while (!open.empty()) {
        size_t at = open.front();
        open.pop();
        for (const auto& [next, lqi] : m_links[at]) {
            if (m_hops[next] < 0) {
                m_hops[next] = m_hops[at] + 1;
                open.push(next);
            }
        }
    }
}

// A router's parent is the neighbour one hop nearer the coordinator that it hears best.
void MeshGraph::joinRouters()
{
    for (size_t r : m_routers) {
        std::optional<Link> best;
        for (const Link& link : m_links[r]) {
            // m_hops[r] > 0 leaves out the coordinator and cut-off routers. With equal LQIs the
            // link listed first wins, because the comparison is strict.
            if (m_hops[r] > 0 && m_hops[link.first] == m_hops[r] - 1 && (!best || link.second > best->second))
                best = link;
        }
        if (best) {
            m_parent[r] = best->first;
            m_children[best->first].push_back(r);
        }
    }
}

// Devices join in address order, so when routers fill up to kMaxChildren, lower addresses get the
// better parents, whatever the order of the module list.
void MeshGraph::joinDevices()
{
    std::vector<Station> routers;
    std::vector<bool> reachable;
    for (size_t r : m_routers) {
        routers.push_back(stationOf(m_modules[r]));
        // Cut-off routers stay in the list, marked unreachable, so chooseParent's indices line up
        // with m_routers.
        reachable.push_back(m_hops[r] >= 0);
    }
    std::vector<size_t> childCount(m_routers.size(), 0);
    std::vector<size_t> devices = m_devices;
    std::sort(devices.begin(), devices.end(),
        [this](size_t a, size_t b) { return m_modules[a].address() < m_modules[b].address(); });
    for (size_t d : devices) {
        std::optional<size_t> r = chooseParent(m_seed, stationOf(m_modules[d]), routers, reachable, childCount);
        if (!r)
            continue;
        ++childCount[*r];
        // chooseParent returns a position in m_routers; this maps it back to a module index.
        m_parent[d] = m_routers[*r];
        m_children[m_routers[*r]].push_back(d);
    }
}

// Tree relatives first (parent, children), then the routers heard best, up to the table's size.
std::vector<Link> MeshGraph::table(size_t i) const
{
    std::vector<size_t> order;
    if (m_parent[i])
        order.push_back(*m_parent[i]);
    order.insert(order.end(), m_children[i].begin(), m_children[i].end());
    std::vector<Link> others = m_links[i];
    // A stable sort keeps index order among equal LQIs, so the same mesh always gives the same
    // table.
    std::stable_sort(others.begin(), others.end(), [](const Link& a, const Link& b) { return a.second > b.second; });
    for (const Link& link : others)
        order.push_back(link.first);
    std::vector<Link> entries;
    // A neighbour already listed, such as a child that is also a linked router, is skipped. The
    // stored LQI is what module i hears. An end device has no router links, so its table is just
    // its parent.
    for (size_t other : order) {
        bool listed = std::any_of(entries.begin(), entries.end(), [&](const Link& e) { return e.first == other; });
        if (!listed && entries.size() < kMaxMeshNeighbours)
            entries.push_back({ other, lqi(i, other) });
    }
    return entries;
}

// Only the reporting module's table changes; an override whose reporter address no module has is
// ignored.
void applyOverrides(std::vector<ZigbeeModule>& modules, const MeshPlan& plan)
{
    for (const auto& entry : plan.lqiOverrides) {
        uint16_t from = entry.first.first;
        auto reporter = std::find_if(
            modules.begin(), modules.end(), [from](const ZigbeeModule& m) { return m.address() == from; });
        if (reporter != modules.end())
            setNeighbour(reporter->neighbours, entry.first.second, entry.second);
    }
}

// The coordinator's table holds the way down the tree to every node it reaches.
void fillRoutes(std::vector<ZigbeeModule>& modules)
{
    // emplace keeps the first module for a repeated address.
    std::map<uint16_t, const ZigbeeModule*> byAddress;
    for (const ZigbeeModule& m : modules)
        byAddress.emplace(m.address(), &m);
    ZigbeeModule& coordinator = modules.front();
    coordinator.routes.clear();
    for (size_t i = 1; i < modules.size(); ++i) {
        std::vector<uint16_t> hops;
        const ZigbeeModule* at = &modules[i];
        // Climbs the parent chain, collecting each node but not the coordinator; the size test
        // also ends a chain that loops.
        while (at && at != &coordinator && at->parent && hops.size() <= kMaxRouteHops) {
            hops.push_back(at->address());
            auto up = byAddress.find(*at->parent);
            at = up == byAddress.end() ? nullptr : up->second;
        }
        // No route comes from a chain that stops at an unknown parent or a parentless module, or
        // that grows too long. For 7 → 3 → 0, hops is [7, 3], stored reversed as [3, 7]: first hop
        // first, target last.
        if (at == &coordinator && hops.size() <= kMaxRouteHops) {
            std::reverse(hops.begin(), hops.end());
            coordinator.routes[modules[i].address()] = std::move(hops);
        }
    }
}

} // namespace

// Beyond twice linkRange() it returns 0 without drawing noise. Otherwise the generator is seeded
// from the seed and both addresses in order, so an ordered pair always gets the same noise while
// the places stay.
uint8_t heard(uint64_t seed, const Station& a, const Station& b)
{
    double metres = distance(a.place, b.place);
    if (metres > 2 * linkRange())
        return 0; // out of reach whatever the random part
    Random random(mixSeed(seed, a.address, b.address));
    return lqiFromRssi(rssiAtDistance(metres) + kLinkNoiseDb * random.normal());
}

bool linked(uint64_t seed, const Station& a, const Station& b)
{
    // Both directions must reach kMinLinkLqi, since each direction has its own random part.
    return heard(seed, a, b) >= kMinLinkLqi && heard(seed, b, a) >= kMinLinkLqi;
}

// Strict > keeps the lowest index among equal LQIs; the result is empty when no router passes
// every test.
std::optional<size_t> chooseParent(uint64_t seed, const Station& device, const std::vector<Station>& routers,
    const std::vector<bool>& reachable, const std::vector<size_t>& children)
{
    std::optional<size_t> best;
    uint8_t bestLqi = 0;
    for (size_t r = 0; r < routers.size(); ++r) {
        if (!reachable[r] || children[r] >= kMaxChildren || !linked(seed, device, routers[r]))
            continue;
        uint8_t lqi = heard(seed, device, routers[r]);
        if (!best || lqi > bestLqi) {
            best = r;
            bestLqi = lqi;
        }
    }
    return best;
}

// Every table is computed before any module changes. Modules switched off or without a place end
// with an empty table and no parent.
void relinkMesh(std::vector<ZigbeeModule>& modules, const MeshPlan& plan)
{
    MeshGraph graph(modules, plan.params.seed);
    std::vector<std::vector<Link>> tables(modules.size());
    for (size_t i = 0; i < modules.size(); ++i) {
        if (modules[i].present && modules[i].position)
            tables[i] = graph.table(i);
    }
    for (size_t i = 0; i < modules.size(); ++i) {
        ZigbeeModule& m = modules[i];
        m.neighbours.clear();
        for (const auto& [other, lqi] : tables[i])
            m.neighbours.push_back({ modules[other].address(), lqi });
        m.parent = graph.parent(i) ? std::optional(modules[*graph.parent(i)].address()) : std::nullopt;
    }
    applyOverrides(modules, plan);
    // front() is the coordinator, so modules must not be empty; only a QORNET coordinator gets
    // routes.
    if (modules.front().workType == WorkType::Qornet)
        fillRoutes(modules);
}

} // namespace radiosim
