/*
 * Provides the graph routines the layout engine uses: connected components, per-component hop
 * distances, classical scaling from pivots, stress sweeps, leaf placement in free angular gaps,
 * row packing of components and grid-based overlap removal. HopDistances works in local indices,
 * so pivotPlacement and reduceStress take vectors aligned with the vertex list it was built from.
 * placeLeaves, packComponents and separatePoints work on global positions. All randomness comes
 * from the caller's generator, so one seed reproduces one layout.
 */
#include "topology/layout_placement.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <unordered_map>

namespace {

constexpr int kPivotCount = 50;
constexpr int kPowerIterations = 200;

// Hop counts from one vertex by breadth-first search over local indices.
void breadthFirst(const std::vector<std::vector<int>>& local, int start, uint16_t* out)
{
    // out must hold local.size() entries. Each vertex gets one more than the vertex that
    // discovered it, which gives shortest hop counts; 0xFFFF marks a vertex not reached.
    const int n = static_cast<int>(local.size());
    std::fill(out, out + n, uint16_t(0xFFFF));
    std::deque<int> queue { start };
    out[start] = 0;
    while (!queue.empty()) {
        const int v = queue.front();
        queue.pop_front();
        for (int w : local[static_cast<size_t>(v)]) {
            if (out[w] == 0xFFFF) {
                out[w] = static_cast<uint16_t>(out[v] + 1);
                queue.push_back(w);
            }
        }
    }
}

// The pivots: a random first one, then each time the vertex farthest from
// those chosen, so that they spread over the whole component.
std::vector<int> choosePivots(const HopDistances& d, int count, std::mt19937& random)
{
    const int n = d.size();
    // nearest holds each vertex's hop count to its closest chosen pivot, and ties go to the lowest
    // index. The loop ends early once the farthest vertex is at distance 0, meaning every vertex
    // is already a pivot.
    std::vector<int> pivots { static_cast<int>(random() % static_cast<unsigned>(n)) };
    std::vector<int> nearest(static_cast<size_t>(n), 0xFFFF);
    while (static_cast<int>(pivots.size()) < count) {
        int farthest = 0;
        for (int i = 0; i < n; ++i) {
            nearest[i] = std::min<int>(nearest[i], d.at(pivots.back(), i));
            if (nearest[i] > nearest[farthest])
                farthest = i;
        }
        if (nearest[farthest] == 0)
            break;
        pivots.push_back(farthest);
    }
    return pivots;
}

using Matrix = std::vector<std::vector<double>>;

// The dominant eigenvector of a symmetric matrix by power iteration.
std::vector<double> dominantEigenvector(const Matrix& b, std::mt19937& random, double* eigenvalue)
{
    // Multiplies a random start vector by b and normalises it each round; the last norm is
    // reported as the eigenvalue. It stops early when the product vanishes, keeping the previous
    // vector and norm.
    const size_t p = b.size();
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> v(p), next(p);
    for (double& x : v)
        x = uniform(random);
    double lambda = 0;
    for (int it = 0; it < kPowerIterations; ++it) {
        for (size_t i = 0; i < p; ++i)
            next[i] = std::inner_product(b[i].begin(), b[i].end(), v.begin(), 0.0);
        const double norm = std::sqrt(std::inner_product(next.begin(), next.end(), next.begin(), 0.0));
        if (norm < 1e-12)
            break;
        for (double& x : next)
            x /= norm;
        lambda = norm;
        v.swap(next);
    }
    *eigenvalue = lambda;
    return v;
}

// Double-centred squared distances from every vertex to the pivots.
Matrix centredPivotMatrix(const HopDistances& d, const std::vector<int>& pivots)
{
    // Computes −½(D² − row mean − column mean + grand mean) over n vertices × p pivots, the
    // double-centring used in classical scaling.
    const size_t n = static_cast<size_t>(d.size()), p = pivots.size();
    Matrix c(n, std::vector<double>(p));
    std::vector<double> rowMean(n, 0), colMean(p, 0);
    double mean = 0;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < p; ++j) {
            const double dist = d.at(static_cast<int>(i), pivots[j]);
            c[i][j] = dist * dist;
            rowMean[i] += c[i][j] / p;
            colMean[j] += c[i][j] / n;
            mean += c[i][j] / (n * p);
        }
    }
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < p; ++j)
            c[i][j] = -0.5 * (c[i][j] - rowMean[i] - colMean[j] + mean);
    return c;
}

// Scale that best matches the drawn distances to the hop distances (least squares).
double fittedScale(const std::vector<QPointF>& points, const HopDistances& d, const std::vector<int>& pivots)
{
    // Minimises Σ(hops − s·drawn)², which gives s = Σ hops·drawn / Σ drawn². A pivot 2 hops away
    // drawn at 4 alone gives 0.5.
    double num = 0, den = 0;
    for (int i = 0; i < d.size(); ++i) {
        for (int pivot : pivots) {
            const double drawn = std::hypot(points[i].x() - points[pivot].x(), points[i].y() - points[pivot].y());
            num += d.at(i, pivot) * drawn;
            den += drawn * drawn;
        }
    }
    return den > 1e-12 ? num / den : 0.0;
}

} // namespace

// The members list doubles as the search queue. Each list is sorted ascending, and components come
// out largest first; the stable sort keeps equal sizes in order of their lowest vertex. Isolated
// vertices form single components.
std::vector<std::vector<int>> connectedComponents(const Adjacency& adjacency)
{
    const int n = static_cast<int>(adjacency.size());
    std::vector<int> component(static_cast<size_t>(n), -1);
    std::vector<std::vector<int>> components;
    for (int start = 0; start < n; ++start) {
        if (component[start] >= 0)
            continue;
        std::vector<int> members { start };
        component[start] = static_cast<int>(components.size());
        for (size_t k = 0; k < members.size(); ++k) {
            for (int w : adjacency[static_cast<size_t>(members[k])]) {
                if (component[w] < 0) {
                    component[w] = component[start];
                    members.push_back(w);
                }
            }
        }
        std::sort(members.begin(), members.end());
        components.push_back(std::move(members));
    }
    std::stable_sort(
        components.begin(), components.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return components;
}

// Maps global vertices to positions in `component` and keeps only links inside it, then fills row
// i by a search from i. The n×n table of 16-bit counts grows with the square of the component
// size.
HopDistances::HopDistances(const Adjacency& adjacency, const std::vector<int>& component)
    : m_size(static_cast<int>(component.size()))
    , m_distances(static_cast<size_t>(m_size) * m_size)
{
    std::unordered_map<int, int> localIndex;
    for (int i = 0; i < m_size; ++i)
        localIndex[component[i]] = i;
    std::vector<std::vector<int>> local(static_cast<size_t>(m_size));
    for (int i = 0; i < m_size; ++i)
        for (int w : adjacency[static_cast<size_t>(component[i])])
            if (auto found = localIndex.find(w); found != localIndex.end())
                local[i].push_back(found->second);
    for (int i = 0; i < m_size; ++i)
        breadthFirst(local, i, &m_distances[static_cast<size_t>(i) * m_size]);
}

QPointF randomDirection(std::mt19937& random)
{
    const double angle = std::uniform_real_distribution<double>(0.0, 2 * M_PI)(random);
    return { std::cos(angle), std::sin(angle) };
}

// B = CᵀC is p×p. Its two leading eigenvectors, the second found after removing the first, give
// each vertex's coordinates as projections of its row of C. A least-squares scale times unit makes
// one hop about unit pixels, and a 1%-of-unit jitter keeps coincident points apart for
// reduceStress.
std::vector<QPointF> pivotPlacement(const HopDistances& d, double unit, std::mt19937& random)
{
    const int n = d.size();
    if (n <= 2)
        return n == 2 ? std::vector<QPointF> { { 0, 0 }, { unit, 0 } } : std::vector<QPointF>(n);
    const std::vector<int> pivots = choosePivots(d, std::min(n, kPivotCount), random);
    const Matrix c = centredPivotMatrix(d, pivots);
    const size_t p = pivots.size();
    Matrix b(p, std::vector<double>(p, 0));
    for (size_t i = 0; i < static_cast<size_t>(n); ++i)
        for (size_t j = 0; j < p; ++j)
            for (size_t k = 0; k < p; ++k)
                b[j][k] += c[i][j] * c[i][k];
    double lambda1 = 0, lambda2 = 0;
    const std::vector<double> v1 = dominantEigenvector(b, random, &lambda1);
    for (size_t j = 0; j < p; ++j)
        for (size_t k = 0; k < p; ++k)
            b[j][k] -= lambda1 * v1[j] * v1[k];
    const std::vector<double> v2 = dominantEigenvector(b, random, &lambda2);
    std::vector<QPointF> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        points[i] = { std::inner_product(c[i].begin(), c[i].end(), v1.begin(), 0.0),
            std::inner_product(c[i].begin(), c[i].end(), v2.begin(), 0.0) };
    double scale = fittedScale(points, d, pivots) * unit;
    // A drawing with no extent (a star seen from its centre) gets spread by chance.
    if (scale <= 0 || !std::isfinite(scale)) {
        for (QPointF& point : points)
            point = randomDirection(random) * unit;
        scale = 1;
    }
    std::normal_distribution<double> jitter(0.0, 0.01 * unit);
    for (QPointF& point : points)
        point = point * scale + QPointF(jitter(random), jitter(random));
    return points;
}

// Runs one in-place sweep of stress majorization. Each vertex moves to the weighted mean of the
// spots where every other vertex would place it hops × unit away, and later vertices already see
// earlier updates. Returns the largest move in pixels.
double reduceStress(std::vector<QPointF>& points, const HopDistances& d, double unit)
{
    const int n = d.size();
    std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[i] = points[i].x();
        y[i] = points[i].y();
    }
    // Weights fall with the square of the hop count: near pairs shape the drawing.
    std::vector<double> weight { 0.0 };
    double largestMove = 0;
    for (int i = 0; i < n; ++i) {
        double sumX = 0, sumY = 0, sumW = 0;
        for (int j = 0; j < n; ++j) {
            const uint16_t hops = d.at(i, j);
            if (hops == 0)
                continue;
            // The table grows lazily so that weight[h] = 1/h²: 1 for neighbours, 0.25 at two hops,
            // 1/9 at three.
            while (weight.size() <= hops)
                weight.push_back(1.0 / (static_cast<double>(weight.size()) * weight.size()));
            const double dx = x[i] - x[j], dy = y[i] - y[j];
            const double dist = std::max(std::sqrt(dx * dx + dy * dy), 1e-9);
            // x_j + target·(x_i − x_j) lies hops × unit from j along the current direction. With 2
            // hops, unit 50 and a current distance of 50, target is 2, giving a spot 100 pixels
            // from j.
            const double w = weight[hops], target = hops * unit / dist;
            sumX += w * (x[j] + target * dx);
            sumY += w * (y[j] + target * dy);
            sumW += w;
        }
        if (sumW <= 0)
            continue;
        const double newX = sumX / sumW, newY = sumY / sumW;
        const double moveX = newX - x[i], moveY = newY - y[i];
        largestMove = std::max(largestMove, moveX * moveX + moveY * moveY);
        x[i] = newX;
        y[i] = newY;
    }
    for (int i = 0; i < n; ++i)
        points[i] = { x[i], y[i] };
    return std::sqrt(largestMove);
}

namespace {

// Directions, as angles, of the free gaps around one node: each gap between
// two consecutive links gets a share of `count` leaves in proportion to its
// width, and its leaves spread evenly across it.
std::vector<double> leafAngles(std::vector<double> taken, int count)
{
    std::vector<double> angles;
    // With no taken directions, leaves spread evenly: 4 leaves go at 0°, 90°, 180° and 270°.
    if (taken.empty()) {
        for (int i = 0; i < count; ++i)
            angles.push_back(2 * M_PI * i / count);
        return angles;
    }
    std::sort(taken.begin(), taken.end());
    std::vector<std::pair<double, double>> gaps; // start, width
    for (size_t i = 0; i < taken.size(); ++i) {
        // The last gap wraps around to the first angle plus a full turn.
        const double next = i + 1 < taken.size() ? taken[i + 1] : taken[0] + 2 * M_PI;
        gaps.emplace_back(taken[i], next - taken[i]);
    }
    // Largest remainder: each leaf goes to the gap whose slices stay widest.
    std::vector<int> share(gaps.size(), 0);
    // Example: links at 0° and 90° leave gaps of 90° and 270°. Two leaves both go to the 270° gap
    // (270 and then 135 beat 90) and land at 180° and 270°.
    for (int leaf = 0; leaf < count; ++leaf) {
        size_t best = 0;
        for (size_t g = 1; g < gaps.size(); ++g)
            if (gaps[g].second / (share[g] + 1) > gaps[best].second / (share[best] + 1))
                best = g;
        ++share[best];
    }
    for (size_t g = 0; g < gaps.size(); ++g)
        for (int s = 0; s < share[g]; ++s)
            angles.push_back(gaps[g].first + gaps[g].second * (s + 1) / (share[g] + 1));
    return angles;
}

} // namespace

// A neighbour counts as a leaf when its degree is 1 and the parent has other links, so neither end
// of a lone pair moves. Leaves go one unit out, in the gaps between the current directions of the
// parent's other links.
void placeLeaves(std::vector<QPointF>& points, const Adjacency& adjacency, double unit)
{
    for (size_t parent = 0; parent < adjacency.size(); ++parent) {
        std::vector<int> leaves;
        std::vector<double> taken;
        for (int w : adjacency[parent]) {
            const QPointF d = points[static_cast<size_t>(w)] - points[parent];
            if (adjacency[static_cast<size_t>(w)].size() == 1 && adjacency[parent].size() > 1)
                leaves.push_back(w);
            else
                taken.push_back(std::atan2(d.y(), d.x()));
        }
        const std::vector<double> angles = leafAngles(taken, static_cast<int>(leaves.size()));
        for (size_t i = 0; i < leaves.size(); ++i)
            points[static_cast<size_t>(leaves[i])]
                = points[parent] + QPointF(std::cos(angles[i]), std::sin(angles[i])) * unit;
    }
}

// Places boxes left to right in the given order and starts a new row when the next would pass
// rowLimit. The limit is at least the widest box and about 1.3 × √ of the total padded area, which
// keeps the result near square. Example: four 100×100 boxes with a 100 gap give a limit of 520, so
// rows hold three.
void packComponents(std::vector<std::vector<QPointF>*> drawings, double gap)
{
    struct Box {
        std::vector<QPointF>* points;
        double left, top, width, height;
    };
    std::vector<Box> boxes;
    double area = 0, widest = 0;
    for (auto* drawing : drawings) {
        if (drawing->empty())
            continue;
        auto [minX, maxX] = std::minmax_element(
            drawing->begin(), drawing->end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        auto [minY, maxY] = std::minmax_element(
            drawing->begin(), drawing->end(), [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        boxes.push_back({ drawing, minX->x(), minY->y(), maxX->x() - minX->x(), maxY->y() - minY->y() });
        area += (boxes.back().width + gap) * (boxes.back().height + gap);
        widest = std::max(widest, boxes.back().width);
    }
    const double rowLimit = std::max(widest, std::sqrt(area) * 1.3);
    double x = 0, y = 0, rowHeight = 0;
    for (const Box& box : boxes) {
        if (x > 0 && x + box.width > rowLimit) {
            x = 0;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        const QPointF shift(x - box.left, y - box.top);
        for (QPointF& point : *box.points)
            point += shift;
        x += box.width + gap;
        rowHeight = std::max(rowHeight, box.height);
    }
}

// Each round buckets points into cells of side `spacing` and checks each pair in neighbouring
// cells once. Both points move apart by half the shortfall plus 1% of spacing, and all moves apply
// together. Returns the rounds that moved points: 0 if none overlapped, maxRounds if overlaps may
// remain. Example: spacing 42 and points 30 apart move 6.42 each, ending 42.84 apart.
int separatePoints(std::vector<QPointF>& points, double spacing, int maxRounds, std::mt19937& random)
{
    const size_t n = points.size();
    std::vector<QPointF> push(n);
    for (int round = 1; round <= maxRounds; ++round) {
        std::unordered_map<int64_t, std::vector<int>> grid;
        auto cellOf = [spacing](const QPointF& p) {
            return std::pair<int64_t, int64_t>(std::floor(p.x() / spacing), std::floor(p.y() / spacing));
        };
        // Packs the two cell coordinates into one integer, x in the upper 32 bits.
        auto key = [](int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xFFFFFFFF); };
        for (size_t i = 0; i < n; ++i) {
            const auto [cx, cy] = cellOf(points[i]);
            grid[key(cx, cy)].push_back(static_cast<int>(i));
        }
        std::fill(push.begin(), push.end(), QPointF());
        bool overlap = false;
        for (size_t i = 0; i < n; ++i) {
            const auto [cx, cy] = cellOf(points[i]);
            for (int64_t gx = cx - 1; gx <= cx + 1; ++gx) {
                for (int64_t gy = cy - 1; gy <= cy + 1; ++gy) {
                    auto cell = grid.find(key(gx, gy));
                    if (cell == grid.end())
                        continue;
                    for (int j : cell->second) {
                        if (static_cast<size_t>(j) <= i)
                            continue;
                        const QPointF delta = points[i] - points[j];
                        const double dist = std::sqrt(QPointF::dotProduct(delta, delta));
                        if (dist >= spacing)
                            continue;
                        overlap = true;
                        // Coincident points part along a random direction.
                        const QPointF direction = dist > 1e-9 ? delta / dist : randomDirection(random);
                        const QPointF half = direction * ((spacing - dist) / 2 + 0.01 * spacing);
                        push[i] += half;
                        push[j] -= half;
                    }
                }
            }
        }
        if (!overlap)
            return round - 1;
        for (size_t i = 0; i < n; ++i)
            points[i] += push[i];
    }
    return maxRounds;
}
