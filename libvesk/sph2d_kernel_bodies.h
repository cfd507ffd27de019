// The 2-D module's smoothing kernel (cubic B-spline, support 2h) and the
// per-thread work of its renormalisation pass. Host-and-device.
#pragma once

#include <cmath>
#include <cstdint>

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

// W(r, h).
KESTROM_HD inline float kernel_2d(float r, float h) {
  const float q = r / h;
  const float s = sigma_w_2d(h);
  if (q <= 1.0f) return s * (2.0f / 3.0f - q * q + 0.5f * q * q * q);
  if (q <= 2.0f) {
    const float t = 2.0f - q;
    return s * t * t * t / 6.0f;
  }
  return 0.0f;
}

// grad W at x_ij = (dx, dy), r = |x_ij|.
KESTROM_HD inline void kernel_gradient_2d(float dx, float dy, float r, float h, float& gx,
                                          float& gy) {
  const float q = r / h;
  const float s = sigma_g_2d(h);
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

// Renormalisation of sorted particle i over its neighbours of the same
// material: L = -sum V_j x_ij (x) grad W (xx, yy, xy). Well-conditioned
// (more than three neighbours, det > 0.1, both diagonals above 0.25): the
// inverse (Lyy, Lxx, -Lxy) / det at i and the smaller eigenvalue at the
// particle's own index; otherwise the identity and 0.
KESTROM_HD inline void renormalise_2d_body(uint32_t i, const float4* positions,
                                           const float4* velocities, const float* densities,
                                           float* inverse, float* eigen_min, const uint32_t* index,
                                           const uint32_t* cell_start, const uint32_t* cell_end,
                                           const uint32_t* material, const SPH2DParams& p) {
  float lxx = 0.0f, lyy = 0.0f, lxy = 0.0f;
  uint32_t count = 0;
  const uint32_t mi = material[i];
  for_each_neighbour_2d(i, positions, cell_start, cell_end, p, [&](const Neighbour2D& b) {
    if (material[b.j] != mi) return;
    const float v = velocities[b.j].w / densities[b.j];
    float gx, gy;
    kernel_gradient_2d(b.dx, b.dy, b.r, b.h, gx, gy);
    lxx -= v * b.dx * gx;
    lyy -= v * b.dy * gy;
    lxy -= v * b.dx * gy;
    ++count;
  });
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

}  // namespace vesk
