#pragma once

#include "topology/topology_scan.h"

#include <QPointF>

#include <cstdint>
#include <vector>

// A ZigBee mesh as a topology search of it would report, for benchmarks and
// demos. The same seed gives the same mesh. The rules (radiosim's generated
// meshes follow the same ones, so the figures compare):
//
// - Field: a square of side 20 * sqrt(N) metres; the coordinator (address
//   0x0000) stands in its centre; every other node at a uniformly random point.
// - Roles: of the other N - 1 nodes, 70 % are routers, 30 % end devices
//   (each node draws its role independently).
// - Addresses: random, unique, from 0x0001 to 0xFFF7.
// - Router links: a coordinator or router hears another within 30 metres.
//   LQI = 255 * (1 - d / 30)^0.7 plus Gaussian noise of deviation 15, drawn
//   apart for each direction, clamped to 0..255; a direction under 10 is not
//   reported (one-way links occur, as they do on air).
// - End devices: each joins the nearest coordinator or router (whatever the
//   distance); that parent lists it and the end device lists only its parent.
// - Connectivity: while some routers cannot reach the coordinator, the nearest
//   pair of nodes between the coordinator's part and the rest is linked with
//   a weak link (LQI 20 to 40 each way), so every node has a route.
// - Neighbour tables keep at most the 100 strongest entries (the record's size).
// - Reports come in a random order; neighbour types follow the controller's
//   rule: 2 for address 0x0000, else 1.
struct GeneratedMesh {
    TopologyScan scan;
    std::vector<QPointF> places; // metres, in the order of `scan`
};

GeneratedMesh generateMesh(int nodeCount, uint32_t seed);
