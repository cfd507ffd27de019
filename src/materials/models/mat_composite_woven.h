// COMPOSITE_WOVEN (type 37): the composite material of mat_composite.h for
// fabrics with fibres along both a and b: six failure modes (tension and
// shear, and compression, of each fibre direction, crush and in-plane
// shear), a stability check in every update and element failure once both
// fibre directions are exhausted.
//
// The point body is host-and-device; no globals, everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/models/mat_composite.h"

// Stress update of one COMPOSITE_WOVEN point (arguments as
// mat_composite_point). Returns false when the damaged stiffness or the
// rate-raised moduli are not positive (thermodynamically unstable); c3 then
// holds C11, C22, C33.
KESTROM_HD inline bool mat_composite_woven_point(const double* strain, const double* deps,
                                                 double* stress, int32_t& fail, double* hist,
                                                 const double* cmat, double volume, double volume0,
                                                 double dt, double* c3) {
  using namespace composite_slot;
  using composite_detail::mode_damage;
  using composite_detail::pos;
  namespace h = composite_hist;
  CompositeState st;
  composite_prepare(strain, deps, stress, hist, cmat, dt, st);
  const double* e = st.e;
  const double* m = st.modulus;
  const double cral = cmat[kCral];
  const double ha = 1.0 + cral * st.l_aa, hb = 1.0 + cral * st.l_bb;
  const double sfs = (1.0 + cral * st.l_t) * cmat[kSfs];

  double r[6];
  const double xa = pos(e[0]) * m[0] / (cmat[kSat] * ha), ta = m[5] * e[5] / sfs;
  r[0] = sqrt(xa * xa + ta * ta);
  const double xb = pos(e[1]) * m[1] / (cmat[kSbt] * hb);
  const double tb = m[4] * e[4] / (sfs * (cmat[kSbt] * hb) / (cmat[kSat] * ha));
  r[1] = sqrt(xb * xb + tb * tb);
  const double crush = pos(-e[2]) * m[2];
  r[2] = fabs(pos(-e[0] - crush / m[0]) * m[0] / (ha * cmat[kSac]));
  r[3] = fabs(pos(-e[1] - crush / m[1]) * m[1] / (hb * cmat[kSbc]));
  r[4] = fabs(crush / ((1.0 + cral * st.l_cc) * cmat[kSfc]));
  r[5] = fabs(m[3] * e[3] / cmat[kSab]);
  double* index = hist + h::kIndex;
  for (int k = 0; k < 6; ++k) index[k] = dmax_(index[k], r[k]);

  const double w1 = mode_damage(index[0], cmat[kAm1]);
  const double w2 = mode_damage(index[1], cmat[kAm2]);
  double w3 = mode_damage(index[2], cmat[kAm1]);
  double w4 = mode_damage(index[3], cmat[kAm2]);
  const double w5 = mode_damage(index[4], cmat[kAm3]);
  const double w6 = mode_damage(index[5], cmat[kAm4]);
  if (e[0] < 0.0) {
    const double limit = 1.0 - cmat[kSffc] / index[2];
    if (w3 > limit) w3 = limit;
  }
  if (e[1] < 0.0) {
    const double limit = 1.0 - cmat[kSffc] / index[3];
    if (w4 > limit) w4 = limit;
  }
  const double wa = dmax_(dmax_(w1, w3), w5), wb = dmax_(dmax_(w2, w4), w5);
  const double w[6] = {wa, wb, w5, dmax_(dmax_(wa, wb), w6), wb, wa};
  composite_finish(st, w, stress, hist, cmat, c3);

  bool stable = true;
  const double checked[9] = {c3[0], c3[1], c3[2], m[0], m[1], m[2], m[3], m[4], m[5]};
  for (double v : checked) stable = stable && v > 0.0;

  const double cap = composite_detail::damage_cap(cmat);
  const double* wd = hist + h::kDamage;
  const double elim = cmat[kElim];
  const bool fibres =
      cmat[kOmax] > 0.0 && e[0] > elim && e[1] > elim && wd[0] >= cap && wd[1] >= cap;
  composite_fail(fibres, volume, volume0, hist, cmat, fail);
  return stable;
}
