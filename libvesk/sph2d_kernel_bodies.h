// The 2-D module's smoothing kernel (cubic B-spline, support 2h) and the
// per-thread work of its renormalisation pass. Host-and-device.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "sph2d_grid_bodies.h"

namespace vesk {

// Normalisations of the kernel and of its gradient: the constant over h^2,
// formed in double and rounded to float (the constant itself for h = 1).
KESTROM_HD inline float sigma_w_2d(float h) {
  return h == 1.0f ? 0.682092607f : static_cast<float>(0.682092607 / (double(h) * double(h)));
}
KESTROM_HD inline float sigma_g_2d(float h) {
  return h == 1.0f ? 0.68209f : static_cast<float>(0.68209 / (double(h) * double(h)));
}

// W(r, h) with the normalisation s = sigma_w_2d(h) given.
KESTROM_HD inline float kernel_2d_scaled(float r, float h, float s) {
  const float q = r / h;
  if (q <= 1.0f) return s * (2.0f / 3.0f - q * q + 0.5f * q * q * q);
  if (q <= 2.0f) {
    const float t = 2.0f - q;
    return s * t * t * t / 6.0f;
  }
  return 0.0f;
}

// W(r, h).
KESTROM_HD inline float kernel_2d(float r, float h) {
  return kernel_2d_scaled(r, h, sigma_w_2d(h));
}

// grad W at x_ij = (dx, dy), r = |x_ij|, with s = sigma_g_2d(h) given.
KESTROM_HD inline void kernel_gradient_2d_scaled(float dx, float dy, float r, float h, float s,
                                                 float& gx, float& gy) {
  const float q = r / h;
  float f = 0.0f;  // grad W = f x_ij
  if (q <= 1.0f) {
    f = s * (1.5f * q - 2.0f) / (h * h);
  } else if (q <= 2.0f) {
    const float t = 2.0f - q;
    f = -s * t * t / (2.0f * h * r);
  }
  gx = f * dx;
  gy = f * dy;
}

// grad W at x_ij = (dx, dy), r = |x_ij|.
KESTROM_HD inline void kernel_gradient_2d(float dx, float dy, float r, float h, float& gx,
                                          float& gy) {
  kernel_gradient_2d_scaled(dx, dy, r, h, sigma_g_2d(h), gx, gy);
}

// The normalisations of a pair smoothing length h, and for the shifting sum
// those of its spacing h / 1.6 with W(h / 1.6, h), formed again only when
// the pair's h changes (within a body of one spacing, never): each costs a
// division in double precision, which per pair is most of a pass's time.
struct PairScale2D {
  float h = -1.0f;
  float w = 0.0f, g = 0.0f;                                  // sigma_w_2d(h), sigma_g_2d(h)
  float spacing = 0.0f, g_spacing = 0.0f, w_spacing = 0.0f;  // h / 1.6, its sigma_g, W(h / 1.6, h)
  KESTROM_HD void update(float pair_h, bool shifting) {
    if (pair_h == h) return;
    h = pair_h;
    w = sigma_w_2d(pair_h);
    g = sigma_g_2d(pair_h);
    if (shifting) {
      spacing = pair_h / 1.6f;
      g_spacing = sigma_g_2d(spacing);
      w_spacing = kernel_2d_scaled(spacing, pair_h, w);
    }
  }
};

// Renormalisation of sorted particle i over its neighbours of the same
// material: L = -sum V_j x_ij (x) grad W (xx, yy, xy). Well-conditioned
// (more than three neighbours, det > 0.1, both diagonals above 0.25): the
// inverse (Lyy, Lxx, -Lxy) / det at i and the smaller eigenvalue at the
// particle's own index; otherwise the identity and 0.
KESTROM_HD inline void renormalise_2d_body(uint32_t i, const float4* positions,
                                           const float4* velocities, const float* densities,
                                           float* inverse, float* eigen_min, const uint32_t* index,
                                           const uint32_t* cell_start, const uint32_t* cell_end,
                                           const uint32_t* material, const int32_t* ghost,
                                           const SPH2DParams& p) {
  float lxx = 0.0f, lyy = 0.0f, lxy = 0.0f;
  uint32_t count = 0;
  PairScale2D scale;
  const uint32_t mi = material[i];
  const auto pair = [&](const Neighbour2D& b) KESTROM_INLINE {
    if (material[b.j] != mi) return;
    const float v = velocities[b.j].w / densities[b.j];
    scale.update(b.h, false);
    float gx, gy;
    kernel_gradient_2d_scaled(b.dx, b.dy, b.r, b.h, scale.g, gx, gy);
    lxx -= v * b.dx * gx;
    lyy -= v * b.dy * gy;
    lxy -= v * b.dx * gy;
    ++count;
  };
  // The images across the mirror plane of the particles without a stored
  // ghost count as the stored ghosts do (ghost marks null: none).
  if (ghost != nullptr)
    for_each_neighbour_2d_mirrored(i, positions, cell_start, cell_end, ghost, index, p, pair, pair);
  else
    for_each_neighbour_2d(i, positions, cell_start, cell_end, p, pair);
  const uint32_t own = index[i];
  eigen_min[own] = 0.0f;
  const float det = lxx * lyy - lxy * lxy;
  if (count > 3 && det > 0.1f && lxx > 0.25f && lyy > 0.25f) {
    inverse[3 * uint64_t{i}] = lyy / det;
    inverse[3 * uint64_t{i} + 1] = lxx / det;
    inverse[3 * uint64_t{i} + 2] = -lxy / det;
    const float root = std::sqrt((lxx - lyy) * (lxx - lyy) + 4.0f * lxy * lxy);
    eigen_min[own] = 0.5f * (lxx + lyy - root);
  } else {
    inverse[3 * uint64_t{i}] = 1.0f;
    inverse[3 * uint64_t{i} + 1] = 1.0f;
    inverse[3 * uint64_t{i} + 2] = 0.0f;
  }
}

// Reference (transport) velocity of the solid ALE scheme for sorted particle
// i, over its neighbours of the same material: the kernel gradient sum G,
// the shifting sum S (gradient at the spacing h / 1.6, weighted by
// 1 + 0.2 R^4), the XSPH correction X and the velocity gradient; the
// shifting, limited by the free-surface indicator and the particle's speed,
// joins X; near a free surface (lambda < 0.75) only the tangential part of X
// is kept. Writes (Gx, Gy, 0, 0) to the gradient sum and (vx, vy, 0, rho)
// with the corrected velocity to both reference arrays: the density in w is
// what the results read back.
KESTROM_HD inline void reference_velocity_2d_body(uint32_t i, const float4* positions,
                                                  const float4* velocities, float4* reference,
                                                  float4* sorted_reference, const float* densities,
                                                  const float* sound, float4* gradient_sum,
                                                  const float* eigen_min, const uint32_t* material,
                                                  const uint32_t* index, const uint32_t* cell_start,
                                                  const uint32_t* cell_end, const int32_t* ghost,
                                                  const SPH2DParams& p) {
  const float4 vi = velocities[i];
  const float rhoi = densities[i];
  const uint32_t mi = material[i];
  float g[2] = {0.0f, 0.0f}, sh[2] = {0.0f, 0.0f}, x[2] = {0.0f, 0.0f};
  float grad[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};  // d v_a / d x_b
  PairScale2D scale;
  // The pair with sorted particle b.j, or with its mirror image across
  // y = 0 (`image` true: the y velocity changes sign).
  const auto pair = [&](const Neighbour2D& b, auto image) KESTROM_INLINE {
    if (material[b.j] != mi) return;
    float4 vj = velocities[b.j];
    if constexpr (decltype(image)::value) vj.y = -vj.y;
    const float rhoj = densities[b.j];
    const float v = vj.w / rhoj;
    scale.update(b.h, true);
    float gx, gy;
    kernel_gradient_2d_scaled(b.dx, b.dy, b.r, b.h, scale.g, gx, gy);
    g[0] += v * gx;
    g[1] += v * gy;
    const float w = kernel_2d_scaled(b.r, b.h, scale.w);
    const float ratio = w / scale.w_spacing;
    float sx, sy;
    kernel_gradient_2d_scaled(b.dx, b.dy, b.r, scale.spacing, scale.g_spacing, sx, sy);
    const float weight = 1.0f + 0.2f * ratio * ratio * ratio * ratio;
    sh[0] += v * sx * weight;
    sh[1] += v * sy * weight;
    const float dvx = vj.x - vi.x, dvy = vj.y - vi.y;
    const float xsph = 2.0f * vj.w * w / (rhoi + rhoj);
    x[0] += xsph * dvx;
    x[1] += xsph * dvy;
    grad[0][0] += dvx * v * gx;
    grad[0][1] += dvx * v * gy;
    grad[1][0] += dvy * v * gx;
    grad[1][1] += dvy * v * gy;
  };
  const auto own = [&](const Neighbour2D& b) KESTROM_INLINE { pair(b, std::false_type{}); };
  if (ghost != nullptr)
    for_each_neighbour_2d_mirrored(
        i, positions, cell_start, cell_end, ghost, index, p, own,
        [&](const Neighbour2D& b) KESTROM_INLINE { pair(b, std::true_type{}); });
  else
    for_each_neighbour_2d(i, positions, cell_start, cell_end, p, own);
  const float h = positions[i].w;
  const float ci = sound[i];
  const float exy = 0.5f * (grad[1][0] + grad[0][1]);
  const float rate = std::sqrt(
      (2.0f / 3.0f) * (grad[0][0] * grad[0][0] + grad[1][1] * grad[1][1] + 2.0f * exy * exy));
  const float lambda = eigen_min[index[i]];
  const float s_norm = std::sqrt(sh[0] * sh[0] + sh[1] * sh[1]);
  if (h * rate / ci > 1e-6f && h * s_norm > 1e-8f) {
    const float c = std::fmin(std::fmax(0.53333336f * lambda, 0.0f), 0.4f);
    const float smax = c * std::sqrt(vi.x * vi.x + vi.y * vi.y + vi.z * vi.z);
    if (0.2f * ci * h * s_norm < smax) {
      x[0] -= 0.2f * ci * h * sh[0];
      x[1] -= 0.2f * ci * h * sh[1];
    } else {
      x[0] -= smax * sh[0] / s_norm;
      x[1] -= smax * sh[1] / s_norm;
    }
  }
  const float g_norm = std::sqrt(g[0] * g[0] + g[1] * g[1]);
  const float normal[2] = {h * g_norm > 1e-8f ? -g[0] / g_norm : 0.0f,
                           h * g_norm > 1e-8f ? -g[1] / g_norm : 0.0f};
  float vx = vi.x + x[0], vy = vi.y + x[1];
  if (lambda < 0.75f) {
    const float along = x[0] * normal[0] + x[1] * normal[1];
    vx -= along * normal[0];
    vy -= along * normal[1];
  }
  gradient_sum[i] = float4{g[0], g[1], 0.0f, 0.0f};
  const float4 out{vx, vy, 0.0f, rhoi};
  sorted_reference[i] = out;
  reference[index[i]] = out;
}

}  // namespace vesk
