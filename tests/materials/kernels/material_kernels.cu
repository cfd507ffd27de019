// Material point kernels of the tests: the bodies of the CPU routines run
// one point per thread. Compiled by nvcc and, on the host device, as C++
// (tests/materials/device/material_kernels.cpp).
#include "device/device.h"
#include "materials/kernels/material_kernels.h"
#include "materials/mat_elastic.h"
#include "materials/mat_jc.h"
#include "materials/return_mapping.h"
#include "materials/stress_values.h"

namespace material_kernels {

namespace {

constexpr int kBlock = 128;

int blocks_for(int n) {
  return (n + kBlock - 1) / kBlock;
}

__global__ void kernel_mat_elastic(int n, const double* strain, const double* deps, double* stress,
                                   int32_t* counter, double* hist, const double* cmat,
                                   double* shear, double* bulk, double* bfac, double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_elastic_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, counter[i],
                    hist + hist_slot::kElasticCount * i, cmat, shear[i], bulk[i], bfac[i], dt,
                    NoDamage{});
}

__global__ void kernel_mat_jc(int n, const double* strain, const double* deps, double* stress,
                              int32_t* counter, double* hist, const double* cmat, double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_jc_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, counter[i],
               hist + hist_slot::kJcCount * i, cmat, dt, NoDamage{});
}

__global__ void kernel_init_mat_elastic(int n, const double* cmat, double* stress,
                                        const double* strain, double* hist, double* xi) {
  KESTROM_THREAD_INDEX(i, n)
  init_mat_elastic_point(cmat, stress + 6 * i, strain + 6 * i, hist + hist_slot::kElasticCount * i,
                         xi[i]);
}

__global__ void kernel_init_mat_jc(int n, const double* cmat, double* stress, double* hist) {
  KESTROM_THREAD_INDEX(i, n)
  init_mat_jc_point(cmat, stress + 6 * i, hist + hist_slot::kJcCount * i);
}

// One point: check, return when plastic, derived values of the result.
KESTROM_HD inline void tresca_return_point(int m, double g_mod, double sigma_y, double h, double* s,
                                           double& deps_p, float* values) {
  double principal[3], sigma_eff = 0.0, est = 0.0, eps_p = 0.0;
  int32_t flag = 0, iterations = 0;
  deps_p = 0.0;
  tresca_1_(m, g_mod, sigma_y, sigma_eff, s, principal, est, flag);
  if (flag == 1)
    tresca_2_(m, g_mod, sigma_y, h, sigma_eff, s, principal, eps_p, deps_p, iterations);
  float t[6];
  for (int k = 0; k < 6; ++k) t[k] = static_cast<float>(s[k]);
  stress_values_(t, values);
}

__global__ void kernel_tresca_return(int n, int m, double g_mod, double sigma_y, double h,
                                     double* s, double* deps_p, float* values) {
  KESTROM_THREAD_INDEX(i, n)
  tresca_return_point(m, g_mod, sigma_y, h, s + 6 * i, deps_p[i], values + 12 * i);
}

}  // namespace

void launch_tresca_return(int n, int m, double g_mod, double sigma_y, double h, double* s,
                          double* deps_p, float* values) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_tresca_return)
  (n, m, g_mod, sigma_y, h, s, deps_p, values);
}

void launch_mat_elastic(int n, const double* strain, const double* deps, double* stress,
                        int32_t* counter, double* hist, const double* cmat, double* shear,
                        double* bulk, double* bfac, double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_elastic)
  (n, strain, deps, stress, counter, hist, cmat, shear, bulk, bfac, dt);
}

void launch_mat_jc(int n, const double* strain, const double* deps, double* stress,
                   int32_t* counter, double* hist, const double* cmat, double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_jc)
  (n, strain, deps, stress, counter, hist, cmat, dt);
}

void launch_init_mat_elastic(int n, const double* cmat, double* stress, const double* strain,
                             double* hist, double* xi) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_init_mat_elastic)
  (n, cmat, stress, strain, hist, xi);
}

void launch_init_mat_jc(int n, const double* cmat, double* stress, double* hist) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_init_mat_jc)(n, cmat, stress, hist);
}

}  // namespace material_kernels
