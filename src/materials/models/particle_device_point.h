// What the device SPH solid models share at one particle: the particle's
// values gathered from the strided range arrays and scattered back, the curve
// lookup of the particle curve tables and the largest principal value of a
// deviator. Host-and-device.
#pragma once

#include <math.h>

#include <cstdint>

#include "device/qualifiers.h"
#include "device/runtime.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/particle_device_common.h"

namespace particles {

inline constexpr int kSphHistory = 17;

// One SPH particle's values as a model body reads and writes them.
struct SphPoint {
  float strain[6];  // strain increment, tensor shears (xx, yy, zz, xy, yz, zx)
  float stress[6];
  float pressure;
  float delta;                 // relative density change of the step
  float size;                  // particle size (fourth position component)
  float history[kSphHistory];  // value k at history[k - 1]
  uint32_t state;              // nonzero: inactive
};

// Range arrays of one launch: component m (or history value m + 1) of range
// particle t at m * stride + t.
struct SphPointArrays {
  uint32_t* state;
  const float* strain;
  float* stress;
  float* pressure;
  const float* delta;
  float* history;
  const float4* position;  // at the range's first particle, may be null
  uint64_t stride;
};

KESTROM_HD inline void sph_load_point(const SphPointArrays& a, uint64_t t, SphPoint& p) {
  for (int m = 0; m < 6; ++m) {
    p.strain[m] = a.strain[m * a.stride + t];
    p.stress[m] = a.stress[m * a.stride + t];
  }
  for (int k = 0; k < kSphHistory; ++k) p.history[k] = a.history[k * a.stride + t];
  p.pressure = a.pressure[t];
  p.delta = a.delta[t];
  p.size = a.position != nullptr ? a.position[t].w : 0.0f;
  p.state = a.state[t];
}

// Writes back what a model changes: stresses, pressure, history and state.
KESTROM_HD inline void sph_store_point(const SphPointArrays& a, uint64_t t, const SphPoint& p) {
  for (int m = 0; m < 6; ++m) a.stress[m * a.stride + t] = p.stress[m];
  for (int k = 0; k < kSphHistory; ++k) a.history[k * a.stride + t] = p.history[k];
  a.pressure[t] = p.pressure;
  a.state[t] = p.state;
}

// Curve index of a constant block: the parameter rounded to the nearest
// integer, minus 1 (-1: no curve).
inline int32_t sph_curve_index(double parameter) {
  return static_cast<int32_t>(llround(parameter)) - 1;
}

// Value of curve c (counted from 0) at x, interpolated in 64-bit reals with
// both end segments extended, as a float; 0 for no curve (c = -1), whose
// record would lie before the table.
KESTROM_HD inline float sph_curve(const TabulatedCurves& curves, int32_t c, float x) {
  if (c < 0) return 0.0f;
  return static_cast<float>(curves.value(c + 1, static_cast<double>(x)));
}

// Largest principal value of the deviator s (tensor shears): the
// trigonometric root 2 sqrt(J2/3) cos(acos(x)/3) of its characteristic cubic.
KESTROM_HD inline float sph_largest_principal(const float* s) {
  const double xx = s[0], yy = s[1], zz = s[2], xy = s[3], yz = s[4], zx = s[5];
  const double j2 = 0.5 * (xx * xx + yy * yy + zz * zz) + xy * xy + yz * yz + zx * zx;
  if (!(j2 > 0.0)) return 0.0f;
  const double j3 = xx * yy * zz + 2.0 * xy * yz * zx - xx * yz * yz - yy * zx * zx - zz * xy * xy;
  const double x = fmax(fmin(2.598076211353316 * j3 / (j2 * sqrt(j2)), 1.0), -1.0);
  return static_cast<float>(2.0 * sqrt(j2 / 3.0) * cos(acos(x) / 3.0));
}

// Bracket update of a rate iteration: the rate r moves towards `next`.
KESTROM_HD inline void sph_rate_bracket(float r, float next, float& lo, float& hi) {
  if (next > r) {
    lo = fmaxf(lo, r);
    hi = fminf(hi, next);
  } else {
    lo = fmaxf(lo, next);
    hi = fminf(hi, r);
  }
}

// Work and time damage of a step with plastic increment dep and largest
// principal stress s1 (deviator less pressure): D1 gains the plastic work
// per wc, D2 the time above sigmaC weighted by (s1 / sigmaC)^exponent per
// tc. Returns the damage min(1, max(D1, D2)).
KESTROM_HD inline float sph_work_time_damage(float s1, float dep, float wc, float sigmaC, float tc,
                                             float exponent, float dt, float& D1, float& D2) {
  if (dep > 0.0f && s1 > 0.0f) {
    if (wc > 0.0f) D1 += dep * s1 / wc;
    if (sigmaC > 0.0f && s1 > sigmaC && tc > 0.0f) D2 += powf(s1 / sigmaC, exponent) * dt / tc;
  }
  return fminf(1.0f, fmaxf(D1, D2));
}

// The words the metal and ZA blocks both take from the row: heat capacity
// (72), heat fraction (74), damage model (80) and erosion switch (81)
// rounded, and the damage constants 82-85.
template <class Params>
inline void sph_fill_damage_words(Params& p, const double* row) {
  auto v = [row](int k) { return static_cast<float>(row[k - 1]); };
  p.cp = v(72);
  p.beta = v(74);
  p.damageModel = static_cast<int32_t>(llround(row[79]));
  p.erosion = static_cast<int32_t>(llround(row[80]));
  p.wc = v(82);
  p.unused83 = v(83);
  p.sigmaC = v(84);
  p.p85 = v(85);
}

}  // namespace particles
