// Rock and soil point kernels of the tests: the bodies of the CPU routines
// run one point per thread, the curves through the table lookup. Compiled by
// nvcc and, on the host device, as C++ (tests/materials/device/rock_soil_kernels.cpp).
#include "device/device.h"
#include "materials/kernels/rock_soil_kernels.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_granular_cap.h"
#include "materials/models/mat_hoek_brown.h"
#include "materials/models/mat_mmc.h"
#include "materials/models/mat_soil.h"

namespace rock_soil_kernels {

namespace {

constexpr int kBlock = 128;

int blocks_for(int n) {
  return (n + kBlock - 1) / kBlock;
}

__global__ void kernel_mat_hoek_brown(int n, PointArrays a, const double* cmat) {
  KESTROM_THREAD_INDEX(i, n)
  mat_hoek_brown_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i,
                       a.hist + hoek_brown_hist::kCount * i, cmat);
}

__global__ void kernel_mat_granular_cap(int n, PointArrays a, const double* cmat,
                                        const int32_t* lc_idat, const double* lc_val) {
  KESTROM_THREAD_INDEX(i, n)
  mat_granular_cap_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i,
                         a.hist + granular_cap_hist::kCount * i, cmat,
                         TabulatedCurves{lc_idat, lc_val});
}

__global__ void kernel_mat_soil(int n, PointArrays a, const double* cmat, const int32_t* lc_idat,
                                const double* lc_val) {
  KESTROM_THREAD_INDEX(i, n)
  mat_soil_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i, a.hist + soil_hist::kCount * i,
                 cmat, TabulatedCurves{lc_idat, lc_val});
}

__global__ void kernel_mat_mmc(int n, PointArrays a, const double* cmat, double dt, bool first) {
  KESTROM_THREAD_INDEX(i, n)
  mat_mmc_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i, a.hist + mmc_hist::kCount * i,
                cmat, a.acc[2 * i], a.acc[2 * i + 1], dt, first);
}

}  // namespace

void launch_mat_hoek_brown(int n, const PointArrays& a, const double* cmat) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_hoek_brown)(n, a, cmat);
}

void launch_mat_granular_cap(int n, const PointArrays& a, const double* cmat,
                             const int32_t* lc_idat, const double* lc_val) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_granular_cap)(n, a, cmat, lc_idat, lc_val);
}

void launch_mat_soil(int n, const PointArrays& a, const double* cmat, const int32_t* lc_idat,
                     const double* lc_val) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_soil)(n, a, cmat, lc_idat, lc_val);
}

void launch_mat_mmc(int n, const PointArrays& a, const double* cmat, double dt, bool first) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_mmc)(n, a, cmat, dt, first);
}

}  // namespace rock_soil_kernels
