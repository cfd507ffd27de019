// MM concrete (type 61): a strength surface of a linear branch, a power-law
// transition and a plateau, closed by an elliptic cap that follows a
// tabulated compaction curve; hardening from an initial to the maximum
// surface, then softening towards a residual surface through tensile and
// compressive damage; bulking limited by a cap; rate enhancement from
// tabulated strength-increase curves found by a ternary search; a per-point
// scatter of the strengths; a linear bulk viscosity and a viscous stress
// proportional to the strain rate.
//
// Host-and-device; no globals, dt, t, the run's start time and the curve
// hook are arguments.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"

// Record slots, counted from 0.
namespace mm_concrete_slot {
inline constexpr int kDensity = 0;
inline constexpr int kModulusCard = 1;
inline constexpr int kBulk0 = 6, kBulkLocked = 7;
inline constexpr int kCompactionCurve = 8;
inline constexpr int kTensile = 9, kCompressive = 10;
inline constexpr int kCapFactor = 11;  // xi
inline constexpr int kShape = 12;      // lambda
inline constexpr int kLode = 13;       // gamma
inline constexpr int kInitialYield = 14, kResidualSlope = 15;
inline constexpr int kHardenStrain = 16, kSoftenStrain = 17;
inline constexpr int kPsiP = 18, kPsiR = 19;
inline constexpr int kHardenMin = 20, kSoftenMin = 21;
inline constexpr int kDamageExponent = 22;
inline constexpr int kBulking = 23, kBulkingCap = 24;
inline constexpr int kRateCompression = 25, kRateTension = 26;
inline constexpr int kViscosity = 27;
inline constexpr int kYieldMin = 28, kYieldMax = 29;
inline constexpr int kScatter = 30;
inline constexpr int kTensileEnergy = 31, kReferenceLength = 32;
inline constexpr int kSplit = 33;
inline constexpr int kCap0 = 34, kCapLocked = 35, kLockStrain = 36;
inline constexpr int kApex = 37, kSlope = 38;
inline constexpr int kShearModulus = 42;
}  // namespace mm_concrete_slot

// History of a point, counted from 0.
namespace mm_concrete_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kCompaction = 1;  // inelastic volumetric strain
inline constexpr int kDamageTension = 2;
inline constexpr int kDamageCompression = 3;
inline constexpr int kPlasticVolume = 4;
inline constexpr int kLength = 5;
inline constexpr int kRate = 6;
inline constexpr int kDamageLevel = 7;
inline constexpr int kStrainLevel = 9;
inline constexpr int kVolumeDamage = 10, kShearDamage = 11;
inline constexpr int kYield = 12;
inline constexpr int kHardening = 13;
inline constexpr int kBulkViscosity = 14;
inline constexpr int kRegion = 15;
inline constexpr int kScatterFactor = 16;
inline constexpr int kRates = 17;  // 6 components, tensor shear
inline constexpr int kCount = 23;
}  // namespace mm_concrete_hist

// Start-up of one point: damping term 1.1 c / sqrt(2 cmat(2) rho), the
// characteristic length, the region 1 and the strength scatter (2u - 1) mu
// from a uniform draw u in [0, 1).
KESTROM_HD inline void init_mat_mm_concrete_point(const double* cmat, double* hist,
                                                  double element_volume, double u,
                                                  double& damping) {
  using namespace mm_concrete_slot;
  damping = 1.1 * cmat[kViscosity] / sqrt(2.0 * cmat[kModulusCard] * cmat[kDensity]);
  hist[mm_concrete_hist::kLength] = cbrt(element_volume);
  hist[mm_concrete_hist::kRegion] = 1.0;
  hist[mm_concrete_hist::kScatterFactor] = (2.0 * u - 1.0) * cmat[kScatter];
}

namespace mm_concrete_detail {

// Strengths of a point after the scatter.
struct Strengths {
  double ft, fc, p0, pl, eps_l, ps, eta1;
};

KESTROM_HD inline Strengths scattered(const double* cmat, double s) {
  using namespace mm_concrete_slot;
  Strengths v{cmat[kTensile],    cmat[kCompressive], cmat[kCap0], cmat[kCapLocked],
              cmat[kLockStrain], cmat[kApex],        cmat[kSlope]};
  if (cmat[kScatter] > 0.0) {
    v.fc *= 1.0 + s, v.ft *= 1.0 + s, v.p0 *= 1.0 + s, v.pl *= 1.0 + s;
    v.eps_l *= 1.0 - s;
    const double a = 1.0 / (2.0 - cmat[kLode]);
    v.ps = (a + 1.0) * v.ft * v.fc / (3.0 * (v.ft - a * v.fc));
    v.eta1 = v.fc / (v.fc / 3.0 - v.ps);
  }
  return v;
}

// Strength increase at a plastic rate: the compression and tension curves
// blended by chi (a curve not given counts as 0).
template <class Curves>
KESTROM_HD inline double increase(const Curves& curves, int32_t src, int32_t srt, double chi,
                                  double rate) {
  const double c = src != 0 ? curves.value(src, rate, nullptr) : 0.0;
  if (chi == 1.0) return c;
  const double t = srt != 0 ? curves.value(srt, rate, nullptr) : 0.0;
  if (chi == 0.0) return t;
  return t + chi * (c - t);
}

}  // namespace mm_concrete_detail

// The bulk viscosity of a step: linear and quadratic in the compression rate
// of deps over the plastically shortened length; 0 while the volume grows
// and without a step. rho and k0 are the density and the initial bulk
// modulus of the record.
KESTROM_HD inline double mm_concrete_bulk_viscosity(const double* deps, const double* hist,
                                                    double rho, double k0, double dt) {
  if (!(dt > 1e-20)) return 0.0;
  const double eps_p = hist[mm_concrete_hist::kPlasticStrain];
  const double ell = hist[mm_concrete_hist::kLength];
  const double rate_v = (deps[0] + deps[1] + deps[2]) / dt;
  if (!(rate_v < 0.0)) return 0.0;
  const double l2 = ell * exp(-eps_p), a = fabs(rate_v);
  return rho * l2 * a * (1.5 * l2 * a + 0.12 * sqrt(k0 / rho));
}
KESTROM_HD inline double mm_concrete_bulk_viscosity(const double* deps, const double* hist,
                                                    const double* cmat, double dt) {
  return mm_concrete_bulk_viscosity(deps, hist, cmat[mm_concrete_slot::kDensity],
                                    cmat[mm_concrete_slot::kBulk0], dt);
}

// Stress update of one point. bulk is raised to the current bulk modulus;
// bfac (the relaxation factor) is set to 0. q_step, when given, is the step's
// bulk viscosity already evaluated (mm_concrete_bulk_viscosity of the same
// point). Without kRateCurves the strength-increase curves are compiled out:
// only for a record that names neither of them.
template <bool kRateCurves = true, class Curves>
KESTROM_HD inline void mat_mm_concrete_point(const double* strain, const double* deps,
                                             double* stress, double* hist, const double* cmat,
                                             double& bulk, double& bfac, double dt, double time,
                                             double start_time, const Curves& curves,
                                             const double* q_step = nullptr) {
  using namespace mm_concrete_slot;
  using namespace mm_concrete_hist;
  using namespace mm_concrete_detail;
  const Strengths v = scattered(cmat, hist[kScatterFactor]);
  const double g = cmat[kShearModulus];
  const double k0 = cmat[kBulk0], kl = cmat[kBulkLocked];
  const double xi = cmat[kCapFactor], lambda = cmat[kShape], gamma = cmat[kLode];
  const double c = cmat[kViscosity], y_min = cmat[kYieldMin];
  const double bulking = cmat[kBulking], bulking_cap = cmat[kBulkingCap];
  const int32_t split = static_cast<int32_t>(lround(cmat[kSplit]));
  const int32_t src = static_cast<int32_t>(lround(cmat[kRateCompression]));
  const int32_t srt = static_cast<int32_t>(lround(cmat[kRateTension]));
  double eps_p = hist[kPlasticStrain], eps_v = hist[kCompaction];
  double d_t = hist[kDamageTension], d_c = hist[kDamageCompression];
  double mu_p = hist[kPlasticVolume], h = hist[kHardening];
  double omega_v = hist[kVolumeDamage], omega_d = hist[kShearDamage];
  const double ell = hist[kLength];
  double* rates = hist + kRates;
  bfac = 0.0;

  // 2. Last cycle's viscous stress.
  for (int i = 0; i < 6; ++i) stress[i] -= c * rates[i];
  // 3. Bulk viscosity.
  double q = 0.0;
  if (dt > 1e-20) {
    for (int i = 0; i < 3; ++i) stress[i] += hist[kBulkViscosity];
    q = q_step != nullptr ? *q_step : mm_concrete_bulk_viscosity(deps, hist, cmat, dt);
  }
  // 4. Compaction. A curve whose largest value is its value at 0 has nothing
  // to compact: the point keeps K0 and counts as fully compacted.
  double r, pc, kb;
  if (v.pl == v.p0 || v.eps_l == 0.0) {
    r = 1.0, pc = v.pl, kb = k0;
  } else {
    r = eps_v / v.eps_l;
    const int32_t curve = static_cast<int32_t>(lround(cmat[kCompactionCurve]));
    // A scattered point follows the curve scaled as its ends are, p by 1 + s
    // and the strain by 1 - s, so the cap does not jump at either end.
    const double s = cmat[kScatter] > 0.0 ? hist[kScatterFactor] : 0.0;
    pc = r == 0.0  ? v.p0
         : r < 1.0 ? (1.0 + s) * curves.value(curve, eps_v / (1.0 - s), nullptr)
                   : v.pl;
    kb = k0 + (pc - v.p0) * (kl - k0) / (v.pl - v.p0);
  }
  if (kb > bulk) bulk = kb;
  // 5. Trial.
  const double mean = (stress[0] + stress[1] + stress[2]) / 3.0;
  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  double s[6];
  for (int i = 0; i < 3; ++i) s[i] = stress[i] - mean + 2.0 * g * (deps[i] - dv);
  for (int i = 3; i < 6; ++i) s[i] = stress[i] + g * deps[i];
  const double mu = -(strain[0] + strain[1] + strain[2]);
  double p = kb * (mu - mu_p);
  // Invariants of the trial deviator: the sum of its squared principal
  // values and their product (the determinant).
  const double sum =
      s[0] * s[0] + s[1] * s[1] + s[2] * s[2] + 2.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]);
  const double product = s[0] * s[1] * s[2] + 2.0 * s[3] * s[4] * s[5] - s[0] * s[4] * s[4] -
                         s[1] * s[5] * s[5] - s[2] * s[3] * s[3];
  const double sig_e = sqrt(1.5 * sum);
  // 6. Damage weight.
  const double m = cmat[kDamageExponent];
  double omega = pow(1.0 - d_c, m);
  if (p <= 0.0) omega *= pow(1.0 - d_t, m);
  // 7. Lode factor.
  double lode = 1.0;
  if (gamma != 1.0) {
    const double j15 = sum < 1e-20 ? 3.535533905932737e-31 : 0.5 * sum * sqrt(0.5 * sum);
    const double x = 2.598076211353316 * product / j15;
    const double t = x >= 1.0    ? 1.0
                     : x <= -1.0 ? 2.220446049250313e-16
                                 : 2.0 * cos(acos(x) / 3.0) - 1.0;
    lode = gamma + 2.0 * (1.0 - gamma) / ((gamma * t + 1.0 - gamma) * t + 1.0);
  }
  // 8. Maximum surface.
  const double third = v.fc / 3.0;
  const double eta_l = lode * v.eta1 / (2.0 - gamma);
  const double sig3 = eta_l * (third - v.ps);
  const double kk = lambda * eta_l;
  const double pcap = fmin(xi * pc, third + (cmat[kYieldMax] - sig3) / kk);
  const double span = pcap - third;
  const double sig_cap = sig3 + kk * span;
  double sig_m, tangent;
  if (p < third) {
    sig_m = fmax(eta_l * (p - v.ps), 0.0), tangent = eta_l;
  } else if (p < pcap) {
    const double y = (p - third) / span;
    sig_m = sig3 + kk * span * (1.0 - pow(1.0 - y, 1.0 / lambda));
    tangent = eta_l * pow(1.0 - y, 1.0 / lambda - 1.0);
  } else {
    sig_m = sig_cap, tangent = 0.0;
  }
  // 9. Residual surface and hardening factor.
  const double a_res = sig_m + eta_l * v.ps;
  const double rho_r =
      a_res > 0.0 && p > 0.0 ? fmin(cmat[kResidualSlope] * eta_l * p / a_res, 1.0) : 0.0;
  const double sig_r = a_res * rho_r;
  const double root_h = sqrt(h);
  const double kappa = root_h + (1.0 - root_h) * cmat[kInitialYield];
  // 10. Current surface.
  const double residual_slope = rho_r == 1.0 ? kappa * tangent : cmat[kResidualSlope] * eta_l;
  const double eta_c = (1.0 - omega) * residual_slope + omega * kappa * tangent;
  double apex = eta_c > 0.0 ? kappa * tangent * v.ps * omega / eta_c : 0.0;
  const bool shear_side = p < pcap || r >= 1.0;
  double sig_y, qc = 0.0;
  int32_t region;
  if (shear_side) {
    region = p < third ? 1 : 2;
    sig_y = p <= 0.0 ? fmax(eta_c * (p - apex), y_min)
                     : fmax((1.0 - omega) * sig_r + omega * kappa * sig_m, y_min);
  } else {
    region = 3;
    const double z = (p - pcap) / (pc - pcap);
    const double e = 1.0 - z * z;
    const double root = e > 0.0 ? sqrt(e) : 0.0;
    const double sm = kappa * sig_cap * root, sr = (sig_cap + eta_l * v.ps) * rho_r * root;
    sig_y = fmax((1.0 - omega) * sr + omega * sm, y_min);
    qc = rho_r * (sig_cap + eta_l * v.ps) * (1.0 - omega) + kappa * sig_cap * omega;
  }
  // 11. Hardening and softening strains for an overstress sig_d.
  const double sig_bar = fmin(sig_m, sig3 + kk * (xi * v.p0 - third));
  auto strains = [&](double sig_d, double& eps_u, double& eps_r) {
    const double psi = (1.0 - cmat[kPsiP]) + cmat[kPsiP] * (cmat[kPsiR] * sig_d + sig_bar) / v.fc;
    eps_u = fmax(cmat[kHardenStrain] * psi, cmat[kHardenMin]);
    const double eps_r0 = p < 0.0 && cmat[kTensileEnergy] > 0.0
                              ? cmat[kTensileEnergy] / (v.fc * ell)
                              : cmat[kSoftenStrain];
    const double eps_rmin = cmat[kReferenceLength] > 0.0
                                ? cmat[kSoftenMin] * cmat[kReferenceLength] / ell
                                : cmat[kSoftenMin];
    eps_r = fmax(eps_r0 * psi, eps_rmin);
  };
  double rate = 0.0;
  const double g3 = 3.0 * g;
  if (shear_side && sig_e > sig_y) {
    // 12. Shear-side return; the rate overstress by a ternary search.
    double sig_d = 0.0;
    if constexpr (kRateCurves) {
      if ((src != 0 || srt != 0) && omega > 0.0) {
        const double chi = fmin(fmax((3.0 * p + v.ft) / (v.ft + v.fc), 0.0), 1.0);
        double lo = 0.0, hi = (sig_e - sig_y) / (g3 * dt);
        double best = 1e10, best_rate = 0.0, best_d = 0.0, best_apex = apex;
        for (int32_t pass = 0; pass < 200; ++pass) {
          const double e[2] = {lo + (hi - lo) / 3.0, hi - (hi - lo) / 3.0};
          double res[2];
          for (int k = 0; k < 2; ++k) {
            double sd = omega * increase(curves, src, srt, chi, e[k]);
            const double pi = apex - sd / eta_c;
            const double f = p <= apex ? fmax((p - pi) / (apex - pi), 0.0) : 1.0;
            sd *= f;
            const double back = fmax(sig_e - sig_y - sd, 0.0) / (g3 * dt);
            res[k] = fabs(e[k] - back);
            if (sig_y + sd <= sig_e && res[k] < best)
              best = res[k], best_rate = e[k], best_d = sd, best_apex = pi;
          }
          if (res[0] < res[1])
            hi = e[1];
          else
            lo = e[0];
          if (best <= 1e-4) break;
        }
        sig_d = best_d;
        apex = best_apex;
        rate = best_rate;
      }
    }
    sig_y += sig_d;
    const double u = sig_e - sig_y;
    double dp = 0.0;
    if (kappa == 1.0 && bulking > 0.0 && p >= 0.0 && mu_p > -bulking_cap) {
      const double aa = kb * eta_c * eta_c + g3;
      const double bb = (6.0 * g * p + 2.0 * eta_c * kb * sig_y) / (2.0 * aa);
      const double cc = bb * bb + (sig_e * sig_e - sig_y * sig_y) * kb / aa;
      const double w = sqrt(cc) - bb;
      const double beta = fmin(w / ((u - eta_c * w) * eta_c), bulking);
      const double beta2 =
          beta * fmin(1.0 - (p - third) / span, 1.0) * fmin(mu_p / bulking_cap + 1.0, 1.0);
      dp = eta_c * beta2 * u / (beta2 * eta_c * eta_c + 1.0);
    }
    const double dl = (u - eta_c * dp) / g3;
    p += dp;
    eps_p += dl;
    const double scale = fmax(1.0 - g3 * dl / sig_e, 0.0);
    for (int i = 0; i < 6; ++i) s[i] *= scale;
    mu_p = fmax(mu_p - dp / kb, -bulking_cap);
    double eps_u, eps_r;
    strains(sig_d, eps_u, eps_r);
    if (h < 1.0) {
      h = fmin(h + dl / fmax(eps_u, 1e-10), 1.0);
    } else if (p < 0.0) {
      d_t = fmin(d_t + dl / fmax(eps_r, 1e-10), 1.0);
    } else {
      omega_d = fmin(omega_d + dl / fmax(eps_r, 1e-10), 1.0);
      d_c = fmin(d_c + dl / fmax(eps_r, 1e-10), 1.0);
    }
  } else if (!shear_side) {
    const double z = (p - pcap) / (pc - pcap);
    const double f = sqrt(z * z + (sig_e / qc) * (sig_e / qc));
    if (f > 1.0) {
      // 13. Cap return.
      double sig_d = 0.0;
      if constexpr (kRateCurves) {
        if (src != 0 && omega > 0.0) {
          const double a1 = (1.0 - 1.0 / f) * sig_e / g3, a2 = (1.0 - 1.0 / f) * (p - pcap) / kb;
          double lo = 0.0, hi = sqrt(a1 * a1 + a2 * a2) / dt;
          double best = 1e10, best_rate = 0.0, best_d = 0.0;
          for (int32_t pass = 0; pass < 200; ++pass) {
            const double e[2] = {lo + (hi - lo) / 3.0, hi - (hi - lo) / 3.0};
            double res[2];
            for (int k = 0; k < 2; ++k) {
              const double sd = omega * curves.value(src, e[k], nullptr);
              const double z1 = (p - pcap) / (pc - pcap + sd), z2 = sig_e / (qc + sd);
              const double fd = sqrt(z1 * z1 + z2 * z2);
              const double b1 = fmax((1.0 - 1.0 / fd) * sig_e, 0.0) / g3;
              const double b2 = fmax((1.0 - 1.0 / fd) * (p - pcap), 0.0) / kb;
              res[k] = fabs(e[k] - sqrt(b1 * b1 + b2 * b2) / dt);
              if (fd >= 1.0 && res[k] < best) best = res[k], best_rate = e[k], best_d = sd;
            }
            if (res[0] < res[1])
              hi = e[1];
            else
              lo = e[0];
            if (best <= 1e-4) break;
          }
          sig_d = best_d;
          rate = best_rate;
        }
      }
      sig_y += sig_d;
      const double z1 = (p - pcap) / (pc - pcap + sig_d), z2 = sig_e / (qc + sig_d);
      const double f2 = sqrt(z1 * z1 + z2 * z2);
      const double dl = sig_e * (1.0 - 1.0 / f2) / g3;
      double dmu = (1.0 - 1.0 / f2) * (p - pcap) / kb;
      const double p_before = p;
      p = pcap + (p - pcap) / f2;
      eps_p += dl;
      if (dmu > 0.0) {
        if (eps_v + dmu > v.eps_l) {
          dmu = fmax(v.eps_l - eps_v, 0.0);
          p = p_before - kb * dmu;
        }
        eps_v += dmu;
        mu_p += dmu;
      }
      for (int i = 0; i < 6; ++i) s[i] /= f2;
      if (d_c < 1.0) {
        double eps_u, eps_r;
        strains(sig_d, eps_u, eps_r);
        omega_v = fmin(omega_v + fmax(dmu, 0.0) / v.eps_l, 1.0);
        if (h < 1.0)
          h = fmin(h + dl / fmax(eps_u, 1e-10), 1.0);
        else
          omega_d = fmin(omega_d + dl / fmax(eps_r, 1e-10), 1.0);
        d_c = fmin(sqrt(omega_v * omega_v + omega_d * omega_d), 1.0);
      }
    }
  }
  // 14. Stress, the tension held at the apex unless cracks take it.
  if (split == 0) p = fmax(p, apex);
  for (int i = 0; i < 3; ++i) stress[i] = s[i] - p - (dt > 1e-20 ? q : 0.0);
  for (int i = 3; i < 6; ++i) stress[i] = s[i];
  if (d_t >= 1.0 && split == 0) {
    const double mm = (stress[0] + stress[1] + stress[2]) / 3.0;
    if (mm > 0.0)
      for (int i = 0; i < 3; ++i) stress[i] -= mm;
  }
  // 15. Viscous stress, not in the run's first cycle.
  if (time != start_time) {
    for (int i = 0; i < 3; ++i) rates[i] = deps[i] / dt;
    for (int i = 3; i < 6; ++i) rates[i] = 0.5 * deps[i] / dt;
    for (int i = 0; i < 6; ++i) stress[i] += c * rates[i];
  }
  // 16. Store.
  eps_p = fmax(eps_p, 0.0);
  d_t = fmin(d_t, 1.0), d_c = fmin(d_c, 1.0);
  hist[kPlasticStrain] = eps_p;
  hist[kCompaction] = eps_v;
  hist[kDamageTension] = d_t;
  hist[kDamageCompression] = d_c;
  hist[kPlasticVolume] = mu_p;
  hist[kRate] = rate;
  hist[kDamageLevel] = fmax(d_c, d_t);
  hist[kStrainLevel] = eps_v + eps_p;
  hist[kVolumeDamage] = omega_v;
  hist[kShearDamage] = omega_d;
  hist[kYield] = sig_y;
  hist[kHardening] = h;
  if (dt > 1e-20) hist[kBulkViscosity] = q;
  hist[kRegion] = region;
}
