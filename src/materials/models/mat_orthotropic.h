// ORTHOTROPIC (type 9): a transversely isotropic elastic material (axis a the
// fibre, the b-c plane isotropic) stressed from the total strain in its
// material axes, with a viscous stress from a filtered strain rate, four
// failure indices of fibre and matrix in tension and compression, stress
// reduction to a residual fraction once an index reaches 1 and, with failure
// mode 1, element failure when the fibres break in tension.
//
// The point body is host-and-device; no globals, everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_record.h"
#include "materials/models/composite_axes.h"
#include "numerics.h"

// History of a point, counted from 0 (slot n of the layout tables is n - 1).
namespace ortho_hist {
inline constexpr int kRate = 0;               // filtered strain rate, aa .. ca (tensor shears)
inline constexpr int kFibreTension = 6;       // e_f,t
inline constexpr int kFibreCompression = 7;   // e_f,c
inline constexpr int kMatrixTension = 8;      // e_m,t
inline constexpr int kMatrixCompression = 9;  // e_m,c
inline constexpr int kAxes = 10;              // a, b, c (global components), 9 values
inline constexpr int kLargest = 19;           // largest of the four indices
inline constexpr int kCount = 20;
}  // namespace ortho_hist

// Card and derived slots of the record.
namespace ortho_slot {
inline constexpr int kE1 = 1;
inline constexpr int kE2 = 2;
inline constexpr int kG12 = 3;
inline constexpr int kPr12 = 4;
inline constexpr int kPr23 = 5;
inline constexpr int kViscosity = 6;   // c
inline constexpr int kFilterTime = 7;  // tau
inline constexpr int kXt = 8;
inline constexpr int kXc = 9;
inline constexpr int kYt = 10;
inline constexpr int kYc = 11;
inline constexpr int kBeta = 12;
inline constexpr int kS = 13;
inline constexpr int kErode = 14;
inline constexpr int kResidual = 15;
inline constexpr int kC11 = 23;
inline constexpr int kC22 = 24;
inline constexpr int kC12 = 25;
inline constexpr int kC23 = 26;
inline constexpr int kTwoG12 = 27;
inline constexpr int kTwoG23 = 28;
}  // namespace ortho_slot

// Record part of the start-up, once per material before its points: zero
// strengths never fail (1e20), the normal block of the stiffness from the
// inverse of the compliance and the two shear stiffnesses.
KESTROM_HD inline void init_mat_orthotropic_cmat_(double* cmat) {
  using namespace ortho_slot;
  const int strengths[5] = {kXt, kXc, kYt, kYc, kS};
  for (int k : strengths)
    if (cmat[k] == 0.0) cmat[k] = 1e20;
  const double e1 = cmat[kE1], e2 = cmat[kE2];
  const double s12 = -cmat[kPr12] / e1, s23 = -cmat[kPr23] / e2;
  const double compliance[9] = {1.0 / e1, s12, s12, s12, 1.0 / e2, s23, s12, s23, 1.0 / e2};
  double c[9], det;
  inv_3x3_(compliance, c, det);
  cmat[kC11] = c[0];
  cmat[kC22] = c[4];
  cmat[kC12] = c[3];
  cmat[kC23] = c[7];
  cmat[kTwoG12] = 2.0 * cmat[kG12];
  cmat[kTwoG23] = e2 / (1.0 + cmat[kPr23]);
}

// Bulk and damping terms of the element's stiffness record.
KESTROM_HD inline double init_mat_orthotropic_bulk(const double* cmat) {
  using namespace ortho_slot;
  const double e = cmat[kE1] > cmat[kE2] ? cmat[kE1] : cmat[kE2];
  const double nu = cmat[kPr12] > cmat[kPr23] ? cmat[kPr12] : cmat[kPr23];
  return e / (3.0 * (1.0 - 2.0 * nu));
}
KESTROM_HD inline double init_mat_orthotropic_xi(const double* cmat) {
  using namespace ortho_slot;
  return cmat[kViscosity] / sqrt(2.0 * cmat[kE2] * cmat[mat_slot::kDensity]);
}

// Stages of the point body, each callable on its own (the device runs some
// of them in launches of their own); s is the point's stress in the material
// axes q (aa .. ca, tensor shears).

// The elastic stress of the total strain (engineering shears) in the axes.
KESTROM_HD inline void orthotropic_elastic_stress(const double* strain, const double* q,
                                                  const double* cmat, double* s) {
  using namespace ortho_slot;
  double e[6];
  strain_to_axes(strain, q, e);
  s[kXX] = cmat[kC11] * e[kXX] + cmat[kC12] * (e[kYY] + e[kZZ]);
  s[kYY] = cmat[kC12] * e[kXX] + cmat[kC22] * e[kYY] + cmat[kC23] * e[kZZ];
  s[kZZ] = cmat[kC12] * e[kXX] + cmat[kC23] * e[kYY] + cmat[kC22] * e[kZZ];
  s[kXY] = cmat[kTwoG12] * e[kXY];
  s[kYZ] = cmat[kTwoG23] * e[kYZ];
  s[kXZ] = cmat[kTwoG12] * e[kXZ];
}

// Whether the material has a viscous stress ("c" not 0; a NaN counts).
KESTROM_HD inline bool orthotropic_viscous(const double* cmat) {
  return cmat[ortho_slot::kViscosity] != 0.0;
}

// The relaxation factor of the rate filter over a step dt. A time constant
// of 0 (or a meaningless negative one) keeps no memory.
KESTROM_HD inline double orthotropic_filter_factor(const double* cmat, double dt) {
  const double tau = cmat[ortho_slot::kFilterTime];
  return tau > 0.0 ? exp(-dt / tau) : 0.0;
}

// The filtered strain rate in the history, from the increment deps
// (engineering shears) turned into the axes, with the relaxation factor b.
KESTROM_HD inline void orthotropic_filter_rate(const double* deps, const double* q, double* hist,
                                               double b, double dt) {
  double de[6];
  strain_to_axes(deps, q, de);
  const double inv_dt = dt > 0.0 ? 1.0 / dt : 0.0;
  for (int i = 0; i < 6; ++i) {
    double& rate = hist[ortho_hist::kRate + i];
    rate = b * rate + (1.0 - b) * de[i] * inv_dt;
  }
}

// The viscous stress of the filtered rate the history holds, added to s.
KESTROM_HD inline void orthotropic_add_viscous(const double* hist, const double* cmat, double* s) {
  const double c = cmat[ortho_slot::kViscosity];
  for (int i = 0; i < 6; ++i) s[i] += c * hist[ortho_hist::kRate + i];
}

// The four failure indices raised by the stress s, each at most 1 and kept
// as a running maximum.
KESTROM_HD inline void orthotropic_failure_indices(const double* s, double* hist,
                                                   const double* cmat) {
  using namespace ortho_slot;
  namespace h = ortho_hist;
  const double shear = cmat[kS];
  const double t = cmat[kBeta] * fabs(s[kXY]) / shear;
  auto raise = [&](int slot, double value) {
    if (value > 1.0) value = 1.0;
    if (value > hist[slot]) hist[slot] = value;
  };
  if (s[kXX] > 0.0) {
    const double x = s[kXX] / cmat[kXt];
    raise(h::kFibreTension, x * x + t);
  } else {
    const double x = s[kXX] / cmat[kXc];
    raise(h::kFibreCompression, x * x);
  }
  if (s[kYY] > 0.0) {
    const double y = s[kYY] / cmat[kYt];
    raise(h::kMatrixTension, t + y * y);
  } else if (s[kYY] < 0.0) {
    const double yc = cmat[kYc];
    const double k = yc / (2.0 * shear);
    const double y = s[kYY] / (2.0 * shear), z = s[kXY] / shear;
    raise(h::kMatrixCompression, (k * k - 1.0) * s[kYY] / yc + y * y + z * z);
  }
}

// Reduction of s to the residual fraction r of the modes whose index has
// reached 1; it acts on the fresh stress, so it does not accumulate. With
// failure mode 1 broken fibres set the element's fail flag.
KESTROM_HD inline void orthotropic_reduce(double* s, const double* hist, const double* cmat,
                                          int32_t& fail) {
  using namespace ortho_slot;
  namespace h = ortho_hist;
  const double r = cmat[kResidual];
  const int32_t mode = static_cast<int32_t>(cmat[mat_slot::kFailureMode]);
  if (hist[h::kFibreTension] >= 1.0 && mode < 2) {
    for (int i = 0; i < 6; ++i) s[i] *= r;
    if (mode == 1) fail = 1;
  }
  if (hist[h::kFibreCompression] >= 1.0) {
    const double reduced = r * s[kXX];
    if (reduced > s[kXX]) s[kXX] = reduced;
    s[kXY] *= r;
  }
  if (hist[h::kMatrixTension] >= 1.0 || hist[h::kMatrixCompression] >= 1.0) {
    const double reduced = r * s[kYY];
    if (reduced < s[kYY]) s[kYY] = reduced;
    s[kXY] *= r;
  }
}

// The stress in the global axes and the largest of the four indices.
KESTROM_HD inline void orthotropic_global_stress(const double* s, const double* q, double* hist,
                                                 double* stress) {
  namespace h = ortho_hist;
  tensor_from_axes(s, q, stress);
  double largest = hist[h::kFibreTension];
  for (int k = h::kFibreCompression; k <= h::kMatrixCompression; ++k)
    if (hist[k] > largest) largest = hist[k];
  hist[h::kLargest] = largest;
}

// Stress update of one point: the stages in order. strain: total strain,
// deps: its increment (engineering shears); stress is overwritten; fail is
// the element's fail flag (set to 1 when the fibres break with failure mode
// 1); bfac receives the relaxation factor of the rate filter; dt the time
// step.
KESTROM_HD inline void mat_orthotropic_point(const double* strain, const double* deps,
                                             double* stress, int32_t& fail, double* hist,
                                             const double* cmat, double& bfac, double dt) {
  const double* q = hist + ortho_hist::kAxes;
  double s[6];
  orthotropic_elastic_stress(strain, q, cmat, s);
  bfac = 0.0;
  if (orthotropic_viscous(cmat)) {
    bfac = orthotropic_filter_factor(cmat, dt);
    orthotropic_filter_rate(deps, q, hist, bfac, dt);
    orthotropic_add_viscous(hist, cmat, s);
  }
  orthotropic_failure_indices(s, hist, cmat);
  orthotropic_reduce(s, hist, cmat, fail);
  orthotropic_global_stress(s, q, hist, stress);
}
