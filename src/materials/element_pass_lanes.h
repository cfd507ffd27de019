// The checks and energies of the one-pass element update on four points in
// AVX2 lanes, lane by lane the general update's: included by the models'
// passes (functions compiled for AVX2 inline them).
#pragma once

#include <cstdint>
#include <limits>

#include "lanes.h"
#include "materials/element_pass.h"
#include "solid_elements.h"

namespace element_pass {

using Quad = lanes::Lanes<4>;
using QuadFlags = lanes::RawTypes<4>::Flags;

// The stress power s : d of four points, 0 where it is not finite (as
// point_stress_power: the six products added in component order).
KESTROM_INLINE inline Quad stress_power(const Quad* s, const Quad* d) {
  const Quad power =
      s[0] * d[0] + s[1] * d[1] + s[2] * d[2] + s[3] * d[3] + s[4] * d[4] + s[5] * d[5];
  return lane_select(fabs(power) <= Quad(std::numeric_limits<double>::max()), power, Quad(0.0));
}

// The lanes that fail the test of strain_increment_exceeds (a component NaN
// or above the limit in magnitude) or of stress_in_range (a component not
// within the range), or-ed into `bad`.
KESTROM_INLINE inline void flag_increments(const Quad* d, double limit, QuadFlags& bad) {
  const Quad lim(limit);
  for (int i = 0; i < 6; ++i) bad |= (d[i].v != d[i].v) | (fabs(d[i]).v > lim.v);
}
KESTROM_INLINE inline void flag_out_of_range(const Quad* s, double range, QuadFlags& bad) {
  const Quad r(range);
  for (int i = 0; i < 6; ++i) bad |= ~(fabs(s[i]).v <= r.v);
}
KESTROM_INLINE inline bool any_flag(QuadFlags f) {
  return (f[0] | f[1] | f[2] | f[3]) != 0;
}

// The increments of G groups of four points into d; false where one fails
// the increment check.
template <int32_t G>
KESTROM_INLINE inline bool increments_pass(const ElementPassArgs& a, Quad (&d)[G][6]) {
  QuadFlags bad = {0, 0, 0, 0};
  for (int32_t g = 0; g < G; ++g) {
    lanes::load_records<4, 6>(a.deps + 24 * g, d[g]);
    flag_increments(d[g], a.limit, bad);
  }
  return !any_flag(bad);
}

// The lanes of large_increment (an increment component or the trace beyond
// kPadeVolumeStrain), whose halves take the scalar forms of
// point_power_before and point_power_after.
KESTROM_INLINE inline void large_increments(const Quad* d, QuadFlags& large) {
  const Quad bound(kPadeVolumeStrain);
  large = ~(fabs(d[0] + d[1] + d[2]).v <= bound.v);
  for (int i = 0; i < 6; ++i) large |= ~(fabs(d[i]).v <= bound.v);
}

// Replaces the lanes of large_increment in power by their scalar half
// (point_power_before or point_power_after).
KESTROM_INLINE inline void scalar_halves(const Quad* s, const Quad* d, Quad& power,
                                         double (*half)(const double*, const double*)) {
  QuadFlags large;
  large_increments(d, large);
  if (!any_flag(large)) return;
  for (int k = 0; k < 4; ++k) {
    if (!large[k]) continue;
    double sk[6], dk[6];
    for (int i = 0; i < 6; ++i) {
      sk[i] = s[i][k];
      dk[i] = d[i][k];
    }
    power.set(k, half(sk, dk));
  }
}

// The stress power of four points' stresses s before a step over their
// increments d, times V_old / V (step_start_volume_ratio), lane by lane
// (point_power_before).
KESTROM_INLINE inline Quad power_before(const Quad* s, const Quad* d) {
  const Quad x = d[0] + d[1] + d[2];
  Quad ratio = (2.0 - x) / (2.0 + x);
  if (any_flag(~(fabs(x).v <= Quad(kPadeVolumeStrain).v)))
    for (int k = 0; k < 4; ++k) ratio.set(k, step_start_volume_ratio(x[k]));
  Quad power = stress_power(s, d) * ratio;
  scalar_halves(s, d, power, point_power_before);
  return power;
}

// The stress power of four points' stresses s after a step over their
// increments d, lane by lane (point_power_after).
KESTROM_INLINE inline Quad power_after(const Quad* s, const Quad* d) {
  Quad power = stress_power(s, d);
  scalar_halves(s, d, power, point_power_after);
  return power;
}

// Each point's energy half (the mean of the stress powers before, already
// over the start volume, and after, times its volume) into adds, in point
// order, and onto the point energies.
template <int32_t G>
KESTROM_INLINE inline void add_energies(const ElementPassArgs& a, const Quad (&s)[G][6],
                                        const Quad (&d)[G][6], const Quad (&before)[G],
                                        double* adds) {
  for (int32_t g = 0; g < G; ++g) {
    const Quad after = power_after(s[g], d[g]);
    const Quad add = 0.5 * (before[g] + after) * lanes::load<4>(a.volume + 4 * g);
    lanes::store(add, adds + 4 * g);
  }
  if (a.eint != nullptr)
    for (int32_t p = 0; p < 4 * G; ++p)
      a.eint[p] = static_cast<float>(static_cast<double>(a.eint[p]) + adds[p]);
}

// The energy halves of an element whose update left its stress out of
// range: the stress ends the step unloaded, so each point adds half its
// stress power before the step.
template <int32_t G>
KESTROM_INLINE inline void add_unloaded_energies(const ElementPassArgs& a, const Quad (&d)[G][6],
                                                 const Quad (&before)[G], double* adds) {
  Quad zero[G][6];
  for (int32_t g = 0; g < G; ++g)
    for (int32_t i = 0; i < 6; ++i) zero[g][i] = Quad(0.0);
  add_energies<G>(a, zero, d, before, adds);
}

}  // namespace element_pass
