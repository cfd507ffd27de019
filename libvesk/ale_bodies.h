// Per-thread work of the Nerivald-ALE fluid sums (formulation 6): the
// particle-shifting, XSPH and free-surface normal sums, the reference
// (transport) velocity, and the momentum, density, energy and volume rates
// through the acoustic Riemann-type interface flux with upwind density; each
// sum also over the mirror images of the boundary set. The renormalisation
// matrix that detects the free surface is the one of formulation 4
// (classic_bodies.h), with the sorted statuses.
#pragma once

#include <cmath>
#include <cstdint>

#include "classic_bodies.h"
#include "fluid_grid_bodies.h"
#include "formulation101_bodies.h"
#include "module_frame.h"
#include "sph_neighbours.h"

namespace vesk {

namespace ale {
// Largest shifting speed as a fraction of the particle speed.
inline constexpr double max_shifting_magnitude = 0.4;
// Free-surface indicator above which a particle lies inside the fluid.
inline constexpr float free_surface_threshold = 0.75f;
// h |S| or h |N| at most this: the sum is taken as zero.
inline constexpr double na_norm_threshold = 1e-8;
// |X|^2 at most this: no shifting at all.
inline constexpr double xsph_threshold_square = 1e-12;
inline constexpr StatusRule kRule = StatusRule::kSortedActive;
}  // namespace ale

// The three transport sums of a particle, at its unsorted index.
template <class Real>
struct ShiftOut {
  Real4<Real>* shifting;  // S
  Real4<Real>* xsph;      // X
  Real4<Real>* normals;   // N
  uint64_t slice;
};

// One pair's terms of S, X and N with kappa the smoothing ratio.
template <class Real, int Dim>
KESTROM_HD inline void shift_terms(const Particle101<Real>& i, const Particle101<Real>& j,
                                   const Real s[3], Real r, Real kappa, Real sum[9]) {
  using S = Spline101<Real, Dim>;
  const Real h = (i.x.w + j.x.w) / Real(2);
  const Real hs = h / kappa;
  const Real gs = S::gradient(r / hs, hs, r);
  const Real g = S::gradient(r / h, h, r);
  const Real norm = S::value_norm(h);
  const Real w = S::value(r / h, norm);
  const Real ratio = w / S::value(Real(1) / kappa, norm);
  const Real r2 = ratio * ratio;
  const Real f = Real(1) + Real(0.2) * (r2 * r2);
  const Real volume = j.v.w / j.rho;
  const Real weight = Real(-2) * j.v.w / (i.rho + j.rho) * w;
  const Real v[3] = {i.v.x - j.v.x, i.v.y - j.v.y, i.v.z - j.v.z};
  for (int k = 0; k < 3; ++k) {
    sum[k] += volume * f * gs * s[k];
    sum[3 + k] += weight * v[k];
    sum[6 + k] += volume * g * s[k];
  }
}

// Stores (Add false) or adds the three sums at output entry k.
template <bool Add, class Real>
KESTROM_HD inline void store_shift(const ShiftOut<Real>& out, uint64_t k, const Real sum[9]) {
  Real4<Real>* targets[3] = {out.shifting, out.xsph, out.normals};
  for (int t = 0; t < 3; ++t) {
    Real4<Real>& o = targets[t][k];
    if constexpr (Add) {
      o.x += sum[3 * t], o.y += sum[3 * t + 1], o.z += sum[3 * t + 2];
    } else {
      o = Real4<Real>{sum[3 * t], sum[3 * t + 1], sum[3 * t + 2], Real(0)};
    }
  }
}

template <class Real, int Dim, bool Images>
KESTROM_HD inline void na_xsph_body(uint32_t i, const Set101<Real>& set,
                                    const SPHParamsBlock<Real>& p, const ShiftOut<Real>& out) {
  if (!centre_active<ale::kRule>(set, i)) return;
  const Particle101<Real> me = particle_at(set, i);
  Real sum[9] = {};
  const Real kappa = p.smoothing_ratio;
  for_each_partner<ale::kRule, Dim, Images>(
      i, me, p, set, [&](uint32_t, const Particle101<Real>& j, const Real* s, Real r, int) {
        shift_terms<Real, Dim>(me, j, s, r, kappa, sum);
      });
  store_shift<Images>(out, out.slice + set.index[i], sum);
}

template <class Real>
KESTROM_HD inline Real norm3(const Real4<Real>& a) {
  return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// v_ref = v + delta, delta = X plus the shifting -0.2 c0 h S limited to a
// fraction of the speed that grows with lambda up to 0.4; at or near a free
// surface (lambda <= 0.75) without the part of delta along the surface
// normal.
template <class Real>
KESTROM_HD inline Real4<Real> reference_velocity(const Real4<Real>& v, Real h, Real lambda,
                                                 const Real4<Real>& shifting,
                                                 const Real4<Real>& xsph, const Real4<Real>& normal,
                                                 Real c0) {
  Real delta[3] = {Real(0), Real(0), Real(0)};
  const Real x2 = xsph.x * xsph.x + xsph.y * xsph.y + xsph.z * xsph.z;
  if (x2 > Real(ale::xsph_threshold_square)) {
    const Real s = norm3<Real>(shifting);
    Real k = Real(0);
    if (h * s > Real(ale::na_norm_threshold)) {
      const Real top = Real(ale::max_shifting_magnitude);
      Real a = lambda * top / Real(ale::free_surface_threshold);
      a = a < Real(0) ? Real(0) : (a > top ? top : a);
      const Real m = a * norm3<Real>(v);
      const Real c = Real(2) * Real(0.1) * c0 * h;
      k = c * s < m ? -c : -m / s;
    }
    delta[0] = k * shifting.x + xsph.x;
    delta[1] = k * shifting.y + xsph.y;
    delta[2] = k * shifting.z + xsph.z;
  }
  Real4<Real> out = v;
  if (!(lambda > Real(ale::free_surface_threshold))) {
    const Real n = norm3<Real>(normal);
    if (!(h * n > Real(ale::na_norm_threshold))) return v;
    const Real u[3] = {normal.x / n, normal.y / n, normal.z / n};
    const Real along = delta[0] * u[0] + delta[1] * u[1] + delta[2] * u[2];
    for (int k = 0; k < 3; ++k) delta[k] -= along * u[k];
  }
  out.x += delta[0], out.y += delta[1], out.z += delta[2];
  return out;
}

// What the momentum sums read besides a neighbour set: the sorted energies
// and volumes and the reference velocities in particle order.
template <class Real>
struct AleFields {
  const Real* energies;
  const Real* volumes;
  const Real4<Real>* references;
};

// The five outputs of the momentum sums, at the particle's unsorted index.
template <class Real>
struct AleMomentumOut {
  Real4<Real>* force;  // (momentum rate, density rate)
  Real* densityRates;
  Real* energyRates;
  Real* dissipated;  // dt times the dissipated power
  Real* volumeRates;
  uint64_t slice;
};

// A partner of the flux: its particle record, specific energy, volume and
// reference velocity.
template <class Real>
struct AlePartner {
  Particle101<Real> q;
  Real e, omega;
  Real ref[3];
};

template <class Real>
struct AleSums {
  Real f[3] = {Real(0), Real(0), Real(0)};
  Real volume = Real(0), density = Real(0), energy = Real(0), dissipation = Real(0);
};

// One pair's flux terms (i the particle, j the partner), in the order of
// the interface velocity, the momentum with the viscosity of approaching
// pairs, the upwind density flux and the volume change.
template <class Real, int Dim>
KESTROM_HD inline void ale_pair(AleSums<Real>& sum, const AlePartner<Real>& i,
                                const AlePartner<Real>& j, const Real s[3], Real r) {
  using S = Spline101<Real, Dim>;
  const Particle101<Real>& a = i.q;
  const Particle101<Real>& b = j.q;
  const Real h = (a.x.w + b.x.w) / Real(2);
  const Real gf = S::gradient(r / h, h, r);
  const Real g[3] = {gf * s[0], gf * s[1], gf * s[2]};
  const Real glen = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  const Real va[3] = {a.v.x, a.v.y, a.v.z};
  const Real vb[3] = {b.v.x, b.v.y, b.v.z};
  const Real wij = i.omega * j.omega;
  Real gw = Real(0), vg = Real(0), approach = Real(0), v2 = Real(0), refg = Real(0);
  for (int k = 0; k < 3; ++k) {
    const Real w = Real(0.5) * ((va[k] - i.ref[k]) + (vb[k] - j.ref[k]));
    const Real dv = va[k] - vb[k];
    gw += g[k] * w;
    vg += dv * g[k];
    approach += s[k] * dv;
    v2 += dv * dv;
    refg += (j.ref[k] - i.ref[k]) * g[k];
  }
  const Real c = Real(0.5) * (a.c + b.c);
  const Real chi = Real(0.5) * (a.beta + b.beta) / ((a.rho + b.rho) * c);
  // g . (w - n (P_j - P_i) chi) with n = g / |g|: the jump term is |g| (...).
  const Real G = glen > Real(0) ? gw - glen * (b.p - a.p) * chi : gw;
  Real dissipation = Real(0);
  Real viscous = Real(0);
  if (approach < Real(0)) {
    const Real k = wij * Real(0.5) * (a.rho + b.rho) * c * Real(0.5) * (a.alpha + b.alpha) * glen;
    viscous = Real(-2) * k;
    dissipation = k * v2;
  }
  for (int k = 0; k < 3; ++k) {
    sum.f[k] += -wij * (a.p + b.p) * g[k] - wij * (a.rho * va[k] + b.rho * vb[k]) * G +
                viscous * (va[k] - vb[k]);
  }
  const Real up = a.rho * (G > Real(0) ? G : Real(0)) + b.rho * (G < Real(0) ? G : Real(0));
  const Real omega = wij * refg;
  sum.volume += omega;
  sum.density += (Real(-2) * wij * up - a.rho * omega) / i.omega;
  sum.energy += (a.p * wij * vg - (a.rho * i.e + b.rho * j.e) * wij * G + dissipation +
                 Real(2) * i.e * wij * up) /
                (a.rho * i.omega);
  sum.dissipation += dissipation;
}

template <class Real>
KESTROM_HD inline AlePartner<Real> partner_of(const Particle101<Real>& q, Real e, Real omega,
                                              const Real4<Real>& ref, int mask) {
  AlePartner<Real> out{q, e, omega, {ref.x, ref.y, ref.z}};
  for (int k = 0; k < 3; ++k) {
    if ((mask >> k) & 1) out.ref[k] = -out.ref[k];
  }
  return out;
}

template <bool Add, class Real>
KESTROM_HD inline void store_ale(const AleMomentumOut<Real>& out, uint64_t k,
                                 const AleSums<Real>& sum, Real dt) {
  if constexpr (Add) {
    Real4<Real>& f = out.force[k];
    f.x += sum.f[0], f.y += sum.f[1], f.z += sum.f[2], f.w += sum.density;
    out.densityRates[k] += sum.density;
    out.energyRates[k] += sum.energy;
    out.dissipated[k] += sum.dissipation * dt;
    out.volumeRates[k] += sum.volume;
  } else {
    out.force[k] = Real4<Real>{sum.f[0], sum.f[1], sum.f[2], sum.density};
    out.densityRates[k] = sum.density;
    out.energyRates[k] = sum.energy;
    out.dissipated[k] = sum.dissipation * dt;
    out.volumeRates[k] = sum.volume;
  }
}

template <class Real, int Dim, bool Images>
KESTROM_HD inline void ale_momentum_body(uint32_t i, const Set101<Real>& set,
                                         const AleFields<Real>& fields,
                                         const SPHParamsBlock<Real>& p, Real dt,
                                         const AleMomentumOut<Real>& out) {
  if (!centre_active<ale::kRule>(set, i)) return;
  const uint32_t own = set.index[i];
  const AlePartner<Real> me = partner_of(particle_at(set, i), fields.energies[i], fields.volumes[i],
                                         fields.references[own], 0);
  AleSums<Real> sum;
  for_each_partner<ale::kRule, Dim, Images>(
      i, me.q, p, set,
      [&](uint32_t j, const Particle101<Real>& other, const Real* s, Real r, int mask) {
        const AlePartner<Real> them = partner_of(other, fields.energies[j], fields.volumes[j],
                                                 fields.references[set.index[j]], mask);
        ale_pair<Real, Dim>(sum, me, them, s, r);
      });
  store_ale<Images>(out, out.slice + own, sum, dt);
}

// Wall ghosts of a signed-distance field: a lattice behind the wall of
// spacing h / kappa, mirrored velocity, pressure interpolated from the
// particles about each ghost and raised by the wall factor, density
// P / c0^2; each ghost enters the flux with no transport-relative velocity
// and the volume change of the velocities. The status is read in particle
// order. The field is read where signed_distance_at reads it (a cell whose
// far corner lies beyond the last node counts as outside).
template <class Real, int Dim>
KESTROM_HD inline void ale_wall_ghost_body(uint32_t i, const Set101<Real>& set,
                                           const AleFields<Real>& fields,
                                           const SPHParamsBlock<Real>& p, Real dt,
                                           const Real* distances, const AleMomentumOut<Real>& out) {
  const uint32_t own = set.index[i];
  if (set.status[own] != 0) return;
  const Particle101<Real> me = particle_at(set, i);
  const Real h = me.x.w;
  Real d = Real(0), g[3];
  if (!signed_distance_at(me.x.x, me.x.y, me.x.z, p, distances, &d, g)) return;
  const Real length = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  const Real kappa = p.smoothing_ratio;
  const int K = to_int32(std::ceil(kappa));
  if (!(d < Real(2) * h) || !(length > Real(0)) || K < 0) return;
  const Real n[3] = {g[0] / length, g[1] / length, g[2] / length};
  // t1: the first axis not within |e . n| 0.9 of the normal, made
  // orthogonal to it; t2 = n x t1.
  Real t1[3] = {Real(0), Real(0), Real(1)};
  for (int axis = 0; axis < 2; ++axis) {
    if (std::fabs(n[axis]) < Real(0.9)) {
      t1[0] = t1[1] = t1[2] = Real(0);
      t1[axis] = Real(1);
      break;
    }
  }
  const Real along = t1[0] * n[0] + t1[1] * n[1] + t1[2] * n[2];
  for (int k = 0; k < 3; ++k) t1[k] -= along * n[k];
  const Real l1 = std::sqrt(t1[0] * t1[0] + t1[1] * t1[1] + t1[2] * t1[2]);
  for (Real& c : t1) c /= l1;
  Real t2[3] = {n[1] * t1[2] - n[2] * t1[1], n[2] * t1[0] - n[0] * t1[2],
                n[0] * t1[1] - n[1] * t1[0]};
  const Real l2 = std::sqrt(t2[0] * t2[0] + t2[1] * t2[1] + t2[2] * t2[2]);
  for (Real& c : t2) c /= l2;
  const Real dp = h / kappa;
  const Real offset = Real(0.5) * dp + d > Real(0.01) * dp ? Real(0.5) * dp + d : Real(0.01) * dp;
  const Real base[3] = {me.x.x - n[0] * offset, me.x.y - n[1] * offset, me.x.z - n[2] * offset};
  const Real gap = Real(0.01) * dp - d;
  const Real factor = Real(1) + Real(10) * (gap > Real(0) ? gap : Real(0)) / dp;
  const Real vn = me.v.x * n[0] + me.v.y * n[1] + me.v.z * n[2];
  const Real vg[3] = {me.v.x - Real(2) * vn * n[0], me.v.y - Real(2) * vn * n[1],
                      me.v.z - Real(2) * vn * n[2]};
  const Real volume = Dim == 2 ? dp * dp : dp * dp * dp;
  const Real c0 = p.sound_speed;
  AlePartner<Real> centre{me, fields.energies[i], fields.volumes[i], {me.v.x, me.v.y, me.v.z}};
  AleSums<Real> sum;
  // The plane lattice has no third index.
  const int m_first = Dim == 2 ? 0 : -K, m_last = Dim == 2 ? 1 : K;
  for (int k = 0; k < K; ++k) {
    for (int l = -K; l < K; ++l) {
      for (int m = m_first; m < m_last; ++m) {
        const Real mm = Dim == 2 ? Real(0) : Real(m);
        Real x[3];
        for (int a = 0; a < 3; ++a) {
          x[a] = base[a] - n[a] * (Real(k) * dp) + t1[a] * (Real(l) * dp) + t2[a] * (mm * dp);
        }
        Real s[3] = {me.x.x - x[0], me.x.y - x[1], me.x.z - x[2]};
        if constexpr (Dim == 2) s[2] = Real(0);
        const Real r = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        if (!(r > Real(1e-15)) || !(r < Real(2) * h)) continue;
        // The pressure about the ghost.
        Real weight = Real(0), pressure = Real(0);
        for_each_candidate(me.x.x, me.x.y, me.x.z, p, set, [&](uint32_t j) {
          if (set.status[set.index[j]] == 1u) return;
          const Real4<Real> q = set.positions[j];
          const Real e[3] = {q.x - x[0], q.y - x[1], q.z - x[2]};
          const Real rj = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
          if (!(rj > Real(1e-15)) || !(rj < h + q.w)) return;
          const Real hj = Real(0.5) * (h + q.w);
          const Real w = Spline101<Real, Dim>::value(rj / hj, Spline101<Real, Dim>::value_norm(hj));
          weight += w;
          pressure += set.pressures[j] * w;
        });
        const Real pg = factor * (weight > Real(0) ? pressure / weight : Real(0));
        Particle101<Real> ghost = me;
        ghost.x = Real4<Real>{x[0], x[1], x[2], h};
        ghost.v = Real4<Real>{vg[0], vg[1], vg[2], me.v.w};
        ghost.p = pg;
        ghost.rho = pg / (c0 * c0);
        const AlePartner<Real> partner{ghost, centre.e, volume, {vg[0], vg[1], vg[2]}};
        ale_pair<Real, Dim>(sum, centre, partner, s, r);
      }
    }
  }
  store_ale<true>(out, out.slice + own, sum, dt);
}

// Faces of a finite-element boundary in a face grid of the particle grid's
// layout: rows of 6 integers (the first four 1-based node ids), 3 reals per
// node.
template <class Real>
struct FaceGrid {
  const uint32_t* cellStart;
  const uint32_t* cellEnd;
  const uint32_t* faceIds;  // sorted
  const int32_t* faces;
  const Real* nodes;
  int32_t range;  // cells searched on either side
  // Offsets -range ... range on every axis; otherwise -range ... range - 1
  // (range 0 is the particle's own cell either way).
  bool symmetric = false;
};

// The mirror planes of a particle taken from the faces near it: at most
// max_neighbor_number planes (further faces are ignored; the parallel-plane
// rule keeps the list far shorter), nearest first, those hidden behind a
// nearer one dropped.
template <class Real>
struct FacePlanes {
  static constexpr uint32_t kCapacity = max_neighbor_number;
  Real c[kCapacity][3];
  Real n[kCapacity][3];
  Real distance[kCapacity];
  uint32_t count = 0;
  KESTROM_HD Real side(uint32_t k, const Real x[3]) const {
    return (x[0] - c[k][0]) * n[k][0] + (x[1] - c[k][1]) * n[k][1] + (x[2] - c[k][2]) * n[k][2];
  }
};

template <class Real>
KESTROM_HD inline bool inside_triangle(const Real x[3], const Real a[3], const Real b[3],
                                       const Real c[3], const Real n[3]) {
  // Barycentric coordinates of the projection: signs of the three
  // sub-triangle normals along n.
  const Real* v[3] = {a, b, c};
  for (int e = 0; e < 3; ++e) {
    const Real* p = v[e];
    const Real* q = v[(e + 1) % 3];
    const Real u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const Real w[3] = {x[0] - p[0], x[1] - p[1], x[2] - p[2]};
    const Real cross[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                           u[0] * w[1] - u[1] * w[0]};
    if (cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2] < Real(0)) return false;
  }
  return true;
}

template <class Real>
KESTROM_HD inline void collect_planes(const Real4<Real>& me, const SPHParamsBlock<Real>& p,
                                      const FaceGrid<Real>& grid, FacePlanes<Real>& planes) {
  planes.count = 0;
  if (grid.range < 0 || grid.faces == nullptr) return;
  const CellCoordinates c = cell_of(me.x, me.y, me.z, p);
  const int32_t lo = -grid.range;
  const int32_t hi = grid.symmetric || grid.range == 0 ? grid.range + 1 : grid.range;
  const Real x[3] = {me.x, me.y, me.z};
  for_each_cell_in_range(
      c, lo, hi, p, grid.cellStart, grid.cellEnd, [&](uint32_t start, uint32_t end) {
        for (uint32_t f = start; f < end; ++f) {
          const int32_t* row = grid.faces + 6 * uint64_t{grid.faceIds[f]};
          Real v[4][3], centre[3] = {Real(0), Real(0), Real(0)};
          for (int k = 0; k < 4; ++k)
            for (int a = 0; a < 3; ++a) {
              v[k][a] = grid.nodes[3 * uint64_t(row[k] - 1) + a];
              centre[a] += Real(0.25) * v[k][a];
            }
          const Real e1[3] = {v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]};
          const Real e2[3] = {v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]};
          Real n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                       e1[0] * e2[1] - e1[1] * e2[0]};
          const Real len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
          if (!(len > Real(0))) continue;
          for (Real& a : n) a /= len;
          const Real d =
              (x[0] - centre[0]) * n[0] + (x[1] - centre[1]) * n[1] + (x[2] - centre[2]) * n[2];
          if (!(d <= Real(2) * me.w)) continue;
          if (!inside_triangle(x, v[0], v[1], v[2], n) && !inside_triangle(x, v[0], v[2], v[3], n))
            continue;
          bool parallel = false;
          for (uint32_t k = 0; k < planes.count && !parallel; ++k) {
            const Real dot = n[0] * planes.n[k][0] + n[1] * planes.n[k][1] + n[2] * planes.n[k][2];
            parallel = std::fabs(dot) >= Real(0.9);
          }
          if (parallel || planes.count == FacePlanes<Real>::kCapacity) continue;
          const uint32_t at = planes.count++;
          Real dist2 = Real(0);
          for (int a = 0; a < 3; ++a) {
            planes.c[at][a] = centre[a];
            planes.n[at][a] = n[a];
            dist2 += (centre[a] - x[a]) * (centre[a] - x[a]);
          }
          planes.distance[at] = std::sqrt(dist2);
        }
        return true;
      });
  // Nearest first (insertion sort: the list is short), then the planes
  // hidden behind a nearer kept one dropped.
  for (uint32_t k = 1; k < planes.count; ++k)
    for (uint32_t m = k; m > 0 && planes.distance[m] < planes.distance[m - 1]; --m) {
      for (int a = 0; a < 3; ++a) {
        const Real tc = planes.c[m][a], tn = planes.n[m][a];
        planes.c[m][a] = planes.c[m - 1][a], planes.n[m][a] = planes.n[m - 1][a];
        planes.c[m - 1][a] = tc, planes.n[m - 1][a] = tn;
      }
      const Real td = planes.distance[m];
      planes.distance[m] = planes.distance[m - 1];
      planes.distance[m - 1] = td;
    }
  uint32_t kept = 0;
  for (uint32_t m = 0; m < planes.count; ++m) {
    bool hidden = false;
    for (uint32_t k = 0; k < kept && !hidden; ++k) {
      hidden = !(planes.side(k, x) * planes.side(k, planes.c[m]) > Real(0));
    }
    if (hidden) continue;
    for (int a = 0; a < 3; ++a) {
      planes.c[kept][a] = planes.c[m][a];
      planes.n[kept][a] = planes.n[m][a];
    }
    planes.distance[kept] = planes.distance[m];
    ++kept;
  }
  planes.count = kept;
}

// Visits the images of neighbour j across the axis planes (as the boundary
// variant) and, when j lies on the particle's side of every listed face
// plane, across each of them; `mask` is the axis mask of an axis image, 0
// for a face image (whose normal is handed over).
template <class Real, int Dim, class Visit>
KESTROM_HD inline void for_each_face_image(const Particle101<Real>& me,
                                           const MirrorFaces<Real>& axes,
                                           const FacePlanes<Real>& planes,
                                           const Particle101<Real>& j, Visit&& visit) {
  for_each_image<Real, Dim>(me, axes, j,
                            [&](const Particle101<Real>& image, const Real* s, Real r, int mask) {
                              visit(image, s, r, mask, static_cast<const Real*>(nullptr));
                            });
  if (planes.count == 0) return;
  const Real xi[3] = {me.x.x, me.x.y, me.x.z};
  const Real xj[3] = {j.x.x, j.x.y, j.x.z};
  for (uint32_t k = 0; k < planes.count; ++k) {
    if (!(planes.side(k, xi) * planes.side(k, xj) > Real(0))) return;
  }
  for (uint32_t k = 0; k < planes.count; ++k) {
    const Real* n = planes.n[k];
    const Particle101<Real> image = mirrored_across(j, n, planes.side(k, xj));
    const Real s[3] = {me.x.x - image.x.x, me.x.y - image.x.y, me.x.z - image.x.z};
    const Real r = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    if (!(r > Real(1e-15)) || !(r < me.x.w + j.x.w)) continue;
    visit(image, static_cast<const Real*>(s), r, 0, n);
  }
}

// Every candidate of the main grid that is not eroded (statuses in
// particle order), the particle itself included.
template <class Real, class Visit>
KESTROM_HD inline void for_each_face_candidate(const Particle101<Real>& me,
                                               const SPHParamsBlock<Real>& p,
                                               const Set101<Real>& set, Visit&& visit) {
  for_each_candidate(
      me.x.x, me.x.y, me.x.z, p, set, [&](uint32_t j) { return set.status[set.index[j]] != 1u; },
      visit);
}

// The shifting, XSPH and normal sums over the axis and face images.
template <class Real, int Dim>
KESTROM_HD inline void na_xsph_face_body(uint32_t i, const Set101<Real>& set,
                                         const SPHParamsBlock<Real>& p, const FaceGrid<Real>& grid,
                                         const ShiftOut<Real>& out) {
  const uint32_t own = set.index[i];
  if (set.status[own] != 0) return;
  const Particle101<Real> me = particle_at(set, i);
  FacePlanes<Real> planes;
  collect_planes(me.x, p, grid, planes);
  const MirrorFaces<Real> axes = mirror_faces(me.x, p);
  Real sum[9] = {};
  const Real kappa = p.smoothing_ratio;
  for_each_face_candidate(me, p, set, [&](uint32_t j) {
    for_each_face_image<Real, Dim>(
        me, axes, planes, particle_at(set, j),
        [&](const Particle101<Real>& image, const Real* s, Real r, int, const Real*) {
          shift_terms<Real, Dim>(me, image, s, r, kappa, sum);
        });
  });
  store_shift<true>(out, out.slice + own, sum);
}

// The flux sums over the axis and face images (references mirrored as the
// velocities), and the wall penalty of every listed plane nearer than
// boundary_offset_factor h.
template <class Real, int Dim>
KESTROM_HD inline void ale_momentum_face_body(uint32_t i, const Set101<Real>& set,
                                              const AleFields<Real>& fields,
                                              const SPHParamsBlock<Real>& p, Real dt,
                                              const FaceGrid<Real>& grid,
                                              const AleMomentumOut<Real>& out) {
  const uint32_t own = set.index[i];
  if (set.status[own] != 0) return;
  const AlePartner<Real> me = partner_of(particle_at(set, i), fields.energies[i], fields.volumes[i],
                                         fields.references[own], 0);
  FacePlanes<Real> planes;
  collect_planes(me.q.x, p, grid, planes);
  const MirrorFaces<Real> axes = mirror_faces(me.q.x, p);
  AleSums<Real> sum;
  for_each_face_candidate(me.q, p, set, [&](uint32_t j) {
    const Real4<Real> ref = fields.references[set.index[j]];
    for_each_face_image<Real, Dim>(
        me.q, axes, planes, particle_at(set, j),
        [&](const Particle101<Real>& image, const Real* s, Real r, int mask, const Real* n) {
          AlePartner<Real> them =
              partner_of(image, fields.energies[j], fields.volumes[j], ref, mask);
          if (n != nullptr) {
            const Real rn = them.ref[0] * n[0] + them.ref[1] * n[1] + them.ref[2] * n[2];
            for (int a = 0; a < 3; ++a) them.ref[a] -= Real(2) * rn * n[a];
          }
          ale_pair<Real, Dim>(sum, me, them, s, r);
        });
  });
  const Real xi[3] = {me.q.x.x, me.q.x.y, me.q.x.z};
  const Real m = me.q.v.w, reach = p.boundary_offset_factor * me.q.x.w;
  for (uint32_t k = 0; k < planes.count; ++k) {
    const Real d = planes.side(k, xi);
    const Real gap = reach - std::fabs(d);
    if (!(std::fabs(d) < reach)) continue;
    const Real sign = d < Real(0) ? Real(-1) : Real(1);
    const Real n[3] = {sign * planes.n[k][0], sign * planes.n[k][1], sign * planes.n[k][2]};
    const Real vn = me.q.v.x * n[0] + me.q.v.y * n[1] + me.q.v.z * n[2];
    const Real push = Real(0.05) * m * vn * gap / dt + Real(0.1) * m * gap / (dt * dt);
    for (int a = 0; a < 3; ++a) sum.f[a] += push * n[a];
  }
  store_ale<true>(out, out.slice + own, sum, dt);
}

}  // namespace vesk
