// Hybrix sandwich sheet (type 43): two skins over a compressible core, in
// material axes a, b, c with c the sheet normal. In the sheet an isotropic
// elastic solid whose shear modulus stiffens with the mean stretch and which
// softens with a damage driven by the largest principal strain (the energy
// the damage dissipates is summed); through the thickness a compressive core
// stress that closes a gap and softens with a crush damage.
//
// Host-and-device; no globals, everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"

// History of a point, counted from 0.
namespace hybrix_hist {
inline constexpr int kAxes = 0;  // a (0..2), b (3..5), c (6..8), global components
inline constexpr int kDissipation = 9;
inline constexpr int kDamage = 11;      // sheet damage D
inline constexpr int kCoreDamage = 12;  // core damage Dc
inline constexpr int kCount = 17;
}  // namespace hybrix_hist

// Card slots of the record, counted from 0.
namespace hybrix_slot {
inline constexpr int kGlueStiffness = 6;  // kg
inline constexpr int kGapStrain = 7;      // eps_gap, engineering
inline constexpr int kBeta = 8;
inline constexpr int kBuckling = 9;        // p_buckling
inline constexpr int kDamageOnset = 10;    // t_0
inline constexpr int kDamageFull = 11;     // t_max
inline constexpr int kCoreDamageMax = 12;  // s_0
inline constexpr int kCoreCrush = 13;      // s_max
inline constexpr int kGap = 14;            // g = -ln(1 - eps_gap)
inline constexpr int kShearModulus = 42;
inline constexpr int kBulkModulus = 43;
}  // namespace hybrix_slot

// Record start-up, once per material: the gap strain and the defaults of
// t_max and s_max (0: never reached). eps_gap must lie in [0, 1) (the card
// processing refuses other values).
KESTROM_HD inline void init_mat_hybrix_cmat_point(double* cmat) {
  using namespace hybrix_slot;
  cmat[kGap] = -log(1.0 - cmat[kGapStrain]);
  if (cmat[kDamageFull] == 0.0) cmat[kDamageFull] = 1e20;
  if (cmat[kCoreCrush] == 0.0) cmat[kCoreCrush] = 1e20;
}

// Point start-up: c = a x b, the global axes when none are given; the
// start-up stiffness (1 + p_buckling) G + kg and K + kg.
KESTROM_HD inline void init_mat_hybrix_point(const double* cmat, double* hist, double& shear,
                                             double& bulk) {
  using namespace hybrix_slot;
  double* a = hist + hybrix_hist::kAxes;
  double* b = a + 3;
  double* c = a + 6;
  cross_(a, b, c);
  if (a[0] == 0.0 && b[0] == 0.0 && c[0] == 0.0) {
    for (int i = 0; i < 9; ++i) a[i] = i % 4 == 0 ? 1.0 : 0.0;
  }
  shear = (1.0 + cmat[kBuckling]) * cmat[kShearModulus] + cmat[kGlueStiffness];
  bulk = cmat[kBulkModulus] + cmat[kGlueStiffness];
}

// What the update derives from the record: t_max - t_0, g^beta and the
// offset g / (1 + beta) - g of the core law's linear branch. With `offset`
// the linear branch is c plus that offset; without it (the CPU routine)
// c - g beta / (beta + 1), the same value rounded another way.
struct HybrixDerived {
  double damage_span = 0.0, gap_power = 0.0, core_offset = 0.0;
  bool offset = false;
};

KESTROM_HD inline HybrixDerived hybrix_derived(const double* cmat) {
  using namespace hybrix_slot;
  HybrixDerived d;
  d.damage_span = cmat[kDamageFull] - cmat[kDamageOnset];
  d.gap_power = pow(cmat[kGap], cmat[kBeta]);
  d.core_offset = cmat[kGap] / (1.0 + cmat[kBeta]) - cmat[kGap];
  return d;
}

// Core stress function of the thickness compression c > 0: a power law up
// to the gap strain g, then linear with slope 1 (continuous at g). g^beta
// comes from `d` when given there (> 0), else it is formed here, only on the
// power-law branch.
KESTROM_HD inline double hybrix_core_law(double c, double g, double beta,
                                         const HybrixDerived& d = {}) {
  if (c < g)
    return pow(c, beta + 1.0) / ((beta + 1.0) * (d.gap_power > 0.0 ? d.gap_power : pow(g, beta)));
  return d.offset ? c + d.core_offset : c - g * beta / (beta + 1.0);
}

// Stress update of one point from the total strain; `volume` is the point's
// current volume (for the dissipated energy); `derived` what the record
// derives (hybrix_derived).
KESTROM_HD inline void mat_hybrix_point(const double* strain, double* stress, double* hist,
                                        const double* cmat, double volume,
                                        const HybrixDerived& derived) {
  using namespace hybrix_slot;
  using namespace hybrix_hist;
  const double* axes = hist + kAxes;
  // 1. Strain in the material axes, tensor shears.
  const double eps[6] = {strain[0],       strain[1],       strain[2],
                         0.5 * strain[3], 0.5 * strain[4], 0.5 * strain[5]};
  double e[6];
  transform_tensor2_(eps, axes, e, 1);
  const double ev = e[0] + e[1] + e[2];
  double principal[3];
  eigval_3x3_symm_(e, principal);
  const double emax = principal[0];
  // 2. Stiffened shear modulus.
  const double stretch =
      sqrt((exp(2.0 * principal[0]) + exp(2.0 * principal[1]) + exp(2.0 * principal[2])) / 3.0);
  const double g =
      (1.0 + cmat[kBuckling] * (stretch > 1.0 ? stretch - 1.0 : 0.0)) * cmat[kShearModulus];
  const double k = cmat[kBulkModulus];
  // 3. Sheet damage.
  const double d_old = hist[kDamage];
  double d = d_old;
  const double t0 = cmat[kDamageOnset];
  if (emax > t0) {
    double grown = (emax - t0) / derived.damage_span;
    if (grown > 1.0) grown = 1.0;
    if (grown > d) d = grown;
  }
  double s = 1.0 - d * d;
  if (s < 0.01) s = 0.01;
  // 4. Core damage.
  const double crush = -e[2];
  double dc = hist[kCoreDamage];
  if (crush > 0.0) {
    const double s0 = cmat[kCoreDamageMax];
    const double grown = s0 * crush / cmat[kCoreCrush];
    if (grown > dc) dc = grown;
    if (dc > s0) dc = s0;
  }
  // 5. Stress in the material axes.
  double local[6];
  for (int i = 0; i < 3; ++i) local[i] = s * (2.0 * g * (e[i] - ev / 3.0) + k * ev);
  for (int i = 3; i < 6; ++i) local[i] = 2.0 * g * s * e[i];
  // 6. Core stress.
  if (crush > 0.0)
    local[2] -= (1.0 - dc) * cmat[kGlueStiffness] *
                hybrix_core_law(crush, cmat[kGap], cmat[kBeta], derived);
  // 7. Energy dissipated by the growth of the sheet damage.
  if (d > d_old) {
    const double density = 0.5 * (local[0] * e[0] + local[1] * e[1] + local[2] * e[2]) +
                           local[3] * e[3] + local[4] * e[4] + local[5] * e[5];
    hist[kDissipation] += volume * (d - d_old) * density;
  }
  // 8. Back to the global axes.
  transform_tensor2_(local, axes, stress, 0);
  hist[kDamage] = d;
  hist[kCoreDamage] = dc;
}

KESTROM_HD inline void mat_hybrix_point(const double* strain, double* stress, double* hist,
                                        const double* cmat, double volume) {
  // The CPU routine: g^beta only where the core law needs it.
  HybrixDerived derived;
  derived.damage_span = cmat[hybrix_slot::kDamageFull] - cmat[hybrix_slot::kDamageOnset];
  mat_hybrix_point(strain, stress, hist, cmat, volume, derived);
}

// Host routine of the record start-up.
void init_mat_hybrix_cmat_(double* cmat);
