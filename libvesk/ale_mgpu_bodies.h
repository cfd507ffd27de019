// Per-thread work of the Nerivald-ALE cross-GPU sums: a particle of the
// computing GPU's own set against the neighbours (or their mirror images)
// that another GPU holds, read from that GPU's sorted arrays and cell
// lists over the same grid. The pair rules are those of the single-GPU
// sums (classic_bodies.h, ale_bodies.h); the results are added at the
// particle's own index. The two sets are disjoint, so no neighbour is the
// particle itself.
#pragma once

#include <cstdint>

#include "ale_bodies.h"
#include "classic_bodies.h"

namespace vesk {

// No sorted place of the remote set: every candidate is another particle.
inline constexpr uint32_t kNoSelf = 0xFFFFFFFFu;

// The remote set of the momentum sums: its sorted arrays (the reference
// velocities in sorted order too) besides its particle records.
template <class Real>
struct AleRemote {
  Set101<Real> set;
  AleFields<Real> fields;
};

// The renormalisation matrix and count over the remote neighbours of the
// particle's own part; only positions are read of the particle itself.
template <class Real, int Dim, bool Images>
KESTROM_HD inline void renormalized_mgpu_body(uint32_t i, const Set101<Real>& local,
                                              const Set101<Real>& remote,
                                              const uint32_t* remote_parts,
                                              const SPHParamsBlock<Real>& p,
                                              const MatrixOut<Real>& out) {
  if (!centre_active<ale::kRule>(local, i)) return;
  Particle101<Real> me{};
  me.x = local.positions[i];
  const uint32_t part = local.parts[i];
  Real l[6] = {Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)};
  Real count = Real(0);
  for_each_partner<ale::kRule, Dim, Images>(
      kNoSelf, me, p, remote,
      [&](uint32_t j, const Particle101<Real>& other, const Real* s, Real r, int) {
        if (remote_parts[j] != part) return;
        matrix_term<Real, Dim>(me, other, s, r, l);
        count += Real(1);
      });
  store_matrix<true, Dim>(out, local.index[i], l, count);
}

// The shifting, XSPH and free-surface normal sums over the remote
// neighbours.
template <class Real, int Dim, bool Images>
KESTROM_HD inline void na_xsph_mgpu_body(uint32_t i, const Set101<Real>& local,
                                         const Set101<Real>& remote, const SPHParamsBlock<Real>& p,
                                         const ShiftOut<Real>& out) {
  if (!centre_active<ale::kRule>(local, i)) return;
  const Particle101<Real> me = particle_at(local, i);
  Real sum[9] = {};
  const Real kappa = p.smoothing_ratio;
  for_each_partner<ale::kRule, Dim, Images>(
      kNoSelf, me, p, remote,
      [&](uint32_t, const Particle101<Real>& j, const Real* s, Real r, int) {
        shift_terms<Real, Dim>(me, j, s, r, kappa, sum);
      });
  store_shift<true>(out, local.index[i], sum);
}

// The flux sums over the remote neighbours; the reference velocities of
// both sets are read at their sorted places.
template <class Real, int Dim, bool Images>
KESTROM_HD inline void ale_momentum_mgpu_body(uint32_t i, const Set101<Real>& local,
                                              const AleFields<Real>& fields,
                                              const AleRemote<Real>& remote,
                                              const SPHParamsBlock<Real>& p, Real dt,
                                              const AleMomentumOut<Real>& out) {
  if (!centre_active<ale::kRule>(local, i)) return;
  const AlePartner<Real> me = partner_of(particle_at(local, i), fields.energies[i],
                                         fields.volumes[i], fields.references[i], 0);
  const AleFields<Real>& far = remote.fields;
  AleSums<Real> sum;
  for_each_partner<ale::kRule, Dim, Images>(
      kNoSelf, me.q, p, remote.set,
      [&](uint32_t j, const Particle101<Real>& other, const Real* s, Real r, int mask) {
        const AlePartner<Real> them =
            partner_of(other, far.energies[j], far.volumes[j], far.references[j], mask);
        ale_pair<Real, Dim>(sum, me, them, s, r);
      });
  store_ale<true>(out, local.index[i], sum, dt);
}

}  // namespace vesk
