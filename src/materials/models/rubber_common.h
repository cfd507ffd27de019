// Helpers shared by the rubber point bodies (Yeoh, Mooney-Rivlin): the heat
// capacity, the left Cauchy-Green tensor of the rotated frame and the Prony
// terms on the deviatoric strain rate. Host-and-device, no globals.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_record.h"
#include "numerics.h"

namespace rubber_detail {

inline constexpr int kHeatCapacityCurve = 77;   // record number, 0 for none
inline constexpr double kSmallestStep = 1e-20;  // no viscous update at or below

KESTROM_HD inline int32_t rounded(double x) {
  return static_cast<int32_t>(x >= 0.0 ? x + 0.5 : x - 0.5);
}

// Cp at temperature t: the heat capacity curve when given, else the record's.
template <class Curve>
KESTROM_HD inline double heat_capacity(const double* cmat, double t, const Curve& curve) {
  const int32_t lc = rounded(cmat[kHeatCapacityCurve]);
  return lc > 0 ? curve.value(lc, t, nullptr) : cmat[mat_slot::kHeatCapacity];
}

// Left Cauchy-Green tensor in the point's rotated frame, R^T F F^T R = F^T F:
// the dot products of the stored columns of F (F(i, j) at i + 3 j). The
// stresses live in that frame, so a rigid rotation leaves them unchanged.
KESTROM_HD inline void rotated_left_cauchy_green(const double* f, double* b) {
  const double* c0 = f;
  const double* c1 = f + 3;
  const double* c2 = f + 6;
  b[kXX] = c0[0] * c0[0] + c0[1] * c0[1] + c0[2] * c0[2];
  b[kYY] = c1[0] * c1[0] + c1[1] * c1[1] + c1[2] * c1[2];
  b[kZZ] = c2[0] * c2[0] + c2[1] * c2[1] + c2[2] * c2[2];
  b[kXY] = c0[0] * c1[0] + c0[1] * c1[1] + c0[2] * c1[2];
  b[kYZ] = c1[0] * c2[0] + c1[1] * c2[1] + c1[2] * c2[2];
  b[kXZ] = c0[0] * c2[0] + c0[1] * c2[1] + c0[2] * c2[2];
}

// Deviatoric part of a strain increment, shears halved to tensor components.
KESTROM_HD inline void deviatoric_increment(const double* deps, double* d) {
  const double mean = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
  d[kXX] = deps[kXX] - mean;
  d[kYY] = deps[kYY] - mean;
  d[kZZ] = deps[kZZ] - mean;
  d[kXY] = 0.5 * deps[kXY];
  d[kYZ] = 0.5 * deps[kYZ];
  d[kXZ] = 0.5 * deps[kXZ];
}

// One Prony term of modulus g and relaxation time beta over the step dt:
// h = u h + (1 - u) d/dt with u = exp(-dt/beta) (0 when beta is 0), and
// 2 g h added to the viscous stress sv. Returns u.
KESTROM_HD inline double prony_term(double g, double beta, double dt, const double* d, double* h,
                                    double* sv) {
  const double u = beta != 0.0 ? exp(-dt / beta) : 0.0;
  const double rate = (1.0 - u) / dt;
  for (int i = 0; i < 6; ++i) {
    h[i] = u * h[i] + rate * d[i];
    sv[i] += 2.0 * g * h[i];
  }
  return u;
}

// s : d with the shear terms counted twice.
KESTROM_HD inline double double_contraction(const double* s, const double* d) {
  return s[kXX] * d[kXX] + s[kYY] * d[kYY] + s[kZZ] * d[kZZ] +
         2.0 * (s[kXY] * d[kXY] + s[kYZ] * d[kYZ] + s[kXZ] * d[kXZ]);
}

// Smallest relaxation time of the active terms (moduli g[2k], times
// g[2k + 1]; a term with a zero modulus is passed over), 1e20 when none, not
// below 1e-10; then the viscous term sum g beta_min / beta (each beta taken
// as at least 1e-10) over `scale`.
KESTROM_HD inline double prony_xi(const double* pairs, int terms, double scale) {
  constexpr double kFloor = 1e-10;
  double beta_min = 1e20;
  for (int j = 0; j < terms; ++j)
    if (pairs[2 * j] != 0.0 && pairs[2 * j + 1] < beta_min) beta_min = pairs[2 * j + 1];
  if (beta_min < kFloor) beta_min = kFloor;
  double sum = 0.0;
  for (int j = 0; j < terms; ++j) {
    const double beta = pairs[2 * j + 1] > kFloor ? pairs[2 * j + 1] : kFloor;
    sum += pairs[2 * j] * beta_min / beta;
  }
  return sum / scale;
}

}  // namespace rubber_detail
