// Laws of the rigid-body joints: pure functions on plain values, shared by
// the per-cycle stage, the benchmark and the tests. A frame is its three
// unit axes x, y, z, three values each: the rows of the matrix that takes
// global components to the frame's.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"  // KESTROM_HD

namespace joint_law {

inline constexpr double kNoLimit = 1e20;
inline constexpr double kPi = 3.14159265358979323846;

// Free flags (1 free, 0 constrained) of the x, y and z axes of the eight
// constraint codes: none, X, Y, Z, XY, YZ, ZX, XYZ.
KESTROM_HD inline double free_flag(int32_t code, int axis) {
  constexpr double table[8][3] = {{1, 1, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0},
                                  {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
  return code >= 0 && code <= 7 ? table[code][axis] : 1.0;
}

// Rotation limit of one side from its field: -|L| or +|L|, no limit for 0,
// times the axis' free flag (a locked axis gets +0, not -0).
KESTROM_HD inline double rotation_limit(double field, bool positive_side, double free) {
  const double v = field != 0.0 ? std::fabs(field) : kNoLimit;
  return (positive_side ? v : -v) * free + 0.0;
}

// Turns the axes of a frame by |w| dt about w / |w|.
KESTROM_HD inline void joint_update_r_(double* frame, const double* w, double dt) {
  const double norm = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  if (norm == 0.0) return;
  const double n[3] = {w[0] / norm, w[1] / norm, w[2] / norm};
  const double c = std::cos(norm * dt), s = std::sin(norm * dt);
  for (int i = 0; i < 3; ++i) {
    const double u[3] = {frame[3 * i], frame[3 * i + 1], frame[3 * i + 2]};
    const double un = u[0] * n[0] + u[1] * n[1] + u[2] * n[2];
    if (std::fabs(un) >= 1.0) continue;
    const double par[3] = {n[0] * un, n[1] * un, n[2] * un};
    const double perp[3] = {u[0] - par[0], u[1] - par[1], u[2] - par[2]};
    const double nxp[3] = {n[1] * perp[2] - n[2] * perp[1], n[2] * perp[0] - n[0] * perp[2],
                           n[0] * perp[1] - n[1] * perp[0]};
    for (int a = 0; a < 3; ++a) frame[3 * i + a] = par[a] + perp[a] * c + nxp[a] * s;
  }
}

// Spring and damper constants of a joint. With a stiffness k the rotational
// damper is 2 zeta sqrt(k_r I_e), the rotational form of 2 zeta sqrt(k m_e),
// so that the damping ratio means the same in every unit system.
struct Constants {
  double k, c_t, k_r, c_r, step;  // step: the stable step bound, 1e20 for none
};
KESTROM_HD inline Constants constants(double k, double zeta, double m_e, double I_e,
                                      double dt_max) {
  Constants c;
  if (k != 0.0) {
    c.k = k;
    c.c_t = 2.0 * zeta * std::sqrt(k * m_e);
    c.k_r = k * I_e / m_e;
    c.c_r = 2.0 * zeta * std::sqrt(c.k_r * I_e);
    c.step = std::sqrt(0.1 * m_e / k);
  } else {
    c.k = 0.1 * m_e / (dt_max * dt_max);
    c.c_t = m_e * zeta / dt_max;
    c.k_r = 0.1 * I_e / (dt_max * dt_max);
    c.c_r = 0.1 * I_e / dt_max;
    c.step = kNoLimit;
  }
  return c;
}

// The angle phi (in [-pi, pi]) continued from the previous angle m: of
// phi + 2 pi (n - 1), phi + 2 pi n and phi + 2 pi (n + 1), n the integer part
// of m / 2 pi, the one nearest m (the first only when within 10 of m).
KESTROM_HD inline double unwrap(double phi, double m) {
  const double two_pi = 2.0 * kPi;
  const double n = std::trunc(m / two_pi);
  double best = phi, distance = 10.0;
  for (int j = -1; j <= 1; ++j) {
    const double candidate = phi + two_pi * (n + j);
    const double d = std::fabs(candidate - m);
    if (j == -1 ? d <= 10.0 : d < distance) {
      best = candidate;
      distance = d;
    }
  }
  return best;
}

// Limit torque of one axis: k_r times the overshoot beyond [lo, hi].
KESTROM_HD inline double limit_torque(double theta, double lo, double hi, double k_r,
                                      double& overshoot) {
  overshoot = theta < lo ? theta - lo : theta > hi ? theta - hi : 0.0;
  return k_r * overshoot;
}

// Stick-slide friction of one axis: the stick angle psi follows theta so
// that the torque k_r (theta - psi) stays within tau. Returns the torque and
// adds the dissipated energy.
KESTROM_HD inline double friction(double theta, double& psi, double tau, double k_r,
                                  double& dissipated) {
  const double old = psi;
  const double trial = k_r * (theta - psi);
  if (trial > tau) psi = theta - tau / k_r;
  if (trial < -tau) psi = theta + tau / k_r;
  dissipated += std::fabs((theta - old) - (theta - psi)) * tau;
  return k_r * (theta - psi);
}

}  // namespace joint_law
