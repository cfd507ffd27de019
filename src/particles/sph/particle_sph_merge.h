// Ties of particle sub-domains: the record layouts and the per-cycle tie
// forces over hand-given records (merge_sph_ binds them to the store).
#pragma once

#include <cstdint>

namespace pdomain {

// Particle-to-face ties, 10 words each: integers particle (domain index),
// MERGE command, face, face type; 32-bit reals parametric location (3),
// signed normal distance at set-up, tie mass, reference distance.
inline constexpr int32_t kSphTieWords = 10;
struct SphFaceTies {
  int32_t* irec;
  float* rrec;
  int32_t ties;
};

// Pair ties: one record of 10 integers per particle with partners (particle,
// first and last pair position, 1-based), the partner list and 4 reals per
// pair (initial distance, pair mass, largest step seen, unused).
inline constexpr int32_t kSphPairRecordWords = 10, kSphPairValWords = 4;
struct SphPairTies {
  const int32_t* record;
  const int32_t* partner;
  float* val;
  int32_t records;
};

// Pair springs 0.1 m_k / l^2 (l the largest step the pair has seen) on the
// particle forces (4 words per particle), in tension and compression.
void merge_sph_sph_1_(const SphPairTies& t, const float* coord, const int32_t* leak, float* force,
                      double dt);

// Face ties: spring 0.05 m / h^2 beyond the reference distance and damping
// 0.5 m / h on the velocity relative to the face, h = max(dt, particle step
// limit); the force goes to the face nodes (3 words per node) and, reversed,
// to the particle; fields 1..3 of the MERGE record (50 reals per command)
// sum it. The reference distance is taken when time equals the start time.
void merge_sph_fe_1_(const SphFaceTies& t, const float* coord, const float* velo, float* force,
                     const double* node_velo, double* node_force, double* merge_data,
                     int32_t merges, double time, double start_time, double dt, double step_limit);

}  // namespace pdomain
