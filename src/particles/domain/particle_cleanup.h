// Particle clean-up during the run: the clean-up commands at their times
// (geometry clean-up of one sub-domain's particles, fragment clean-up of
// the SPH particles) and the fragment labelling behind the latter.
//
// Particle numbers are 1-based domain indices; SPH particle l (1-based
// SPH-local) is domain particle n_pre + l.
#pragma once

#include <cstdint>
#include <vector>

#include "particles/sph/particle_sph.h"

namespace pdomain {

// Words of the clean-up records (10 per command).
namespace clean {
inline constexpr int32_t kWords = 10;
inline constexpr int32_t kSubdomainId = 1, kGeometryId = 2, kRepeat = 3;  // iclean
inline constexpr int32_t kNextTime = 1, kInterval = 2, kMinMass = 3, kMinKinetic = 4,
                         kMinVelocity = 5, kDirection = 6;  // sclean (6..8)
}  // namespace clean
inline constexpr int kCleanupCommandCount = 2082;  // iglobal_: number of commands

// Work storage of the fragment clean-up, kept from call to call so that a
// clean-up in every cycle does not allocate.
struct SphFragmentWork {
  std::vector<int32_t> label;  // per SPH particle (SPH-local): 0 none, else the fragment
  std::vector<int32_t> frontier, next;
  // Per thread, in a parallel frontier visit; one cache line each, so that
  // the threads' appends do not share a line.
  struct alignas(64) Found {
    std::vector<int32_t> list;
  };
  std::vector<Found> found;
  std::vector<int64_t> count;
  std::vector<double> mass, momentum;  // momentum: 3 per fragment
};

// Connected fragments of the active SPH particles (removal flag not 1) on
// the sorted grid g: particle j joins the fragment of a frontier particle i
// when their distance, in single precision, is below i's smoothing length.
// Fragments are numbered from 1 in the order of their lowest particle; the
// labels are the same for any thread count. Returns the number of fragments.
int32_t particle_sph_fragments_(const SphGrid& g, const float* coord, const int32_t* leak,
                                const float* cmat_sph, int32_t n_pre, int32_t n_sph,
                                SphFragmentWork& w);

// Thresholds of one fragment clean-up.
struct SphCleanupLimits {
  double min_mass = 0, min_kinetic = 0, min_velocity = 0;
  double direction[3] = {0, 0, 0};
};

// Fragment clean-up on the sorted grid g: without thresholds every fragment
// but the largest (by count, the lowest number on ties) is removed; with
// thresholds the fragments below the minimum mass, kinetic energy or speed
// (along the unit direction when one is given). Returns the number removed.
int64_t particle_sph_cleanup_1_(const SphGrid& g, const float* coord, const float* velo,
                                const float* mass, int32_t* leak, const float* cmat_sph,
                                int32_t n_pre, int32_t n_sph, const SphCleanupLimits& limits,
                                SphFragmentWork& w);

// Sorts the SPH particles of the domain into the SPH bucket grid and runs
// the fragment clean-up on them.
void particle_sph_cleanup_(double min_mass, double min_kinetic, double min_velocity,
                           const double* direction);

// Runs, in deck order, each of the count clean-up commands whose next time T
// satisfies 0 <= T < t: schedules its next run (T + interval with the
// repeat flag, else -1), then removes the active particles inside its
// geometry from the sub-domain records whose ID matches, or, without a
// geometry, runs the fragment clean-up. Arrays of the model database are
// bound after the scratch array has room for the SPH bucket grid (as
// particle_cleanup_ does), so that no clean-up moves them.
void particle_cleanup_1_(int32_t count, const int32_t* iclean, float* sclean, int32_t n_sub,
                         const int32_t* isub, const float* coord, int32_t* leak, double t);

}  // namespace pdomain
