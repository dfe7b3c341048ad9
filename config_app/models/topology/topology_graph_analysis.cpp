// The graph's route to the coordinator, comparison marks and layout runs.
#include "topology/topology_graph.h"

#include "topology/layout_engine.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace {

// The cost cap, also given to an LQI of 0, where 1 / p^4 would divide by zero.
constexpr int kMaxLinkCost = 7;

// ZigBee link cost: 1 / p^4 rounded, at most 7, with the delivery
// probability p read from the LQI.
int linkCost(uint8_t lqi)
{
    if (lqi == 0)
        return kMaxLinkCost;
    // Example: LQI 200 gives p of about 0.784 and 1 / p^4 of about 2.64, so cost 3. LQI 128 gives
    // about 15.8, capped to 7. LQI 255 gives 1.
    const double p = lqi / 255.0;
    return std::min(kMaxLinkCost, static_cast<int>(std::lround(1.0 / std::pow(p, 4))));
}

using CostedLinks = std::vector<std::vector<std::pair<int, int>>>; // per node: (neighbour, cost)

// A link costs what its worse reported direction costs.
CostedLinks costedLinks(size_t nodeCount, const std::vector<TopologyEdge>& edges)
{
    std::map<std::pair<int, int>, int> cost;
    for (const TopologyEdge& e : edges) {
        // Both directions share one key, smaller index first. The map's default of 0 is raised to
        // the highest cost seen, so a link heard only one way costs what that report gives.
        int& c = cost[{ std::min(e.from, e.to), std::max(e.from, e.to) }];
        c = std::max(c, linkCost(e.lqi));
    }
    CostedLinks links(nodeCount);
    // Each merged link is listed under both ends, making the graph undirected for the search.
    for (auto [pair, c] : cost) {
        links[static_cast<size_t>(pair.first)].emplace_back(pair.second, c);
        links[static_cast<size_t>(pair.second)].emplace_back(pair.first, c);
    }
    return links;
}

// Cheapest paths from `root`, ordered by (cost, hops): for each node, the next
// node on its way to the root (-1: none).
std::vector<int> cheapestPaths(const CostedLinks& links, int root)
{
    using Key = std::pair<int, int>;
    // Dijkstra with (cost, hops) keys compared as pairs, so fewer hops win among equal costs. The
    // min-heap pops the smallest key first.
    std::vector<Key> best(links.size(), { INT32_MAX, INT32_MAX });
    std::vector<int> next(links.size(), -1);
    std::priority_queue<std::pair<Key, int>, std::vector<std::pair<Key, int>>, std::greater<>> queue;
    best[static_cast<size_t>(root)] = { 0, 0 };
    queue.push({ { 0, 0 }, root });
    while (!queue.empty()) {
        const auto [key, v] = queue.top();
        queue.pop();
        // Skips queue entries that became stale when a better key for v was pushed later.
        if (key > best[static_cast<size_t>(v)])
            continue;
        for (auto [w, c] : links[static_cast<size_t>(v)]) {
            const Key reached { key.first + c, key.second + 1 };
            if (reached < best[static_cast<size_t>(w)]) {
                best[static_cast<size_t>(w)] = reached;
                // next points from w back toward the root. Unreached nodes, and the root itself,
                // keep -1.
                next[static_cast<size_t>(w)] = v;
                queue.push({ reached, w });
            }
        }
    }
    return next;
}

} // namespace

std::vector<int> CTopologyGraphModel::routeToCoordinator(int index) const
{
    // Only the first Coordinator in node order serves as the root.
    auto coordinator = std::find_if(
        m_nodes.begin(), m_nodes.end(), [](const CTopologyNode& node) { return node.kind == NodeKind::Coordinator; });
    if (index < 0 || index >= static_cast<int>(m_nodes.size()) || coordinator == m_nodes.end())
        return {};
    const int root = static_cast<int>(coordinator - m_nodes.begin());
    const std::vector<int> next = cheapestPaths(costedLinks(m_nodes.size(), m_edges), root);
    // The root also has next -1, but it is its own one-node route.
    if (index != root && next[static_cast<size_t>(index)] < 0)
        return {};
    std::vector<int> route { index };
    // This ends at the root because each step goes to a node reached with one hop fewer.
    while (route.back() != root)
        route.push_back(next[static_cast<size_t>(route.back())]);
    return route;
}

bool CTopologyGraphModel::highlightRoute(uint16_t address)
{
    const int index = findNode(address);
    // An unknown address gives index -1, so the route is empty and nothing changes.
    std::vector<int> route = routeToCoordinator(index);
    if (route.empty())
        return false;
    // highlightNode resets scales and clears m_route, so m_route is stored only at the end. Its
    // neighbour reveal is then overridden by dimming everything except the route.
    highlightNode(index, HighlightMode::Dim);
    for (CTopologyNode& node : m_nodes)
        node.dimmed = true;
    for (TopologyEdge& edge : m_edges)
        edge.dimmed = true;
    for (size_t i = 0; i < route.size(); ++i) {
        m_nodes[static_cast<size_t>(route[i])].dimmed = false;
        if (i + 1 == route.size())
            continue;
        // Either direction, or both, may be stored, so both are looked up.
        for (int e : { findEdge(route[i], route[i + 1]), findEdge(route[i + 1], route[i]) })
            if (e >= 0)
                m_edges[static_cast<size_t>(e)].dimmed = false;
    }
    m_route = std::move(route);
    return true;
}

// ---- comparison -------------------------------------------------------------------------

void CTopologyGraphModel::clearMarks()
{
    for (CTopologyNode& node : m_nodes)
        node.mark = DiffMark::None;
    for (TopologyEdge& edge : m_edges) {
        edge.mark = DiffMark::None;
        edge.lqiBefore = -1;
    }
}

void CTopologyGraphModel::markDifferences(const ScanDiff& diff, const NodePositions* saved)
{
    // Old marks are cleared first so that only this comparison shows.
    clearMarks();
    const size_t before = m_nodes.size();
    // An unknown type code falls back to a guess from the address. The node is added as not
    // reported, so a later scan's own report can still set its kind.
    auto nodeFor = [&](uint16_t addr, uint8_t type) {
        const auto kind = nodeKindFromCode(type).value_or(addr == 0 ? NodeKind::Coordinator : NodeKind::Router);
        return addNode(kind, addr, 0, false);
    };
    auto guessedType
        = [](uint16_t addr) { return static_cast<uint8_t>(addr == 0 ? NodeKind::Coordinator : NodeKind::Router); };
    for (const NodeChange& change : diff.addedNodes)
        if (const int i = findNode(change.addr); i >= 0)
            m_nodes[static_cast<size_t>(i)].mark = DiffMark::Added;
    for (const NodeChange& change : diff.lostNodes)
        m_nodes[static_cast<size_t>(nodeFor(change.addr, change.type))].mark = DiffMark::Lost;
    for (const LinkChange& change : diff.addedLinks)
        if (const int e = findEdge(findNode(change.from), findNode(change.to)); e >= 0)
            m_edges[static_cast<size_t>(e)].mark = DiffMark::Added;
    for (const LinkChange& change : diff.lostLinks) {
        const int from = nodeFor(change.from, guessedType(change.from));
        const int to = nodeFor(change.to, guessedType(change.to));
        int e = findEdge(from, to);
        // A lost link missing from the graph is recreated with its earlier LQI, clamped to 0..255,
        // so that it can be drawn as lost.
        if (e < 0)
            e = addEdge(from, to, static_cast<uint8_t>(std::clamp(change.lqiBefore, 0, 255)));
        m_edges[static_cast<size_t>(e)].mark = DiffMark::Lost;
        m_edges[static_cast<size_t>(e)].lqiBefore = change.lqiBefore;
    }
    for (const LinkChange& change : diff.changedLinks) {
        if (const int e = findEdge(findNode(change.from), findNode(change.to)); e >= 0) {
            TopologyEdge& edge = m_edges[static_cast<size_t>(e)];
            edge.mark = DiffMark::Changed;
            edge.lqiBefore = change.lqiBefore;
            // The edge takes the new LQI; lqiBefore keeps the earlier one.
            edge.lqi = static_cast<uint8_t>(std::clamp(change.lqiAfter, 0, 255));
        }
    }
    // Nodes created for lost items get saved or random places, as new scan nodes do.
    placeNewNodes(before, saved);
}

// ---- layout -----------------------------------------------------------------------------

void CTopologyGraphModel::startLayout()
{
    // Only sets the request; the engine is built on the next layoutStep tick.
    m_layoutRequested = true;
}

void CTopologyGraphModel::beginLayout()
{
    // Returns to zoom 1 so the engine works in zoom-1 pixels inside the viewport rectangle.
    setZoomSteps(kUnitZoomSteps, QPointF(0, 0));
    std::vector<QPointF> start;
    for (const CTopologyNode& node : m_nodes)
        start.push_back(node.pos);
    std::vector<std::pair<int, int>> links;
    for (const TopologyEdge& edge : m_edges)
        links.emplace_back(edge.from, edge.to);
    // The engine's seed is drawn from the graph's generator, so one seed fixes both new-node
    // places and the layout.
    m_layout = std::make_unique<LayoutEngine>(
        std::move(start), links, QRectF(QPointF(0, 0), m_viewport), static_cast<uint32_t>(m_random()));
}

bool CTopologyGraphModel::layoutStep()
{
    // With no request, or one node or none, any engine is dropped and the layout counts as ended.
    if (!m_layoutRequested || m_nodes.size() <= 1) {
        m_layoutRequested = false;
        m_layout.reset();
        return true;
    }
    if (!m_layout) {
        beginLayout();
    } else {
        // The user may have zoomed since the last tick: back to the layout's view.
        m_zoomSteps = kUnitZoomSteps;
        m_scroll = QPointF();
    }
    const bool done = m_layout->step();
    const auto& points = m_layout->positions();
    // Each tick overwrites node positions, so drags between ticks are lost. Nodes added after the
    // engine was built keep their own places.
    for (size_t i = 0; i < points.size() && i < m_nodes.size(); ++i)
        m_nodes[i].pos = points[i];
    if (done) {
        m_layout.reset();
        m_layoutRequested = false;
    }
    return done;
}

void CTopologyGraphModel::runLayout()
{
    startLayout();
    // Returns only once the engine's step() reports done.
    while (!layoutStep()) { }
}
