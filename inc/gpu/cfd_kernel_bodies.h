// Per-cell work of the GPU gas kernels (cuda_src/kernel_cfd), shared by the
// device and the host device. Each body takes the grid and gas records, the
// cell's indices and its arrays, and writes only its own cell's entries
// (the trapped-gas body also the face slots of its own cell). Cell data are
// single precision; the steps written with double are evaluated in double
// and rounded when stored.
#pragma once

#include <math.h>

#include <cstdint>

#include "device/qualifiers.h"
#include "device/runtime.h"
#include "gpu/kernel_cfd.h"

namespace cfd {

// ---- Cells, faces and neighbours -------------------------------------------------------

// A cell: its indices, its number and its six clamped face neighbours in
// the face order x-, x+, y-, y+, z-, z+.
struct CellAt {
  uint32_t idx[3];
  uint64_t c;
  uint64_t nb[6];
};

KESTROM_HD inline uint32_t count_of(const CFDGridParams& g, int a) {
  return a == 0 ? g.nx : a == 1 ? g.ny : g.nz;
}
KESTROM_HD inline float size_of(const CFDGridParams& g, int a) {
  return a == 0 ? g.dx : a == 1 ? g.dy : g.dz;
}
KESTROM_HD inline float volume_of(const CFDGridParams& g) {
  return g.dx * g.dy * g.dz;
}
KESTROM_HD inline float smallest_size(const CFDGridParams& g) {
  const float a = g.dx < g.dy ? g.dx : g.dy;
  return a < g.dz ? a : g.dz;
}
KESTROM_HD inline float largest_size(const CFDGridParams& g) {
  const float a = g.dx > g.dy ? g.dx : g.dy;
  return a > g.dz ? a : g.dz;
}
// Area of the faces normal to axis a.
KESTROM_HD inline float face_area(const CFDGridParams& g, int a) {
  return a == 0 ? g.dy * g.dz : a == 1 ? g.dz * g.dx : g.dx * g.dy;
}

KESTROM_HD inline CellAt cell_at(const CFDGridParams& g, uint32_t i, uint32_t j, uint32_t k) {
  CellAt at;
  at.idx[0] = i, at.idx[1] = j, at.idx[2] = k;
  const uint64_t nx = g.nx, layer = uint64_t{g.nx} * g.ny;
  at.c = (uint64_t{k} * g.ny + j) * nx + i;
  at.nb[0] = i > 0 ? at.c - 1 : at.c;
  at.nb[1] = i + 1 < g.nx ? at.c + 1 : at.c;
  at.nb[2] = j > 0 ? at.c - nx : at.c;
  at.nb[3] = j + 1 < g.ny ? at.c + nx : at.c;
  at.nb[4] = k > 0 ? at.c - layer : at.c;
  at.nb[5] = k + 1 < g.nz ? at.c + layer : at.c;
  return at;
}

// Whether face m of the cell lies on the domain boundary.
KESTROM_HD inline bool on_boundary(const CFDGridParams& g, const CellAt& at, int m) {
  const int a = m / 2;
  return (m % 2 == 0) ? at.idx[a] == 0 : at.idx[a] + 1 == count_of(g, a);
}
// The boundary code of face m when it lies on the domain boundary, else -1.
KESTROM_HD inline int32_t boundary_code(const CFDGridParams& g, const CellAt& at, int m) {
  if (!on_boundary(g, at, m)) return -1;
  const int a = m / 2;
  return g.bc[(m % 2) * 3 + a];
}

KESTROM_HD inline float component(const float4& v, int a) {
  return a == 0 ? v.x : a == 1 ? v.y : v.z;
}
KESTROM_HD inline void set_component(float4& v, int a, float value) {
  if (a == 0)
    v.x = value;
  else if (a == 1)
    v.y = value;
  else
    v.z = value;
}
KESTROM_HD inline float squared(const float4& v) {
  return v.x * v.x + v.y * v.y + v.z * v.z;
}
KESTROM_HD inline float lesser(float a, float b) {
  return b < a ? b : a;
}
KESTROM_HD inline float greater(float a, float b) {
  return a < b ? b : a;
}
// min with the upper bound, then max with the lower bound.
KESTROM_HD inline float clamp_to(float v, float lo, float hi) {
  return greater(lesser(v, hi), lo);
}
// A limiter factor: 0.1 to 5, and 5 for a quotient that is not a number.
KESTROM_HD inline float factor_clamp(float q) {
  if (q != q) return 5.0f;
  return clamp_to(q, 0.1f, 5.0f);
}

// The gas density that stands for an empty cell, and the floors.
KESTROM_HD inline float vacuum_density(const CFDGasParams& gas) {
  return 1e-6f * gas.rho0 / 1.3f;
}

// ---- Face keys -------------------------------------------------------------------------

KESTROM_HD inline void key_index_body(const CFDGridParams& g, const CellAt& at, uint32_t* keys,
                                      uint32_t* slots) {
  const uint64_t n = g.n;
  for (int m = 0; m < 6; ++m) {
    keys[at.c + m * n] = static_cast<uint32_t>(at.nb[m]);
    slots[at.c + m * n] = static_cast<uint32_t>(at.c + m * n);
  }
}

// ---- Flux factors ----------------------------------------------------------------------

KESTROM_HD inline void flux_sf_body(const CFDGridParams& g, const CellAt& at, const float* density,
                                    float* sf, const int32_t* block) {
  const uint64_t n = g.n, c = at.c;
  if (block[c] == 2) {
    for (int m = 0; m < 6; ++m) sf[c + m * n] = 0.0f;
    return;
  }
  const float rc = density[c];
  for (int a = 0; a < 3; ++a) {
    const uint64_t lower = at.nb[2 * a], upper = at.nb[2 * a + 1];
    const float rl = density[lower], rr = density[upper];
    const float lo = lesser(rc, lesser(rl, rr)), hi = greater(rc, greater(rl, rr));
    const float s = 0.25f * (rr - rl);
    sf[c + (2 * a) * n] = block[lower] == 2 ? 0.0f : factor_clamp(clamp_to(rc - s, lo, hi) / rc);
    sf[c + (2 * a + 1) * n] =
        block[upper] == 2 ? 0.0f : factor_clamp(clamp_to(rc + s, lo, hi) / rc);
  }
}

// ---- Velocity --------------------------------------------------------------------------

KESTROM_HD inline void velocity_body(const CFDGridParams& g, const CFDGasParams& gas,
                                     const CellAt& at, const float* density, const float* pressure,
                                     float4* velocity, float* energy, const float* omega,
                                     const float* eta, const int32_t* block, float dt) {
  const uint64_t c = at.c;
  float4 v = velocity[c];
  const float rho = density[c];
  const float speed = sqrtf(squared(v));
  if (block[c] >= 2) {
    energy[c] = static_cast<float>(double(energy[c]) + 0.5 * double(rho) * double(speed) * speed);
    velocity[c] = float4{0.0f, 0.0f, 0.0f, 0.0f};
    return;
  }
  const float w = omega[c];
  if (w == 0.0f) {
    velocity[c] = float4{0.0f, 0.0f, 0.0f, 0.0f};
    return;
  }
  const float z = sqrtf(w * (w + 1.0f) * energy[c] * rho) / 3.0f;
  float4 out = v;
  const float floor = 0.001f * gas.rho0 / 1.3f;
  const bool anisotropic = speed > 0.0f && eta[c] > 0.01f && rho > 10.0f * gas.rho0 &&
                           rho < 0.5f * gas.rhoE;
  double withheld = 0.0;
  for (int a = 0; a < 3; ++a) {
    const float va = component(v, a);
    const uint64_t lower = at.nb[2 * a], upper = at.nb[2 * a + 1];
    if (block[lower] == 2 || block[upper] == 2) {
      energy[c] = static_cast<float>(double(energy[c]) + 0.5 * double(rho) * double(va) * va);
      set_component(out, a, 0.0f);
      continue;
    }
    const bool first = at.idx[a] == 0, last = at.idx[a] + 1 == count_of(g, a);
    const int32_t lowerCode = g.bc[a], upperCode = g.bc[3 + a];
    float pm = first && lowerCode == 0 ? gas.p0 - z * va : pressure[lower];
    if (first && lowerCode == 2) pm = gas.p0;
    float pp = last && upperCode == 0 ? gas.p0 + z * va : pressure[upper];
    if (last && upperCode == 2) pp = gas.p0;
    const float rhoStar =
        greater(greater(rho, 0.01f * (density[lower] + density[upper])), floor);
    float f = 1.0f;
    if (anisotropic) {
      const float r = fabsf(va) / speed;
      if (r != 1.0f) {
        const double r4 = double(r) * r * r * r;
        f = static_cast<float>(0.3 * r4 + 0.7);
      }
    }
    const float full = rhoStar > 0.0f ? (pm - pp) * 0.5f / (rhoStar * size_of(g, a)) : 0.0f;
    const float alpha = full * f;
    float vn = va + alpha * dt;
    // The share of the pressure work the factor keeps from the motion stays
    // in the cell as internal energy.
    if (f != 1.0f) {
      const float vf = va + full * dt;
      withheld += 0.5 * double(rho) * (double(vf) * vf - double(vn) * vn);
    }
    if ((first && lowerCode == 0 && vn > 0.0f) || (last && upperCode == 0 && vn < 0.0f))
      vn = static_cast<float>(0.99 * double(vn));
    set_component(out, a, vn);
  }
  const float magnitude = sqrtf(squared(out));
  if (magnitude != magnitude) {
    out = float4{0.0f, 0.0f, 0.0f, 0.0f};
  } else if (gas.velocityCap > 0.0f && magnitude > gas.velocityCap) {
    const float s = gas.velocityCap / magnitude;
    out.x *= s, out.y *= s, out.z *= s;
  }
  if (withheld != 0.0)
    energy[c] = static_cast<float>(fmax(0.0, double(energy[c]) + withheld));
  out.w = 0.0f;
  velocity[c] = out;
}

// ---- Trapped gas of newly blocked cells --------------------------------------------------

// The gas of a blocked cell goes in equal shares to its open neighbours,
// whatever the boundary codes; without an open neighbour it stays.
KESTROM_HD inline void block_flux_body(const CFDGridParams& g, const CFDGasParams& gas,
                                       const CellAt& at, float* pressure, float* density,
                                       float* energy, float* densityBuffer, float* energyBuffer,
                                       const int32_t* block, float* densityShares,
                                       float* energyShares) {
  const uint64_t c = at.c, n = g.n;
  if (block[c] != 2 || !(energy[c] > 0.0f)) return;
  int open = 0;
  for (int m = 0; m < 6; ++m) open += block[at.nb[m]] != 2 ? 1 : 0;
  if (open == 0) return;
  const float es = (energy[c] + energyBuffer[c]) / static_cast<float>(open);
  const float rs = (density[c] + densityBuffer[c]) / static_cast<float>(open);
  for (int m = 0; m < 6; ++m) {
    if (block[at.nb[m]] == 2) continue;
    densityShares[c + m * n] = rs;
    energyShares[c + m * n] = es;
  }
  pressure[c] = 0.0f;
  energy[c] = 0.0f;
  densityBuffer[c] = 0.0f;
  energyBuffer[c] = 0.0f;
  density[c] = vacuum_density(gas);
}

// Cell c's buffers take the shares of the six face slots whose neighbour is c.
KESTROM_HD inline void block_flux_sum_body(uint64_t c, float* densityBuffer, float* energyBuffer,
                                           const float* densityShares, const float* energyShares,
                                           const uint32_t* faceSlots) {
  float rho = 0.0f, e = 0.0f;
  for (int k = 0; k < 6; ++k) {
    const uint32_t s = faceSlots[6 * c + k];
    rho += densityShares[s];
    e += energyShares[s];
  }
  densityBuffer[c] = rho + densityBuffer[c];
  energyBuffer[c] = e + energyBuffer[c];
}

// Release of buffered gas: at most a tenth of the cell's energy and a
// twentieth of its density per step. Gas that enters comes at rest: the
// cell's momentum stays (v scaled by rho / (rho + d)) and the kinetic energy
// of the merge becomes internal energy; gas that leaves takes its velocity.
KESTROM_HD inline void block_flux_empty_body(uint64_t c, float* density, float* energy,
                                             float* densityBuffer, float* energyBuffer,
                                             float4* velocity) {
  float e = energy[c], b = energyBuffer[c];
  if (b > 0.0f) {
    const float d = static_cast<float>(fmin(0.1 * double(e), double(b)));
    e += d, b -= d;
  } else if (b < 0.0f) {
    const float d = static_cast<float>(fmin(0.1 * double(e), double(-b)));
    e -= d, b += d;
  }
  float rho = density[c], q = densityBuffer[c];
  if (q > 0.0f) {
    const float d = lesser(0.05f * rho, q);
    if (rho > 0.0f) {
      const double s = double(rho) / (double(rho) + double(d));
      float4 v = velocity[c];
      e += static_cast<float>(0.5 * double(rho) * double(squared(v)) * (1.0 - s));
      v.x = static_cast<float>(v.x * s), v.y = static_cast<float>(v.y * s);
      v.z = static_cast<float>(v.z * s), v.w = static_cast<float>(v.w * s);
      velocity[c] = v;
    }
    rho += d;
    q = greater(q - d, 0.0f);
  } else if (q < 0.0f) {
    const float d = lesser(0.05f * rho, -q);
    rho -= d;
    q = lesser(q + d, 0.0f);
  }
  energy[c] = e, energyBuffer[c] = b;
  density[c] = rho, densityBuffer[c] = q;
}

// ---- Divergence, detonation, afterburn and compression -----------------------------------

KESTROM_HD inline float divergence_at(const CFDGridParams& g, const CellAt& at,
                                      const float4* velocity) {
  float div = 0.0f;
  for (int a = 0; a < 3; ++a) {
    const uint32_t na = count_of(g, a);
    if (na == 1) continue;
    const float vl = component(velocity[at.nb[2 * a]], a);
    const float vr = component(velocity[at.nb[2 * a + 1]], a);
    const float twice = 2.0f * size_of(g, a);
    if (at.idx[a] == 0 && g.bc[a] == 1)
      div += (vl + vr) / twice;
    else if (at.idx[a] + 1 == na && g.bc[3 + a] == 1)
      div += -(vl + vr) / twice;
    else
      div += (vr - vl) / twice;
  }
  return div;
}

KESTROM_HD inline void density_energy_body(const CFDGridParams& g, const CellAt& at,
                                           float* density, const float* pressure, float* energy,
                                           float* energyOffset, float* detonationTime,
                                           const float* eta, float2* mass,
                                           const float4* velocity, float* divergence,
                                           float* cellEnergy, float* released,
                                           float* divergenceMagnitude, float* material, float dt,
                                           float t) {
  const uint64_t c = at.c, n = g.n;
  const float div = divergence_at(g, at, velocity);
  const float rho = density[c], h = eta[c], p = pressure[c], vol = volume_of(g);
  float e = energy[c], rel = 0.0f, td = detonationTime[c];
  if (td > 0.0f && td < t && h > 0.0f) {
    const float de = energyOffset[c] * rho * h;
    e += de;
    rel = de * vol;
    detonationTime[c] = td = -1.0f;
    energyOffset[c] = 0.0f;
  }
  float& q7 = material[c + 6 * n];
  const float q8 = material[c + 7 * n];
  if (td < t && q7 > 0.0f && q8 > 0.0f && double(h) > 1e-6) {
    const float d = q7 * (1.0f - expf(-dt / q8));
    q7 -= d;
    e += rho * h * d;
    rel += vol * rho * h * d;
  }
  const float work = 0.5f * p * div * dt;
  divergence[c] = div;
  cellEnergy[c] = static_cast<float>((double(e) - double(work)) * double(vol));
  energy[c] = greater(0.0f, e * expf(-div * dt) - work);
  density[c] = rho / (1.0f + div * dt);
  mass[c] = float2{rho * (1.0f - h) * vol, rho * h * vol};
  released[c] = rel;
  divergenceMagnitude[c] = fabsf(div);
}

// ---- Remap -----------------------------------------------------------------------------

KESTROM_HD inline void mass_weight_body(uint64_t c, uint64_t n, const float* omega,
                                        const float* energyOffset, float* kinetic,
                                        float* weightedOmega, float* weightedOffset,
                                        const float2* mass, const float4* velocity,
                                        float4* momentum, const float* material,
                                        float* weightedMaterial) {
  const float2 mp = mass[c];
  const float m = mp.x + mp.y;
  const float4 v = velocity[c];
  weightedOmega[c] = omega[c] * m;
  weightedOffset[c] = energyOffset[c] * mp.y;
  momentum[c] = float4{v.x * m, v.y * m, v.z * m, 0.0f};
  kinetic[c] = 0.5f * m * squared(v);
  for (int q = 0; q < 8; ++q) weightedMaterial[c + q * n] = material[c + q * n] * mp.y;
  weightedMaterial[c + 8 * n] = material[c + 8 * n] * mp.x;
}

// Donor-cell transport through the six faces of the cell.
KESTROM_HD inline void advection_step1_body(
    const CFDGridParams& g, const CellAt& at, const float* sf, float* cellEnergy,
    float* weightedOmega, float* weightedOffset, float2* mass, float* kinetic,
    float* boundaryOutflow, const float4* velocity, float4* momentum, const float* material,
    float* weightedMaterial, const float* energy, const float* omega, const float* energyOffset,
    const float* eta, const float* density, const float* pressure, float dt) {
  const uint64_t c = at.c, n = g.n;
  const float4 vc = velocity[c];
  float ce = cellEnergy[c], wo = weightedOmega[c], woff = weightedOffset[c], kin = kinetic[c];
  float2 m2 = mass[c];
  float4 mom = momentum[c];
  float wm[kMaterialValues];
  for (int q = 0; q < kMaterialValues; ++q) wm[q] = weightedMaterial[c + q * n];
  float boundaryVolume = 0.0f;
  for (int m = 0; m < 6; ++m) {
    const int a = m / 2;
    const uint64_t b = at.nb[m];
    const float vb = component(velocity[b], a), va = component(vc, a);
    float u = m % 2 == 0 ? -0.5f * (vb + va) : 0.5f * (vb + va);
    if (boundary_code(g, at, m) == 1) u = 0.0f;
    uint64_t d;
    float factor;
    if (u > 0.0f) {
      d = c;
      factor = sf[c + m * n];
    } else {
      d = b;
      factor = sf[b + (m ^ 1) * n];
    }
    const float phi = face_area(g, a) * (u * factor) * dt;
    const float rd = density[d], hd = eta[d];
    const float4 vd = velocity[d];
    const float mm = rd * phi, mprod = hd * mm;
    mom.x -= vd.x * mm, mom.y -= vd.y * mm, mom.z -= vd.z * mm;
    ce -= energy[d] * phi;
    wo -= omega[d] * mm;
    woff -= energyOffset[d] * mprod;
    m2.x -= (1.0f - hd) * mm;
    m2.y -= mprod;
    kin -= 0.5f * mm * squared(vd);
    for (int q = 0; q < 8; ++q) wm[q] -= mprod * material[d + q * n];
    wm[8] = static_cast<float>(double(wm[8]) - double(1.0f - hd) * double(mm) *
                                                   double(material[d + 8 * n]));
    if (on_boundary(g, at, m)) boundaryVolume += phi;
  }
  mom.w = 0.0f;
  momentum[c] = mom;
  cellEnergy[c] = ce, weightedOmega[c] = wo, weightedOffset[c] = woff, kinetic[c] = kin;
  mass[c] = m2;
  for (int q = 0; q < kMaterialValues; ++q) weightedMaterial[c + q * n] = wm[q];
  // What crosses the domain's faces carries its energy and the work p V
  // that pushes it across (the total enthalpy), so that the gas energies and
  // the outflow account together keep the energy the domain started with.
  boundaryOutflow[c] =
      boundaryVolume != 0.0f
          ? boundaryVolume * (0.5f * density[c] * squared(vc) + energy[c] + pressure[c])
          : 0.0f;
}

// Equation of state of the air and products mixture, viscosity and the
// second half of the compression work.
KESTROM_HD inline void advection_step2_body(
    const CFDGridParams& g, const CFDGasParams& gas, uint64_t c, const float2* mass,
    const float* cellEnergy, const float* weightedOmega, const float* weightedOffset,
    const float* detonationTime, const float* divergence, float4* velocity, float* material,
    const float* weightedMaterial, float* omega, float* energyOffset, float* eta, float* energy,
    float* density, float* pressure, float* soundSpeed2, float* stepFactor, float dt) {
  const uint64_t n = g.n;
  const float vol = volume_of(g);
  const float2 m2 = mass[c];
  const float m = m2.x + m2.y;
  float e = greater(0.0f, cellEnergy[c] / vol);
  float rho = m / vol;
  if (!(m > 0.0f)) {
    omega[c] = 0.0f, energyOffset[c] = 0.0f, eta[c] = 0.0f;
    energy[c] = e, density[c] = rho, pressure[c] = 0.0f, soundSpeed2[c] = 0.0f;
    for (int q = 0; q < kMaterialValues; ++q) material[c + q * n] = 0.0f;
    return;
  }
  const float w = weightedOmega[c] / m, h = m2.y / m;
  float q[kMaterialValues];
  float offset = 0.0f;
  for (int k = 0; k < 8; ++k) q[k] = h > 0.0f ? weightedMaterial[c + k * n] / m2.y : 0.0f;
  if (h > 0.0f) offset = weightedOffset[c] / m2.y;
  q[8] = h < 1.0f ? weightedMaterial[c + 8 * n] / m2.x : 0.0f;
  if (w == 0.0f) {
    rho = vacuum_density(gas);
    e = 0.0f;
    velocity[c] = float4{0.0f, 0.0f, 0.0f, 0.0f};
  }
  const float vr = q[0] != 0.0f ? q[0] / rho : 100000.0f;
  const float rhoFloor = greater(rho, 0.001f * gas.rho0 / 1.2f);
  const float cov = w / greater(0.5f, 1.0f - (1.0f - h) * rho * q[8]);
  const float td = detonationTime[c];
  float p, c2;
  if (double(h) > 1e-6 && td < 0.0f && vr < 1000.0f) {
    const float x1 = expf(-q[4] * vr), x2 = expf(-q[5] * vr);
    const float jwl =
        h * (q[2] * (1.0f - w / (q[4] * vr)) * x1 + q[3] * (1.0f - w / (q[5] * vr)) * x2);
    p = static_cast<float>(double(greater(0.0f, e) * cov) + double(jwl));
    const float stiff = q[2] * x1 * (q[4] - w / vr - w / (q[4] * vr * vr)) +
                        q[3] * x2 * (q[5] - w / vr - w / (q[5] * vr * vr));
    c2 = h * (w * (w + 1.0f) * e + greater(0.0f, stiff)) / rhoFloor;
  } else {
    p = cov * greater(0.0f, e);
    c2 = w * (w + 1.0f) * e / rhoFloor;
    // Compressed unreacted explosive stiffens; a cell without a reference
    // density has none to compare with.
    if (td > 0.0f && double(h) > 1e-6 && q[0] > 0.0f && 0.99 * double(rho) > double(q[0]))
      p = static_cast<float>(double(p) +
                             double(h) * double(q[1]) * (0.99 * double(rho) / double(q[0]) - 1.0));
    // The cap limits the sound speed only: the gas keeps its omega.
    const float cap = gas.velocityCap;
    if (cap > 0.0f && sqrtf(c2) > 2.0f * cap) c2 = (2.0f * cap) * (2.0f * cap);
  }
  const float div = divergence[c], hmin = smallest_size(g);
  float visc = -div * hmin * rho * (1.2f * hmin * greater(-div, 0.0f) + 0.06f * sqrtf(c2));
  if (gas.bulkViscosity > 0.0f) visc -= div * rho * (1.0f - h) * gas.bulkViscosity / gas.rho0;
  const float ptot = p + visc;
  // A lighting still pending in the cell shortens the next gas step to a
  // fifth of the detonation's crossing time, whatever the cell's explosive
  // fraction: a partly filled cell that detonates in a long step releases
  // its energy at a pressure the step cannot carry, and the gas loses energy.
  if (td > 0.0f) {
    *stepFactor = 0.2f;
    c2 = fmaxf(c2, gas.D * gas.D);
  } else if (h > 0.0f && rho > 10.0f * gas.rho0) {
    // So do dense products just released: they drive the air beside them at
    // speeds the still gas does not show yet (a charge of a few cells lit at
    // once otherwise creates energy in the next long step, or loses it to
    // the clamp of the work), until they have expanded.
    *stepFactor = 0.2f;
    c2 = fmaxf(c2, gas.D * gas.D);
  }
  const float en = static_cast<float>(
      fmax(0.0, double(e) - 0.5 * double(ptot) * double(div) * double(dt)));
  omega[c] = w, energyOffset[c] = offset, eta[c] = h;
  energy[c] = en, density[c] = rho, pressure[c] = ptot, soundSpeed2[c] = c2;
  for (int k = 0; k < kMaterialValues; ++k) material[c + k * n] = q[k];
}

// Velocity from momentum, the speed cap and the kinetic energy fold-back.
KESTROM_HD inline void advection_step3_body(const CFDGridParams& g, const CFDGasParams& gas,
                                            uint64_t c, const float4* momentum, float* energy,
                                            const float* density, const float* kinetic,
                                            float4* velocity, float* speed2, float* internalEnergy,
                                            float* kineticEnergy) {
  const float vol = volume_of(g), rho = density[c];
  float4 v{0.0f, 0.0f, 0.0f, 0.0f};
  if (rho > 0.0f) {
    const float4 p = momentum[c];
    const float mass = rho * vol;
    v = float4{p.x / mass, p.y / mass, p.z / mass, 0.0f};
  }
  float s2 = squared(v);
  const float cap = gas.velocityCap;
  if (cap > 0.0f && sqrtf(s2) > cap) {
    const float s = cap / sqrtf(s2);
    v.x *= s, v.y *= s, v.z *= s;
    s2 = cap * cap;
  }
  const float k = 0.5f * rho * vol * s2;
  const float e = greater(0.0f, energy[c] + (kinetic[c] - k) / vol);
  velocity[c] = v;
  energy[c] = e;
  speed2[c] = s2;
  internalEnergy[c] = vol * e;
  kineticEnergy[c] = k;
}

// ---- Pressure-driven smoothing ---------------------------------------------------------

KESTROM_HD inline float diffusion_factor(const CFDGridParams& g, const CFDGasParams& gas, float dt,
                                         int sphCoupling) {
  float kappa = static_cast<float>(
      fmin(0.01, 0.1 * double(gas.c0) / double(largest_size(g)) * double(dt)));
  if (sphCoupling != 0) kappa *= 2.0f;
  return kappa;
}

// The gas a cell gives takes the giver's velocity and kinetic energy along:
// each pair's density, momentum and kinetic-energy transfers are one product
// seen with opposite signs from its two cells, so the sums keep all three to
// rounding. `momentum` receives the cell's new momentum (x, y, z) and, in w,
// its kinetic energy before the velocity is recovered from them.
KESTROM_HD inline void diffusion_body(const CFDGridParams& g, const CellAt& at, float kappa,
                                      const float* pressure, const float* density,
                                      const float* energy, const float4* velocity,
                                      float* newDensity, float* newEnergy, float4* momentum,
                                      const float* detonationTime, const float* eta,
                                      const int32_t* block, float t) {
  const uint64_t c = at.c;
  const float pc = pressure[c], rc = density[c], ec = energy[c];
  const float4 vc = velocity[c];
  float de = 0.0f, dr = 0.0f;
  double px = double(rc) * vc.x, py = double(rc) * vc.y, pz = double(rc) * vc.z;
  double k = 0.5 * double(rc) * double(squared(vc));
  const bool cellTakesPart = detonationTime[c] < t || eta[c] == 0.0f;
  if (block[c] != 2 && cellTakesPart) {
    for (int m = 0; m < 6; ++m) {
      const uint64_t b = at.nb[m];
      if (block[b] == 2 || !(detonationTime[b] < t || eta[b] == 0.0f)) continue;
      const float pb = pressure[b], rb = density[b];
      float phi = kappa * fabsf(pc - pb) / (fabsf(pc) + fabsf(pb));
      if ((block[c] == 1 && block[b] == 0) || (block[c] == 0 && block[b] == 1))
        phi = lesser(0.1f, 100.0f * phi);
      float moved = 0.0f, sign = 0.0f;
      float4 u = vc;
      if (pc > pb && rc > rb) {
        moved = phi * rc, sign = -1.0f;
        de -= phi * ec;
        dr -= moved;
      } else if (pc < pb && rc < rb) {
        moved = phi * rb, sign = 1.0f, u = velocity[b];
        de += phi * energy[b];
        dr += moved;
      }
      if (sign == 0.0f) continue;
      px += sign * double(moved * u.x), py += sign * double(moved * u.y);
      pz += sign * double(moved * u.z), k += sign * (0.5 * double(moved * squared(u)));
    }
  }
  const double vol = volume_of(g);
  newEnergy[c] = ec + de;
  newDensity[c] = rc + dr;
  momentum[c] = float4{static_cast<float>(px * vol), static_cast<float>(py * vol),
                       static_cast<float>(pz * vol), static_cast<float>(k * vol)};
}

// Velocity from the smoothed momentum; the kinetic energy that the merge of
// gas at different velocities loses becomes internal energy.
KESTROM_HD inline void diffusion_velocity_body(const CFDGridParams& g, uint64_t c,
                                               const float* density, const float4* momentum,
                                               float* energy, float4* velocity) {
  const float vol = volume_of(g), rho = density[c];
  const float4 p = momentum[c];
  float4 v{0.0f, 0.0f, 0.0f, 0.0f};
  if (rho > 0.0f) {
    const float mass = rho * vol;
    v = float4{p.x / mass, p.y / mass, p.z / mass, 0.0f};
  }
  const float k = 0.5f * rho * vol * squared(v);
  energy[c] = greater(0.0f, energy[c] + (p.w - k) / vol);
  velocity[c] = v;
}

}  // namespace cfd
