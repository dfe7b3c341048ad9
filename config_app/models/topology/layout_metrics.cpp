/*
 * Scores a drawing by counting circle overlaps with an x-sorted sweep over points and link
 * crossings with an x-sorted sweep over link extents. It also gives the mean link length and its
 * spread relative to the mean. Both sweeps stop comparing once x ranges can no longer meet.
 */
#include "topology/layout_metrics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The sign tells which side of the line from o through a the point b lies on; 0 means collinear.
double cross(const QPointF& o, const QPointF& a, const QPointF& b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

int64_t countOverlaps(std::vector<QPointF> points, double radius)
{
    // After sorting by x, the inner loop stops once the x gap alone reaches the diameter, since no
    // later point can be closer.
    std::sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    const double limit = 2 * radius;
    int64_t overlaps = 0;
    for (size_t i = 0; i < points.size(); ++i)
        for (size_t j = i + 1; j < points.size() && points[j].x() - points[i].x() < limit; ++j)
            if (std::hypot(points[j].x() - points[i].x(), points[j].y() - points[i].y()) < limit)
                ++overlaps;
    return overlaps;
}

int64_t countCrossings(const std::vector<QPointF>& points, std::vector<std::pair<int, int>> links)
{
    auto minX = [&](const std::pair<int, int>& l) { return std::min(points[l.first].x(), points[l.second].x()); };
    auto maxX = [&](const std::pair<int, int>& l) { return std::max(points[l.first].x(), points[l.second].x()); };
    // Links are sorted by their left end; the scan for link i stops at the first link starting
    // right of i's right end.
    std::sort(links.begin(), links.end(), [&](const auto& a, const auto& b) { return minX(a) < minX(b); });
    int64_t crossings = 0;
    for (size_t i = 0; i < links.size(); ++i) {
        const auto [a, b] = links[i];
        const double end = maxX(links[i]);
        for (size_t j = i + 1; j < links.size() && minX(links[j]) <= end; ++j) {
            const auto [c, d] = links[j];
            if (a == c || a == d || b == c || b == d)
                continue;
            if (segmentsCross(points[a], points[b], points[c], points[d]))
                ++crossings;
        }
    }
    return crossings;
}

} // namespace

bool segmentsCross(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d)
{
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    // Strict signs: an end lying on the other segment's line gives 0 and counts no crossing.
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

LayoutQuality measureLayout(
    const std::vector<QPointF>& points, const std::vector<std::pair<int, int>>& links, double nodeRadius)
{
    LayoutQuality quality;
    quality.overlaps = countOverlaps(points, nodeRadius);
    quality.crossings = countCrossings(points, links);
    std::vector<double> lengths;
    for (auto [a, b] : links)
        lengths.push_back(std::hypot(points[a].x() - points[b].x(), points[a].y() - points[b].y()));
    if (lengths.empty())
        return quality;
    const double mean = std::accumulate(lengths.begin(), lengths.end(), 0.0) / lengths.size();
    double variance = 0;
    for (double l : lengths)
        variance += (l - mean) * (l - mean) / lengths.size();
    quality.meanLinkLength = mean;
    // Example: lengths 40 and 60 give a mean of 50, a deviation of 10 and a spread of 0.2.
    quality.linkLengthSpread = mean > 0 ? std::sqrt(variance) / mean : 0;
    return quality;
}
