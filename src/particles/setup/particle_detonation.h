// Detonation times of the explosive particles of a particle domain: the
// PARTICLE_DETONATION commands seeded into the particles and propagated
// from particle to particle over a cell grid, at model build and, for a
// point whose time is a function, when that function fires during the run.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pdomain {

// Per-particle arrays of one particle range, 0-based over the range.
struct DetonationArrays {
  float* coord = nullptr;  // kCoordWords per particle; x, y, z first
  float* tdet = nullptr;
  int32_t* leak = nullptr;
  float* rad = nullptr;
  int32_t* xdet = nullptr;  // three per particle
  int32_t* fdet = nullptr;
  float* vdet = nullptr;  // negative: -(internal index of a velocity function)
  int32_t* type = nullptr;
  const int32_t* site = nullptr;  // site number per particle; nullptr: all 0
  int64_t n = 0;
};

// Cell grid over the active particles of a range (leak not 1).
struct DetonationGrid {
  std::array<double, 3> lo{}, size{}, cell{};
  std::array<int32_t, 3> count{1, 1, 1};
  std::vector<int64_t> start;  // ncell + 1 entries, 0-based list positions
  std::vector<int64_t> list;   // particle indices, decreasing within a cell
  int64_t cells() const { return int64_t{count[0]} * count[1] * count[2]; }
  std::array<int32_t, 3> cell_of(const float* x) const;
  int64_t number(const std::array<int32_t, 3>& c) const {
    return c[0] + int64_t{count[0]} * (c[1] + int64_t{count[1]} * c[2]);
  }
};
// Grid with cell size at least `floor` and at most one cell per particle.
DetonationGrid build_detonation_grid(const DetonationArrays& a, double floor);

// Build-time detonation times of the range from the deck's
// PARTICLE_DETONATION commands. T1 and T2 are the detonation time window;
// they stay untouched without commands or without an active particle.
void detonation_times_at_build(DetonationArrays& a, double& t1, double& t2);

// Run-time front of trigger group c (internal function index) at time t.
void detonation_times_at_run(DetonationArrays& a, int32_t group, double time);

// Propagation sweeps of the last build-time call (all commands).
int64_t detonation_sweeps();

// Start point kept by the build for a time-triggered point whose
// coordinates are plain numbers; false when none is kept for the group.
bool detonation_start_point(int32_t group, std::array<double, 3>& point);
void clear_detonation_start_points();

// The routines on the particle arrays of the model database, over the
// 1-based slot range first..last.
void init_particle_domain_det_time_(int64_t first, int64_t last, double& t1, double& t2,
                                    const int32_t* site_numbers);
void init_particle_domain_det_time_2_(int32_t group, double time, int64_t first, int64_t last);

}  // namespace pdomain
