// Per-thread work of the water-entry module (namespace wel): cell keys,
// the damping weight of the damping layers, the two integration steps with
// the penalty walls, the mirror ghosts, and the renormalised Wendland sums
// (matrix, inverse, smallest eigenvalue, density gradient, momentum).
// Single precision throughout; the kernel normalisation in double.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/device.h"
#include "renormalisation_matrix_bodies.h"
#include "sph_neighbours.h"
#include "vesk.h"

namespace wel {

using vesk::CellCoordinates;
using vesk::kEmptyCell;

inline constexpr uint32_t kPartStride = 52;  // floats per part row
inline constexpr uint32_t kRemoved = 1;
inline constexpr uint32_t kHeld = 2;
inline constexpr float kNoStep = 1e15f;

// The cell key of a position: cell indices modulo the cell counts, full
// 32-bit products.
KESTROM_HD inline uint32_t cell_key(const float4& x, const SPHWELParams& p) {
  const uint32_t ix = vesk::wrap_coordinate(
      vesk::cell_coordinate(x.x, p.grid_origin_x, p.cell_size_x), p.cell_count_x);
  const uint32_t iy = vesk::wrap_coordinate(
      vesk::cell_coordinate(x.y, p.grid_origin_y, p.cell_size_y), p.cell_count_y);
  const uint32_t iz = vesk::wrap_coordinate(
      vesk::cell_coordinate(x.z, p.grid_origin_z, p.cell_size_z), p.cell_count_z);
  return (iz * p.cell_count_y + iy) * p.cell_count_x + ix;
}

// The weight of the damping layers: sin^2 (pi/2 d / 20 L) for d the
// distance to the nearest damping plane (2-D: the x planes and the z
// plane), 1 from 20 L on or without a damping plane.
template <int Dim>
KESTROM_HD inline float damping_weight(const float4& x, const SPHWELParams& p) {
  float d = 1e15f;
  bool any = false;
  const auto plane = [&](float mode, float at, float coordinate) {
    if (mode != 1.0f) return;
    any = true;
    d = fminf(d, fabsf(at - coordinate));
  };
  plane(p.plane_mode_x_min, p.plane_x_min, x.x);
  plane(p.plane_mode_x_max, p.plane_x_max, x.x);
  if constexpr (Dim == 3) {
    plane(p.plane_mode_y_min, p.plane_y_min, x.y);
    plane(p.plane_mode_y_max, p.plane_y_max, x.y);
  }
  plane(p.plane_mode_z_min, p.plane_z_min, x.z);
  const float layer = 20.0f * p.damping_length;
  if (!any || d >= layer) return 1.0f;
  const float s = sinf(1.57079632679489662f * d / layer);
  return fminf(1.0f, s * s);
}

// The part row of a particle (rows numbered from 1).
KESTROM_HD inline const float* part_row(const float* table, uint32_t row) {
  return table + uint64_t{kPartStride} * (row - 1u);
}

// Linear equation of state: c0 = sqrt(K / rho0), p = max(p_min, c0^2 (rho -
// rho0)).
struct State {
  float pressure, sound_speed;
};
KESTROM_HD inline State equation_of_state(const float* row, float density) {
  const float c0 = sqrtf(row[1] / row[0]);
  return State{fmaxf(row[3], c0 * c0 * (density - row[0])), c0};
}

// The arrays of the integration steps.
struct StepArrays {
  float4* positions;
  float4* velocities;
  float4* velocitiesStart;
  float* densities;
  float* densitiesStart;
  float* energies;
  float* energiesStart;
  float* pressures;
  float* soundSpeeds;
  float4* forces;
  const float4* externalForces;
  const float* densityRates;
  const float* energyRates;
  uint32_t* state;
  const uint32_t* parts;
  const float* table;
  float* timeSteps;
};

template <int Dim>
KESTROM_HD inline void step1_body(uint32_t i, const StepArrays& a, const SPHWELParams& p,
                                  float dtPrevious) {
  if (a.state[i] == kRemoved) return;
  const float w = damping_weight<Dim>(a.positions[i], p);
  const float half = 0.5f * dtPrevious;
  float4 v = a.velocities[i];
  a.velocitiesStart[i] = v;
  const float4 f = a.forces[i];
  v.x += w * half * f.x / v.w;
  if constexpr (Dim == 3) v.y += w * half * f.y / v.w;
  v.z += w * half * f.z / v.w;
  a.velocities[i] = v;
  a.densitiesStart[i] = a.densities[i];
  a.densities[i] += w * half * a.densityRates[i];
  a.energiesStart[i] = a.energies[i];
  a.energies[i] += half * a.energyRates[i];
  const State s = equation_of_state(part_row(a.table, a.parts[i]), a.densities[i]);
  a.pressures[i] = s.pressure;
  a.soundSpeeds[i] = s.sound_speed;
}

// The penalty push of the walls the particle has crossed (2-D: the x
// planes and the z plane), back into the domain.
template <int Dim>
KESTROM_HD inline float4 wall_forces(const float4& x, const float4& v, const SPHWELParams& p,
                                     float dt) {
  float4 push{0.0f, 0.0f, 0.0f, 0.0f};
  const float m = v.w;
  const auto wall = [&](float mode, float delta, float speed) {
    if (mode != 0.0f || !(delta > 0.0f)) return 0.0f;
    return delta * 0.05f * m * fabsf(speed) / dt + 0.1f * m * delta / (dt * dt);
  };
  push.x += wall(p.plane_mode_x_min, p.plane_x_min - x.x, v.x);
  push.x -= wall(p.plane_mode_x_max, x.x - p.plane_x_max, v.x);
  if constexpr (Dim == 3) {
    push.y += wall(p.plane_mode_y_min, p.plane_y_min - x.y, v.y);
    push.y -= wall(p.plane_mode_y_max, x.y - p.plane_y_max, v.y);
  }
  push.z += wall(p.plane_mode_z_min, p.plane_z_min - x.z, v.z);
  return push;
}

KESTROM_HD inline void remove_particle(uint32_t i, const StepArrays& a) {
  a.timeSteps[i] = kNoStep;
  a.velocities[i] = float4{0.0f, 0.0f, 0.0f, 0.0f};
  a.forces[i] = float4{0.0f, 0.0f, 0.0f, 0.0f};
  a.densities[i] = 0.0f;
  a.energies[i] = 0.0f;
  a.pressures[i] = 0.0f;
  a.soundSpeeds[i] = 0.0f;
}

template <int Dim>
KESTROM_HD inline void step2_body(uint32_t i, const StepArrays& a, const SPHWELParams& p, float dt,
                                  float dtPrevious) {
  const uint32_t state = a.state[i];
  if (state == kRemoved) {
    remove_particle(i, a);
    return;
  }
  if (state == kHeld) {
    a.timeSteps[i] = kNoStep;
    return;
  }
  const float* row = part_row(a.table, a.parts[i]);
  float4 x = a.positions[i];
  const float4 v_now = a.velocities[i];
  const float m = v_now.w;
  const float4 wall = wall_forces<Dim>(x, v_now, p, dt);
  const float4 f = a.forces[i];
  const float4 e = a.externalForces[i];
  const float acc[3] = {(f.x + e.x + wall.x) / m, Dim == 2 ? 0.0f : (f.y + e.y + wall.y) / m,
                        (f.z + e.z + wall.z) / m};
  const float w = damping_weight<Dim>(x, p);
  const float span = 0.5f * (dt + dtPrevious);
  const float4 v0 = a.velocitiesStart[i];
  float4 v{v0.x + w * span * acc[0], v0.y + w * span * acc[1], v0.z + w * span * acc[2], m};
  if (sqrtf(v.x * v.x + v.y * v.y + v.z * v.z) >= a.table[8]) {
    remove_particle(i, a);
    a.state[i] = kRemoved;
    return;
  }
  x.x += v.x * dt, x.y += v.y * dt, x.z += v.z * dt;
  a.positions[i] = x;
  a.velocities[i] = v;
  const float density = a.densitiesStart[i] + w * span * a.densityRates[i];
  a.densities[i] = density;
  a.energies[i] = a.energiesStart[i] + span * a.energyRates[i];
  a.forces[i] = float4{f.x + e.x + wall.x, f.y + e.y + wall.y, f.z + e.z + wall.z, f.w + e.w};
  const State s = equation_of_state(row, density);
  a.pressures[i] = s.pressure;
  a.soundSpeeds[i] = s.sound_speed;
  // The volumetric strain rate enters by its magnitude: a compressed
  // particle (D < 0) must not get a longer step than one at rest.
  const float h = x.w;
  const float D = fabsf(-a.densityRates[i] / density);
  const float step =
      0.3f * h / (s.sound_speed * (1.0f + 1.2f * row[5]) + h * D + 1.2f * row[6] * h * D);
  a.timeSteps[i] = step == step && step >= 2e-15f ? step : kNoStep;
}

// A float4 with the component of the symmetry axis (1 x, 2 y, 3 z) negated.
KESTROM_HD inline float4 mirrored(float4 v, int axis) {
  if (axis == 1) v.x = -v.x;
  if (axis == 2) v.y = -v.y;
  if (axis == 3) v.z = -v.z;
  return v;
}

// Wendland C2 gradient factor g with grad W = g (x_i - x_j): C (q - 2)^3,
// C = 105 / (128 pi h^5) in 3-D, 35 / (32 pi h^4) in 2-D, in double.
template <int Dim>
KESTROM_HD inline float wendland_gradient(float r, float h) {
  const double q = double(r) / double(h);
  if (!(q > 0.0) || q > 2.0) return 0.0f;
  const double pi = 3.14159265358979323846;
  const double hd = h;
  const double c = Dim == 2 ? 35.0 / (32.0 * pi * hd * hd * hd * hd)
                            : 105.0 / (128.0 * pi * hd * hd * hd * hd * hd);
  const double t = q - 2.0;
  return static_cast<float>(c * t * t * t);
}

// The neighbours j != i of sorted place i: the 27 cells around its own
// (indices wrapped modulo the counts), pairs with 1e-15 < r < 2 h_ij.
// visit(j, d, r, h_ij) gets d = x_i - x_j.
template <class Visit>
KESTROM_HD inline void for_each_neighbour(uint32_t i, const float4* positions,
                                          const uint32_t* cell_start, const uint32_t* cell_end,
                                          const SPHWELParams& p, Visit&& visit) {
  const float4 me = positions[i];
  const int32_t c[3] = {vesk::cell_coordinate(me.x, p.grid_origin_x, p.cell_size_x),
                        vesk::cell_coordinate(me.y, p.grid_origin_y, p.cell_size_y),
                        vesk::cell_coordinate(me.z, p.grid_origin_z, p.cell_size_z)};
  for (int32_t dz = -1; dz <= 1; ++dz)
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        const uint32_t x =
            vesk::wrap_coordinate(static_cast<int32_t>(uint32_t(c[0]) + dx), p.cell_count_x);
        const uint32_t y =
            vesk::wrap_coordinate(static_cast<int32_t>(uint32_t(c[1]) + dy), p.cell_count_y);
        const uint32_t z =
            vesk::wrap_coordinate(static_cast<int32_t>(uint32_t(c[2]) + dz), p.cell_count_z);
        const uint32_t key = (z * p.cell_count_y + y) * p.cell_count_x + x;
        const uint32_t start = cell_start[key], end = cell_end[key];
        if (start == kEmptyCell || start >= end) continue;
        for (uint32_t j = start; j < end; ++j) {
          if (j == i) continue;
          const float4 q = positions[j];
          const float d[3] = {me.x - q.x, me.y - q.y, me.z - q.z};
          const float r = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
          const float h = 0.5f * (me.w + q.w);
          if (!(r > 1e-15f) || !(r < 2.0f * h)) continue;
          visit(j, d, r, h);
        }
      }
}

// The sorted arrays the neighbour sums read.
struct Sorted {
  const uint32_t* state;
  const float4* positions;
  const float4* velocities;
  const float* densities;
  const uint32_t* cellStart;
  const uint32_t* cellEnd;
};

template <int Dim>
KESTROM_HD inline void renormalized_body(uint32_t i, const Sorted& s, const SPHWELParams& p,
                                         float3* diagonal, float3* off) {
  float l[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};  // xx yy zz xy yz xz
  for_each_neighbour(i, s.positions, s.cellStart, s.cellEnd, p,
                     [&](uint32_t j, const float* d, float r, float h) {
                       const float v = s.velocities[j].w / s.densities[j];
                       const float g = wendland_gradient<Dim>(r, h);
                       const float grad[3] = {g * d[0], g * d[1], g * d[2]};
                       l[0] -= v * d[0] * grad[0];
                       l[2] -= v * d[2] * grad[2];
                       l[5] -= v * d[0] * grad[2];
                       if constexpr (Dim != 2) {
                         l[1] -= v * d[1] * grad[1];
                         l[3] -= v * d[0] * grad[1];
                         l[4] -= v * d[1] * grad[2];
                       }
                     });
  if constexpr (Dim == 2) l[1] = 1.0f;
  diagonal[i] = float3{l[0], l[1], l[2]};
  off[i] = float3{l[3], l[4], l[5]};
}

// The inverse in place (3-D: cofactors over the determinant, accepted when
// 1/det > 0.05 M^4 for M the largest entry; 2-D: the x-z block when det >
// 1e-15). A singular matrix (a particle without neighbours: det 0, 1/det
// infinite) gives the identity, not the products 0 * infinity.
template <int Dim>
KESTROM_HD inline void inverse_body(uint32_t i, float3* diagonal, float3* off) {
  const float3 a = diagonal[i];
  const float3 o = off[i];
  if constexpr (Dim == 2) {
    const float det = a.x * a.z - o.z * o.z;
    if (det > 1e-15f) {
      diagonal[i] = float3{a.z / det, 0.0f, a.x / det};
      off[i] = float3{0.0f, 0.0f, -o.z / det};
    } else {
      diagonal[i] = float3{1.0f, 0.0f, 1.0f};
      off[i] = float3{0.0f, 0.0f, 0.0f};
    }
  } else {
    const float a11 = a.x, a22 = a.y, a33 = a.z, a12 = o.x, a23 = o.y, a13 = o.z;
    const float c11 = a22 * a33 - a23 * a23, c22 = a11 * a33 - a13 * a13,
                c33 = a11 * a22 - a12 * a12;
    const float c12 = a23 * a13 - a33 * a12, c23 = a12 * a13 - a11 * a23,
                c13 = a12 * a23 - a22 * a13;
    const float det = a11 * c11 + a12 * c12 + a13 * c13;
    const float m = fmaxf(fmaxf(fmaxf(fabsf(a11), fabsf(a22)), fmaxf(fabsf(a33), fabsf(a12))),
                          fmaxf(fabsf(a23), fabsf(a13)));
    const float m4 = exp2f(4.0f * log2f(m));
    const float inv = 1.0f / det;
    if (det != 0.0f && inv > 0.05f * m4) {
      diagonal[i] = float3{c11 * inv, c22 * inv, c33 * inv};
      off[i] = float3{c12 * inv, c23 * inv, c13 * inv};
    } else {
      diagonal[i] = float3{1.0f, 1.0f, 1.0f};
      off[i] = float3{0.0f, 0.0f, 0.0f};
    }
  }
}

// The smallest eigenvalue in closed form; below 0.1 the matrix becomes the
// identity and the value 1.
KESTROM_HD inline float smallest_eigenvalue_body(uint32_t i, float3* diagonal, float3* off) {
  const float3 a = diagonal[i];
  const float3 o = off[i];
  const float a11 = a.x, a22 = a.y, a33 = a.z, a12 = o.x, a23 = o.y, a13 = o.z;
  const float i1 = a11 + a22 + a33;
  const float i2 = a11 * a22 + a22 * a33 + a11 * a33 - a12 * a12 - a23 * a23 - a13 * a13;
  const float det =
      a11 * (a22 * a33 - a23 * a23) - a12 * (a12 * a33 - a23 * a13) + a13 * (a12 * a23 - a22 * a13);
  const float p = fminf(0.0f, i2 / 3.0f - i1 * i1 / 9.0f);
  const float q = i1 * i1 * i1 / 27.0f - i1 * i2 / 6.0f + det / 2.0f;
  float lambda = i1 / 3.0f;
  if (p < -1e-20f) {
    const float s = sqrtf(-p);
    const float ratio = fminf(1.0f, fmaxf(-1.0f, q / sqrtf(-p * p * p)));
    const float theta = acosf(ratio) / 3.0f;
    const float root3 = 1.73205080756887729f;
    const float e1 = i1 / 3.0f + 2.0f * s * cosf(theta);
    const float e2 = i1 / 3.0f - s * cosf(theta) - root3 * s * sinf(theta);
    const float e3 = i1 / 3.0f - s * cosf(theta) + root3 * s * sinf(theta);
    lambda = fminf(e1, fminf(e2, e3));
  }
  if (lambda < 0.1f) {
    diagonal[i] = float3{1.0f, 1.0f, 1.0f};
    off[i] = float3{0.0f, 0.0f, 0.0f};
    lambda = 1.0f;
  }
  return lambda;
}

// L^-1 g for the symmetric matrix (diagonal xx yy zz, off-diagonal xy yz xz).
KESTROM_HD inline void symmetric_times(const float3& a, const float3& o, const float g[3],
                                       float out[3]) {
  out[0] = a.x * g[0] + o.x * g[1] + o.z * g[2];
  out[1] = o.x * g[0] + a.y * g[1] + o.y * g[2];
  out[2] = o.z * g[0] + o.y * g[1] + a.z * g[2];
}

template <int Dim>
KESTROM_HD inline void density_gradient_body(uint32_t i, const Sorted& s, const SPHWELParams& p,
                                             const float3* diagonal, const float3* off,
                                             float3* gradients) {
  if (s.state[i] != 0) return;
  const float rho = s.densities[i];
  const float3 a = diagonal[i];
  const float3 o = off[i];
  float sum[3] = {0.0f, 0.0f, 0.0f};
  for_each_neighbour(i, s.positions, s.cellStart, s.cellEnd, p,
                     [&](uint32_t j, const float* d, float r, float h) {
                       if (s.state[j] == kRemoved) return;
                       const float v = s.velocities[j].w / s.densities[j];
                       const float g = wendland_gradient<Dim>(r, h);
                       const float grad[3] = {g * d[0], g * d[1], g * d[2]};
                       float corrected[3];
                       symmetric_times(a, o, grad, corrected);
                       const float k = (s.densities[j] - rho) * v;
                       for (int c = 0; c < 3; ++c) sum[c] += k * corrected[c];
                     });
  gradients[i] = float3{sum[0], sum[1], sum[2]};
}

// What the momentum sums read besides the sorted set, and their outputs.
struct MomentumArrays {
  const float* pressures;
  const float* soundSpeeds;
  const float3* gradients;
  float4* forces;
  float* densityRates;
  float* energyRates;
  float* energyIncrements;
  float4* extra;
  const int* ghost;
  const uint32_t* indices;
};

template <int Dim>
KESTROM_HD inline void momentum_body(uint32_t i, const Sorted& s, const MomentumArrays& a,
                                     const SPHWELParams& p) {
  if (s.state[i] != 0) return;
  const float4 vi = s.velocities[i];
  const float rho_i = s.densities[i];
  const float p_i = a.pressures[i];
  const float c_i = a.soundSpeeds[i];
  const float3 grad_i = a.gradients[i];
  float acc[3] = {0.0f, 0.0f, 0.0f};
  float density = 0.0f, energy = 0.0f;
  for_each_neighbour(
      i, s.positions, s.cellStart, s.cellEnd, p, [&](uint32_t j, const float* d, float r, float h) {
        if (s.state[j] == kRemoved) return;
        const float4 vj = s.velocities[j];
        const float rho_j = s.densities[j];
        const float g = wendland_gradient<Dim>(r, h) * (vj.w / rho_j);
        const float G[3] = {g * d[0], g * d[1], g * d[2]};
        const float vij[3] = {vi.x - vj.x, vi.y - vj.y, vi.z - vj.z};
        const float damp = r * r + 0.01f * h * h;
        const float c = 0.5f * (c_i + a.soundSpeeds[j]);
        const float rho = 0.5f * (rho_i + rho_j);
        const float mu = h * (d[0] * vij[0] + d[1] * vij[1] + d[2] * vij[2]) / damp;
        const float pi = (p.viscosity_beta * mu * mu - p.viscosity_alpha * c * mu) / rho;
        const float3 grad_j = a.gradients[j];
        const float psi[3] = {2.0f * (rho_i - rho_j) * d[0] / damp - (grad_i.x + grad_j.x),
                              2.0f * (rho_i - rho_j) * d[1] / damp - (grad_i.y + grad_j.y),
                              2.0f * (rho_i - rho_j) * d[2] / damp - (grad_i.z + grad_j.z)};
        const float vg = vij[0] * G[0] + vij[1] * G[1] + vij[2] * G[2];
        const float psig = psi[0] * G[0] + psi[1] * G[1] + psi[2] * G[2];
        density += rho_i * vg + 0.1f * h * c * psig;
        const float pressure = (p_i + a.pressures[j]) / rho_i;
        for (int k = 0; k < 3; ++k) acc[k] += -pressure * G[k] - rho_j * pi * G[k];
        energy += (p_i / rho_i) * vg + 0.5f * rho_j * pi * vg;
      });
  const uint32_t k = a.indices[i];
  const float m = vi.w;
  a.densityRates[k] = density;
  a.forces[k] = float4{m * acc[0], m * acc[1], m * acc[2], m * density};
  a.energyRates[k] = energy;
  if (a.ghost[k] == 0) a.energyIncrements[k] = 0.0f;
  a.extra[k] = float4{0.0f, 0.0f, 0.0f, 0.0f};
}

}  // namespace wel
