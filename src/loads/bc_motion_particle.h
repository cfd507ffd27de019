// BC_MOTION on discrete particles: the per-particle records and the
// per-step application on plain arrays.
#pragma once

#include <cstdint>

namespace particle_bc {

inline constexpr int64_t kOldCoordWords = 4;

// What one command prescribes: per axis -1 fixed, 0 free or the internal
// index of the velocity curve, the scale factors and the active window.
struct Prescription {
  int32_t axis[3];
  double scale[3];
  double start, end;
};
// The prescription of BC_MOTION command `command` (1-based).
Prescription prescription_of(int32_t command);
// Writes it into the three axis words and the five reals of one particle.
void assign(const Prescription& p, int32_t* ibc, float* rbc);

struct Arrays {
  int64_t n;
  const int32_t* ibc;
  const float* rbc;
  float* coord;
  int64_t coord_stride;
  float* old_coord;
  int64_t old_stride;
  const float* ini_coord;  // 3 per particle
  float* velo;
  int64_t velo_stride;
};
// One step at time t with the step dt (dt_old the step before it): every
// particle inside its window is put at its base position with its fixed axes
// at rest and the driven axes at s f(t); the old coordinates of a driven axis
// become base + s f(t) dt. The base is the old coordinates, which only this
// stage keeps for a prescribed particle: in the first step of its window (at
// the start time, or when the previous step ended before the window opened)
// it is the particle's present position.
void apply(const Arrays& a, double t, double dt, double start_time, double dt_old);

}  // namespace particle_bc

void bc_motion_particle_1_(const int32_t* idata, const int32_t* ibc, const float* rbc, float* coord,
                           float* old_coord, const float* ini_coord, float* velo);
