#include "topology/layout_untangle.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

double cross(const QPointF& o, const QPointF& a, const QPointF& b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

bool segmentsCross(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d)
{
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Links and nodes filed by the grid cells their bounding boxes touch, so that
// a query looks only at what lies near.
class SpatialIndex {
public:
    SpatialIndex(std::vector<QPointF>& points, const Adjacency& adjacency, double cell)
        : m_points(points)
        , m_cell(cell)
    {
        for (size_t a = 0; a < adjacency.size(); ++a)
            for (int b : adjacency[a])
                if (static_cast<int>(a) < b)
                    m_links.push_back({ static_cast<int>(a), b });
        m_stamp.assign(m_links.size(), 0);
        for (size_t l = 0; l < m_links.size(); ++l)
            fileLink(static_cast<int>(l), true);
        for (size_t v = 0; v < points.size(); ++v)
            m_nodeCells[key(cellOf(points[v].x()), cellOf(points[v].y()))].push_back(static_cast<int>(v));
    }

    // Crossings between the links from `v` (at `at`) to `neighbours` and every other link.
    int crossingsAt(int v, const QPointF& at, const std::vector<int>& neighbours)
    {
        int crossings = 0;
        for (int w : neighbours) {
            ++m_round;
            const QPointF& end = m_points[static_cast<size_t>(w)];
            forCells(at, end, [&](std::vector<int>& links) {
                for (int l : links) {
                    const Link& link = m_links[static_cast<size_t>(l)];
                    if (m_stamp[static_cast<size_t>(l)] == m_round || link.a == v || link.b == v || link.a == w
                        || link.b == w)
                        continue;
                    m_stamp[static_cast<size_t>(l)] = m_round;
                    crossings += segmentsCross(
                        at, end, m_points[static_cast<size_t>(link.a)], m_points[static_cast<size_t>(link.b)]);
                }
            });
        }
        return crossings;
    }

    bool crowded(int v, const QPointF& at, double spacing) const
    {
        const int64_t cx = cellOf(at.x()), cy = cellOf(at.y());
        const int reach = static_cast<int>(std::ceil(spacing / m_cell));
        for (int64_t gx = cx - reach; gx <= cx + reach; ++gx) {
            for (int64_t gy = cy - reach; gy <= cy + reach; ++gy) {
                auto cell = m_nodeCells.find(key(gx, gy));
                if (cell == m_nodeCells.end())
                    continue;
                for (int w : cell->second) {
                    const QPointF d = m_points[static_cast<size_t>(w)] - at;
                    if (w != v && QPointF::dotProduct(d, d) < spacing * spacing)
                        return true;
                }
            }
        }
        return false;
    }

    // Moves a node, refiling it and its links.
    void move(int v, const QPointF& to, const std::vector<int>& incident)
    {
        for (int l : incident)
            fileLink(l, false);
        auto& old = m_nodeCells[key(
            cellOf(m_points[static_cast<size_t>(v)].x()), cellOf(m_points[static_cast<size_t>(v)].y()))];
        old.erase(std::find(old.begin(), old.end(), v));
        m_points[static_cast<size_t>(v)] = to;
        m_nodeCells[key(cellOf(to.x()), cellOf(to.y()))].push_back(v);
        for (int l : incident)
            fileLink(l, true);
    }

    // The indices of the links from `v`.
    std::vector<int> incidentLinks(int v) const
    {
        std::vector<int> found;
        for (size_t l = 0; l < m_links.size(); ++l)
            if (m_links[l].a == v || m_links[l].b == v)
                found.push_back(static_cast<int>(l));
        return found;
    }

private:
    struct Link {
        int a, b;
    };

    int64_t cellOf(double c) const { return static_cast<int64_t>(std::floor(c / m_cell)); }
    static int64_t key(int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xFFFFFFFF); }

    template <class F> void forCells(const QPointF& a, const QPointF& b, F&& visit)
    {
        for (int64_t gx = cellOf(std::min(a.x(), b.x())); gx <= cellOf(std::max(a.x(), b.x())); ++gx)
            for (int64_t gy = cellOf(std::min(a.y(), b.y())); gy <= cellOf(std::max(a.y(), b.y())); ++gy)
                if (auto cell = m_linkCells.find(key(gx, gy)); cell != m_linkCells.end())
                    visit(cell->second);
    }

    void fileLink(int l, bool add)
    {
        const Link& link = m_links[static_cast<size_t>(l)];
        const QPointF &a = m_points[static_cast<size_t>(link.a)], &b = m_points[static_cast<size_t>(link.b)];
        for (int64_t gx = cellOf(std::min(a.x(), b.x())); gx <= cellOf(std::max(a.x(), b.x())); ++gx) {
            for (int64_t gy = cellOf(std::min(a.y(), b.y())); gy <= cellOf(std::max(a.y(), b.y())); ++gy) {
                auto& cell = m_linkCells[key(gx, gy)];
                if (add)
                    cell.push_back(l);
                else
                    cell.erase(std::find(cell.begin(), cell.end(), l));
            }
        }
    }

    std::vector<QPointF>& m_points;
    double m_cell;
    std::vector<Link> m_links;
    std::vector<unsigned> m_stamp;
    unsigned m_round = 0;
    std::unordered_map<int64_t, std::vector<int>> m_linkCells;
    std::unordered_map<int64_t, std::vector<int>> m_nodeCells;
};

std::vector<QPointF> candidates(
    const std::vector<QPointF>& points, const std::vector<int>& neighbours, const QPointF& at)
{
    QPointF centre;
    for (int w : neighbours)
        centre += points[static_cast<size_t>(w)];
    centre /= static_cast<double>(neighbours.size());
    std::vector<QPointF> found { centre, (centre + at) / 2 };
    for (double r : { 12.5, 25.0, 50.0 })
        for (int a = 0; a < 12; ++a)
            found.push_back(centre + QPointF(std::cos(a * M_PI / 6), std::sin(a * M_PI / 6)) * r);
    for (double r : { 12.5, 25.0 })
        for (int a = 0; a < 12; ++a)
            found.push_back(at + QPointF(std::cos(a * M_PI / 6), std::sin(a * M_PI / 6)) * r);
    if (neighbours.size() == 2) {
        const QPointF a = points[static_cast<size_t>(neighbours[0])], b = points[static_cast<size_t>(neighbours[1])];
        const QPointF ab = b - a;
        const double len2 = QPointF::dotProduct(ab, ab);
        if (len2 > 1e-9) {
            const QPointF foot = a + ab * (QPointF::dotProduct(at - a, ab) / len2);
            found.push_back(foot * 2 - at);
        }
    }
    return found;
}

} // namespace

int reduceCrossings(std::vector<QPointF>& points, const Adjacency& adjacency, double spacing, int sweeps)
{
    SpatialIndex index(points, adjacency, 4 * spacing);
    std::vector<std::vector<int>> incident(points.size());
    for (size_t v = 0; v < points.size(); ++v)
        incident[v] = index.incidentLinks(static_cast<int>(v));
    int moves = 0;
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        int movesThisSweep = 0;
        for (size_t v = 0; v < points.size(); ++v) {
            const auto& neighbours = adjacency[v];
            if (neighbours.empty())
                continue;
            const int vi = static_cast<int>(v);
            int best = index.crossingsAt(vi, points[v], neighbours);
            if (best == 0)
                continue;
            QPointF bestAt = points[v];
            for (const QPointF& at : candidates(points, neighbours, points[v])) {
                const int crossings = index.crossingsAt(vi, at, neighbours);
                if (crossings < best && !index.crowded(vi, at, spacing)) {
                    best = crossings;
                    bestAt = at;
                }
            }
            if (bestAt != points[v]) {
                index.move(vi, bestAt, incident[v]);
                ++movesThisSweep;
            }
        }
        moves += movesThisSweep;
        if (movesThisSweep == 0)
            break;
    }
    return moves;
}
