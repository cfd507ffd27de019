// Laws of the curve dampers: pure functions on plain values, shared by the
// per-cycle pass, the anchor set-up, the benchmark and the tests.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"  // KESTROM_HD, dot_, cross_, normalize_

namespace damper_law {

// Start values of the couple sums of a side: an anchor whose nodes all lie
// on one side of the moment axis still gets finite couple forces.
inline constexpr double kCoupleStart = 1e-20;
inline constexpr double kDegreesPerRadian = 57.29577951308232;

// ---- Anchor weights -------------------------------------------------------------------

// Sums over the anchor nodes of their in-plane coordinates s, t.
struct PlaneSums {
  double ss = 0.0, tt = 0.0, st = 0.0, s = 0.0, t = 0.0;
};

// Coefficients of the linear weight function w = 1 + N s + M t whose
// weighted in-plane centre is zero; N = M = 0 (equal weights) when the
// nodes lie nearly in a line (det below 1e-4 of the larger square sum).
KESTROM_HD inline void linear_weight_coefficients(const PlaneSums& p, double& N, double& M) {
  const double det = p.ss * p.tt - p.st * p.st;
  const double larger = p.ss > p.tt ? p.ss : p.tt;
  N = M = 0.0;
  if (det > 1e-4 * larger) {
    N = -(p.tt * p.s - p.st * p.t) / det;
    M = -(p.ss * p.t - p.s * p.st) / det;
  }
}

// ---- Kinematics -------------------------------------------------------------------------

// Deformation of the master anchor against the slave anchor: axial
// displacement (compression positive), lateral displacement and its unit
// direction, bending angle in degrees and the unit bending axis.
struct Kinematics {
  double axial = 0.0, lateral = 0.0, angle = 0.0;
  double lateral_dir[3] = {0.0, 0.0, 0.0};
  double bend_axis[3] = {0.0, 0.0, 0.0};
};

KESTROM_HD inline Kinematics kinematics(const double* r, const double* r0, const double* es,
                                        const double* em) {
  Kinematics k;
  const double u[3] = {r[0] - r0[0], r[1] - r0[1], r[2] - r0[2]};
  const double a = dot_(u, em);
  k.axial = 0.0 - a;  // +0 without motion
  for (int c = 0; c < 3; ++c) k.lateral_dir[c] = u[c] - a * em[c];
  normalize_(k.lateral_dir, k.lateral);
  cross_(es, em, k.bend_axis);
  double sine = 0.0;
  normalize_(k.bend_axis, sine);
  k.angle = asin(sine < 1.0 ? sine : 1.0) * kDegreesPerRadian;
  return k;
}

// Rate of a deformation over the step; 0 without a step.
KESTROM_HD inline double rate(double current, double previous, double dt) {
  return dt > 0.0 ? (current - previous) / dt : 0.0;
}

// ---- Factors ------------------------------------------------------------------------------

// What governs the axial factor at axial rate va and displacement da.
enum AxialRule : int32_t {
  kAxialFull = 0,       // no motion: the curve value itself
  kAxialUnloading = 1,  // the deformation decreases: 1 - c
  kAxialVelocity = 2,   // the deformation grows: the velocity curve D(|va|), if given
};
KESTROM_HD inline int32_t axial_rule(double va, double da) {
  if (va < 0.0) return da > 0.0 ? kAxialUnloading : kAxialVelocity;
  if (va > 0.0) return da < 0.0 ? kAxialUnloading : kAxialVelocity;
  return kAxialFull;
}
// The axial factor; `velocity_factor` is D(|va|) and counts only with a curve D.
KESTROM_HD inline double axial_factor(int32_t rule, double c, bool has_velocity_curve,
                                      double velocity_factor) {
  if (rule == kAxialUnloading) return 1.0 - c;
  if (rule == kAxialVelocity && has_velocity_curve) return velocity_factor;
  return 1.0;
}
// Lateral and bending factor: 1 - c while the deformation decreases.
KESTROM_HD inline double unloading_factor(double rate, double c) {
  return rate < 0.0 ? 1.0 - c : 1.0;
}

// Factor and effective force of a component after the rate limit.
struct Limited {
  double factor = 1.0, force = 0.0;
};
// With k != 0 the change of the effective force per cycle is bounded by
// |k v dt|: when the unbounded change exceeds it the force becomes the
// previous effective force plus k v dt, expressed as a factor of the curve
// value. At a curve value of 0 the bounded force is used directly and the
// factor stays as it was.
// `previous` is the effective force of the last cycle.
KESTROM_HD inline Limited rate_limited_from(double factor, double value, double previous, double k,
                                            double v, double dt) {
  Limited l{factor, factor * value};
  if (k == 0.0) return l;
  const double change = k * v * dt;
  if (fabs(change) < fabs(l.force - previous)) {
    const double bounded = previous + change;
    if (value != 0.0) {
      l.factor = bounded / value;
      l.force = l.factor * value;
    } else {
      l.force = bounded;
    }
  }
  return l;
}
// The same with the last effective force given as its factor and curve value.
KESTROM_HD inline Limited rate_limited(double factor, double value, double previous_factor,
                                       double previous_value, double k, double v, double dt) {
  return rate_limited_from(factor, value, previous_factor * previous_value, k, v, dt);
}

// One component's factor, rate, previous and current curve values.
struct Component {
  double factor = 1.0, rate = 0.0, previous = 0.0, value = 0.0;
};
// Energy dissipated in the step by the force reductions of the three
// components (trapezoidal in the curve values).
KESTROM_HD inline double dissipated(const Component& axial, const Component& lateral,
                                    const Component& bending, double dt) {
  double e = 0.0;
  if (axial.factor != 1.0)
    e += fabs(1.0 - axial.factor) * fabs(axial.rate) * fabs(axial.previous + axial.value) * dt;
  if (lateral.factor < 1.0)
    e += (1.0 - lateral.factor) * fabs(lateral.rate) * fabs(lateral.previous + lateral.value) * dt;
  if (bending.factor < 1.0)
    e += (1.0 - bending.factor) * fabs(bending.rate) * fabs(bending.previous + bending.value) * dt;
  return 0.5 * e;
}

// ---- The couple -----------------------------------------------------------------------------

// Side and lever of a node at x about the anchor centre x0 and the unit
// moment axis m: q = (x - x0) x m, lever |q|, positive side when
// unit(q) . e > 0.
KESTROM_HD inline bool couple_side(const double* x, const double* x0, const double* m,
                                   const double* e, double& lever) {
  const double d[3] = {x[0] - x0[0], x[1] - x0[1], x[2] - x0[2]};
  double q[3];
  cross_(d, m, q);
  normalize_(q, lever);
  return dot_(q, e) > 0.0;
}

// Ratio rho = A+/A- and sum S = B+ + rho B- of one anchor's couple.
struct Couple {
  double ratio = 1.0, sum = 2.0 * kCoupleStart;
};
// The couple of an anchor of `count` nodes (positions of node n at
// coord[3n - 3 ..]) with weights w, axis e, centre x0 and moment axis m.
KESTROM_HD inline Couple couple(const int32_t* nodes, const double* w, int32_t count,
                                const double* coord, const double* x0, const double* m,
                                const double* e) {
  double a_pos = kCoupleStart, a_neg = kCoupleStart, b_pos = kCoupleStart, b_neg = kCoupleStart;
  for (int32_t j = 0; j < count; ++j) {
    double lever = 0.0;
    if (couple_side(coord + 3 * (nodes[j] - 1), x0, m, e, lever)) {
      a_pos += w[j];
      b_pos += lever * w[j];
    } else {
      a_neg += w[j];
      b_neg += lever * w[j];
    }
  }
  Couple c;
  c.ratio = a_pos / a_neg;
  c.sum = b_pos + c.ratio * b_neg;
  return c;
}

// Force share of an anchor node of weight w: w (F - e M / S) on the
// positive side, w (F + e rho M / S) on the other.
KESTROM_HD inline void node_share(double w, bool positive, const double* F, const double* e,
                                  double M, const Couple& c, double* f) {
  const double axial = positive ? -M / c.sum : c.ratio * M / c.sum;
  for (int a = 0; a < 3; ++a) f[a] = w * (F[a] + e[a] * axial);
}

}  // namespace damper_law
