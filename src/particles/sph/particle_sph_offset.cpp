// Contact offsets of the SPH particles: how deeply each particle starts
// inside the particles of another sub-domain, 0.75 h less the distance to the
// nearest of them, never negative, in column 17 of the SPH history.
#include <algorithm>
#include <cmath>
#include <vector>

#include "database.h"
#include "model/build/build_internal.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"
#include "particles/sph/particle_sph.h"
#include "particles_entry.h"

namespace pdomain {

// Finds for each SPH particle that has not leaked the nearest particle with another id and stores
// the overlap as its offset. The bucket sort has to run first: the search grid is put together
// from idata, rdata and the start and list tables handed to it. The entry point binds the stored
// arrays and returns early when there are no SPH particles.
void init_particle_sph_contact_offset_1_(int32_t* idata, float* rdata, const float* coord,
                                         const int32_t* leak, const float* cmat_sph, float* hist,
                                         const int32_t* id, int32_t n_sph) {
  const int64_t n_pre = int64_t{idata[0]} + idata[1] + idata[2];
  const int64_t n_total = n_pre + idata[3];
  std::vector<int32_t> start = work_table(5 * n_total + 1);
  std::vector<int32_t> list = work_table(n_total + 1);
  int32_t sorted = n_sph;
  particle_sph_bucket_sort_(idata, rdata, coord, leak, cmat_sph, start.data(), list.data(), sorted);
  SphGrid g;
  for (int a = 0; a < 3; ++a) {
    g.n[a] = idata[sph_words::kCells - 1 + a];
    g.d[a] = rdata[sph_words::kCellSize - 1 + a];
    g.lo[a] = rdata[sph_words::kGridLow - 1 + a];
  }
  g.start = start.data();
  g.list = list.data();
  for (int32_t l = 1; l <= n_sph; ++l) {
    const int64_t i = n_pre + l;
    float& offset = hist[sph_column(kSphHistOffset, l, n_sph)];
    // A leaked particle keeps the value already in its history.
    if (leak[i - 1] == 1) continue;
    const float* xi = coord + kCoordWords * (i - 1);
    const double x[3] = {xi[0], xi[1], xi[2]};
    // Stays at 1e20 when no partner is found, which makes the difference below negative and the
    // offset zero.
    double dmin = 1e20;
    sph_for_each_neighbour(g, x, [&](int32_t j) {
      if (j == i || leak[j - 1] == 1 || id[j - 1] == id[i - 1]) return;
      const float* xj = coord + kCoordWords * (j - 1);
      const double dx = x[0] - xj[0], dy = x[1] - xj[1], dz = x[2] - xj[2];
      dmin = std::min(dmin, std::sqrt(dx * dx + dy * dy + dz * dz));
    });
    const double h = cmat_sph[sph_column(kCmatSmoothing, l, n_sph)];
    // With h = 2 and the nearest partner at 1.2 the offset is 1.5 - 1.2 = 0.3; from 1.5 on it is
    // 0.
    offset = static_cast<float>(std::max(0.0, 0.75 * h - dmin));
  }
}

}  // namespace pdomain

void init_particle_sph_contact_offset_() {
  // The particle counts must exist before idata is read.
  if (db_capacity(kPoolI, slot::ip_pdomain_idata) < 4) return;
  int32_t* idata = &db_at(slot::ip_pdomain_idata, 1);
  const int32_t n_sph = idata[pdomain::idata::kSphCount - 1];
  if (n_sph <= 0) return;
  pdomain::init_particle_sph_contact_offset_1_(
      idata, &db_at(slot::ip_pdomain_rdata, 1), &db_at(slot::ip_pdomain_coord, 1),
      &db_at(slot::ip_pdomain_leak, 1), &db_at(slot::ip_pdomain_cmat_sph, 1),
      &db_at(slot::ip_pdomain_hist, 1), &db_at(slot::ip_pdomain_id, 1), n_sph);
}
