/*
 * Gives the painter and the SVG export one set of colours, labels and link geometry. Node colours
 * pass through nodeColour and link colours through linkColour, and each greys and fades the colour
 * when the item is dimmed. linkGeometry trims a link to the circle edges, ends it at an arrow base
 * and turns its text so it never reads upside down.
 */
#include "topology/topology_drawing.h"

#include <cmath>

namespace TopologyLook {

namespace {

struct KindLook {
    QColor fill;
    const char* label;
};

// Indexed by NodeKind: end device, router, coordinator.
const KindLook kKinds[kNodeKindCount] = {
    { QColor(60, 60, 200, 200), "E" },
    { QColor(60, 200, 60, 200), "R" },
    { QColor(200, 60, 60, 200), "C" },
};

const KindLook& kindLook(NodeKind kind)
{
    return kKinds[static_cast<size_t>(kind)];
}

// Dimmed items turn grey and fade: nodes to a third of their opacity, link
// lines to a tenth and link texts to a fifth.
QColor faded(const QColor& colour, int divisor)
{
    // Integer mean of the channels: the end-device fill (60, 60, 200, 200) with divisor 3 gives
    // grey 106 with alpha 66.
    const int grey = (colour.red() + colour.green() + colour.blue()) / 3;
    return QColor(grey, grey, grey, colour.alpha() / divisor);
}

QColor nodeColour(const CTopologyNode& node, const QColor& colour)
{
    return node.dimmed ? faded(colour, 3) : colour;
}

} // namespace

QColor sceneColour()
{
    return QColor(250, 250, 250);
}
QColor windowColour()
{
    return QColor(200, 200, 200);
}
QColor overlayTextColour()
{
    return QColor(100, 100, 100);
}
QColor addedMarkColour()
{
    return QColor(0, 160, 0);
}
QColor lostMarkColour()
{
    return QColor(200, 0, 0);
}

QString nodeLabel(NodeKind kind)
{
    return QString::fromLatin1(kindLook(kind).label);
}

QColor nodeFill(const CTopologyNode& node)
{
    return nodeColour(node, kindLook(node.kind).fill);
}

QColor nodeBorder(const CTopologyNode& node)
{
    return nodeColour(node, QColor(100, 100, 100));
}

QColor nodeLabelColour(const CTopologyNode& node)
{
    return nodeColour(node, QColor(255, 255, 255));
}

QColor nodeAddressColour(const CTopologyNode& node)
{
    return nodeColour(node, QColor(50, 50, 50));
}

QColor linkColour(const CTopologyGraphModel& graph, const TopologyEdge& edge)
{
    const LqiLevels& levels = graph.lqiLevels();
    QColor colour = levels.enabled ? levels.colour(levels.band(edge.lqi)) : QColor(50, 50, 80);
    // Drawn opaque before fading, so a dimmed link always ends at alpha 255 / 10 = 25.
    colour.setAlpha(255);
    return edge.dimmed ? faded(colour, 10) : colour;
}

QColor linkTextColour(const TopologyEdge& edge)
{
    const QColor black(0, 0, 0);
    return edge.dimmed ? faded(black, 5) : black;
}

QString linkText(const TopologyEdge& edge)
{
    if (edge.mark == DiffMark::Changed && edge.lqiBefore >= 0)
        return QStringLiteral("%1\u2192%2").arg(edge.lqiBefore).arg(edge.lqi);
    return QString::number(edge.lqi);
}

double linkWidth(const TopologyEdge& edge)
{
    return edge.mark == DiffMark::Added ? 2.5 * kLinkWidth : kLinkWidth;
}

LinkGeometry linkGeometry(const CTopologyGraphModel& graph, const TopologyEdge& edge)
{
    LinkGeometry g;
    const CTopologyNode& from = graph.nodes()[static_cast<size_t>(edge.from)];
    const CTopologyNode& to = graph.nodes()[static_cast<size_t>(edge.to)];
    QPointF p1 = from.pos, p2 = to.pos;
    const QPointF span = p2 - p1;
    const double d = std::sqrt(QPointF::dotProduct(span, span));
    if (d < 1e-6)
        return g;
    if (edge.side != 0) {
        // A 3-pixel perpendicular. For the reverse link the span flips, so its shift points the
        // other way and the two lines part.
        const QPointF aside(3 * span.y() / d, -3 * span.x() / d);
        p1 += aside;
        p2 += aside;
    }
    const QPointF unit = span / d;
    // Both ends are pulled in by radius plus 2. With nodes at (0,0) and (100,0), both of radius
    // 10, the tail is (12,0), the head (88,0), the length 76 and, at width 1, the arrow base
    // (80,0).
    const QPointF tail = p1 + unit * (from.radius() + 2);
    const QPointF head = p2 - unit * (to.radius() + 2);
    const double length = QPointF::dotProduct(head - tail, unit);
    const double arrow = kArrowLength * linkWidth(edge);
    // Too short for its arrow, as when the circles touch or overlap; an added link's arrow is 2.5
    // times longer.
    if (length <= arrow)
        return g;
    const QPointF base = head - unit * arrow, normal(-unit.y(), unit.x());
    const double half = kArrowHalfWidth * linkWidth(edge);
    g.drawable = true;
    g.start = tail;
    g.end = base;
    g.arrow = QPolygonF({ head, base + normal * half, base - normal * half });
    g.middle = (tail + head) / 2;
    g.length = length;
    g.angle = std::atan2(head.y() - tail.y(), head.x() - tail.x()) * 180 / 3.1415926;
    // A text pointing left is turned half round to read left to right. textBelow then puts it on
    // the same side of the link, relative to the link's direction, as an unturned text. The bound
    // just above 180 admits angles that the rounded pi pushes slightly past 180.
    if (std::abs(g.angle) > 90 && std::abs(g.angle) < 180.005) {
        g.angle -= 180;
        g.textBelow = true;
    }
    return g;
}

} // namespace TopologyLook
