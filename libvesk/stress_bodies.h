// Per-thread work of the stress kernels of the solid module: the Jaumann
// rotation of the deviatoric stress and its packing to and from the six
// host columns (xx, yy, zz, xy, yz, xz; column k of particle i at k·n + i).
#pragma once

#include <cstdint>

#include "sph_neighbours.h"

namespace vesk {

// s ← s + Δt·(Ω·s + s·Ωᵀ) with Ω's xy, yz, xz entries half the spin: one call
// turns the stress over half the spin increment. Active particles only.
template <class Real>
KESTROM_HD inline void jaumann_body(uint32_t i, Real4<Real>* diagonal, Real4<Real>* off_diagonal,
                                    const Real4<Real>* spin, Real dt, const uint32_t* status,
                                    uint32_t n, uint32_t offset) {
  if (status[i] != 0) return;
  const Real4<Real> w = spin[static_cast<uint64_t>(offset) * n + i];
  const Real a = w.x / 2, b = w.y / 2, c = w.z / 2;
  Real4<Real> d = diagonal[i];
  Real4<Real> o = off_diagonal[i];
  const Real sxx = d.x, syy = d.y, szz = d.z, sxy = o.x, syz = o.y, sxz = o.z;
  d.x = sxx + dt * 2 * (sxy * a + sxz * c);
  d.y = syy + dt * 2 * (syz * b - sxy * a);
  d.z = szz + dt * 2 * (-syz * b - sxz * c);
  o.x = sxy + dt * (a * (syy - sxx) + c * syz + b * sxz);
  o.y = syz + dt * (b * (szz - syy) - c * sxy - a * sxz);
  o.z = sxz + dt * (c * (szz - sxx) + a * syz - b * sxy);
  diagonal[i] = d;
  off_diagonal[i] = o;
}

// Total stress s − p·I into the float columns; out-of-plane shear 0 in 2-D.
template <class Real>
KESTROM_HD inline void pack_stress_body(uint32_t i, const Real4<Real>* diagonal,
                                        const Real4<Real>* off_diagonal, const Real* pressure,
                                        float* out, uint32_t n, int dimension) {
  const Real4<Real> d = diagonal[i];
  const Real4<Real> o = off_diagonal[i];
  const Real p = pressure[i];
  const bool plane = dimension == 2;
  out[i] = static_cast<float>(d.x - p);
  out[uint64_t{1} * n + i] = static_cast<float>(d.y - p);
  out[uint64_t{2} * n + i] = static_cast<float>(d.z - p);
  out[uint64_t{3} * n + i] = static_cast<float>(o.x);
  out[uint64_t{4} * n + i] = plane ? 0.0f : static_cast<float>(o.y);
  out[uint64_t{5} * n + i] = plane ? 0.0f : static_cast<float>(o.z);
}

// Deviator p·I + σ from the float columns; the fourth components are kept.
template <class Real>
KESTROM_HD inline void unpack_stress_body(uint32_t i, const Real* pressure, const float* in,
                                          Real4<Real>* diagonal, Real4<Real>* off_diagonal,
                                          uint32_t n, int dimension) {
  const Real p = pressure[i];
  const bool plane = dimension == 2;
  Real4<Real> d = diagonal[i];
  Real4<Real> o = off_diagonal[i];
  d.x = p + static_cast<Real>(in[i]);
  d.y = p + static_cast<Real>(in[uint64_t{1} * n + i]);
  d.z = p + static_cast<Real>(in[uint64_t{2} * n + i]);
  o.x = static_cast<Real>(in[uint64_t{3} * n + i]);
  o.y = plane ? Real(0) : static_cast<Real>(in[uint64_t{4} * n + i]);
  o.z = plane ? Real(0) : static_cast<Real>(in[uint64_t{5} * n + i]);
  diagonal[i] = d;
  off_diagonal[i] = o;
}

}  // namespace vesk
