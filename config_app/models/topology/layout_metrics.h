#pragma once

#include <QPointF>

#include <cstdint>
#include <utility>
#include <vector>

// Figures that tell a good drawing of a graph from a poor one, for the layout
// benchmark and tests.
struct LayoutQuality {
    int64_t overlaps = 0; // node pairs whose circles intersect
    int64_t crossings = 0; // link pairs that cross (links sharing a node never count)
    double meanLinkLength = 0;
    double linkLengthSpread = 0; // standard deviation over mean of the link lengths
};

// Whether two segments cross: each one's ends lie strictly on both sides of
// the other (touching or sharing an end is no crossing).
bool segmentsCross(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d);

// `links`: pairs of point indices, each undirected link once.
LayoutQuality measureLayout(
    const std::vector<QPointF>& points, const std::vector<std::pair<int, int>>& links, double nodeRadius);
