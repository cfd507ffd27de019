// Concrete point kernels of the tests: the bodies of the CPU routines run
// one point per thread, the HJC body over the tabulated curve hook. Compiled
// by nvcc and, on the host device, as C++ (tests/materials/device/concrete_kernels.cpp).
#include "device/device.h"
#include "materials/kernels/concrete_kernels.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_concrete_2021.h"
#include "materials/models/mat_jhc_concrete.h"
#include "materials/models/mat_mhjc_concrete.h"

namespace concrete_kernels {

namespace {

constexpr int kBlock = 128;

int blocks_for(int n) {
  return (n + kBlock - 1) / kBlock;
}

__global__ void kernel_mat_concrete_2021(int n, const double* strain, const double* deps,
                                         double* stress, double* hist, const double* cmat,
                                         double* bulk, double* bfac, double dt, double time,
                                         double start_time) {
  KESTROM_THREAD_INDEX(i, n)
  mat_concrete_2021_point(strain + 6 * i, deps + 6 * i, stress + 6 * i,
                          hist + concrete21_hist::kCount * i, cmat, bulk[i], bfac[i], dt, time,
                          start_time);
}

__global__ void kernel_mat_jhc_concrete(int n, const double* strain, const double* deps,
                                        double* stress, int32_t* fail, double* hist,
                                        const double* cmat, double* bulk, double dt,
                                        const int32_t* lc_idat, const double* lc_val) {
  KESTROM_THREAD_INDEX(i, n)
  mat_jhc_concrete_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, fail[i],
                         hist + hjc_hist::kCount * i, cmat, bulk[i], dt,
                         TabulatedCurves{lc_idat, lc_val});
}

__global__ void kernel_mat_mhjc_concrete(int n, const double* strain, const double* deps,
                                         double* stress, double* hist, const double* cmat,
                                         double* bulk, double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_mhjc_concrete_point(strain + 6 * i, deps + 6 * i, stress + 6 * i,
                          hist + mhjc_hist::kCount * i, cmat, bulk[i], dt);
}

}  // namespace

void launch_mat_concrete_2021(int n, const double* strain, const double* deps, double* stress,
                              double* hist, const double* cmat, double* bulk, double* bfac,
                              double dt, double time, double start_time) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_concrete_2021)
  (n, strain, deps, stress, hist, cmat, bulk, bfac, dt, time, start_time);
}

void launch_mat_jhc_concrete(int n, const double* strain, const double* deps, double* stress,
                             int32_t* fail, double* hist, const double* cmat, double* bulk,
                             double dt, const int32_t* lc_idat, const double* lc_val) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_jhc_concrete)
  (n, strain, deps, stress, fail, hist, cmat, bulk, dt, lc_idat, lc_val);
}

void launch_mat_mhjc_concrete(int n, const double* strain, const double* deps, double* stress,
                              double* hist, const double* cmat, double* bulk, double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_mhjc_concrete)
  (n, strain, deps, stress, hist, cmat, bulk, dt);
}

}  // namespace concrete_kernels
