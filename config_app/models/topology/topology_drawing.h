#pragma once

#include "topology/topology_graph.h"

#include <QColor>
#include <QPolygonF>
#include <QString>

// The look of the topology graph, shared by the painter and the SVG export so
// both draw the same picture: colours (with dimming), labels and the geometry
// of a link.
namespace TopologyLook {

constexpr double kLinkWidth = 1.0;
constexpr double kNodeFontPoints = 12.0;
constexpr double kLinkFontPoints = 10.0;
constexpr double kOverlayFontPoints = 10.0;
constexpr double kAddressGap = 2.0; // between a circle and its address
constexpr double kTextBelowGap = 2.0; // between a link and an LQI drawn under it
constexpr double kArrowLength = 8.0;
constexpr double kArrowHalfWidth = 3.5;

QColor sceneColour(); // (250, 250, 250)
QColor windowColour(); // (200, 200, 200) around the scene
QColor overlayTextColour();
QColor addedMarkColour();
QColor lostMarkColour();

QString nodeLabel(NodeKind kind); // "E", "R", "C"
QColor nodeFill(const CTopologyNode& node);
QColor nodeBorder(const CTopologyNode& node);
QColor nodeLabelColour(const CTopologyNode& node);
QColor nodeAddressColour(const CTopologyNode& node);

// The LQI level colour when levels are on, else the plain link colour; both
// faded when dimmed.
QColor linkColour(const CTopologyGraphModel& graph, const TopologyEdge& edge);
QColor linkTextColour(const TopologyEdge& edge);
// The LQI text: "200", or "150→200" for a link whose LQI changed.
QString linkText(const TopologyEdge& edge);
double linkWidth(const TopologyEdge& edge);

// Where a link is drawn: from the edge of one circle to the arrow head at the
// other, moved 3 pixels aside when the opposite link exists too.
struct LinkGeometry {
    bool drawable = false; // false when the two circles touch or overlap
    QPointF start, end; // the line, ending at the arrow head's base
    QPolygonF arrow;
    QPointF middle; // of the whole link, where its text sits
    double length = 0; // of the whole link, arrow included
    double angle = 0; // degrees; the text's rotation, never upside down
    bool textBelow = false;
};
LinkGeometry linkGeometry(const CTopologyGraphModel& graph, const TopologyEdge& edge);

} // namespace TopologyLook
