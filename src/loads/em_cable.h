// LOAD_EM_CABLE: the magnetic force between two current-carrying cables,
// each reduced to a chain of points along its centre line.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "loads/force_interact.h"

inline constexpr int kUnitEmCable = 164;
inline constexpr int kEmCableWords = 100;
inline constexpr int kEmCablePointWords = 10;

// The chain of a cable's centre-line points: from one end of the farthest
// pair, each next point the nearest remaining one, points closer than
// 0.001 Dmax to the chain end dropped. With `towards` given (cable 2), the
// chain starts at the end of the farthest pair that is strictly nearer to
// it, else at the other end. Returns indices into points (0-based).
std::vector<int32_t> em_cable_chain(std::span<const CentrePoint> points,
                                    const std::array<double, 3>* towards);

// Force on segment j (x3 -> x4) of cable 2 from segment i (x1 -> x2) of
// cable 1 carrying currents i1, i2, with the magnetic constant mu; zero when
// the midpoints coincide.
std::array<double, 3> em_cable_segment_force(const double* x1, const double* x2, const double* x3,
                                             const double* x4, double mu, double i1, double i2);
