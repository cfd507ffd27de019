// Two group stages of the CPU particle step on plain arrays: the work of the
// soil friction and damping forces over half a step, and the ignition test
// of an explosive particle by the kinetic temperature of the gas around it.
#pragma once

#include <cstdint>

namespace soil_work {

// Grains first..last (1-based) whose removal flag is not 1: w_friction -=
// (fforce . v) h and w_damping -= (dforce . v) h, each term rounded to a
// 32-bit real; forces at stride 4, velocities at velo_stride. The terms are
// formed in parallel and folded in fixed blocks, in order.
void integrate(int64_t first, int64_t last, const float* fforce, const float* dforce,
               const float* velo, int64_t velo_stride, const int32_t* leak, double h,
               double& w_friction, double& w_damping);
// Clears the three force values of fforce and dforce of particles first..last.
void clear(int64_t first, int64_t last, float* fforce, float* dforce);

}  // namespace soil_work

namespace ignition {

// The particle bucket grid of all particles (cell lists as the bucket sort
// leaves them) and the particle arrays it indexes (1-based numbers).
struct Neighbourhood {
  const int32_t* ptr;
  const int32_t* list;
  double lower[3];
  double cell[3];
  int32_t count[3];
  const float* coord;
  int64_t coord_stride;
  const float* velo;
  int64_t velo_stride;
  const float* mass;
};

// Mass M and the mass-weighted square of the speed about the mean velocity
// S = sum m |v - mean|^2 of the particles within the distance R of the
// centre of particle p (p counted too, particles of every kind).
struct Spread {
  double mass, square;
};
Spread spread_around(const Neighbourhood& g, int64_t p, double radius);

}  // namespace ignition
