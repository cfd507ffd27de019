// Steel point kernels of the tests: the bodies of the CPU routines run one
// point per thread with the table lookup of the curves. Compiled by nvcc and,
// on the host device, as C++ (tests/materials/device/steel_kernels.cpp).
#include "device/device.h"
#include "materials/kernels/steel_kernels.h"
#include "materials/models/mat_forming.h"
#include "materials/models/mat_forming_r.h"
#include "materials/models/mat_hss.h"
#include "materials/models/mat_trip.h"

namespace steel_kernels {

namespace {

constexpr int kBlock = 128;

int blocks_for(int n) {
  return (n + kBlock - 1) / kBlock;
}

__global__ void kernel_mat_hss(int n, PointArrays a, const double* cmat, const int32_t* lc_idat,
                               const double* lc_val, double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_hss_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i, a.flag[i],
                a.hist + hss_hist::kCount * i, cmat, 1e-9, a.out1[i], a.out2[i], dt,
                TabulatedCurves{lc_idat, lc_val}, NoDamage{});
}

__global__ void kernel_mat_forming(int n, PointArrays a, const double* cmat, const int32_t* lc_idat,
                                   const double* lc_val) {
  KESTROM_THREAD_INDEX(i, n)
  mat_forming_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i, a.flag[i],
                    a.hist + forming_hist::kCount * i, cmat, TabulatedCurves{lc_idat, lc_val},
                    NoDamage{});
}

__global__ void kernel_mat_forming_r(int n, PointArrays a, const double* cmat,
                                     const int32_t* lc_idat, const double* lc_val) {
  KESTROM_THREAD_INDEX(i, n)
  mat_forming_r_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i, a.flag[i],
                      a.hist + forming_r_hist::kCount * i, cmat, TabulatedCurves{lc_idat, lc_val},
                      NoDamage{});
}

__global__ void kernel_mat_trip(int n, PointArrays a, const double* cmat, const int32_t* lc_idat,
                                const double* lc_val) {
  KESTROM_THREAD_INDEX(i, n)
  mat_trip_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i, a.hist + trip_hist::kCount * i,
                 cmat, a.out1[i], a.out2[i], TabulatedCurves{lc_idat, lc_val});
}

}  // namespace

void launch_mat_hss(int n, const PointArrays& a, const double* cmat, const int32_t* lc_idat,
                    const double* lc_val, double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_hss)(n, a, cmat, lc_idat, lc_val, dt);
}

void launch_mat_forming(int n, const PointArrays& a, const double* cmat, const int32_t* lc_idat,
                        const double* lc_val) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_forming)(n, a, cmat, lc_idat, lc_val);
}

void launch_mat_forming_r(int n, const PointArrays& a, const double* cmat, const int32_t* lc_idat,
                          const double* lc_val) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_forming_r)(n, a, cmat, lc_idat, lc_val);
}

void launch_mat_trip(int n, const PointArrays& a, const double* cmat, const int32_t* lc_idat,
                     const double* lc_val) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_trip)(n, a, cmat, lc_idat, lc_val);
}

}  // namespace steel_kernels
