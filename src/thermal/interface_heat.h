// Arithmetic of the heat exchange across interfaces on plain values, shared
// by the contact and the tied-face exchanges and their tests: the exchange
// law of two sides, the limit that keeps a face from passing the mean of the
// faces it exchanged with, and the spreading of a face's temperature change
// over the integration points next to it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace interface_heat {

// Heat that flows into side 1 over one step: G = conductance x area x dt,
// C1 and C2 the side capacities. K = G (1/C1 + 1/C2); the heat is
// G |T2 - T1| min(1 - e^-K, 0.5) / K, negative when side 1 is the hotter.
// One exchange thus moves at most half the heat that equalises the sides.
inline double exchange(double g, double c1, double c2, double t1, double t2) {
  const double k = g * (1.0 / c1 + 1.0 / c2);
  if (!(k > 0.0)) return 0.0;
  const double f = std::min(-std::expm1(-k), 0.5) / k;
  const double q = g * f * std::fabs(t2 - t1);
  return t1 > t2 ? -q : q;
}

// Factor (0..1] by which the exchanges of a face are scaled so that its
// temperature change d stays within half its distance from `mean`, the
// capacity-weighted mean of the faces it exchanged with.
inline double face_factor(double d, double t, double mean) {
  const double limit = 0.5 * std::fabs(mean - t);
  const double ad = std::fabs(d);
  return ad > limit ? limit / ad : 1.0;
}

// Spreads the change d of a face over its n points (capacities c, start
// temperatures t), written into t_new: with s the spread of the point
// temperatures, the part of d beyond s (the excess) raises every point
// alike, the rest goes preferentially to the colder points when heating and
// to the warmer ones when cooling. The capacity-weighted mean rise is d.
inline void spread(int32_t n, const double* c, const double* t, double d, double* t_new) {
  double s_c = 0.0, s_ct = 0.0, t_max = -1e300, t_min = 1e300;
  for (int32_t k = 0; k < n; ++k) {
    s_c += c[k];
    s_ct += c[k] * t[k];
    t_max = std::max(t_max, t[k]);
    t_min = std::min(t_min, t[k]);
  }
  const double s = t_max - t_min;
  double p = d, r = 0.0;
  if (s < std::fabs(d)) {
    p = d > 0.0 ? s : -s;
    r = d - p;
  }
  if (d > 0.0) {
    const double th = t_max + 1e-5;
    const double den = s_c * th - s_ct;
    for (int32_t k = 0; k < n; ++k) t_new[k] = t[k] + r + p * s_c * (th - t[k]) / den;
  } else {
    const double tl = t_min - 1e-5;
    const double den = s_ct - s_c * tl;
    for (int32_t k = 0; k < n; ++k) t_new[k] = t[k] + r + p * s_c * (t[k] - tl) / den;
  }
}

}  // namespace interface_heat
