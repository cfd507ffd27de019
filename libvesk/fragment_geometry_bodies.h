// Per-thread work of the fragment measurement: the keys that gather one
// fragment (or its surface particles) at the front of the sorted order, the
// longest-chord searches over cell 0, the mass weighting of the centre of
// gravity, and the inertia and angular-momentum terms of the spin.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/device.h"
#include "module_frame.h"
#include "sph_neighbours.h"

namespace vesk::fragment {

// A particle is on the surface below this smallest renormalisation
// eigenvalue (float: the float nearest 0.8).
template <class Real>
KESTROM_HD constexpr Real surface_limit() {
  return static_cast<Real>(0.8);
}

KESTROM_HD inline void hash_fragment_body(uint32_t i, uint32_t* keys, uint32_t* index,
                                          const uint32_t* label, uint32_t fragment) {
  keys[i] = label[i] == fragment ? 0u : 1u;
  index[i] = i;
}

template <class Real>
KESTROM_HD inline void hash_fragment_surface_body(uint32_t i, uint32_t* keys, uint32_t* index,
                                                  const uint32_t* label, const Real* surface,
                                                  uint32_t fragment) {
  keys[i] = label[i] == fragment && surface[i] < surface_limit<Real>() ? 0u : 1u;
  index[i] = i;
}

// The three measures of a chord d = x_i - x_j: its length, its distance
// from the line along the unit vector a, and its signed projection on a.
struct ChordLength {
  template <class Real>
  KESTROM_HD Real operator()(Real dx, Real dy, Real dz) const {
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
};
template <class Real>
struct ChordOffLine {
  Real ax, ay, az;
  KESTROM_HD Real operator()(Real dx, Real dy, Real dz) const {
    const Real cx = ay * dz - az * dy, cy = az * dx - ax * dz, cz = ax * dy - ay * dx;
    return std::sqrt(cx * cx + cy * cy + cz * cz);
  }
};
template <class Real>
struct ChordAlong {
  Real ax, ay, az;
  KESTROM_HD Real operator()(Real dx, Real dy, Real dz) const {
    return ax * dx + ay * dy + az * dz;
  }
};

// Particle i of cell 0 gets its largest measure to the particles of the
// cell and the first of them at that measure (strictly larger replaces, so
// a tie keeps the lower sorted position); the partner is left as it was
// where nothing exceeds 0. Every other particle only has its distance
// cleared.
template <class Real, class Measure>
KESTROM_HD inline void raw_distance_body(uint32_t i, const uint32_t* cell_start,
                                         const uint32_t* cell_end, const Real4<Real>* positions,
                                         Real* distance, uint32_t* partner, Measure measure) {
  distance[i] = Real(0);
  const uint32_t s = cell_start[0], e = cell_end[0];
  if (i < s || i >= e || e <= s) return;
  const Real4<Real> x = positions[i];
  Real best = Real(0);
  for (uint32_t j = s; j < e; ++j) {
    const Real4<Real> y = positions[j];
    const Real d = measure(x.x - y.x, x.y - y.y, x.z - y.z);
    if (d > best) {
      best = d;
      partner[i] = j;
    }
  }
  distance[i] = best;
}

// The multi-GPU form against another device's m positions: distance and
// partner carry on from what they hold; partners are offset indices.
template <class Real>
KESTROM_HD inline void raw_distance_other_body(uint32_t i, const Real4<Real>* positions,
                                               Real* distance, uint32_t* partner,
                                               const Real4<Real>* other, uint32_t m,
                                               uint32_t offset) {
  const Real4<Real> x = positions[i];
  Real best = distance[i];
  for (uint32_t k = 0; k < m; ++k) {
    const Real4<Real> y = other[k];
    const Real dx = x.x - y.x, dy = x.y - y.y, dz = x.z - y.z;
    const Real d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d > best) {
      best = d;
      partner[i] = k + offset;
    }
  }
  distance[i] = best;
}

template <class Real>
KESTROM_HD inline void fragment_cog_body(uint32_t i, Real4<Real>* weighted,
                                         const Real4<Real>* velocity) {
  const Real m = velocity[i].w;
  Real4<Real> w = weighted[i];
  weighted[i] = Real4<Real>{w.x * m, w.y * m, w.z * m, w.w * m};
}

// Inertia terms about c: diagonal m (dy^2 + dz^2, dx^2 + dz^2, dx^2 + dy^2)
// and off-diagonal -m (dx dy, dy dz, dz dx); the fourth components are not
// written.
template <class Real>
KESTROM_HD inline void fragment_spin_body(uint32_t i, const Real4<Real>* positions,
                                          const Real4<Real>* velocity, Real4<Real>* diagonal,
                                          Real4<Real>* off_diagonal, Real4<Real> c) {
  const Real4<Real> x = positions[i];
  const Real m = velocity[i].w;
  const Real dx = x.x - c.x, dy = x.y - c.y, dz = x.z - c.z;
  diagonal[i].x = m * (dy * dy + dz * dz);
  diagonal[i].y = m * (dx * dx + dz * dz);
  diagonal[i].z = m * (dx * dx + dy * dy);
  off_diagonal[i].x = -m * dx * dy;
  off_diagonal[i].y = -m * dy * dz;
  off_diagonal[i].z = -m * dz * dx;
}

// I^-1 m (d x (v_i - v)) with the inverse as diagonal (xx, yy, zz) and
// off-diagonal (xy, yz, zx).
template <class Real>
KESTROM_HD inline void fragment_spin2_body(uint32_t i, const Real4<Real>* positions,
                                           const Real4<Real>* velocity, Real4<Real>* out,
                                           Real4<Real> c, Real4<Real> v, Real4<Real> inv_diagonal,
                                           Real4<Real> inv_off) {
  const Real4<Real> x = positions[i];
  const Real4<Real> u4 = velocity[i];
  const Real m = u4.w;
  const Real dx = x.x - c.x, dy = x.y - c.y, dz = x.z - c.z;
  const Real ux = u4.x - v.x, uy = u4.y - v.y, uz = u4.z - v.z;
  const Real lx = m * (dy * uz - dz * uy);
  const Real ly = m * (dz * ux - dx * uz);
  const Real lz = m * (dx * uy - dy * ux);
  out[i] = Real4<Real>{inv_diagonal.x * lx + inv_off.x * ly + inv_off.z * lz,
                       inv_off.x * lx + inv_diagonal.y * ly + inv_off.y * lz,
                       inv_off.z * lx + inv_off.y * ly + inv_diagonal.z * lz, Real(0)};
}

}  // namespace vesk::fragment
