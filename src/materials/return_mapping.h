// Yield-surface checks and returns shared by the plasticity models: von Mises
// (plain, rate-dependent and Zerilli-Armstrong), generalised Tresca and
// Hosford. One integration point per call; the deviatoric trial stress
// (xx, yy, zz, xy, yz, zx, tensor shears) comes in and leaves on the surface.
// No state, no allocation; host-and-device, so the CPU models and the device
// kernels share them.
//
// A trial state is plastic only above 1.00001 times the yield stress. The
// iterative returns stop after a fixed number of iterations with their last
// estimate, so no state can hang a run.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"

inline constexpr double kYieldMargin = 1.00001;
inline constexpr int32_t kRateIterations = 100;
inline constexpr double kRateTolerance = 0.001;
inline constexpr double kSurfaceTolerance = 1e-5;
inline constexpr int32_t kTrescaIterations = 500;
inline constexpr int32_t kHosfordIterations = 4;

namespace return_detail {

KESTROM_HD inline double ipow(double x, int32_t m) {
  double r = 1.0;
  for (int32_t k = 0; k < m; ++k) r *= x;
  return r;
}

// 1/m as the single-precision quotient, as the Tresca and Hosford checks take it.
KESTROM_HD inline double inverse_exponent_single(int32_t m) {
  return static_cast<double>(1.0f / static_cast<float>(m));
}

// ((|d12|^m + |d23|^m + |d31|^m) / 2)^(1/m) of principal values.
KESTROM_HD inline double tresca_effective(const double* sp, int32_t m, double inv_m) {
  const double sum =
      ipow(fabs(sp[0] - sp[1]), m) + ipow(fabs(sp[1] - sp[2]), m) + ipow(fabs(sp[2] - sp[0]), m);
  return pow(0.5 * sum, inv_m);
}

// Hosford bracket B = (d12^m + d23^m + d31^m) / 2 with signed differences.
KESTROM_HD inline double hosford_bracket(const double* sp, int32_t m) {
  return 0.5 * (ipow(sp[0] - sp[1], m) + ipow(sp[1] - sp[2], m) + ipow(sp[2] - sp[0], m));
}

// x^(m-1) as x^m / x, 0 for x = 0.
KESTROM_HD inline double power_below(double x, int32_t m) {
  return x != 0.0 ? ipow(x, m) / x : 0.0;
}

// Secant ratio of the von Mises return: f / max(h, f/2), f/2 also for h NaN.
KESTROM_HD inline double secant_ratio(double f, double h) {
  const double floor = 0.5 * f;
  return f / (h > floor ? h : floor);
}

// Symmetric tensor sum_k sp[k] v_k v_k^T from principal values and unit
// vectors (vector k at 3k).
KESTROM_HD inline void rebuild(const double* sp, const double* v, double* s) {
  for (int i = 0; i < 6; ++i) s[i] = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double* e = v + 3 * k;
    s[kXX] += sp[k] * e[0] * e[0];
    s[kYY] += sp[k] * e[1] * e[1];
    s[kZZ] += sp[k] * e[2] * e[2];
    s[kXY] += sp[k] * e[0] * e[1];
    s[kYZ] += sp[k] * e[1] * e[2];
    s[kXZ] += sp[k] * e[0] * e[2];
  }
}

KESTROM_HD inline void scale6(double* s, double k) {
  for (int i = 0; i < 6; ++i) s[i] *= k;
}

// Flow direction of the generalised Tresca surface in principal space and
// its two scalars g = sqrt(2/3 u.u) and the return denominator.
KESTROM_HD inline void tresca_direction(const double* sp, double sigma_eff, int32_t m, double g_mod,
                                        double h_mod, double* u, double& g, double& denominator) {
  const double a = (sp[0] - sp[1]) / sigma_eff;
  const double b = (sp[1] - sp[2]) / sigma_eff;
  const double c = (sp[2] - sp[0]) / sigma_eff;
  const double w = 1.0 / (ipow(a, m) + ipow(b, m) + ipow(c, m));
  const double am = power_below(a, m), bm = power_below(b, m), cm = power_below(c, m);
  u[0] = (am - cm) * w;
  u[1] = (bm - am) * w;
  u[2] = (cm - bm) * w;
  const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  g = sqrt(2.0 / 3.0 * uu);
  denominator = 2.0 * g_mod * uu + h_mod * g;
}

}  // namespace return_detail

// ---------------------------------------------------------------------------
// von Mises
// ---------------------------------------------------------------------------

// Trial check: sigma_eff of the deviator s; plastic (flag 1) above
// 1.00001 sigma_y with the first estimate (sigma_eff - sigma_y) / (3G).
KESTROM_HD inline void vonmises_1_(double g_mod, double sigma_y, double& sigma_eff, const double* s,
                                   double& deps_est, int32_t& flag) {
  const double inv_3g = 1.0 / (3.0 * g_mod);  // off the chain of sigma_eff
  sigma_eff = eff_mises_(s);
  if (sigma_eff > kYieldMargin * sigma_y) {
    flag = 1;
    deps_est = (sigma_eff - sigma_y) * inv_3g;
  } else {
    flag = 0;
  }
}

// Radial return with the hardening secant: sigma_y0 the yield stress at eps_p,
// sigma_y1 at eps_p + deps_est. A softening secant steeper than the elastic
// slope is floored so the ratio stays at most 2.
KESTROM_HD inline void vonmises_2_(double sigma_y0, double sigma_y1, double& sigma_eff, double* s,
                                   double deps_est, double& eps_p, double& deps_p) {
  const double inv_eff = 1.0 / sigma_eff;  // does not wait for the secant
  const double d = sigma_eff - sigma_y0;
  const double ratio = return_detail::secant_ratio(d, sigma_y1 - sigma_y0 + d);
  deps_p = ratio * deps_est;
  eps_p += deps_p;
  const double k = (sigma_eff - ratio * d) * inv_eff;
  return_detail::scale6(s, k);
  sigma_eff *= k;
}

// Same routines under their second names.
KESTROM_HD inline void von_mises_1_(double g_mod, double sigma_y, double& sigma_eff,
                                    const double* s, double& deps_est, int32_t& flag) {
  vonmises_1_(g_mod, sigma_y, sigma_eff, s, deps_est, flag);
}
KESTROM_HD inline void von_mises_2_(double /*unused*/, double sigma_y0, double sigma_y1,
                                    double& sigma_eff, double* s, double deps_est, double& eps_p,
                                    double& deps_p) {
  vonmises_2_(sigma_y0, sigma_y1, sigma_eff, s, deps_est, eps_p, deps_p);
}

// Radial return with the yield stress raised by the plastic strain rate:
// multiplied by (1 + rate/eps0)^c when d_add = 0, else plus
// d_add (rate/eps0)^c. The rate is found by bracketing (at most `passes`
// iterations, 0.001 on the factor); rate holds the stored plastic strain rate
// on entry and the last bracket midpoint on return.
KESTROM_HD inline void vonmises_2_rate_(double g_mod, double sigma_y, double sigma_yh,
                                        double& sigma_eff, double* s, double& eps_p, double& deps_p,
                                        double c, double eps0, double d_add, double dt,
                                        double& rate, int32_t passes = kRateIterations) {
  const bool multiplicative = d_add == 0.0;
  auto factor = [&](double q) { return multiplicative ? pow(1.0 + q / eps0, c) : 1.0; };
  auto additive = [&](double q) { return d_add > 0.0 ? d_add * pow(q / eps0, c) : 0.0; };
  double e = factor(rate);
  if (sigma_y * e >= sigma_eff) {
    rate = 0.0;
    e = 1.0;
  }
  double lower = 0.0;
  double upper = (sigma_eff - sigma_y) / (3.0 * g_mod * dt);
  double f = 0.0, r = 0.0;
  deps_p = 0.0;
  for (int32_t i = 1; i <= passes; ++i) {
    const double y = sigma_y * e + additive(rate);
    if (y > sigma_eff) {
      upper = upper < rate ? upper : rate;
      rate = 0.9 * lower + 0.1 * upper;
      if (multiplicative) e = factor(rate);
      continue;
    }
    f = sigma_eff - y;
    r = return_detail::secant_ratio(f, (sigma_yh - sigma_y) * e + f);
    deps_p = f / (3.0 * g_mod) * r;
    const double q = deps_p / dt;
    if (q > rate) {
      lower = lower > rate ? lower : rate;
      upper = upper < q ? upper : q;
    } else if (q < rate) {
      lower = lower > q ? lower : q;
      upper = upper < rate ? upper : rate;
    }
    const double old = rate;
    rate = 0.5 * lower + 0.5 * upper;
    const double measure =
        multiplicative ? fabs(factor(q) / factor(old) - 1.0) : fabs(lower / upper - 1.0);
    e = factor(rate);
    if (measure <= kRateTolerance) break;
  }
  eps_p += deps_p;
  const double k = (sigma_eff - (r > 0.0 ? r : 0.0) * f) / sigma_eff;
  return_detail::scale6(s, k);
  sigma_eff *= k;
}

// Zerilli-Armstrong flow stress
//   c0 + c1 exp(-T (c3 - c4 L)) + c2 sqrt(eps) exp(-T (c5 - c6 L)) + c5_hard eps^n
// with L = ln(rate / rate0) above rate0, else 0.
struct ZerilliArmstrongConstants {
  double c0, c1, c2, c5_hard, n;
  double c3, c4;  // exponential pair of the c1 term
  double c5, c6;  // exponential pair of the c2 term
  double rate0;
};

// The flow stress is evaluated in two parts that the rate return reuses: the
// rate terms (the two exponentials at one rate, shared by the two flow
// stresses of a pass) and the strain terms (sqrt(eps) and eps^n, fixed for
// the plastic strain of the start over the whole return). The sum is
//   c0 + c1 e1 + c2 sqrt(eps) e2 + c5_hard eps^n
// in this order, in double precision.
template <bool Single>
struct ZaFlowParts;

// Double precision throughout.
template <>
struct ZaFlowParts<false> {
  const ZerilliArmstrongConstants& z;
  double temperature;
  KESTROM_HD ZaFlowParts(const ZerilliArmstrongConstants& constants, double t)
      : z(constants), temperature(t) {}
  struct Rate {
    double e1, e2;
  };
  struct Strain {
    double root, power;
  };
  KESTROM_HD static double rate_value(double r) { return r; }
  KESTROM_HD Rate rate(double r) const {
    const double ln_q = r / z.rate0 > 1.0 ? log(r / z.rate0) : 0.0;
    return {exp(-temperature * (z.c3 - z.c4 * ln_q)), exp(-temperature * (z.c5 - z.c6 * ln_q))};
  }
  KESTROM_HD Strain strain(double eps) const { return {sqrt(eps), pow(eps, z.n)}; }
  KESTROM_HD double sum(const Rate& r, const Strain& e) const {
    return z.c0 + z.c1 * r.e1 + z.c2 * e.root * r.e2 + z.c5_hard * e.power;
  }
};

// The rate, its logarithm, the two exponentials and the powers of the strain
// in single precision (the constants rounded once), the sum in double.
template <>
struct ZaFlowParts<true> {
  const ZerilliArmstrongConstants& z;
  float rate0, c3, c4, c5, c6, n, t;
  KESTROM_HD ZaFlowParts(const ZerilliArmstrongConstants& constants, double temperature)
      : z(constants),
        rate0(static_cast<float>(constants.rate0)),
        c3(static_cast<float>(constants.c3)),
        c4(static_cast<float>(constants.c4)),
        c5(static_cast<float>(constants.c5)),
        c6(static_cast<float>(constants.c6)),
        n(static_cast<float>(constants.n)),
        t(static_cast<float>(temperature)) {}
  struct Rate {
    float e1, e2;
  };
  struct Strain {
    float root, power;
  };
  KESTROM_HD static double rate_value(double r) {
    return static_cast<double>(static_cast<float>(r));
  }
  KESTROM_HD Rate rate(double r) const {
    const float q = static_cast<float>(r) / rate0;
    const float ln_q = q > 1.0f ? logf(q) : 0.0f;
    return {expf(-t * (c3 - c4 * ln_q)), expf(-t * (c5 - c6 * ln_q))};
  }
  KESTROM_HD Strain strain(double eps) const {
    const float x = static_cast<float>(eps);
    return {sqrtf(x), powf(x, n)};
  }
  KESTROM_HD double sum(const Rate& r, const Strain& e) const {
    return z.c0 + z.c1 * static_cast<double>(r.e1) + z.c2 * static_cast<double>(e.root * r.e2) +
           z.c5_hard * static_cast<double>(e.power);
  }
};

KESTROM_HD inline double za_flow_stress_(const ZerilliArmstrongConstants& z, double eps,
                                         double rate, double temperature) {
  const ZaFlowParts<false> f(z, temperature);
  return f.sum(f.rate(rate), f.strain(eps));
}

KESTROM_HD inline double za_flow_stress_single_(const ZerilliArmstrongConstants& z, double eps,
                                                double rate, double temperature) {
  const ZaFlowParts<true> f(z, temperature);
  return f.sum(f.rate(rate), f.strain(eps));
}

namespace return_detail {

// The rate return of vonmises_2_za_ in one arithmetic: Single steps a
// yielding pass to the midpoint of its bounds with single-precision rates.
template <bool Single>
KESTROM_HD inline double za_rate_return(double g_mod, double* s, double& sigma_eff,
                                        const ZerilliArmstrongConstants& z, double temperature,
                                        double& eps_p, double deps_est, double dt,
                                        double& deps_p) {
  using Flow = ZaFlowParts<Single>;
  const Flow flow(z, temperature);
  const typename Flow::Strain start = flow.strain(eps_p);
  double j = Flow::rate_value(deps_est / dt);
  double lower = 1e-20, upper = j, weight = 0.0;
  double current_est = deps_est;
  double m_last = 0.0, f_last = 0.0;
  bool reached = false;
  deps_p = deps_est;
  for (int32_t i = 1; i <= kRateIterations; ++i) {
    const typename Flow::Rate at_rate = flow.rate(j);
    const double v = flow.sum(at_rate, start);
    if (sigma_eff <= v) {
      upper = upper < j ? upper : j;
      j = Flow::rate_value(0.9 * lower + 0.1 * upper);
      continue;
    }
    const double f = sigma_eff - v;
    const double dstar = f / (3.0 * g_mod);
    const double h = flow.sum(at_rate, flow.strain(eps_p + current_est)) - v + f;
    const double m = secant_ratio(f, h);
    const double x = Flow::rate_value(dstar * m / dt);
    double next;
    if (j < x) {
      lower = lower > j ? lower : j;
      upper = upper < x ? upper : x;
      weight = 0.1;
      next = 0.1 * lower + 0.9 * upper;
    } else if (j > x) {
      lower = lower > x ? lower : x;
      upper = upper < j ? upper : j;
      weight = 0.9;
      next = 0.9 * lower + 0.09999999999999998 * upper;
    } else {
      next = weight * lower + (1.0 - weight) * upper;
    }
    if (Single) next = Flow::rate_value(0.5 * (lower + upper));
    deps_p = dt * next;
    current_est = deps_p;
    reached = true;
    m_last = m;
    f_last = f;
    if (fabs(x / j - 1.0) <= kRateTolerance) break;
    j = next;
  }
  eps_p += deps_p;
  const double reduction = reached ? (m_last > 0.0 ? m_last : 0.0) * f_last : 0.0;
  const double k = (sigma_eff - reduction) / sigma_eff;
  scale6(s, k);
  sigma_eff *= k;
  return reduction;
}

}  // namespace return_detail

// Rate-consistent return of the Zerilli-Armstrong flow stress: bracketing on
// the plastic strain rate from deps_est/dt (at most 100 iterations, 0.001 on
// the implied rate). Returns the reduction of the effective stress. With
// midpoint_single a yielding pass steps to the midpoint of its bounds and
// the rates and the rate terms of the flow stress are single precision
// (otherwise a 0.1 / 0.9 weighted mean in double precision).
KESTROM_HD inline double vonmises_2_za_(double g_mod, double* s, double& sigma_eff,
                                        const ZerilliArmstrongConstants& z, double temperature,
                                        double& eps_p, double deps_est, double dt, double& deps_p,
                                        bool midpoint_single = false) {
  return midpoint_single
             ? return_detail::za_rate_return<true>(g_mod, s, sigma_eff, z, temperature, eps_p,
                                                   deps_est, dt, deps_p)
             : return_detail::za_rate_return<false>(g_mod, s, sigma_eff, z, temperature, eps_p,
                                                    deps_est, dt, deps_p);
}

// ---------------------------------------------------------------------------
// Generalised Tresca with an integer exponent m (m = 2 is von Mises)
// ---------------------------------------------------------------------------

// Trial check; principal values out in the order largest, smallest, middle.
KESTROM_HD inline void tresca_1_(int32_t m, double g_mod, double sigma_y, double& sigma_eff,
                                 const double* s, double* principal, double& deps_est,
                                 int32_t& flag) {
  eigval_3x3_symm_(s, principal);
  sigma_eff =
      return_detail::tresca_effective(principal, m, return_detail::inverse_exponent_single(m));
  if (sigma_eff > kYieldMargin * sigma_y) {
    flag = 1;
    deps_est = (sigma_eff - sigma_y) / (3.0 * g_mod);
  } else {
    flag = 0;
  }
}

// Return along the fixed flow direction of the trial state with linear
// hardening h_mod, repeated until |sigma_eff/Y - 1| <= 1e-5 (at most 500
// times; the last estimate stands after that).
KESTROM_HD inline void tresca_2_(int32_t m, double g_mod, double sigma_y, double h_mod,
                                 double& sigma_eff, double* s, double* principal, double& eps_p,
                                 double& deps_p, int32_t& iterations) {
  using namespace return_detail;
  double v[9];
  eigvec_3x3_symm_(s, principal, v);
  double u[3], g, denominator;
  tresca_direction(principal, sigma_eff, m, g_mod, h_mod, u, g, denominator);
  const double inv_m = inverse_exponent_single(m);
  deps_p = 0.0;
  iterations = 0;
  double y = sigma_y;
  do {
    const double dl = (sigma_eff - y) / denominator;
    deps_p += g * dl;
    for (int k = 0; k < 3; ++k) principal[k] -= 2.0 * g_mod * dl * u[k];
    sigma_eff = tresca_effective(principal, m, inv_m);
    y = sigma_y + h_mod * deps_p;
    ++iterations;
  } while (fabs(sigma_eff / y - 1.0) > kSurfaceTolerance && iterations < kTrescaIterations);
  rebuild(principal, v, s);
  eps_p += deps_p;
}

// The same return with the yield stress multiplied by (1 + rate/eps0)^c and
// the rate found by bracketing (at most `passes` iterations, 0.001 on the
// factor).
KESTROM_HD inline void tresca_2_rate_(int32_t m, double g_mod, double sigma_y, double h_mod,
                                      double& sigma_eff, double* s, double* principal,
                                      double deps_est, double& eps_p, double c, double eps0,
                                      double dt, double& rate, double& deps_p, int32_t& iterations,
                                      int32_t passes = kRateIterations) {
  using namespace return_detail;
  auto factor = [&](double q) { return pow(1.0 + q / eps0, c); };
  double v[9];
  eigvec_3x3_symm_(s, principal, v);
  double u[3], g, denominator;
  tresca_direction(principal, sigma_eff, m, g_mod, h_mod, u, g, denominator);
  double e = factor(rate);
  if (sigma_y * e >= sigma_eff) {
    rate = 0.0;
    e = 1.0;
  }
  double lower = 0.0, upper = deps_est / dt, dl = 0.0;
  iterations = 0;
  for (int32_t i = 1; i <= passes; ++i) {
    iterations = i;
    const double over = sigma_eff - sigma_y * e;
    dl = (over > 0.0 ? over : 0.0) / denominator;
    const double q = g * dl / dt;
    if (q > rate) {
      lower = lower > rate ? lower : rate;
      upper = upper < q ? upper : q;
    } else if (q < rate) {
      lower = lower > q ? lower : q;
      upper = upper < rate ? upper : rate;
    }
    const double old = rate;
    rate = 0.5 * lower + 0.5 * upper;
    const double measure = fabs(factor(q) / factor(old) - 1.0);
    e = factor(rate);
    if (measure <= kRateTolerance) break;
  }
  for (int k = 0; k < 3; ++k) principal[k] -= 2.0 * g_mod * dl * u[k];
  sigma_eff = tresca_effective(principal, m, 1.0 / m);
  deps_p = g * dl;
  eps_p += deps_p;
  rebuild(principal, v, s);
}

// ---------------------------------------------------------------------------
// Hosford with an integer exponent m (signed differences)
// ---------------------------------------------------------------------------

KESTROM_HD inline void hosford_1_(double g_mod, int32_t m, double sigma_y, double& sigma_eff,
                                  double& bracket, const double* s, double* principal,
                                  double& deps_est, int32_t& flag) {
  eigval_3x3_symm_(s, principal);
  bracket = return_detail::hosford_bracket(principal, m);
  sigma_eff = pow(bracket, return_detail::inverse_exponent_single(m));
  if (sigma_eff > kYieldMargin * sigma_y) {
    flag = 1;
    deps_est = (sigma_eff - sigma_y) / (3.0 * g_mod);
  } else {
    flag = 0;
  }
}

// Return along the flow direction of the trial state with the hardening
// modulus (sigma_yh - sigma_y)/deps_est; the step is halved once the
// mismatch grows, and after 4 iterations a radial correction closes it.
KESTROM_HD inline void hosford_2_(double g_mod, int32_t m, double sigma_y, double sigma_yh,
                                  double& sigma_eff, double& bracket, double* s, double* principal,
                                  double deps_est, double& eps_p, double& deps_p) {
  using namespace return_detail;
  double v[9];
  eigvec_3x3_symm_(s, principal, v);
  const double inv_m = inverse_exponent_single(m);
  const double lead = pow(bracket, inv_m - 1.0) * 0.5;
  const double d12 = power_below(principal[0] - principal[1], m);
  const double d23 = power_below(principal[1] - principal[2], m);
  const double d31 = power_below(principal[2] - principal[0], m);
  const double u[3] = {lead * (d12 - d31), lead * (d23 - d12), lead * (d31 - d23)};
  const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  const double g = sqrt(2.0 / 3.0 * uu);
  const double h_mod = (sigma_yh - sigma_y) / deps_est;
  const double denominator = 2.0 * g_mod * uu + h_mod * g;
  deps_p = 0.0;
  double relax = 1.0, previous = 0.0, y = sigma_y;
  bool converged = false;
  for (int32_t i = 1; i <= kHosfordIterations; ++i) {
    const double dl = relax * (sigma_eff - y) / denominator;
    deps_p += g * dl;
    for (int k = 0; k < 3; ++k) principal[k] -= 2.0 * g_mod * dl * u[k];
    bracket = hosford_bracket(principal, m);
    sigma_eff = pow(bracket, inv_m);
    y = sigma_y + h_mod * deps_p;
    const double mismatch = fabs(sigma_eff / y - 1.0);
    if (mismatch <= kSurfaceTolerance) {
      converged = true;
      break;
    }
    if (i > 1 && mismatch > previous) relax = 0.5;
    previous = mismatch;
  }
  if (!converged) {
    const double d = (sigma_eff - y) / (h_mod + 3.0 * g_mod);
    deps_p += d;
    const double k = 1.0 - 3.0 * g_mod * d / sigma_eff;
    for (int j = 0; j < 3; ++j) principal[j] *= k;
    bracket = hosford_bracket(principal, m);
    sigma_eff = pow(bracket, inv_m);
  }
  rebuild(principal, v, s);
  eps_p += deps_p;
}

// ---------------------------------------------------------------------------
// Rotation of a symmetric tensor
// ---------------------------------------------------------------------------

// To the axes given by the columns (flag 1) or the rows (other flags) of the
// 3x3 matrix q, the new zz component from the invariance of the trace.
KESTROM_HD inline void transform_tensor2b_(const double* s, const double* q, double* result,
                                           int32_t flag) {
  transform_tensor2_(s, q, result, flag);
}
