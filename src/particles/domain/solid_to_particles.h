// The conversion of eroding solid elements into particles of their part's
// pool, and the steps that are tested on their own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pdomain {

// Converts element (index, cls): releases the particles it holds, or fills
// the part's pool with particles carrying its mass, momentum and energy.
void solid_2_particles_b_(int32_t index, int32_t cls);

// Live soil particles (in index order) whose box of three radii overlaps
// the box [lo, hi] strictly on all three axes, found over a grid of the
// live grains.
using SoilNeighbours = std::vector<int32_t>;
SoilNeighbours soil_neighbours(const std::array<double, 3>& lo, const std::array<double, 3>& hi);

// Marks the particle positions as changed (the particle step moves them):
// the next conversion bins the live soil grains anew.
void note_particles_moved();

// The blend alpha of v <- (1 - alpha) v + alpha vbar that brings the
// kinetic energy A (B = sum 1/2 m v.vbar, C = sum 1/2 m |vbar|^2) to `kinetic`
// and keeps the momentum; 0 when no root lies in [0, 1]; finite is false
// when the root is not a number.
double soil_energy_root(double kinetic, double a, double b, double c, bool& finite);

// Scales the masses of the created particles to m_e and gives them the
// momentum p_e. Soil particles (soil true) then get the kinetic energy k_e
// where a blend towards the mean velocity admits it. Explosive particles get
// k_e by scaling their velocities about the mean motion, nine tenths of
// `energy` as internal energy, and the kicks (unit directions) without net
// momentum and without work against that motion, scaled to share/2 of
// `energy`: their kinetic and internal energy add up to k_e + energy.
// Returns the kinetic energy soil particles fall short of k_e (0 otherwise).
double correct_converted_particles(const std::vector<int64_t>& created,
                                   const std::vector<std::array<double, 3>>& kick, double m_e,
                                   const std::array<double, 3>& p_e, double k_e, double energy,
                                   double share, bool soil);

}  // namespace pdomain
