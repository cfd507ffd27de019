// Hyperelastic material from an energy function (type 65): the strain-energy
// density W(I1bar, I2bar, J) is a user function of the isochoric invariants
// and the volume ratio, and the stress follows from W by central differences
// of step 1e-6 (the start-up stiffness by forward ones). No damage, no rate
// dependence; history variable 1 keeps W / J for the elastic energy.
//
// The body is a template over an energy hook: energy(index, i1, i2, j)
// returns W of function record `index` at those invariants. The stress is
// computed from C = F^T F, so it is the stress in the point's co-rotated
// frame whether F is the global or the co-rotated deformation gradient.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"

namespace function_hyper_slot {
inline constexpr int kEnergyFunction = 6;  // function record number
}  // namespace function_hyper_slot

inline constexpr double kHyperStep = 1e-6;
inline constexpr double kHyperInverseStep = 1e6;

// Forward differences of W at (i1, i2, j): dw[0] = W,1, dw[1] = W,2,
// dw[2] = W,J. The start-up stiffness is built on them.
template <class Energy>
KESTROM_HD inline void function_hyper_slopes_(int32_t index, double i1, double i2, double j,
                                              const Energy& energy, double* dw) {
  const double w0 = energy(index, i1, i2, j);
  const double w1 = energy(index, i1 + kHyperStep, i2, j);
  const double w2 = energy(index, i1, i2 + kHyperStep, j);
  const double w3 = energy(index, i1, i2, j + kHyperStep);
  dw[0] = (w1 - w0) * kHyperInverseStep;
  dw[1] = (w2 - w0) * kHyperInverseStep;
  dw[2] = (w3 - w0) * kHyperInverseStep;
}

// Central differences of W at (i1, i2, j), in the order of
// function_hyper_slopes_. Second-order accurate: a forward difference
// carries W,JJ h/2 into the pressure (D 1e-6 at F = I for D (J - 1)^2).
template <class Energy>
KESTROM_HD inline void function_hyper_central_slopes_(int32_t index, double i1, double i2, double j,
                                                      const Energy& energy, double* dw) {
  const double half = 0.5 * kHyperInverseStep;
  dw[0] = (energy(index, i1 + kHyperStep, i2, j) - energy(index, i1 - kHyperStep, i2, j)) * half;
  dw[1] = (energy(index, i1, i2 + kHyperStep, j) - energy(index, i1, i2 - kHyperStep, j)) * half;
  dw[2] = (energy(index, i1, i2, j + kHyperStep) - energy(index, i1, i2, j - kHyperStep)) * half;
}

// Shear and bulk stiffness of the reference state (I1bar = I2bar = 3, J = 1).
template <class Energy>
KESTROM_HD inline void init_mat_function_hyper_point(const double* cmat, double& g_mod,
                                                     double& k_mod, const Energy& energy) {
  const int32_t index = material_detail::rounded(cmat[function_hyper_slot::kEnergyFunction]);
  double dw[3];
  function_hyper_slopes_(index, 3.0, 3.0, 1.0, energy, dw);
  const double w1 = dw[0], w2 = dw[1], wj = dw[2];
  g_mod = ((3.0 * w2 + w1) * kHyperStep - 2e-6 * w2) * 2.0 / kHyperStep;
  // 1.000001^(2/3) and 1.000001^(4/3).
  k_mod = (2.0 * ((3.0 * w2 + w1) * 1.0000006666667778 - 1.000001333334 * w2) +
           (wj - (2.0 / 3.0) * (3.0 * w1 + 6.0 * w2))) /
          kHyperStep;
}

// Stress of one point from its deformation gradient f (nine values, column
// by column). With `stored` given, it receives W / J: the energy the point
// holds per unit of its current volume (W is per unit reference volume).
template <class Energy>
KESTROM_HD inline void mat_function_hyper_point(const double* f, double* stress, const double* cmat,
                                                const Energy& energy, double* stored = nullptr) {
  const double* f1 = f;
  const double* f2 = f + 3;
  const double* f3 = f + 6;
  auto dot = [](const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  };
  // 1. Right Cauchy-Green tensor and J.
  const double c11 = dot(f1, f1), c22 = dot(f2, f2), c33 = dot(f3, f3);
  const double c12 = dot(f1, f2), c23 = dot(f2, f3), c31 = dot(f3, f1);
  const double det =
      c11 * c22 * c33 - c23 * c23 * c11 - c31 * c31 * c22 - c12 * c12 * c33 + 2.0 * c12 * c23 * c31;
  const double j = sqrt(det);
  // 2. Isochoric invariants.
  const double j23 = pow(j, -2.0 / 3.0), j43 = pow(j, -4.0 / 3.0);
  const double i1 = (c11 + c22 + c33) * j23;
  const double i2 = (c11 * c22 + c22 * c33 + c33 * c11 - c12 * c12 - c23 * c23 - c31 * c31) * j43;
  // 3. Slopes of W.
  const int32_t index = material_detail::rounded(cmat[function_hyper_slot::kEnergyFunction]);
  double dw[3];
  function_hyper_central_slopes_(index, i1, i2, j, energy, dw);
  if (stored != nullptr) *stored = energy(index, i1, i2, j) / j;
  // 4. Coefficients.
  const double a = (2.0 / j) * j23 * (dw[0] + i1 * dw[1]);
  const double b = (2.0 / j) * dw[1] * j43;
  const double s = (2.0 / (3.0 * j)) * (i1 * dw[0] + 2.0 * i2 * dw[1]) - dw[2];
  // 5. Stress a C - b C C - s I.
  const double cc11 = c11 * c11 + c12 * c12 + c31 * c31;
  const double cc22 = c22 * c22 + c23 * c23 + c12 * c12;
  const double cc33 = c33 * c33 + c31 * c31 + c23 * c23;
  const double cc12 = c11 * c12 + c22 * c12 + c23 * c31;
  const double cc23 = c22 * c23 + c33 * c23 + c12 * c31;
  const double cc31 = c33 * c31 + c11 * c31 + c12 * c23;
  stress[kXX] = a * c11 - b * cc11 - s;
  stress[kYY] = a * c22 - b * cc22 - s;
  stress[kZZ] = a * c33 - b * cc33 - s;
  stress[kXY] = a * c12 - b * cc12;
  stress[kYZ] = a * c23 - b * cc23;
  stress[kXZ] = a * c31 - b * cc31;
}
