#pragma once

#include "topology/lqi_levels.h"
#include "topology/topology_diff.h"
#include "topology/topology_scan.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

class LayoutEngine;

// How a node or link differs from the earlier scan it is compared with.
enum class DiffMark : uint8_t { None, Added, Lost, Changed };

// Highlighting a node dims the others, or hides them.
enum class HighlightMode { Dim, Hide };

struct CTopologyNode {
    static constexpr double kRadius = 18.0;
    static constexpr double kHighlightScale = 1.3;

    NodeKind kind = NodeKind::Router;
    uint16_t address = 0;
    uint64_t mac = 0; // 0: not known
    QPointF pos; // scene pixels at the current zoom
    double scale = 1.0; // kHighlightScale while highlighted
    bool dimmed = false;
    bool visible = true; // false while hidden by a highlight
    DiffMark mark = DiffMark::None;
    bool kindReported = false; // its own report gave the kind (else a neighbour list did)

    double radius() const { return kRadius * scale; }
};

// A reported link: node `to` hears node `from` with this LQI.
struct TopologyEdge {
    int from = 0;
    int to = 0;
    uint8_t side = 0; // 0; 1 and 2 when the opposite link exists (drawn apart)
    uint8_t lqi = 0;
    bool dimmed = false;
    bool visible = true;
    DiffMark mark = DiffMark::None;
    int lqiBefore = -1; // the earlier scan's LQI of a changed or lost link
};

// Where nodes were placed, at zoom 1, by node key (see nodeKey()).
using NodePositions = std::map<QString, QPointF>;

// The topology graph without its window: nodes and links from the scans, the
// view (zoom, scroll), highlight, route, comparison marks, link filter by LQI
// band and the automatic layout. The window forwards mouse input and paints
// through CTopologyRenderer; radiodesk-cli uses it without any window.
class CTopologyGraphModel {
public:
    static constexpr int kMinZoomSteps = 2; // zoom = steps * 0.2
    static constexpr int kMaxZoomSteps = 25;
    static constexpr int kUnitZoomSteps = 5;

    // One random generator per graph, seeded once: new nodes' places and the
    // layout draw from it.
    explicit CTopologyGraphModel(uint32_t seed = std::random_device {}());
    ~CTopologyGraphModel();
    CTopologyGraphModel(const CTopologyGraphModel&) = delete;
    CTopologyGraphModel& operator=(const CTopologyGraphModel&) = delete;

    // Room kept right of and below the farthest node, for its address.
    static constexpr double kSceneMargin = 60.0;

    // The window's client size. The scene is that size times the zoom, grown
    // to hold nodes placed or dragged beyond the window's right or bottom
    // edge (a large mesh), so that scrolling and zooming out reach them.
    void setViewportSize(const QSizeF& size);
    QSizeF viewportSize() const { return m_viewport; }
    QSizeF sceneSize() const;

    // --- content
    // Adds the scan's nodes and links not seen before. New nodes take their
    // place from `saved` when it holds their key, else a random one. Returns
    // the indices of the nodes added.
    std::vector<int> addScan(const TopologyScan& scan, const NodePositions* saved = nullptr);
    void clear();

    const std::vector<CTopologyNode>& nodes() const { return m_nodes; }
    const std::vector<TopologyEdge>& edges() const { return m_edges; }
    int findNode(uint16_t address) const; // -1 when absent
    // Node counts indexed by NodeKind.
    std::array<int, kNodeKindCount> kindCounts() const;
    // The MAC when known ("00:12:4b:..."), else the address ("0x1a2b").
    static QString nodeKey(const CTopologyNode& node);
    // Gives a node its MAC (known from elsewhere), so its place is kept by MAC.
    bool setNodeMac(uint16_t address, uint64_t mac);

    // --- what is drawn
    bool showAddress() const { return m_showAddress; }
    void setShowAddress(bool show) { m_showAddress = show; }
    bool showLqi() const { return m_showLqi; }
    void setShowLqi(bool show) { m_showLqi = show; }
    const LqiLevels& lqiLevels() const { return m_levels; }
    void setLqiLevels(const LqiLevels& levels) { m_levels = levels; }
    // Links of a hidden band are not drawn (whether levels colour links or not).
    bool bandShown(LqiBand band) const { return m_bandShown[static_cast<size_t>(band)]; }
    void setBandShown(LqiBand band, bool shown) { m_bandShown[static_cast<size_t>(band)] = shown; }
    bool isShown(const CTopologyNode& node) const { return node.visible; }
    bool isShown(const TopologyEdge& edge) const;

    // --- view
    double zoom() const { return m_zoomSteps / double(kUnitZoomSteps); }
    QPointF scroll() const { return m_scroll; }
    // Zoom one step in or out keeping `windowPoint` still; false at the limit.
    bool zoomIn(const QPointF& windowPoint);
    bool zoomOut(const QPointF& windowPoint);
    void setZoomSteps(int steps, const QPointF& windowPoint);
    // Moves the view by `delta` scene pixels (minus the mouse movement), clamped.
    void scrollBy(const QPointF& delta);
    QPointF toScene(const QPointF& windowPoint) const { return windowPoint + m_scroll; }
    // The shown node under a window point, the last drawn first; -1 for none.
    int hitTest(const QPointF& windowPoint) const;
    // Drags a node by a mouse movement (window pixels).
    void moveNode(int index, const QPointF& delta);

    // --- highlight and route
    // -1 clears. Highlighting none shows everything again.
    void highlightNode(int index, HighlightMode mode);
    // False, changing nothing, when no node has the address.
    bool highlightAddress(uint16_t address, HighlightMode mode);
    int highlighted() const { return m_highlighted; }
    // The nodes from `index` to the coordinator along the cheapest links (ZigBee
    // link cost from the LQI, the worse direction of each link, fewest hops on
    // ties); empty when no coordinator is reachable.
    std::vector<int> routeToCoordinator(int index) const;
    // Highlights the node and its route, dimming the rest; false when no route.
    bool highlightRoute(uint16_t address);
    const std::vector<int>& route() const { return m_route; }

    // --- comparison with an earlier scan
    // Marks what `diff` lists; lost nodes and links not in the graph are
    // added (placed like new nodes) so that they can be drawn as lost.
    void markDifferences(const ScanDiff& diff, const NodePositions* saved = nullptr);
    void clearMarks();

    // --- automatic layout
    void startLayout();
    // One timer tick; true once the layout has ended (or none runs).
    bool layoutStep();
    bool layoutRunning() const { return m_layoutRequested; }
    // The whole layout at once.
    void runLayout();

    // --- places
    NodePositions positions() const;
    // Moves the nodes the map knows; returns how many moved.
    int applyPositions(const NodePositions& positions);

private:
    int addNode(NodeKind kind, uint16_t address, uint64_t mac, bool reported);
    std::vector<int> placeNewNodes(size_t first, const NodePositions* saved);
    int findEdge(int from, int to) const;
    int addEdge(int from, int to, uint8_t lqi);
    QPointF randomPlace();
    void clampScroll();
    void applyHighlight(HighlightMode mode);
    void beginLayout();

    std::vector<CTopologyNode> m_nodes;
    std::vector<TopologyEdge> m_edges;
    std::map<uint16_t, int> m_nodeOf;
    std::map<std::pair<int, int>, int> m_edgeOf;
    std::mt19937 m_random;
    QSizeF m_viewport;
    int m_zoomSteps = kUnitZoomSteps;
    QPointF m_scroll;
    bool m_showAddress = true;
    bool m_showLqi = true;
    LqiLevels m_levels;
    std::array<bool, kLqiBandCount> m_bandShown { true, true, true };
    int m_highlighted = -1;
    std::vector<int> m_route;
    bool m_layoutRequested = false;
    std::unique_ptr<LayoutEngine> m_layout;
};
