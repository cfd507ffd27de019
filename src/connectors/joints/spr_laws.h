// Laws of the self-piercing rivets: pure functions on plain values, shared
// by the force stage, the benchmark and the tests.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"  // KESTROM_HD

namespace spr_law {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kCoupleFloor = 1e-20;

// The card values of the law.
struct Parameters {
  double Fn, Ft, dn, dt, xin, xit, a1, a2, a3;
};

// Mixed-mode factor at damage omega: a1 -> a2 up to xit, a2 -> a3 beyond.
KESTROM_HD inline double mixed_mode_factor(double omega, const Parameters& p) {
  if (omega < p.xit) {
    const double s = omega / p.xit;
    return (1.0 - s) * p.a1 + s * p.a2;
  }
  const double s = (omega - p.xit) / (1.0 - p.xit);
  return (1.0 - s) * p.a2 + s * p.a3;
}

// Mode weight: 1 for pure opening and pure shear, 0 at beta = 2/3.
KESTROM_HD inline double mode_weight(double xi_n, double xi_t) {
  if (xi_t == 0.0) return 1.0;
  const double beta = (2.0 / kPi) * std::atan(xi_n / xi_t);
  return 1.0 - 6.75 * beta * beta + 6.75 * beta * beta * beta;
}

// Softening: rises as 1 - (1 - X/x_p)^6 to 1 at the peak x_p, then falls
// linearly to 0 at X = 1.
KESTROM_HD inline double softening(double X, double x_p) {
  if (X < x_p) {
    const double r = 1.0 - X / x_p;
    const double r2 = r * r;
    return 1.0 - r2 * r2 * r2;
  }
  return 1.0 - (X - x_p) / (1.0 - x_p);
}

// The damage of the cycle and the two force factors: the normal force is
// Fn g_n / (dn X) delta_n, the tangential Ft g_t / (dt X) delta_t (both 0
// at X = 0).
struct State {
  double X, factor_n, factor_t;
};
KESTROM_HD inline State evaluate(double xi_n, double xi_t, double omega, const Parameters& p) {
  const double alpha = mixed_mode_factor(omega, p);
  const double E = mode_weight(xi_n, xi_t);
  const double xi_e = (E + (1.0 - E) / alpha) * std::sqrt(xi_n * xi_n + xi_t * xi_t);
  State s;
  s.X = xi_e > omega ? xi_e : omega;
  if (s.X > 1.0) s.X = 1.0;
  if (s.X == 0.0) {
    s.factor_n = s.factor_t = 0.0;
    return s;
  }
  s.factor_n = p.Fn * softening(s.X, p.xin) / (p.dn * s.X);
  s.factor_t = p.Ft * softening(s.X, p.xit) / (p.dt * s.X);
  return s;
}

// Sign of a master entry in the couple: +1 when its lever c = (x - M) x n
// points against the moment T.
KESTROM_HD inline double couple_sign(const double* c, const double* T) {
  return c[0] * T[0] + c[1] * T[1] + c[2] * T[2] < 0.0 ? 1.0 : -1.0;
}

// The couple sum |V| of the master entries, floored at 1e-20 (and for a
// sum that is not a number).
KESTROM_HD inline double couple_norm(const double* V) {
  const double s = std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]);
  return s >= kCoupleFloor ? s : kCoupleFloor;
}

}  // namespace spr_law
