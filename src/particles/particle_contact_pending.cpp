// Stages of the soil contact that later work completes.
#include <algorithm>
#include <cmath>

#include "database.h"
#include "globals.h"
#include "particles/particle_contact.h"

namespace pdomain {

// placeholder: soil and SPH particles do not press on faces yet; this clears
// the face impulses and face marks and builds the face grid of the cycle for
// the gas contact.
void particle_domain_ss_faces_() {
  auto imp = db_view(slot::ip_pdomain_face_imp);
  std::fill(imp.data(), imp.data() + imp.size(), 0.0);
  auto cflg = db_view(slot::ip_pdomain_cflg);
  std::fill(cflg.data(), cflg.data() + cflg.size(), 0);
  const ParticleArrays a = bind_particle_arrays();
  double v2 = 0.0;
  for (int32_t i = a.kinds.first_soil(); i <= a.kinds.total(); ++i) {
    if (a.leak[i - 1] == kOutOfPlay) continue;
    const float* v = a.velo + 4 * static_cast<int64_t>(i - 1);
    v2 = std::max(v2, double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
  }
  ContactFaceGrid grid;
  particle_contact_build_face_grid_(FaceGridVariant::kSoil, std::sqrt(v2), grid);
}

}  // namespace pdomain
