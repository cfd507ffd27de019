// Per-thread work of the field-derivative kernels of the fluid module: the
// Balsara switch (the share of the velocity divergence in divergence plus
// curl) and the gradients of the velocity components and of the density
// with the Wendland C2 kernel, over the sorted arrays of one step.
#pragma once

#include <cmath>
#include <cstdint>

#include "renormalisation_matrix_bodies.h"
#include "sph_neighbours.h"

namespace vesk {

// The sorted particle arrays the derivative kernels read.
template <class Real>
struct FieldSet {
  const uint32_t* state;
  const Real4<Real>* positions;   // x, y, z, h
  const Real4<Real>* velocities;  // vx, vy, vz, m
  const Real* densities;
  const uint32_t* cellStart;
  const uint32_t* cellEnd;
};

// Visits the neighbours j of active particle i (cell coordinates reduced
// modulo the counts, states other than 1, 1e-15 < r < 2 h_ij) with the
// separation x_i - x_j, r, h_ij and the volume m_j / rho_j.
template <class Real, class Visit>
KESTROM_HD inline void for_each_field_neighbour(uint32_t i, const FieldSet<Real>& set,
                                                const SPHParamsBlock<Real>& p, Visit&& visit) {
  const Real4<Real> me = set.positions[i];
  for_each_neighbour<OutsideCells::kWrap>(
      me.x, me.y, me.z, me.w, i, p, set.cellStart, set.cellEnd, set.positions,
      [&](uint32_t j) { return set.state[j] != 1u; },
      [&](uint32_t j, Real sx, Real sy, Real sz, Real r) {
        const Real s[3] = {sx, sy, sz};
        const Real h = (me.w + set.positions[j].w) / Real(2);
        visit(j, static_cast<const Real*>(s), r, h, set.velocities[j].w / set.densities[j]);
      });
}

// f = |div v| / (|div v| + |curl v| + 0.0001 c / h) with the cubic B-spline
// gradient; inactive particles are not written.
template <class Real, int Dim>
KESTROM_HD inline void balsara_body(uint32_t i, const FieldSet<Real>& set, const Real* sound_speeds,
                                    Real* switches, const SPHParamsBlock<Real>& p) {
  if (set.state[i] != 0) return;
  const Real4<Real> vi = set.velocities[i];
  Real div = Real(0);
  Real curl[3] = {Real(0), Real(0), Real(0)};
  for_each_field_neighbour(i, set, p, [&](uint32_t j, const Real* s, Real r, Real h, Real vol) {
    const Real f = CubicSpline<Real, Dim>::gradient_factor(r, h);
    const Real g[3] = {f * s[0], f * s[1], f * s[2]};
    const Real4<Real> vj = set.velocities[j];
    const Real dv[3] = {vi.x - vj.x, vi.y - vj.y, vi.z - vj.z};
    div += vol * (dv[0] * g[0] + dv[1] * g[1] + dv[2] * g[2]);
    curl[0] += vol * (dv[1] * g[2] - dv[2] * g[1]);
    curl[1] += vol * (dv[2] * g[0] - dv[0] * g[2]);
    curl[2] += vol * (dv[0] * g[1] - dv[1] * g[0]);
  });
  const Real a = std::fabs(div);
  const Real b = std::sqrt(curl[0] * curl[0] + curl[1] * curl[1] + curl[2] * curl[2]);
  switches[i] = a / (a + b + Real(0.0001) * sound_speeds[i] / set.positions[i].w);
}

// Wendland C2 gradient factor F with grad_i W = F (x_i - x_j): K q (1 - q/2)^3 / r,
// K = -5 * 21 / (16 pi) / h^4 (one and three dimensions) or -5 * 7 / (4 pi) / h^3
// (two), for 0 < q <= 2.
template <class Real, int Dim>
KESTROM_HD inline Real wendland_gradient_factor(Real r, Real h) {
  const Real q = r / h;
  if (!(q > Real(0)) || q > Real(2)) return Real(0);
  const Real k = Dim == 2 ? Real(-2.78521) / (h * h * h) : Real(-2.08891) / (h * h * h * h);
  const Real t = Real(1) - q / Real(2);
  return k * q * t * t * t / r;
}

// The gradients of vx, vy, vz and rho, one record each per sorted particle.
template <class Real>
struct GradientOut {
  Real3<Real>* field[4];
};

// The gradients of vx, vy, vz and rho: sum -V_j (f_i - f_j) grad W_ij;
// inactive particles are not written.
template <class Real, int Dim>
KESTROM_HD inline void field_gradient_body(uint32_t i, const FieldSet<Real>& set,
                                           const GradientOut<Real>& out,
                                           const SPHParamsBlock<Real>& p) {
  if (set.state[i] != 0) return;
  const Real4<Real> vi = set.velocities[i];
  const Real fi[4] = {vi.x, vi.y, vi.z, set.densities[i]};
  Real sum[4][3] = {};
  for_each_field_neighbour(i, set, p, [&](uint32_t j, const Real* s, Real r, Real h, Real vol) {
    const Real f = wendland_gradient_factor<Real, Dim>(r, h);
    const Real4<Real> vj = set.velocities[j];
    const Real fj[4] = {vj.x, vj.y, vj.z, set.densities[j]};
    for (int k = 0; k < 4; ++k) {
      const Real w = -vol * (fi[k] - fj[k]) * f;
      for (int a = 0; a < 3; ++a) sum[k][a] += w * s[a];
    }
  });
  for (int k = 0; k < 4; ++k) out.field[k][i] = Real3<Real>{sum[k][0], sum[k][1], sum[k][2]};
}

}  // namespace vesk
