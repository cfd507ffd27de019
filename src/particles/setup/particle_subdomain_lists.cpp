// Look-ups over one sub-domain of the particle domain by its user ID: the
// largest particle speed (the expression built-in "vmax_dp") and the list of
// its particle indices. The whole sub-domain list is searched.
#include <algorithm>
#include <cmath>

#include "database.h"
#include "globals.h"
#include "particles/particle_records.h"
#include "particles_entry.h"

namespace {

// Particles first..last (1-based) of the first entry with the ID; an empty
// range (last < first) when no entry has it.
void subdomain_range(int32_t id, int64_t& first, int64_t& last) {
  using namespace pdomain;
  first = 1;
  last = 0;
  if (ig(kParticleCount) <= 0) return;
  // Before the particle arrays exist (an expression read with the deck)
  // there are no particles to find.
  const int64_t entries = db_capacity(kPoolI, slot::ip_pdomain_ipart) / kListWords;
  const int64_t slots_held = std::min({db_capacity(kPoolI, slot::ip_pdomain_leak),
                                       db_capacity(kPoolS, slot::ip_pdomain_velo) / kVeloWords,
                                       db_capacity(kPoolS, slot::ip_pdomain_coord) / kCoordWords});
  int64_t start = 1;
  for (int32_t e = 1; e <= ig(kParticleSubdomainCount) && e <= entries; ++e) {
    const int64_t w = int64_t{kListWords} * (e - 1);
    const int64_t slots = db_at(slot::ip_pdomain_ipart, w + ipart::kSlots);
    if (db_at(slot::ip_pdomain_ipart, w + ipart::kId) == id) {
      first = start;
      last = std::min(start + slots - 1, slots_held);
      return;
    }
    start += slots;
  }
}

double particle_subdomain_vmax_1_(int32_t id, int32_t component) {
  using namespace pdomain;
  int64_t first = 0, last = 0;
  subdomain_range(id, first, last);
  double best = 0.0;
  double at[3] = {0.0, 0.0, 0.0};
  for (int64_t i = first; i <= last; ++i) {
    if (db_at(slot::ip_pdomain_leak, i) == kReserved) continue;
    double v2 = 0.0;
    for (int a = 1; a <= 3; ++a)
      v2 += std::pow(double{db_at(slot::ip_pdomain_velo, kVeloWords * (i - 1) + a)}, 2);
    const double speed = std::sqrt(v2);
    if (speed > best) {
      best = speed;
      for (int a = 0; a < 3; ++a)
        at[a] = db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + a + 1);
    }
  }
  if (component == 0) return best;
  if (component >= 1 && component <= 3) return at[component - 1];
  return 0.0;
}

void particle_sph_sub_id_list_1_(int32_t id, int32_t& count, int32_t* list, int32_t mode) {
  count = 0;
  int64_t first = 0, last = 0;
  subdomain_range(id, first, last);
  if (last < first) return;
  if (mode == 2)
    for (int64_t i = first; i <= last; ++i) list[i - first] = static_cast<int32_t>(i);
  count = static_cast<int32_t>(last - first + 1);
}

}  // namespace

double vmax_dp_(int32_t id, int32_t component) {
  return particle_subdomain_vmax_1_(id, component);
}

void particle_sph_sub_id_list_(int32_t id, int32_t& count, int32_t* list, int32_t mode) {
  particle_sph_sub_id_list_1_(id, count, list, mode);
}
