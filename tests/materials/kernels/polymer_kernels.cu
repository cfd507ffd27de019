// BB, BERGSTROM_BOYCE and TISSUE_DISPERSED point kernels of the tests: the
// bodies of the CPU routines run one point per thread. Compiled by nvcc and,
// on the host device, as C++ (tests/materials/device/polymer_kernels.cpp).
#include "device/device.h"
#include "materials/kernels/polymer_kernels.h"
#include "materials/models/mat_bb.h"
#include "materials/models/mat_bergstrom_boyce.h"
#include "materials/models/mat_tissue_dispersed.h"

namespace polymer_kernels {

namespace {

constexpr int kBlock = 128;

int blocks_for(int n) {
  return (n + kBlock - 1) / kBlock;
}

__global__ void kernel_mat_bb(int n, const double* strain, const double* deps, double* stress,
                              const double* fmat, double* hist, const double* cmat,
                              int32_t* counter, const int32_t* lc_idat, const double* lc_val,
                              double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_bb_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, fmat + 9 * i,
               hist + bb_hist::kCount * i, cmat, 1.0, counter[i], dt,
               TabulatedCurves{lc_idat, lc_val});
}

__global__ void kernel_mat_bergstrom_boyce(int n, const double* strain, const double* deps,
                                           double* stress, const double* fmat, double* hist,
                                           const double* cmat, double* bfac, int32_t* counter,
                                           double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_bergstrom_boyce_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, fmat + 9 * i,
                            hist + bbl_hist::kCount * i, cmat, 1.0, bfac[i], counter[i], dt);
}

__global__ void kernel_mat_tissue_dispersed(int n, double* stress, const double* fmat,
                                            const double* umat, const double* hist,
                                            const double* cmat, double* gmax, double* kmax) {
  KESTROM_THREAD_INDEX(i, n)
  mat_tissue_dispersed_point(stress + 6 * i, fmat + 9 * i, umat + 6 * i,
                             hist + tissue_hist::kCount * i, cmat, gmax[i], kmax[i]);
}

}  // namespace

void launch_mat_bb(int n, const double* strain, const double* deps, double* stress,
                   const double* fmat, double* hist, const double* cmat, int32_t* counter,
                   const int32_t* lc_idat, const double* lc_val, double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_bb)
  (n, strain, deps, stress, fmat, hist, cmat, counter, lc_idat, lc_val, dt);
}

void launch_mat_bergstrom_boyce(int n, const double* strain, const double* deps, double* stress,
                                const double* fmat, double* hist, const double* cmat,
                                double* bfac, int32_t* counter, double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_bergstrom_boyce)
  (n, strain, deps, stress, fmat, hist, cmat, bfac, counter, dt);
}

void launch_mat_tissue_dispersed(int n, double* stress, const double* fmat, const double* umat,
                                 const double* hist, const double* cmat, double* gmax,
                                 double* kmax) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_tissue_dispersed)
  (n, stress, fmat, umat, hist, cmat, gmax, kmax);
}

}  // namespace polymer_kernels
