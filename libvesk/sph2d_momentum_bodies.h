// Per-thread work of the 2-D module's solid ALE momentum sums: volume, mass,
// momentum and energy rates through upwind interface fluxes, the velocity
// gradient, the convection of stress and history, and the energy shares.
// Host-and-device.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "sph2d_kernel_bodies.h"

namespace vesk {

// The sorted inputs of the momentum sums.
struct Momentum2DIn {
  // 0 gets rates. 1 is skipped as a neighbour too. Any other value still acts on its neighbours
  // but receives nothing itself.
  const uint32_t* status;
  const float4* position;
  const float4* velocity;
  // Transport velocity of the moving frame; only x and y are read, and only between particles of
  // one material.
  const float4* reference;
  const float* volume;
  const float* density;
  const float4* stress_diag;
  const float4* stress_shear;
  const float4* history;
  const float* pressure;
  const float* energy;
  const float* sound;
  const uint32_t* material;
  const int32_t* ghost;  // particle order: source + 1 of a ghost, 0, or -1 (no stored ghost)
  const uint32_t* index;
  const uint32_t* cell_start;
  const uint32_t* cell_end;
};

// Its outputs, at each particle's own index.
struct Momentum2DOut {
  float* volume_rate;
  float4* conserved_rate;  // mass, momentum x, y, energy
  float4* strain_diag;
  float4* strain_shear;
  float4* spin;
  float* zero;
  float4* stress_diag_rate;
  float4* stress_shear_rate;
  float4* history_rate;
  float* dissipation;
  // Read, added to and written back on each call, so a second call for the same step counts its
  // energy twice.
  float4* energy_levels;  // accumulated: internal, ALE, pressure difference, viscosity
};

// Sums every pair term into locals, first over sorted neighbours and mirror images, then writes
// once at the particle's own index. Inputs are read at the sorted index i and no input array is
// written.
KESTROM_HD inline void momentum_2d_body(uint32_t i, const Momentum2DIn& in,
                                        const Momentum2DOut& out, float dt, const SPH2DParams& p) {
  // An inactive particle leaves all its output slots as they were, including `zero`.
  if (in.status[i] != 0) return;
  const float alpha = p.viscosity_alpha;
  const float4 vi = in.velocity[i];
  const float4 ri = in.reference[i];
  const float Vi = in.volume[i];
  const float rhoi = in.density[i];
  const float pi = in.pressure[i];
  const float ei = in.energy[i];
  const float ci = in.sound[i];
  const float4 si = in.stress_diag[i];
  const float4 ti = in.stress_shear[i];
  const float4 hi = in.history[i];
  const uint32_t mi = in.material[i];
  float volume = 0.0f, mass = 0.0f, mx = 0.0f, my = 0.0f, energy = 0.0f;
  float dxx = 0.0f, dyy = 0.0f, exy = 0.0f, wxy = 0.0f;
  float rxx = 0.0f, ryy = 0.0f, rxy = 0.0f, rh[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float internal = 0.0f, ale = 0.0f, difference = 0.0f, viscous = 0.0f;
  PairScale2D scale;
  // The pair with sorted particle b.j, or with its mirror image across
  // y = 0 (`image` true): the in-plane shear and the y components of the
  // velocities change sign, the rest is the particle's own.
  const auto pair = [&](const Neighbour2D& b, auto image) KESTROM_INLINE {
    // The image flag is a compile-time type, so ordinary pairs carry no sign tests.
    constexpr bool kImage = decltype(image)::value;
    const uint32_t j = b.j;
    if (in.status[j] == 1) return;
    float4 vj = in.velocity[j];
    const bool same = in.material[j] == mi;
    float4 rj = in.reference[j];
    if constexpr (kImage) {
      vj.y = -vj.y;
      rj.y = -rj.y;
    }
    // Across two materials each side moves with its own velocity and delta is 0, so wx and wy
    // vanish: no mass, stress or history is convected through a material interface.
    const float tix = same ? ri.x : vi.x, tiy = same ? ri.y : vi.y;
    const float tjx = same ? rj.x : vj.x, tjy = same ? rj.y : vj.y;
    const float delta = same ? p.viscosity_beta : 0.0f;
    const float Vj = in.volume[j];
    const float rhoj = in.density[j];
    const float pj = in.pressure[j];
    const float ej = in.energy[j];
    const float cbar = 0.5f * (ci + in.sound[j]);
    float gx, gy;
    scale.update(b.h, false);
    kernel_gradient_2d_scaled(b.dx, b.dy, b.r, b.h, scale.g, gx, gy);
    const float gnorm = std::sqrt(gx * gx + gy * gy);
    // A vanishing gradient gives a zero normal instead of dividing by zero, which also drops the
    // pressure jump.
    const float nx = gnorm > 1e-8f ? gx / gnorm : 0.0f;
    const float ny = gnorm > 1e-8f ? gy / gnorm : 0.0f;
    // Interface velocity driven by the pressure difference. With delta 0.5, pressures 1 and 3,
    // densities 1 and cbar 2 it is 0.5 * 2 / (2 * 2) = 0.25.
    const float jump = delta * (pj - pi) / ((rhoi + rhoj) * cbar);
    const float wx = 0.5f * ((vi.x - tix) + (vj.x - tjx)) - jump * nx;
    const float wy = 0.5f * ((vi.y - tiy) + (vj.y - tjy)) - jump * ny;
    const float flux = gx * wx + gy * wy;
    const float vx = vi.x - vj.x, vy = vi.y - vj.y;
    const float approach = b.dx * vx + b.dy * vy;
    float visc = 0.0f;
    // Only closing pairs are damped. mu is then negative and visc positive; the 0.01 h² term keeps
    // the divisor away from zero for very close pairs.
    if (approach < 0.0f) {
      const float mu = b.h * approach / (b.r * b.r + 0.01f * b.h * b.h);
      visc = -alpha * cbar * mu / (0.5f * (rhoi + rhoj));
    }
    const float VV = Vi * Vj;
    const float vg = vx * gx + vy * gy;
    volume += VV * (gx * (tjx - tix) + gy * (tjy - tiy));
    // Upwind density: max(F, 0) and min(F, 0) as plain selections (fmaxf and
    // fminf are library calls on the host).
    const float outflow = flux > 0.0f ? flux : 0.0f, inflow = flux < 0.0f ? flux : 0.0f;
    // Outflow carries this particle's density, inflow the neighbour's. With VV 1, flux 0.5 and
    // rhoi 2 the rate is -2; with flux -0.5 and rhoj 3 it is +3.
    mass += -2.0f * VV * (rhoi * outflow + rhoj * inflow);
    const float4 sj = in.stress_diag[j];
    float4 tj = in.stress_shear[j];
    if constexpr (kImage) tj.x = -tj.x;
    const float sxx = si.x + sj.x, syy = si.y + sj.y, sxy = ti.x + tj.x;
    const float pp = pi + pj;
    const float rhov_x = rhoi * vi.x + rhoj * vj.x, rhov_y = rhoi * vi.y + rhoj * vj.y;
    const float pv = rhoi * rhoj * VV * visc;
    // Unlike mass, convected momentum is not upwinded: both sides' rho * v enter.
    mx += VV * ((sxx * gx + sxy * gy) - pp * gx - rhov_x * flux) - pv * gx;
    my += VV * ((sxy * gx + syy * gy) - pp * gy - rhov_y * flux) - pv * gy;
    const float share_internal = pi * VV * vg;
    const float share_ale = -VV * (rhoi * ei + rhoj * ej) * flux;
    // Half the pair's viscous work; the other half belongs to the neighbour's own sum.
    const float share_viscous = 0.5f * pv * vg;
    energy += share_internal + share_ale + share_viscous;
    internal += share_internal;
    ale += share_ale;
    viscous += share_viscous;
    // Feeds the energy levels only and is not part of the energy rate.
    difference += delta * (pj - pi) * (pj - pi) * VV * (gx * nx + gy * ny) / ((rhoi + rhoj) * cbar);
    dxx += -Vj * vx * gx;
    dyy += -Vj * vy * gy;
    exy += -0.5f * Vj * (vx * gy + vy * gx);
    // Half of dvx/dy - dvy/dx: a pure shear flow with dvx/dy = 1 gives 0.5. jaumann_2d_body
    // expects this sign and applies the value in full, whereas jaumann_body halves its spin.
    wxy += 0.5f * Vj * (vy * gx - vx * gy);
    const float convect = -Vj * (gx * wx + gy * wy);
    // Convection acts on differences, so a uniform field gets no rate.
    rxx += (sj.x - si.x) * convect;
    ryy += (sj.y - si.y) * convect;
    rxy += (tj.x - ti.x) * convect;
    const float4 hj = in.history[j];
    rh[0] += (hj.x - hi.x) * convect;
    rh[1] += (hj.y - hi.y) * convect;
    rh[2] += (hj.z - hi.z) * convect;
    rh[3] += (hj.w - hi.w) * convect;
  };
  for_each_neighbour_2d_mirrored(
      i, in.position, in.cell_start, in.cell_end, in.ghost, in.index, p,
      [&](const Neighbour2D& b) KESTROM_INLINE { pair(b, std::false_type{}); },
      [&](const Neighbour2D& b) KESTROM_INLINE { pair(b, std::true_type{}); });
  const uint32_t o = in.index[i];
  // Needs the finished strain sums, hence after the loop. The factor 2 counts xy and yx; with
  // volume 1, sxx 2, dxx 0.1, sxy 1, exy 0.05 and syy 0 it is 0.2 + 0.1 = 0.3.
  const float work = Vi * (si.x * dxx + si.y * dyy + 2.0f * ti.x * exy);
  // Plane strain: zz is 0, yet the mean still divides by three, so 0.2 and 0.1 give 0.1.
  out.strain_diag[o] = float4{dxx, dyy, 0.0f, (dxx + dyy) / 3.0f};
  out.strain_shear[o] = float4{exy, 0.0f, 0.0f, 0.0f};
  out.spin[o] = float4{wxy, 0.0f, 0.0f, 0.0f};
  out.volume_rate[o] = volume;
  out.conserved_rate[o] = float4{mass, mx, my, energy + work};
  out.zero[o] = 0.0f;
  out.stress_diag_rate[o] = float4{rxx, ryy, 0.0f, 0.0f};
  out.stress_shear_rate[o] = float4{rxy, 0.0f, 0.0f, 0.0f};
  out.history_rate[o] = float4{rh[0], rh[1], rh[2], rh[3]};
  const float4 levels = out.energy_levels[o];
  out.energy_levels[o] = float4{levels.x + dt * (internal + work), levels.y + dt * ale,
                                levels.z + dt * difference, levels.w + dt * viscous};
  // `ghost` is in particle order, hence o and not i. A stored ghost keeps its dissipation entry
  // untouched, though its other outputs are written above.
  if (in.ghost[o] <= 0) out.dissipation[o] = dt * viscous;
}

}  // namespace vesk
