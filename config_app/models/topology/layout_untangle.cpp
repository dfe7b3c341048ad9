/*
 * Moves nodes one at a time to cut link crossings, using a grid that files each link and node
 * under the cells its bounding box touches. SpatialIndex holds a reference to the caller's points,
 * so each move it makes is written straight into them, and later candidates and crossing counts in
 * the same sweep see the new place. reduceCrossings builds the index once, takes each node's
 * incident link indices from it, and for every node with crossings tries the places candidates()
 * proposes, keeping the one with the fewest crossings that is not crowded.
 */
#include "topology/layout_untangle.h"

#include "topology/layout_metrics.h"

#include <algorithm>
#include <cmath>

namespace {

// Links and nodes filed by the grid cells their bounding boxes touch, so that
// a query looks only at what lies near. Places outside the grid count as in
// its border cells.
class SpatialIndex {
public:
    SpatialIndex(std::vector<QPointF>& points, const Adjacency& adjacency, double cell)
        : m_points(points)
        , m_cell(cell)
    {
        QPointF low = points.empty() ? QPointF() : points[0], high = low;
        for (const QPointF& p : points) {
            low = QPointF(std::min(low.x(), p.x()), std::min(low.y(), p.y()));
            high = QPointF(std::max(high.x(), p.x()), std::max(high.y(), p.y()));
        }
        // Very spread drawings get larger cells rather than a huge grid.
        m_cell = std::max(m_cell, std::max(high.x() - low.x(), high.y() - low.y()) / kMaxCells);
        m_origin = low;
        m_columns = static_cast<int>((high.x() - low.x()) / m_cell) + 1;
        m_rows = static_cast<int>((high.y() - low.y()) / m_cell) + 1;
        m_linkCells.resize(static_cast<size_t>(m_columns) * m_rows);
        m_nodeCells.resize(m_linkCells.size());
        // Each link is listed once, from its lower-numbered end; its index here is the one
        // incidentLinks and move use.
        for (size_t a = 0; a < adjacency.size(); ++a)
            for (int b : adjacency[a])
                if (static_cast<int>(a) < b)
                    m_links.push_back({ static_cast<int>(a), b });
        // One stamp per link, so a link filed in several of the cells one query visits is tested
        // only once for that query.
        m_stamp.assign(m_links.size(), 0);
        for (size_t l = 0; l < m_links.size(); ++l)
            fileLink(static_cast<int>(l), true);
        for (size_t v = 0; v < points.size(); ++v)
            nodeCell(points[v]).push_back(static_cast<int>(v));
    }

    // Crossings between the links from `v` (at `at`) to `neighbours` and every other link.
    int crossingsAt(int v, const QPointF& at, const std::vector<int>& neighbours)
    {
        int crossings = 0;
        for (int w : neighbours) {
            // A fresh round per neighbour, so a link skipped for one of v's links is still tested
            // against the next. The total is summed over the neighbours: a link crossing two of
            // v's links counts twice.
            ++m_round;
            const QPointF& end = m_points[static_cast<size_t>(w)];
            forCells(m_linkCells, at, end, [&](const std::vector<int>& links) {
                for (int l : links) {
                    const Link& link = m_links[static_cast<size_t>(l)];
                    // Links sharing an end with the tested segment meet it at a node rather than
                    // cross it, so they are skipped.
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

    // True when some other node lies strictly closer than `spacing` to `at`. Only cells in the
    // square of half-side `spacing` around `at` are scanned, and the exact test uses squared
    // distances.
    bool crowded(int v, const QPointF& at, double spacing)
    {
        bool found = false;
        const QPointF reach(spacing, spacing);
        forCells(m_nodeCells, at - reach, at + reach, [&](const std::vector<int>& nodes) {
            for (int w : nodes) {
                const QPointF d = m_points[static_cast<size_t>(w)] - at;
                found = found || (w != v && QPointF::dotProduct(d, d) < spacing * spacing);
            }
        });
        return found;
    }

    // Moves a node, refiling it and its links.
    void move(int v, const QPointF& to, const std::vector<int>& incident)
    {
        // Links must be unfiled while the node still has its old place, because fileLink finds
        // their cells from the current points; doing this after the move would search the wrong
        // cells.
        for (int l : incident)
            fileLink(l, false);
        auto& old = nodeCell(m_points[static_cast<size_t>(v)]);
        old.erase(std::find(old.begin(), old.end(), v));
        m_points[static_cast<size_t>(v)] = to;
        nodeCell(to).push_back(v);
        for (int l : incident)
            fileLink(l, true);
    }

    // The indices of the links from each node.
    std::vector<std::vector<int>> incidentLinks() const
    {
        std::vector<std::vector<int>> found(m_points.size());
        for (size_t l = 0; l < m_links.size(); ++l) {
            found[static_cast<size_t>(m_links[l].a)].push_back(static_cast<int>(l));
            found[static_cast<size_t>(m_links[l].b)].push_back(static_cast<int>(l));
        }
        return found;
    }

private:
    static constexpr double kMaxCells = 256;

    struct Link {
        int a, b;
    };
    using Cells = std::vector<std::vector<int>>;

    int column(double x) const
    {
        // Places left or right of the grid clamp to its border columns, so they stay findable;
        // row() does the same for rows.
        return std::clamp(static_cast<int>(std::floor((x - m_origin.x()) / m_cell)), 0, m_columns - 1);
    }
    int row(double y) const
    {
        return std::clamp(static_cast<int>(std::floor((y - m_origin.y()) / m_cell)), 0, m_rows - 1);
    }
    std::vector<int>& nodeCell(const QPointF& p)
    {
        return m_nodeCells[static_cast<size_t>(row(p.y())) * m_columns + column(p.x())];
    }

    // Visits every cell of the rectangle spanned by the two points. This is only a coarse filter:
    // the cells may hold links that lie nowhere near the segment, and the exact test comes later.
    template <class F> void forCells(Cells& cells, const QPointF& a, const QPointF& b, F&& visit)
    {
        const int c1 = column(std::max(a.x(), b.x())), r1 = row(std::max(a.y(), b.y()));
        for (int r = row(std::min(a.y(), b.y())); r <= r1; ++r)
            for (int c = column(std::min(a.x(), b.x())); c <= c1; ++c)
                visit(cells[static_cast<size_t>(r) * m_columns + c]);
    }

    void fileLink(int l, bool add)
    {
        const Link& link = m_links[static_cast<size_t>(l)];
        forCells(m_linkCells, m_points[static_cast<size_t>(link.a)], m_points[static_cast<size_t>(link.b)],
            [&](std::vector<int>& cell) {
                if (add)
                    cell.push_back(l);
                else
                    cell.erase(std::find(cell.begin(), cell.end(), l));
            });
    }

    std::vector<QPointF>& m_points;
    double m_cell;
    QPointF m_origin;
    int m_columns = 1, m_rows = 1;
    std::vector<Link> m_links;
    std::vector<unsigned> m_stamp;
    unsigned m_round = 0;
    Cells m_linkCells;
    Cells m_nodeCells;
};

// Proposes places for a node with at least one neighbour. These are the neighbours' centre, the
// midpoint between that centre and the current place, 12 directions at 30-degree steps on rings of
// 12.5, 25 and 50 pixels around the centre, and rings of 12.5 and 25 around the current place.
// That is 62 points, plus one more when the node has exactly two neighbours.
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
    // Mirror image across the line through the two neighbours: with a=(0,0), b=(10,0) and
    // at=(5,3), foot is (5,0) and the candidate is (5,-3). The length check skips this when the
    // two neighbours coincide.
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
    // Cells four spacings wide keep a crowding query within a few cells.
    SpatialIndex index(points, adjacency, 4 * spacing);
    const std::vector<std::vector<int>> incident = index.incidentLinks();
    int moves = 0;
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        int movesThisSweep = 0;
        for (size_t v = 0; v < points.size(); ++v) {
            const auto& neighbours = adjacency[v];
            // An isolated node has no links to cross, and candidates() would divide by zero
            // neighbours.
            if (neighbours.empty())
                continue;
            const int vi = static_cast<int>(v);
            int best = index.crossingsAt(vi, points[v], neighbours);
            if (best == 0)
                continue;
            QPointF bestAt = points[v];
            for (const QPointF& at : candidates(points, neighbours, points[v])) {
                const int crossings = index.crossingsAt(vi, at, neighbours);
                // A place must strictly beat the best so far, so on a tie the current place or the
                // earlier candidate wins. The crowding test runs only for places that would
                // improve.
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
        // A sweep with no moves would repeat exactly, so the loop stops early.
        if (movesThisSweep == 0)
            break;
    }
    return moves;
}
