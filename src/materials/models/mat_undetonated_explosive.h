// MAT_EXPLOSIVE_INITIATION (type 68): an explosive charge before and during
// initiation. The unreacted explosive is an elastic-plastic solid with the
// yield stress A + B eps_p^n whose mean stress K tr(eps) is replaced by the
// material's equation of state afterwards (the dispatch applies it); a burn
// fraction F grows at ((p/p_b)^alpha - 1)/t_b while the pressure of the last
// step exceeds the threshold p_b and falls back below it, within [0, 1].
//
// The point body is host-and-device: no globals, the time step is an
// argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_record.h"
#include "materials/return_mapping.h"
#include "numerics.h"

// History of a point, counted from 0 (slot n of the layout tables is n - 1).
namespace explosive_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kBurnFraction = 1;
inline constexpr int kLength = 5;  // characteristic length over the class factor
inline constexpr int kEnergy = 7;  // point volume times e_b
inline constexpr int kCount = 11;
}  // namespace explosive_hist

// Card slots of the record.
namespace explosive_slot {
inline constexpr int kYieldStress = 8;    // "A"
inline constexpr int kHardening = 9;      // "B"
inline constexpr int kExponent = 10;      // "n"
inline constexpr int kBurnEnergy = 12;    // "e_b"
inline constexpr int kBurnPressure = 15;  // "p_b"
inline constexpr int kBurnTime = 16;      // "t_b"
inline constexpr int kBurnExponent = 17;  // "alpha"
}  // namespace explosive_slot

// Start values of one point: no burn, the characteristic length (the cube
// root of the element volume) over the factor of the element class, and the
// point's share of the burn energy.
KESTROM_HD inline void init_mat_undetonated_explosive_point(const double* cmat, double* hist,
                                                            double element_volume,
                                                            double class_factor,
                                                            double point_volume) {
  hist[explosive_hist::kBurnFraction] = 0.0;
  hist[explosive_hist::kLength] = cbrt(element_volume) / class_factor;
  hist[explosive_hist::kEnergy] = point_volume * cmat[explosive_slot::kBurnEnergy];
}

// Stress update of one point. strain: total strain, deps: its increment
// (engineering shears). The mean stress left here is K tr(eps); the
// equation of state replaces it.
KESTROM_HD inline void mat_undetonated_explosive_point(const double* strain, const double* deps,
                                                       double* stress, double* hist,
                                                       const double* cmat, double dt) {
  using namespace explosive_slot;
  namespace h = explosive_hist;
  const double g_mod = cmat[mat_slot::kShearModulus];
  const double k_mod = cmat[mat_slot::kBulkModulus];

  // 1. Old pressure and the trial deviator.
  const double mean = (stress[kXX] + stress[kYY] + stress[kZZ]) / 3.0;
  const double p_old = -mean;
  const double dv = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
  double s[6];
  for (int i = 0; i < 3; ++i) s[i] = stress[i] - mean + 2.0 * g_mod * (deps[i] - dv);
  for (int i = 3; i < 6; ++i) s[i] = stress[i] + g_mod * deps[i];

  // 2. Rate-independent von Mises return on A + B eps_p^n.
  double eps_p = hist[h::kPlasticStrain];
  const double a = cmat[kYieldStress], b = cmat[kHardening], n = cmat[kExponent];
  const double sigma_y = a + b * pow(eps_p, n);
  double sigma_eff, deps_est = 0.0;
  int32_t plastic = 0;
  vonmises_1_(g_mod, sigma_y, sigma_eff, s, deps_est, plastic);
  if (plastic == 1) {
    const double sigma_yh = a + b * pow(eps_p + deps_est, n);
    double deps_p = 0.0;
    vonmises_2_(sigma_y, sigma_yh, sigma_eff, s, deps_est, eps_p, deps_p);
  }

  // 3. Mean stress of the bulk modulus.
  const double m = k_mod * (strain[kXX] + strain[kYY] + strain[kZZ]);
  for (int i = 0; i < 3; ++i) stress[i] = s[i] + m;
  for (int i = 3; i < 6; ++i) stress[i] = s[i];

  // 4. Burn fraction from the pressure of the last step. Without a
  // threshold pressure or a burn time there is no burn.
  double f = hist[h::kBurnFraction];
  const double p_b = cmat[kBurnPressure], t_b = cmat[kBurnTime];
  if (p_b > 0.0 && t_b > 0.0) {
    const double ratio = (p_old > 0.0 ? p_old : 0.0) / p_b;
    f += (pow(ratio, cmat[kBurnExponent]) - 1.0) * dt / t_b;
    f = f > 0.0 ? (f < 1.0 ? f : 1.0) : 0.0;
  }

  // 5. History.
  hist[h::kPlasticStrain] = eps_p;
  hist[h::kBurnFraction] = f;
}
