// Per-thread work of the particle kernels that move the particles: the
// two-body collision of mutual gas partners (the impulse is the CPU
// particle step's pair_impulse), the coordinate update with the speed
// limits and the six faces of the domain box, and the momentum of every
// particle. Shared by the device kernels and the host device.
#pragma once

#include <math.h>

#include <cstdint>

#include "device/qualifiers.h"
#include "device/runtime.h"
#include "gpu/kernel_particles.h"
#include "gpu/particle_kernel_bodies.h"
#include "particles/domain/particle_collide.h"

namespace particles {

inline constexpr uint32_t kVelocityBlock = 288;
inline constexpr uint32_t kCoordinateBlock = 320;
inline constexpr uint32_t kMomentumBlock = 256;

// Per-particle arrays of the velocity kernels.
struct VelArrays {
  uint32_t* reflected;
  const uint32_t* state;
  uint32_t* collided;
  const int32_t* list;
  const int32_t* partner;
  const float* mass;
  float4* workPos;        // output
  float4* workVel;        // output
  const float4* force;    // external force
  const float4* flowVel;  // per gas particle
};

// Afterburning values per gas particle.
struct GasArrays {
  float* reactant;
  float* oxygen;
  const float* relrate;
  const float* threshold;
};

// Energies: continuum and soil arrays from the first soil particle, SPH
// arrays from the first SPH particle, gas arrays from 0.
struct EnergyArrays {
  float* contElastic;
  float* contDamping;
  float* soilFriction;
  float* sphEnergyA;
  float* sphEnergyB;
  const float* eint;  // input
  float* eintNew;     // output
  float* gasKinetic;
  float* contKinetic;
  const float* xi;
};

// The collision of gas particle i with its partner when the pair is mutual
// and neither was reflected: the impulse at the contact points, the new
// velocity v + (F dt_a - n J) / m and the work position put back by the
// impact time along it, and, for an HE particle meeting air with the
// air-and-HE flag set, the afterburning energy taken from the reactant and
// the partner's oxygen (both held at 0 or above). Without a collision the
// velocity kernel's results stand.
KESTROM_HD inline void vel_gas_body(const ParticlesParams& P, uint64_t i, const VelArrays& V,
                                    const GasArrays& G, const EnergyArrays& E,
                                    const float4* coordinates, const float4* velocities,
                                    float dtA, int32_t airHe) {
  if (V.state[i] != 0u) {
    E.eintNew[i] = E.eint[i];
    return;
  }
  if (V.reflected[i] != 0u || !is_gas(kind_of(P, i))) return;
  const int32_t jp = V.partner[i];
  if (jp < 0) return;
  const uint64_t j = static_cast<uint64_t>(jp);
  if (!is_gas(kind_of(P, j)) || V.reflected[j] != 0u || V.partner[j] != static_cast<int32_t>(i))
    return;
  const float4 xi4 = coordinates[i], xj4 = coordinates[j];
  const float4 vi4 = velocities[i], vj4 = velocities[j];
  const float xi[3] = {xi4.x, xi4.y, xi4.z}, xj[3] = {xj4.x, xj4.y, xj4.z};
  const float vi[3] = {vi4.x, vi4.y, vi4.z}, vj[3] = {vj4.x, vj4.y, vj4.z};
  float d2 = 0.0f, dw = 0.0f, w2 = 0.0f;
  for (int a = 0; a < 3; ++a) {
    const float d = xj[a] - xi[a], w = vj[a] - vi[a];
    d2 += d * d;
    dw += d * w;
    w2 += w * w;
  }
  const float t = impact_time(sqrtf(d2), gas_pair_radius(P, i, xi4.w, j, xj4.w), dw, w2);
  if (t < 0.0f) return;
  float pi[3], pj[3];
  for (int a = 0; a < 3; ++a) {
    pi[a] = xi[a] + t * vi[a];
    pj[a] = xj[a] + t * vj[a];
  }
  // Both threads of the pair evaluate the impulse with the lower index
  // first, as the CPU step does, so that both see the same impulse.
  const bool first = i < j;
  const float4 u = V.flowVel[first ? i : j];
  const float vr[3] = {u.x, u.y, u.z};
  const float mi = vi4.w, mj = vj4.w;
  pdomain::PairImpulse r;
  if (first) {
    pdomain::pair_impulse(pi, pj, vi, vj, vr, mi, mj, E.eint[i], E.eint[j], E.xi[i], E.xi[j], r);
  } else {
    pdomain::pair_impulse(pj, pi, vj, vi, vr, mj, mi, E.eint[j], E.eint[i], E.xi[j], E.xi[i], r);
  }
  if (r.flag == 0) return;
  // The normal seen from particle i and its new internal energy.
  const float sign = first ? 1.0f : -1.0f;
  const float eiNew = first ? r.ei : r.ej;
  float burn = 0.0f;
  if (airHe != 0 && kind_of(P, i) == 2 && kind_of(P, j) == 1) {
    const float oxygen = G.oxygen[i];
    if (E.eint[i] > G.threshold[i] && oxygen > 0.0f) {
      burn = G.relrate[i] * fminf(G.reactant[i], G.oxygen[j] / oxygen);
      G.reactant[i] = fmaxf(0.0f, G.reactant[i] - burn);
      G.oxygen[j] = fmaxf(0.0f, G.oxygen[j] - burn * oxygen);
    }
  }
  const float4 f = V.force[i];
  const float F[3] = {f.x, f.y, f.z};
  float v[3], v2 = 0.0f;
  for (int a = 0; a < 3; ++a) {
    v[a] = vi[a] + (F[a] * dtA - sign * r.n[a] * r.impulse) / mi;
    v2 += v[a] * v[a];
  }
  V.workVel[i] = float4{v[0], v[1], v[2], mi};
  V.workPos[i] = float4{pi[0] - t * v[0], pi[1] - t * v[1], pi[2] - t * v[2], xi4.w};
  V.collided[i] = 1u;
  E.gasKinetic[i] = 0.5f * mi * v2;
  E.eintNew[i] = eiNew + burn;
}

// Per-soil-particle constants (used when the soil is not uniform).
struct SoilArrays {
  const float* stiffness;
  const float* cap;
  const float* friction;
  const float* damping;
};

// Kind masks of the velocity kernel: gas, soil and SPH present.
inline constexpr int kMaskGas = 1;
inline constexpr int kMaskSoil = 2;
inline constexpr int kMaskSph = 4;

KESTROM_HD inline int velocity_mask(const ParticlesParams& P) {
  return (P.numAir + P.numHe > 0 ? kMaskGas : 0) | (P.numSoil > 0 ? kMaskSoil : 0) |
         (P.numSph > 0 ? kMaskSph : 0);
}

// Contact radius of a pair: the sum of the radii for two gas or two
// continuum particles, r_c + min(r_c / 2, 3 r_g) for gas meeting continuum.
KESTROM_HD inline float contact_radius(bool gasI, float ri, bool gasJ, float rj) {
  if (gasI == gasJ) return ri + rj;
  const float rc = gasI ? rj : ri, rg = gasI ? ri : rj;
  return rc + fminf(0.5f * rc, 3.0f * rg);
}

// Soil contact of soil particle i with its listed soil neighbours: the
// spring, damper and capped friction force on i, and the step's elastic,
// damping and friction energies of i.
template <int Uniform>
KESTROM_HD inline void soil_contact(const ParticlesParams& P, uint64_t i, uint64_t n,
                                    int32_t width, const int32_t* list,
                                    const float4* coordinates, const float4* velocities,
                                    const SoilArrays& S, float dtB, float* force, float& elastic,
                                    float& damping, float& friction) {
  const float4 xi = coordinates[i], vi = velocities[i];
  const uint64_t si = i - P.start.soil;
  for (int32_t k = 0; k < width; ++k) {
    const int32_t jp = list[static_cast<uint64_t>(k) * n + i];
    if (jp < 0) break;
    const uint64_t j = static_cast<uint64_t>(jp);
    if (kind_of(P, j) != 3) continue;
    const float4 xj = coordinates[j], vj = velocities[j];
    const float dx = xj.x - xi.x, dy = xj.y - xi.y, dz = xj.z - xi.z;
    const float d = sqrtf(dx * dx + dy * dy + dz * dz);
    if (!(d > 0.0f)) continue;
    const float nrm[3] = {dx / d, dy / d, dz / d};
    const float w[3] = {vj.x - vi.x, vj.y - vi.y, vj.z - vi.z};
    float ks, mu, c, cf;
    if constexpr (Uniform == 1) {
      ks = P.soilStiffness;
      mu = P.soilFriction;
      c = P.soilDamping;
      cf = P.soilCap;
    } else {
      const uint64_t sj = j - P.start.soil;
      ks = fminf(S.stiffness[si], S.stiffness[sj]);
      mu = fminf(S.friction[si], S.friction[sj]);
      c = S.damping[sj];
      cf = S.cap[si];
    }
    const float overlap = xi.w + xj.w - d;
    const float sw = overlap >= 0.0f ? 1.0f : 0.0f;
    const float fn = ks * sw * overlap;
    const float wn = w[0] * nrm[0] + w[1] * nrm[1] + w[2] * nrm[2];
    float ft = 0.0f, tau[3] = {0.0f, 0.0f, 0.0f}, wtLen = 0.0f;
    if (mu > 0.0f) {
      float wt[3];
      for (int a = 0; a < 3; ++a) wt[a] = w[a] - nrm[a] * wn;
      wtLen = sqrtf(wt[0] * wt[0] + wt[1] * wt[1] + wt[2] * wt[2]);
      for (int a = 0; a < 3; ++a) tau[a] = wtLen > 0.0f ? wt[a] / wtLen : wt[a];
      const float ff = mu * fminf(fn, cf * ks * sw * (xi.w + xj.w));
      const float limiter = fminf(1.0f, 0.2f * wtLen / (2.0f * ff * dtB / fminf(vi.w, vj.w)));
      ft = ff * limiter;
      friction += 0.5f * ft * dtB * (wtLen - 0.5f * ft * dtB * (1.0f / vi.w + 1.0f / vj.w));
    }
    for (int a = 0; a < 3; ++a) force[a] += -nrm[a] * fn + nrm[a] * c * wn + tau[a] * ft;
    elastic += 0.25f * overlap * fn;
    damping += 0.5f * c * wn * wn * dtB;
  }
}

// SPH arrays of the velocity kernel, indexed from the first SPH particle:
// reference pressure, density, pressure, history (17 rows of N_SPH, value k
// of particle s at (k - 1) N_SPH + s), the force accumulator read here and
// the output whose fourth component receives the neighbour-weight sum.
struct SphArrays {
  const float* pressure0;
  const float* density;
  const float* pressure;
  float* history;
  const float4* accumulator;
  float4* output;
};

// History value k (1-based) of SPH particle s.
KESTROM_HD inline float& sph_history(const SphArrays& H, uint64_t ns, uint64_t s, int k) {
  return H.history[static_cast<uint64_t>(k - 1) * ns + s];
}

// Slope of the cubic spline of support h at distance r (never positive).
KESTROM_HD inline float spline_slope(float r, float h) {
  const float q = r / h;
  const float c = 48.0f / (3.14159265358979f * h * h * h * h);
  return q < 0.5f ? c * (3.0f * q * q - 2.0f * q) : -c * (1.0f - q) * (1.0f - q);
}

// Elastic energy V0 sigma_vm^2 / (6 G) of SPH particle s from its six stress
// values (xx, yy, zz, xy, yz, zx, rows of N_SPH); 0 without a stress array.
KESTROM_HD inline float sph_elastic_energy(const float* stress, uint64_t ns, uint64_t s,
                                           float volume, float shear) {
  if (stress == nullptr || !(shear > 0.0f)) return 0.0f;
  float t[6];
  for (int k = 0; k < 6; ++k) t[k] = stress[static_cast<uint64_t>(k) * ns + s];
  const float vm2 = 1.5f * (t[0] * t[0] + t[1] * t[1] + t[2] * t[2]) +
                    3.0f * (t[3] * t[3] + t[4] * t[4] + t[5] * t[5]);
  return volume * vm2 / (6.0f * shear);
}

// Density of SPH particle s (SPH-local) in the pair terms: its own SPH
// density of the step, or the sub part's table value where the density
// array is absent or holds no positive value.
KESTROM_HD inline float sph_pair_density(const SphArrays& H, uint64_t s,
                                         const ParticlesSphPart& part) {
  const float rho = H.density != nullptr ? H.density[s] : 0.0f;
  return rho > 0.0f ? rho : part.tableDensity;
}

// The SPH pair forces on SPH particle i from its listed SPH neighbours: the
// viscous, pressure and stress terms summed into `pair` (the force on i is
// minus that sum), the damping energy, the pressure smoothing into history
// value 12 of i and the neighbour-weight sum (starting at 1). The terms take
// each particle's own SPH density: the table value would misstate the wave
// speed and pressures of a sub part whose density differs from it.
KESTROM_HD inline void sph_forces(const ParticlesParams& P, uint64_t i, uint64_t n, int32_t width,
                                  const int32_t* list, const float4* coordinates,
                                  const float4* velocities, const SphArrays& H, const float* stress,
                                  float dtB, float* pair, float& damping, float& weight) {
  const uint64_t ns = P.numSph, si = i - P.start.sph;
  const ParticlesSphPart& a = P.sph[sph_part_of(P, i)];
  const float4 xi = coordinates[i], vi = velocities[i];
  const float pi = H.pressure[si], rhoI = sph_pair_density(H, si, a);
  const bool elasticI = a.shear > 0.0f;
  const float openI = elasticI ? sph_history(H, ns, si, 3) : 0.0f;
  const float sepI = sph_history(H, ns, si, 14), gapI = sph_history(H, ns, si, 17);
  float smooth = 0.0f;
  weight = 1.0f;
  for (int32_t k = 0; k < width; ++k) {
    const int32_t jp = list[static_cast<uint64_t>(k) * n + i];
    if (jp < 0) break;
    const uint64_t j = static_cast<uint64_t>(jp);
    if (kind_of(P, j) != 4) continue;
    const uint64_t sj = j - P.start.sph;
    const ParticlesSphPart& b = P.sph[sph_part_of(P, j)];
    const float4 xj = coordinates[j], vj = velocities[j];
    const float d[3] = {xj.x - xi.x, xj.y - xi.y, xj.z - xi.z};
    const float r = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(r > 0.0f)) continue;
    const float inv = 1.0f / fmaxf(r, 1e-20f);
    const float nh[3] = {d[0] * inv, d[1] * inv, d[2] * inv};
    const float h = fminf(a.h, b.h);
    const float slope = spline_slope(r, h);
    const float A = vi.w * vj.w * slope;
    float vn = (vj.x - vi.x) * nh[0] + (vj.y - vi.y) * nh[1] + (vj.z - vi.z) * nh[2];
    const bool elasticJ = b.shear > 0.0f;
    const float openJ = elasticJ ? sph_history(H, ns, sj, 3) : 0.0f;
    if (openI == 1.0f || openJ == 1.0f) vn = fminf(0.0f, vn);
    const float rhoJ = sph_pair_density(H, sj, b), pj = H.pressure[sj];
    float V = 0.05f * fminf(a.speed, b.speed) * vn / (rhoI + rhoJ) * A;
    float Pt = -A * (pi / (rhoI * rhoI) + pj / (rhoJ * rhoJ));
    const bool separated =
        a.material != b.material && (sepI == 1.0f || sph_history(H, ns, sj, 14) == 1.0f);
    if (separated) {
      const float gap = fmaxf(gapI, sph_history(H, ns, sj, 17));
      Pt = 0.2f * fmaxf(0.0f, 0.75f * h - r - gap) * fminf(vi.w, vj.w) / (dtB * dtB);
      V = fmaxf(0.0f, V);
    }
    float S[3] = {0.0f, 0.0f, 0.0f};
    const bool fluid = a.fluid > 0.0f || b.fluid > 0.0f;
    if (stress != nullptr && (fluid || ((elasticI || elasticJ) && !separated))) {
      float s[6];
      for (int c = 0; c < 6; ++c)
        s[c] = 0.5f * (stress[static_cast<uint64_t>(c) * ns + si] +
                       stress[static_cast<uint64_t>(c) * ns + sj]);
      const float g[3] = {nh[0] * slope, nh[1] * slope, nh[2] * slope};
      const float rho = fmaxf(rhoI, rhoJ);
      const float scale = 2.0f * vi.w * vj.w / (rho * rho);
      S[0] = scale * (s[0] * g[0] + s[3] * g[1] + s[5] * g[2]);
      S[1] = scale * (s[3] * g[0] + s[1] * g[1] + s[4] * g[2]);
      S[2] = scale * (s[5] * g[0] + s[4] * g[1] + s[2] * g[2]);
    }
    for (int c = 0; c < 3; ++c) pair[c] += nh[c] * (V + Pt) + S[c];
    damping -= 0.5f * dtB * V * vn;
    if (r < h) {
      const float share = (h - r) / h;
      const float diff = fabsf(pi - pj), scale = fmaxf(diff, fabsf(pi + pj));
      const float phi = scale > 0.0f ? 0.01f * fmaxf(0.0f, diff / scale - 0.1f) : 0.0f;
      smooth += (pj - pi) * share * phi;
      weight += share;
    }
  }
  sph_history(H, ns, si, 12) += smooth;
}

// Velocity of particle i from its external force, the impulse of a mutual
// partner of another kind (domains of at least two of gas, soil and SPH;
// gas pairs are left to vel_gas_body), the soil contact and the SPH forces;
// then its energies. Afterburning is applied only together with a
// collision, the reactant and oxygen kept at 0 or above. Mask: gas 1, soil
// 2, SPH 4; Uniform 1 takes the soil constants from the parameter block.
template <int Mask, int Uniform>
KESTROM_HD inline void vel_mix_body(const ParticlesParams& P, uint64_t i, uint64_t n, int32_t width,
                                    const VelArrays& V, const GasArrays& G, const SoilArrays& S,
                                    const SphArrays& H, const EnergyArrays& E,
                                    const float4* coordinates, const float4* velocities,
                                    const float* stress, float dtA, float dtB, int32_t airHe) {
  if (V.state[i] != 0u) {
    E.eintNew[i] = E.eint[i];
    return;
  }
  const int32_t kind = kind_of(P, i);
  const bool gas = is_gas(kind);
  const float4 f4 = V.force[i], x4 = coordinates[i], v4 = velocities[i];
  float F[3] = {f4.x, f4.y, f4.z};
  const float vi[3] = {v4.x, v4.y, v4.z};
  float eNew = E.eint[i], burn = 0.0f;
  bool impulse = false;
  float pi[3] = {x4.x, x4.y, x4.z}, tHit = 0.0f;
  constexpr bool mixed = (Mask & (Mask - 1)) != 0;
  if constexpr (mixed) {
    const int32_t jp = V.partner[i];
    const uint64_t j = static_cast<uint64_t>(jp);
    if (jp >= 0 && kind_of(P, j) != kind && V.partner[j] == static_cast<int32_t>(i)) {
      const int32_t kindJ = kind_of(P, j);
      const bool gasJ = is_gas(kindJ);
      const float4 xj4 = coordinates[j], vj4 = velocities[j];
      const float xj[3] = {xj4.x, xj4.y, xj4.z}, vj[3] = {vj4.x, vj4.y, vj4.z};
      float d2 = 0.0f, dw = 0.0f, w2 = 0.0f;
      for (int a = 0; a < 3; ++a) {
        const float d = xj[a] - pi[a], w = vj[a] - vi[a];
        d2 += d * d;
        dw += d * w;
        w2 += w * w;
      }
      const float radius = gas && gasJ ? gas_pair_radius(P, i, x4.w, j, xj4.w)
                                        : contact_radius(gas, x4.w, gasJ, xj4.w);
      const float t = impact_time(sqrtf(d2), radius, dw, w2);
      if (t >= 0.0f) {
        float ci[3], cj[3];
        for (int a = 0; a < 3; ++a) {
          ci[a] = pi[a] + t * vi[a];
          cj[a] = xj[a] + t * vj[a];
        }
        const bool first = i < j;
        float vr[3] = {0.0f, 0.0f, 0.0f};
        if (gas || gasJ) {
          const float4 u = V.flowVel[first ? i : j];
          vr[0] = u.x;
          vr[1] = u.y;
          vr[2] = u.z;
        }
        const float mi = kind == 4 ? 4.0f * v4.w : v4.w;
        const float mj = kindJ == 4 ? 4.0f * vj4.w : vj4.w;
        pdomain::PairImpulse r;
        if (first) {
          pdomain::pair_impulse(ci, cj, vi, vj, vr, mi, mj, E.eint[i], E.eint[j], E.xi[i],
                                E.xi[j], r);
        } else {
          pdomain::pair_impulse(cj, ci, vj, vi, vr, mj, mi, E.eint[j], E.eint[i], E.xi[j],
                                E.xi[i], r);
        }
        if (r.flag == 1) {
          impulse = true;
          tHit = t;
          const float sign = first ? 1.0f : -1.0f;
          if (kind != 4)
            for (int a = 0; a < 3; ++a) F[a] -= sign * r.n[a] * r.impulse / dtA;
          for (int a = 0; a < 3; ++a) pi[a] = ci[a];
          eNew = first ? r.ei : r.ej;
          if (airHe != 0 && kind == 2 && kindJ == 1) {
            const float oxygen = G.oxygen[i];
            if (E.eint[i] > G.threshold[i] && oxygen > 0.0f) {
              burn = G.relrate[i] * fminf(G.reactant[i], G.oxygen[j] / oxygen);
              G.reactant[i] = fmaxf(0.0f, G.reactant[i] - burn);
              G.oxygen[j] = fmaxf(0.0f, G.oxygen[j] - burn * oxygen);
            }
          }
        }
      }
    }
  }
  float elastic = 0.0f, damping = 0.0f, friction = 0.0f;
  float sphA = 0.0f, sphB = 0.0f;
  if constexpr ((Mask & kMaskSoil) != 0) {
    if (kind == 3) {
      float pair[3] = {0.0f, 0.0f, 0.0f};
      soil_contact<Uniform>(P, i, n, width, V.list, coordinates, velocities, S, dtB, pair,
                            elastic, damping, friction);
      for (int a = 0; a < 3; ++a) F[a] += pair[a];
    }
  }
  if constexpr ((Mask & kMaskSph) != 0) {
    if (kind == 4) {
      const uint64_t si = i - P.start.sph;
      const ParticlesSphPart& part = P.sph[sph_part_of(P, i)];
      const float volume = v4.w / part.density;
      elastic = sph_elastic_energy(stress, P.numSph, si, volume, part.shear);
      sphA = volume * sph_history(H, P.numSph, si, 11);
      sphB = volume * sph_history(H, P.numSph, si, 15);
      float pair[3] = {0.0f, 0.0f, 0.0f}, weight = 1.0f;
      sph_forces(P, i, n, width, V.list, coordinates, velocities, H, stress, dtB, pair, damping,
                 weight);
      const float4 acc = H.accumulator[si];
      F[0] -= pair[0] + acc.x;
      F[1] -= pair[1] + acc.y;
      F[2] -= pair[2] + acc.z;
      H.output[si] = float4{0.0f, 0.0f, 0.0f, weight};
    }
  }
  const float m = V.mass[i];
  float v[3], v2 = 0.0f;
  for (int a = 0; a < 3; ++a) {
    v[a] = vi[a] + dtA * F[a] / m;
    v2 += v[a] * v[a];
  }
  V.workVel[i] = float4{v[0], v[1], v[2], v4.w};
  if (impulse) {
    V.workPos[i] = float4{pi[0] - tHit * v[0], pi[1] - tHit * v[1], pi[2] - tHit * v[2], x4.w};
    V.collided[i] = 1u;
    V.reflected[i] = 1u;
  } else {
    V.workPos[i] = x4;
  }
  const float kinetic = 0.5f * v4.w * v2;
  if (gas) {
    E.gasKinetic[i] = kinetic;
    E.eintNew[i] = eNew + burn;
    return;
  }
  const uint64_t c = i - P.start.soil;
  E.contKinetic[c] = kinetic;
  E.contElastic[c] = elastic;
  E.contDamping[c] = damping;
  if (kind == 3) E.soilFriction[c] = friction;
  if (kind == 4) {
    E.sphEnergyA[i - P.start.sph] = sphA;
    E.sphEnergyB[i - P.start.sph] = sphB;
  }
  E.eintNew[i] = E.eint[i];
}

// One axis of the box faces: a position beyond the face of a reflecting
// mode is mirrored (in 64-bit arithmetic) with the velocity component
// negated, or, for an SPH particle, put on the face with the component 0;
// beyond a face of another mode, or once the particle leaves, it is marked
// as leaving.
KESTROM_HD inline void apply_faces(float& x, float& v, float lo, float hi, int32_t modeLo,
                                   int32_t modeHi, bool sph, bool& leaving) {
  for (int side = 0; side < 2; ++side) {
    const float face = side == 0 ? lo : hi;
    const bool beyond = side == 0 ? x < face : x > face;
    if (!beyond) continue;
    if ((side == 0 ? modeLo : modeHi) != 1 || leaving) {
      leaving = true;
      continue;
    }
    if (sph) {
      x = face;
      v = 0.0f;
    } else {
      x = static_cast<float>(2.0 * static_cast<double>(face) - static_cast<double>(x));
      v = -v;
    }
  }
}

KESTROM_HD inline void update_coord_body(const ParticlesParams& P, uint64_t i, uint32_t* state,
                                         float4* positions, float4* velocities, float* speed,
                                         float dt, float limitContinuum, float limitGas) {
  if (state[i] != 0u) return;
  float4 x = positions[i], v = velocities[i];
  const int32_t kind = kind_of(P, i);
  const float limit = is_gas(kind) ? limitGas : limitContinuum;
  const float s = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
  speed[i] = s;
  if (s > limit) {
    const float scale = limit / s;
    v.x *= scale;
    v.y *= scale;
    v.z *= scale;
    speed[i] = limit;
  }
  x.x += v.x * dt;
  x.y += v.y * dt;
  x.z += v.z * dt;
  bool leaving = false;
  const bool sph = kind == 4;
  apply_faces(x.x, v.x, P.domainMin.x, P.domainMax.x, P.faceModes[0], P.faceModes[3], sph,
              leaving);
  apply_faces(x.y, v.y, P.domainMin.y, P.domainMax.y, P.faceModes[1], P.faceModes[4], sph,
              leaving);
  apply_faces(x.z, v.z, P.domainMin.z, P.domainMax.z, P.faceModes[2], P.faceModes[5], sph,
              leaving);
  positions[i] = x;
  velocities[i] = v;
  state[i] = leaving ? 1u : 0u;
}

// Every particle's momentum, as the CPU path sums it: a particle out of play
// keeps the velocity it left with, so the momentum that left through the
// open faces stays in the rows (slots never filled carry no velocity).
KESTROM_HD inline void energy_momentum_body(uint64_t i, const uint32_t* state,
                                            const float4* velocities, float4* momentum) {
  (void)state;
  const float4 v = velocities[i];
  momentum[i] = float4{v.w * v.x, v.w * v.y, v.w * v.z, 0.0f};
}

}  // namespace particles
