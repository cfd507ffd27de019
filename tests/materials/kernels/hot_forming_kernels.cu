// Hot-forming point kernels of the tests: the bodies of the CPU routines run
// one point per thread with the table lookup of the curves. Compiled by nvcc
// and, on the host device, as C++ (tests/materials/device/hot_forming_kernels.cpp).
#include "device/device.h"
#include "materials/kernels/hot_forming_kernels.h"
#include "materials/models/mat_hot_forming.h"
#include "materials/models/mat_hot_forming_legacy.h"
#include "materials/models/mat_ostrel.h"

namespace hot_forming_kernels {

namespace {

constexpr int kBlock = 128;

int blocks_for(int n) {
  return (n + kBlock - 1) / kBlock;
}

__global__ void kernel_mat_hot_forming(int n, PointArrays a, const double* cmat,
                                       const int32_t* lc_idat, const double* lc_val, double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_hot_forming_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i,
                        a.hist + hot_forming_hist::kCount * i, cmat, a.counter[i], dt,
                        TabulatedCurves{lc_idat, lc_val}, NoDamage{});
}

__global__ void kernel_mat_hot_forming_legacy(int n, PointArrays a, const double* cmat,
                                              const int32_t* lc_idat, const double* lc_val,
                                              double dt, double dt_previous) {
  KESTROM_THREAD_INDEX(i, n)
  mat_hot_forming_legacy_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i,
                               a.hist + hot_forming_legacy_hist::kCount * i, cmat, a.counter[i],
                               dt, dt_previous, TabulatedCurves{lc_idat, lc_val}, NoDamage{});
}

__global__ void kernel_mat_ostrel(int n, PointArrays a, const double* cmat, const int32_t* lc_idat,
                                  const double* lc_val, double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_ostrel_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i,
                   a.hist + ostrel_hist::kCount * i, cmat, a.counter[i], dt,
                   TabulatedCurves{lc_idat, lc_val}, NoDamage{});
}

}  // namespace

void launch_mat_hot_forming(int n, const PointArrays& a, const double* cmat,
                            const int32_t* lc_idat, const double* lc_val, double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_hot_forming)(n, a, cmat, lc_idat, lc_val,
                                                                      dt);
}

void launch_mat_hot_forming_legacy(int n, const PointArrays& a, const double* cmat,
                                   const int32_t* lc_idat, const double* lc_val, double dt,
                                   double dt_previous) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_hot_forming_legacy)(
      n, a, cmat, lc_idat, lc_val, dt, dt_previous);
}

void launch_mat_ostrel(int n, const PointArrays& a, const double* cmat, const int32_t* lc_idat,
                       const double* lc_val, double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_ostrel)(n, a, cmat, lc_idat, lc_val, dt);
}

}  // namespace hot_forming_kernels
