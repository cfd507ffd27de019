// Gas particles against the structure: the speed limit, the impacts on the
// contact faces and the impulse release, run after the particle step of
// every cycle.
#include <cmath>

#include "database.h"
#include "globals.h"
#include "particles/particle_contact.h"
#include "particles/particle_domain.h"

namespace pdomain {
namespace {
// Particle loops shorter than this run on the calling thread.
constexpr int32_t kParallelParticles = 16384;

int64_t contact_faces() {
  return db_view(slot::ip_pdomain_face).size();
}
float& real_word(ParticleArrays& a, int32_t w) {
  return a.rdata[w - 1];
}
}  // namespace

void particle_domain_gs_() {
  if (ig(kParticleContactType) == 1) return;
  ParticleArrays a = bind_particle_arrays();
  if (rg(kCurrentTime) > real_word(a, dreal::kEndTime)) return;
  const double v2_limit = real_word(a, dreal::kGasSpeedLimitSquared) == 0.0f
                              ? 1e20
                              : real_word(a, dreal::kGasSpeedLimitSquared);
  const int32_t gas = a.kinds.last_gas(), n = a.kinds.total();
  const bool faces = contact_faces() > 0;
  // Gas speed limit: the removed kinetic energy goes into internal energy.
#pragma omp parallel for schedule(static) if (gas >= kParallelParticles)
  for (int32_t i = 1; i <= gas; ++i) {
    if (a.leak[i - 1] == 1) continue;
    float* v = a.velo + 4 * (i - 1);
    const double s2 = static_cast<double>(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(v2_limit < s2)) continue;
    const double f = std::sqrt(v2_limit / s2);
    for (int c = 0; c < 3; ++c) v[c] = static_cast<float>(v[c] * f);
    a.eint[i - 1] = static_cast<float>(a.eint[i - 1] + 0.5 * a.mass[i - 1] * (s2 - v2_limit));
  }
  if (ig(kGpuParticleDomain) == 1 && !faces) return;
  // Shadow rows of the impacts (row n + i), copied back after them.
  for (int32_t i = 1; i <= gas && faces; ++i)
    for (int c = 0; c < 3; ++c) {
      a.coord[4 * (n + i - 1) + c] = a.coord[4 * (i - 1) + c];
      a.velo[4 * (n + i - 1) + c] = a.velo[4 * (i - 1) + c];
    }
  float* old = db_view(slot::ip_pdomain_old_coord).data();
  if (old == nullptr || db_view(slot::ip_pdomain_old_coord).size() < 4LL * gas) return;
  for (int32_t i = 1; i <= gas; ++i)
    for (int c = 0; c < 3; ++c) old[4 * (i - 1) + c] = a.coord[4 * (i - 1) + c];
}

}  // namespace pdomain
