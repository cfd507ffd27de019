// The sphere law of soil and SPH particles on structure faces (contact type
// 1), as host-and-device bodies on plain values: the overlap of a contact
// sphere with a face from the located foot point, the judgement of one face
// (initial overlap cleared from the radius, passed through, out of reach or a
// contact), the creep of small soil contact radii, the stiffness, damping
// and step limit of a particle, and the force of one of several contacts,
// which share the spring force of the deepest overlap in proportion to
// their overlaps.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/qualifiers.h"

namespace sphere_contact_law {

// Overlap of a sphere of radius rho whose centre lies q from the face plane
// (positive in front) and whose foot point lies d_out beyond the face edge;
// with the foot point on the face it is rho - q.
KESTROM_HD inline double overlap(double rho, double q, double d_out) {
  const double d = sqrt(d_out * d_out + q * q);
  return q > 0.0 ? rho - d : rho - d - 2.0 * q;
}

enum class Judgement { kNone, kCleared, kContact };

// One face against the sphere: with `clearing` (the start time of the run or
// a radius still to be cleared of initial overlaps) an overlap 0 < u < rho
// shrinks rho by u and is no contact; otherwise an overlap above 0, at most
// t_max and with the foot point within rho of the face is a contact. clear
// is lowered to 0 by a contact or a clearing and to |u| otherwise; u becomes
// 0 after a clearing.
KESTROM_HD inline Judgement judge(double& rho, double& u, double d_out, double t_max, bool clearing,
                                  double& clear) {
  if (clearing && u > 0.0 && u < rho) {
    rho -= u;
    u = 0.0;
    clear = 0.0;
    return Judgement::kCleared;
  }
  if (u <= 0.0 || u > t_max || rho <= d_out) {
    clear = fmin(clear, fabs(u));
    return Judgement::kNone;
  }
  clear = 0.0;
  return Judgement::kContact;
}

// Growth of the contact radius rho of a soil particle of radius r at a
// search: below half the radius it creeps toward r by 1e-4 of the gap.
KESTROM_HD inline double radius_growth(double rho, double r, bool soil) {
  return soil && rho < 0.5 * r ? 0.0001 * (r - rho) : 0.0;
}

// Stiffness |s_p| pi r^2 (r^2 in 32-bit reals), damping constant
// sqrt(kappa m) and the step limit 1/2 sqrt(m / kappa) of a particle.
struct Stiffness {
  double kappa = 0.0, c = 0.0, step_limit = 1e20;
};
KESTROM_HD inline Stiffness stiffness(double penalty, float r, double m) {
  Stiffness s;
  const float r2 = r * r;
  s.kappa = fabs(penalty) * 3.14159265358979323846 * double{r2};
  s.c = sqrt(s.kappa * m);
  if (s.kappa > 0.0) s.step_limit = 0.5 * sqrt(m / s.kappa);
  return s;
}

// Normal force of contact k with overlap u_k and relative normal velocity
// w_n (face minus particle, along the face normal) among contacts whose
// largest overlap is u_max and whose overlaps sum to total: the spring of
// the deepest overlap shared in proportion to u_k, plus half the damping.
KESTROM_HD inline double shared_force(const Stiffness& s, double u_k, double u_max, double total,
                                      double w_n) {
  const double share = total > 0.0 ? u_max / total : 0.0;
  return s.kappa * share * u_k + 0.5 * s.c * w_n;
}

}  // namespace sphere_contact_law
