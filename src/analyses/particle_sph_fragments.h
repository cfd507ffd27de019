// Fragments among the SPH particles of the particle domain: groups of
// particles that hang together, with mass, centre, velocity, spin and box.
#pragma once

#include <cstdint>

#include "particles/sph/particle_sph.h"

namespace sph_fragments {

// What the search reads. Particle-domain indices are 1-based; the SPH
// particles are n_pre + 1 .. n_pre + n_sph.
struct Input {
  const float* coord = nullptr;     // 4 per particle: x, y, z, -
  const float* velo = nullptr;      // 4 per particle: vx, vy, vz, mass
  const int32_t* leak = nullptr;    // 1 per particle: 1 leaked
  const float* hist = nullptr;      // n_sph x 17, column 3 the damage
  const float* cmat_sph = nullptr;  // n_sph x 3, column 2 the interaction radius
  const int32_t* isph = nullptr;    // SPH sub-domain records
  int32_t subdomains = 0;
  const double* mat_parm = nullptr;  // 200 per material, density first
  int32_t n_pre = 0, n_sph = 0;
  pdomain::SphGrid grid;  // the bucket grid of the current positions
};

// Where the fragments go, each sized for one fragment per SPH particle
// (num n_sph + 1 entries).
struct Output {
  int32_t* num = nullptr;  // counts of fragments 1..K, then the end offset
  int32_t* list = nullptr;
  float* mass = nullptr;
  float* cog = nullptr;  // 3 per fragment
  float* velo = nullptr;
  float* spin = nullptr;
  float* shape = nullptr;  // 9 per fragment
};

// Finds the fragments and fills their entries; returns their count K (0 when
// no particle is eligible, in which case nothing is written).
int32_t find(const Input& in, const Output& out);

}  // namespace sph_fragments
