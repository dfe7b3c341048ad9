#pragma once

// How the nodes of a generated mesh hear each other (shared by the placement
// and the relinking of the mesh).
#include "air_node.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace radiosim {

struct Station {
    uint16_t address;
    Position place;
};

// The LQI at which `a` hears `b`: the model's value for the distance plus a
// fixed random part of its own for each direction of each link.
uint8_t heard(uint64_t seed, const Station& a, const Station& b);
// Both hear each other well enough for a neighbour table.
bool linked(uint64_t seed, const Station& a, const Station& b);

// The router an end device joins: the one it hears best among those it links
// with, that reach the coordinator and have room for another child.
std::optional<size_t> chooseParent(uint64_t seed, const Station& device, const std::vector<Station>& routers,
    const std::vector<bool>& reachable, const std::vector<size_t>& children);

} // namespace radiosim
