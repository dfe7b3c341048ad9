/*
 * Keeps the graph's nodes and links in vectors indexed by int. A map from short address to node
 * index and a map from (from, to) to edge index let repeated scans merge without duplicates.
 * Positions are held in scene pixels at the current zoom, so a zoom change rescales every node,
 * while positions() and applyPositions() exchange places at zoom 1. Each view change re-clamps the
 * scroll to the scene. Highlighting sets the dimmed, visible and scale fields that drawing reads.
 */
#include "topology/topology_graph.h"

#include "topology/layout_engine.h"

#include <algorithm>

namespace {

// New nodes land at random at least this far inside the scene's edges.
constexpr double kPlacementInset = 30.0;

// Returns an integer offset in [inset, span - inset) along one axis, or the centre when the span
// is too narrow for both insets. Example: a span of 200 gives 30 + random() % 140, so 30 to 169.
double randomCoordinate(std::mt19937& random, double span)
{
    if (span <= 2 * kPlacementInset)
        return span / 2;
    return static_cast<double>(random() % static_cast<uint32_t>(span - 2 * kPlacementInset)) + kPlacementInset;
}

} // namespace

CTopologyGraphModel::CTopologyGraphModel(uint32_t seed)
    : m_random(seed)
{
}

CTopologyGraphModel::~CTopologyGraphModel() = default;

void CTopologyGraphModel::setViewportSize(const QSizeF& size)
{
    m_viewport = size;
    // Clamping here pulls the scroll back when a smaller window leaves it past the scene's far
    // edge.
    clampScroll();
}

QSizeF CTopologyGraphModel::sceneSize() const
{
    // Starts at the viewport times the zoom, then grows so that each node's position plus the
    // margin fits. Example: an 800x600 viewport at zoom 1 with a node at (900, 100) gives 960x600.
    // Negative positions never grow it.
    QSizeF extent = m_viewport * zoom();
    for (const CTopologyNode& node : m_nodes)
        extent = extent.expandedTo(QSizeF(node.pos.x() + kSceneMargin, node.pos.y() + kSceneMargin));
    return extent;
}

QPointF CTopologyGraphModel::randomPlace()
{
    // New nodes land in the window's part of the scene.
    const QSizeF scene = m_viewport * zoom();
    // Uses the viewport times the zoom, not sceneSize(), so nodes lying beyond the window do not
    // spread where new nodes land.
    const double x = randomCoordinate(m_random, scene.width());
    return { x, randomCoordinate(m_random, scene.height()) };
}

int CTopologyGraphModel::findNode(uint16_t address) const
{
    auto found = m_nodeOf.find(address);
    return found == m_nodeOf.end() ? -1 : found->second;
}

int CTopologyGraphModel::addNode(NodeKind kind, uint16_t address, uint64_t mac, bool reported)
{
    // A known address returns its existing index instead of a second node. The kind is overwritten
    // only by the node's first own report, and a MAC is filled in only while it is still 0.
    if (const int existing = findNode(address); existing >= 0) {
        // A neighbour list only guesses the kind (router, or coordinator for
        // 0x0000); the node's own report tells it.
        CTopologyNode& node = m_nodes[static_cast<size_t>(existing)];
        if (reported && !node.kindReported) {
            node.kind = kind;
            node.kindReported = true;
        }
        if (node.mac == 0)
            node.mac = mac;
        return existing;
    }
    CTopologyNode node;
    node.kind = kind;
    node.address = address;
    node.mac = mac;
    node.kindReported = reported;
    // This is a first place only; placeNewNodes may replace it with a saved one after the scan.
    node.pos = randomPlace();
    // The index is recorded before push_back, so it equals the new element's position.
    m_nodeOf.emplace(address, static_cast<int>(m_nodes.size()));
    m_nodes.push_back(node);
    return static_cast<int>(m_nodes.size()) - 1;
}

int CTopologyGraphModel::findEdge(int from, int to) const
{
    auto found = m_edgeOf.find({ from, to });
    return found == m_edgeOf.end() ? -1 : found->second;
}

int CTopologyGraphModel::addEdge(int from, int to, uint8_t lqi)
{
    TopologyEdge edge;
    edge.from = from;
    edge.to = to;
    edge.lqi = lqi;
    // When the reverse link already exists, the two are given sides 1 (older) and 2 (newer) so
    // they are drawn apart.
    if (const int opposite = findEdge(to, from); opposite >= 0) {
        m_edges[static_cast<size_t>(opposite)].side = 1;
        edge.side = 2;
    }
    m_edgeOf.emplace(std::pair(from, to), static_cast<int>(m_edges.size()));
    m_edges.push_back(edge);
    return static_cast<int>(m_edges.size()) - 1;
}

std::vector<int> CTopologyGraphModel::addScan(const TopologyScan& scan, const NodePositions* saved)
{
    const size_t before = m_nodes.size();
    // Nodes are only appended, so the indices stored in edges stay valid until clear().
    for (const ScanNode& reported : scan) {
        const auto kind = nodeKindFromCode(reported.type);
        if (!kind)
            continue; // an unknown node type skips the node and its neighbours
        const int self = addNode(*kind, reported.addr, reported.mac, true);
        for (const ScanNeighbour& n : reported.neighbours) {
            const auto neighbourKind = nodeKindFromCode(n.type);
            if (!neighbourKind || n.addr == reported.addr)
                continue; // a node hearing itself is no link
            const int other = addNode(*neighbourKind, n.addr, 0, false);
            // Each direction is stored once, as neighbour to reporter. A repeated report of the
            // same link keeps the first LQI.
            if (findEdge(other, self) < 0)
                addEdge(other, self, n.lqi);
        }
    }
    return placeNewNodes(before, saved);
}

std::vector<int> CTopologyGraphModel::placeNewNodes(size_t first, const NodePositions* saved)
{
    // Only now: a node first heard as a neighbour gets its MAC, and so its
    // key, from its own report later in the scan.
    std::vector<int> added;
    // Every index from `first` on was created in this call. Saved places are at zoom 1 and are
    // scaled to the current zoom: saved (100, 50) at zoom 1.4 becomes (140, 70).
    for (size_t i = first; i < m_nodes.size(); ++i) {
        added.push_back(static_cast<int>(i));
        if (!saved)
            continue;
        if (auto place = saved->find(nodeKey(m_nodes[i])); place != saved->end())
            m_nodes[i].pos = place->second * zoom();
    }
    return added;
}

// Drops content, highlight, route and any running layout, but keeps zoom, scroll, view options,
// LQI levels and band filters.
void CTopologyGraphModel::clear()
{
    m_nodes.clear();
    m_edges.clear();
    m_nodeOf.clear();
    m_edgeOf.clear();
    m_highlighted = -1;
    m_route.clear();
    m_layout.reset();
    m_layoutRequested = false;
}

std::array<int, kNodeKindCount> CTopologyGraphModel::kindCounts() const
{
    std::array<int, kNodeKindCount> counts {};
    for (const CTopologyNode& node : m_nodes)
        ++counts[static_cast<size_t>(node.kind)];
    return counts;
}

QString CTopologyGraphModel::nodeKey(const CTopologyNode& node)
{
    // A MAC of 0 means unknown. Once a MAC becomes known the node's key changes, so places saved
    // under its address no longer match it.
    return node.mac != 0 ? macText(node.mac) : addressText(node.address);
}

bool CTopologyGraphModel::setNodeMac(uint16_t address, uint64_t mac)
{
    const int index = findNode(address);
    if (index < 0)
        return false;
    m_nodes[static_cast<size_t>(index)].mac = mac;
    return true;
}

bool CTopologyGraphModel::isShown(const TopologyEdge& edge) const
{
    // Dimming does not hide an edge; only a Hide highlight or a hidden LQI band does.
    return edge.visible && bandShown(m_levels.band(edge.lqi));
}

// ---- view -------------------------------------------------------------------------------

bool CTopologyGraphModel::zoomIn(const QPointF& windowPoint)
{
    if (m_zoomSteps >= kMaxZoomSteps)
        return false;
    setZoomSteps(m_zoomSteps + 1, windowPoint);
    return true;
}

bool CTopologyGraphModel::zoomOut(const QPointF& windowPoint)
{
    if (m_zoomSteps <= kMinZoomSteps)
        return false;
    setZoomSteps(m_zoomSteps - 1, windowPoint);
    return true;
}

void CTopologyGraphModel::setZoomSteps(int steps, const QPointF& windowPoint)
{
    steps = std::clamp(steps, kMinZoomSteps, kMaxZoomSteps);
    if (steps == m_zoomSteps)
        return;
    // Positions scale by new steps over old, and the scroll moves so that the scene point under
    // windowPoint stays under it. Example: steps 5 to 6 gives factor 1.2; with scroll (100, 0) and
    // windowPoint (50, 0), scene x 150 becomes 180, so the scroll becomes 130. m_zoomSteps is
    // never below 2, so the division is defined.
    const double factor = double(steps) / m_zoomSteps;
    m_scroll = (windowPoint + m_scroll) * factor - windowPoint;
    m_zoomSteps = steps;
    for (CTopologyNode& node : m_nodes)
        node.pos *= factor;
    // Clamping comes last because the scene size depends on the new zoom and positions.
    clampScroll();
}

void CTopologyGraphModel::scrollBy(const QPointF& delta)
{
    m_scroll += delta;
    clampScroll();
}

void CTopologyGraphModel::clampScroll()
{
    const QSizeF scene = sceneSize();
    // Each axis is limited to 0..(scene minus viewport). When the scene is smaller than the
    // window, as when zoomed out, max(0, ...) keeps the scroll at 0.
    m_scroll.setX(std::max(0.0, std::min(m_scroll.x(), scene.width() - m_viewport.width())));
    m_scroll.setY(std::max(0.0, std::min(m_scroll.y(), scene.height() - m_viewport.height())));
}

int CTopologyGraphModel::hitTest(const QPointF& windowPoint) const
{
    const QPointF p = toScene(windowPoint);
    // The hit area is the square around the node at its current radius, so an enlarged highlighted
    // node is easier to hit. The square is half-open on its right and bottom edges.
    for (int i = static_cast<int>(m_nodes.size()) - 1; i >= 0; --i) {
        const CTopologyNode& node = m_nodes[static_cast<size_t>(i)];
        const double r = node.radius();
        if (node.visible && node.pos.x() - r <= p.x() && p.x() < node.pos.x() + r && node.pos.y() - r <= p.y()
            && p.y() < node.pos.y() + r)
            return i;
    }
    return -1;
}

void CTopologyGraphModel::moveNode(int index, const QPointF& delta)
{
    // Out-of-range indices are ignored. The delta is added unscaled because window and scene
    // pixels differ only by the scroll offset.
    if (index >= 0 && index < static_cast<int>(m_nodes.size()))
        m_nodes[static_cast<size_t>(index)].pos += delta;
}

// ---- highlight --------------------------------------------------------------------------

void CTopologyGraphModel::highlightNode(int index, HighlightMode mode)
{
    // The old highlight's scale is reset first so that only one node is ever enlarged. The route
    // is cleared, so highlightRoute must set it again afterwards.
    if (m_highlighted >= 0)
        m_nodes[static_cast<size_t>(m_highlighted)].scale = 1.0;
    m_highlighted = index >= 0 && index < static_cast<int>(m_nodes.size()) ? index : -1;
    m_route.clear();
    if (m_highlighted >= 0)
        m_nodes[static_cast<size_t>(m_highlighted)].scale = CTopologyNode::kHighlightScale;
    applyHighlight(mode);
}

bool CTopologyGraphModel::highlightAddress(uint16_t address, HighlightMode mode)
{
    const int index = findNode(address);
    if (index < 0)
        return false;
    highlightNode(index, mode);
    return true;
}

void CTopologyGraphModel::applyHighlight(HighlightMode mode)
{
    // First every node and edge is dimmed (or hidden in Hide mode), or all are restored when
    // nothing is highlighted. Then the highlighted node, each edge touching it in either direction
    // and the node at that edge's other end are revealed.
    const bool on = m_highlighted >= 0;
    const bool hide = on && mode == HighlightMode::Hide;
    for (CTopologyNode& node : m_nodes) {
        node.dimmed = on;
        node.visible = !hide;
    }
    for (TopologyEdge& edge : m_edges) {
        edge.dimmed = on;
        edge.visible = !hide;
    }
    if (!on)
        return;
    auto reveal = [](auto& item) {
        item.dimmed = false;
        item.visible = true;
    };
    reveal(m_nodes[static_cast<size_t>(m_highlighted)]);
    for (TopologyEdge& edge : m_edges) {
        if (edge.from == m_highlighted || edge.to == m_highlighted) {
            reveal(edge);
            reveal(m_nodes[static_cast<size_t>(edge.from == m_highlighted ? edge.to : edge.from)]);
        }
    }
}

// ---- places -----------------------------------------------------------------------------

NodePositions CTopologyGraphModel::positions() const
{
    // Dividing by zoom stores places at zoom 1. Nodes sharing a key overwrite each other, and the
    // later index wins.
    NodePositions places;
    for (const CTopologyNode& node : m_nodes)
        places[nodeKey(node)] = node.pos / zoom();
    return places;
}

int CTopologyGraphModel::applyPositions(const NodePositions& positions)
{
    int moved = 0;
    for (CTopologyNode& node : m_nodes) {
        // Multiplies by the current zoom; nodes whose key is absent keep their place.
        if (auto place = positions.find(nodeKey(node)); place != positions.end()) {
            node.pos = place->second * zoom();
            ++moved;
        }
    }
    return moved;
}
