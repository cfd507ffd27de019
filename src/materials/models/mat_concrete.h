// Concrete 2017 (type 34) and Concrete 2018 (type 51): pressure-dependent
// shear strength with a Lode-angle factor and a hardening compaction cap,
// dilatancy, two damage measures, a strain-rate overstress found by
// iteration, a linear bulk viscosity and a viscous stress from a filtered
// strain rate. The 2018 model is the same body with a Lode reduction, a
// power-law overstress, a switch for the associated cap flow and a tensile
// cut-off with tensile damage; ConcreteVariant holds those differences.
//
// Host-and-device; no globals, dt, t and the run's start time are arguments.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"

// Record slots, counted from 0.
namespace concrete_slot {
inline constexpr int kDensity = 0;
inline constexpr int kYoungsModulus = 1;
inline constexpr int kBulk0 = 6;             // K_0
inline constexpr int kBulkLocked = 7;        // K_L
inline constexpr int kCapStart = 8;          // p_0
inline constexpr int kCapLocked = 9;         // p_L
inline constexpr int kLockStrain = 10;       // eps_L
inline constexpr int kCapExponent = 11;      // n (nearest integer, 0 linear)
inline constexpr int kTensile = 12;          // f_t
inline constexpr int kCompressive = 13;      // f_c
inline constexpr int kRateShear = 14;        // r_s (2017), r (2018)
inline constexpr int kRatePressure = 15;     // r_p (2017), k (2018)
inline constexpr int kFailTension = 16;      // epsf_t
inline constexpr int kFailCompression = 17;  // epsf_c
inline constexpr int kViscosity = 18;        // c
inline constexpr int kFilterTime = 19;       // tau
inline constexpr int kCapFraction = 20;      // xi
inline constexpr int kDilatancy = 21;        // bfac
inline constexpr int kFlow2017 = 23;         // cap flow switch of the 2017 card
inline constexpr int kReferenceRate = 23;    // edot_0 of the 2018 card
inline constexpr int kFlow2018 = 24;
inline constexpr int kLodeReduction = 25;  // gamma (2018)
inline constexpr int kTensionMode = 26;    // 1: tensile cut-off (2018)
inline constexpr int kApex = 30;           // p_s
inline constexpr int kSlope = 31;          // eta
inline constexpr int kShearModulus = 42;
}  // namespace concrete_slot

// History of a point, counted from 0.
namespace concrete_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kCompaction = 1;
inline constexpr int kDamage1 = 2;
inline constexpr int kDamage2 = 3;
inline constexpr int kPlasticVolume = 4;  // mu_p
inline constexpr int kExternalDamage = 5;
inline constexpr int kRate = 6;
inline constexpr int kDamageLevel = 7;
inline constexpr int kLargestVolume = 8;
inline constexpr int kStrainLevel = 9;
inline constexpr int kBulkViscosity = 10;
inline constexpr int kLength = 11;
inline constexpr int kFiltered = 12;  // 6 components, tensor shear
inline constexpr int kYield = 18;
inline constexpr int kCount = 19;
}  // namespace concrete_hist

// What distinguishes the 2018 update from the 2017 one.
struct ConcreteVariant {
  bool power_rate;        // overstress r (x / edot_0)^k instead of r_s x
  int32_t rate_passes;    // most passes of the rate iteration
  int32_t cap_passes;     // most passes of the cap bisection
  int flow_slot;          // slot of the associated cap flow switch
  double gamma;           // Lode reduction
  bool tension_mode;      // tensile cut-off and tensile damage
  double reference_rate;  // edot_0 (0 on the card stands for 1)
};

KESTROM_HD inline ConcreteVariant concrete_variant(const double* cmat, bool is_2018) {
  using namespace concrete_slot;
  if (!is_2018) return ConcreteVariant{false, 30, 20, kFlow2017, 0.0, false, 1.0};
  const double e0 = cmat[kReferenceRate] != 0.0 ? cmat[kReferenceRate] : 1.0;
  return ConcreteVariant{
      true, 100, 100, kFlow2018, cmat[kLodeReduction], lround(cmat[kTensionMode]) == 1, e0};
}

namespace concrete_detail {

// Sum of the squared principal values (s : s) and their product (the
// determinant) of a deviator of six components with tensor shear: the
// invariants the Lode factor needs, without solving for the principal values.
KESTROM_HD inline void deviator_invariants(const double* s, double& sum, double& product) {
  sum = s[0] * s[0] + s[1] * s[1] + s[2] * s[2] + 2.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]);
  product = s[0] * s[1] * s[2] + 2.0 * s[3] * s[4] * s[5] - s[0] * s[4] * s[4] -
            s[1] * s[5] * s[5] - s[2] * s[3] * s[3];
}

// Lode factor from the deviator's invariants (sum of squared principal
// values, their product); also J2.
KESTROM_HD inline double lode_factor(double sum, double product, double lambda, double& j2) {
  j2 = 0.5 * sum;
  const double j15 = (sum < 1e-20 || sum != sum) ? 3.535533905932737e-31 : j2 * sqrt(j2);
  const double x = 2.598076211353316 * product / j15;
  double cos_theta;
  if (x >= 1.0)
    cos_theta = 1.0;
  else if (x <= -1.0)
    cos_theta = 0.5000000000000001;
  else
    cos_theta = cos(acos(x) / 3.0);
  if (lambda == 0.0) return 1.0;
  return lambda / cos_theta + (1.0 - lambda);
}

// Shear overstress at plastic rate x (damage factor applied).
KESTROM_HD inline double overstress(double x, double coefficient, double exponent,
                                    const ConcreteVariant& v, double damage2) {
  if (!v.power_rate) return coefficient * (1.0 - damage2) * x;
  return coefficient * pow(x / v.reference_rate, exponent) * (1.0 - damage2);
}

KESTROM_HD inline double cap_pressure(double p0, double pl, int32_t n, double r) {
  return n != 0 ? p0 + (pl - p0) * pow(r, n) : p0 + (pl - p0) * r;
}

}  // namespace concrete_detail

// Start-up of one point: the damping term c / sqrt(2 E rho) and the
// characteristic length (cube root of the point volume) in hist(12).
KESTROM_HD inline void init_mat_concrete_point(const double* cmat, double* hist, double volume,
                                               double& damping) {
  using namespace concrete_slot;
  damping = cmat[kViscosity] / sqrt(2.0 * cmat[kYoungsModulus] * cmat[kDensity]);
  hist[concrete_hist::kLength] = cbrt(volume);
}

// Stress update of one point. bulk is raised to the current bulk modulus;
// bfac receives the filter's relaxation factor (0 when not updated).
KESTROM_HD inline void mat_concrete_point(const double* strain, const double* deps, double* stress,
                                          double* hist, const double* cmat, double& bulk,
                                          double& bfac, double dt, double time, double start_time,
                                          bool is_2018) {
  using namespace concrete_slot;
  using namespace concrete_hist;
  using namespace concrete_detail;
  const ConcreteVariant var = concrete_variant(cmat, is_2018);
  const double rho = cmat[kDensity], g = cmat[kShearModulus];
  const double k0 = cmat[kBulk0], kl = cmat[kBulkLocked];
  const double p0 = cmat[kCapStart], pl = cmat[kCapLocked], eps_l = cmat[kLockStrain];
  const int32_t n = static_cast<int32_t>(lround(cmat[kCapExponent]));
  const double eps_ft = cmat[kFailTension], eps_fc = cmat[kFailCompression];
  const double c = cmat[kViscosity], tau = cmat[kFilterTime], xi = cmat[kCapFraction];
  const double b = cmat[kDilatancy], ps = cmat[kApex], eta = cmat[kSlope];
  const double rs = cmat[kRateShear], rp = cmat[kRatePressure];
  const bool flow = cmat[var.flow_slot] == 1.0;

  double eps_p = hist[kPlasticStrain], eps_c = hist[kCompaction];
  double d1 = hist[kDamage1], d2 = hist[kDamage2], mu_p = hist[kPlasticVolume];
  const double de = hist[kExternalDamage], ell = hist[kLength];
  double* filtered = hist + kFiltered;

  // 1. Last cycle's viscous stress.
  for (int i = 0; i < 6; ++i) stress[i] -= c * filtered[i];
  // 2. Bulk viscosity.
  double q = 0.0;
  if (dt > 1e-20) {
    const double rate_v = (deps[0] + deps[1] + deps[2]) / dt;
    if (rate_v < 0.0) {
      const double a = fabs(rate_v);
      q = rho * ell * a * (1.5 * ell * a + 0.06 * sqrt(k0 / rho));
    }
  }
  // 3. Compaction state.
  const double r = fmin(eps_c / eps_l, 1.0);
  const double kr = r * kl + (1.0 - r) * k0;
  if (kr > bulk) bulk = kr;
  const double pc = cap_pressure(p0, pl, n, r);
  // 4. Trial state.
  const double mean = (stress[0] + stress[1] + stress[2]) / 3.0;
  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  double s[6];
  for (int i = 0; i < 3; ++i) s[i] = stress[i] - mean + 2.0 * g * (deps[i] - dv);
  for (int i = 3; i < 6; ++i) s[i] = stress[i] + g * deps[i];
  const double mu = -(strain[0] + strain[1] + strain[2]);
  double p = kr * (mu - mu_p);
  // 5. Lode factor and equivalent stress.
  double sum, product, j2;
  deviator_invariants(s, sum, product);
  const double lambda = (1.0 - var.gamma) * (1.0 - d2);
  const double lode = lode_factor(sum, product, lambda, j2);
  const double sig_e = sqrt(3.0 * j2);
  // 6. Failure strain.
  const double eps_f = p > 0.0 ? eps_ft + (eps_fc - eps_ft) * p / pc : eps_ft;
  // 7. Static strength.
  double tension = ps * (1.0 - d2) * (1.0 - de);
  if (var.tension_mode && d1 == 1.0) tension = 0.0;
  const double sig_s = fmax(0.0, eta * (fmin(p, xi * pc) - tension) * lode);
  double rate = 0.0, sig_y = sig_s;
  double scale = 1.0;
  // 8. Regime.
  if (p < xi * pc || r == 1.0) {
    // 9. Shear regime.
    if (sig_e > sig_s) {
      const double g3dt = 3.0 * g * dt;
      double e = 0.0, upper = (sig_e - sig_s) / g3dt, lower = 0.0, sig_v = 0.0, v = sig_s;
      for (int32_t pass = 0; pass < var.rate_passes; ++pass) {
        v = sig_s + sig_v;
        if (sig_e < v) {
          upper = fmin(upper, e);
          e = 0.9 * lower + 0.1 * upper;
        } else {
          const double w = (sig_e - v) / g3dt;
          if (w < e) {
            lower = fmax(lower, w);
            if (e < upper) upper = e;
          } else if (w > e) {
            lower = fmax(lower, e);
            if (w < upper) upper = w;
          }
          const double wc = fmax(fmin(w, upper), lower);
          e = 0.5 * (lower + upper);
          if (fabs((v + overstress(wc, rs, rp, var, d2)) / (sig_v + v) - 1.0) <= 1e-4) break;
        }
        sig_v = overstress(e, rs, rp, var, d2);
      }
      rate = e;
      sig_y = v;
      // Dilatancy.
      double a;
      if (p > 0.0)
        a = v == 0.0 ? 0.0 : fmin(sig_e / (eta * p), 1.0);
      else
        a = mu_p > hist[kLargestVolume] ? 1.0 : 0.0;
      const double beta = p > 0.0 ? b * a * (1.0 - fmin(p / (xi * pc), 1.0)) : b * a;
      const double dl = (sig_e - v) / (eta * beta * kr + 3.0 * g);
      eps_p += dl;
      const double dmu = eta * beta * dl;
      p += kr * dmu;
      mu_p = fmin(mu_p - dmu, eps_l);
      scale = fmax(1.0 - 3.0 * g * dl / sig_e, 0.0);
      if (is_2018) {
        if (d2 < 1.0 && p <= 0.0) d1 += dl / eps_f;
      } else if (d2 < 1.0) {
        d1 += dl / eps_f;
      }
      if (p > 0.0) d2 += dl / eps_fc;
    }
  } else {
    // 10. Cap regime.
    const double over = p - xi * pc;
    const double half = fmax((1.0 - xi) * pc, 1e-10);
    const double strength = fmax(sig_s, 1e-10);
    const double ap = flow ? fmax(strength / half, 1.0) : 1.0;
    const double aq = flow ? fmax(half / strength, 1.0) : 1.0;
    const double f = (sig_e / strength) * (sig_e / strength) + (over / half) * (over / half);
    sig_y = strength;
    if (f > 1.0) {
      double lo = 1.0 - 1.0 / fmax(ap, aq), hi = 1.0, w = 1.0 / sqrt(f);
      double sig_e2 = sig_e, dmu = 0.0, p2 = p, dsig = 0.0, edot = 0.0, sig_y2 = strength;
      bool flat = false;
      for (int32_t pass = 0; pass < var.cap_passes; ++pass) {
        sig_e2 = flat ? 0.0 : (1.0 - (1.0 - w) * aq) * sig_e;
        if (sig_e2 == 0.0) flat = true;
        dmu = over * ap * (1.0 - w) / kr;
        p2 = p - kr * dmu;
        dsig = (sig_e - sig_e2) / 3.0;
        edot = dsig / (g * dt);
        double sig_p, sig_q;
        if (var.power_rate) {
          sig_q = rs * pow(edot / var.reference_rate, rp) * (1.0 - d2);
          sig_p = rs * pow(dmu / (var.reference_rate * dt), rp);
        } else {
          sig_p = rp * (dmu / dt) * (1.0 - d2);
          sig_q = rs * edot * (1.0 - d2);
        }
        double dpc = 0.0;
        if (dmu != 0.0) {
          const double y = r + dmu / eps_l;
          dpc = n != 0 ? p0 + (pl - p0) * pow(y, n) - pc : (pl - p0) * dmu / eps_l;
          if (y > 1.0) {
            dmu = eps_l * (1.0 - r);
            p2 = p - kr * dmu;
          }
        }
        sig_y2 = sig_q + strength + (dpc + sig_p) * lode * eta;
        const double t1 = sig_e2 / sig_y2, t2 = (p2 - xi * pc) / (half + dpc + sig_p);
        const double l = sqrt(t1 * t1 + t2 * t2);
        if (l < 1.0)
          lo = w;
        else
          hi = w;
        if (fabs(l - 1.0) <= 0.001) break;
        w = 0.5 * (lo + hi);
      }
      if (dmu > 0.0) {
        eps_c += dmu;
        d2 += dmu / eps_fc;
        const double r2 = fmin(eps_c / eps_l, 1.0);
        mu_p = mu - p2 / (r2 * kl + (1.0 - r2) * k0);
      }
      if (sig_e != 0.0) scale = sig_e2 / sig_e;
      p = p2;
      eps_p += dsig / g;
      d2 += dsig / (g * eps_fc);
      rate = edot;
      sig_y = sig_y2;
    }
  }
  // Tensile cut-off of the 2018 tension mode.
  if (var.tension_mode && tension > p) {
    d1 += (tension - p) / (k0 * eps_f);
    p = tension;
  }
  // 11. Tension floor once fully softened.
  if (d2 == 1.0) p = fmax(p, ps);
  // 12. Stress.
  for (int i = 0; i < 6; ++i) s[i] *= scale;
  for (int i = 0; i < 3; ++i) stress[i] = s[i] - (p + q);
  for (int i = 3; i < 6; ++i) stress[i] = s[i];
  if (dt > 1e-20) hist[kBulkViscosity] = q;
  if (var.tension_mode && d1 >= 1.0) {
    d1 = 1.0;
    const double m = (stress[0] + stress[1] + stress[2]) / 3.0;
    if (m > 0.0)
      for (int i = 0; i < 3; ++i) stress[i] -= m;
  }
  // 13. Strain-rate filter and viscous stress, not in the run's first cycle.
  bfac = 0.0;
  if (time != start_time) {
    const double relax = tau != 0.0 ? exp(-dt / tau) : 0.0;
    bfac = relax;
    for (int i = 0; i < 3; ++i) filtered[i] = relax * filtered[i] + (1.0 - relax) * deps[i] / dt;
    for (int i = 3; i < 6; ++i)
      filtered[i] = relax * filtered[i] + (1.0 - relax) * 0.5 * deps[i] / dt;
    for (int i = 0; i < 6; ++i) stress[i] += c * filtered[i];
  }
  // 14. Store.
  d1 = fmin(d1, 2.0);
  d2 = fmin(d2, 1.0);
  hist[kPlasticStrain] = eps_p;
  hist[kCompaction] = eps_c;
  hist[kDamage1] = d1;
  hist[kDamage2] = d2;
  hist[kPlasticVolume] = mu_p;
  hist[kRate] = rate;
  hist[kDamageLevel] = fmax(d1, d2);
  hist[kLargestVolume] = fmax(hist[kLargestVolume], mu_p);
  hist[kStrainLevel] = eps_p + eps_c;
  hist[kYield] = sig_y;
}
