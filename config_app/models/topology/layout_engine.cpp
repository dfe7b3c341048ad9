/*
 * Drives the layout as a state machine that step() advances once per tick. Placement builds hop
 * distances and a pivot placement for each component. Stress spends a fixed budget of
 * stress-reduction work per tick, Forces runs a cooling force-directed pass, and Fitting eases
 * every point toward scaled, separated targets until Done. Every phase reads and writes the shared
 * m_points, while m_targets is filled only by beginFitting. Components are laid out on their own
 * and repacked side by side after placement, after stress and before fitting.
 */
#include "topology/layout_engine.h"

#include "topology/layout_untangle.h"

#include <algorithm>
#include <cmath>

namespace {

// Work of one stress tick, in vertex pairs visited: about 10 ms.
constexpr int64_t kStressWorkPerStep = 3'000'000;
// A component's stress counts as settled once no core vertex moves this many pixels in a sweep, or
// after kMaxStressSweeps sweeps.
constexpr double kStressTolerance = 0.5;
constexpr int kMaxStressSweeps = 100;
constexpr int kMaxFitSteps = 30;
constexpr double kFitEasing = 0.3;
// The gap between packed components: twice the ideal link, so 100 pixels.
constexpr double kPackGap = 2 * LayoutEngine::kIdealLength;
constexpr int kMaxSeparationRounds = 200;
constexpr int kUntangleSweeps = 10;
// Nodes may come closer while untangling: the fit spreads them afterwards.
constexpr double kUntangleSpacing = LayoutEngine::kIdealLength / 2;

double length(const QPointF& p)
{
    return std::sqrt(QPointF::dotProduct(p, p));
}

// Takes a copy so nth_element can reorder it freely. For an even count it returns the upper middle
// element: {1, 4, 2, 8} gives 4, the element at index 2 after partitioning. An empty list gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Needs at least one point; with one or no vertices the engine is already Done, so fitting never
// reaches this.
QRectF boundingBox(const std::vector<QPointF>& points)
{
    double minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

// Where a span of `span` pixels (already scaled) starts on one axis: centred
// when it fits between the margins, else at the first margin so the rest
// lies to the right or below, where zooming out reaches it.
double placeSpan(double span, double innerStart, double innerSpan)
{
    // Example: a 300-pixel span in an inner area starting at 40 and 500 wide starts at 40 + 100 =
    // 140; a 600-pixel span starts at 40.
    return span <= innerSpan ? innerStart + (innerSpan - span) / 2 : innerStart;
}

} // namespace

// members are sorted vertex indices from connectedComponents. core and distances are built in
// place() and share indexing: row i of distances belongs to core[i]. Once settled is set, a
// component gets no more stress sweeps.
struct LayoutEngine::Component {
    std::vector<int> members;
    std::vector<int> core; // the members but the end devices hanging on one link
    std::unique_ptr<HopDistances> distances;
    int stressSweeps = 0;
    bool settled = false;
};

LayoutEngine::LayoutEngine(
    std::vector<QPointF> start, const std::vector<std::pair<int, int>>& links, const QRectF& window, uint32_t seed)
    : LayoutEngine(std::move(start), links, window, seed, Options())
{
}

LayoutEngine::LayoutEngine(std::vector<QPointF> start, const std::vector<std::pair<int, int>>& links,
    const QRectF& window, uint32_t seed, Options options)
    : m_points(std::move(start))
    , m_adjacency(m_points.size())
    , m_window(window)
    , m_options(options)
    , m_random(seed)
{
    const int n = static_cast<int>(m_points.size());
    // Self-loops, out-of-range indices and repeats in either order are dropped, so m_adjacency
    // stays symmetric and m_links holds each link once.
    for (auto [a, b] : links) {
        if (a == b || a < 0 || b < 0 || a >= n || b >= n)
            continue;
        auto& list = m_adjacency[static_cast<size_t>(a)];
        // Checking a's list alone is enough, since every accepted link is added to both lists.
        if (std::find(list.begin(), list.end(), b) != list.end())
            continue;
        list.push_back(b);
        m_adjacency[static_cast<size_t>(b)].push_back(a);
        m_links.emplace_back(std::min(a, b), std::max(a, b));
    }
    for (auto& members : connectedComponents(m_adjacency)) {
        m_components.push_back(std::make_unique<Component>());
        m_components.back()->members = std::move(members);
    }
    // Non-finite start positions go to the origin so later arithmetic stays finite.
    for (QPointF& p : m_points)
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            p = QPointF();
    // Plain mode starts from the window height clamped to [0, 10000]: an 800-pixel window gives
    // 800, a non-finite one gives 0, which sends the first force step straight to fitting.
    // Otherwise forces start at 10 pixels, enough only to smooth the placement.
    const double height = std::isfinite(m_window.height()) ? std::clamp(m_window.height(), 0.0, 1e4) : 0.0;
    m_temperature = m_options.plainForces ? height : kSmoothingTemperature;
    // Zero or one vertex needs no layout, so the positions stay as given (after the reset above).
    if (n <= 1)
        m_phase = Phase::Done;
}

LayoutEngine::~LayoutEngine() = default;

bool LayoutEngine::step()
{
    if (m_phase == Phase::Done)
        return true;
    // The counter rises before the check, so the kMaxSteps-th call ends the run. If fitting had
    // not begun, targets are computed first, and the points then jump straight to them.
    if (++m_steps >= kMaxSteps) {
        if (m_phase != Phase::Fitting)
            beginFitting();
        m_points = m_targets;
        m_phase = Phase::Done;
        return true;
    }
    switch (m_phase) {
    case Phase::Placement: place(); break;
    case Phase::Stress: reduceStressSlice(); break;
    case Phase::Forces: forceStep(); break;
    case Phase::Fitting: fitStep(); break;
    case Phase::Done: break;
    }
    return m_phase == Phase::Done;
}

void LayoutEngine::runToStable()
{
    // Terminates because step() ends the run by kMaxSteps calls at the latest.
    while (!step()) { }
}

void LayoutEngine::place()
{
    // Plain mode skips the global placement and runs its first force step from the given positions
    // in this same tick.
    if (m_options.plainForces) {
        m_phase = Phase::Forces;
        forceStep();
        return;
    }
    for (auto& component : m_components) {
        // The core is each vertex of degree above 1, or every member of a component of one or two
        // vertices. Degree-1 leaves stay out and are set by placeLeaves. local[i] is the position
        // of core[i].
        for (int v : component->members)
            if (component->members.size() <= 2 || m_adjacency[static_cast<size_t>(v)].size() > 1)
                component->core.push_back(v);
        component->distances = std::make_unique<HopDistances>(m_adjacency, component->core);
        const std::vector<QPointF> local = pivotPlacement(*component->distances, kIdealLength, m_random);
        for (size_t i = 0; i < local.size(); ++i)
            m_points[static_cast<size_t>(component->core[i])] = local[i];
    }
    // Leaves are hung before packing so each component's bounding box includes them.
    placeLeaves(m_points, m_adjacency, kIdealLength);
    packAll();
    m_phase = Phase::Stress;
}

void LayoutEngine::reduceStressSlice()
{
    int64_t work = 0;
    bool allSettled = true;
    for (auto& component : m_components) {
        // A sweep visits every core pair, so it costs size² units. The budget is shared across
        // components in order: a 1000-vertex core spends the whole tick in three sweeps, and
        // components after it only write back their unchanged positions.
        const auto size = static_cast<int64_t>(component->core.size());
        std::vector<QPointF> local;
        for (int v : component->core)
            local.push_back(m_points[static_cast<size_t>(v)]);
        while (!component->settled && work < kStressWorkPerStep) {
            const double moved = reduceStress(local, *component->distances, kIdealLength);
            work += size * size;
            component->settled = moved < kStressTolerance || ++component->stressSweeps >= kMaxStressSweeps;
        }
        for (size_t i = 0; i < local.size(); ++i)
            m_points[static_cast<size_t>(component->core[i])] = local[i];
        allSettled = allSettled && component->settled;
    }
    // Leaves follow their moved parents after every slice, so the animated drawing stays whole.
    placeLeaves(m_points, m_adjacency, kIdealLength);
    if (allSettled) {
        packAll();
        m_phase = Phase::Forces;
    }
}

void LayoutEngine::forceStep()
{
    // Starting from 10 pixels and cooling by 0.9, the temperature first drops to 1 or below after
    // 22 force steps (10 × 0.9^22 ≈ 0.98). The untangling and fitting then start in the same tick.
    if (m_temperature <= 1) {
        if (!m_options.plainForces) {
            placeLeaves(m_points, m_adjacency, kIdealLength);
            reduceCrossings(m_points, m_adjacency, kUntangleSpacing, kUntangleSweeps);
        }
        beginFitting();
        fitStep();
        return;
    }
    // Repulsion k²/d acts between every pair within a component only, and attraction d²/k along
    // each link. Two linked nodes 100 apart get a push of 25 and a pull of 200, a net 175 toward
    // each other.
    const double k2 = kIdealLength * kIdealLength;
    std::vector<QPointF> displacement(m_points.size());
    for (const auto& component : m_components) {
        const auto& members = component->members;
        for (size_t a = 1; a < members.size(); ++a) {
            const size_t i = static_cast<size_t>(members[a]);
            for (size_t b = 0; b < a; ++b) {
                const size_t j = static_cast<size_t>(members[b]);
                QPointF delta = m_points[i] - m_points[j];
                double d = length(delta);
                if (d < 1e-6) {
                    // Coincident nodes part in a random direction instead of staying stuck.
                    delta = randomDirection(m_random) * 0.01;
                    d = 0.01;
                }
                const QPointF push = delta / d * (k2 / d);
                displacement[i] += push;
                displacement[j] -= push;
            }
        }
    }
    for (auto [i, j] : m_links) {
        const QPointF delta = m_points[static_cast<size_t>(i)] - m_points[static_cast<size_t>(j)];
        const double d = std::max(length(delta), 1e-3);
        const QPointF pull = delta / d * (d * d / kIdealLength);
        displacement[static_cast<size_t>(i)] -= pull;
        displacement[static_cast<size_t>(j)] += pull;
    }
    // Each node moves along its net force by at most the current temperature. The 1e-3 floor
    // avoids dividing by zero for a node with no net force.
    for (size_t i = 0; i < m_points.size(); ++i) {
        const double l = std::max(length(displacement[i]), 1e-3);
        m_points[i] += displacement[i] / l * std::min(l, m_temperature);
    }
    m_temperature *= kCooling;
}

// Copies each component's points out, packs the copies, and writes them back in the same member
// order. With one component nothing moves.
void LayoutEngine::packAll()
{
    if (m_components.size() < 2)
        return;
    std::vector<std::vector<QPointF>> drawings;
    for (const auto& component : m_components) {
        drawings.emplace_back();
        for (int v : component->members)
            drawings.back().push_back(m_points[static_cast<size_t>(v)]);
    }
    std::vector<std::vector<QPointF>*> pointers;
    for (auto& drawing : drawings)
        pointers.push_back(&drawing);
    packComponents(pointers, kPackGap);
    for (size_t c = 0; c < m_components.size(); ++c)
        for (size_t i = 0; i < drawings[c].size(); ++i)
            m_points[static_cast<size_t>(m_components[c]->members[i])] = drawings[c][i];
}

// Returns the scale that stretches the median link to kReadableLength: a median of 45 gives 2. It
// returns 0 when the median is near zero, which leaves the window-fitted scale alone.
double LayoutEngine::minimumScale() const
{
    std::vector<double> lengths;
    for (auto [i, j] : m_links)
        lengths.push_back(length(m_points[static_cast<size_t>(i)] - m_points[static_cast<size_t>(j)]));
    if (lengths.empty()) {
        // Without links: the distance of each node to its nearest one.
        for (size_t i = 0; i < m_points.size(); ++i) {
            double nearest = INFINITY;
            for (size_t j = 0; j < m_points.size(); ++j)
                if (j != i)
                    nearest = std::min(nearest, length(m_points[i] - m_points[j]));
            lengths.push_back(nearest);
        }
    }
    const double typical = median(lengths);
    return typical > 1e-9 ? kReadableLength / typical : 0;
}

// Takes the smaller of the width and height ratios, so the drawing fits both axes. It then raises
// the scale to minimumScale even if the drawing overflows the window. Example: a 500×200 box in a
// 720×520 inner area gives min(1.44, 2.6) = 1.44, but a median link of 50 raises it to 1.8.
void LayoutEngine::beginFitting()
{
    m_phase = Phase::Fitting;
    packAll();
    const QRectF box = boundingBox(m_points);
    const QRectF inner(m_window.left() + kMargin, m_window.top() + kMargin,
        std::max(0.0, m_window.width() - 2 * kMargin), std::max(0.0, m_window.height() - 2 * kMargin));
    double scale = INFINITY;
    if (box.width() > 1e-9)
        scale = inner.width() / box.width();
    if (box.height() > 1e-9)
        scale = std::min(scale, inner.height() / box.height());
    if (!std::isfinite(scale))
        scale = 1;
    scale = std::max(scale, minimumScale());
    // Reached when the inner area is empty (a window narrower than both margins) and minimumScale
    // is 0.
    if (scale <= 0)
        scale = 1;
    const QPointF origin(placeSpan(box.width() * scale, inner.left(), inner.width()),
        placeSpan(box.height() * scale, inner.top(), inner.height()));
    m_targets.clear();
    for (const QPointF& p : m_points)
        m_targets.push_back(origin + (p - box.topLeft()) * scale);
    // Separation runs after scaling, so targets may sit slightly outside the fitted frame.
    separatePoints(m_targets, kNodeSpacing, kMaxSeparationRounds, m_random);
}

// Each tick covers 30% of the remaining distance, so the gap shrinks by 0.7 per step. A 300-pixel
// gap falls below 0.5 after 18 steps (300 × 0.7^18 ≈ 0.49). The cap of 30 steps snaps to the
// targets regardless.
void LayoutEngine::fitStep()
{
    double farthest = 0;
    for (size_t i = 0; i < m_points.size(); ++i) {
        m_points[i] += (m_targets[i] - m_points[i]) * kFitEasing;
        farthest = std::max(farthest, length(m_targets[i] - m_points[i]));
    }
    if (farthest < 0.5 || ++m_fitSteps >= kMaxFitSteps) {
        m_points = m_targets;
        m_phase = Phase::Done;
    }
}
