// Per-thread work of the Solid SPH interaction sums (formulation 1000): the
// artificial stress of a particle, and the momentum, continuity and energy
// sums over its neighbours with artificial viscosity, artificial stress, the
// interface repulsion between material groups and heat conduction, with the
// strain rate and spin; also over the mirror images of the boundary set.
#pragma once

#include <cmath>
#include <cstdint>

#include "module_frame.h"
#include "solid_common.h"
#include "sph_neighbours.h"

namespace vesk::solid {

namespace flux {
inline constexpr int kAlpha = 5;     // part record: linear artificial viscosity
inline constexpr int kBeta = 6;      // quadratic artificial viscosity
inline constexpr int kEpsilon = 57;  // artificial-stress coefficient
inline constexpr int kGroup = 58;    // material group (truncated)
}  // namespace flux

// The sorted arrays of one neighbour set (the particles or the boundary set)
// with its grid; statuses are the sorted copies.
template <class Real>
struct SolidSet {
  const uint32_t* status;
  const Real4<Real>* positions;
  const Real4<Real>* velocities;
  const Real* densities;
  const Real4<Real>* stress1;  // deviatoric xx, yy, zz
  const Real4<Real>* stress2;  // deviatoric xy, yz, xz
  const Real4<Real>* artificial1;
  const Real4<Real>* artificial2;
  const Real* pressures;
  const Real* energies;
  const Real* soundSpeeds;
  const uint32_t* parts;
  const uint32_t* index;  // sorted place -> host index
  const uint32_t* cellStart;
  const uint32_t* cellEnd;
  const Real* properties;
};

// The outputs, in host order.
template <class Real>
struct SolidFluxOut {
  Real4<Real>* rates;  // m a, m drho/dt
  Real* densityRates;
  Real4<Real>* strain1;  // Dxx, Dyy, Dzz, trace / 3
  Real4<Real>* strain2;  // Dxy, Dyz, Dxz, 0
  Real4<Real>* spin;     // Wxy, Wyz, Wxz, 0
  Real* energyRates;
  Real* heating;  // m dt sum of the viscous heating and conduction
  Real4<Real>* xsph;
};

// One particle's values as a pair term reads them; stress components in the
// order xx, yy, zz, xy, yz, xz.
template <class Real>
struct SolidParticle {
  Real x[3];
  Real h;
  Real v[3];
  Real m;
  Real rho, p, e, c, alpha, beta, epsilon;
  uint32_t group;
  Real s[6];
  Real r[6];
};

template <class Real>
KESTROM_HD inline SolidParticle<Real> solid_particle(const SolidSet<Real>& set, uint32_t k) {
  const Real4<Real> x = set.positions[k], v = set.velocities[k];
  const Real4<Real> s1 = set.stress1[k], s2 = set.stress2[k];
  const Real4<Real> a1 = set.artificial1[k], a2 = set.artificial2[k];
  const Real* pr = set.properties + uint64_t{properties_number} * (set.parts[k] - 1u);
  SolidParticle<Real> out{{x.x, x.y, x.z},
                          x.w,
                          {v.x, v.y, v.z},
                          v.w,
                          set.densities[k],
                          set.pressures[k],
                          set.energies[k],
                          set.soundSpeeds[k],
                          pr[flux::kAlpha],
                          pr[flux::kBeta],
                          pr[flux::kEpsilon],
                          static_cast<uint32_t>(to_int32(pr[flux::kGroup])),
                          {s1.x, s1.y, s1.z, s2.x, s2.y, s2.z},
                          {a1.x, a1.y, a1.z, a2.x, a2.y, a2.z}};
  return out;
}

template <class Real>
struct SolidSums {
  Real a[3] = {Real(0), Real(0), Real(0)};
  Real drho = Real(0);
  Real energy = Real(0);
  Real heating = Real(0);
  Real d[6] = {Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)};  // xx yy zz xy yz xz
  Real w[3] = {Real(0), Real(0), Real(0)};                             // xy yz xz
};

// sigma / h^D of the cubic spline, and the plane value of W(dp), which has
// more digits.
template <class Real, int Dim>
KESTROM_HD inline Real spline_norm(Real h) {
  if constexpr (Dim == 3) return Real(0.47746482) / (h * h * h);
  if constexpr (Dim == 2) return Real(0.68209) / (h * h);
  return Real(1) / h;
}
template <class Real, int Dim>
KESTROM_HD inline Real reference_norm(Real h) {
  if constexpr (Dim == 2) return Real(0.6820926) / (h * h);
  return spline_norm<Real, Dim>(h);
}
template <class Real>
KESTROM_HD inline Real spline_shape(Real q) {
  if (q <= Real(1)) return Real(2) / Real(3) - q * q + q * q * q / Real(2);
  if (q <= Real(2)) {
    const Real t = Real(2) - q;
    return t * t * t / Real(6);
  }
  return Real(0);
}

// Adds neighbour (or image) j at separation x_i - x_j = s, |s| = r, to the
// sums of i.
template <class Real, int Dim>
KESTROM_HD inline void solid_pair(SolidSums<Real>& sum, const SolidParticle<Real>& i,
                                  const SolidParticle<Real>& j, const Real s[3], Real r,
                                  Real smoothing_ratio) {
  const Real h = (i.h + j.h) / Real(2);
  const Real q = r / h;
  const Real norm = spline_norm<Real, Dim>(h);
  Real g;
  if (q <= Real(1)) {
    g = norm * (Real(1.5) * q - Real(2)) / (h * h);
  } else {
    const Real t = Real(2) - q;
    g = -norm * t * t / (Real(2) * h) / r;
  }
  const Real volume = j.m / j.rho;
  const Real grad[3] = {g * s[0], g * s[1], g * s[2]};
  const Real G[3] = {volume * grad[0], volume * grad[1], volume * grad[2]};
  const Real vij[3] = {i.v[0] - j.v[0], i.v[1] - j.v[1], i.v[2] - j.v[2]};
  const bool same = i.group == j.group;
  // 1-2: the stress sum with the artificial stress between equal groups.
  Real E = Real(0);
  if (same) {
    const Real f = norm * spline_shape(q) /
                   (reference_norm<Real, Dim>(h) * spline_shape(Real(1) / smoothing_ratio));
    const Real f2 = f * f;
    E = Real(0.5) * (i.epsilon + j.epsilon) * (f2 * f2);
  }
  Real S[6];
  for (int k = 0; k < 6; ++k) S[k] = i.s[k] + j.s[k] + E * (i.r[k] + j.r[k]);
  // 3: pressure, and the interface repulsion of approaching different groups.
  const Real vr = vij[0] * s[0] + vij[1] * s[1] + vij[2] * s[2];
  const Real psum = i.p + j.p;
  Real P[3], I[3] = {Real(0), Real(0), Real(0)};
  for (int k = 0; k < 3; ++k) P[k] = -psum * G[k] / i.rho;
  if (!same && vr < Real(0)) {
    for (int k = 0; k < 3; ++k) {
      I[k] = -std::fabs(psum) * G[k] / i.rho;
      P[k] += I[k];
    }
  }
  // 4: artificial viscosity of approaching pairs.
  const Real mu = h * (vr < Real(0) ? vr : Real(0)) / (r * r + Real(0.0001) * h * h);
  const Real c = (i.c + j.c) / Real(2);
  const Real alpha = (i.alpha + j.alpha) / Real(2);
  const Real beta = (i.beta + j.beta) / Real(2);
  const Real pi = (Real(2) / (i.rho + j.rho)) * (beta * mu * mu - alpha * c * mu);
  // 5: acceleration.
  const Real SG[3] = {S[0] * G[0] + S[3] * G[1] + S[5] * G[2],
                      S[3] * G[0] + S[1] * G[1] + S[4] * G[2],
                      S[5] * G[0] + S[4] * G[1] + S[2] * G[2]};
  for (int k = 0; k < 3; ++k) sum.a[k] += SG[k] / i.rho + P[k] - j.rho * pi * G[k];
  // 6: continuity.
  const Real vG = vij[0] * G[0] + vij[1] * G[1] + vij[2] * G[2];
  sum.drho += i.rho * vG;
  // 7: energy, viscous heating and conduction between equal groups.
  Real heat = Real(0.5) * j.rho * pi * vG;
  Real energy =
      (i.p / i.rho) * vG + heat - Real(0.5) * (vij[0] * I[0] + vij[1] * I[1] + vij[2] * I[2]);
  if (same) {
    const Real rho = (i.rho + j.rho) / Real(2);
    const Real rgrad = s[0] * grad[0] + s[1] * grad[1] + s[2] * grad[2];
    const Real Q = Real(0.3) * h * rgrad * (i.e - j.e) * std::sqrt(std::fabs(i.p - j.p) / rho) *
                   (j.m / rho) / (r * r + Real(0.01) * h * h);
    energy += Q;
    heat += Q;
  }
  sum.energy += energy;
  sum.heating += heat;
  // 8: velocity gradient.
  sum.d[0] -= vij[0] * G[0];
  sum.d[1] -= vij[1] * G[1];
  sum.d[2] -= vij[2] * G[2];
  sum.d[3] -= Real(0.5) * (vij[0] * G[1] + vij[1] * G[0]);
  sum.d[4] -= Real(0.5) * (vij[1] * G[2] + vij[2] * G[1]);
  sum.d[5] -= Real(0.5) * (vij[0] * G[2] + vij[2] * G[0]);
  sum.w[0] += Real(0.5) * (vij[1] * G[0] - vij[0] * G[1]);
  sum.w[1] += Real(0.5) * (vij[2] * G[1] - vij[1] * G[2]);
  sum.w[2] += Real(0.5) * (vij[2] * G[0] - vij[0] * G[2]);
}

// The deviatoric work s : D / rho of i's own stress.
template <class Real>
KESTROM_HD inline Real deviatoric_work(const SolidParticle<Real>& i, const Real d[6]) {
  return (i.s[0] * d[0] + i.s[1] * d[1] + i.s[2] * d[2] +
          Real(2) * (i.s[3] * d[3] + i.s[4] * d[4] + i.s[5] * d[5])) /
         i.rho;
}

// Components outside the model's plane (or line) are 0.
template <int Dim, class Real>
KESTROM_HD inline void in_plane(SolidSums<Real>& sum) {
  if constexpr (Dim < 3) {
    sum.a[2] = Real(0);
    sum.d[2] = sum.d[4] = sum.d[5] = Real(0);
    sum.w[1] = sum.w[2] = Real(0);
  }
  if constexpr (Dim < 2) {
    sum.a[1] = Real(0);
    sum.d[1] = sum.d[3] = Real(0);
    sum.w[0] = Real(0);
  }
}

// Writes (Add false) or adds (Add true) the sums of particle i at host
// index k.
template <bool Add, class Real>
KESTROM_HD inline void store_sums(const SolidSums<Real>& sum, const SolidParticle<Real>& i,
                                  uint32_t k, Real dt, const SolidFluxOut<Real>& out) {
  const Real work = sum.energy + deviatoric_work(i, sum.d);
  const Real trace = (sum.d[0] + sum.d[1] + sum.d[2]) / Real(3);
  Real4<Real> rate{i.m * sum.a[0], i.m * sum.a[1], i.m * sum.a[2], i.m * sum.drho};
  Real4<Real> d1{sum.d[0], sum.d[1], sum.d[2], trace};
  Real4<Real> d2{sum.d[3], sum.d[4], sum.d[5], Real(0)};
  Real4<Real> w{sum.w[0], sum.w[1], sum.w[2], Real(0)};
  Real drho = sum.drho, heating = i.m * sum.heating * dt;
  Real energy = work;
  if constexpr (Add) {
    rate = rate + out.rates[k];
    d1 = d1 + out.strain1[k];
    d2 = d2 + out.strain2[k];
    w = w + out.spin[k];
    drho += out.densityRates[k];
    heating += out.heating[k];
    energy += out.energyRates[k];
  }
  out.rates[k] = rate;
  out.densityRates[k] = drho;
  out.strain1[k] = d1;
  out.strain2[k] = d2;
  out.spin[k] = w;
  out.energyRates[k] = energy;
  out.heating[k] = heating;
  if constexpr (!Add) out.xsph[k] = Real4<Real>{Real(0), Real(0), Real(0), Real(0)};
}

// kernel_sph_flux: sorted place i of `set`, neighbours from `neighbours`
// (the same set on one GPU). Add: results added at out_index (multi-GPU
// form) instead of written at the sorted index's host index.
template <class Real, int Dim, bool Add = false>
KESTROM_HD inline void solid_flux_body(uint32_t i, const SolidSet<Real>& set,
                                       const SolidSet<Real>& neighbours,
                                       const SPHParamsBlock<Real>& p, Real dt,
                                       const SolidFluxOut<Real>& out,
                                       const uint32_t* out_index = nullptr) {
  if (set.status[i] != 0) return;
  const SolidParticle<Real> me = solid_particle(set, i);
  SolidSums<Real> sum;
  const uint32_t self = &set.positions[0] == &neighbours.positions[0] ? i : 0xFFFFFFFFu;
  for_each_neighbour<OutsideCells::kSkip>(
      me.x[0], me.x[1], me.x[2], me.h, self, p, neighbours.cellStart, neighbours.cellEnd,
      neighbours.positions, [&](uint32_t j) { return neighbours.status[j] == 0; },
      [&](uint32_t j, Real sx, Real sy, Real sz, Real r) {
        const Real s[3] = {sx, sy, sz};
        solid_pair<Real, Dim>(sum, me, solid_particle(neighbours, j), s, r, p.smoothing_ratio);
      });
  in_plane<Dim>(sum);
  if constexpr (Add) {
    store_sums<true>(sum, me, out_index[i], dt, out);
  } else {
    store_sums<false>(sum, me, set.index[i], dt, out);
  }
}

// The mirror planes of particle i: per axis the face of its half of the
// grid (`mirror_faces`); 1e15 where that plane does not mirror (type other
// than 1).
template <class Real>
KESTROM_HD inline void mirror_planes(const Real x[3], const SPHParamsBlock<Real>& p,
                                     Real plane[3]) {
  const MirrorFaces<Real> f = mirror_faces(Real4<Real>{x[0], x[1], x[2], Real(0)}, p);
  for (int a = 0; a < 3; ++a) plane[a] = f.mirror[a] ? f.plane[a] : Real(1e15);
}

// The other face of each axis to `mirror_planes`: 1e15 where it does not
// mirror (type other than 1) or coincides with the first. A body thinner
// than the reach between the two mirror faces of an axis takes images
// across both.
template <class Real>
KESTROM_HD inline void opposite_planes(const Real x[3], const SPHParamsBlock<Real>& p,
                                       Real plane[3]) {
  const MirrorFaces<Real> f = mirror_faces(Real4<Real>{x[0], x[1], x[2], Real(0)}, p);
  for (int a = 0; a < 3; ++a) plane[a] = f.opposite_mirror[a] ? f.opposite[a] : Real(1e15);
}

// The image of neighbour j across the axes of `mask` (bit 0 x, 1 y, 2 z):
// mirrored coordinates and velocity components, shear components of both
// stresses with one sign change per mirrored axis they involve.
template <class Real>
KESTROM_HD inline SolidParticle<Real> mirror_image(SolidParticle<Real> j, const Real plane[3],
                                                   int mask) {
  for (int a = 0; a < 3; ++a) {
    if ((mask >> a & 1) == 0) continue;
    j.x[a] = Real(2) * plane[a] - j.x[a];
    j.v[a] = -j.v[a];
  }
  const bool mx = mask & 1, my = mask >> 1 & 1, mz = mask >> 2 & 1;
  const bool flip[3] = {mx != my, my != mz, mx != mz};  // xy, yz, xz
  for (int k = 0; k < 3; ++k) {
    if (!flip[k]) continue;
    j.s[3 + k] = -j.s[3 + k];
    j.r[3 + k] = -j.r[3 + k];
  }
  return j;
}

// kernel_sph_flux_boundary_condition: sorted place i of the boundary set
// against the images of the boundary set across the mirror planes, in the
// order x, y, z, xy, xz, yz, xyz; added to the outputs. Within each, the
// image across the faces of i's half of the grid comes first, then those
// with one or more of the mirrored axes taken across the opposite face.
template <class Real, int Dim, bool MultiGpu = false>
KESTROM_HD inline void solid_flux_boundary_body(uint32_t i, const SolidSet<Real>& set,
                                                const SolidSet<Real>& neighbours,
                                                const SPHParamsBlock<Real>& p, Real dt,
                                                const SolidFluxOut<Real>& out,
                                                const uint32_t* out_index = nullptr) {
  if (set.status[i] != 0) return;
  const SolidParticle<Real> me = solid_particle(set, i);
  Real plane[3], opposite[3];
  mirror_planes(me.x, p, plane);
  opposite_planes(me.x, p, opposite);
  // The images in their order: per mask the face sets it can take (a far
  // side only where the opposite face mirrors), once for the particle.
  constexpr int kMasks[7] = {1, 2, 4, 3, 5, 6, 7};
  struct Image {
    uint8_t mask, sides;
  };
  Image images[27];
  int image_count = 0;
  for (const int mask : kMasks) {
    for (int sides = 0; sides < 8; ++sides) {
      if ((sides & ~mask) != 0) continue;
      bool reachable = true;
      for (int a = 0; a < 3; ++a) {
        reachable = reachable && !((sides >> a & 1) != 0 && opposite[a] == Real(1e15));
      }
      if (reachable) {
        images[image_count++] = Image{static_cast<uint8_t>(mask), static_cast<uint8_t>(sides)};
      }
    }
  }
  SolidSums<Real> sum;
  for_each_cell(
      me.x[0], me.x[1], me.x[2], p, neighbours.cellStart, neighbours.cellEnd,
      [&](uint32_t start, uint32_t end) {
        for (uint32_t j = start; j < end; ++j) {
          if (neighbours.status[j] != 0) continue;
          // The squared separation along each axis from the candidate's
          // position, plain, across the face and across the opposite face;
          // an image's squared distance sums them in the order of the
          // components, as its pair test forms it, so that the candidate's
          // values are read only for images not dropped on it.
          const Real4<Real> q = neighbours.positions[j];
          const Real x[3] = {q.x, q.y, q.z};
          Real square[3][3];
          for (int a = 0; a < 3; ++a) {
            const Real d0 = me.x[a] - x[a];
            const Real d1 = me.x[a] - (Real(2) * plane[a] - x[a]);
            const Real d2 = me.x[a] - (Real(2) * opposite[a] - x[a]);
            square[a][0] = d0 * d0;
            square[a][1] = d1 * d1;
            square[a][2] = d2 * d2;
          }
          const Real reach = me.h + q.w;
          // A sum of squares is no smaller than any of its terms: a face
          // whose square alone is out of reach rules out every image across
          // it (bit a: the face of axis a, bit 3 + a: its opposite face).
          int faces = 0;
          for (int a = 0; a < 3; ++a) {
            faces |= out_of_reach(square[a][1], reach) ? 0 : 1 << a;
            faces |= out_of_reach(square[a][2], reach) ? 0 : 8 << a;
          }
          if (faces == 0) continue;
          bool loaded = false;
          SolidParticle<Real> other;
          for (int k = 0; k < image_count; ++k) {
            const int mask = images[k].mask, sides = images[k].sides;
            const int needed = (mask & ~sides) | (sides << 3);
            if ((needed & ~faces) != 0) continue;
            const auto pick = [&](int a) {
              return (mask >> a & 1) == 0 ? 0 : ((sides >> a & 1) != 0 ? 2 : 1);
            };
            const Real r2 = square[0][pick(0)] + square[1][pick(1)] + square[2][pick(2)];
            if (out_of_reach(r2, reach)) continue;
            if (!loaded) {
              other = solid_particle(neighbours, j);
              loaded = true;
            }
            Real use[3];
            for (int a = 0; a < 3; ++a) use[a] = (sides >> a & 1) != 0 ? opposite[a] : plane[a];
            const SolidParticle<Real> image = mirror_image(other, use, mask);
            const Real s[3] = {me.x[0] - image.x[0], me.x[1] - image.x[1], me.x[2] - image.x[2]};
            const Real r = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
            if (!(r > Real(1e-15)) || !(r < me.h + image.h)) continue;
            solid_pair<Real, Dim>(sum, me, image, s, r, p.smoothing_ratio);
          }
        }
      });
  in_plane<Dim>(sum);
  store_sums<true>(sum, me, MultiGpu ? out_index[i] : set.index[i], dt, out);
}

// ---- Artificial stress ------------------------------------------------------

// Unit direction of the eigenvalue lambda of the symmetric t: the largest
// cross product of two rows of t - lambda I; false when all vanish.
template <class Real>
KESTROM_HD inline bool eigen_direction(const Real t[6], Real lambda, Real e[3]) {
  const Real m[3][3] = {
      {t[0] - lambda, t[3], t[5]}, {t[3], t[1] - lambda, t[4]}, {t[5], t[4], t[2] - lambda}};
  const int pairs[3][2] = {{0, 1}, {1, 2}, {0, 2}};
  Real best = Real(0);
  for (const auto& pq : pairs) {
    const Real* a = m[pq[0]];
    const Real* b = m[pq[1]];
    const Real c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
    const Real len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (len > best) {
      best = len;
      for (int k = 0; k < 3; ++k) e[k] = c[k];
    }
  }
  if (!(best > Real(1e-20))) return false;
  for (int k = 0; k < 3; ++k) e[k] /= best;
  return true;
}

template <class Real>
KESTROM_HD inline void cross(const Real a[3], const Real b[3], Real c[3]) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

// A unit vector orthogonal to the unit vector a.
template <class Real>
KESTROM_HD inline void orthogonal(const Real a[3], Real out[3]) {
  const Real axis[3] = {std::fabs(a[0]) < Real(0.5) ? Real(1) : Real(0),
                        std::fabs(a[0]) < Real(0.5) ? Real(0) : Real(1), Real(0)};
  cross(a, axis, out);
  const Real len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  for (int k = 0; k < 3; ++k) out[k] /= len;
}

// R = -sum max(0, lambda_a) e_a e_a^T of the total stress s - p I, written
// as (Rxx, Ryy, Rzz, 0) and (Rxy, Ryz, Rxz, 0). The principal directions are
// taken from the tensor scaled to a largest entry of 1, so that the cross
// products stay in range in single precision.
template <class Real>
KESTROM_HD inline void artificial_stress_body(uint32_t i, const uint32_t* status,
                                              const Real4<Real>* stress1,
                                              const Real4<Real>* stress2, const Real* pressure,
                                              Real4<Real>* out1, Real4<Real>* out2) {
  if (status[i] != 0) return;
  const Real4<Real> a = stress1[i], b = stress2[i];
  const Real p = pressure[i];
  Real t[6] = {a.x - p, a.y - p, a.z - p, b.x, b.y, b.z};
  Real scale = Real(0);
  for (const Real v : t) scale = std::fabs(v) > scale ? std::fabs(v) : scale;
  Real r[6] = {Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)};
  if (scale > Real(0)) {
    for (Real& v : t) v /= scale;
    Real lambda[3];
    principal_values(t[0], t[1], t[2], t[3], t[4], t[5], lambda);
    Real e[3][3];
    if (lambda[0] == lambda[1] && lambda[1] == lambda[2]) {
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) e[k][l] = k == l ? Real(1) : Real(0);
    } else {
      if (!eigen_direction(t, lambda[0], e[0])) {
        // A double largest value: any direction normal to the third one's.
        Real third[3];
        if (!eigen_direction(t, lambda[2], third)) {
          third[0] = Real(0), third[1] = Real(0), third[2] = Real(1);
        }
        orthogonal(third, e[0]);
      }
      Real second[3];
      bool found = eigen_direction(t, lambda[1], second);
      if (found) {
        const Real dot = second[0] * e[0][0] + second[1] * e[0][1] + second[2] * e[0][2];
        for (int k = 0; k < 3; ++k) second[k] -= dot * e[0][k];
        const Real len =
            std::sqrt(second[0] * second[0] + second[1] * second[1] + second[2] * second[2]);
        found = len > Real(1e-20);
        if (found)
          for (int k = 0; k < 3; ++k) second[k] /= len;
      }
      if (!found) orthogonal(e[0], second);
      for (int k = 0; k < 3; ++k) e[1][k] = second[k];
      cross(e[0], e[1], e[2]);
    }
    for (int k = 0; k < 3; ++k) {
      const Real ra = -(lambda[k] > Real(0) ? lambda[k] : Real(0)) * scale;
      if (ra == Real(0)) continue;
      const Real* v = e[k];
      r[0] += ra * v[0] * v[0];
      r[1] += ra * v[1] * v[1];
      r[2] += ra * v[2] * v[2];
      r[3] += ra * v[0] * v[1];
      r[4] += ra * v[1] * v[2];
      r[5] += ra * v[0] * v[2];
    }
  }
  out1[i] = Real4<Real>{r[0], r[1], r[2], Real(0)};
  out2[i] = Real4<Real>{r[3], r[4], r[5], Real(0)};
}

}  // namespace vesk::solid
