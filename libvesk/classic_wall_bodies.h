// Per-thread work of the Classic SPH (formulation 1) momentum sums against a
// wall given by a signed-distance grid: every neighbour's image across the
// wall plane at the particle, added to what the plain kernel wrote.
#pragma once

#include <cmath>
#include <cstdint>

#include "classic_bodies.h"
#include "fluid_grid_bodies.h"

namespace vesk {

// The wall plane of particle i: normal n along the distance gradient, wall
// point x_i - d n with d = max(phi - reference, 0.01 h / kappa). Each
// candidate j of the set (j = i included; statuses through the unsorted
// index, status 1 left out) gives the image x_j - 2 ((x_j - x_w) . n) n with
// the velocity v_j - 2 (v_j . n) n. Nothing outside the distance grid or
// where its gradient vanishes.
template <class Real, int Dim>
KESTROM_HD inline void momentum_signed_distance_body(uint32_t i, const Set101<Real>& set,
                                                     const SPHParamsBlock<Real>& p, Real dt,
                                                     const Real* distances, const Real* reference,
                                                     const MomentumOut<Real>& out) {
  const uint32_t own = set.index[i];
  if (set.status[own] != 0) return;
  const Particle101<Real> me = particle_at(set, i);
  Real phi = Real(0), g[3];
  if (!signed_distance_at(me.x.x, me.x.y, me.x.z, p, distances, &phi, g)) return;
  const Real length = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  if (!(length > Real(0))) return;
  const Real n[3] = {g[0] / length, g[1] / length, g[2] / length};
  const Real least = Real(0.01) * me.x.w / p.smoothing_ratio;
  const Real gap = phi - reference[own];
  const Real d = gap > least ? gap : least;
  const Real wall[3] = {me.x.x - d * n[0], me.x.y - d * n[1], me.x.z - d * n[2]};
  ClassicSums<Real> sum;
  const Real viscosity = p.viscosity;
  for_each_candidate(
      me.x.x, me.x.y, me.x.z, p, set, [&](uint32_t j) { return set.status[set.index[j]] != 1u; },
      [&](uint32_t j) {
        const Particle101<Real> other = particle_at(set, j);
        const Real dn = (other.x.x - wall[0]) * n[0] + (other.x.y - wall[1]) * n[1] +
                        (other.x.z - wall[2]) * n[2];
        const Particle101<Real> image = mirrored_across(other, n, dn);
        const Real s[3] = {me.x.x - image.x.x, me.x.y - image.x.y, me.x.z - image.x.z};
        const Real r = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        if (!(r > Real(1e-15)) || !(r < me.x.w + image.x.w)) return;
        classic_term<Real, Dim>(sum, me, image, s, r, viscosity);
      });
  store_momentum<true>(out, out.slice + own, me.v.w, sum, dt);
}

}  // namespace vesk
