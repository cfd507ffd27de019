// Laws of tie failure on plain values: the slave-node area weights of the
// face types, the corners a tie watches for node splitting, the failure
// indices of the cohesive, force and bolt criteria, and the two cohesive
// softening laws of a released tie. Damage never heals: the largest
// separation measure returned is at least the one passed in.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"

namespace merge_fail_law {

// ---- Set-up ---------------------------------------------------------------------------------

// Share of the face area that node k (1-based, corners first) of a face of
// type 1..6 carries. The quadratic-triangle, cubic-triangle and
// bicubic-quadrilateral weights are single-precision constants.
KESTROM_HD inline double area_weight(int32_t type, int32_t k) {
  switch (type) {
    case 1:
      return 1.0 / 3.0;
    case 2:
      return 0.25;
    case 3:
      return k <= 3 ? static_cast<double>(0.2381f) : static_cast<double>(0.0952f);
    case 4:
      return k <= 4 ? 0.0345 : (k <= 8 ? 0.1182 : 0.3892);
    case 5:
      return k <= 3 ? static_cast<double>(0.1711f)
                    : (k <= 9 ? static_cast<double>(0.0608f) : static_cast<double>(0.1217f));
    case 6:
      return k <= 4 ? static_cast<double>(0.017009f)
                    : (k <= 12 ? static_cast<double>(0.04662f) : static_cast<double>(0.13975f));
    default:
      return 0.0;
  }
}

// The corners of a master face whose splitting frees a tie at (xi, eta):
// the one or two corners of the face edge the point lies on (first, second;
// second 0 when one corner applies, both 0 inside the face). c holds the
// four corners, 0 for a corner that cannot split.
struct Corners {
  int32_t first = 0, second = 0;
};
KESTROM_HD inline Corners split_corners(bool triangle, const int32_t* c, double xi, double eta) {
  int32_t a = 0, b = 0;
  if (triangle) {
    const double x1 = xi, x2 = eta, x3 = 1.0 - xi - eta;
    if (x1 < 0.01) {
      a = c[2];
      if (x2 > 0.01) b = c[1];
      if (x3 <= 0.01) a = 0;
    } else if (x2 < 0.01) {
      a = c[0];
      if (x3 > 0.01) b = c[2];
      if (x1 <= 0.01) a = 0;
    } else if (x3 < 0.01) {
      a = c[1];
      if (x1 > 0.01) b = c[0];
      if (x2 <= 0.01) a = 0;
    }
  } else {
    if (xi > 0.99) {
      a = c[2];
      if (eta < 0.99) b = c[1];
      if (eta <= -0.99) a = 0;
    }
    if (xi < -0.99) {
      a = c[3];
      if (eta < 0.99) b = c[0];
      if (eta <= -0.99) a = 0;
    }
    if (eta < -0.99) {
      if (xi < 0.99) b = c[0];
      if (xi > -0.99) a = c[1];
    }
    if (eta > 0.99) {
      if (xi < 0.99) b = c[3];
      if (xi > -0.99) a = c[2];
    }
  }
  return b != 0 ? Corners{b, a} : Corners{a, 0};
}

// ---- Failure indices ------------------------------------------------------------------------

// Cohesive index of a tie that exerted force f on its slave node over the
// area A, on the unit master normal n: tractions sigma = -f / A, the opening
// part of the normal traction and the shear traction, and their quadratic
// index against the strengths p1 (normal) and p2 (shear). A tie without
// area or strengths (the set-up gives it none) has index 0.
struct CohesiveIndex {
  double lambda = 0.0, normal = 0.0, shear = 0.0;
};
KESTROM_HD inline CohesiveIndex cohesive_index(const double* f, const double* n, double area,
                                               double p1, double p2) {
  CohesiveIndex r;
  if (!(area > 0.0) || !(p1 > 0.0) || !(p2 > 0.0)) return r;
  const double s[3] = {-f[0] / area, -f[1] / area, -f[2] / area};
  const double sn = s[0] * n[0] + s[1] * n[1] + s[2] * n[2];
  const double radicand = s[0] * s[0] + s[1] * s[1] + s[2] * s[2] - sn * sn;
  r.shear = radicand > 0.0 ? std::sqrt(radicand) : 0.0;
  r.normal = sn > 0.0 ? sn : 0.0;
  const double a = r.normal / p1, b = r.shear / p2;
  r.lambda = std::sqrt(a * a + b * b);
  return r;
}

// Index of the force criterion on a command's normal sum (positive in
// tension) and shear sum: |F_n / p1|^p3 keeps a compressive sum finite under
// any exponent, and at even exponents equals the signed power.
KESTROM_HD inline double force_index(double normal, double shear, double p1, double p2, double p3,
                                     double p4) {
  return std::sqrt(std::pow(shear / p2, p4) + std::pow(std::fabs(normal / p1), p3));
}

// Index of the bolt criterion on the axial and shear parts of the command's
// force along the unit axis e (zero axis: everything is shear).
KESTROM_HD inline double bolt_index(const double* force, const double* e, double p1, double p2,
                                    double p3, double p4) {
  const double fe = force[0] * e[0] + force[1] * e[1] + force[2] * e[2];
  double axial = 0.0, shear = 0.0;
  for (int c = 0; c < 3; ++c) {
    axial += (fe * e[c]) * (fe * e[c]);
    const double s = force[c] - fe * e[c];
    shear += s * s;
  }
  return std::sqrt(std::pow(std::sqrt(axial) / p1, p3) + std::pow(std::sqrt(shear) / p2, p4));
}

// Bolt axis of a command from the unit master normals of its ties: r the
// first normal, s the sum of the cross products of the others with it, each
// added with the sign that makes it add up (around a cylinder they all lie
// along its axis; on flat faces they vanish).
KESTROM_HD inline void bolt_axis(double* r, double* s, const double* n) {
  if (r[0] == 0.0 && r[1] == 0.0 && r[2] == 0.0) {
    for (int c = 0; c < 3; ++c) r[c] = n[c];
    return;
  }
  const double w[3] = {n[1] * r[2] - n[2] * r[1], n[2] * r[0] - n[0] * r[2],
                       n[0] * r[1] - n[1] * r[0]};
  const double sign = w[0] * s[0] + w[1] * s[1] + w[2] * s[2] > 0.0 ? 1.0 : -1.0;
  for (int c = 0; c < 3; ++c) s[c] += sign * w[c];
}

// One cycle of the force criterion with failure time p5: the command's
// failure state after the cycle (state0 its value when the cycle began) and
// whether its ties are released. Below the criterion the count restarts.
struct ForceStep {
  double state = 0.0;
  bool release = false;
};
KESTROM_HD inline ForceStep force_step(double lambda, double p5, double dt, double state0) {
  if (lambda < 1.0) return {0.0, false};
  if (p5 == 0.0) return {1.0, true};
  const double state = dt / p5 + state0;
  return {state, state >= 1.0};
}

// ---- Cohesive softening after release -------------------------------------------------------

// Parameters and state of a released cohesive tie: strengths p1, p2,
// fracture energies p3, p4, shape p6, area, the normal distance d0 at
// set-up, the normal share r at release, the largest separation measure
// (negative before the first evaluation), and whether this is the first
// evaluation after the release (the slave has not moved off its face point
// since its tie placed it there).
struct Cohesive {
  double p1 = 0.0, p2 = 0.0, p3 = 0.0, p4 = 0.0, p6 = 0.0, area = 0.0, d0 = 0.0, share = 0.0;
  double d_max = -1.0;
  bool first = false;
};
// kind: 0 no force, 1 the force p (damping not yet added), 2 the release
// force decays (p is -0.99 f_r, no damping), 3 complete separation.
struct CohesiveStep {
  double p[3] = {0.0, 0.0, 0.0};
  double d_max = 0.0, work = 0.0;
  int kind = 0;
  bool work_set = true;
};

// Separation measure below which the tie still carries its release force.
inline constexpr double kReleaseSeparation = 0.0001;
inline constexpr double kReleaseDecay = 0.99;

// A separation normalised by a critical separation of zero (no fracture
// energy in that mode): any opening is complete, none is nothing.
KESTROM_HD inline double normalised(double value, double critical) {
  if (critical > 0.0) return value / critical;
  return value > 0.0 ? 1e100 : 0.0;
}

// Normalised mixed-mode law (p6 = 0): normal opening beyond d0 and the shear
// separation, each over its critical separation 2 G / strength, combined
// quadratically into the measure D; the traction falls linearly with D from
// full strength at release to zero at D = 1.
KESTROM_HD inline CohesiveStep cohesive_linear(const Cohesive& q, const double* delta,
                                               const double* n) {
  CohesiveStep r;
  const double dn = delta[0] * n[0] + delta[1] * n[1] + delta[2] * n[2];
  const double d2 = delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2];
  const double dt = d2 - dn * dn > 0.0 ? std::sqrt(d2 - dn * dn) : 0.0;
  double t[3] = {delta[0] - dn * n[0], delta[1] - dn * n[1], delta[2] - dn * n[2]};
  const double tl = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  if (tl > 0.0)
    for (int c = 0; c < 3; ++c) t[c] /= tl;
  const double dnp = dn - q.d0 > 0.0 ? dn - q.d0 : 0.0;
  double ln = normalised(dnp, 2.0 * q.p3 / q.p1);
  double lt = normalised(dt, 2.0 * q.p4 / q.p2);
  const double lambda = std::sqrt(ln * ln + lt * lt);
  double d = q.d_max < 0.0 ? lambda : (lambda > q.d_max ? lambda : q.d_max);
  if (d <= 0.0) {
    r.work = 0.0;
  } else if (d <= 1.0) {
    const double h = 1.0 - 0.5 * d;
    r.work = ((ln / d) * q.p1 * dnp + q.p2 * (lt / d) * dt) * q.area * h;
  } else {
    r.work = ((ln / d) * q.p1 * (dnp / d) + q.p2 * (lt / d) * (dt / d)) * q.area * 0.5;
    ln /= d;
    lt /= d;
    d = 1.0;
  }
  r.d_max = d;
  // A slave on its face point keeps the release force, as does a slightly
  // opened one: the force does not drop to zero for a cycle and jolt the
  // interface. At the first evaluation the slave sits where its tie put it,
  // on the point but for the round-off of the two interpolations, which may
  // put it a few last bits into the face.
  const bool on_point = q.first || d2 == 0.0;
  if (d >= 1.0) {
    r.kind = 3;
  } else if (lambda <= 0.0 && !(on_point && d <= kReleaseSeparation)) {
    r.kind = 0;
  } else if (d <= kReleaseSeparation) {
    r.kind = 2;
  } else {
    r.kind = 1;
    const double a = (ln / d) * (1.0 - d) * q.p1 * q.area;
    const double b = (lt / d) * (1.0 - d) * q.p2 * q.area;
    for (int c = 0; c < 3; ++c) r.p[c] = a * n[c] + b * t[c];
  }
  return r;
}

// Bilinear law (p6 != 0) on the separation distance: the strength and the
// critical separation mixed by the normal share at release; the force rises
// linearly to full strength at p6 of the critical separation, then falls
// linearly to zero at it. A softening branch of zero length (p6 = 1) is
// complete separation.
KESTROM_HD inline CohesiveStep cohesive_bilinear(const Cohesive& q, const double* delta) {
  CohesiveStep r;
  r.work_set = false;
  const double dc = q.share * (2.0 * q.p3 / q.p1) + (1.0 - q.share) * (2.0 * q.p4 / q.p2);
  const double sc = q.share * q.p1 + (1.0 - q.share) * q.p2;
  const double e = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
  double u[3] = {0.0, 0.0, 0.0};
  if (e > 0.0)
    for (int c = 0; c < 3; ++c) u[c] = delta[c] / e;
  const double d = q.d_max < 0.0 ? e : (e > q.d_max ? e : q.d_max);
  r.d_max = d;
  if (dc < d) {
    r.kind = 3;
  } else if (q.p6 * dc <= d) {
    if (!((1.0 - q.p6) * dc > 0.0)) {
      r.kind = 3;
      return r;
    }
    const double k = (sc / d) * (dc - d) / ((1.0 - q.p6) * dc);
    for (int c = 0; c < 3; ++c) r.p[c] = q.area * k * e * u[c];
    r.work = 0.5 * q.area * k * e * e + 0.5 * q.area * (sc * d - d * k * q.p6 * dc);
    r.work_set = true;
    r.kind = 1;
  } else {
    // Rising branch: the work is the energy the tie holds elastically, so
    // the balance holds before the peak too and W is continuous there.
    const double k = sc / (q.p6 * dc);
    for (int c = 0; c < 3; ++c) r.p[c] = q.area * k * e * u[c];
    r.work = 0.5 * q.area * k * e * e;
    r.work_set = true;
    r.kind = 1;
  }
  return r;
}

}  // namespace merge_fail_law
