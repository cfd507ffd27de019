// The binary collision of two particles and the reflection at a face of
// the domain box: per-pair and per-particle bodies shared by the CPU
// particle step and the device particle module.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/qualifiers.h"

namespace pdomain {

// The impulse of a binary collision at the contact points pi, pj with the
// reference velocity vr: unit normal n = (pi - pj) / |pi - pj|, relative
// velocities u = v - vr, and the impulse J along n that keeps momentum and
// translational plus internal energy, each particle leaving with the
// internal energy k m |u'|^2 / 2 + q (q <= 0 the shared deficit when no real
// root exists). flag 1 when J <= 0 (a collision: u and e are the new
// values); 0 when the impulse would pull the particles together (u and e
// are left as they came). 32-bit arithmetic.
struct PairImpulse {
  float n[3];
  float impulse;
  float deficit;
  float ui[3], uj[3];
  float ei, ej;
  int32_t flag;
};

KESTROM_HD inline void pair_impulse(const float* pi, const float* pj, const float* vi,
                                    const float* vj, const float* vr, float mi, float mj, float ei,
                                    float ej, float ki, float kj, PairImpulse& r) {
  float dist2 = 0.0f;
  for (int a = 0; a < 3; ++a) {
    r.n[a] = pi[a] - pj[a];
    dist2 += r.n[a] * r.n[a];
  }
  const float dist = sqrtf(dist2);
  float nui = 0.0f, nuj = 0.0f, ui2 = 0.0f, uj2 = 0.0f;
  for (int a = 0; a < 3; ++a) {
    r.n[a] /= dist;
    r.ui[a] = vi[a] - vr[a];
    r.uj[a] = vj[a] - vr[a];
    nui += r.n[a] * r.ui[a];
    nuj += r.n[a] * r.uj[a];
    ui2 += r.ui[a] * r.ui[a];
    uj2 += r.uj[a] * r.uj[a];
  }
  const float m = ((1.0f + ki) / mi + (1.0f + kj) / mj) / 2.0f;
  const float c = ((mi * ki * ui2 + mj * kj * uj2) / 2.0f - ei - ej) / m;
  const float d = (nuj * (1.0f + kj) - nui * (1.0f + ki)) / m;
  float impulse = 0.0f, q = 0.0f;
  if (c == 0.0f) {
    impulse = -d;
  } else {
    const float delta = d * d / 4.0f - c;
    if (delta < 0.0f) {
      impulse = -d / 2.0f;
      q = delta * m / 2.0f;
    } else {
      impulse = -d / 2.0f - sqrtf(delta);
    }
  }
  r.impulse = impulse;
  r.deficit = q;
  r.ei = ei;
  r.ej = ej;
  if (impulse > 0.0f) {
    r.flag = 0;
    return;
  }
  r.flag = 1;
  ui2 = 0.0f;
  uj2 = 0.0f;
  for (int a = 0; a < 3; ++a) {
    r.ui[a] -= r.n[a] * impulse / mi;
    r.uj[a] += r.n[a] * impulse / mj;
    ui2 += r.ui[a] * r.ui[a];
    uj2 += r.uj[a] * r.uj[a];
  }
  r.ei = ki * mi * ui2 / 2.0f + q;
  r.ej = kj * mj * uj2 / 2.0f + q;
}

// Collision of particles i and j at time to contact tc (the particles are
// moved to their contact positions, exchange the impulse of pair_impulse
// along the line of centres and are moved back by tc with their new
// velocities). flag 1 when an impulse was applied; 0 when the particles do
// not approach or the impulse would pull them together (then nothing
// changes). The contact positions are computed in 64-bit arithmetic.
KESTROM_HD inline void particle_domain_collide_(float* xi, float* xj, float* vi, float* vj,
                                                float mi, float mj, float& ei, float& ej, float ki,
                                                float kj, const double* vref, double tc,
                                                int32_t& flag) {
  float approach = 0.0f;
  for (int a = 0; a < 3; ++a) approach += (vj[a] - vi[a]) * (xj[a] - xi[a]);
  if (approach >= 0.0f) {
    flag = 0;
    return;
  }
  float pi[3], pj[3], vr[3];
  for (int a = 0; a < 3; ++a) {
    pi[a] = static_cast<float>(static_cast<double>(xi[a]) + static_cast<double>(vi[a]) * tc);
    pj[a] = static_cast<float>(static_cast<double>(xj[a]) + static_cast<double>(vj[a]) * tc);
    vr[a] = static_cast<float>(vref[a]);
  }
  PairImpulse r;
  pair_impulse(pi, pj, vi, vj, vr, mi, mj, ei, ej, ki, kj, r);
  flag = r.flag;
  if (r.flag == 0) return;
  ei = r.ei;
  ej = r.ej;
  const float t = static_cast<float>(tc);
  for (int a = 0; a < 3; ++a) {
    vi[a] = r.ui[a] + vr[a];
    vj[a] = r.uj[a] + vr[a];
    xi[a] = pi[a] - vi[a] * t;
    xj[a] = pj[a] - vj[a] * t;
  }
}

// Reflection of a particle that passed the box face `wall` on axis 1..3 with
// restitution e: the position is mirrored (e = 1) or put on the face (e =
// 0), the normal velocity reversed and scaled by e, and the lost kinetic
// energy 1/2 m v^2 (1 - e^2) added to `account`. A face that does not reflect
// (reflect != 1) removes the particle and changes nothing else.
KESTROM_HD inline void check_boundary_body(int32_t axis, int32_t reflect, double wall, double* x,
                                           double* v, int32_t& removal, double e, double m,
                                           double& account) {
  if (reflect != 1) {
    removal = 1;
    return;
  }
  const int a = axis - 1;
  x[a] = (1.0 + e) * wall - e * x[a];
  account += 0.5 * m * v[a] * v[a] * (1.0 - e * e);
  v[a] = -e * v[a];
}

}  // namespace pdomain
