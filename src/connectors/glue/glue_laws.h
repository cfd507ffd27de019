// Laws of one glue point on plain values: the elastic layer constants of the
// glue, and the mixed-mode damage of a glue-surface point and of a glue-line
// point. Both never heal: the damage returned is at least the one passed in.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace glue_law {

// Normal and shear stiffness per unit area of a layer of thickness h, and its
// stable step 0.5 h sqrt(rho / M), M the constrained modulus.
struct Layer {
  double kn = 0.0, ks = 0.0, step = 0.0;
};
inline Layer layer(double h, double rho, double e, double nu) {
  const double m = e * (1.0 - nu) / ((1.0 + nu) * (1.0 - 2.0 * nu));
  return {m / h, e / (2.0 * (1.0 + nu)) / h, 0.5 * h * std::sqrt(rho / m)};
}

// Strengths and fracture energies shared by both kinds.
struct Strength {
  double sig = 0.0, tau = 0.0, g1 = 0.0, g2 = 0.0;
};

// ---- Glue surfaces ------------------------------------------------------------------------
// Opening dn (signed normal), dt (tangential length), de the effective
// opening sqrt(max(dn, 0)^2 + dt^2) and c2 the squared cosine of the opening
// direction with the glue normal. Above the mixed strength the point softens
// as sig (1 - D^2) from d0 = sig_m / k_m to df = 0.25 d0 + 1.5 G_m / (k_m d0),
// so that the work up to df is G_m per unit area; below it the full
// stiffness acts again.
struct SurfaceState {
  double kn = 0.0, ks = 0.0;  // stiffness in use
  double damage = 0.0, increment = 0.0;
  double d0 = 0.0, df = 0.0;
};
inline SurfaceState surface_point(double kn, double ks, const Strength& s, double dn, double dt,
                                  double de, double c2, double damage) {
  SurfaceState r{kn, ks, damage, 0.0, 0.0, 0.0};
  if (s.sig == 0.0 || s.tau == 0.0) return r;
  const double s2 = 1.0 - c2;
  const double traction = std::sqrt(std::pow(std::max(kn * dn, 0.0), 2) + std::pow(ks * dt, 2));
  const double strength = s.sig * c2 + s.tau * s2;
  if (traction <= strength) return r;
  const double km = std::sqrt(kn * kn * c2 + ks * ks * s2);
  r.d0 = strength / km;
  const double gm = s.g1 * c2 + s.g2 * s2;
  r.df = 0.25 * r.d0 + 1.5 * gm / (km * r.d0);
  double next = 1.0, phi = 0.0;
  if (r.df > r.d0) {
    next = (de - r.d0) / (r.df - r.d0);
    if (next >= 1.0)
      next = 1.0;
    else
      phi = 1.0 - next * next;
  }
  r.kn = kn * r.d0 * phi / de;
  r.ks = ks * r.d0 * phi / de;
  if (next > damage) {
    r.increment = next - damage;
    r.damage = next;
  }
  return r;
}
// ---- Glue lines ---------------------------------------------------------------------------
// Opening dn (signed), st (tangential length), lambda the effective opening
// and c the cosine of the opening with the glue normal. Above the mixed
// strength the stiffness falls as (1 - D) so that the traction softens
// linearly to zero at lambda_f = max(2 G_m / sig_m, lambda_0) / max(q, 0.5).
struct LineState {
  double damage = 0.0, increment = 0.0;
};
inline LineState line_point(double kn, double kt, const Strength& s, double dn, double st,
                            double lambda, double c, double damage) {
  LineState r{damage, 0.0};
  if (s.sig == 0.0 || s.tau == 0.0) return r;
  const double tn = kn * dn, tt = kt * st;
  const double traction = std::sqrt(std::pow(std::max(tn, 0.0), 2) + tt * tt);
  const double c2 = c * c, s2 = 1.0 - c2;
  const double strength = s.sig * c2 + s.tau * s2;
  if (traction <= strength) return r;
  const double l0 = strength / traction * lambda;
  const double gm = s.g1 * c2 + s.g2 * s2;
  const double q = (std::fabs(tn * c) + std::fabs(tt * std::sqrt(std::max(s2, 0.0)))) /
                   std::sqrt(tn * tn + tt * tt);
  const double lf = std::max(2.0 * gm / strength, l0) / std::max(q, 0.5);
  const double next = lambda >= lf ? 1.0 : std::min(1.0, lf * (lambda - l0) / (lambda * (lf - l0)));
  if (next > damage) {
    r.increment = next - damage;
    r.damage = next;
  }
  return r;
}
// ---- The energy of a point ---------------------------------------------------------------
// The work state of a point: its opening d, its force f and its elastic
// energy of the last cycle (seven reals, zero at the start).
inline constexpr int kWorkWords = 7;
// One cycle of an acting point with opening d and force f: returns its
// elastic energy 0.5 d.f and sets `dissipated` to the work the force did
// since the last cycle (trapezoidal rule, as the nodal forces are worked)
// less the rise of that energy; the state keeps d, f and the energy. A bond
// that softens or breaks between two cycles so dissipates the work it did,
// however few cycles it takes, and one that unloads along its secant
// dissipates nothing.
inline double book_step(double* state, const double* d, const double* f, double& dissipated) {
  double work = 0.0, twice = 0.0;
  for (int i = 0; i < 3; ++i) {
    work += 0.5 * (state[3 + i] + f[i]) * (d[i] - state[i]);
    twice += d[i] * f[i];
  }
  const double elastic = 0.5 * twice;
  dissipated = work - (elastic - state[6]);
  for (int i = 0; i < 3; ++i) state[i] = d[i], state[3 + i] = f[i];
  state[6] = elastic;
  return elastic;
}
// A point that stops acting without a last opening (a face eroded)
// dissipates the elastic energy it held; returns that energy.
inline double release(double* state) {
  const double held = state[6];
  for (int i = 3; i < kWorkWords; ++i) state[i] = 0.0;
  return held;
}

// ---- Points along a glue-line path ------------------------------------------------------
// Glue points along a path of `count` points (three reals each): one point
// of area pi w^2/4 for a single point; otherwise each segment of length l
// gets n = max(1, nint(l/dx)) points at its start and every l/n (the
// fraction formed in single precision), each stretch between two points
// giving half its area
// (l/n) w to each of its two points. An open path ends with a point at its
// last point; a closed one (first and last points equal) gives the last half
// share to the first point. Positions and areas are written when given;
// returns the number of points.
inline int32_t line_points(const double* path, int32_t count, double dx, double width,
                           double* positions, double* areas, int32_t& closed) {
  constexpr double kPi = 3.14159265358979323846;
  closed = 0;
  if (count <= 0) return 0;
  if (count == 1) {
    if (positions != nullptr)
      for (int i = 0; i < 3; ++i) positions[i] = path[i];
    if (areas != nullptr) areas[0] = 0.25 * kPi * width * width;
    return 1;
  }
  const double* last = path + 3 * static_cast<int64_t>(count - 1);
  double gap = 0.0;
  for (int i = 0; i < 3; ++i) gap += (last[i] - path[i]) * (last[i] - path[i]);
  closed = gap == 0.0 ? 1 : 0;
  int32_t p = 0;
  double carried = 0.0;  // the half share owed to the next point
  for (int32_t q = 0; q + 1 < count; ++q) {
    const double* a = path + 3 * static_cast<int64_t>(q);
    const double* b = a + 3;
    double len = 0.0;
    for (int i = 0; i < 3; ++i) len += (b[i] - a[i]) * (b[i] - a[i]);
    len = std::sqrt(len);
    const int32_t n = std::max(1, static_cast<int32_t>(std::lround(len / dx)));
    const double half = 0.5 * (len / n) * width;
    for (int32_t l = 0; l < n; ++l, ++p) {
      const double t = static_cast<float>(l) / static_cast<float>(n);
      if (positions != nullptr)
        for (int i = 0; i < 3; ++i) positions[3 * p + i] = a[i] + t * (b[i] - a[i]);
      if (areas != nullptr) areas[p] = carried + half;
      carried = half;
    }
  }
  if (closed == 0) {
    if (positions != nullptr)
      for (int i = 0; i < 3; ++i) positions[3 * p + i] = last[i];
    if (areas != nullptr) areas[p] = carried;
    ++p;
  } else if (areas != nullptr) {
    areas[0] += carried;
  }
  return p;
}

}  // namespace glue_law
