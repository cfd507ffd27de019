// Concrete point kernels of the tests: the bodies of the CPU routines run one
// point per thread, the curves through the table hook. Compiled by nvcc and,
// on the host device, as C++ (tests/materials/device/concrete_rock_kernels.cpp).
#include "device/device.h"
#include "materials/kernels/concrete_rock_kernels.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_concrete.h"
#include "materials/models/mat_mm_concrete.h"
#include "materials/models/mat_mmc_ost.h"

namespace concrete_rock_kernels {

namespace {

constexpr int kBlock = 128;

int blocks_for(int n) {
  return (n + kBlock - 1) / kBlock;
}

__global__ void kernel_mat_concrete(int n, PointArrays a, const double* cmat, Clock c,
                                    bool is_2018) {
  KESTROM_THREAD_INDEX(i, n)
  mat_concrete_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i,
                     a.hist + concrete_hist::kCount * i, cmat, a.acc[2 * i], a.acc[2 * i + 1], c.dt,
                     c.time, c.start_time, is_2018);
}

__global__ void kernel_mat_mmc_ost(int n, PointArrays a, const double* cmat, Clock c,
                                   const int32_t* lc_idat, const double* lc_val) {
  KESTROM_THREAD_INDEX(i, n)
  mat_mmc_ost_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i,
                    a.hist + mmc_ost_hist::kCount * i, cmat, a.acc[2 * i], a.acc[2 * i + 1], c.dt,
                    c.time, c.start_time, TabulatedCurves{lc_idat, lc_val});
}

__global__ void kernel_mat_mm_concrete(int n, PointArrays a, const double* cmat, Clock c,
                                       const int32_t* lc_idat, const double* lc_val) {
  KESTROM_THREAD_INDEX(i, n)
  mat_mm_concrete_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i,
                        a.hist + mm_concrete_hist::kCount * i, cmat, a.acc[2 * i], a.acc[2 * i + 1],
                        c.dt, c.time, c.start_time, TabulatedCurves{lc_idat, lc_val});
}

}  // namespace

void launch_mat_concrete(int n, const PointArrays& a, const double* cmat, Clock clock,
                         bool is_2018) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_concrete)(n, a, cmat, clock, is_2018);
}

void launch_mat_mmc_ost(int n, const PointArrays& a, const double* cmat, Clock clock,
                        const int32_t* lc_idat, const double* lc_val) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_mmc_ost)
  (n, a, cmat, clock, lc_idat, lc_val);
}

void launch_mat_mm_concrete(int n, const PointArrays& a, const double* cmat, Clock clock,
                            const int32_t* lc_idat, const double* lc_val) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_mm_concrete)
  (n, a, cmat, clock, lc_idat, lc_val);
}

}  // namespace concrete_rock_kernels
