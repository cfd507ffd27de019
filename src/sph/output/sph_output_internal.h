// Helpers shared by the SPH output files.
#pragma once

#include <cstdint>
#include <string>

#include "database.h"

namespace sph_output {

// Particles per partial sum of a fold: fixed, so that sums are the same for
// any thread count.
inline constexpr int64_t kChunk = 4096;
// Below this many particles the per-particle loops run on one thread.
inline constexpr int64_t kParallelMin = 32768;

// The member lists of the state sensors: 1000 particle numbers per sensor in
// SPH integer array 1 of the model database (ip_sph_iptr), so a restart dump
// carries them.
inline slot::I state_member_slot() {
  return db_sub(slot::ip_sph_iptr, 1);
}

// "sph_sensor_shaped_charge_" + frame in four digits + ".out" (frames 0..1000).
std::string shaped_charge_frame_name(int32_t frame);

}  // namespace sph_output
