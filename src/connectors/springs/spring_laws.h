// Laws of the spring connectors: pure functions on plain values, shared by the
// set-up, the per-cycle pass and the tests.
#pragma once

#include <cmath>

#include "numerics.h"  // KESTROM_HD

namespace spring_law {

inline constexpr double kNoLimit = 1e20;
// Step of the finite-difference slope of a stiffness function.
inline constexpr double kSlopeStep = 1e-9;
// 2·sqrt(2): with the half mass m/2 in word 1, c = 2ζ·sqrt(m·k).
inline constexpr double kTwoSqrtTwo = 2.8284271247461903;

// Force direction flags of the record.
inline constexpr int kTensionOnly = 1;
inline constexpr int kCompressionOnly = 2;

// Elongation that carries the elastic force: a tension-only spring ignores
// shortening, a compression-only spring ignores stretching.
KESTROM_HD inline double effective_elongation(double e0, int direction_flag) {
  if (direction_flag == kTensionOnly) return e0 > 0.0 ? e0 : 0.0;
  if (direction_flag == kCompressionOnly) return e0 < 0.0 ? e0 : 0.0;
  return e0;
}

// Stable step of a spring of mass `mass` (the mass the spring moves) and
// stiffness k damped at ratio zeta: (sqrt(ζ² + 1) − ζ)·sqrt(mass / k).
KESTROM_HD inline double stable_step(double zeta, double mass, double k) {
  return (sqrt(zeta * zeta + 1.0) - zeta) * sqrt(mass / (k > 1e-20 ? k : 1e-20));
}

// Step of a user spring at the build: half its mass on each node; 1e10 when
// it has no stiffness.
KESTROM_HD inline double build_step(double zeta, double mass, double k) {
  return k > 0.0 ? (sqrt(zeta * zeta + 1.0) - zeta) * sqrt(0.5 * mass / k) : 1e10;
}

// Automatic stiffness of the springs without a stiffness of their own (the
// penalty ties): the running minimum of K = f·(M + I)/max(Δt, Δt_min)² over
// the cycles. The factor f makes a tie as stiff against its nodes' masses as
// its step allows to be 1/√f of the step it is made for: stiff enough that
// a tie carries a stress or a pulse as the kinematic tie does, while its own
// step, taken into the run's step, keeps it stable. The start cycle applies
// no force (k = 0) but stores K, so that the step of the next cycle is
// already the tie's; `word` is the stored value (0 before the first cycle).
inline constexpr double kTieStiffnessFactor = 50.0;
struct AutomaticStiffness {
  double k;       // the stiffness of this cycle
  double stored;  // the value to store
};
KESTROM_HD inline AutomaticStiffness automatic_stiffness(double word, double smaller_side_mass,
                                                         double effective_mass, double dt,
                                                         double dt_min, bool start_cycle,
                                                         double factor = kTieStiffnessFactor) {
  const double step = dt > dt_min ? dt : dt_min;
  const double K = factor * (smaller_side_mass + effective_mass) / (step * step);
  const double held = word > 0.0 ? word : kNoLimit;
  double k = K != K ? held : (K < held ? K : held);  // not a number: the stored value holds
  const double stored = k == 0.0 ? kNoLimit : k;
  if (start_cycle && !(word > 0.0)) k = 0.0;
  return {k, stored};
}

// Damping coefficient of a constant damping ratio: only springs of a given
// stiffness (stored word negative) damp.
KESTROM_HD inline double damping_coefficient(double zeta, double half_mass, double k,
                                             bool given_stiffness) {
  return given_stiffness ? kTwoSqrtTwo * zeta * sqrt(half_mass * k) : 0.0;
}

// Cohesive tie: strengths σ_f, τ_f, fracture energies G_I, G_II, area A,
// elongation e, stiffness k. The force vector is scaled by `scale`.
struct CohesiveResult {
  double scale = 1.0;       // factor on the force vector
  double damage = 0.0;      // 0 intact .. 1 failed
  double elastic = 0.0;     // elastic energy of the cycle (times |f| when `per_force`)
  double dissipated = 0.0;  // dissipated energy
  double let_go = 0.0;      // on failure: the onset energy the tie held
  bool failed = false;
  bool elastic_per_force = true;  // elastic = factor·|f| (f before scaling)
};
KESTROM_HD inline CohesiveResult cohesive_law(double sigma_f, double tau_f, double g_1, double g_2,
                                              double area, double e, double k) {
  CohesiveResult r;
  double sigma = sigma_f != sigma_f ? tau_f : (sigma_f < tau_f ? sigma_f : tau_f);
  if (tau_f != tau_f) sigma = sigma_f;
  if (!(sigma > 0.0)) {
    r.elastic = 0.5 * e;  // times |f|
    return r;
  }
  const double g = g_1 < g_2 ? g_1 : g_2;
  const double delta_0 = sigma * area / (k > 1e-20 ? k : 1e-20);
  const double delta_f = 2.0 * g / sigma + delta_0;
  if (e >= delta_f) {
    r.scale = 0.0;
    r.damage = 1.0;
    r.failed = true;
    r.elastic = 0.0;
    r.dissipated = area * g;
    r.let_go = 0.5 * sigma * area * delta_0;
    return r;
  }
  if (e > delta_0) {
    const double d = (e - delta_0) / (delta_f - delta_0);
    r.scale = (delta_0 / e) * (1.0 - d);
    r.damage = d;
    // Times |f| = k e: the energy at the onset, 0.5 k delta0^2. What the
    // tie took beyond it is the dissipated energy: the onset force times
    // e / 2 would count the softening work twice (by the final elongation
    // the tie would hold G A on top of the G A dissipated).
    r.elastic = 0.5 * delta_0 * (delta_0 / e);
    r.dissipated = (2.0 * d - d * d) * area * g;
    return r;
  }
  r.elastic = 0.5 * e;  // times |f|
  return r;
}

// Force-criterion tie of one tied-mesh definition: the tie's normal force
// f_n and shear force magnitude f_s against the limits F_n, F_s with exponents
// p, q; release time T; the fraction at the start of the cycle and the stored
// release fraction. The fraction grows by Δt/T and stops at 1 (released).
struct ForceLawResult {
  double scale = 1.0;
  double damage = 0.0;
  double fraction = 0.0;  // release fraction to store
};
KESTROM_HD inline ForceLawResult force_law(double stored_fraction, double previous_fraction,
                                           double f_n, double f_s, double limit_n, double limit_s,
                                           double p, double q, double release_time, double dt) {
  ForceLawResult r;
  if (stored_fraction >= 1.0) {
    r.scale = 0.0;
    r.damage = 1.0;
    r.fraction = 1.0;
    return r;
  }
  const double s = sqrt(pow(f_n / limit_n, p) + pow(fabs(f_s) / limit_s, q));
  if (!(s >= 1.0)) return r;
  if (release_time == 0.0) {
    r.fraction = 1.0;
  } else {
    r.fraction = dt / release_time + previous_fraction;
    if (r.fraction > 1.0) r.fraction = 1.0;
  }
  r.scale = 1.0 - r.fraction;
  r.damage = r.fraction;
  return r;
}

}  // namespace spring_law
