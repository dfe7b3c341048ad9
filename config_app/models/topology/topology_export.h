#pragma once

#include "topology/topology_graph.h"

#include <QByteArray>
#include <QImage>

// Text exports of the graph; the pictures come from CTopologyRenderer and the
// table's CSV from CTopologyTable.

struct DotOptions {
    // Pin every node where it is drawn ("pos" in points, y up), so that
    // `neato -n` reproduces the drawing; without it graphviz lays it out.
    bool positions = true;
};

// A graphviz digraph: nodes named by address ("0x1a2b") with their kind's
// label and colour (and MAC when known), one edge per reported link with its
// LQI, coloured like the drawing; comparison marks as styles.
QByteArray graphToDot(const CTopologyGraphModel& graph, const DotOptions& options = {});

// The scene as SVG, drawn as the picture export draws it (shown items only),
// the background embedded as PNG when given.
QByteArray graphToSvg(const CTopologyGraphModel& graph, const QImage& background = {});
