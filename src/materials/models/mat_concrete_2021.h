// MAT_CONCRETE_2021 (type 60): rate-dependent concrete plasticity. A shear
// strength that grows with pressure from a tension apex, scaled by a Lode
// factor between the tensile and compressive meridians; a hardening elliptic
// compaction cap whose bulk modulus runs from K0 to KL up to the locking
// strain; bulking; tensile damage from a fracture energy over the element
// size and compressive damage from plastic straining; a viscoplastic
// overstress and a viscous stress on top.
//
// The point body is host-and-device: no globals, the time step and the times
// are arguments.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_record.h"
#include "numerics.h"

// History of a point, counted from 0 (entry n of the layout tables is n - 1).
namespace concrete21_hist {
inline constexpr int kPlasticStrain = 0;     // accumulated deviatoric plastic strain
inline constexpr int kCompaction = 1;        // accumulated compaction strain of the cap
inline constexpr int kTensileDamage = 2;     // D_t
inline constexpr int kCompressiveDamage = 3; // D_c
inline constexpr int kVolumetricPlastic = 4; // eps_vp (never above eps_L)
inline constexpr int kExternalDamage = 5;    // D_x, read only
inline constexpr int kPlasticRate = 6;       // deviatoric plastic rate of the last step
inline constexpr int kDamageLevel = 7;       // max(D_t, D_c)
inline constexpr int kLargestVolumetric = 8; // largest eps_vp reached
inline constexpr int kTotalPlastic = 9;      // kPlasticStrain + kCompaction
inline constexpr int kBulkViscosity = 10;    // artificial bulk-viscosity pressure q
inline constexpr int kLength = 11;           // characteristic element length L
inline constexpr int kViscousStress = 12;    // six components, 12..17
inline constexpr int kStrength = 18;         // current shear strength
inline constexpr int kHardening = 19;        // h, 0..1
inline constexpr int kCount = 21;
}  // namespace concrete21_hist

// Card slots of the record (derived values as the card processing leaves them).
namespace concrete21_slot {
inline constexpr int kK0 = 6;
inline constexpr int kKL = 7;
inline constexpr int kP0 = 8;
inline constexpr int kPL = 9;
inline constexpr int kEpsL = 10;
inline constexpr int kN = 11;
inline constexpr int kFt = 12;
inline constexpr int kFc = 13;
inline constexpr int kSmax = 14;
inline constexpr int kEccentricity = 15;  // 1/e - 1
inline constexpr int kXi = 16;
inline constexpr int kBulking = 17;
inline constexpr int kRateR = 18;
inline constexpr int kRateS = 19;
inline constexpr int kCdev = 20;
inline constexpr int kCvol = 21;
inline constexpr int kViscousExponent = 22;
inline constexpr int kXiYm = 23;
inline constexpr int kEpsUt = 24;
inline constexpr int kEpsUc = 25;
inline constexpr int kGt = 26;
inline constexpr int kGc = 27;
inline constexpr int kEpsFc = 28;
inline constexpr int kSplit = 29;
inline constexpr int kAssociated = 30;
inline constexpr int kPs = 31;
inline constexpr int kEta = 32;
inline constexpr int kEdot0 = 33;
}  // namespace concrete21_slot

namespace concrete21_detail {

// Cap pressure of the compaction ratio rho_c.
KESTROM_HD inline double cap_pressure(const double* cmat, double rho_c) {
  using namespace concrete21_slot;
  const double n = cmat[kN];
  if (n != 0.0) return cmat[kP0] + (cmat[kPL] - cmat[kP0]) * pow(rho_c, n);
  return rho_c * cmat[kPL] + (1.0 - rho_c) * cmat[kP0];
}

// Lode factor J of the principal deviators s (A already scaled by damage).
KESTROM_HD inline double lode_factor(const double* s, double a) {
  if (a == 0.0) return 1.0;
  const double s2 = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
  const double d3 = s2 < 1e-20 ? 3.535533905932737e-31 : pow(s2 / 2.0, 1.5);
  const double x = 2.598076211353316 * s[0] * s[1] * s[2] / d3;
  double c;
  if (x >= 1.0)
    c = 1.0;
  else if (x <= -1.0)
    c = 0.5000000000000001;
  else
    c = cos(acos(x) / 3.0);
  return (1.0 - a) + a / c;
}

// Rate term r (rate / edot0)^s; 0 without a rate coefficient.
KESTROM_HD inline double overstress(double r, double rate, double edot0, double s) {
  if (r == 0.0) return 0.0;
  return r * pow(dmax_(rate, 0.0) / edot0, s);
}

}  // namespace concrete21_detail

// Stress update of one point. strain: total strain, deps: its increment
// (engineering shears); bulk: the element's bulk accumulator, raised to the
// point's bulk modulus; bfac: set to 0; dt: the time step; time, start_time:
// the current and the analysis start time (no viscous stress in the first
// cycle).
KESTROM_HD inline void mat_concrete_2021_point(const double* strain, const double* deps,
                                               double* stress, double* hist, const double* cmat,
                                               double& bulk, double& bfac, double dt, double time,
                                               double start_time) {
  using namespace concrete21_slot;
  using namespace concrete21_detail;
  namespace h = concrete21_hist;
  const double rho = cmat[mat_slot::kDensity];
  const double g_mod = cmat[mat_slot::kShearModulus];
  const double k0 = cmat[kK0], kl = cmat[kKL], p0 = cmat[kP0], pl = cmat[kPL];
  const double eps_l = cmat[kEpsL];
  const double ft = cmat[kFt], fc = cmat[kFc], xi = cmat[kXi], eta = cmat[kEta];
  const double ps = cmat[kPs], edot0 = cmat[kEdot0];
  const double r_rate = cmat[kRateR], s_rate = cmat[kRateS];
  const bool split = cmat[kSplit] != 0.0;
  const double length = hist[h::kLength];
  const bool timed = dt > 1e-20;
  const double dt_g = timed ? dt : 1e-20;

  // 1. Last step's viscous stress off.
  for (int i = 0; i < 6; ++i) stress[i] -= hist[h::kViscousStress + i];

  // 2. Bulk viscosity.
  const double dev = deps[kXX] + deps[kYY] + deps[kZZ];
  double q = 0.0;
  if (timed) {
    for (int i = 0; i < 3; ++i) stress[i] += hist[h::kBulkViscosity];
    const double rate_v = dev / dt;
    if (rate_v < 0.0) {
      const double c = sqrt(k0 / rho);
      q = rho * length * fabs(rate_v) * (1.5 * length * fabs(rate_v) + 0.06 * c);
    }
  }

  // 3. Compaction state.
  double compaction = hist[h::kCompaction];
  double rho_c = dmin_(compaction / eps_l, 1.0);
  const bool compacted = rho_c >= 1.0;
  const double k_mod = rho_c * kl + (1.0 - rho_c) * k0;
  if (k_mod > bulk) bulk = k_mod;
  bfac = 0.0;
  const double pc = cap_pressure(cmat, rho_c);

  // 4. Elastic trial.
  double e[6];
  for (int i = 0; i < 3; ++i) e[i] = deps[i] - dev / 3.0;
  for (int i = 3; i < 6; ++i) e[i] = 0.5 * deps[i];
  const double eps_v = -(strain[kXX] + strain[kYY] + strain[kZZ]);
  double eps_vp = hist[h::kVolumetricPlastic];
  double p = k_mod * (eps_v - eps_vp);
  const double mean = (stress[kXX] + stress[kYY] + stress[kZZ]) / 3.0;
  double s[6];
  for (int i = 0; i < 3; ++i) s[i] = stress[i] - mean + 2.0 * g_mod * e[i];
  for (int i = 3; i < 6; ++i) s[i] = stress[i] + 2.0 * g_mod * e[i];

  // 5. Principal deviators and the equivalent stress.
  double principal[3];
  eigval_3x3_symm_(s, principal);
  const double sigma_e = sqrt(1.5 * (principal[0] * principal[0] + principal[1] * principal[1] +
                                     principal[2] * principal[2]));

  // 6. Lode factor.
  double d_t = hist[h::kTensileDamage], d_c = hist[h::kCompressiveDamage];
  const double d_x = hist[h::kExternalDamage];
  const double p_t = (1.0 - d_x) * (1.0 - d_c) * (1.0 - d_t) * ps;
  const double cap_start = xi * pc;
  double a_lode = 0.0;
  if (p < cap_start) {
    const double rp = dmax_(p - ps, 0.0) / (cap_start - ps);
    a_lode = (1.0 - rp) * (1.0 - rp) * cmat[kEccentricity];
  }
  a_lode *= 1.0 - d_c * d_c;
  const double j_lode = lode_factor(principal, a_lode);

  // 7. Ultimate strain and the fracture-energy weight.
  double s_norm = (3.0 * p + ft) / (fc + ft);
  const double eps_ut = cmat[kEpsUt], eps_uc = cmat[kEpsUc];
  double eps_u;
  if (s_norm <= 0.0) {
    eps_u = eps_ut;
    s_norm = 0.0;
  } else if (s_norm < 1.0) {
    eps_u = s_norm * eps_uc + (1.0 - s_norm) * eps_ut;
  } else if (s_norm < 2.0) {
    const double u = s_norm - 1.0;
    eps_u = (eps_uc - eps_ut) * (u - 0.5 * u * u) + eps_uc;
  } else {
    eps_u = 1.5 * eps_uc - 0.5 * eps_ut;
  }
  const double w = 1.0 - s_norm;

  // 8. Shear strength and its slope.
  double hard = hist[h::kHardening];
  const double r_str = ((1.0 - hard) * cmat[kXiYm] + hard) * eta * j_lode;
  double sigma_y, k_slope;
  if (p < fc / 3.0) {
    sigma_y = dmax_(r_str * (p - p_t), 1e-4 * ft);
    k_slope = r_str;
  } else {
    const double u = dmin_(p, cap_start);
    sigma_y = r_str * (u - p_t - (u - fc / 3.0) * (u - fc / 3.0) / (2.0 * (cap_start - fc / 3.0)));
    k_slope = r_str * (cap_start - u) / (cap_start - fc / 3.0);
  }
  const double sigma_t = dmax_(sigma_y, ft);
  if (sigma_y > cmat[kSmax] * fc) {
    sigma_y = cmat[kSmax] * fc;
    k_slope = 0.0;
  }

  double plastic = hist[h::kPlasticStrain];
  double rate_out = hist[h::kPlasticRate];
  const double softening = cmat[kEpsFc] - eps_u;

  if (p < cap_start || compacted) {
    // 10. Shear branch: viscoplastic return.
    if (sigma_e > sigma_y) {
      double hi = (sigma_e - sigma_y) / (3.0 * g_mod * dt_g), lo = 0.0, lam = 0.0, o = 0.0;
      const double damage_scale = (1.0 - d_t) * (1.0 - d_c);
      double sigma_r = sigma_y;
      for (int it = 0; it < 100; ++it) {
        sigma_r = dmax_(sigma_y + o, 0.0);
        bool done = false;
        if (sigma_e < sigma_r) {
          hi = dmin_(hi, lam);
          lam = 0.9 * lo + 0.1 * hi;
        } else {
          const double lam_i = (sigma_e - sigma_r) / (3.0 * g_mod * dt_g);
          if (lam_i < lam) {
            lo = dmax_(lo, lam_i);
            hi = dmin_(hi, lam);
          } else {
            lo = dmax_(lo, lam);
            hi = dmin_(hi, lam_i);
          }
          const double clamped = dmin_(dmax_(lam_i, lo), hi);
          const double o_i = overstress(r_rate, clamped, edot0, s_rate) * damage_scale;
          done = fabs((o_i + sigma_r) / (o + sigma_r) - 1.0) <= 1e-4;
          lam = 0.5 * (lo + hi);
        }
        o = overstress(r_rate, lam, edot0, s_rate) * damage_scale;
        if (done) break;
      }
      rate_out = lam;
      // Dilatancy.
      double beta = 0.0;
      if (cmat[kBulking] > 0.0 && k_slope > 0.0) {
        beta = 1.0;
        if (p > 0.0) beta = dmin_(1.0 / k_slope, sigma_e / (k_slope * p));
        beta = cmat[kBulking] * (1.0 - rho_c) * beta;
      }
      const double d_lambda = (sigma_e - sigma_r) / (eta * beta * k_mod + 3.0 * g_mod);
      plastic += d_lambda;
      const double d_bulk = beta * d_lambda * k_slope;
      p += k_mod * d_bulk;
      const double scale = dmax_(1.0 - 3.0 * g_mod * d_lambda / sigma_e, 0.0);
      for (int i = 0; i < 6; ++i) s[i] *= scale;
      // Hardening, then damage.
      if (hard < 1.0) {
        hard = dmin_(hard + d_lambda / eps_u, 1.0);
      } else {
        if (d_c < 1.0) {
          const double g_f = w * cmat[kGt] + (1.0 - w) * cmat[kGc];
          d_t += d_lambda * sigma_t * length / (2.0 * g_f);
        }
        if (p > 0.0) d_c += d_lambda / softening;
      }
      // Bulking only lowers eps_vp. The limit keeps it from passing eps_L
      // but does not pull down a value the cap set above eps_L to keep the
      // pressure continuous when the modulus reached K_L: that would raise
      // the pressure of a point at rest.
      eps_vp = dmin_(eps_vp - d_bulk, dmax_(eps_l, eps_vp));
      sigma_y = sigma_r;
    } else {
      rate_out = 0.0;
    }
  } else {
    // 11. Cap branch.
    const double a_cap = dmax_((1.0 - xi) * pc, 1e-10);
    sigma_y = dmax_(sigma_y, 1e-10);
    const double f = (sigma_e / sigma_y) * (sigma_e / sigma_y) +
                     ((p - cap_start) / a_cap) * ((p - cap_start) / a_cap);
    if (f > 1.0) {
      double c_p = 1.0, c_s = 1.0, lower = 0.0, upper = 1.0;
      if (cmat[kAssociated] == 1.0) {
        c_p = dmax_(1.0, sigma_y / a_cap);
        c_s = dmax_(1.0, a_cap / sigma_y);
        lower = 1.0 - 1.0 / dmax_(c_p, c_s);
      }
      double x = 1.0 / sqrt(f);
      double sigma_e2 = 0.0, d_eps_c = 0.0, p2 = p, sigma_s = sigma_y, lam = 0.0;
      for (int it = 0; it < 100; ++it) {
        sigma_e2 = sigma_e != 0.0 ? (1.0 - (1.0 - x) * c_s) * sigma_e : 0.0;
        lam = (sigma_e - sigma_e2) / (3.0 * g_mod * dt_g);
        d_eps_c = c_p * (1.0 - x) * (p - cap_start) / k_mod;
        p2 = p - k_mod * d_eps_c;
        double d_pc = 0.0;
        if (d_eps_c != 0.0) {
          const double delta = d_eps_c / eps_l;
          if (cmat[kN] == 0.0)
            d_pc = (pl - p0) * delta;
          else
            d_pc = p0 + (pl - p0) * pow(delta + rho_c, cmat[kN]) - pc;
          if (delta + rho_c > 1.0) {
            d_eps_c = eps_l * (1.0 - rho_c);
            p2 = p - k_mod * d_eps_c;
          }
        }
        const double o_d = overstress(r_rate, lam, edot0, s_rate);
        const double o_v = overstress(r_rate, d_eps_c / (edot0 * dt_g), 1.0, s_rate);
        sigma_s = o_d * (1.0 - d_c) + sigma_y + (d_pc + o_v) * j_lode * eta;
        const double gx = sigma_e2 / sigma_s, gy = (p2 - cap_start) / (d_pc + a_cap + o_v);
        const double g = sqrt(gx * gx + gy * gy);
        if (fabs(g - 1.0) <= 0.001) break;
        if (g >= 1.0)
          upper = dmin_(upper, x);
        else
          lower = dmax_(lower, x);
        x = 0.5 * (lower + upper);
      }
      if (d_eps_c > 0.0) {
        compaction += d_eps_c;
        rho_c = dmin_(compaction / eps_l, 1.0);
        d_c += d_eps_c / softening;
        eps_vp = eps_v - p2 / ((1.0 - rho_c) * k0 + rho_c * kl);
      }
      if (sigma_e != 0.0)
        for (int i = 0; i < 6; ++i) s[i] *= sigma_e2 / sigma_e;
      const double d_lambda = (sigma_e - sigma_e2) / (3.0 * g_mod);
      plastic += d_lambda;
      d_c += d_lambda / softening;
      p = p2;
      sigma_y = sigma_s;
      rate_out = lam;
    }
  }

  // 12. Tension limit; a crushed point keeps the undamaged apex.
  if (!split) p = dmax_(p, p_t);
  if (d_c >= 1.0) {
    d_c = 1.0;
    p = dmax_(p, ps);
  }

  // 13. Pressure and bulk viscosity.
  for (int i = 0; i < 3; ++i) stress[i] = s[i] - p;
  for (int i = 3; i < 6; ++i) stress[i] = s[i];
  if (timed) {
    hist[h::kBulkViscosity] = q;
    for (int i = 0; i < 3; ++i) stress[i] -= q;
  }

  // 14. A point cracked through carries no tensile mean stress.
  if (!split && d_t >= 1.0) {
    d_t = 1.0;
    const double m = (stress[kXX] + stress[kYY] + stress[kZZ]) / 3.0;
    if (m > 0.0)
      for (int i = 0; i < 3; ++i) stress[i] -= m;
  }

  // 15. Viscous stress, from the second cycle on. Tensile damage beyond 1
  // (node splitting, or no fracture energy) counts as 1, so the viscous
  // stress never turns against the motion.
  double visc[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  const double c_dev = cmat[kCdev], c_vol = cmat[kCvol], v_exp = cmat[kViscousExponent];
  if (time != start_time && c_dev + c_vol > 0.0) {
    const double intact = (1.0 - dmin_(d_t, 1.0)) * (1.0 - d_c);
    const double de_d =
        0.816497 * sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2] +
                        2.0 * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5]));
    if (de_d > 0.0) {
      const double k_v = intact * c_dev * (pow(de_d / (edot0 * dt_g) + 1.0, v_exp) - 1.0) / de_d;
      for (int i = 0; i < 6; ++i) visc[i] = k_v * e[i];
    }
    if (dev < 0.0) {
      const double p_v = intact * c_vol * (pow(fabs(dev) / (edot0 * dt_g) + 1.0, v_exp) - 1.0);
      for (int i = 0; i < 3; ++i) visc[i] -= p_v;
    }
    for (int i = 0; i < 6; ++i) stress[i] += visc[i];
  }
  for (int i = 0; i < 6; ++i) hist[h::kViscousStress + i] = visc[i];

  // 16. History.
  hist[h::kPlasticStrain] = plastic;
  hist[h::kCompaction] = compaction;
  hist[h::kTensileDamage] = dmin_(d_t, 1.0);
  hist[h::kCompressiveDamage] = dmin_(d_c, 1.0);
  hist[h::kVolumetricPlastic] = eps_vp;
  hist[h::kPlasticRate] = rate_out;
  hist[h::kDamageLevel] = dmax_(hist[h::kTensileDamage], hist[h::kCompressiveDamage]);
  hist[h::kLargestVolumetric] = dmax_(hist[h::kLargestVolumetric], eps_vp);
  hist[h::kTotalPlastic] = plastic + compaction;
  hist[h::kStrength] = sigma_y;
  hist[h::kHardening] = hard;
}
