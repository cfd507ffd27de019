// Per-thread work of the Solid Nerivald-ALE neighbour sums (formulation
// 1006): the renormalisation matrix, the shifting, XSPH, normal, Shepard and
// velocity-gradient sums, the reference velocity, and the momentum sums with
// artificial viscosity, conduction, density and stress diffusion and the
// group contact; each also over the mirror images of the boundary set.
// Particles interact in these sums only with their own interaction group.
#pragma once

#include <cmath>
#include <cstdint>

#include "module_frame.h"
#include "renormalisation_matrix_bodies.h"
#include "sph_neighbours.h"

namespace vesk::ale {

// Entries of the 61-value part record read here, counted from 0.
namespace entry {
inline constexpr int kContactMode = 4;  // group_contact_mode: 0 or not 0
inline constexpr int kAlpha = 5;        // viscosity_alpha
inline constexpr int kBeta = 6;         // viscosity_beta; < 0: diffusion coefficient
inline constexpr int kShifting = 57;    // shifting_coefficient C
inline constexpr int kGroup = 58;       // interaction_group
}  // namespace entry

// Module constants of the shifting law, per precision.
inline constexpr float max_shifting_magnitude = 0.4f;
inline constexpr double max_shifting_magnitude_d = 0.4;
inline constexpr float free_surface_threshold = 0.75f;
inline constexpr double free_surface_threshold_d = 0.75;
inline constexpr float na_norm_threshold = 1e-8f;
inline constexpr double na_norm_threshold_d = 1e-8;
inline constexpr float effective_strainrate_threshold_square = 1e-12f;
inline constexpr double effective_strainrate_threshold_square_d = 1e-12;

template <class Real>
struct Constants {
  static constexpr bool kFloat = sizeof(Real) == 4;
  static constexpr Real max_shift =
      kFloat ? Real(max_shifting_magnitude) : Real(max_shifting_magnitude_d);
  static constexpr Real surface =
      kFloat ? Real(free_surface_threshold) : Real(free_surface_threshold_d);
  static constexpr Real norm_min = kFloat ? Real(na_norm_threshold) : Real(na_norm_threshold_d);
  static constexpr Real rate_min = kFloat ? Real(effective_strainrate_threshold_square)
                                          : Real(effective_strainrate_threshold_square_d);
};

// The cubic B-spline with support 2h: the renormalisation and momentum sums
// take 0.68209 / h^2 in the plane, the shifting sums 15 / (7 pi) / h^2 (its
// single-precision value in both precisions).
template <class Real, int Dim, bool Shifting>
struct Spline {
  KESTROM_HD static Real norm(Real h) {
    if constexpr (Dim == 3) return Real(0.477464829) / (h * h * h);
    if constexpr (Dim == 2) {
      constexpr float kPlane = static_cast<float>(15.0 / (7.0 * 3.14159265358979323846));
      return (Shifting ? Real(kPlane) : Real(0.68209)) / (h * h);
    }
    return Real(1) / h;
  }
  KESTROM_HD static Real value(Real r, Real h) {
    const Real q = r / h;
    if (q <= Real(1)) return norm(h) * (Real(2) / Real(3) - q * q + q * q * q / Real(2));
    if (q <= Real(2)) {
      const Real t = Real(2) - q;
      return norm(h) * t * t * t / Real(6);
    }
    return Real(0);
  }
  // grad_i W = factor * (x_i - x_j).
  KESTROM_HD static Real gradient(Real r, Real h) {
    const Real q = r / h;
    if (q <= Real(1)) return norm(h) * (Real(1.5) * q - Real(2)) / (h * h);
    if (q <= Real(2)) {
      const Real t = Real(2) - q;
      return -norm(h) * t * t / (Real(2) * h) / r;
    }
    return Real(0);
  }
};

// The sorted arrays of one neighbour set (the main set or the boundary set)
// with its grid; `index` maps a sorted place to the particle's host index.
template <class Real>
struct AleSet {
  const uint32_t* status;  // sorted
  const Real4<Real>* positions;
  const Real4<Real>* velocities;
  const Real* densities;
  const uint32_t* parts;
  const uint32_t* index;
  const uint32_t* cellStart;
  const uint32_t* cellEnd;
  const Real* properties;
};

template <class Real>
KESTROM_HD inline const Real* record_of(const Real* properties, uint32_t part) {
  return properties + uint64_t{properties_number} * (part - 1u);
}
template <class Real>
KESTROM_HD inline uint32_t group_of(const AleSet<Real>& set, uint32_t j) {
  const Real g = record_of(set.properties, set.parts[j])[entry::kGroup];
  return g > Real(0) ? static_cast<uint32_t>(g) : 0u;
}

// One partner of a pair: sorted place j, separation s = x_i - x_image, r,
// the (image) velocity, and the signs of the image's shear stresses xy, yz,
// xz.
template <class Real>
struct Partner {
  uint32_t j;
  Real s[3];
  Real r;
  Real v[3];
  Real shear[3];
};

// The faces a boundary particle mirrors across: per axis the face of the
// domain half it lies in, selected when its code is 1 (mirror) or 3
// (closed). The halves are those of the box, not of the cell count: with
// two cells across, the upper cell lies in the upper half.
template <class Real>
struct Faces {
  Real plane[3];
  int32_t code[3];  // 0: not selected
};

template <class Real>
KESTROM_HD inline Faces<Real> faces_of(const Real4<Real>& x, const SPHParamsBlock<Real>& p) {
  const Real at[3] = {x.x, x.y, x.z};
  const Real lower[3] = {p.boundary_min_x, p.boundary_min_y, p.boundary_min_z};
  const Real upper[3] = {p.boundary_max_x, p.boundary_max_y, p.boundary_max_z};
  const int32_t lower_code[3] = {p.boundary_type_min_x, p.boundary_type_min_y,
                                 p.boundary_type_min_z};
  const int32_t upper_code[3] = {p.boundary_type_max_x, p.boundary_type_max_y,
                                 p.boundary_type_max_z};
  Faces<Real> f{};
  for (int k = 0; k < 3; ++k) {
    const bool low = at[k] <= (lower[k] + upper[k]) / Real(2);
    const int32_t code = low ? lower_code[k] : upper_code[k];
    f.plane[k] = low ? lower[k] : upper[k];
    f.code[k] = code == 1 || code == 3 ? code : 0;
  }
  return f;
}

// Image velocity and shear signs across the axes of `mask` (one or two).
template <class Real>
KESTROM_HD inline void image_rules(const Faces<Real>& f, int mask, Real v[3], Real shear[3]) {
  // Shear components xy, yz, xz and the axes each involves.
  constexpr int kShearAxes[3] = {1 | 2, 2 | 4, 1 | 4};
  const int axes = (mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1);
  for (int k = 0; k < 3; ++k) shear[k] = Real(1);
  if (axes == 1) {
    const int a = mask == 1 ? 0 : (mask == 2 ? 1 : 2);
    if (f.code[a] == 3) {
      for (int k = 0; k < 3; ++k) v[k] = -v[k];
      return;
    }
    v[a] = -v[a];
    for (int k = 0; k < 3; ++k)
      if (kShearAxes[k] & mask) shear[k] = Real(-1);
    return;
  }
  for (int a = 0; a < 3; ++a)
    if (((mask >> a) & 1) && f.code[a] != 1) return;
  for (int a = 0; a < 3; ++a)
    if ((mask >> a) & 1) v[a] = -v[a];
  for (int k = 0; k < 3; ++k) {
    const int both = kShearAxes[k] & mask;
    if (both != 0 && both != mask) shear[k] = Real(-1);
  }
}

// No sorted place of another GPU's set is the particle itself.
inline constexpr uint32_t kNoSelf = 0xFFFFFFFFu;

// Visits the partners in `set` of a particle at x whose own sorted place
// there is `self` (kNoSelf when the set is another GPU's): Images false, its
// neighbours j != self, status 0, 1e-15 < r < h_i + h_j; Images true, the
// images of every active candidate across one and two selected faces, the
// particle's own included.
template <int Dim, bool Images, class Real, class Visit>
KESTROM_HD inline void for_each_partner_at(const Real4<Real>& x, uint32_t self,
                                           const AleSet<Real>& set, const SPHParamsBlock<Real>& p,
                                           Visit&& visit) {
  if constexpr (!Images) {
    for_each_neighbour<OutsideCells::kSkip>(
        x.x, x.y, x.z, x.w, self, p, set.cellStart, set.cellEnd, set.positions,
        [&](uint32_t j) { return set.status[j] == 0; },
        [&](uint32_t j, Real sx, Real sy, Real sz, Real r) {
          const Real4<Real> v = set.velocities[j];
          const Partner<Real> b{j, {sx, sy, sz}, r, {v.x, v.y, v.z}, {Real(1), Real(1), Real(1)}};
          visit(b);
        });
  } else {
    const Faces<Real> f = faces_of(x, p);
    // Images across x, y, z, then the corners xy, xz, yz (no triple corner).
    constexpr int kMasks[6] = {1, 2, 4, 3, 5, 6};
    constexpr int kCount = Dim == 3 ? 6 : 3;
    for_each_cell(x.x, x.y, x.z, p, set.cellStart, set.cellEnd, [&](uint32_t start, uint32_t end) {
      for (uint32_t j = start; j < end; ++j) {
        if (set.status[j] != 0) continue;
        const Real4<Real> q = set.positions[j];
        const Real xj[3] = {q.x, q.y, q.z};
        for (int m = 0; m < kCount; ++m) {
          const int mask = Dim == 3 ? kMasks[m] : (m == 2 ? 3 : kMasks[m]);
          bool reachable = true;
          Real xi[3];
          for (int a = 0; a < 3; ++a) {
            const bool across = (mask >> a) & 1;
            if (across && f.code[a] == 0) reachable = false;
            xi[a] = across ? Real(2) * f.plane[a] - xj[a] : xj[a];
          }
          if (!reachable) continue;
          Partner<Real> b{};
          b.j = j;
          b.s[0] = x.x - xi[0], b.s[1] = x.y - xi[1], b.s[2] = x.z - xi[2];
          b.r = std::sqrt(b.s[0] * b.s[0] + b.s[1] * b.s[1] + b.s[2] * b.s[2]);
          if (!(b.r > Real(1e-15)) || !(b.r < x.w + q.w)) continue;
          const Real4<Real> v = set.velocities[j];
          b.v[0] = v.x, b.v[1] = v.y, b.v[2] = v.z;
          image_rules(f, mask, b.v, b.shear);
          visit(b);
        }
      }
    });
  }
}

// The partners of sorted place i in its own set.
template <int Dim, bool Images, class Real, class Visit>
KESTROM_HD inline void for_each_partner(uint32_t i, const AleSet<Real>& set,
                                        const SPHParamsBlock<Real>& p, Visit&& visit) {
  for_each_partner_at<Dim, Images>(set.positions[i], i, set, p, visit);
}

// Renormalisation -------------------------------------------------------------

template <class Real>
struct MatrixOut {
  Real3<Real>* diag;  // Lxx, Lyy, Lzz
  Real3<Real>* off;   // Lxy, Lyz, Lxz
  Real* count;        // same-group neighbours
  uint64_t slice;
};

// L = -sum V_j x_ij (x) grad W_ij over the neighbours of the own group;
// stored (main set) or added (images, or Remote: the partners are another
// GPU's set `far`) at the particle's host index.
template <class Real, int Dim, bool Images, bool Remote = false>
KESTROM_HD inline void renormalisation_pairs(uint32_t i, const AleSet<Real>& own,
                                             const AleSet<Real>& set, const SPHParamsBlock<Real>& p,
                                             const MatrixOut<Real>& out) {
  if (own.status[i] != 0) return;
  using W = Spline<Real, Dim, false>;
  const uint32_t group = group_of(own, i);
  const Real hi = own.positions[i].w;
  Real l[6] = {Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)};
  Real count = Real(0);
  for_each_partner_at<Dim, Images>(own.positions[i], Remote ? kNoSelf : i, set, p,
                                   [&](const Partner<Real>& b) {
                                     if (group_of(set, b.j) != group) return;
                                     const Real h = (hi + set.positions[b.j].w) / Real(2);
                                     const Real v = set.velocities[b.j].w / set.densities[b.j];
                                     const Real f = v * W::gradient(b.r, h);
                                     l[0] -= f * b.s[0] * b.s[0];
                                     l[1] -= f * b.s[1] * b.s[1];
                                     l[2] -= f * b.s[2] * b.s[2];
                                     l[3] -= f * b.s[0] * b.s[1];
                                     l[4] -= f * b.s[1] * b.s[2];
                                     l[5] -= f * b.s[0] * b.s[2];
                                     count += Real(1);
                                   });
  const uint64_t k = out.slice + own.index[i];
  if constexpr (Images || Remote) {
    Real3<Real>& d = out.diag[k];
    Real3<Real>& o = out.off[k];
    d.x += l[0], d.y += l[1], d.z += l[2];
    o.x += l[3], o.y += l[4], o.z += l[5];
    out.count[k] += count;
  } else {
    out.diag[k] = Real3<Real>{l[0], l[1], l[2]};
    out.off[k] = Real3<Real>{l[3], l[4], l[5]};
    out.count[k] = count;
  }
}
template <class Real, int Dim, bool Images>
KESTROM_HD inline void renormalisation_body(uint32_t i, const AleSet<Real>& set,
                                            const SPHParamsBlock<Real>& p,
                                            const MatrixOut<Real>& out) {
  renormalisation_pairs<Real, Dim, Images>(i, set, set, p, out);
}

// Shifting sums ---------------------------------------------------------------

template <class Real>
struct ShiftOut {
  const Real3<Real>* inverseDiag;  // the inverted matrix
  const Real3<Real>* inverseOff;
  Real4<Real>* shift;   // G; w: sum m W
  Real4<Real>* xsph;    // X; w: largest relative speed
  Real4<Real>* normal;  // N; w: sum V W
  Real4<Real>* strainDiag;
  Real4<Real>* strainOff;
  Real4<Real>* spin;
  uint64_t slice;
};

// The shifting, XSPH, normal, Shepard and velocity-gradient sums: stored
// with the self terms (main set) or added without them (images, or Remote:
// the partners are another GPU's set), the mean strain rate then taken
// again from the summed diagonal. The inverse matrix is read at the
// particle's host index.
template <class Real, int Dim, bool Images, bool Remote = false>
KESTROM_HD inline void shifting_pairs(uint32_t i, const AleSet<Real>& own, const AleSet<Real>& set,
                                      const SPHParamsBlock<Real>& p, bool corrected,
                                      const ShiftOut<Real>& out) {
  if (own.status[i] != 0) return;
  using W = Spline<Real, Dim, true>;
  const uint64_t k = out.slice + own.index[i];
  const uint32_t group = group_of(own, i);
  const Real4<Real> xi = own.positions[i];
  const Real4<Real> vi = own.velocities[i];
  const Real rhoi = own.densities[i];
  const Real ratio = p.smoothing_ratio;
  const Real3<Real> ad = out.inverseDiag[k], ao = out.inverseOff[k];
  Real G[3] = {}, X[3] = {}, N[3] = {}, grad[3][3] = {};
  Real mw = Real(0), vw = Real(0), fastest = Real(0);
  for_each_partner_at<Dim, Images>(xi, Remote ? kNoSelf : i, set, p, [&](const Partner<Real>& b) {
    const Real vij[3] = {vi.x - b.v[0], vi.y - b.v[1], vi.z - b.v[2]};
    const Real speed = std::sqrt(vij[0] * vij[0] + vij[1] * vij[1] + vij[2] * vij[2]);
    if (speed > fastest) fastest = speed;
    if (group_of(set, b.j) != group) return;
    const Real mj = set.velocities[b.j].w;
    const Real rhoj = set.densities[b.j];
    const Real vj = mj / rhoj;
    const Real h = (xi.w + set.positions[b.j].w) / Real(2);
    const Real w = W::value(b.r, h);
    const Real f = W::gradient(b.r, h);
    const Real fs = W::gradient(b.r, h / ratio);
    const Real R = w / W::value(h / ratio, h);
    const Real R2 = R * R;
    const Real factor = R == Real(1) ? Real(1.2) : Real(1) + Real(0.2) * R2 * R2;
    const Real g[3] = {f * b.s[0], f * b.s[1], f * b.s[2]};
    const Real ag[3] = {ad.x * g[0] + ao.x * g[1] + ao.z * g[2],
                        ao.x * g[0] + ad.y * g[1] + ao.y * g[2],
                        ao.z * g[0] + ao.y * g[1] + ad.z * g[2]};
    const Real* gt = corrected ? ag : g;
    for (int a = 0; a < 3; ++a) {
      G[a] += factor * mj / (rhoi + rhoj) * fs * b.s[a];
      X[a] += Real(2) * mj * (-vij[a]) * w / (rhoi + rhoj);
      N[a] += vj * ag[a];
      for (int c = 0; c < 3; ++c) grad[a][c] -= vj * vij[a] * gt[c];
    }
    mw += mj * w;
    vw += vj * w;
  });
  Real4<Real> sd{grad[0][0], grad[1][1], grad[2][2], Real(0)};
  Real4<Real> so{Real(0.5) * (grad[0][1] + grad[1][0]), Real(0.5) * (grad[1][2] + grad[2][1]),
                 Real(0.5) * (grad[0][2] + grad[2][0]), Real(0)};
  Real4<Real> sp{Real(0.5) * (grad[0][1] - grad[1][0]), Real(0.5) * (grad[1][2] - grad[2][1]),
                 Real(0.5) * (grad[0][2] - grad[2][0]), Real(0)};
  if constexpr (Images || Remote) {
    Real4<Real>& s = out.shift[k];
    s.x += G[0], s.y += G[1], s.z += G[2], s.w += mw;
    Real4<Real>& x = out.xsph[k];
    x.x += X[0], x.y += X[1], x.z += X[2];
    Real4<Real>& n = out.normal[k];
    n.x += N[0], n.y += N[1], n.z += N[2], n.w += vw;
    Real4<Real>& d = out.strainDiag[k];
    d.x += sd.x, d.y += sd.y, d.z += sd.z;
    d.w = (d.x + d.y + d.z) / Real(3);
    Real4<Real>& o = out.strainOff[k];
    o.x += so.x, o.y += so.y, o.z += so.z;
    Real4<Real>& w = out.spin[k];
    w.x += sp.x, w.y += sp.y, w.z += sp.z;
  } else {
    const Real self = Real(2) * W::norm(xi.w) / Real(3);
    if (fastest != fastest) fastest = Real(0);
    sd.w = (sd.x + sd.y + sd.z) / Real(3);
    out.shift[k] = Real4<Real>{G[0], G[1], G[2], mw + vi.w * self};
    out.xsph[k] = Real4<Real>{X[0], X[1], X[2], fastest};
    out.normal[k] = Real4<Real>{N[0], N[1], N[2], vw + vi.w / rhoi * self};
    out.strainDiag[k] = sd;
    out.strainOff[k] = so;
    out.spin[k] = sp;
  }
}
template <class Real, int Dim, bool Images>
KESTROM_HD inline void shifting_body(uint32_t i, const AleSet<Real>& set,
                                     const SPHParamsBlock<Real>& p, bool corrected,
                                     const ShiftOut<Real>& out) {
  shifting_pairs<Real, Dim, Images>(i, set, set, p, corrected, out);
}

// Reference velocity ------------------------------------------------------------

template <class Real>
struct VelrefIn {
  const uint32_t* status;
  const Real4<Real>* shift;
  const Real4<Real>* xsph;
  const Real4<Real>* normal;
  const Real4<Real>* velocities;
  const Real4<Real>* positions;
  const Real* lambda;  // smallest eigenvalue of the matrix
  const Real4<Real>* strainDiag;
  const Real4<Real>* strainOff;
  const Real* soundSpeeds;
  const Real* properties;
  const uint32_t* parts;
  uint64_t slice;  // slice * n
};

// The transport velocity of host particle i: its velocity plus the XSPH
// correction and the limited shift, the normal part removed near a free
// surface; w the Shepard density.
template <class Real>
KESTROM_HD inline void velref_body(uint32_t i, const VelrefIn<Real>& in, Real4<Real>* out) {
  using K = Constants<Real>;
  if (in.status[i] != 0) return;
  const uint64_t k = in.slice + i;
  const Real4<Real> v = in.velocities[i];
  const Real h = in.positions[i].w;
  const Real C = record_of(in.properties, in.parts[i])[entry::kShifting];
  const Real lambda = in.lambda[i];
  const Real c = in.soundSpeeds[i];
  const Real4<Real> d = in.strainDiag[k], o = in.strainOff[k];
  const Real rate2 =
      Real(2) / Real(3) *
      (d.x * d.x + d.y * d.y + d.z * d.z + Real(2) * (o.x * o.x + o.y * o.y + o.z * o.z));
  const Real4<Real> g4 = in.shift[k], x4 = in.xsph[k], n4 = in.normal[k];
  const Real G[3] = {g4.x, g4.y, g4.z};
  const Real X[3] = {x4.x, x4.y, x4.z};
  const Real gnorm = std::sqrt(G[0] * G[0] + G[1] * G[1] + G[2] * G[2]);
  Real delta[3] = {Real(0), Real(0), Real(0)};
  // (rate h / c)^2 at most the threshold, written without the division so
  // that a particle at rest with no sound speed is not shifted.
  if (!(rate2 * h * h <= K::rate_min * c * c) && C != Real(0)) {
    if (h * gnorm <= K::norm_min) {
      for (int a = 0; a < 3; ++a) delta[a] = X[a];
    } else {
      const Real speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
      Real limit = K::max_shift * lambda / K::surface;
      limit = limit < Real(0) ? Real(0) : (limit > K::max_shift ? K::max_shift : limit);
      const Real smax = speed * limit;
      const Real shift = Real(2) * C * h * gnorm;
      for (int a = 0; a < 3; ++a)
        delta[a] = shift < smax ? X[a] - Real(2) * C * h * G[a] : X[a] - smax * G[a] / gnorm;
    }
  }
  Real4<Real> r{v.x, v.y, v.z, n4.w != Real(0) ? g4.w / n4.w : Real(0)};
  if (lambda > K::surface || lambda != lambda) {
    r.x += delta[0], r.y += delta[1], r.z += delta[2];
  } else {
    const Real nn = std::sqrt(n4.x * n4.x + n4.y * n4.y + n4.z * n4.z);
    if (h * nn > K::norm_min) {
      const Real n[3] = {n4.x / nn, n4.y / nn, n4.z / nn};
      const Real dn = delta[0] * n[0] + delta[1] * n[1] + delta[2] * n[2];
      r.x += delta[0] - dn * n[0];
      r.y += delta[1] - dn * n[1];
      r.z += delta[2] - dn * n[2];
    }
  }
  out[i] = r;
}

// Momentum sums -------------------------------------------------------------------

// The material arrays of a sorted set read by the momentum sums.
template <class Real>
struct MaterialSet {
  const Real* volumes;
  const Real4<Real>* stressDiag;
  const Real4<Real>* stressOff;
  const Real* history;  // sorted, particle-major, history_count per particle
  const Real* pressures;
  const Real* energies;
  const Real* soundSpeeds;
  uint32_t historyCount;
};

template <class Real>
struct MomentumOut {
  Real4<Real>* force;
  Real* forceAux;
  Real* energyRate;
  Real* dissipated;
  Real* volumeRate;
  const Real4<Real>* strainDiag;  // read: the particle's own strain rate
  const Real4<Real>* strainOff;
  Real4<Real>* diffusionDiag;
  Real4<Real>* diffusionOff;
  Real* planes;          // dissipation planes, plane k at k * stride + host index
  uint64_t planeStride;  // the particle count of the host arrays
  int32_t plane;         // dissipation plane; < 0: none
  uint64_t slice;
};

// What particle j brings to a pair.
template <class Real>
struct Side {
  Real4<Real> x, v;
  Real V, rho, p, u, c, D, alpha, beta, delta;
  Real S[6];  // xx yy zz xy yz xz
  uint32_t group;
  int32_t mode;
};

template <class Real>
KESTROM_HD inline Side<Real> side_of(const AleSet<Real>& set, const MaterialSet<Real>& m,
                                     uint32_t j) {
  Side<Real> s{};
  s.x = set.positions[j];
  s.v = set.velocities[j];
  s.V = m.volumes[j];
  s.rho = set.densities[j];
  s.p = m.pressures[j];
  s.u = m.energies[j];
  s.c = m.soundSpeeds[j];
  s.D = m.historyCount > 2 ? m.history[uint64_t{m.historyCount} * j + 2] : Real(0);
  const Real4<Real> d = m.stressDiag[j], o = m.stressOff[j];
  s.S[0] = d.x, s.S[1] = d.y, s.S[2] = d.z, s.S[3] = o.x, s.S[4] = o.y, s.S[5] = o.z;
  const Real* r = record_of(set.properties, set.parts[j]);
  s.group = r[entry::kGroup] > Real(0) ? static_cast<uint32_t>(r[entry::kGroup]) : 0u;
  s.mode = static_cast<int32_t>(r[entry::kContactMode]);
  s.alpha = r[entry::kAlpha];
  // A negative beta is the diffusion coefficient, the quadratic viscosity
  // then takes alpha; a failed particle takes no diffusion.
  const Real beta = r[entry::kBeta];
  s.beta = beta < Real(0) ? s.alpha : beta;
  s.delta = beta < Real(0) && s.D < Real(1) ? -beta : Real(0);
  return s;
}

template <class Real>
KESTROM_HD inline void stress_times(const Real S[6], const Real g[3], Real out[3]) {
  out[0] = S[0] * g[0] + S[3] * g[1] + S[5] * g[2];
  out[1] = S[3] * g[0] + S[1] * g[1] + S[4] * g[2];
  out[2] = S[5] * g[0] + S[4] * g[1] + S[2] * g[2];
}

template <class Real>
struct MomentumSums {
  Real F[3] = {Real(0), Real(0), Real(0)};
  Real dV = Real(0), dE = Real(0), heat = Real(0);
  Real dS[6] = {Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)};
};

// One pair's terms, by the particle's group-contact mode.
template <class Real, int Dim>
KESTROM_HD inline void momentum_term(MomentumSums<Real>& sum, const Side<Real>& a,
                                     const Side<Real>& b, const Partner<Real>& pr, Real ratio,
                                     Real dt) {
  using W = Spline<Real, Dim, false>;
  const Real h = (a.x.w + b.x.w) / Real(2);
  const Real r = pr.r;
  const Real* s = pr.s;
  const Real vij[3] = {a.v.x - pr.v[0], a.v.y - pr.v[1], a.v.z - pr.v[2]};
  const Real vx = vij[0] * s[0] + vij[1] * s[1] + vij[2] * s[2];
  const bool same = a.group == b.group;
  const Real cbar = (a.c + b.c) / Real(2);
  if (a.mode != 0 && !same) {
    const Real reach = h / ratio;
    if (r > reach) return;
    const Real mbar = (a.v.w + b.v.w) / Real(2);
    const Real overlap = reach - r;
    const Real e1 = mbar * overlap / (dt * dt), e2 = mbar * cbar * overlap / (r * dt);
    const Real f = Real(0.05) * (e1 > e2 ? e1 : e2);
    for (int k = 0; k < 3; ++k) {
      const Real fk = f * s[k] / r;
      sum.F[k] += fk;
      sum.dE -= Real(0.5) * vij[k] * fk;
    }
    return;
  }
  const Real f = b.V * W::gradient(r, h);
  const Real g[3] = {f * s[0], f * s[1], f * s[2]};
  const Real vg = vij[0] * g[0] + vij[1] * g[1] + vij[2] * g[2];
  const Real xg = s[0] * g[0] + s[1] * g[1] + s[2] * g[2];
  const Real damping = r * r + Real(0.01) * h * h;
  const Real rhobar = (a.rho + b.rho) / Real(2);
  const bool intact = a.D < Real(1) && b.D < Real(1);
  // 1: stress force.
  Real Sj[6];
  for (int k = 0; k < 3; ++k) Sj[k] = b.S[k];
  for (int k = 0; k < 3; ++k) Sj[3 + k] = b.S[3 + k] * pr.shear[k];
  Real Ssum[6];
  for (int k = 0; k < 6; ++k) Ssum[k] = a.S[k] + Sj[k];
  Real Sg[3];
  stress_times(Ssum, g, Sg);
  for (int k = 0; k < 3; ++k) sum.F[k] += a.V * (Sg[k] - (a.p + b.p) * g[k]);
  // 2: artificial viscosity on approaching pairs.
  Real q = Real(0);
  if (vx < Real(0)) {
    const Real mu = h * vx / (r * r + Real(0.0001) * h * h);
    const Real alpha = (a.alpha + b.alpha) / Real(2), beta = (a.beta + b.beta) / Real(2);
    const Real Pi = (-alpha * cbar * mu + beta * mu * mu) / rhobar;
    const Real w = a.rho * a.V * b.rho * Pi;
    for (int k = 0; k < 3; ++k) sum.F[k] -= w * g[k];
    q = Real(0.5) * w * vg;
  }
  // 3: volume rate, with the density diffusion inside the intact group.
  sum.dV -= a.V * vg;
  const Real delta = (a.delta + b.delta) / Real(2);
  if (same && intact) {
    sum.dV += a.V / a.rho * h * delta * cbar * (Real(-2) * (a.rho - b.rho) * xg) / damping;
  }
  // 4: energy rate.
  sum.dE += a.p * a.V * vg + q;
  sum.heat += q;
  if (same) {
    // 5: artificial conduction.
    const Real dp = a.p > b.p ? a.p - b.p : b.p - a.p;
    const Real k =
        a.V * rhobar * Real(0.3) * std::sqrt(dp / rhobar) * (a.u - b.u) * h * xg / damping;
    sum.dE += k;
    sum.heat += k;
    // 6: stress diffusion.
    if (intact) {
      const Real coefficient = h * delta * cbar * Real(-2) * xg / damping;
      for (int k6 = 0; k6 < 6; ++k6) sum.dS[k6] += coefficient * (Sj[k6] - a.S[k6]);
    }
  } else if (vx < Real(0)) {
    // Mode 0 across groups: a repulsion on approach.
    const Real pp = a.p + b.p;
    const Real scale = -(pp < Real(0) ? -pp : pp) * a.V;
    for (int k = 0; k < 3; ++k) {
      const Real fr = scale * g[k];
      sum.F[k] += fr;
      sum.dE -= Real(0.5) * vij[k] * fr;
    }
  }
}

// The momentum, volume, energy, dissipation and stress-diffusion rates:
// stored with the particle's own stress power (main set) or added without
// it (images, or Remote: the partners are another GPU's set `far` with its
// material arrays `fm`).
template <class Real, int Dim, bool Images, bool Remote = false>
KESTROM_HD inline void momentum_pairs(uint32_t i, const AleSet<Real>& own,
                                      const MaterialSet<Real>& m, const AleSet<Real>& far,
                                      const MaterialSet<Real>& fm, const SPHParamsBlock<Real>& p,
                                      Real dt, const MomentumOut<Real>& out) {
  const uint32_t host = own.index[i];
  if (own.status[i] != 0) return;
  const Side<Real> a = side_of(own, m, i);
  MomentumSums<Real> sum;
  const Real ratio = p.smoothing_ratio;
  for_each_partner_at<Dim, Images>(a.x, Remote ? kNoSelf : i, far, p, [&](const Partner<Real>& b) {
    Side<Real> other = side_of(far, fm, b.j);
    momentum_term<Real, Dim>(sum, a, other, b, ratio, dt);
  });
  const uint64_t k = out.slice + host;
  const Real4<Real> e = out.strainDiag[k], o = out.strainOff[k];
  Real dE = sum.dE;
  if constexpr (!Images && !Remote) {
    dE += a.V * (a.S[0] * e.x + a.S[1] * e.y + a.S[2] * e.z +
                 Real(2) * (a.S[3] * o.x + a.S[4] * o.y + a.S[5] * o.z));
  }
  const bool plane = out.plane >= 0 && out.planes != nullptr;
  const uint64_t pk = plane ? uint64_t(out.plane) * out.planeStride + host : 0;
  if constexpr (Images || Remote) {
    Real4<Real>& f = out.force[k];
    f.x += sum.F[0], f.y += sum.F[1], f.z += sum.F[2];
    out.energyRate[k] += dE;
    out.dissipated[k] += dt * sum.heat;
    out.volumeRate[k] += sum.dV;
    Real4<Real>& dd = out.diffusionDiag[k];
    dd.x += sum.dS[0], dd.y += sum.dS[1], dd.z += sum.dS[2];
    Real4<Real>& od = out.diffusionOff[k];
    od.x += sum.dS[3], od.y += sum.dS[4], od.z += sum.dS[5];
    if (plane) out.planes[pk] += sum.heat;
  } else {
    out.force[k] = Real4<Real>{sum.F[0], sum.F[1], sum.F[2], Real(0)};
    out.forceAux[k] = Real(0);
    out.energyRate[k] = dE;
    out.dissipated[k] = dt * sum.heat;
    out.volumeRate[k] = sum.dV;
    out.diffusionDiag[k] = Real4<Real>{sum.dS[0], sum.dS[1], sum.dS[2], Real(0)};
    out.diffusionOff[k] = Real4<Real>{sum.dS[3], sum.dS[4], sum.dS[5], Real(0)};
    if (plane) out.planes[pk] = sum.heat;
  }
  if constexpr (Dim < 3) {
    out.force[k].z = Real(0);
  }
}
template <class Real, int Dim, bool Images>
KESTROM_HD inline void momentum_body(uint32_t i, const AleSet<Real>& set,
                                     const MaterialSet<Real>& m, const SPHParamsBlock<Real>& p,
                                     Real dt, const MomentumOut<Real>& out) {
  momentum_pairs<Real, Dim, Images>(i, set, m, set, m, p, dt, out);
}

}  // namespace vesk::ale
