// HSS (type 50): elastic-plastic high-strength steel with a von Mises or
// generalised Tresca (Hosford-type) surface, power-law hardening scaled by a
// rate-driven softening, pressure terms in the yield stress, optional rate
// hardening in the return, a viscous overstress (filtered-rate dashpot or a
// spring in series with a nonlinear dashpot), constants from temperature
// curves, thermal expansion and adiabatic heating.
//
// Host-and-device bodies over a curve hook and a damage hook; no globals.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_metal.h"

// History of a point, counted from 0.
namespace hss_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kTemperature = 1;
inline constexpr int kDamage = 2;
inline constexpr int kDamage2 = 3;
inline constexpr int kDamageLevel = 4;
inline constexpr int kYield = 5;
inline constexpr int kSoftening = 6;       // softening variable eps_s
inline constexpr int kSofteningLevel = 7;  // 1 - F
inline constexpr int kViscous = 8;         // 6 values: filtered rates or series viscous strains
inline constexpr int kElastic = 14;        // 6 values: deviatoric elastic strain
inline constexpr int kSizeFactor = 20;
inline constexpr int kYieldScale = 21;
inline constexpr int kPlasticRate = 22;  // plastic strain rate of the last update
inline constexpr int kDamageLimit = 24;
inline constexpr int kCount = 25;
}  // namespace hss_hist

// Card slots of the record.
namespace hss_slot {
inline constexpr int kA = 6;
inline constexpr int kB = 7;
inline constexpr int kN = 8;
inline constexpr int kViscosity = 9;
inline constexpr int kFilterTime = 10;
inline constexpr int kTriax = 11;
inline constexpr int kHosford = 12;
inline constexpr int kTensilePressure = 13;
inline constexpr int kSofteningRate = 14;       // edot_soft
inline constexpr int kSofteningThreshold = 15;  // eps0_soft
inline constexpr int kSofteningC = 16;
inline constexpr int kSofteningMax = 17;   // eta_soft
inline constexpr int kSofteningTmax = 18;  // Tmax_soft
inline constexpr int kSofteningLength = 19;
inline constexpr int kSofteningStress = 20;
inline constexpr int kSpring = 21;
inline constexpr int kRateExponent = 22;
inline constexpr int kReferenceRate = 23;
inline constexpr int kYoungCurve = 30;  // record numbers, 0 for none
inline constexpr int kPoissonCurve = 31;
inline constexpr int kACurve = 32;
inline constexpr int kBCurve = 33;
inline constexpr int kNCurve = 34;
inline constexpr int kViscousCurve = 35;
inline constexpr int kHeatCapacityCurve = 77;
}  // namespace hss_slot

inline constexpr int32_t kHssBisections = 40;
inline constexpr double kHssBisectionTolerance = 1e-6;

// The bisection of the spring-dashpot branch: at most `passes` halvings,
// ending at a relative residual of `tolerance` (the CPU's by default; the
// device variant takes 20 and 1e-5).
struct HssBisection {
  int32_t passes = kHssBisections;
  double tolerance = kHssBisectionTolerance;
};

namespace hss_detail {

KESTROM_HD inline int32_t rounded(double x) {
  return static_cast<int32_t>(x >= 0.0 ? x + 0.5 : x - 0.5);
}

// Card value at slot, or its curve at x when one is named in curve_slot.
template <class Curve>
KESTROM_HD inline double at(const double* cmat, int slot, int curve_slot, double x,
                            const Curve& curve) {
  const int32_t lc = rounded(cmat[curve_slot]);
  return lc > 0 ? curve.value(lc, x, nullptr) : cmat[slot];
}

// Equivalent value sqrt(2/3 e:e) of a symmetric tensor with tensor shears.
KESTROM_HD inline double equivalent(const double* e) {
  return sqrt(
      2.0 / 3.0 *
      (e[0] * e[0] + e[1] * e[1] + e[2] * e[2] + 2.0 * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5])));
}

}  // namespace hss_detail

// Surface exponent: 2 round(hosford / 2), halves away from zero; 0 is von Mises.
KESTROM_HD inline int32_t hss_exponent_(const double* cmat) {
  return 2 * hss_detail::rounded(0.5 * cmat[hss_slot::kHosford]);
}

// Record defaults, once per material before its points start: Tmax_soft 0
// means no limit, edot_0 0 means 1.
KESTROM_HD inline void init_mat_hss_cmat_(double* cmat) {
  if (cmat[hss_slot::kSofteningTmax] == 0.0) cmat[hss_slot::kSofteningTmax] = 1e20;
  if (cmat[hss_slot::kReferenceRate] == 0.0) cmat[hss_slot::kReferenceRate] = 1.0;
}

// Yield stress of the softened power law with its pressure terms; f the
// softening factor, p3f the pressure term (3 F p, or 3 p for the hardened
// value of the return), p3 three times the pressure.
KESTROM_HD inline double hss_yield_(double a, double b, double n, double eps_p, double f,
                                    double p3f, double p3, const double* cmat) {
  const double s0 = (a + b * pow(eps_p, n)) * f;
  const double t = s0 + p3f;
  double y = cmat[hss_slot::kTriax] * (t > 0.0 ? t : 0.0) + s0;
  if (p3 > s0) y += cmat[hss_slot::kTensilePressure] * (p3 - s0) * (p3 - s0);
  return y;
}

// Stress update of one point. volume: the point's volume (handed to the
// damage step); relaxation, damping: running maxima of the element (the
// relaxation factor and the viscous damping term of the time step);
// bisection: the halvings of the spring-dashpot branch.
template <class Curve, class Damage>
KESTROM_HD inline void mat_hss_point(const double* strain, const double* deps, double* stress,
                                     int32_t& counter, double* hist, const double* cmat,
                                     double volume, double& relaxation, double& damping, double dt,
                                     const Curve& curve, Damage&& damage,
                                     const HssBisection& bisection = {}) {
  using namespace mat_slot;
  namespace h = hss_hist;
  namespace c = hss_slot;
  using hss_detail::at;
  const int32_t mode = hss_detail::rounded(cmat[kFailureMode]);
  double temperature = hist[h::kTemperature];
  double eps_s = hist[h::kSoftening];

  // 1. Softening factor.
  double f_soft = 1.0;
  const double eps0_soft = cmat[c::kSofteningThreshold];
  if (eps_s >= eps0_soft)
    f_soft =
        1.0 - cmat[c::kSofteningMax] *
                  (1.0 - exp(-hist[h::kSizeFactor] * cmat[c::kSofteningC] * (eps_s - eps0_soft)));

  // 2. Constants at the temperature.
  const double e_mod = at(cmat, kYoungsModulus, c::kYoungCurve, temperature, curve);
  double g_mod = cmat[kShearModulus], k_mod = cmat[kBulkModulus];
  if (cmat[c::kYoungCurve] != 0.0 || cmat[c::kPoissonCurve] != 0.0) {
    const double nu = at(cmat, kPoissonsRatio, c::kPoissonCurve, temperature, curve);
    g_mod = e_mod / (2.0 * (1.0 + nu));
    k_mod = e_mod / (3.0 * (1.0 - 2.0 * nu));
  }
  double a = at(cmat, c::kA, c::kACurve, temperature, curve);
  double b = at(cmat, c::kB, c::kBCurve, temperature, curve);
  const double n = at(cmat, c::kN, c::kNCurve, temperature, curve);
  const double cp = at(cmat, kHeatCapacity, c::kHeatCapacityCurve, temperature, curve);
  a = (a > 1e-20 ? a : 1e-20) * hist[h::kYieldScale];
  b = b > 0.0 ? b : 0.0;

  // 3. Mechanical volumetric strain and pressure.
  const double eps_v = mechanical_volumetric_strain_(strain, temperature, cmat, curve);
  const double p = -k_mod * eps_v;

  double s[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  double eps_p = hist[h::kPlasticStrain];
  double deps_p = 0.0;
  double viscous_eq = 0.0;
  double* viscous = hist + h::kViscous;

  // 4. A point whose damage failed it carries only its pressure.
  if (hist[h::kDamageLevel] < 1.0 || mode > 1) {
    // 5. Elastic trial deviator.
    const double dmean = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
    double de[6];
    for (int i = 0; i < 3; ++i) de[i] = deps[i] - dmean;
    for (int i = 3; i < 6; ++i) de[i] = 0.5 * deps[i];
    double e_el[6];
    for (int i = 0; i < 6; ++i) e_el[i] = hist[h::kElastic + i] + de[i];
    for (int i = 0; i < 6; ++i) s[i] = 2.0 * g_mod * e_el[i];

    // 6. Viscous branch.
    double sigma_v = 0.0;
    const double k_spring = cmat[c::kSpring];
    const int32_t lc_v = hss_detail::rounded(cmat[c::kViscousCurve]);
    auto viscous_stress = [&](double rate) {
      return lc_v > 0 ? curve.value(lc_v, rate, nullptr) : cmat[c::kViscosity] * rate;
    };
    if (k_spring != 0.0) {
      if (relaxation < 1.0) relaxation = 1.0;
      for (int i = 0; i < 6; ++i) viscous[i] += de[i];
      const double ev = hss_detail::equivalent(viscous);
      if (ev > 0.0 && dt > 0.0) {
        // Retained fraction h: the dashpot at rate (1 - h) ev / dt carries
        // the spring stress 2 k ev h.
        const double spring = 2.0 * k_spring * ev;
        double lower = 0.0, upper = 1.0, frac = 0.5;
        for (int32_t i = 0; i < bisection.passes; ++i) {
          frac = 0.5 * (lower + upper);
          const double residual = (viscous_stress((1.0 - frac) * ev / dt) - spring * frac) / spring;
          if (fabs(residual) <= bisection.tolerance) break;
          if (residual > 0.0)
            lower = frac;
          else
            upper = frac;
        }
        for (int i = 0; i < 6; ++i) viscous[i] *= frac;
        viscous_eq = ev * frac;
        sigma_v = 2.0 * k_spring * viscous_eq;
      } else {
        viscous_eq = ev;
        sigma_v = 2.0 * k_spring * ev;
      }
    } else {
      const double tau = cmat[c::kFilterTime];
      const double f = tau > 0.0 ? exp(-dt / tau) : 0.0;
      if (relaxation < f) relaxation = f;
      const double inv_dt = dt > 0.0 ? 1.0 / dt : 0.0;
      for (int i = 0; i < 6; ++i)
        viscous[i] = f * viscous[i] + (1.0 - f) * (i < 3 ? deps[i] : 0.5 * deps[i]) * inv_dt;
      viscous_eq = hss_detail::equivalent(viscous);
      const double bar = sqrt(2.0 * e_mod * cmat[kDensity]);
      if (lc_v > 0) {
        sigma_v = viscous_stress(viscous_eq);
        if (viscous_eq > 0.0) {
          const double d =
              (viscous_stress(1.01 * viscous_eq) - sigma_v) / (0.01 * viscous_eq * bar);
          if (damping < d) damping = d;
        }
      } else {
        sigma_v = cmat[c::kViscosity] * viscous_eq;
        const double d = cmat[c::kViscosity] / bar;
        if (damping < d) damping = d;
      }
    }

    // 7. Yield stress.
    const double p3 = 3.0 * p;
    const double sigma_y = hss_yield_(a, b, n, eps_p, f_soft, p3 * f_soft, p3, cmat);

    // 8. Trial check and return.
    const int32_t m = hss_exponent_(cmat);
    double sigma_eff = 0.0, deps_est = 0.0, principal[3] = {0.0, 0.0, 0.0};
    int32_t plastic = 0;
    if (m == 0)
      vonmises_1_(g_mod, sigma_y, sigma_eff, s, deps_est, plastic);
    else
      tresca_1_(m, g_mod, sigma_y, sigma_eff, s, principal, deps_est, plastic);
    double rate = hist[h::kPlasticRate];
    if (plastic == 1) {
      const double sigma_yh = hss_yield_(a, b, n, eps_p + deps_est, f_soft, p3, p3, cmat);
      const double rc = cmat[c::kRateExponent], eps0 = cmat[c::kReferenceRate];
      const bool rated = rc != 0.0 && dt > 1e-20;
      if (m == 0) {
        if (rated)
          vonmises_2_rate_(g_mod, sigma_y, sigma_yh, sigma_eff, s, eps_p, deps_p, rc, eps0, 0.0, dt,
                           rate);
        else
          vonmises_2_(sigma_y, sigma_yh, sigma_eff, s, deps_est, eps_p, deps_p);
      } else {
        const double h_mod = (sigma_yh - sigma_y) / deps_est;
        int32_t iterations = 0;
        if (rated)
          tresca_2_rate_(m, g_mod, sigma_y, h_mod, sigma_eff, s, principal, deps_est, eps_p, rc,
                         eps0, dt, rate, deps_p, iterations);
        else
          tresca_2_(m, g_mod, sigma_y, h_mod, sigma_eff, s, principal, eps_p, deps_p, iterations);
      }
      if (!rated) rate = dt > 0.0 ? deps_p / dt : 0.0;
      for (int i = 0; i < 6; ++i) hist[h::kElastic + i] = s[i] / (2.0 * g_mod);
      if (cp != 0.0)
        temperature += cmat[kPlasticWorkConversion] * sigma_eff * deps_p / (cp * cmat[kDensity]);
      hist[h::kYield] = hss_yield_(a, b, n, eps_p, f_soft, p3 * f_soft, p3, cmat);
    } else {
      for (int i = 0; i < 6; ++i) hist[h::kElastic + i] = e_el[i];
      rate = 0.0;
    }
    hist[h::kPlasticRate] = rate;

    // 9. Softening variable, frozen above Tmax_soft.
    const double tau_s = eps0_soft / cmat[c::kSofteningRate];
    if (cmat[c::kSofteningTmax] > temperature && tau_s > 0.0 && tau_s < 1e300 && dt > 0.0) {
      const double decay = exp(-dt / tau_s);
      double drive = deps_p / dt;
      const double sig0 = cmat[c::kSofteningStress];
      if (sig0 != 0.0) drive *= sigma_eff / sig0;
      const double candidate = eps_s * decay + (1.0 - decay) * tau_s * drive;
      if (candidate > eps_s) eps_s = candidate;
    }

    // 10. Viscous stress along the viscous rates or strains.
    if (viscous_eq > 0.0)
      for (int i = 0; i < 6; ++i) s[i] += sigma_v * viscous[i] / viscous_eq;

    // 11. Damage step.
    if (cmat[kDamageModel] != 0.0) {
      DamageInput in{s,          eff_mises_(s), p,     strain,  eps_p, deps_p,
                     viscous_eq, temperature,   eps_v, nullptr, 1,     volume};
      damage(cmat, hist[h::kDamage], hist[h::kDamage2], in);
      const double d2 = hist[h::kDamage2];
      hist[h::kDamageLevel] = hist[h::kDamage] > d2 ? hist[h::kDamage] : d2;
    }
  }

  // 12. A failed point keeps its pressure only.
  if (hist[h::kDamageLevel] >= 1.0 && (mode == 0 || mode == 1)) {
    for (int i = 0; i < 6; ++i) s[i] = 0.0;
    if (mode == 1) ++counter;
  }

  // 13. Stress and history.
  metal_store_stress_(s, p, stress);
  hist[h::kPlasticStrain] = eps_p;
  hist[h::kTemperature] = temperature;
  hist[h::kSoftening] = eps_s;
  hist[h::kSofteningLevel] = 1.0 - f_soft;
}

// Start-up of one point: temperature (0 becomes T_ref), size factor, yield
// scale and the current yield stress. mean_volume: the element's mean
// integration-point volume.
template <class Curve>
KESTROM_HD inline void init_mat_hss_point(const double* cmat, double* hist, double mean_volume,
                                          const Curve& curve) {
  namespace h = hss_hist;
  namespace c = hss_slot;
  const double t_ref = cmat[mat_slot::kReferenceTemperature];
  if (hist[h::kTemperature] == 0.0) hist[h::kTemperature] = t_ref;
  // A state whose yield stress an initial state gave keeps it; its size
  // factor and yield scale, when not given too, are the plain ones (a zero
  // scale would leave the point without strength).
  if (hist[h::kSizeFactor] == 0.0) {
    const double l_ref = cmat[c::kSofteningLength];
    hist[h::kSizeFactor] = l_ref != 0.0 ? cbrt(mean_volume) / l_ref : 1.0;
  }
  if (hist[h::kYield] == 0.0) {
    const double a = hss_detail::at(cmat, c::kA, c::kACurve, t_ref, curve);
    const double scale = hist[h::kYieldScale] == 0.0 ? 1.0 : hist[h::kYieldScale] / a;
    hist[h::kYieldScale] = scale;
    hist[h::kYield] = scale * a;
  } else if (hist[h::kYieldScale] == 0.0) {
    hist[h::kYieldScale] = 1.0;
  }
  hist[h::kDamageLimit] = 1e20;
}
