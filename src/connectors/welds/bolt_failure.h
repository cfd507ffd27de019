// What the bolt failure shares with its tests.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The elements of the part reachable from the seed node through corner
// nodes (a breadth-first search over the part's elements), in the order
// found, as pairs (element index, class). A seed of 0 gives none.
std::vector<std::array<int32_t, 2>> elements_propagate_seed_node_(int32_t seed, int32_t part);

// The failure index of a bolt with normal force n, shear force s and
// absorbed energy e against its limits: the force index
// sqrt((n/fn)^2 + (s/ft)^2) when both force limits are positive, the energy
// index e/energy when the energy limit is, the smaller of the two with both;
// `previous` when no criterion is active.
double bolt_failure_index(double n, double s, double e, double fn, double ft, double energy,
                          double previous);
