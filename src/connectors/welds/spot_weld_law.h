// The law of one spot-weld point on plain values: a linear spring of
// stiffness k along its axis that softens linearly in mixed mode once it
// passes the strength of the current mix and fails at twice the mixed
// fracture energy over that strength. Strength and energy are mixed by the
// squared cosine c^2 of the angle between the weld axis and the weld
// direction (normal values) and by s^2 = 1 - c^2 (tangential values).
// Damage never heals: the damage returned is at least the one passed in.
#pragma once

#include <algorithm>
#include <cmath>

namespace spot_weld_law {

// Strength taken for a direction given with strength 0: it never fails.
inline constexpr double kNoFailure = 1e20;

struct Weld {
  double k = 0.0;             // stiffness (force per length)
  double fn = 0.0, ft = 0.0;  // strengths (kNoFailure for a direction that never fails)
  double wn = 0.0, wt = 0.0;  // fracture energies
};

// Strength and energy of the mix c (cosine of the axis with the direction)
// and the elongations at the onset of softening and at failure.
struct Mix {
  double fmax = 0.0, w = 0.0, onset = 0.0, failure = 0.0;
};
inline Mix mix(const Weld& weld, double c) {
  const double c2 = c * c, s2 = 1.0 - c2;
  Mix m;
  m.fmax = weld.fn * c2 + weld.ft * s2;
  m.w = weld.wn * c2 + weld.wt * s2;
  m.onset = m.fmax / weld.k;
  m.failure = m.fmax > 0.0 ? 2.0 * m.w / m.fmax : 0.0;
  return m;
}

struct Step {
  double force = 0.0;   // signed: positive pulls the two sides together
  double damage = 0.0;  // damage after the step
  bool failed = false;  // the point failed in this step
};

// One step of a point at elongation `delta` (length minus initial length),
// cosine `c` of its axis with its direction and damage `damage` (below 1).
//
// Below the damage point the point unloads and reloads along the secant to
// it, (1 - d) fmax delta / delta_d with delta_d = onset + d (failure - onset),
// so a held softening point keeps the force of its envelope. Damage grows
// only past the onset of a mix whose failure elongation lies beyond it: a
// direction that never fails (strength 1e20) has its failure elongation
// below its onset and so never softens, even at zero elongation.
inline Step step(const Weld& weld, double c, double delta, double damage) {
  c = std::clamp(c, -1.0, 1.0);
  const Mix m = mix(weld, c);
  const double span = m.failure - m.onset;
  Step r;
  r.damage = damage;
  if (damage > 0.0) {
    const double at = m.onset + damage * std::max(span, 0.0);
    r.force = at > 0.0 ? (1.0 - damage) * m.fmax * delta / at : 0.0;
  } else {
    r.force = weld.k * delta;
  }
  if (!(delta > m.onset && span > 0.0)) return r;
  const double j = std::min((delta - m.onset) / span, 1.0);
  if (!(j > damage)) return r;
  r.force = (1.0 - j) * m.fmax;
  r.damage = j;
  r.failed = j >= 1.0;
  return r;
}

// The energy of a point in a cycle at elongation `delta` with force `force`:
// returns its elastic energy 0.5 force delta and sets `dissipated` to the
// work the force did since the last cycle (trapezoidal rule over the
// elongation, as the nodal forces are worked) less the rise of that energy.
// `last` holds the elongation and the force of the last cycle (0 at the
// start) and takes this cycle's. Softening so dissipates the work done
// whatever the step or a mix that turns on the way, failure in one cycle
// included; loading and unloading along the spring or a secant dissipate
// nothing.
inline double book(double* last, double delta, double force, double& dissipated) {
  const double elastic = 0.5 * force * delta;
  dissipated = 0.5 * (last[1] + force) * (delta - last[0]) - (elastic - 0.5 * last[1] * last[0]);
  last[0] = delta;
  last[1] = force;
  return elastic;
}

// The point's stable step 0.5 sqrt(m / k).
inline double time_step(double mass, double k) {
  return 0.5 * std::sqrt(mass / k);
}

}  // namespace spot_weld_law
