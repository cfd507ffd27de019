// Particles that ride solid elements. While the particle step runs they are
// held out of play; around a detonation evaluation they are let back in; at
// the end of the particle cycle they are put back in play and, in a cycle
// with output, moved to the present position and velocity of their
// parametric place in the element. A failed element freezes its particles;
// an eroding one sets them free.
#include "particles/domain/particle_follow.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "database.h"
#include "element_state.h"
#include "globals.h"
#include "mesh_access.h"
#include "output_entry.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"

namespace pdomain {
namespace {

// The particle is held by an element that has not failed.
bool followed(const int32_t* element, int64_t i) {
  const int32_t index = element[kElementWords * i];
  return index != 0 && get_failure_flag_(index, element[kElementWords * i + 1]) != 1;
}

// Position and velocity of parametric place xi of the element into the
// first three values of x and v.
void place(int32_t index, int32_t cls, const float* xi, float* x, float* v) {
  const std::array<double, 4> p = {xi[0], xi[1], xi[2], xi[3]};
  std::array<double, 3> at{}, speed{};
  coordinate_at_parametric_location_(index, cls, p, at);
  velocity_at_parametric_location_(index, cls, p, speed);
  for (int a = 0; a < 3; ++a) {
    x[a] = static_cast<float>(at[a]);
    v[a] = static_cast<float>(speed[a]);
  }
}

}  // namespace

bool follow_output_due() {
  const double t = rg(kCurrentTime), dt = rg(kTimeStep);
  return rg(kAsciiAccumulator) + dt >= rg(kAsciiInterval) ||
         (t + dt > rg(kTerminationTime) && !springback_past_end_()) ||
         ig(kOutputNowRequest) == 1 || ig(kTerminateFlag) == 1 ||
         (output_files_on() && rg(kResultAccumulator) + dt >= rg(kResultInterval));
}

void particles_follow_solids_(int32_t mode) {
  if (ig(kParticleDomainRun) != 1 || mode < 1 || mode > 3) return;
  if (db_capacity(kPoolI, slot::ip_pdomain_idata) < 1 ||
      db_capacity(kPoolI, slot::ip_pdomain_element) < 1)
    return;
  particles_follow_solids_1_(&db_at(slot::ip_pdomain_idata, 1), &db_at(slot::ip_pdomain_element, 1),
                             &db_at(slot::ip_pdomain_parloc, 1), &db_at(slot::ip_pdomain_leak, 1),
                             &db_at(slot::ip_pdomain_coord, 1), &db_at(slot::ip_pdomain_velo, 1),
                             mode);
}

void particles_follow_solids_1_(const int32_t* idata, const int32_t* element, const float* parloc,
                                int32_t* leak, float* coord, float* velo, int32_t mode) {
  if (mode < 1 || mode > 3) return;
  const KindRanges k = kind_ranges(idata);
  const int64_t n = k.last_soil();
  const bool update = mode == 1 && follow_output_due();
  const int32_t flag = mode == 2 ? kOutOfPlay : kInPlay;
#pragma omp parallel for schedule(static) if (n > 4096)
  for (int64_t i = 0; i < n; ++i) {
    if (!followed(element, i)) continue;
    if (update)
      place(element[kElementWords * i], element[kElementWords * i + 1], parloc + kParlocWords * i,
            coord + kCoordWords * i, velo + kVeloWords * i);
    leak[i] = flag;
  }
}

int64_t release_held_particles(int32_t index, int32_t cls, std::span<const int32_t> candidates) {
  if (db_capacity(kPoolI, slot::ip_pdomain_element) < 1) return 0;
  int32_t* element = &db_at(slot::ip_pdomain_element, 1);
  int32_t* leak = &db_at(slot::ip_pdomain_leak, 1);
  const float* parloc = &db_at(slot::ip_pdomain_parloc, 1);
  float* coord = &db_at(slot::ip_pdomain_coord, 1);
  float* velo = &db_at(slot::ip_pdomain_velo, 1);
  int64_t released = 0;
  for (const int32_t j : candidates) {
    const int64_t i = j - 1;
    int32_t* held = element + kElementWords * i;
    if (leak[i] == kOutOfPlay || held[0] != index || held[1] != cls) continue;
    leak[i] = kInPlay;
    held[0] = held[1] = 0;
    place(index, cls, parloc + kParlocWords * i, coord + kCoordWords * i, velo + kVeloWords * i);
    ++released;
  }
  return released;
}

int64_t release_held_particles(int32_t index, int32_t cls) {
  if (db_capacity(kPoolI, slot::ip_pdomain_element) < 1) return 0;
  const KindRanges k = kind_ranges(&db_at(slot::ip_pdomain_idata, 1));
  std::vector<int32_t> all(static_cast<size_t>(std::max(k.last_soil(), 0)));
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int32_t>(i + 1);
  return release_held_particles(index, cls, all);
}

}  // namespace pdomain
