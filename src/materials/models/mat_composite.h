// COMPOSITE (type 36): an orthotropic elastic material for unidirectional
// fibre composites with strain-rate dependent moduli and strengths, five
// failure modes evaluated on the effective (undamaged) strains, continuum
// damage that softens the moduli, and element failure by fibre strain and by
// relative volume. The woven composite (mat_composite_woven.h) shares its
// card, start-up, rate terms and stiffness.
//
// The point bodies are host-and-device; no globals, everything is an
// argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_record.h"
#include "materials/models/composite_axes.h"
#include "numerics.h"

// History of a point, counted from 0 (slot n of the layout tables is n - 1).
namespace composite_hist {
inline constexpr int kAxes = 0;        // a, b, c (global components), 9 values
inline constexpr int kMark = 9;        // 1 when a failure was only marked
inline constexpr int kIndex = 13;      // failure indices r1 .. r5 (woven r1 .. r6)
inline constexpr int kIndexEnd = 20;   // indices 13 .. 19 start at 1
inline constexpr int kDamage = 20;     // wa, wb, wc, wab, wbc, wca
inline constexpr int kStiffness = 30;  // C11, C22, C33, C12, C23, C13
inline constexpr int kShear = 36;      // Gab, Gbc, Gca (damaged)
inline constexpr int kCount = 39;
}  // namespace composite_hist

// Card slots of the record (types 36 and 37).
namespace composite_slot {
inline constexpr int kEa = 1, kEb = 2, kEc = 3;
inline constexpr int kNuba = 6, kNuca = 7, kNucb = 8;
inline constexpr int kGab = 9, kGbc = 10, kGca = 11;
inline constexpr int kSat = 12, kSac = 13, kSbt = 14, kSbc = 15, kSfc = 16, kSfs = 17, kSab = 18;
inline constexpr int kSffc = 19;
inline constexpr int kElim = 20;
inline constexpr int kOmax = 21;
inline constexpr int kErch = 22;
inline constexpr int kEexp = 23;
inline constexpr int kCral = 24;
inline constexpr int kEref = 25;
inline constexpr int kAm1 = 26, kAm2 = 27, kAm3 = 28, kAm4 = 29;
inline constexpr int kCra2 = 30, kCra3 = 31, kCra4 = 32;
inline constexpr int kPhic = 33;
inline constexpr int kErode = 34;
}  // namespace composite_slot

namespace composite_detail {

KESTROM_HD inline double pos(double x) {
  return x > 0.0 ? x : 0.0;
}

// ln(rate / eref) above the reference rate, else 0; no rate terms at all
// without a positive reference rate.
KESTROM_HD inline double log_rate(double rate, double eref) {
  return eref > 0.0 && rate > eref ? log(rate / eref) : 0.0;
}

// Damage of a mode with index r (>= 1) and softening exponent m:
// 1 - exp((1 - r^m)/m), and its limit 1 - 1/r for m = 0; exactly 0 at r = 1,
// which skips the transcendental calls of the undamaged modes.
KESTROM_HD inline double mode_damage(double r, double m) {
  if (r <= 1.0) return 0.0;  // an index never below its start value 1: no damage
  if (m == 0.0) return 1.0 - 1.0 / r;
  return 1.0 - exp((1.0 - pow(r, m)) / m);
}

// Largest damage a component may take: omax, but short of 1 so that the
// damaged compliance stays finite.
KESTROM_HD inline double damage_cap(const double* cmat) {
  const double omax = cmat[composite_slot::kOmax];
  return omax < 1.0 - 1e-6 ? omax : 1.0 - 1e-6;
}

}  // namespace composite_detail

// Undamaged normal block of the stiffness (C11, C22, C33, C12, C23, C13)
// from the moduli: the inverse of the compliance. Returns the determinant
// of the compliance.
KESTROM_HD inline double composite_stiffness(const double* cmat, double ea, double eb, double ec,
                                             double xa, double xb, double xc, double* c6) {
  using namespace composite_slot;
  const double s12 = -cmat[kNuba] / eb, s13 = -cmat[kNuca] / ec, s23 = -cmat[kNucb] / ec;
  const double compliance[9] = {1.0 / (xa * ea), s12, s13, s12, 1.0 / (xb * eb), s23, s13, s23,
                                1.0 / (xc * ec)};
  double c[9], det;
  inv_3x3_(compliance, c, det);
  c6[0] = c[0];
  c6[1] = c[4];
  c6[2] = c[8];
  c6[3] = c[3];
  c6[4] = c[7];
  c6[5] = c[6];
  return det;
}

// Record part of the start-up, once per material before its points: zero
// strengths never fail (1e20).
KESTROM_HD inline void init_mat_composite_cmat_(double* cmat) {
  using namespace composite_slot;
  for (int k = kSat; k <= kSab; ++k)
    if (cmat[k] == 0.0) cmat[k] = 1e20;
}

// Point part of the start-up: indices 1, no damage, the undamaged stiffness
// in the history; shear and bulk terms of the element's stiffness record.
// Returns false when the material is thermodynamically unstable (a
// non-positive diagonal stiffness, modulus or shear modulus); c3 receives
// C11, C22, C33.
KESTROM_HD inline bool init_mat_composite_point(const double* cmat, double* hist, double& shear,
                                                double& bulk, double* c3) {
  using namespace composite_slot;
  namespace h = composite_hist;
  for (int k = h::kIndex; k < h::kIndexEnd; ++k) hist[k] = 1.0;
  for (int k = 0; k < 6; ++k) hist[h::kDamage + k] = 0.0;
  composite_stiffness(cmat, cmat[kEa], cmat[kEb], cmat[kEc], 1.0, 1.0, 1.0, hist + h::kStiffness);
  hist[h::kShear] = cmat[kGab];
  hist[h::kShear + 1] = cmat[kGbc];
  hist[h::kShear + 2] = cmat[kGca];
  double g = cmat[kGab];
  if (cmat[kGbc] > g) g = cmat[kGbc];
  if (cmat[kGca] > g) g = cmat[kGca];
  double e = cmat[kEa];
  if (cmat[kEb] > e) e = cmat[kEb];
  if (cmat[kEc] > e) e = cmat[kEc];
  double nu = cmat[kNuba];
  if (cmat[kNuca] > nu) nu = cmat[kNuca];
  if (cmat[kNucb] > nu) nu = cmat[kNucb];
  shear = g;
  bulk = e * 0.333 / (1.0 - 2.0 * nu);
  for (int k = 0; k < 3; ++k) c3[k] = hist[h::kStiffness + k];
  bool stable = true;
  const double checked[9] = {c3[0],     c3[1],      c3[2],      cmat[kEa], cmat[kEb],
                             cmat[kEc], cmat[kGab], cmat[kGbc], cmat[kGca]};
  for (double v : checked) stable = stable && v > 0.0;
  return stable;
}

// What the composite bodies share before their failure modes: the material
// axes, the rate-raised moduli, the elastic strains of the old stress and
// the rate factors of the strengths.
struct CompositeState {
  double eps[6];                 // total strain in material axes (engineering shears)
  double e[6];                   // elastic strains of the old stress (engineering shears)
  double modulus[6];             // Ea', Eb', Ec', Gab', Gbc', Gca'
  double l_aa, l_bb, l_cc, l_t;  // log rate terms of the strengths
};

KESTROM_HD inline void composite_prepare(const double* strain, const double* deps,
                                         const double* stress, const double* hist,
                                         const double* cmat, double dt, CompositeState& st) {
  using namespace composite_slot;
  using composite_detail::log_rate;
  namespace h = composite_hist;
  const double* q = hist + h::kAxes;
  double s[6], d[6];
  tensor_to_axes(stress, q, s);
  strain_to_axes(strain, q, st.eps);
  strain_to_axes(deps, q, d);
  for (int i = 3; i < 6; ++i) st.eps[i] *= 2.0, d[i] *= 2.0;
  const double eref = cmat[kEref];
  const double inv_dt = dt > 0.0 ? 1.0 / dt : 0.0;
  double l[6];
  for (int i = 0; i < 6; ++i) l[i] = log_rate(fabs(d[i]) * inv_dt, eref);
  const double rbc = d[4] * inv_dt, rca = d[5] * inv_dt;
  st.l_aa = l[0], st.l_bb = l[1], st.l_cc = l[2];
  st.l_t = log_rate(sqrt(rbc * rbc + rca * rca), eref);
  st.modulus[0] = (1.0 + cmat[kCra2] * l[0]) * cmat[kEa];
  st.modulus[1] = (1.0 + cmat[kCra2] * l[1]) * cmat[kEb];
  st.modulus[2] = (1.0 + cmat[kCra4] * l[2]) * cmat[kEc];
  st.modulus[3] = (1.0 + cmat[kCra3] * l[3]) * cmat[kGab];
  st.modulus[4] = (1.0 + cmat[kCra3] * l[4]) * cmat[kGbc];
  st.modulus[5] = (1.0 + cmat[kCra3] * l[5]) * cmat[kGca];
  for (int i = 0; i < 6; ++i) st.e[i] = s[i] / ((1.0 - hist[h::kDamage + i]) * st.modulus[i]);
}

// Component damages (wa, wb, wc, wab, wbc, wca) capped, the damaged
// stiffness into the history, the stress from the total strain turned back,
// and the relative-volume failure rules. Returns the damaged diagonal C11,
// C22, C33 in c3.
KESTROM_HD inline void composite_finish(const CompositeState& st, const double* w, double* stress,
                                        double* hist, const double* cmat, double* c3) {
  using namespace composite_slot;
  namespace h = composite_hist;
  const double cap = composite_detail::damage_cap(cmat);
  for (int i = 0; i < 6; ++i) hist[h::kDamage + i] = w[i] < cap ? w[i] : cap;
  const double* wd = hist + h::kDamage;
  double* c = hist + h::kStiffness;
  composite_stiffness(cmat, st.modulus[0], st.modulus[1], st.modulus[2], 1.0 - wd[0], 1.0 - wd[1],
                      1.0 - wd[2], c);
  for (int i = 0; i < 3; ++i) hist[h::kShear + i] = (1.0 - wd[3 + i]) * st.modulus[3 + i];
  double s[6];
  s[kXX] = c[0] * st.eps[0] + c[3] * st.eps[1] + c[5] * st.eps[2];
  s[kYY] = c[3] * st.eps[0] + c[1] * st.eps[1] + c[4] * st.eps[2];
  s[kZZ] = c[5] * st.eps[0] + c[4] * st.eps[1] + c[2] * st.eps[2];
  s[kXY] = hist[h::kShear] * st.eps[3];
  s[kYZ] = hist[h::kShear + 1] * st.eps[4];
  s[kXZ] = hist[h::kShear + 2] * st.eps[5];
  tensor_from_axes(s, hist + h::kAxes, stress);
  for (int i = 0; i < 3; ++i) c3[i] = c[i];
}

// Element failure by the rule of the fibres or the relative volume: the
// fail flag, or with erode above 1 only the mark.
KESTROM_HD inline void composite_fail(bool fibres, double volume, double volume0, double* hist,
                                      const double* cmat, int32_t& fail) {
  using namespace composite_slot;
  const double ratio = volume0 > 0.0 ? volume / volume0 : 1.0;
  const double eexp = cmat[kEexp];
  const bool failed = fibres || ratio < cmat[kErch] || (eexp > 0.0 && ratio > eexp);
  if (!failed) return;
  if (cmat[kErode] > 1.5)
    hist[composite_hist::kMark] = 1.0;
  else
    fail = 1;
}

// Stress update of one COMPOSITE point. strain: total strain, deps: its
// increment (engineering shears); stress: the old stress, overwritten;
// volume and volume0 the point's current and initial volume; fail the
// element's fail flag; dt the time step.
KESTROM_HD inline void mat_composite_point(const double* strain, const double* deps, double* stress,
                                           int32_t& fail, double* hist, const double* cmat,
                                           double volume, double volume0, double dt) {
  using namespace composite_slot;
  using composite_detail::mode_damage;
  using composite_detail::pos;
  namespace h = composite_hist;
  CompositeState st;
  composite_prepare(strain, deps, stress, hist, cmat, dt, st);
  const double* e = st.e;
  const double* m = st.modulus;
  const double cral = cmat[kCral];
  const double tan_phi = tan(cmat[kPhic] * 3.14159265 / 180.0);

  // Failure indices, each a running maximum.
  double r[5];
  const double x1 = pos(e[0]) * m[0] / (cmat[kSat] * (1.0 + cral * st.l_aa));
  const double sfs = cmat[kSfs] * (1.0 + cral * st.l_t);
  const double tab = m[3] * e[3], tca = m[5] * e[5];
  r[0] = sqrt(x1 * x1 + (tab * tab + tca * tca) / (sfs * sfs));
  const double j = pos(-(m[2] * e[2] + m[1] * e[1]));
  r[1] = fabs(pos(-e[0] - j / (2.0 * m[0])) * m[0] / ((1.0 + cral * st.l_aa) * cmat[kSac]));
  r[2] = fabs(pos(-e[2]) * m[2] / ((1.0 + cral * st.l_cc) * cmat[kSfc]));
  r[3] = fabs(pos(-e[1]) * m[1] / ((1.0 + cral * st.l_bb) * cmat[kSbc]));
  // Transverse compression raises the matrix shear strength; the a-b
  // strength serves both shear terms.
  const double strength = cmat[kSab] + tan_phi * m[1] * pos(-e[1]);
  const double q1 = pos(m[1] * e[1]) / (cmat[kSbt] * (1.0 + cral * st.l_bb));
  const double q2 = m[4] * e[4] / strength;
  const double q3 = m[3] * e[3] / strength;
  r[4] = sqrt(q1 * q1 + q2 * q2 + q3 * q3);
  double* index = hist + h::kIndex;
  for (int k = 0; k < 5; ++k) index[k] = dmax_(index[k], r[k]);

  // Mode damages and the component damages.
  const double w1 = mode_damage(index[0], cmat[kAm1]);
  double w2 = mode_damage(index[1], cmat[kAm1]);
  const double w3 = mode_damage(index[2], cmat[kAm3]);
  const double w4 = mode_damage(index[3], cmat[kAm2]);
  const double w5 = mode_damage(index[4], cmat[kAm4]);
  if (e[0] < 0.0) {
    const double limit = 1.0 - cmat[kSffc] / index[1];
    if (w2 > limit) w2 = limit;
  }
  const double wa = dmax_(dmax_(w1, w2), w3), wb = dmax_(dmax_(w3, w4), w5);
  const double w[6] = {wa, wb, w3, dmax_(wa, wb), wb, wa};
  double c3[3];
  composite_finish(st, w, stress, hist, cmat, c3);

  const double cap = composite_detail::damage_cap(cmat);
  const bool fibres = cmat[kOmax] > 0.0 && e[0] > cmat[kElim] && hist[h::kDamage] >= cap;
  composite_fail(fibres, volume, volume0, hist, cmat, fail);
}
