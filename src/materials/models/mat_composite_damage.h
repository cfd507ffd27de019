// COMPOSITE_DAMAGE (type 23): an orthotropic elastic material for
// unidirectional composites with five failure modes evaluated on the current
// total strain, exponential damage softening of the moduli through a
// closed-form damaged stiffness, and element failure by fibre strain and by
// relative volume. Its material axes are built at start-up from the
// element's largest face (hexahedra) or the reference direction alone.
//
// The point body is host-and-device; no globals, everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/material_record.h"
#include "materials/models/composite_axes.h"
#include "materials/models/mat_composite.h"
#include "numerics.h"

// History of a point, counted from 0 (slot n of the layout tables is n - 1).
namespace cdamage_hist {
inline constexpr int kAxes = 0;               // a, b, c (global components), 9 values
inline constexpr int kMark = 9;               // 1 when a failure was only marked
inline constexpr int kFibreTension = 13;      // r1
inline constexpr int kMatrix = 14;            // r5
inline constexpr int kFibreCompression = 15;  // r2
inline constexpr int kCrush = 17;             // r3
inline constexpr int kTransverse = 18;        // r4
inline constexpr int kUnused = 19;            // starts at 1
inline constexpr int kDamage = 20;            // wa, wb, wc, wab, wbc, wca
inline constexpr int kStiffness = 30;         // C11, C22, C33, C12, C23, C13
inline constexpr int kShear = 36;             // G12, G23, G13 (damaged)
inline constexpr int kUndamagedC11 = 53;
inline constexpr int kUndamagedC22 = 55;
inline constexpr int kUndamagedC33 = 56;
inline constexpr int kCount = 60;
}  // namespace cdamage_hist

// Card slots of the record.
namespace cdamage_slot {
inline constexpr int kE1 = 1, kE2 = 2, kE3 = 3;
inline constexpr int kNu21 = 4, kNu31 = 5, kNu32 = 6;
inline constexpr int kG12 = 7, kG23 = 8, kG13 = 9;
inline constexpr int kXt = 12, kXc = 13, kYt = 14, kYc = 15, kZc = 17;
inline constexpr int kSfs = 18, kS12 = 19, kS23 = 20;
inline constexpr int kSffc = 22;
inline constexpr int kPhic = 23;
inline constexpr int kElim = 24;
inline constexpr int kOmax = 26;
inline constexpr int kEcrh = 27;
inline constexpr int kEexp = 28;
inline constexpr int kAm1 = 31, kAm2 = 32, kAm3 = 33, kAm4 = 34;
inline constexpr int kErode = 38;
inline constexpr int kOrigin = 49;     // x0, 3 values
inline constexpr int kDirection = 52;  // n, 3 values
inline constexpr int kAngle = 55;      // alpha, degrees
}  // namespace cdamage_slot

// Record part of the start-up, once per material before its points: zero
// strengths never fail (1e20) instead of dividing by zero.
KESTROM_HD inline void init_mat_composite_damage_cmat_(double* cmat) {
  using namespace cdamage_slot;
  const int strengths[8] = {kXt, kXc, kYt, kYc, kZc, kSfs, kS12, kS23};
  for (int k : strengths)
    if (cmat[k] == 0.0) cmat[k] = 1e20;
}

// Damaged stiffness (C11, C22, C33, C12, C23, C13) of the retained factors
// X, Y, Z of the normal moduli, in closed form.
KESTROM_HD inline void composite_damage_stiffness(const double* cmat, double x, double y, double z,
                                                  double* c) {
  using namespace cdamage_slot;
  const double e1 = cmat[kE1], e2 = cmat[kE2], e3 = cmat[kE3];
  const double n21 = cmat[kNu21], n31 = cmat[kNu31], n32 = cmat[kNu32];
  const double p = x * y * z;
  const double d = 1.0 / (1.0 - n32 * n32 * e2 * y * z / e3 - n21 * n21 * e1 * x * y / e2 -
                          n31 * n31 * e1 * x * z / e3 - 2.0 * n21 * n31 * n32 * e1 * p / e3);
  c[0] = (x - n32 * n32 * p * e2 / e3) * e1 * d;
  c[1] = (y - n31 * n31 * p * e1 / e3) * e2 * d;
  c[2] = (z - n21 * n21 * p * e1 / e2) * e3 * d;
  c[3] = (x * y * n21 + n31 * n32 * p * e2 / e3) * e1 * d;
  c[4] = (y * z * e2 * n32 + n21 * n31 * p * e1) * d;
  c[5] = (n31 * e1 * x * z + p * e1 * n21 * n32) * d;
}

// Material axes of a point. corners: the eight corner coordinates of a
// hexahedron (x of corner k at 3k), or nullptr for the other families. On a
// hexahedron with unit face normal m (turned away from x0): a the
// projection of n on the face turned by alpha towards n x m, b a quarter
// turn further, c = -m. Elsewhere, and when n is along m: a = n, b a unit
// vector perpendicular to it, c = a x b.
KESTROM_HD inline void composite_damage_axes(const double* cmat, const double* corners, double* q) {
  using namespace cdamage_slot;
  double n[3] = {cmat[kDirection], cmat[kDirection + 1], cmat[kDirection + 2]}, length;
  normalize_(n, length);
  double m[3];
  if (corners != nullptr && hex_face_normal(corners, cmat + kOrigin, m) &&
      face_fibre_axes(n, m, cmat[kAngle] * kCardDegree, q, q + 3)) {
    for (int i = 0; i < 3; ++i) q[6 + i] = -m[i];
    return;
  }
  const double ax = fabs(n[0]), ay = fabs(n[1]), az = fabs(n[2]);
  double p[3];
  if (ax >= ay && ax >= az) {
    p[0] = n[1], p[1] = -n[0], p[2] = 0.0;
  } else if (ay >= az) {
    p[0] = 0.0, p[1] = n[2], p[2] = -n[1];
  } else {
    p[0] = -n[2], p[1] = 0.0, p[2] = n[0];
  }
  normalize_(p, length);
  for (int i = 0; i < 3; ++i) q[i] = n[i], q[3 + i] = p[i];
  cross_(q, q + 3, q + 6);
}

// Point part of the start-up: indices 1, no damage, the undamaged stiffness
// (also kept in 54, 56, 57) and the shear moduli; the axes from the corners.
KESTROM_HD inline void init_mat_composite_damage_point(const double* cmat, double* hist,
                                                       const double* corners) {
  using namespace cdamage_slot;
  namespace h = cdamage_hist;
  composite_damage_axes(cmat, corners, hist + h::kAxes);
  for (int k = h::kFibreTension; k <= h::kUnused; ++k) hist[k] = 1.0;
  for (int k = 0; k < 6; ++k) hist[h::kDamage + k] = 0.0;
  composite_damage_stiffness(cmat, 1.0, 1.0, 1.0, hist + h::kStiffness);
  hist[h::kShear] = cmat[kG12];
  hist[h::kShear + 1] = cmat[kG23];
  hist[h::kShear + 2] = cmat[kG13];
  hist[h::kUndamagedC11] = hist[h::kStiffness];
  hist[h::kUndamagedC22] = hist[h::kStiffness + 1];
  hist[h::kUndamagedC33] = hist[h::kStiffness + 2];
}

// Stress update of one point. strain: total strain, deps: its increment
// (engineering shears); stress is overwritten; volume and volume0 the
// point's current and initial volume; fail the element's fail flag.
KESTROM_HD inline void mat_composite_damage_point(const double* strain, const double* deps,
                                                  double* stress, int32_t& fail, double* hist,
                                                  const double* cmat, double volume,
                                                  double volume0) {
  using namespace cdamage_slot;
  using composite_detail::mode_damage;
  using composite_detail::pos;
  namespace h = cdamage_hist;
  (void)deps;
  const double* q = hist + h::kAxes;
  double eps[6];
  strain_to_axes(strain, q, eps);
  for (int i = 3; i < 6; ++i) eps[i] *= 2.0;
  const double sa = cmat[kE1] * eps[0], sb = cmat[kE2] * eps[1], sc = cmat[kE3] * eps[2];
  const double t12 = cmat[kG12] * eps[3], t23 = cmat[kG23] * eps[4], t13 = cmat[kG13] * eps[5];

  // Indices, each a running maximum.
  const double x1 = pos(sa) / cmat[kXt];
  const double r1 = sqrt(x1 * x1 + (t13 * t13 + t12 * t12) / (cmat[kSfs] * cmat[kSfs]));
  const double r2 = pos(-sa - pos(-0.5 * (sb + sc))) / cmat[kXc];
  const double r3 = pos(-sc) / cmat[kZc];
  const double r4 = pos(-sb) / cmat[kYc];
  const double tau = tan(cmat[kPhic] * 3.14159265 / 180.0) * pos(-sb);
  const double q23 = t23 / (cmat[kS23] + tau), q22 = pos(sb) / cmat[kYt],
               q12 = t12 / (cmat[kS12] + tau);
  const double r5 = sqrt(q23 * q23 + q22 * q22 + q12 * q12);
  hist[h::kFibreTension] = dmax_(hist[h::kFibreTension], r1);
  hist[h::kFibreCompression] = dmax_(hist[h::kFibreCompression], r2);
  hist[h::kCrush] = dmax_(hist[h::kCrush], r3);
  hist[h::kTransverse] = dmax_(hist[h::kTransverse], r4);
  hist[h::kMatrix] = dmax_(hist[h::kMatrix], r5);

  // Mode and component damages, each at most omax.
  const double w1 = mode_damage(hist[h::kFibreTension], cmat[kAm1]);
  double w2 = mode_damage(hist[h::kFibreCompression], cmat[kAm1]);
  const double w3 = mode_damage(hist[h::kCrush], cmat[kAm3]);
  const double w4 = mode_damage(hist[h::kTransverse], cmat[kAm2]);
  const double w5 = mode_damage(hist[h::kMatrix], cmat[kAm4]);
  if (eps[0] < 0.0) {
    const double limit = 1.0 - cmat[kSffc] / hist[h::kFibreCompression];
    if (w2 > limit) w2 = limit;
  }
  const double wa = dmax_(dmax_(w1, w2), w3), wb = dmax_(dmax_(w3, w4), w5);
  const double w[6] = {wa, wb, w3, dmax_(wa, wb), wb, wa};
  const double omax = cmat[kOmax];
  double* wd = hist + h::kDamage;
  for (int i = 0; i < 6; ++i) wd[i] = w[i] < omax ? w[i] : omax;

  double* c = hist + h::kStiffness;
  composite_damage_stiffness(cmat, 1.0 - wd[0], 1.0 - wd[1], 1.0 - wd[2], c);
  hist[h::kShear] = (1.0 - wd[3]) * cmat[kG12];
  hist[h::kShear + 1] = (1.0 - wd[4]) * cmat[kG23];
  hist[h::kShear + 2] = (1.0 - wd[5]) * cmat[kG13];
  double s[6];
  s[kXX] = c[0] * eps[0] + c[3] * eps[1] + c[5] * eps[2];
  s[kYY] = c[3] * eps[0] + c[1] * eps[1] + c[4] * eps[2];
  s[kZZ] = c[5] * eps[0] + c[4] * eps[1] + c[2] * eps[2];
  s[kXY] = hist[h::kShear] * eps[3];
  s[kYZ] = hist[h::kShear + 1] * eps[4];
  s[kXZ] = hist[h::kShear + 2] * eps[5];
  tensor_from_axes(s, q, stress);

  // Element failure: exhausted fibres past elim, or the relative volume.
  const double ratio = volume0 > 0.0 ? volume / volume0 : 1.0;
  const double eexp = cmat[kEexp];
  const bool fibres = omax > 0.0 && wd[0] >= omax && eps[0] > cmat[kElim];
  if (fibres || ratio < cmat[kEcrh] || (eexp > 0.0 && ratio > eexp)) {
    if (material_detail::rounded(cmat[kErode]) > 1)
      hist[h::kMark] = 1.0;
    else
      fail = 1;
  }
}
