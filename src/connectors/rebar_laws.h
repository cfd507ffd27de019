// Laws of the rebar during the run: the elastic-plastic truss with rate,
// damage and necking, its stable steps, the hinge moment, the bond-slip law
// and the rebar contact penalty. Pure functions on plain values, shared by
// the per-cycle passes, the benchmark and the tests.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"  // KESTROM_HD, dot_, cross_, normalize_

namespace rebar_law {

inline constexpr double kPi = 3.141592653;  // section diameter from the area
inline constexpr double kHalfPi = 1.57075;  // half the lateral surface per length and diameter
inline constexpr int kRatePasses = 100;
inline constexpr double kRateTolerance = 1e-4;
inline constexpr double kTinyStep = 1e-20;

// ---- Truss -------------------------------------------------------------------------------

struct TrussMaterial {
  double young = 0.0, wc = 0.0, rate_c = 0.0, rate_eps0 = 0.0, necking = 1e20, neck_factor = 0.0,
         length0 = 0.0, diameter0 = 0.0;
};

struct TrussState {
  double sigma = 0.0, eps_p = 0.0, damage = 0.0;
};

KESTROM_HD inline double rate_factor(double rate, double c, double eps0) {
  return pow(1.0 + rate / eps0, c);
}

// Step used by the rate iteration and the stored plastic rate.
KESTROM_HD inline double guarded_step(double dt) {
  return dt < kTinyStep ? kTinyStep : dt;
}

// Whether the rate factor's ratio q = (a / b)^c, of the factor at the base
// a over the one at the base b (fb: the rounded b^c), is settled,
// |q - 1| <= kRateTolerance: 1 or 0 when bounds on log(a / b) decide it
// with a wide margin, so that the rounded powers would decide it alike; -1
// when too close to call, or for bases, exponents or powers out of range.
KESTROM_HD inline int rate_ratio_settled(double a, double b, double c, double fb) {
  // log(1 -+ tolerance), and the margins that cover the rounding of the
  // powers and their quotient many times over.
  constexpr double kLogBelow = -1.0000500033335834e-4, kLogAbove = 9.999500033330834e-05;
  constexpr double kInner = 1.0 - 1e-8, kOuter = 1.0 + 1e-8, kFinite = 1.7976931348623157e308;
  // With fb at least twice the smallest normal and at most half the largest
  // value, a^c within the tolerance band is a normal, finite power rounded
  // like fb, and one outside it rounds outside it too (to 0, a subnormal or
  // infinity included); beyond, the powers' overflow and underflow, not the
  // bounds, decide.
  constexpr double kLowPower = 4.4501477170144028e-308, kHighPower = 8.9884656743115795e307;
  if (!(a > 0.0 && b > 0.0 && a <= kFinite && b <= kFinite)) return -1;
  if (!(fb >= kLowPower && fb <= kHighPower)) return -1;
  // log(rho) lies in [(rho - 1) / rho, rho - 1] for rho = a / b > 0, so
  // c log(rho) between p / a and p / b with p = c (a - b); the bounds are
  // compared as p against the thresholds times a or b.
  const double p = c * (a - b);
  const double below = c < 0.0 ? b : a, above = c < 0.0 ? a : b;  // of the lower, upper bound
  if (p >= kLogBelow * kInner * below && p <= kLogAbove * kInner * above) return 1;
  if (p < kLogBelow * kOuter * above || p > kLogAbove * kOuter * below) return 0;
  return -1;
}

// The bracketing of the plastic strain rate of a return from |trial| above
// the yield stress sy (sy2: the curve one elastic overshoot further), one
// pass at a time, so that independent returns can take their passes side by
// side. Each pass takes one power, the factor at the next rate; the factor
// at the return's own rate is only wanted to stop, which bounds on its ratio
// decide but near the tolerance.
struct RateReturn {
  double trial_abs, sy, young, c, eps0, step;
  double delta1, young_delta1, rise_curve;
  // f = base^c is the factor at the rate r.
  double r, f, base, lo, hi;
  // The last power taken for the stop, by its base (NaN, equal to no base,
  // before the first: a negative rate0 makes any base, -1 included).
  double stop_base, stop_power;
  double dep;  // the last increment computed
  int passes;

  // Left unset, so that lanes kept for returns cost nothing until used.
  KESTROM_HD RateReturn() {}
  KESTROM_HD RateReturn(double trial_abs_, double sy_, double sy2, double young_, double dt,
                        double c_, double eps0_)
      : trial_abs(trial_abs_), sy(sy_), young(young_), c(c_), eps0(eps0_) {
    delta1 = (trial_abs - sy) / young;
    step = guarded_step(dt);
    young_delta1 = young * delta1;
    rise_curve = sy2 - sy;
    r = 0.0, f = 1.0, base = 1.0, lo = 0.0;
    hi = delta1 / (dt > kTinyStep ? dt : kTinyStep);
    stop_base = NAN, stop_power = 0.0;
    dep = 0.0;
    passes = 0;
  }

  // One pass; true when the iteration has ended.
  KESTROM_HD bool pass() {
    ++passes;
    if (trial_abs < f * sy) {
      hi = r < hi ? r : hi;
      r = 0.9 * lo + 0.1 * hi;
      base = 1.0 + r / eps0;
      f = pow(base, c);
      return passes >= kRatePasses;
    }
    const double x = trial_abs - f * sy;
    // The curve's rise sy2 - sy spans the rate-free overshoot delta1; the
    // return at the rate factor overshoots only x / E, so the rise is taken
    // over that (the same secant slope): the stress then stays on f times
    // the curve at the new plastic strain instead of above it.
    const double rise = delta1 > 0.0 ? rise_curve * x / young_delta1 : 0.0;
    dep = x * x / (young * (f * rise + x));
    const double rn = dep / step;
    if (rn > r) {
      lo = lo > r ? lo : r;
      hi = hi < rn ? hi : rn;
    } else if (rn < r) {
      lo = lo > rn ? lo : rn;
      hi = hi < r ? hi : r;
    }
    const double rn_base = 1.0 + rn / eps0;
    int settled = rate_ratio_settled(rn_base, base, c, f);
    if (settled < 0) {
      if (rn_base != stop_base) stop_base = rn_base, stop_power = pow(rn_base, c);
      settled = fabs(stop_power / f - 1.0) <= kRateTolerance ? 1 : 0;
    }
    // The next rate and its factor are only wanted when the iteration goes on.
    if (settled || passes >= kRatePasses) return true;
    r = 0.5 * (lo + hi);
    base = 1.0 + r / eps0;
    f = base == stop_base ? stop_power : pow(base, c);
    return false;
  }
};

KESTROM_HD inline bool rate_free(double c, double eps0) {
  return c == 0.0 || eps0 == 0.0;
}

// Plastic strain increment of a return from |trial| above the yield stress
// sy, with the rate factor found by bracketing the plastic strain rate.
KESTROM_HD inline double plastic_increment(double trial_abs, double sy, double sy2, double young,
                                           double dt, double c, double eps0) {
  if (rate_free(c, eps0)) {
    const double x = trial_abs - sy;
    return x * x / (young * (sy2 - sy + x));
  }
  RateReturn ret(trial_abs, sy, sy2, young, dt, c, eps0);
  while (!ret.pass()) {
  }
  return ret.dep;
}

// Stress after the plastic return, towards zero from the trial stress.
KESTROM_HD inline double returned_stress(double trial, double young, double dep) {
  return trial <= 0.0 ? trial + young * dep : trial - young * dep;
}

// Damage growth of a plastic increment: tension only, with the neck's work
// spread over the bar once the necking strain is passed.
KESTROM_HD inline double damage_increment(const TrussMaterial& m, double sigma, double eps_p,
                                          double dep) {
  if (m.wc == 0.0 || sigma <= 0.0 || dep == 0.0) return 0.0;
  const double base = sigma * dep / m.wc;
  if (eps_p < m.necking || m.neck_factor == 0.0) return base;
  return m.length0 / (m.neck_factor * m.diameter0) * base;
}

// Stable steps of a bar of mass m, area a, length l and diameter d.
struct TrussSteps {
  double axial = 0.0, bending = 0.0;
};
KESTROM_HD inline TrussSteps truss_steps(double mass, double area, double length, double d,
                                         double young) {
  const double s = sqrt(mass / (area * length) / young);
  const double h = 1.3 * length;
  TrussSteps t;
  t.axial = length * s;
  t.bending = h * h / d * sqrt((12.0 * d * d + 16.0 * h * h) / (9.0 * d * d + 48.0 * h * h)) * s;
  return t;
}

// Added mass on each end node that brings a bar of step dt up to dt_min.
KESTROM_HD inline double scaled_mass(double mass, double dt, double dt_min) {
  if (!(dt < dt_min)) return 0.0;
  const double r = dt_min / dt;
  return (r * r - 1.0) * mass / 2.0;
}

// ---- Hinge -------------------------------------------------------------------------------

struct HingeResult {
  double force_a[3] = {0, 0, 0}, force_b[3] = {0, 0, 0}, force_c[3] = {0, 0, 0};
  double plastic_angle = 0.0, moment = 0.0, plastic_rotation = 0.0, plastic_work = 0.0,
         elastic = 0.0;
};

// Moment of the kink at c between neighbours a and b (positions xa, xb, xc)
// against the plastic angle tp, elastic-perfectly plastic in curvature.
KESTROM_HD inline HingeResult hinge(const double* xa, const double* xb, const double* xc,
                                    double young, double yield, double d, double tp) {
  HingeResult h;
  double u[3] = {xa[0] - xc[0], xa[1] - xc[1], xa[2] - xc[2]};
  double w[3] = {xb[0] - xc[0], xb[1] - xc[1], xb[2] - xc[2]};
  double la = 0.0, lb = 0.0, s = 0.0;
  normalize_(u, la);
  normalize_(w, lb);
  const double ls = la + lb;
  double n[3];
  cross_(u, w, n);
  normalize_(n, s);
  double theta = asin(s < 1.0 ? s : 1.0);
  if (dot_(u, w) > 0.0) theta = 3.141592653589793 - theta;
  double kappa = 2.0 * (theta - tp) / ls;
  const double kmax = 2.0 * yield / (d * young);
  h.plastic_angle = tp;
  if (fabs(kappa) > kmax) {
    kappa = kappa > 0.0 ? kmax : -kmax;
    const double tp2 = theta - kappa * ls / 2.0;
    h.plastic_rotation = fabs(tp - tp2);
    h.plastic_angle = tp2;
  }
  const double m = kappa * young * 3.141592653589793 * d * d * d * d / 64.0;
  h.moment = m;
  double ta[3], tb[3], len = 0.0;
  cross_(n, u, ta);
  normalize_(ta, len);
  cross_(w, n, tb);
  normalize_(tb, len);
  for (int i = 0; i < 3; ++i) {
    h.force_a[i] = -ta[i] * m / la;
    h.force_b[i] = -tb[i] * m / lb;
    h.force_c[i] = ta[i] * m / la + tb[i] * m / lb;
  }
  h.elastic = 0.5 * fabs(m) * fabs(h.plastic_angle - theta);
  h.plastic_work = fabs(m) * h.plastic_rotation;
  return h;
}

// ---- Bond slip ---------------------------------------------------------------------------

struct BondResult {
  double slip = 0.0;    // slip measure after the law
  double stress = 0.0;  // bond stress |tau_b|
  double force = 0.0;   // bond force tau_b A along the axis
  double dissipated = 0.0;
};

// Sliding law at slip measure l: elastic up to 0.01 sqrt(A), then capped at
// the bond strength, the excess slip dissipated.
KESTROM_HD inline BondResult sliding_law(double l, double area, double strength) {
  BondResult b;
  const double range = 0.01 * sqrt(area);
  double tau = l / range * strength;
  if (fabs(tau) > strength) {
    const double f = strength / fabs(tau);
    b.dissipated = (1.0 - f) * fabs(l) * area * strength;
    tau *= f;
    l *= f;
  }
  b.slip = l;
  b.stress = fabs(tau);
  b.force = tau * area;
  return b;
}

// Start of the slip measure when the bond first fails under axial force fa.
KESTROM_HD inline double first_slip(double fa, double area) {
  return -(fa >= 0.0 ? 1.0 : -1.0) * 0.01 * sqrt(area);
}

// ---- Contact -----------------------------------------------------------------------------

// Penalty stiffness of a rebar node of effective mass me at step dt, capped.
KESTROM_HD inline double contact_stiffness(double me, double dt, double cap) {
  const double dt2 = dt < 1e-20 ? 1e-40 : dt * dt;
  const double k = 0.1 * me / dt2;
  return k < cap ? k : cap;
}

}  // namespace rebar_law
