// FABRIC (type 44): a woven or layered fibre fabric meshed with solids. An
// isotropic elastic-plastic matrix with a compaction pressure and work-based
// damage, up to four fibre families in the plane of the first two material
// axes, each with a toe region, rate-dependent damage and failure in tension
// and compression, and a viscous stress. A point counts as failed once every
// family is broken and the largest fibre strain reaches the erosion strain.
//
// Host-and-device bodies, no globals.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/models/principal.h"

namespace fabric_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kEnergy = 1;        // plastic, fibre damage and viscous work of the point
inline constexpr int kDamage = 2;        // matrix damage
inline constexpr int kNormal = 3;        // third material axis, 3 values
inline constexpr int kMatrix = 6;        // deviatoric matrix stress, 6 values
inline constexpr int kFibreDamage = 12;  // 4 values
inline constexpr int kDirections = 16;   // reference directions of the 4 families, 12 values
inline constexpr int kViscous = 28;      // viscous stress, 6 values
inline constexpr int kFibreStrain = 34;  // fibre log strains of the last step, 4 values
inline constexpr int kCount = 38;
}  // namespace fabric_hist

namespace fabric_slot {
inline constexpr int kFibreModulus = 6;         // Ef
inline constexpr int kToeEnd = 7;               // eps_l
inline constexpr int kDamageOnset = 8;          // eps_f0
inline constexpr int kFailure = 9;              // eps_f1
inline constexpr int kErosion = 10;             // eps_erode
inline constexpr int kYield = 11;               // sig_y
inline constexpr int kCompaction = 12;          // pc
inline constexpr int kCompactionExponent = 13;  // nc
inline constexpr int kAngles = 14;              // ang_1..ang_4 (radians)
inline constexpr int kFractions = 18;           // vf_1..vf_4
inline constexpr int kViscosity = 22;           // mu
inline constexpr int kXi = 23;
inline constexpr int kRateExponent = 24;        // c
inline constexpr int kReferenceRate = 25;       // eps_0 (0 becomes 1)
inline constexpr int kCriticalWork = 26;        // W_c (0: no matrix damage)
inline constexpr int kCompressionFailure = 27;  // eps_fc, stored -|eps_fc| (0: -1e20)
inline constexpr int kFamilies = 29;            // number of positive fractions
}  // namespace fabric_slot

// Record writes of the start-up, once per material.
KESTROM_HD inline void init_mat_fabric_cmat(double* cmat) {
  namespace c = fabric_slot;
  double& fc = cmat[c::kCompressionFailure];
  fc = fc == 0.0 ? -1e20 : -fabs(fc);
  if (cmat[c::kReferenceRate] == 0.0) cmat[c::kReferenceRate] = 1.0;
  int n = 0;
  for (int k = 0; k < 4; ++k) n += cmat[c::kFractions + k] > 0.0 ? 1 : 0;
  cmat[c::kFamilies] = n;
}

// Start-up of one point: the family directions cos(ang) a + sin(ang) b from
// the material axes a, b, c found in the direction slots (the global axes
// when a is zero), the fabric normal c, and the stiffness values.
KESTROM_HD inline void init_mat_fabric_point(const double* cmat, double* hist, double& shear,
                                             double& bulk, double& xi) {
  namespace c = fabric_slot;
  namespace h = fabric_hist;
  double a[3], b[3], n[3];
  for (int i = 0; i < 3; ++i) {
    a[i] = hist[h::kDirections + i];
    b[i] = hist[h::kDirections + 3 + i];
    n[i] = hist[h::kDirections + 6 + i];
  }
  if (fabs(a[0]) + fabs(a[1]) + fabs(a[2]) == 0.0) {
    for (int i = 0; i < 3; ++i) a[i] = b[i] = n[i] = 0.0;
    a[0] = b[1] = n[2] = 1.0;
  }
  for (int k = 0; k < 4; ++k) {
    const double ang = cmat[c::kAngles + k];
    for (int i = 0; i < 3; ++i)
      hist[h::kDirections + 3 * k + i] = cos(ang) * a[i] + sin(ang) * b[i];
    hist[h::kFibreStrain + k] = 0.0;
  }
  for (int i = 0; i < 3; ++i) hist[h::kNormal + i] = n[i];
  const double e_mod = cmat[mat_slot::kYoungsModulus], ef = cmat[c::kFibreModulus];
  const double g_mod = e_mod / (2.0 * (1.0 + cmat[mat_slot::kPoissonsRatio]));
  shear = g_mod + ef / 2.0;
  bulk = cmat[mat_slot::kBulkModulus] + ef / 3.0;
  xi = cmat[c::kViscosity] / sqrt(2.0 * cmat[mat_slot::kDensity] * (ef > e_mod ? ef : e_mod));
}

// Fibre stress f and energy density w of a fibre strain e with the
// stiffness m, the toe end eps_l and the modulus ratio xi at zero strain.
KESTROM_HD inline void fabric_fibre_law(double e, double m, double eps_l, double xi, double& f,
                                        double& w) {
  if (e <= 0.0) {
    f = xi * m * e;
    w = f * e / 2.0;
  } else if (e < eps_l) {
    f = (xi + (1.0 - xi) * e / (2.0 * eps_l)) * m * e;
    w = m * (xi * e * e / 2.0 + (1.0 - xi) * e * e * e / (6.0 * eps_l));
  } else {
    f = m * (e + (xi - 1.0) * eps_l / 2.0);
    w = (m / 2.0) * ((3.0 + xi) * e * eps_l + e * e - (11.0 + xi) / 3.0 * eps_l * eps_l);
  }
}

// Stress of one point: strain and deps with engineering shears, u its
// stretch tensor, volume its volume; dt, t and the run's start time t0.
// counter counts the point while it is failed. Families bounds the fibre
// families taken, the first ones with a positive fraction: the start-up's
// count of them (slot 29) takes them all, as does the default 4.
template <int Families = 4>
KESTROM_HD inline void mat_fabric_point(const double* strain, const double* deps, double* stress,
                                        double* hist, double volume, const double* cmat,
                                        const double* u, int32_t& counter, double dt, double t,
                                        double t0) {
  using namespace mat_slot;
  namespace c = fabric_slot;
  namespace h = fabric_hist;
  const double e_mod = cmat[kYoungsModulus];
  const double g_mod = e_mod / (2.0 * (1.0 + cmat[kPoissonsRatio]));
  const double k_mod = cmat[kBulkModulus];
  const double sig_y = cmat[c::kYield];
  double vf_sum = 0.0;
  for (int k = 0; k < 4; ++k) vf_sum += cmat[c::kFractions + k];
  double energy = hist[h::kEnergy];
  double dmg = hist[h::kDamage];

  // 1. Deviatoric increment, tensor shears.
  const double mean = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
  double de[6];
  for (int i = 0; i < 3; ++i) de[i] = deps[i] - mean;
  for (int i = 3; i < 6; ++i) de[i] = 0.5 * deps[i];

  // 2. Matrix: elastic trial, radial return onto sig_y.
  double* s = hist + h::kMatrix;
  for (int i = 0; i < 6; ++i) s[i] = dmg < 1.0 ? s[i] + 2.0 * g_mod * de[i] : 0.0;
  const double q = eff_mises_(s);
  double deps_p = 0.0;
  if (q > sig_y) {
    for (int i = 0; i < 6; ++i) s[i] *= sig_y / q;
    deps_p = (1.0 - sig_y / q) * sig_y / (3.0 * g_mod);
    hist[h::kPlasticStrain] += deps_p;
    energy += (1.0 - vf_sum) * volume * sig_y * deps_p;
  }

  // 3. Pressure with the fibre compaction.
  const double ev = strain[kXX] + strain[kYY] + strain[kZZ];
  double g = -k_mod * ev;
  if (ev < 0.0) g += vf_sum * cmat[c::kCompaction] * pow(-ev, cmat[c::kCompactionExponent]);
  double sigma[6];
  for (int i = 0; i < 6; ++i) sigma[i] = s[i];
  for (int i = 0; i < 3; ++i) sigma[i] -= g;

  // 4. Matrix damage from the plastic work under tension.
  const double wc = cmat[c::kCriticalWork];
  if (wc != 0.0 && dmg < 1.0) {
    double values[3];
    eigval_3x3_symm_(sigma, values);
    const double s1 = values[0] > 0.0 ? values[0] : 0.0;
    dmg += deps_p * s1 / wc;
    if (dmg > 1.0) dmg = 1.0;
  }

  // 5. Fibres: every family with a positive fraction.
  const double ef = cmat[c::kFibreModulus], eps_l = cmat[c::kToeEnd], xi = cmat[c::kXi];
  double eps_max = 0.0;
  bool all_broken = true;
  int families = 0;
  for (int k = 0; k < 4 && families < Families; ++k) {
    const double vf = cmat[c::kFractions + k];
    if (!(vf > 0.0)) continue;
    ++families;
    const double* a = hist + h::kDirections + 3 * k;
    double dir[3] = {u[kXX] * a[0] + u[kXY] * a[1] + u[kXZ] * a[2],
                     u[kXY] * a[0] + u[kYY] * a[1] + u[kYZ] * a[2],
                     u[kXZ] * a[0] + u[kYZ] * a[1] + u[kZZ] * a[2]};
    double lam;
    normalize_(dir, lam);
    const double e = log(lam);
    const double e_old = hist[h::kFibreStrain + k];
    hist[h::kFibreStrain + k] = e;
    if (e > eps_max) eps_max = e;
    double& dk = hist[h::kFibreDamage + k];
    if (dk < 1.0 && (e > 0.0 || xi != 0.0)) {
      const double rate = dt > 0.0 ? fabs(e - e_old) / dt / cmat[c::kReferenceRate] : 0.0;
      const double r = pow(rate + 1.0, cmat[c::kRateExponent]);
      const double f0 = cmat[c::kDamageOnset] * r, f1 = cmat[c::kFailure] * r;
      const double dk_old = dk;
      double phi = 0.0;
      if (e > f1 || e < cmat[c::kCompressionFailure] * r) {
        dk = 1.0;
      } else {
        if (e > f0) {
          const double grown = (e - f0) / (f1 - f0);
          if (grown > dk) dk = grown;
        } else if (dk < 0.0) {
          dk = 0.0;
        }
        if (dk < 1.0)
          phi = 1.0 - dk * dk;
        else
          dk = 1.0;
      }
      double f, w;
      fabric_fibre_law(e, vf * phi * ef, eps_l, xi, f, w);
      add_dyad(f, dir, sigma);
      energy += w * volume * (dk - dk_old);
    }
    if (dk < 1.0) all_broken = false;
  }

  // 6. Viscous stress after the start of the run.
  double* sv = hist + h::kViscous;
  const double mu = cmat[c::kViscosity];
  if (mu != 0.0 && t > t0 && dt > 0.0) {
    double work = 0.0;
    for (int i = 0; i < 6; ++i) {
      const double next = 2.0 * mu * de[i] / dt;
      work += (sv[i] + next) * deps[i];
      sv[i] = next;
      sigma[i] += next;
    }
    energy += 0.5 * volume * work;
  } else {
    for (int i = 0; i < 6; ++i) sv[i] = 0.0;
  }

  // 7. Failed point: every family broken and the erosion strain reached.
  if (families > 0 && all_broken && eps_max >= cmat[c::kErosion]) ++counter;

  // 8. History and stress.
  hist[h::kEnergy] = energy;
  hist[h::kDamage] = dmg;
  for (int i = 0; i < 6; ++i) stress[i] = sigma[i];
}
