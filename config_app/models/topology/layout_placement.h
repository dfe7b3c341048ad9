#pragma once

#include <QPointF>

#include <cstdint>
#include <random>
#include <vector>

// Building blocks of the automatic layout, on an undirected graph given as
// adjacency lists. Distances are in hops; coordinates in scene pixels.

using Adjacency = std::vector<std::vector<int>>;

// Connected components, each a list of vertices in increasing order, the
// largest component first (ties: lowest first vertex).
std::vector<std::vector<int>> connectedComponents(const Adjacency& adjacency);

// Hop distances inside a connected set of vertices (links to vertices outside
// it are left out): row i holds the distances from members[i] to every
// members[j].
class HopDistances {
public:
    HopDistances(const Adjacency& adjacency, const std::vector<int>& component);
    int size() const { return m_size; }
    uint16_t at(int i, int j) const { return m_distances[static_cast<size_t>(i) * m_size + j]; }

private:
    int m_size = 0;
    std::vector<uint16_t> m_distances;
};

// Classical scaling from a few pivot vertices (pivot MDS): a global placement
// that keeps the shape of the mesh, in time linear in the graph size. Places
// the component's vertices (result[i] for component[i]) with one hop about
// `unit` pixels long.
std::vector<QPointF> pivotPlacement(const HopDistances& distances, double unit, std::mt19937& random);

// One sweep of stress majorisation: moves each point so that its distances to
// the others approach the hop distances times `unit`, nearer pairs weighing
// more. Returns the largest move, in pixels.
double reduceStress(std::vector<QPointF>& points, const HopDistances& distances, double unit);

// Puts each node that has one link only (an end device and its parent) at
// `unit` pixels from its neighbour, in the widest free angle between the
// neighbour's other links, where its link crosses nothing of the mesh.
void placeLeaves(std::vector<QPointF>& points, const Adjacency& adjacency, double unit);

// Places the component drawings (each given by its vertices' points, moved in
// place) in rows, largest first, `gap` pixels apart, top-left at the origin.
void packComponents(std::vector<std::vector<QPointF>*> drawings, double gap);

// Pushes apart every two points closer than `spacing` until none is, or until
// `maxRounds` rounds have run. Coincident points part in a random direction.
// Returns the number of rounds run.
int separatePoints(std::vector<QPointF>& points, double spacing, int maxRounds, std::mt19937& random);

// A unit vector in a random direction.
QPointF randomDirection(std::mt19937& random);
