// Per-thread work of the Symplectic SPH neighbour sums: the density rate
// (continuity) and the acceleration with artificial and laminar viscosity,
// the tensile correction, the energy rate, the dissipated energy and the
// XSPH sum; each also over the mirror images of the boundary set across the
// mirror faces of the domain box.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "module_frame.h"
#include "sph_neighbours.h"

namespace vesk {

namespace f101 {
inline constexpr int kAlpha = 5;  // artificial-viscosity coefficients of a part record
inline constexpr int kBeta = 6;
inline constexpr uint32_t kEroded = 1;
}  // namespace f101

// The cubic B-spline of these sums with the pair's h: sigma / h^D with the
// literals of each dimension (the plane value normalisation of W in the
// acceleration sums has more digits than the one of the gradients).
template <class Real, int Dim>
struct Spline101 {
  KESTROM_HD static Real gradient_norm(Real h) {
    if constexpr (Dim == 3) return Real(0.477464829) / (h * h * h);
    if constexpr (Dim == 2) return Real(0.68209) / (h * h);
    return Real(1) / h;
  }
  KESTROM_HD static Real value_norm(Real h) {
    if constexpr (Dim == 3) return Real(0.477464829) / (h * h * h);
    if constexpr (Dim == 2) return Real(0.682092613) / (h * h);
    return Real(1) / h;
  }
  KESTROM_HD static Real value(Real q, Real norm) {
    if (q <= Real(1)) return norm * (Real(2) / Real(3) - q * q + q * q * q / Real(2));
    if (q <= Real(2)) {
      const Real t = Real(2) - q;
      return norm * t * t * t / Real(6);
    }
    return Real(0);
  }
  // grad_i W = factor * (x_i - x_j).
  KESTROM_HD static Real gradient(Real q, Real h, Real r) {
    const Real norm = gradient_norm(h);
    if (q <= Real(1)) return norm * (Real(1.5) * q - Real(2)) / (h * h);
    if (q <= Real(2)) {
      const Real t = Real(2) - q;
      return -norm * t * t / (Real(2) * h) / r;
    }
    return Real(0);
  }
};

// What one particle brings to a pair: position (x, y, z, h), velocity
// (vx, vy, vz, m), density, pressure, sound speed and its part's alpha and
// beta.
template <class Real>
struct Particle101 {
  Real4<Real> x;
  Real4<Real> v;
  Real rho, p, c, alpha, beta;
};

template <class Real>
struct AccelerationSums {
  Real a[3] = {Real(0), Real(0), Real(0)};
  Real energy = Real(0);
  Real dissipation = Real(0);
  Real xsph[3] = {Real(0), Real(0), Real(0)};
};

// m_j (v_i - v_j) . grad_i W_ij, as rho_j V_j (...).
template <class Real, int Dim>
KESTROM_HD inline Real density_term(const Particle101<Real>& i, const Particle101<Real>& j,
                                    const Real s[3], Real r) {
  const Real h = (i.x.w + j.x.w) / Real(2);
  const Real g = Spline101<Real, Dim>::gradient(r / h, h, r);
  const Real volume = j.v.w / j.rho;
  const Real dv = (i.v.x - j.v.x) * s[0] + (i.v.y - j.v.y) * s[1] + (i.v.z - j.v.z) * s[2];
  return j.rho * (volume * (dv * g));
}

// Adds one neighbour (or image) j at separation s = x_i - x_j, |s| = r.
template <class Real, int Dim>
KESTROM_HD inline void acceleration_term(AccelerationSums<Real>& sum, const Particle101<Real>& i,
                                         const Particle101<Real>& j, const Real s[3], Real r,
                                         Real viscosity, Real smoothing_ratio) {
  using S = Spline101<Real, Dim>;
  const Real h = (i.x.w + j.x.w) / Real(2);
  const Real q = r / h;
  const Real g = S::gradient(q, h, r);
  const Real grad[3] = {g * s[0], g * s[1], g * s[2]};
  const Real norm = S::value_norm(h);
  const Real w = S::value(q, norm);
  const Real f = w / S::value(Real(1) / smoothing_ratio, norm);
  const Real f2 = f * f;
  const Real f4 = f2 * f2;
  const Real vij[3] = {i.v.x - j.v.x, i.v.y - j.v.y, i.v.z - j.v.z};
  const Real mj = j.v.w;
  const Real volume = mj / j.rho;
  const Real damping = r * r + Real(0.01) * h * h;
  const Real mu = h * (s[0] * vij[0] + s[1] * vij[1] + s[2] * vij[2]) / damping;
  const Real c = (i.c + j.c) / Real(2);
  const Real alpha = (i.alpha + j.alpha) / Real(2);
  const Real beta = (i.beta + j.beta) / Real(2);
  const Real pi_ij = (Real(2) / (i.rho + j.rho)) * (beta * mu * mu - alpha * c * mu);
  Real tensile = Real(0);
  if (i.p < Real(0)) tensile += Real(0.2) * std::fabs(i.p);
  if (j.p < Real(0)) tensile += Real(0.2) * std::fabs(j.p);
  if (i.p > Real(0) && j.p > Real(0)) tensile += Real(0.02) * (i.p + j.p);
  const Real pressure = i.p + j.p + tensile * f4;
  const Real laminar = Real(2) * viscosity * volume *
                       (s[0] * grad[0] + s[1] * grad[1] + s[2] * grad[2]) / (i.rho * damping);
  const Real vgrad = vij[0] * grad[0] + vij[1] * grad[1] + vij[2] * grad[2];
  const Real v2 = vij[0] * vij[0] + vij[1] * vij[1] + vij[2] * vij[2];
  for (int k = 0; k < 3; ++k) {
    sum.a[k] += -(volume / i.rho) * pressure * grad[k] - mj * pi_ij * grad[k] + laminar * vij[k];
  }
  const Real dissipated = Real(0.5) * mj * pi_ij * vgrad;
  // Half the work of the pair's tensile correction is the particle's, as
  // the pressure work is: without it that force does work no energy books.
  const Real tensile_work = Real(0.5) * (volume / i.rho) * tensile * f4 * vgrad;
  sum.energy +=
      (i.p / i.rho) * volume * vgrad + tensile_work + dissipated - Real(0.5) * v2 * laminar;
  sum.dissipation += dissipated;
  const Real weight = w / (i.rho + j.rho);
  for (int k = 0; k < 3; ++k) sum.xsph[k] += weight * (Real(-2) * mj * vij[k]);
}

// The sorted arrays of a neighbour set and its grid.
template <class Real>
struct Set101 {
  const uint32_t* status;  // particle order
  const Real4<Real>* positions;
  const Real4<Real>* velocities;
  const Real* densities;
  const Real* pressures;
  const Real* soundSpeeds;
  const uint32_t* parts;  // null: alpha and beta not needed
  const uint32_t* index;
  const uint32_t* cellStart;
  const uint32_t* cellEnd;
  const Real* properties;
};

template <class Real>
KESTROM_HD inline Particle101<Real> particle_at(const Set101<Real>& set, uint32_t k) {
  Particle101<Real> out{set.positions[k], set.velocities[k], set.densities[k], Real(0),
                        Real(0),          Real(0),           Real(0)};
  if (set.pressures != nullptr) out.p = set.pressures[k];
  if (set.soundSpeeds != nullptr) out.c = set.soundSpeeds[k];
  if (set.parts != nullptr) {
    const Real* r = set.properties + uint64_t{properties_number} * (set.parts[k] - 1u);
    out.alpha = r[f101::kAlpha];
    out.beta = r[f101::kBeta];
  }
  return out;
}

// Every candidate of the 27 cells around (x, y, z) in the scan order of the
// neighbour grid that `accept` lets in; no distance test.
template <class Real, class Accept, class Visit>
KESTROM_HD inline void for_each_candidate(Real x, Real y, Real z, const SPHParamsBlock<Real>& p,
                                          const Set101<Real>& set, Accept&& accept,
                                          Visit&& visit) {
  for_each_cell(x, y, z, p, set.cellStart, set.cellEnd, [&](uint32_t start, uint32_t end) {
    for (uint32_t j = start; j < end; ++j) {
      if (!accept(j)) continue;
      visit(j);
    }
  });
}

// Every candidate, with no status test: the callers read the status only of
// those within reach.
template <class Real, class Visit>
KESTROM_HD inline void for_each_candidate(Real x, Real y, Real z, const SPHParamsBlock<Real>& p,
                                          const Set101<Real>& set, Visit&& visit) {
  for_each_candidate(x, y, z, p, set, [](uint32_t) { return true; }, visit);
}

// The neighbours j != i within reach of sorted place i.
template <class Real, class Visit>
KESTROM_HD inline void for_each_pair(uint32_t i, const Particle101<Real>& me,
                                     const SPHParamsBlock<Real>& p, const Set101<Real>& set,
                                     Visit&& visit) {
  for_each_cell(me.x.x, me.x.y, me.x.z, p, set.cellStart, set.cellEnd,
                [&](uint32_t start, uint32_t end) {
                  for_each_near_candidate(
                      me.x.x, me.x.y, me.x.z, me.x.w, Real(1), start, end, set.positions,
                      [&](uint32_t j) {
                        if (j == i) return;
                        const Real4<Real> q = set.positions[j];
                        const Real s[3] = {me.x.x - q.x, me.x.y - q.y, me.x.z - q.z};
                        const Real r = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
                        if (!(r > Real(1e-15)) || !(r < me.x.w + q.w)) return;
                        // The status lies in particle order: read only for
                        // those within reach.
                        if (set.status[set.index[j]] == f101::kEroded) return;
                        visit(j, s, r);
                      });
                });
}

// The images of a neighbour at xj across the picked faces (x, y, xy, z, xz,
// yz, xyz in 3-D; x, y, xy otherwise) that are not dropped on the squared
// distance, as bits 1 << mask, from its position alone: the separation and
// its square along each axis taken once, plain and across the face, and
// each image's squared distance summed from them in the order of the
// components, so that it is the one the pair test forms.
template <class Real, int Dim>
KESTROM_HD inline uint32_t images_in_reach(const Particle101<Real>& me, const MirrorFaces<Real>& f,
                                           const Real4<Real>& xj) {
  constexpr int kImages = Dim == 3 ? 7 : 3;
  const Real far = Real(1.0e15);
  const Real at[3] = {me.x.x, me.x.y, me.x.z};
  const Real x[3] = {xj.x, xj.y, xj.z};
  Real plain[3], across[3];
  for (int k = 0; k < 3; ++k) {
    const Real s = at[k] - x[k];
    const Real t = at[k] - (f.mirror[k] ? Real(2) * f.plane[k] - x[k] : far);
    plain[k] = s * s;
    across[k] = t * t;
  }
  const Real reach = me.x.w + xj.w;
  // A sum of squares is no smaller than any of its terms: an axis whose
  // square across the face alone is out of reach rules out every image
  // across it.
  int axes = 0;
  for (int k = 0; k < 3; ++k) axes |= out_of_reach(across[k], reach) ? 0 : 1 << k;
  uint32_t near = 0;
  for (int mask = 1; mask <= kImages; ++mask) {
    if ((mask & ~axes) != 0) continue;
    const Real r2 = ((mask & 1) ? across[0] : plain[0]) + ((mask & 2) ? across[1] : plain[1]) +
                    ((mask & 4) ? across[2] : plain[2]);
    if (!out_of_reach(r2, reach)) near |= 1u << mask;
  }
  return near;
}

// The images of neighbour j across the picked faces (x, y, xy, z, xz, yz,
// xyz in 3-D; x, y, xy otherwise), those within reach of the particle
// visited with their separation (and, for a visitor that takes it, the
// mask of the axes crossed); j may be the particle itself. `near` (from
// images_in_reach) leaves out the images already dropped on the squared
// distance.
template <class Real, int Dim, class Visit>
KESTROM_HD inline void for_each_image(const Particle101<Real>& me, const MirrorFaces<Real>& f,
                                      Particle101<Real> j, Visit&& visit, uint32_t near = ~0u) {
  constexpr int kImages = Dim == 3 ? 7 : 3;
  const Real far = Real(1.0e15);
  const Real xj[3] = {j.x.x, j.x.y, j.x.z};
  const Real vj[3] = {j.v.x, j.v.y, j.v.z};
  for (int mask = 1; mask <= kImages; ++mask) {
    if ((near >> mask & 1u) == 0) continue;
    Real xi[3], vi[3];
    for (int k = 0; k < 3; ++k) {
      const bool across = (mask >> k) & 1;
      xi[k] = across ? (f.mirror[k] ? Real(2) * f.plane[k] - xj[k] : far) : xj[k];
      vi[k] = across ? -vj[k] : vj[k];
    }
    const Real s[3] = {me.x.x - xi[0], me.x.y - xi[1], me.x.z - xi[2]};
    const Real r2 = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
    if (out_of_reach(r2, me.x.w + j.x.w)) continue;
    const Real r = std::sqrt(r2);
    if (!(r > Real(1e-15)) || !(r < me.x.w + j.x.w)) continue;
    Particle101<Real> image = j;
    image.x.x = xi[0], image.x.y = xi[1], image.x.z = xi[2];
    image.v.x = vi[0], image.v.y = vi[1], image.v.z = vi[2];
    if constexpr (std::is_invocable_v<Visit, const Particle101<Real>&, const Real*, Real, int>) {
      visit(image, static_cast<const Real*>(s), r, mask);
    } else {
      visit(image, s, r);
    }
  }
}

// The images within reach of every candidate of the set around the
// particle: the candidate's position first, its status and values only when
// one of its images is near.
template <class Real, int Dim, class Accept, class Visit>
KESTROM_HD inline void for_each_candidate_image(const Particle101<Real>& me,
                                                const SPHParamsBlock<Real>& p,
                                                const Set101<Real>& set, Accept&& accept,
                                                Visit&& visit) {
  const MirrorFaces<Real> faces = mirror_faces(me.x, p);
  for_each_candidate(me.x.x, me.x.y, me.x.z, p, set, [&](uint32_t j) {
    const uint32_t near = images_in_reach<Real, Dim>(me, faces, set.positions[j]);
    if (near == 0 || !accept(j)) return;
    for_each_image<Real, Dim>(
        me, faces, particle_at(set, j),
        [&](const Particle101<Real>& image, const Real* s, Real r, int mask) {
          visit(j, image, s, r, mask);
        },
        near);
  });
}

// The neighbours of each sorted place that the density sums found, kept
// for the acceleration sums of the same step (same positions, grid and
// statuses): `capacity` sorted indices per place, in the order of the
// scan, and their count, kNotKept where they did not fit (that place scans
// again). For the images the list holds the candidates with an image near.
struct KeptNeighbours {
  uint32_t* entries;
  uint32_t* counts;
  uint32_t capacity;
};
inline constexpr uint32_t kNotKept = 0xFFFFFFFFu;

// Appends j to the list of place i while it fits.
KESTROM_HD inline void keep_neighbour(const KeptNeighbours* kept, uint32_t i, uint32_t j,
                                      uint32_t& held) {
  if (kept == nullptr || held == kNotKept) return;
  if (held == kept->capacity) {
    held = kNotKept;
    return;
  }
  kept->entries[uint64_t{kept->capacity} * i + held++] = j;
}

// The kept neighbours of place i (plain or, for the images, candidates),
// visited in their order with the separation and distance the scan found;
// false when place i has no kept list.
template <class Real, int Dim, bool Images, class Visit>
KESTROM_HD inline bool for_each_kept(uint32_t i, const Particle101<Real>& me,
                                     const SPHParamsBlock<Real>& p, const Set101<Real>& set,
                                     const KeptNeighbours* kept, Visit&& visit) {
  if (kept == nullptr) return false;
  const uint32_t count = kept->counts[i];
  if (count == kNotKept) return false;
  const uint32_t* list = kept->entries + uint64_t{kept->capacity} * i;
  if constexpr (Images) {
    const MirrorFaces<Real> faces = mirror_faces(me.x, p);
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t j = list[k];
      for_each_image<Real, Dim>(
          me, faces, particle_at(set, j),
          [&](const Particle101<Real>& image, const Real* s, Real r) { visit(image, s, r); },
          images_in_reach<Real, Dim>(me, faces, set.positions[j]));
    }
  } else {
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t j = list[k];
      const Real4<Real> q = set.positions[j];
      const Real s[3] = {me.x.x - q.x, me.x.y - q.y, me.x.z - q.z};
      const Real r = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
      visit(particle_at(set, j), static_cast<const Real*>(s), r);
    }
  }
  return true;
}

// Density rate of sorted place i: overwritten (main set) or added (images).
template <class Real, int Dim, bool Images>
KESTROM_HD inline void density_body(uint32_t i, const Set101<Real>& set,
                                    const SPHParamsBlock<Real>& p, Real* rates,
                                    const KeptNeighbours* kept = nullptr) {
  const uint32_t own = set.index[i];
  if (set.status[own] != 0) return;
  const Particle101<Real> me = particle_at(set, i);
  Real sum = Real(0);
  uint32_t held = 0;
  if constexpr (Images) {
    uint32_t last = kNotKept;
    for_each_candidate_image<Real, Dim>(
        me, p, set, [&](uint32_t j) { return set.status[set.index[j]] != f101::kEroded; },
        [&](uint32_t j, const Particle101<Real>& image, const Real* s, Real r, int) {
          if (j != last) keep_neighbour(kept, i, j, held);
          last = j;
          sum += density_term<Real, Dim>(me, image, s, r);
        });
    rates[own] += sum;
  } else {
    for_each_pair(i, me, p, set, [&](uint32_t j, const Real* s, Real r) {
      keep_neighbour(kept, i, j, held);
      sum += density_term<Real, Dim>(me, particle_at(set, j), s, r);
    });
    rates[own] = sum;
  }
  if (kept != nullptr) kept->counts[i] = held;
}

// The four outputs of the acceleration sums.
template <class Real>
struct Acceleration101Out {
  Real4<Real>* rates;  // (m a, 0)
  Real* energyRates;
  Real* dissipated;  // m d dt
  Real4<Real>* xsph;
};

template <class Real, int Dim, bool Images>
KESTROM_HD inline void acceleration_body(uint32_t i, const Set101<Real>& set,
                                         const SPHParamsBlock<Real>& p, Real dt,
                                         const Acceleration101Out<Real>& out,
                                         const KeptNeighbours* kept = nullptr) {
  const uint32_t own = set.index[i];
  if (set.status[own] != 0) return;
  const Particle101<Real> me = particle_at(set, i);
  AccelerationSums<Real> sum;
  const Real viscosity = p.viscosity, ratio = p.smoothing_ratio;
  if (for_each_kept<Real, Dim, Images>(
          i, me, p, set, kept, [&](const Particle101<Real>& j, const Real* s, Real r) {
            acceleration_term<Real, Dim>(sum, me, j, s, r, viscosity, ratio);
          })) {
    // The density sums' list of the step.
  } else if constexpr (Images) {
    for_each_candidate_image<Real, Dim>(
        me, p, set, [&](uint32_t j) { return set.status[set.index[j]] != f101::kEroded; },
        [&](uint32_t, const Particle101<Real>& image, const Real* s, Real r, int) {
          acceleration_term<Real, Dim>(sum, me, image, s, r, viscosity, ratio);
        });
  } else {
    for_each_pair(i, me, p, set, [&](uint32_t j, const Real* s, Real r) {
      acceleration_term<Real, Dim>(sum, me, particle_at(set, j), s, r, viscosity, ratio);
    });
  }
  const Real m = me.v.w;
  const Real4<Real> force{m * sum.a[0], m * sum.a[1], m * sum.a[2], Real(0)};
  const Real4<Real> xsph{sum.xsph[0], sum.xsph[1], sum.xsph[2], Real(0)};
  const Real dissipated = m * sum.dissipation * dt;
  if constexpr (Images) {
    Real4<Real>& r = out.rates[own];
    r.x += force.x, r.y += force.y, r.z += force.z;
    out.energyRates[own] += sum.energy;
    out.dissipated[own] += dissipated;
    Real4<Real>& s = out.xsph[own];
    s.x += xsph.x, s.y += xsph.y, s.z += xsph.z;
  } else {
    out.rates[own] = force;
    out.energyRates[own] = sum.energy;
    out.dissipated[own] = dissipated;
    out.xsph[own] = xsph;
  }
}

}  // namespace vesk
