/*
 * Tests of `CTopologyGraphModel`: building nodes and links from scans, first placement, hit
 * testing, zoom and scroll limits, scene growth, highlight modes, the band filter, routes to the
 * coordinator, scan differences, saved positions and the stepped layout. The fixture uses an 800 x
 * 600 window. `at` looks a node up by address, and `place` moves it to an absolute point, because
 * `moveNode` takes an offset.
 */
#include "topology/topology_diff.h"
#include "topology/topology_graph.h"

#include "scan_fixture.h"

#include <gtest/gtest.h>

namespace {

// A graph in an 800 x 600 window.
struct TopologyGraph : testing::Test {
    TopologyGraph() { graph.setViewportSize({ 800, 600 }); }
    // The address must be present: `findNode` gives the node's index, and that index is used
    // unchecked.
    const CTopologyNode& at(uint16_t addr) { return graph.nodes()[static_cast<size_t>(graph.findNode(addr))]; }
    void place(uint16_t addr, QPointF pos) { graph.moveNode(graph.findNode(addr), pos - at(addr).pos); }
    CTopologyGraphModel graph { 42 };
};

TEST_F(TopologyGraph, NodesByKindAndLinksFromNeighbourLists)
{
    // Node 3 reports kind 7, so its own report and its list of neighbours are both dropped. Node 2
    // first appears in node 1's list and later reports itself as kind 0.
    graph.addScan({ node(0x0000, 2, { { 0x0001, 200 } }), node(0x0001, 1, { { 0, 190 }, { 0x0002, 60 } }),
        node(0x0002, 0, { { 0x0001, 70 } }), node(0x0003, 7, { { 0x0001, 10 } }) });
    EXPECT_EQ(graph.nodes().size(), 3u) << "an unknown type skips the node and its neighbours";
    EXPECT_EQ(at(0x0002).kind, NodeKind::Terminal) << "its own report wins over the neighbour list's guess";
    EXPECT_EQ(graph.kindCounts(), (std::array<int, 3> { 1, 1, 1 }));
    // The four links are 1 to 0, 0 to 1, 2 to 1 and 1 to 2.
    ASSERT_EQ(graph.edges().size(), 4u);
    const TopologyEdge& first = graph.edges()[0];
    EXPECT_EQ(graph.nodes()[first.from].address, 0x0001) << "a link runs from the neighbour to the node that heard it";
    EXPECT_EQ(graph.nodes()[first.to].address, 0x0000);
    EXPECT_EQ(first.side, 1) << "two nodes that hear each other get two links drawn apart";
    EXPECT_EQ(graph.edges()[1].side, 2);
    // New nodes are placed inside a 30-pixel margin of the 800 x 600 window.
    for (const CTopologyNode& n : graph.nodes()) {
        EXPECT_GE(n.pos.x(), 30);
        EXPECT_LT(n.pos.x(), 770);
        EXPECT_GE(n.pos.y(), 30);
        EXPECT_LT(n.pos.y(), 570);
    }
}

TEST_F(TopologyGraph, RepeatedScansKeepPlacesAndFirstLqi)
{
    graph.addScan({ node(0x0010, 1, { { 0x0020, 100 } }) });
    const QPointF kept = at(0x0010).pos;
    const std::vector<int> added
        = graph.addScan({ node(0x0010, 1, { { 0x0020, 30 }, { 0x0030, 90 }, { 0x0010, 255 } }) });
    EXPECT_EQ(added, (std::vector<int> { 2 }));
    EXPECT_EQ(at(0x0010).pos, kept);
    EXPECT_EQ(graph.edges().size(), 2u) << "no link from a node to itself";
    EXPECT_EQ(graph.edges()[0].lqi, 100);
}

TEST_F(TopologyGraph, NewNodesAreNotAllPutOnOnePlace)
{
    TopologyScan scan;
    for (uint16_t a = 1; a <= 20; ++a)
        scan.push_back(node(a, 1));
    graph.addScan(scan);
    std::set<std::pair<double, double>> places;
    for (const CTopologyNode& n : graph.nodes())
        places.emplace(n.pos.x(), n.pos.y());
    // More than 15 distinct places among 20 new nodes shows that placement spreads nodes rather
    // than stacking them.
    EXPECT_GT(places.size(), 15u);
    CTopologyGraphModel tiny(1);
    tiny.setViewportSize({ 50, 0 });
    tiny.addScan({ node(1, 1) });
    EXPECT_EQ(tiny.nodes()[0].pos, QPointF(25, 0)) << "a window too small for the margins puts nodes in its middle";
}

TEST_F(TopologyGraph, HitTestFindsTheLastDrawnShownNode)
{
    graph.addScan({ node(1, 1), node(2, 1) });
    place(1, { 100, 100 });
    // The hit box spans from 18 pixels left of the centre, inclusive, to 18 pixels right,
    // exclusive: for node 2 that is [92, 128).
    place(2, { 110, 100 });
    EXPECT_EQ(graph.hitTest({ 120, 100 }), 1) << "the later node lies on top";
    EXPECT_EQ(graph.hitTest({ 82, 82 }), 0) << "the box, not the circle";
    EXPECT_EQ(graph.hitTest({ 81.9, 100 }), -1);
    EXPECT_EQ(graph.hitTest({ 128, 100 }), -1) << "right edge excluded";
    // Zoom step 10 means zoom 2.0, so node 1 is drawn at (200, 200), and a scroll of 100 puts it
    // under the window point (100, 100).
    graph.setZoomSteps(10, { 0, 0 });
    graph.scrollBy({ 100, 100 });
    EXPECT_EQ(graph.hitTest({ 100, 100 }), 0) << "window points are shifted by the scroll offset";
}

TEST_F(TopologyGraph, ZoomStepsLimitsAndFixedPoint)
{
    // Each zoom step in from 1 gives 1.2 at the first step and 2.0 at the fifth, with 5.0 as the
    // largest zoom.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(graph.zoomIn({ 0, 0 }));
    EXPECT_DOUBLE_EQ(graph.zoom(), 2.0);
    while (graph.zoomIn({ 0, 0 })) { }
    EXPECT_DOUBLE_EQ(graph.zoom(), 5.0);
    CTopologyGraphModel other(1);
    other.setViewportSize({ 800, 600 });
    int turns = 0;
    while (other.zoomOut({ 0, 0 }))
        ++turns;
    // From zoom 1, three steps out reach the smallest zoom, 0.4.
    EXPECT_EQ(turns, 3);
    EXPECT_DOUBLE_EQ(other.zoom(), 0.4);

    // Zoom step 5 returns the zoom to 1.0.
    graph.setZoomSteps(5, { 0, 0 });
    graph.addScan({ node(1, 1) });
    place(1, { 400, 300 });
    graph.zoomIn({ 400, 300 });
    EXPECT_DOUBLE_EQ(graph.zoom(), 1.2);
    // The node at (400, 300) is scaled to (480, 360), and a scroll of (80, 60) keeps it under the
    // cursor.
    EXPECT_EQ(graph.scroll(), QPointF(80, 60)) << "the point under the cursor stays";
    EXPECT_EQ(at(1).pos - graph.scroll(), QPointF(400, 300));
    graph.scrollBy({ 1000, -1000 });
    // At zoom 1.2 the scene is 960 pixels wide, so the largest scroll in x is 960 - 800 = 160, and
    // y cannot go below 0.
    EXPECT_EQ(graph.scroll(), QPointF(160, 0)) << "clamped to the scene";
}

TEST_F(TopologyGraph, NodesBeyondTheWindowGrowTheScene)
{
    graph.addScan({ node(1, 1), node(2, 1) });
    place(2, { 2000, 900 });
    const double margin = CTopologyGraphModel::kSceneMargin;
    // The scene ends one margin beyond the farthest node.
    EXPECT_EQ(graph.sceneSize(), QSizeF(2000 + margin, 900 + margin));
    graph.scrollBy({ 5000, 5000 });
    EXPECT_EQ(graph.scroll(), QPointF(2000 + margin - 800, 900 + margin - 600)) << "reachable at zoom 1";
    while (graph.zoomOut({ 0, 0 })) { }
    // At zoom 0.4 the node at (2000, 900) is drawn at (800, 360). The scene then spans 800 +
    // margin by 360 + margin, so x scrolls at most one margin and y cannot scroll.
    EXPECT_EQ(at(2).pos, QPointF(800, 360));
    EXPECT_EQ(graph.scroll(), QPointF(margin, 0)) << "the scene shrank with the zoom";
}

TEST_F(TopologyGraph, HighlightDimsOrHidesAllButTheNodeAndItsNeighbours)
{
    // The links form a chain: 1 to 0, 2 to 1 and 3 to 2.
    graph.addScan({ node(0, 2, { { 1, 200 } }), node(1, 1, { { 2, 100 } }), node(2, 1, { { 3, 100 } }) });
    EXPECT_FALSE(graph.highlightAddress(0x0999, HighlightMode::Hide)) << "an unknown address changes nothing";
    ASSERT_TRUE(graph.highlightAddress(0, HighlightMode::Hide));
    EXPECT_DOUBLE_EQ(at(0).scale, CTopologyNode::kHighlightScale);
    EXPECT_TRUE(at(0).visible && at(1).visible);
    EXPECT_FALSE(at(2).visible || at(3).visible);
    int shownLinks = 0;
    for (const TopologyEdge& e : graph.edges())
        shownLinks += graph.isShown(e);
    EXPECT_EQ(shownLinks, 1);
    EXPECT_FALSE(graph.highlightAddress(0x0999, HighlightMode::Dim));
    EXPECT_EQ(graph.highlighted(), graph.findNode(0)) << "an unknown address keeps the highlight";
    // Moving the highlight to node 2 puts node 0 back to scale 1 and dims it, because node 0 is
    // not a neighbour of node 2. Nodes 1 and 3 are neighbours, so they stay undimmed.
    graph.highlightNode(graph.findNode(2), HighlightMode::Dim);
    EXPECT_DOUBLE_EQ(at(0).scale, 1.0);
    EXPECT_TRUE(at(0).dimmed && at(0).visible);
    EXPECT_FALSE(at(1).dimmed || at(2).dimmed || at(3).dimmed);
    // Index -1 clears the highlight: every node is shown and none is dimmed.
    graph.highlightNode(-1, HighlightMode::Hide);
    for (const CTopologyNode& n : graph.nodes())
        EXPECT_TRUE(n.visible && !n.dimmed);
}

TEST_F(TopologyGraph, LinksFilteredByBand)
{
    graph.addScan({ node(1, 1, { { 2, 79 }, { 3, 80 }, { 4, 160 } }) });
    graph.setBandShown(LqiBand::Medium, false);
    std::vector<bool> shown;
    for (const TopologyEdge& e : graph.edges())
        shown.push_back(graph.isShown(e));
    // Only the link with LQI 80 is medium. 79 and 160 fall in other bands, so their links stay
    // shown.
    EXPECT_EQ(shown, (std::vector<bool> { true, false, true }));
}

TEST_F(TopologyGraph, RouteToTheCoordinatorPrefersStrongLinks)
{
    // 5 reaches the coordinator through 1 over weak links (one hop less), or
    // through 2 and 3 over strong ones.
    graph.addScan({ node(0, 2, { { 1, 60 }, { 3, 250 } }), node(1, 1, { { 5, 60 }, { 0, 60 } }),
        node(2, 1, { { 5, 250 }, { 3, 250 } }), node(3, 1, { { 2, 250 }, { 0, 250 } }), node(5, 1, { { 2, 250 } }),
        node(9, 1) });
    std::vector<uint16_t> route;
    // The route goes from node 5 to the coordinator, listed as node indices.
    for (int i : graph.routeToCoordinator(graph.findNode(5)))
        route.push_back(graph.nodes()[i].address);
    EXPECT_EQ(route, (std::vector<uint16_t> { 5, 2, 3, 0 }));
    EXPECT_TRUE(graph.routeToCoordinator(graph.findNode(9)).empty()) << "not linked";
    EXPECT_EQ(graph.routeToCoordinator(graph.findNode(0)), (std::vector<int> { graph.findNode(0) }));
    // Highlighting a route dims every node that is off it, such as node 1.
    ASSERT_TRUE(graph.highlightRoute(5));
    EXPECT_FALSE(at(2).dimmed || at(3).dimmed || at(0).dimmed);
    EXPECT_TRUE(at(1).dimmed);
    EXPECT_FALSE(graph.highlightRoute(9));
    CTopologyGraphModel noCoordinator(1);
    noCoordinator.addScan({ node(1, 1, { { 2, 200 } }) });
    // With no coordinator in the graph, no route can be found.
    EXPECT_TRUE(noCoordinator.routeToCoordinator(0).empty());
}

TEST(TopologyScanDiff, AddedLostAndChanged)
{
    const TopologyScan before { node(0, 2, { { 1, 200 }, { 2, 100 } }), node(1, 1), node(2, 1) };
    const TopologyScan after { node(0, 2, { { 1, 150 }, { 3, 90 } }), node(1, 1), node(3, 0, { { 0, 95 } }) };
    // A link is written as {from, to, LQI before, LQI after}, with -1 where that side has no link.
    const ScanDiff diff = diffScans(before, after);
    EXPECT_EQ(diff.addedNodes, (std::vector<NodeChange> { { 3, 0 } }));
    EXPECT_EQ(diff.lostNodes, (std::vector<NodeChange> { { 2, 1 } }));
    // Both directions between 0 and 3 are new: 0 to 3 comes from node 3's list (LQI 95), and 3 to
    // 0 from node 0's list (LQI 90).
    EXPECT_EQ(diff.addedLinks, (std::vector<LinkChange> { { 0, 3, -1, 95 }, { 3, 0, -1, 90 } }));
    EXPECT_EQ(diff.lostLinks, (std::vector<LinkChange> { { 2, 0, 100, -1 } }));
    EXPECT_EQ(diff.changedLinks, (std::vector<LinkChange> { { 1, 0, 200, 150 } }));
    EXPECT_TRUE(diffScans(before, before).empty());
    // A change of 50 in LQI is not reported when the tolerance is 50.
    EXPECT_TRUE(diffScans(before, after, 50).changedLinks.empty()) << "within the tolerance";
}

TEST_F(TopologyGraph, DifferencesAreMarkedAndLostItemsShown)
{
    const TopologyScan before { node(0, 2, { { 1, 200 }, { 2, 100 } }) };
    const TopologyScan after { node(0, 2, { { 1, 150 }, { 3, 90 } }) };
    graph.addScan(after);
    graph.markDifferences(diffScans(before, after));
    EXPECT_EQ(at(3).mark, DiffMark::Added);
    // Node 2 and its link, at the earlier LQI of 100, are put back so that they can be drawn as
    // lost.
    EXPECT_EQ(at(2).mark, DiffMark::Lost) << "a lost node is put back to show it";
    EXPECT_EQ(at(1).mark, DiffMark::None);
    std::map<uint16_t, const TopologyEdge*> linkFrom;
    for (const TopologyEdge& e : graph.edges())
        linkFrom[graph.nodes()[e.from].address] = &e;
    EXPECT_EQ(linkFrom[3]->mark, DiffMark::Added);
    EXPECT_EQ(linkFrom[2]->mark, DiffMark::Lost);
    EXPECT_EQ(linkFrom[2]->lqi, 100);
    EXPECT_EQ(linkFrom[1]->mark, DiffMark::Changed);
    EXPECT_EQ(linkFrom[1]->lqiBefore, 200);
    graph.clearMarks();
    for (const TopologyEdge& e : graph.edges())
        EXPECT_EQ(e.mark, DiffMark::None);
}

TEST_F(TopologyGraph, PlacesAreKeptByMacOrAddressAtZoomOne)
{
    TopologyScan scan { node(0, 2, { { 7, 200 } }), node(7, 1) };
    // Node 7 has a MAC, so its place is saved under the MAC written as colon hex. Node 0 has none,
    // so it is saved under "0x0000".
    scan[1].mac = 0x00124b0000000007;
    graph.addScan(scan);
    place(0, { 100, 50 });
    place(7, { 300, 200 });
    // At zoom 2.0 the saved places are still the zoom 1 coordinates, as the values read back show.
    graph.setZoomSteps(10, { 0, 0 });
    const NodePositions saved = graph.positions();
    EXPECT_EQ(saved.at("0x0000"), QPointF(100, 50));
    EXPECT_EQ(saved.at("00:12:4b:00:00:00:00:07"), QPointF(300, 200));

    CTopologyGraphModel next(5);
    next.setViewportSize({ 800, 600 });
    // Places passed in are used for matching nodes instead of new placement.
    next.addScan(scan, &saved);
    EXPECT_EQ(next.nodes()[next.findNode(7)].pos, QPointF(300, 200));
    EXPECT_EQ(next.nodes()[next.findNode(0)].pos, QPointF(100, 50));
}

TEST_F(TopologyGraph, LayoutRunsByTicksAndEnds)
{
    graph.addScan({ node(0, 2, { { 1, 200 }, { 2, 200 } }), node(1, 1, { { 2, 100 } }), node(2, 1) });
    graph.zoomIn({ 0, 0 });
    graph.startLayout();
    int ticks = 1;
    // `layoutStep` returns true once the layout has ended. The limit of 1000 ticks stops the test
    // from hanging.
    while (!graph.layoutStep())
        ASSERT_LT(++ticks, 1000);
    EXPECT_FALSE(graph.layoutRunning());
    EXPECT_DOUBLE_EQ(graph.zoom(), 1.0) << "the layout works at zoom 1";
    EXPECT_GT(ticks, 3) << "an animation, not a jump";

    CTopologyGraphModel single(1);
    single.addScan({ node(1, 1) });
    single.startLayout();
    EXPECT_TRUE(single.layoutStep()) << "one node: done at the first tick";
    // Calling `layoutStep` with no layout running returns true.
    EXPECT_TRUE(graph.layoutStep()) << "no layout running";
}

TEST_F(TopologyGraph, NodesAddedDuringALayoutKeepTheirPlaces)
{
    graph.addScan({ node(0, 2, { { 1, 200 } }), node(1, 1) });
    graph.startLayout();
    graph.layoutStep();
    // A node added during a layout is held at the place it was given, while the running layout
    // finishes.
    graph.addScan({ node(5, 1, { { 1, 100 } }) });
    const QPointF added = at(5).pos;
    while (!graph.layoutStep()) { }
    EXPECT_EQ(at(5).pos, added);
}

} // namespace
