// Laws of the rebar during the run: the elastic-plastic truss with rate,
// damage and necking, its stable steps, the hinge moment, the bond-slip law
// and the rebar contact penalty. Pure functions on plain values, shared by
// the per-cycle passes, the benchmark and the tests.
#pragma once

#include <cmath>
#include <cstdint>

#include "connectors/rebar/rebar_power.h"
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
  return rate_power(1.0 + rate / eps0, c);
}

// Step used by the rate iteration and the stored plastic rate.
KESTROM_HD inline double guarded_step(double dt) {
  return dt < kTinyStep ? kTinyStep : dt;
}

// a where m holds, else b: for one return (M bool) or lane by lane (M the
// comparison flags of a vector of doubles, or of several).
template <class M, class R>
KESTROM_HD KESTROM_INLINE inline R rate_select(M m, R a, R b) {
  return m ? a : b;
}

// Where the rate factor's ratio q = (a / b)^c, of the factor at the base a
// over the one at the base b (fb: the rounded b^c), is settled,
// |q - 1| <= kRateTolerance, or not, by bounds on log(a / b) with a wide
// margin, so that the rounded powers would decide it alike: one and zero
// (never both); neither when too close to call, or for bases, exponents or
// powers out of range. R is double (M bool) or a vector of doubles (M its
// comparison flags).
template <class R, class M>
KESTROM_HD KESTROM_INLINE inline void rate_ratio_bounds(R a, R b, R c, R fb, M& one, M& zero) {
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
  const M valid = (a > 0.0) & (b > 0.0) & (a <= kFinite) & (b <= kFinite) & (fb >= kLowPower) &
                  (fb <= kHighPower);
  // log(rho) lies in [(rho - 1) / rho, rho - 1] for rho = a / b > 0, so
  // c log(rho) between p / a and p / b with p = c (a - b); the bounds are
  // compared as p against the thresholds times a or b.
  const R p = c * (a - b);
  const M negative = c < 0.0;
  // Of the lower and the upper bound.
  const R below = rate_select(negative, b, a), above = rate_select(negative, a, b);
  one = valid & (p >= kLogBelow * kInner * below) & (p <= kLogAbove * kInner * above);
  zero = valid & (one == 0) & ((p < kLogBelow * kOuter * above) | (p > kLogAbove * kOuter * below));
}

// 1 or 0 when the bounds settle the ratio or not, -1 when they cannot tell.
KESTROM_HD inline int rate_ratio_settled(double a, double b, double c, double fb) {
  bool one = false, zero = false;
  rate_ratio_bounds(a, b, c, fb, one, zero);
  return one ? 1 : zero ? 0 : -1;
}

// The bracketing of the plastic strain rate of a return from |trial| above
// the yield stress sy (sy2: the curve one elastic overshoot further), one
// pass at a time. A pass is made in two halves around the powers it wants:
// rate_pass_begin finds the next rate and its base, and the base whose power
// decides the stop where bounds on the factor's ratio do not (near the
// tolerance); the caller then takes the powers and decides the stop. Both
// sides of each choice are computed and one picked, so that the same
// operations run on one return (R double, M bool) or on several side by
// side in vector lanes (R a vector of doubles, M its comparison flags).
template <class R, class M>
struct RatePass {
  R trial_abs, sy, young, c, eps0, step;
  R per_eps0, per_step;  // 1 / eps0 and 1 / step, once per return
  R delta1, rise_slope;  // the curve's rise over E delta1
  // f = base^c is the factor at the rate r.
  R r, f, base, lo, hi;
  R dep;        // the last increment computed
  R stop_base;  // of the power the stop wants (neither one nor zero)
  M too_high;   // the pass begun found the rate too high: it only lowers it
  M one, zero;  // the bounds' verdicts on the stop
};

template <class R, class M>
KESTROM_HD KESTROM_INLINE inline void rate_pass_begin(RatePass<R, M>& s) {
  // The rate is too high where the factor lifts the yield stress above the
  // trial: the upper bound comes down to it and the rate goes a tenth of
  // the way up from the lower bound.
  s.too_high = s.trial_abs < s.f * s.sy;
  const R hi_high = rate_select(s.r < s.hi, s.r, s.hi);
  const R r_high = power_fma(s.lo, 0.9, 0.1 * hi_high);
  // Else the return at the factor f. The curve's rise sy2 - sy spans the
  // rate-free overshoot delta1; the return at the rate factor overshoots
  // only x / E, so the rise is taken over that (the same secant slope): the
  // stress then stays on f times the curve at the new plastic strain
  // instead of above it.
  const R x = s.trial_abs - s.f * s.sy;
  const R secant = x * s.rise_slope;
  const R rise = rate_select(s.delta1 > 0.0, secant, R{});
  const R dep = x * x / (s.young * power_fma(s.f, rise, x));
  const R rn = dep * s.per_step;
  const M up = rn > s.r, down = rn < s.r;
  const R lo_up = rate_select(s.lo > s.r, s.lo, s.r), hi_up = rate_select(s.hi < rn, s.hi, rn);
  const R lo_down = rate_select(s.lo > rn, s.lo, rn);
  const R hi_down = rate_select(s.hi < s.r, s.hi, s.r);
  const R lo = rate_select(up, lo_up, rate_select(down, lo_down, s.lo));
  const R hi = rate_select(up, hi_up, rate_select(down, hi_down, s.hi));
  const R stop_base = power_fma(rn, s.per_eps0, 1.0);
  M one = s.too_high, zero = s.too_high;
  rate_ratio_bounds(stop_base, s.base, s.c, s.f, one, zero);
  // The next rate, wanted only when the iteration goes on.
  const R r_on = 0.5 * (lo + hi);
  s.one = rate_select(s.too_high, M{}, one);
  s.zero = rate_select(s.too_high, s.too_high, zero);
  s.stop_base = stop_base;
  s.dep = rate_select(s.too_high, s.dep, dep);
  s.lo = rate_select(s.too_high, s.lo, lo);
  s.hi = rate_select(s.too_high, hi_high, hi);
  s.r = rate_select(s.too_high, r_high, r_on);
  s.base = power_fma(s.r, s.per_eps0, 1.0);
}

// The stop of the pass begun, with stop_power the power of its stop_base
// where the bounds do not tell.
template <class R, class M>
KESTROM_HD KESTROM_INLINE inline M rate_pass_stops(const RatePass<R, M>& s, R stop_power) {
  const R q = stop_power / s.f - 1.0;
  const M close = (q <= kRateTolerance) & (q >= -kRateTolerance);
  return s.one | ((s.zero == 0) & close);
}

// One return's bracketing, pass by pass.
struct RateReturn : RatePass<double, bool> {
  int passes;

  KESTROM_HD RateReturn() {}
  KESTROM_HD RateReturn(double trial_abs_, double sy_, double sy2, double young_, double dt,
                        double c_, double eps0_) {
    trial_abs = trial_abs_, sy = sy_, young = young_, c = c_, eps0 = eps0_;
    delta1 = (trial_abs - sy) / young;
    step = guarded_step(dt);
    per_eps0 = 1.0 / eps0, per_step = 1.0 / step;
    rise_slope = (sy2 - sy) / (young * delta1);
    r = 0.0, f = 1.0, base = 1.0, lo = 0.0;
    hi = delta1 / (dt > kTinyStep ? dt : kTinyStep);
    dep = 0.0;
    stop_base = 1.0;
    too_high = one = zero = false;
    passes = 0;
  }

  // One pass; true when the iteration has ended.
  KESTROM_HD bool pass() {
    ++passes;
    rate_pass_begin(*this);
    const bool wanted = !one && !zero;
    if (rate_pass_stops<double, bool>(*this, wanted ? rate_power(stop_base, c) : 1.0) ||
        passes >= kRatePasses)
      return true;
    f = rate_power(base, c);
    return false;
  }
};

// The returns ret[0..count) to their ends (dep and passes), several side by
// side in vector lanes where the processor has them. Host only.
void rate_returns(RateReturn* ret, int count);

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

// Stable steps of a bar of mass m, area a, length l and diameter d, for R
// double or a vector of doubles (bars side by side, each lane the double
// form's bits).
template <class R>
struct TrussStepsOf {
  R axial{}, bending{};
};
using TrussSteps = TrussStepsOf<double>;
template <class R>
KESTROM_HD inline TrussStepsOf<R> truss_steps(R mass, R area, R length, R d, R young) {
  const R s = sqrt(mass / (area * length) / young);
  const R h = R(1.3) * length;
  TrussStepsOf<R> t;
  t.axial = length * s;
  t.bending = h * h / d *
              sqrt((R(12.0) * d * d + R(16.0) * h * h) / (R(9.0) * d * d + R(48.0) * h * h)) * s;
  return t;
}

// Added mass on each end node that brings a bar of step dt up to dt_min
// (none where dt is not below dt_min).
template <class R>
KESTROM_HD inline R scaled_mass(R mass, R dt, R dt_min) {
  const R r = dt_min / dt;
  return lane_select(dt < dt_min, (r * r - R(1.0)) * mass / R(2.0), R(0.0));
}

// ---- Hinge -------------------------------------------------------------------------------

struct HingeResult {
  double force_a[3] = {0, 0, 0}, force_b[3] = {0, 0, 0}, force_c[3] = {0, 0, 0};
  double plastic_angle = 0.0, moment = 0.0, plastic_rotation = 0.0, plastic_work = 0.0,
         elastic = 0.0;
};

// The hinge's values for R double or a vector of doubles (several hinges
// side by side, each lane the double form's bits).
template <class R>
struct HingeValues {
  R force_a[3], force_b[3], force_c[3];
  R plastic_angle, moment, plastic_rotation, plastic_work, elastic;
};

// |v| into the result and v divided by it unless it is 0 (then v is left as
// it is): normalize_'s operations on every lane.
template <class R>
KESTROM_HD KESTROM_INLINE inline R hinge_normalize(R* v) {
  const R length = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  const R inverse = R(1.0) / length;
  const auto nonzero = length != R(0.0);
  for (int i = 0; i < 3; ++i) v[i] = lane_select(nonzero, v[i] * inverse, v[i]);
  return length;
}

// c = a x b, as cross_.
template <class R>
KESTROM_HD KESTROM_INLINE inline void hinge_cross(const R* a, const R* b, R* c) {
  const R x = a[1] * b[2] - a[2] * b[1];
  const R y = a[2] * b[0] - a[0] * b[2];
  const R z = a[0] * b[1] - a[1] * b[0];
  c[0] = x, c[1] = y, c[2] = z;
}

// Moment of the kink at c between neighbours a and b (positions xa, xb, xc)
// against the plastic angle tp, elastic-perfectly plastic in curvature;
// both sides of each choice are computed and one picked, so that hinges
// run alone or side by side in lanes alike.
template <class R>
KESTROM_HD KESTROM_INLINE inline void hinge_values(const R* xa, const R* xb, const R* xc, R young,
                                                   R yield, R d, R tp, HingeValues<R>& h) {
  constexpr double kHingePi = 3.141592653589793;
  R u[3], w[3];
  for (int i = 0; i < 3; ++i) u[i] = xa[i] - xc[i], w[i] = xb[i] - xc[i];
  const R la = hinge_normalize(u);
  const R lb = hinge_normalize(w);
  const R ls = la + lb;
  R n[3];
  hinge_cross(u, w, n);
  const R s = hinge_normalize(n);
  R theta = asin(lane_select(s < R(1.0), s, R(1.0)));
  theta = lane_select(u[0] * w[0] + u[1] * w[1] + u[2] * w[2] > R(0.0), R(kHingePi) - theta, theta);
  const R kappa_free = R(2.0) * (theta - tp) / ls;
  const R kmax = R(2.0) * yield / (d * young);
  const auto beyond = fabs(kappa_free) > kmax;
  const R kappa_cap = lane_select(kappa_free > R(0.0), kmax, -kmax);
  const R tp2 = theta - kappa_cap * ls / R(2.0);
  const R kappa = lane_select(beyond, kappa_cap, kappa_free);
  h.plastic_rotation = lane_select(beyond, fabs(tp - tp2), R(0.0));
  h.plastic_angle = lane_select(beyond, tp2, tp);
  const R m = kappa * young * R(kHingePi) * d * d * d * d / R(64.0);
  h.moment = m;
  R ta[3], tb[3];
  hinge_cross(n, u, ta);
  hinge_normalize(ta);
  hinge_cross(w, n, tb);
  hinge_normalize(tb);
  for (int i = 0; i < 3; ++i) {
    h.force_a[i] = -ta[i] * m / la;
    h.force_b[i] = -tb[i] * m / lb;
    h.force_c[i] = ta[i] * m / la + tb[i] * m / lb;
  }
  h.elastic = R(0.5) * fabs(m) * fabs(h.plastic_angle - theta);
  h.plastic_work = fabs(m) * h.plastic_rotation;
}

KESTROM_HD inline HingeResult hinge(const double* xa, const double* xb, const double* xc,
                                    double young, double yield, double d, double tp) {
  HingeValues<double> v;
  hinge_values(xa, xb, xc, young, yield, d, tp, v);
  HingeResult h;
  for (int i = 0; i < 3; ++i)
    h.force_a[i] = v.force_a[i], h.force_b[i] = v.force_b[i], h.force_c[i] = v.force_c[i];
  h.plastic_angle = v.plastic_angle, h.moment = v.moment;
  h.plastic_rotation = v.plastic_rotation, h.plastic_work = v.plastic_work;
  h.elastic = v.elastic;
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
