// Holmquist-Johnson-Cook concrete of the SPH particles of the particle domain
// (material type 21): crush, transition and locked pressure regions, rate
// factor, fracture strain, strength cap and deviatoric return with damage.
// Host-and-device point body.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/qualifiers.h"
#include "numerics.h"

namespace pdomain {

// Parameters of the concrete row (1-based).
namespace sph_hjc {
inline constexpr int32_t kA = 7, kB = 8, kN = 9, kC = 10, kFc = 11, kT = 12, kEps0 = 13;
inline constexpr int32_t kEfmin = 14, kSfmax = 15, kPc = 16, kUc = 17, kPl = 18, kUl = 19;
inline constexpr int32_t kD1 = 20, kD2 = 21, kK1 = 22, kK2 = 23, kK3 = 24, kKt = 27, kShear = 43;
// History columns (1-based).
inline constexpr int32_t kPlasticStrain = 1, kTrialStress = 2, kDamage = 3;
// The signs differ: the first column holds mu_p, positive in compaction, the second the running
// sum of depsv, negative in compaction.
inline constexpr int32_t kVolumetricPlastic = 4, kVolumetricStrain = 5;
// Floor of the base of the fracture-strain power.
inline constexpr double kFractureBaseFloor = 1e-20;
}  // namespace sph_hjc

// Pressure is settled first, because the strength needs p and the volumetric plastic strain dmu_p
// feeds the damage. s, p and the history of particle l (1-based) are updated in place; p is
// positive in compression. dt, uc, ul and fc are divisors and must not be zero.
KESTROM_HD inline void particle_mat_hjc_concrete_(double* s, double& p, const double* deps,
                                                  float* hist, const double* mat, float depsv,
                                                  double dt, int32_t l, int32_t n_sph) {
  using namespace sph_hjc;
  auto par = [mat](int32_t k) { return mat[k - 1]; };
  // Columns run over the particles: with n_sph = 1000, column 3 of particle 1 is at index 2000.
  auto col = [hist, l, n_sph](int32_t k) -> float& {
    return hist[int64_t{k - 1} * n_sph + (l - 1)];
  };
  const double a_str = par(kA), b_str = par(kB), n_exp = par(kN), c_rate = par(kC);
  const double fc = par(kFc), t_str = par(kT), pc = par(kPc), uc = par(kUc), pl = par(kPl);
  const double ul = par(kUl), k1 = par(kK1), k2 = par(kK2), k3 = par(kK3), kt = par(kKt);
  const double g_mod = par(kShear);
  const double kel = pc / uc;

  double eps_p = col(kPlasticStrain);
  const double damage = col(kDamage);
  double mu_p = col(kVolumetricPlastic);
  const double ev = static_cast<double>(col(kVolumetricStrain)) + static_cast<double>(depsv);

  // Pressure: elastic, crushing or locked.
  const double mu = 1.0 - exp(ev);
  // Tension can push mu_p below zero; the ratio then counts as 0, so the slope starts from kel and
  // the crush pressure from pc.
  const double e_ratio = mu_p / ul > 0.0 ? mu_p / ul : 0.0;
  const double f_ratio = 1.0 - e_ratio;
  const double pt = -t_str * (1.0 - damage);
  const double ku = kel * f_ratio + k1 * e_ratio;
  const double p_old = p;
  double k = 0.0;
  bool locked = false;
  if (mu > uc && kt > ku) {
    // Moves the origin of the line: a state at p_old on slope ku from the old mu_p is at the same
    // p_old on slope kt from the new one. e_ratio keeps its value from before the move.
    mu_p = mu_p + p_old / ku - p_old / kt;
    if (e_ratio >= 1.0)
      locked = true;
    else
      k = kt;
  } else if (e_ratio < 1.0) {
    k = ku;
  } else {
    locked = true;
  }
  double dmu_p = 0.0;
  if (!locked) {
    const double a = (mu - mu_p) * k;
    const double pe = pc * f_ratio + pl * e_ratio;
    if (a > pe) {
      p = pe;
      dmu_p = (a - pe) / k;
      if (pe - kel * mu < 0.0) {
        // The plastic strain at which the unloading line through mu meets pe.
        const double ll = (k1 - kel) * ul;
        // With e = mu_p / ul, (mu - e ul)(kel + (k1 - kel) e) = pe becomes e^2 + b e + (pe - kel
        // mu) / ll = 0, pe being held fixed. For k1 above kel the last term is negative here, so
        // the root taken is real and positive.
        const double b = ((mu + ul) * kel - mu * k1) / ll;
        mu_p = ul * (sqrt(b * b / 4.0 - (pe - kel * mu) / ll) - b / 2.0);
      } else {
        mu_p = mu_p + dmu_p;
      }
    } else if (a < pt) {
      p = pt;
      // dmu_p is a positive amount although mu_p falls, so tension adds to the damage just as
      // crushing does.
      dmu_p = (pt - a) / kel;
      mu_p = mu_p - dmu_p;
    } else {
      p = a;
    }
  } else {
    const double mb = mu - ul;
    const double pk = k1 * mb + k2 * mb * mb + k3 * mb * mb * mb;
    if (pt > pk) {
      p = pt;
      dmu_p = (pt - pk) / kel;
      mu_p = mu_p - dmu_p;
    } else {
      p = pk;
    }
  }

  // Deviatoric trial and strength.
  for (int q = 0; q < 6; ++q) s[q] += 2.0 * g_mod * deps[q];
  double s_eff = eff_mises_(s);
  const double rate =
      sqrt(2.0 / 3.0 *
           (deps[kXX] * deps[kXX] + deps[kYY] * deps[kYY] + deps[kZZ] * deps[kZZ] +
            2.0 * (deps[kXY] * deps[kXY] + deps[kYZ] * deps[kYZ] + deps[kXZ] * deps[kXZ]))) /
      dt;
  const double r_rel = rate / par(kEps0);
  const double c = r_rel > 1.0 ? 1.0 + c_rate * log(r_rel) : 1.0;
  const double p_star = p / fc;
  double a_c = a_str * c, a_p = 0.0;
  // Damage later scales a_c only, so the pressure term a_p survives full damage. Without
  // compression a_p stays 0, which also keeps a negative base out of pow, and a_c fades to zero at
  // p = -t_str.
  if (p_star > 0.0)
    a_p = b_str * c * pow(p_star, n_exp);
  else
    a_c = a_str * c * (1.0 + p / t_str);
  double base = p_star + t_str / fc;
  if (!(base > kFractureBaseFloor)) base = kFractureBaseFloor;
  double eps_f = par(kD1) * pow(base, par(kD2));
  if (!(eps_f > par(kEfmin))) eps_f = par(kEfmin);

  double sigma_star = 0.0, d_new = damage;
  if (dmu_p > 0.0) {
    const double dv = damage + dmu_p / eps_f;
    sigma_star = (1.0 - dv > 0.0 ? 1.0 - dv : 0.0) * a_c + a_p;
    d_new = dv < 1.0 ? dv : 1.0;
  } else {
    sigma_star = (1.0 - damage) * a_c + a_p;
  }

  double deps_p = 0.0;
  const double cap = par(kSfmax) * fc;
  if (s_eff > cap) {
    const double g = cap / s_eff;
    for (int q = 0; q < 6; ++q) s[q] *= g;
    deps_p = (1.0 - g) * s_eff / (3.0 * g_mod);
    d_new = d_new + deps_p / eps_f;
    if (d_new > 1.0) d_new = 1.0;
    s_eff = g * s_eff;
  }
  // Plastic strain raises the damage and damage lowers the strength, so both are solved at once
  // without iterating. With an excess of 20, 3 G eps_f = 300 and c fc A = 100, damage grows by 20
  // / 200 = 0.1: the stress drops by 30 and the strength by 10, and they meet.
  const double dn = (s_eff - sigma_star * fc) / (eps_f * 3.0 * g_mod - c * fc * a_str) + d_new;
  if (s_eff > sigma_star * fc) {
    const double ratio = ((1.0 - dn > 0.0 ? 1.0 - dn : 0.0) * a_c + a_p) * fc / s_eff;
    for (int q = 0; q < 6; ++q) s[q] *= ratio;
    deps_p += (1.0 - ratio) * s_eff / (3.0 * g_mod);
    d_new = dn < 1.0 ? dn : 1.0;
  }

  col(kPlasticStrain) = static_cast<float>(eps_p + deps_p);
  // s_eff is the stress after the cap but before the return to the damaged strength.
  col(kTrialStress) = static_cast<float>(s_eff);
  col(kDamage) = static_cast<float>(d_new);
  col(kVolumetricPlastic) = static_cast<float>(mu_p);
  col(kVolumetricStrain) = static_cast<float>(ev);
}
}  // namespace pdomain
