// Work of the soil friction and damping forces: the power of each grain's
// friction and damping force over half a step, in two passes per cycle (the
// velocities before and after the velocity update), so that the two halves
// integrate the power over the whole step.
#include <algorithm>
#include <vector>

#include "globals.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"
#include "particles/domain/particle_soil_law.h"
#include "particles/domain/particle_step_laws.h"

namespace soil_work {
namespace {

constexpr int64_t kBlock = 4096;

}  // namespace

void integrate(int64_t first, int64_t last, const float* fforce, const float* dforce,
               const float* velo, int64_t velo_stride, const int32_t* leak, double h,
               double& w_friction, double& w_damping) {
  const int64_t n = last - first + 1;
  if (n < 1) return;
  const int64_t blocks = (n + kBlock - 1) / kBlock;
  static std::vector<double> sums;
  sums.assign(2 * blocks, 0.0);
#pragma omp parallel for schedule(static) if (blocks > 1)
  for (int64_t b = 0; b < blocks; ++b) {
    double friction = 0.0, damping = 0.0;
    const int64_t end = std::min(last, first + (b + 1) * kBlock - 1);
    for (int64_t i = first + b * kBlock; i <= end; ++i) {
      if (leak[i - 1] == 1) continue;
      const float* v = velo + velo_stride * (i - 1);
      friction += soil_law::work_term(fforce + 4 * (i - 1), v, h);
      damping += soil_law::work_term(dforce + 4 * (i - 1), v, h);
    }
    sums[2 * b] = friction;
    sums[2 * b + 1] = damping;
  }
  for (int64_t b = 0; b < blocks; ++b) {
    w_friction -= sums[2 * b];
    w_damping -= sums[2 * b + 1];
  }
}

void clear(int64_t first, int64_t last, float* fforce, float* dforce) {
#pragma omp parallel for schedule(static) if (last - first + 1 > kBlock)
  for (int64_t i = first; i <= last; ++i)
    for (int c = 0; c < 3; ++c) fforce[4 * (i - 1) + c] = dforce[4 * (i - 1) + c] = 0.0f;
}

}  // namespace soil_work

namespace pdomain {

void particle_domain_energy_(const int32_t* idata, float* fforce, float* dforce, const float* velo,
                             const int32_t* leak, double& w_friction, double& w_damping,
                             int32_t mode) {
  if (mode != 1 && mode != 2) return;
  const KindRanges k = kind_ranges(idata);
  // Without soil there are no soil pair forces (and no arrays of them).
  if (k.n_soil < 1) return;
  const double h = 0.5 * (mode == 1 ? rg(kPreviousTimeStep) : rg(kTimeStep));
  soil_work::integrate(k.first_soil(), k.last_soil(), fforce, dforce, velo, kVeloWords, leak, h,
                       w_friction, w_damping);
  if (mode == 2) soil_work::clear(k.first_soil(), k.total(), fforce, dforce);
}

}  // namespace pdomain
