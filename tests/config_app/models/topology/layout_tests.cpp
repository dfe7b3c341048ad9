/*
 * Drives LayoutEngine from random or coincident starting points and judges the result with
 * measureLayout's crossing count, overlap count and link lengths. gridLinks, scattered and layOut
 * build the inputs and run a layout to the end, returning the final positions and the step count.
 * The parameterised suite feeds degenerate inputs and only asks that the layout ends with finite,
 * separate nodes. The other tests check step-by-step animation, repeatability for a seed,
 * untangling of planar meshes, centring of small drawings, readable link length for large meshes,
 * and one hand-checked measureLayout result.
 */
#include "topology/layout_engine.h"
#include "topology/layout_metrics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Links = std::vector<std::pair<int, int>>;
// Node radius handed to measureLayout, so its overlap count is judged against nodes of this size.
constexpr double kRadius = 18.0;
const QRectF kWindow(0, 0, 800, 600);

// Numbers nodes row by row (v = r * columns + c) and links each node to its right and lower
// neighbour. For 3 columns and 2 rows this gives 0-1, 0-3, 1-2, 1-4, 2-5, 3-4 and 4-5, which is
// columns*(rows-1) + rows*(columns-1) = 7 links.
Links gridLinks(int columns, int rows)
{
    Links links;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int v = r * columns + c;
            if (c + 1 < columns)
                links.emplace_back(v, v + 1);
            if (r + 1 < rows)
                links.emplace_back(v, v + columns);
        }
    return links;
}

// random() % 740 is 0..739, so x lies in 30..769 and y in 30..569, inside the 800 by 600 window. A
// fixed seed repeats the same points, which SameSeedSameDrawing relies on.
std::vector<QPointF> scattered(int count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<QPointF> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(30 + random() % 740, 30 + random() % 540);
    return points;
}

struct Laid {
    std::vector<QPointF> points;
    int steps = 0;
};

// The start points are taken by value and moved into the engine. The EXPECT on finished() records
// a failure but still returns the positions, so the caller's own checks also run.
Laid layOut(std::vector<QPointF> start, const Links& links, const QRectF& window = kWindow, uint32_t seed = 7)
{
    LayoutEngine engine(std::move(start), links, window, seed);
    engine.runToStable();
    EXPECT_TRUE(engine.finished());
    return { engine.positions(), engine.stepCount() };
}

// Takes a copy because nth_element reorders the values. For an even count it returns the upper of
// the two middle values; with 4 values that is index 2.
double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

struct DegenerateCase {
    const char* name;
    std::vector<QPointF> start;
    Links links;
    QRectF window;
};

class TopologyDegenerateLayout : public testing::TestWithParam<DegenerateCase> { };

// Inputs that stall or never end a plain force-directed layout: it must still
// end, within the step bound, with every node apart from the others.
TEST_P(TopologyDegenerateLayout, EndsWithNodesApart)
{
    const DegenerateCase& c = GetParam();
    const Laid laid = layOut(c.start, c.links, c.window);
    EXPECT_LE(laid.steps, LayoutEngine::kMaxSteps);
    ASSERT_EQ(laid.points.size(), c.start.size());
    for (const QPointF& p : laid.points)
        ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
    // The links are passed empty because only the overlap count matters here.
    EXPECT_EQ(measureLayout(laid.points, {}, kRadius).overlaps, 0);
}

const std::vector<QPointF> kTenAtOnePoint(10, QPointF(100, 100));

// The lambda names each instance after its case. SelfAndRepeatedLinks mixes a self link, the same
// pair in both directions, and a link to index 9 with only four nodes. EmptyWindow passes a
// default QRectF, which has no area. NotANumber starts two nodes at NaN and infinity.
INSTANTIATE_TEST_SUITE_P(Inputs, TopologyDegenerateLayout,
    testing::Values(DegenerateCase { "OneNode", { { 5, 5 } }, {}, kWindow },
        DegenerateCase { "TwoNodesAtOnePoint", { { 50, 50 }, { 50, 50 } }, { { 0, 1 } }, kWindow },
        DegenerateCase { "MeshAtOnePoint", kTenAtOnePoint, gridLinks(5, 2), kWindow },
        DegenerateCase { "NoLinksAtOnePoint", kTenAtOnePoint, {}, kWindow },
        DegenerateCase { "NoLinks", scattered(12, 3), {}, kWindow },
        DegenerateCase { "DisconnectedNode", scattered(10, 4), gridLinks(3, 3), kWindow },
        DegenerateCase {
            "SelfAndRepeatedLinks", scattered(4, 5), { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 2 }, { 2, 9 } }, kWindow },
        DegenerateCase { "EmptyWindow", scattered(9, 6), gridLinks(3, 3), QRectF() },
        DegenerateCase { "NotANumber", { { NAN, 1 }, { 2, INFINITY }, { 3, 3 } }, { { 0, 1 }, { 1, 2 } }, kWindow }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TopologyLayout, OneNodeEndsAtTheFirstStep)
{
    LayoutEngine engine({ { 10, 10 } }, {}, kWindow, 1);
    // With one node the very first step reports the layout finished, and the node keeps its start
    // position.
    EXPECT_TRUE(engine.step());
    EXPECT_EQ(engine.positions().front(), QPointF(10, 10));
}

TEST(TopologyLayout, RunsAsAnAnimationOfManySteps)
{
    LayoutEngine engine(scattered(36, 1), gridLinks(6, 6), kWindow, 1);
    std::vector<QPointF> previous = engine.positions();
    int moving = 0;
    // step() returns true only when the layout is finished, so the loop counts the steps before
    // that one whose positions changed.
    while (!engine.step()) {
        moving += engine.positions() != previous;
        previous = engine.positions();
    }
    EXPECT_GT(moving, 10);
    // The step count is one more than the moving steps, so every step before the final one moved a
    // node, and the final step is counted too.
    EXPECT_EQ(engine.stepCount(), moving + 1);
    EXPECT_TRUE(engine.step()) << "a finished layout stays finished";
}

TEST(TopologyLayout, SameSeedSameDrawing)
{
    const Links links = gridLinks(5, 4);
    // Both runs start from scattered(20, 2) with seed 9, so the positions must match exactly, not
    // just approximately.
    EXPECT_EQ(layOut(scattered(20, 2), links, kWindow, 9).points, layOut(scattered(20, 2), links, kWindow, 9).points);
}

// Planar meshes have a drawing without crossings, and the layout finds it from
// a random start.
TEST(TopologyLayout, UntanglesPlanarMeshes)
{
    Links ring;
    // The modulo closes the ring: the last link is 23-0.
    for (int i = 0; i < 24; ++i)
        ring.emplace_back(i, (i + 1) % 24);
    Links tree; // a router tree with end devices on every router
    // The parent of node i is (i - 1) / 3, so node 0 has children 1 to 3 and node 1 has children 4
    // to 6. That makes 40 nodes and 39 links.
    for (int i = 1; i < 40; ++i)
        tree.emplace_back((i - 1) / 3, i);
    // Each pair is the node count for scattered() and the link list. All three meshes start from
    // seed 11.
    for (const auto& [count, links] : { std::pair(64, gridLinks(8, 8)), std::pair(24, ring), std::pair(40, tree) }) {
        const Laid laid = layOut(scattered(count, 11), links);
        const LayoutQuality quality = measureLayout(laid.points, links, kRadius);
        EXPECT_EQ(quality.crossings, 0) << count << " nodes";
        EXPECT_EQ(quality.overlaps, 0) << count << " nodes";
    }
}

TEST(TopologyLayout, SmallDrawingIsCentredInsideTheMargin)
{
    const Laid laid = layOut(scattered(9, 8), gridLinks(3, 3));
    // The inner rectangle is the window shrunk by kMargin on every side. A half-pixel tolerance is
    // then allowed for rounding.
    const QRectF inner = kWindow.adjusted(
        LayoutEngine::kMargin, LayoutEngine::kMargin, -LayoutEngine::kMargin, -LayoutEngine::kMargin);
    double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (const QPointF& p : laid.points) {
        EXPECT_TRUE(inner.adjusted(-0.5, -0.5, 0.5, 0.5).contains(p)) << p.x() << "," << p.y();
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    EXPECT_NEAR((left + right) / 2, inner.center().x(), 1.0);
    EXPECT_NEAR((top + bottom) / 2, inner.center().y(), 1.0);
    // The drawing's height must fill the inner height, so here the scale is set by the vertical
    // extent.
    EXPECT_NEAR(bottom - top, inner.height(), 1.0) << "the tighter side fills the window";
}

// A mesh too large for the window keeps its links long enough to tell the
// nodes apart; it grows to the right and down, where zooming out shows it.
TEST(TopologyLayout, LargeMeshIsNotSqueezedIntoTheWindow)
{
    // A grid of 300 nodes with 20*14 + 15*19 = 565 links.
    const Links links = gridLinks(20, 15);
    const Laid laid = layOut(scattered(300, 12), links);
    std::vector<double> lengths;
    for (auto [a, b] : links)
        lengths.push_back(std::hypot(laid.points[a].x() - laid.points[b].x(), laid.points[a].y() - laid.points[b].y()));
    // The median link stays at the readable length, with 1% allowed below it, instead of being
    // scaled down to fit 800 by 600.
    EXPECT_GE(median(lengths), LayoutEngine::kReadableLength * 0.99);
    EXPECT_EQ(measureLayout(laid.points, links, kRadius).overlaps, 0);
    for (const QPointF& p : laid.points)
        EXPECT_GE(std::min(p.x(), p.y()), LayoutEngine::kMargin - LayoutEngine::kNodeSpacing);
}

TEST(TopologyLayoutMetrics, CountsCrossingsOverlapsAndSpread)
{
    // The diagonals 0-1 and 2-3 cross at (50, 50). Link 0-2 shares a node with each of them.
    // Points 0 and 4 are only 10 apart; every other pair is at least 90 apart.
    const std::vector<QPointF> points { { 0, 0 }, { 100, 100 }, { 0, 100 }, { 100, 0 }, { 10, 0 } };
    const LayoutQuality q = measureLayout(points, { { 0, 1 }, { 2, 3 }, { 0, 2 } }, kRadius);
    EXPECT_EQ(q.crossings, 1) << "links sharing a node never cross";
    EXPECT_EQ(q.overlaps, 1);
    // The two diagonals are about 141.42 each and link 0-2 is 100, so the mean is about (282.84 +
    // 100) / 3 ≈ 127.6.
    EXPECT_NEAR(q.meanLinkLength, (2 * std::sqrt(2.0) * 100 + 100) / 3, 1e-9);
}

} // namespace
