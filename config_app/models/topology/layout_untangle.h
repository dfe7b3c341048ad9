#pragma once

#include "topology/layout_placement.h"

#include <QPointF>

#include <vector>

// Moves single nodes to where fewer of their links cross other links: for each
// node, the centre of its neighbours and, for a node between two neighbours,
// its mirror image across the line joining them. A move is kept only when it
// removes crossings and leaves the node at least `spacing` pixels from every
// other node. Runs up to `sweeps` passes over the nodes and returns the
// number of moves kept.
int reduceCrossings(std::vector<QPointF>& points, const Adjacency& adjacency, double spacing, int sweeps);
