// Free-surface detection of the SPH particles of the particle domain as one
// host-and-device body per particle and pass. Support R = 3 r (r the
// particle's radius, the fourth coordinate), weight (1 - q^2)^2 with q = r/R,
// neighbours of exactly the same radius only.
//   pass 0: g = sum (x_i - x_j) w / (r 0.58445 max(0.001, sum w)); the first
//           result is (g/|g|, |g|), or (g, 0) when |g| = 0;
//   pass 1: for |g| >= 0.5, over neighbours with |g_j| >= 0.5 and
//           n_i.n_j >= 0: N = n_i + 0.2 sum w n_j and s = sum w (1 when
//           n_i.(x_i - x_j) < 0, else n_i.n_j); the second result (N, s);
//   pass 2: s > 0.6 gives the first result (N/|N|, 7.84/(s - 0.5718)),
//           otherwise zeros.
// Both results hold four values per domain particle; the second is cleared
// before pass 1.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/qualifiers.h"
#include "particles/sph/particle_sph.h"

namespace pdomain {

inline constexpr double kSurfaceSupport = 3.0, kSurfaceThreshold = 0.5, kSurfaceScale = 0.58445;

// Cells of g overlapping [x - R, x + R] on each axis, z outermost; fn(j)
// gets each listed domain index.
template <class Fn>
KESTROM_HD inline void sph_for_each_in_reach(const SphGrid& g, const double* x, double R, Fn&& fn) {
  int32_t lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    lo[a] = sph_cell_of(g, a, x[a] - R);
    hi[a] = sph_cell_of(g, a, x[a] + R);
  }
  const int64_t nxy = int64_t{g.n[0]} * g.n[1];
  for (int32_t iz = lo[2]; iz <= hi[2]; ++iz)
    for (int32_t iy = lo[1]; iy <= hi[1]; ++iy)
      for (int32_t ix = lo[0]; ix <= hi[0]; ++ix) {
        const int64_t cell = ix + int64_t{iy - 1} * g.n[0] + (iz - 1) * nxy;
        for (int32_t k = g.start[cell - 1]; k < g.start[cell]; ++k) fn(g.list[k - 1]);
      }
}

// The three constants of the detection: support factor, first-pass
// threshold and gradient scale.
struct SurfaceConstants {
  double support = kSurfaceSupport;
  double threshold = kSurfaceThreshold;
  double scale = kSurfaceScale;
};

// Pass `pass` of the particle at offset i of the arrays coord, first and
// second (four floats per particle). walk(x, R, fn) calls fn(j) with the
// array offset j of every candidate neighbour of a particle at x within
// support R (a superset is fine: the weight is zero from q = 1 on), in a
// fixed order.
template <class Walk>
KESTROM_HD inline void sph_surface_body(int pass, int64_t i, const Walk& walk, const float* coord,
                                        float* first, float* second,
                                        const SurfaceConstants& k) {
  const float* xi = coord + 4 * i;
  float* f = first + 4 * i;
  float* s = second + 4 * i;
  if (pass == 2) {
    const double sv = s[3];
    if (sv > 0.6) {
      const double n = sqrt(double{s[0]} * s[0] + double{s[1]} * s[1] + double{s[2]} * s[2]);
      const double inv = n > 0.0 ? 1.0 / n : 0.0;
      for (int c = 0; c < 3; ++c) f[c] = static_cast<float>(s[c] * inv);
      f[3] = static_cast<float>(7.84 / (sv - 0.5718));
    } else {
      for (int c = 0; c < 4; ++c) f[c] = 0.0f;
    }
    return;
  }
  const double r = xi[3], R = k.support * r;
  const double x[3] = {xi[0], xi[1], xi[2]};
  if (pass == 0) {
    double gsum[3] = {0, 0, 0}, wsum = 0;
    walk(x, R, [&](int64_t j) {
      if (j == i) return;
      const float* xj = coord + 4 * j;
      if (xj[3] != xi[3]) return;
      double d[3], r2 = 0;
      for (int c = 0; c < 3; ++c) {
        d[c] = x[c] - double{xj[c]};
        r2 += d[c] * d[c];
      }
      const double q2 = r2 / (R * R);
      if (!(q2 < 1.0)) return;
      const double w = (1.0 - q2) * (1.0 - q2);
      for (int c = 0; c < 3; ++c) gsum[c] += d[c] * w;
      wsum += w;
    });
    const double scale = 1.0 / (r * k.scale * (wsum > 0.001 ? wsum : 0.001));
    double gv[3], m2 = 0;
    for (int c = 0; c < 3; ++c) {
      gv[c] = gsum[c] * scale;
      m2 += gv[c] * gv[c];
    }
    const double m = sqrt(m2);
    for (int c = 0; c < 3; ++c) f[c] = static_cast<float>(m > 0.0 ? gv[c] / m : gv[c]);
    f[3] = static_cast<float>(m);
    return;
  }
  // Pass 1.
  if (!(f[3] >= k.threshold)) return;
  const double ni[3] = {f[0], f[1], f[2]};
  double N[3] = {ni[0], ni[1], ni[2]}, sum = 0;
  walk(x, R, [&](int64_t j) {
    if (j == i) return;
    const float* xj = coord + 4 * j;
    const float* fj = first + 4 * j;
    if (xj[3] != xi[3] || !(fj[3] >= k.threshold)) return;
    const double nn = ni[0] * fj[0] + ni[1] * fj[1] + ni[2] * fj[2];
    if (!(nn >= 0.0)) return;
    double d[3], r2 = 0;
    for (int c = 0; c < 3; ++c) {
      d[c] = x[c] - double{xj[c]};
      r2 += d[c] * d[c];
    }
    const double q2 = r2 / (R * R);
    if (!(q2 < 1.0)) return;
    const double w = (1.0 - q2) * (1.0 - q2);
    for (int c = 0; c < 3; ++c) N[c] += 0.2 * w * fj[c];
    sum += w * ((ni[0] * d[0] + ni[1] * d[1] + ni[2] * d[2]) < 0.0 ? 1.0 : nn);
  });
  for (int c = 0; c < 3; ++c) s[c] = static_cast<float>(N[c]);
  s[3] = static_cast<float>(sum);
}

// The CPU bucket grid as a neighbour walk: 1-based domain indices become
// offsets from the domain's first particle.
struct SphGridWalk {
  const SphGrid& g;
  template <class Fn>
  KESTROM_HD void operator()(const double* x, double R, Fn&& fn) const {
    sph_for_each_in_reach(g, x, R, [&](int32_t j) { fn(int64_t{j} - 1); });
  }
};

// Pass `pass` of particle i (domain index, in play) over the grid g of the
// SPH particles in play; first and second are the two result arrays.
KESTROM_HD inline void sph_surface_point(int pass, int32_t i, const SphGrid& g, const float* coord,
                                         float* first, float* second) {
  sph_surface_body(pass, int64_t{i} - 1, SphGridWalk{g}, coord, first, second,
                   SurfaceConstants{});
}

}  // namespace pdomain
