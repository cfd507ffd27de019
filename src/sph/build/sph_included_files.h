// SPH state files of "INCLUDE_BINARY": the scan for their parts and the copy
// of their particles into the SPH arrays.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sph {

struct SphStateHeader {
  int32_t particles = 0;
  double time_step = 0.0;
  int32_t dimension = 0;
  int32_t history_count = 0;
  double smoothing_factor = 0.0;
  int32_t state_slot = 0;
};

// What the included files gave the build.
struct SphIncludedRead {
  int64_t particles = 0;   // over all files
  int32_t files = 0;
  int32_t dimension = 0;   // of the last file read
  int32_t state_slot = 0;  // "State" slot of the last file read
  float hmax = 0.0f;       // largest smoothing length read (pass 2)
};

// The distinct part IDs of the SPH state files in the order of their first
// appearance (at most 100,000); sets the usage flag of every such file.
void check_for_included_sph_binaries_(std::vector<int32_t>& list, int32_t& count);
// Reads the files: pass 1 their counts, pass 2 also their particles from
// position 1 of the arrays. The particle count becomes the total.
SphIncludedRead sph_read_included_files_(int32_t pass, std::span<const int32_t> list);

}  // namespace sph
