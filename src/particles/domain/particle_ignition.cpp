// Ignition of an explosive particle by a hot neighbourhood: the gas within
// five radii of the particle (the particle itself and particles of every
// kind) has a kinetic temperature from the spread of its velocities about
// their mass-weighted mean; a neighbourhood moving as a rigid body has none.
#include <algorithm>
#include <cmath>

#include "particles/particle_domain.h"
#include "particles/particle_records.h"
#include "particles/domain/particle_step_laws.h"

namespace ignition {
namespace {

void cell_range(double x, double g, double r, double d, int32_t n, int32_t& lo, int32_t& hi) {
  const double a = (x - r - g) / d, b = (x + r - g) / d;
  lo = a < 1.0 ? 1 : (a >= n ? n + 1 : static_cast<int32_t>(a) + 1);
  hi = b <= -1.0 ? 0 : (b >= n ? n : std::min(n, static_cast<int32_t>(b) + 1));
}

// Calls visit(q) for every particle q of the cells around x within the
// distance r of x, in cell order (x outermost, then y, then z).
template <class Visit>
void for_each_near(const Neighbourhood& g, const float* x, double r, Visit visit) {
  int32_t lo[3], hi[3];
  for (int c = 0; c < 3; ++c) cell_range(x[c], g.lower[c], r, g.cell[c], g.count[c], lo[c], hi[c]);
  const int64_t nx = g.count[0], nxy = int64_t{g.count[0]} * g.count[1];
  for (int32_t ix = lo[0]; ix <= hi[0]; ++ix)
    for (int32_t iy = lo[1]; iy <= hi[1]; ++iy)
      for (int32_t iz = lo[2]; iz <= hi[2]; ++iz) {
        const int64_t cell = ix + nx * (iy - 1) + nxy * (iz - 1);
        for (int32_t k = g.ptr[cell - 1]; k < g.ptr[cell]; ++k) {
          const int64_t q = g.list[k - 1];
          const float* y = g.coord + g.coord_stride * (q - 1);
          double d2 = 0.0;
          for (int c = 0; c < 3; ++c) d2 += (double{y[c]} - x[c]) * (double{y[c]} - x[c]);
          if (std::sqrt(d2) < r) visit(q);
        }
      }
}

}  // namespace

Spread spread_around(const Neighbourhood& g, int64_t p, double radius) {
  const float* x = g.coord + g.coord_stride * (p - 1);
  double mass = 0.0, momentum[3] = {0.0, 0.0, 0.0};
  for_each_near(g, x, radius, [&](int64_t q) {
    const double m = g.mass[q - 1];
    const float* v = g.velo + g.velo_stride * (q - 1);
    mass += m;
    for (int c = 0; c < 3; ++c) momentum[c] += m * v[c];
  });
  if (!(mass > 0.0)) return {mass, 0.0};
  const double mean[3] = {momentum[0] / mass, momentum[1] / mass, momentum[2] / mass};
  double square = 0.0;
  for_each_near(g, x, radius, [&](int64_t q) {
    const float* v = g.velo + g.velo_stride * (q - 1);
    double s = 0.0;
    for (int c = 0; c < 3; ++c) s += (v[c] - mean[c]) * (v[c] - mean[c]);
    square += g.mass[q - 1] * s;
  });
  return {mass, square};
}

}  // namespace ignition

namespace pdomain {

void particle_domain_det_criterion_(int32_t p, int32_t nbx, int32_t nby, int32_t nbz, double dbx,
                                    double dby, double dbz, int32_t& hot, const int32_t* ptr_pbuk,
                                    const int32_t* pbuk, const float* coord, const float* velo,
                                    const float* mass, const float* rad, const float* cinit,
                                    const double* lower) {
  const ignition::Neighbourhood g{ptr_pbuk,
                                  pbuk,
                                  {lower[0], lower[1], lower[2]},
                                  {dbx, dby, dbz},
                                  {nbx, nby, nbz},
                                  coord,
                                  kCoordWords,
                                  velo,
                                  kVeloWords,
                                  mass};
  const ignition::Spread s = ignition::spread_around(g, p, 5.0 * rad[p - 1]);
  const double t = s.mass > 0.0 ? kinetic_temperature(s.square / s.mass, speed_unit_factor()) : 0.0;
  hot = t > cinit[kCinitWords * (p - 1)] ? 1 : 0;
}

}  // namespace pdomain
