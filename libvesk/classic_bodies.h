// Per-thread work of the Classic SPH (formulation 1) and Renormalized
// Classic SPH (formulation 4) neighbour sums: one pass for the force, the
// density and energy rates, the dissipated energy and the XSPH sum of
// formulation 1; the renormalisation matrix, the density gradient and the
// momentum with density diffusion of formulation 4; each also over the
// mirror images of the boundary set. The smoothing kernel, the neighbour
// loops and the images are those of formulation101_bodies.h.
#pragma once

#include <cmath>
#include <cstdint>

#include "formulation101_bodies.h"
#include "module_frame.h"
#include "renormalisation_matrix_bodies.h"
#include "sph_neighbours.h"

namespace vesk {

// Which statuses a formulation's loops read. Formulation 1 reads them in
// the sorted order and lets only active particles in; formulation 4 reads
// them through the unsorted index and leaves out only eroded ones.
enum class StatusRule { kSortedActive, kUnsortedNotEroded };

template <StatusRule Rule, class Real>
KESTROM_HD inline bool centre_active(const Set101<Real>& set, uint32_t i) {
  if constexpr (Rule == StatusRule::kSortedActive) return set.status[i] == 0;
  return set.status[set.index[i]] == 0;
}
template <StatusRule Rule, class Real>
KESTROM_HD inline bool neighbour_counts(const Set101<Real>& set, uint32_t j) {
  if constexpr (Rule == StatusRule::kSortedActive) return set.status[j] == 0;
  return set.status[set.index[j]] != f101::kEroded;
}

// Visits the neighbours j != i (Images false) or the mirror images of every
// candidate of the set, the particle's own included (Images true), each
// with its separation s = x_i - x_j and r = |s| inside the pair support,
// and the axes crossed (0 for a plain neighbour).
template <StatusRule Rule, int Dim, bool Images, class Real, class Visit>
KESTROM_HD inline void for_each_partner(uint32_t i, const Particle101<Real>& me,
                                        const SPHParamsBlock<Real>& p, const Set101<Real>& set,
                                        Visit&& visit) {
  const auto accept = [&](uint32_t j) { return neighbour_counts<Rule>(set, j); };
  if constexpr (Images) {
    for_each_candidate_image<Real, Dim>(me, p, set, accept, visit);
  } else {
    // The neighbours of for_each_neighbour in its order; candidates well
    // beyond the reach are dropped on the squared distance first.
    for_each_candidate(me.x.x, me.x.y, me.x.z, p, set, [&](uint32_t j) {
      if (j == i || !accept(j)) return;
      const Real4<Real> q = set.positions[j];
      const Real s[3] = {me.x.x - q.x, me.x.y - q.y, me.x.z - q.z};
      const Real r2 = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
      if (out_of_reach(r2, me.x.w + q.w)) return;
      const Real r = std::sqrt(r2);
      if (!(r > Real(1e-15)) || !(r < me.x.w + q.w)) return;
      visit(j, particle_at(set, j), static_cast<const Real*>(s), r, 0);
    });
  }
}

// The image of j across a plane of unit normal n, dn the signed distance of
// j from it: position and velocity mirrored.
template <class Real>
KESTROM_HD inline Particle101<Real> mirrored_across(const Particle101<Real>& j, const Real n[3],
                                                    Real dn) {
  const Real vn = j.v.x * n[0] + j.v.y * n[1] + j.v.z * n[2];
  Particle101<Real> image = j;
  image.x.x -= Real(2) * dn * n[0], image.x.y -= Real(2) * dn * n[1];
  image.x.z -= Real(2) * dn * n[2];
  image.v.x -= Real(2) * vn * n[0], image.v.y -= Real(2) * vn * n[1];
  image.v.z -= Real(2) * vn * n[2];
  return image;
}

// What a pair shares: h_ij, the gradient grad_i W_ij, the kernel value,
// V_j, v_ij, the damping r^2 + 0.01 h^2 and the mean sound speed.
template <class Real>
struct PairGeometry {
  Real h, w, volume, damping, c;
  Real grad[3], v[3];
  KESTROM_HD Real v_dot_grad() const { return v[0] * grad[0] + v[1] * grad[1] + v[2] * grad[2]; }
};

template <class Real, int Dim>
KESTROM_HD inline PairGeometry<Real> pair_geometry(const Particle101<Real>& i,
                                                   const Particle101<Real>& j, const Real s[3],
                                                   Real r) {
  using S = Spline101<Real, Dim>;
  PairGeometry<Real> g{};
  g.h = (i.x.w + j.x.w) / Real(2);
  const Real q = r / g.h;
  const Real f = S::gradient(q, g.h, r);
  for (int k = 0; k < 3; ++k) g.grad[k] = f * s[k];
  g.w = S::value(q, S::value_norm(g.h));
  g.volume = j.v.w / j.rho;
  g.damping = r * r + Real(0.01) * g.h * g.h;
  g.c = (i.c + j.c) / Real(2);
  g.v[0] = i.v.x - j.v.x, g.v[1] = i.v.y - j.v.y, g.v[2] = i.v.z - j.v.z;
  return g;
}

// Monaghan's artificial viscosity of a pair with mu_ij given.
template <class Real>
KESTROM_HD inline Real artificial_viscosity(const Particle101<Real>& i, const Particle101<Real>& j,
                                            Real c, Real mu) {
  const Real alpha = (i.alpha + j.alpha) / Real(2);
  const Real beta = (i.beta + j.beta) / Real(2);
  return (-alpha * c * mu + beta * mu * mu) * Real(2) / (i.rho + j.rho);
}

template <class Real>
struct ClassicSums {
  Real a[3] = {Real(0), Real(0), Real(0)};
  Real density = Real(0);
  Real energy = Real(0);
  Real dissipation = Real(0);
  Real xsph[3] = {Real(0), Real(0), Real(0)};
};

// Formulation 1: one pair's terms; the artificial viscosity acts on
// approaching pairs only, the laminar term has the coefficient `viscosity`.
template <class Real, int Dim>
KESTROM_HD inline void classic_term(ClassicSums<Real>& sum, const Particle101<Real>& i,
                                    const Particle101<Real>& j, const Real s[3], Real r,
                                    Real viscosity) {
  const PairGeometry<Real> g = pair_geometry<Real, Dim>(i, j, s, r);
  const Real approach = s[0] * g.v[0] + s[1] * g.v[1] + s[2] * g.v[2];
  const Real mu = g.h * (approach < Real(0) ? approach : Real(0)) / g.damping;
  const Real pi_ij = artificial_viscosity(i, j, g.c, mu);
  const Real mj = j.v.w;
  const Real laminar = Real(2) * viscosity *
                       (s[0] * g.grad[0] + s[1] * g.grad[1] + s[2] * g.grad[2]) * g.volume /
                       (i.rho * g.damping);
  const Real vg = g.v_dot_grad();
  const Real v2 = g.v[0] * g.v[0] + g.v[1] * g.v[1] + g.v[2] * g.v[2];
  for (int k = 0; k < 3; ++k) {
    sum.a[k] += -(i.p + j.p) / i.rho * g.volume * g.grad[k] - mj * pi_ij * g.grad[k] +
                laminar * g.v[k];
  }
  sum.density += i.rho * g.volume * vg;
  const Real dissipated = Real(0.5) * mj * pi_ij * vg;
  sum.energy += (i.p / i.rho) * g.volume * vg - Real(0.5) * laminar * v2 + dissipated;
  sum.dissipation += dissipated;
  const Real weight = g.w / (i.rho + j.rho);
  for (int k = 0; k < 3; ++k) sum.xsph[k] += Real(-2) * mj * g.v[k] * weight;
}

// The five outputs of the momentum sums, at the particle's unsorted index
// (plus a slice offset).
template <class Real>
struct MomentumOut {
  Real4<Real>* force;  // (m a, m d rho / dt)
  Real* densityRates;
  Real* energyRates;
  Real* dissipated;  // m dt sum of the artificial-viscosity work
  Real4<Real>* xsph;
  uint64_t slice;  // gpu * n, 0 on one GPU
};

// Plain kernels overwrite their entries, image kernels add to them.
template <bool Add, class Real>
KESTROM_HD inline void store_momentum(const MomentumOut<Real>& out, uint64_t k, Real m,
                                      const ClassicSums<Real>& sum, Real dt) {
  const Real4<Real> force{m * sum.a[0], m * sum.a[1], m * sum.a[2], m * sum.density};
  const Real dissipated = m * dt * sum.dissipation;
  if constexpr (Add) {
    Real4<Real>& f = out.force[k];
    f.x += force.x, f.y += force.y, f.z += force.z, f.w += force.w;
    out.densityRates[k] += sum.density;
    out.energyRates[k] += sum.energy;
    out.dissipated[k] += dissipated;
    Real4<Real>& x = out.xsph[k];
    x.x += sum.xsph[0], x.y += sum.xsph[1], x.z += sum.xsph[2];
  } else {
    out.force[k] = force;
    out.densityRates[k] = sum.density;
    out.energyRates[k] = sum.energy;
    out.dissipated[k] = dissipated;
    out.xsph[k] = Real4<Real>{sum.xsph[0], sum.xsph[1], sum.xsph[2], Real(0)};
  }
}

template <class Real, int Dim, bool Images>
KESTROM_HD inline void momentum_body(uint32_t i, const Set101<Real>& set,
                                     const SPHParamsBlock<Real>& p, Real dt,
                                     const MomentumOut<Real>& out) {
  constexpr StatusRule kRule = StatusRule::kSortedActive;
  if (!centre_active<kRule>(set, i)) return;
  const Particle101<Real> me = particle_at(set, i);
  ClassicSums<Real> sum;
  const Real viscosity = p.viscosity;
  for_each_partner<kRule, Dim, Images>(
      i, me, p, set, [&](uint32_t, const Particle101<Real>& j, const Real* s, Real r, int) {
        classic_term<Real, Dim>(sum, me, j, s, r, viscosity);
      });
  store_momentum<Images>(out, out.slice + set.index[i], me.v.w, sum, dt);
}

// Formulation 4 ---------------------------------------------------------------

// The renormalisation matrix of a particle and its neighbour count, at the
// particle's unsorted index (plus a slice offset).
template <class Real>
struct MatrixOut {
  Real3<Real>* diag;  // Lxx, Lyy, Lzz
  Real3<Real>* off;   // Lxy, Lyz, Lxz
  Real* count;
  uint64_t slice;
};

// One pair's part of L = -sum V_j x_ij (x) grad W_ij, in the order xx yy zz
// xy yz xz.
template <class Real, int Dim>
KESTROM_HD inline void matrix_term(const Particle101<Real>& me, const Particle101<Real>& other,
                                   const Real s[3], Real r, Real l[6]) {
  const PairGeometry<Real> g = pair_geometry<Real, Dim>(me, other, s, r);
  const Real v = g.volume;
  l[0] -= v * s[0] * g.grad[0];
  l[1] -= v * s[1] * g.grad[1];
  l[2] -= v * s[2] * g.grad[2];
  l[3] -= v * s[0] * g.grad[1];
  l[4] -= v * s[1] * g.grad[2];
  l[5] -= v * s[0] * g.grad[2];
}

// Stores (Add false) or adds a matrix and its count at entry k; in the
// plane Lzz is 1 and Lyz, Lxz 0.
template <bool Add, int Dim, class Real>
KESTROM_HD inline void store_matrix(const MatrixOut<Real>& out, uint64_t k, const Real l[6],
                                    Real count) {
  Real3<Real>& d = out.diag[k];
  Real3<Real>& o = out.off[k];
  if constexpr (Add) {
    d.x += l[0], d.y += l[1], d.z += l[2];
    o.x += l[3], o.y += l[4], o.z += l[5];
    out.count[k] += count;
  } else {
    d = Real3<Real>{l[0], l[1], l[2]};
    o = Real3<Real>{l[3], l[4], l[5]};
    out.count[k] = count;
  }
  if constexpr (Dim == 2) {
    d.z = Real(1);
    o.y = Real(0);
    o.z = Real(0);
  }
}

// L = -sum V_j x_ij (x) grad W_ij over the neighbours of the particle's own
// part; in the plane Lzz is 1 and Lyz, Lxz 0. The Nerivald-ALE formulation
// lets in active particles of the sorted statuses only.
template <class Real, int Dim, bool Images, StatusRule kRule = StatusRule::kUnsortedNotEroded>
KESTROM_HD inline void renormalized_body(uint32_t i, const Set101<Real>& set,
                                         const SPHParamsBlock<Real>& p,
                                         const MatrixOut<Real>& out) {
  if (!centre_active<kRule>(set, i)) return;
  // The parts select the neighbours here; no part record is read.
  Set101<Real> plain = set;
  plain.parts = nullptr;
  const Particle101<Real> me = particle_at(plain, i);
  const uint32_t part = set.parts[i];
  Real l[6] = {Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)};  // xx yy zz xy yz xz
  Real count = Real(0);
  for_each_partner<kRule, Dim, Images>(
      i, me, p, plain, [&](uint32_t j, const Particle101<Real>& other, const Real* s, Real r, int) {
        if (set.parts[j] != part) return;
        matrix_term<Real, Dim>(me, other, s, r, l);
        count += Real(1);
      });
  store_matrix<Images, Dim>(out, out.slice + set.index[i], l, count);
}

// grad rho_i = sum V_j (rho_j - rho_i) grad W_ij over every neighbour.
template <class Real, int Dim, bool Images>
KESTROM_HD inline void density_gradient_body(uint32_t i, const Set101<Real>& set,
                                             const SPHParamsBlock<Real>& p,
                                             Real3<Real>* gradients, uint64_t slice) {
  constexpr StatusRule kRule = StatusRule::kUnsortedNotEroded;
  if (!centre_active<kRule>(set, i)) return;
  const Particle101<Real> me = particle_at(set, i);
  Real sum[3] = {Real(0), Real(0), Real(0)};
  for_each_partner<kRule, Dim, Images>(
      i, me, p, set, [&](uint32_t, const Particle101<Real>& j, const Real* s, Real r, int) {
        const PairGeometry<Real> g = pair_geometry<Real, Dim>(me, j, s, r);
        const Real weight = g.volume * (j.rho - me.rho);
        for (int k = 0; k < 3; ++k) sum[k] += weight * g.grad[k];
      });
  Real3<Real>& out = gradients[slice + set.index[i]];
  if constexpr (Images) {
    out.x += sum[0], out.y += sum[1], out.z += sum[2];
  } else {
    out = Real3<Real>{sum[0], sum[1], sum[2]};
  }
}

// A density gradient with the components normal to the crossed faces
// reversed (the gradient an image carries).
template <class Real>
KESTROM_HD inline void mirrored_gradient(const Real3<Real>& g, int mask, Real out[3]) {
  out[0] = (mask & 1) ? -g.x : g.x;
  out[1] = (mask & 2) ? -g.y : g.y;
  out[2] = (mask & 4) ? -g.z : g.z;
}

// Momentum with the artificial viscosity on every pair and the density
// diffusion 0.1 h c_bar V_j psi_ij . grad W_ij in the continuity equation;
// no laminar term, no XSPH sum and no dissipated energy.
template <class Real, int Dim, bool Images>
KESTROM_HD inline void momentum_renormalized_body(uint32_t i, const Set101<Real>& set,
                                                  const SPHParamsBlock<Real>& p, Real dt,
                                                  const Real3<Real>* gradients,
                                                  const MomentumOut<Real>& out) {
  constexpr StatusRule kRule = StatusRule::kUnsortedNotEroded;
  if (!centre_active<kRule>(set, i)) return;
  const Particle101<Real> me = particle_at(set, i);
  const Real3<Real> own = gradients[out.slice + set.index[i]];
  ClassicSums<Real> sum;
  for_each_partner<kRule, Dim, Images>(
      i, me, p, set, [&](uint32_t j, const Particle101<Real>& other, const Real* s, Real r,
                         int mask) {
        const PairGeometry<Real> g = pair_geometry<Real, Dim>(me, other, s, r);
        const Real mu = g.h * (s[0] * g.v[0] + s[1] * g.v[1] + s[2] * g.v[2]) / g.damping;
        const Real pi_ij = artificial_viscosity(me, other, g.c, mu);
        Real gj[3];
        mirrored_gradient<Real>(gradients[out.slice + set.index[j]], mask, gj);
        const Real gi[3] = {own.x, own.y, own.z};
        Real diffusion = Real(0);
        for (int k = 0; k < 3; ++k) {
          const Real psi = Real(2) * (me.rho - other.rho) * s[k] / g.damping - (gi[k] + gj[k]);
          diffusion += psi * g.grad[k];
        }
        const Real mj = other.v.w;
        const Real vg = g.v_dot_grad();
        sum.density += me.rho * g.volume * vg + Real(0.1) * g.h * g.c * g.volume * diffusion;
        for (int k = 0; k < 3; ++k) {
          sum.a[k] += -(me.p + other.p) / me.rho * g.volume * g.grad[k] - mj * pi_ij * g.grad[k];
        }
        sum.energy += (me.p / me.rho) * g.volume * vg + Real(0.5) * mj * pi_ij * vg;
      });
  store_momentum<Images>(out, out.slice + set.index[i], me.v.w, sum, dt);
}

}  // namespace vesk
