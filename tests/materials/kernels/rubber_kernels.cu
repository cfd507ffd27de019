// YEOH, MOONEY_RIVLIN and MULTILAYER_ORTHOTROPIC point kernels of the tests:
// the bodies of the CPU routines run one point per thread with the table
// lookup of the curves. Compiled by nvcc and, on the host device, as C++
// (tests/materials/device/rubber_kernels.cpp).
#include "device/device.h"
#include "materials/kernels/rubber_kernels.h"
#include "materials/models/mat_ml_orthotropic.h"
#include "materials/models/mat_mooney_rivlin.h"
#include "materials/models/mat_yeoh.h"

namespace rubber_kernels {

namespace {

constexpr int kBlock = 128;

int blocks_for(int n) {
  return (n + kBlock - 1) / kBlock;
}

__global__ void kernel_mat_yeoh(int n, const double* strain, const double* deps, double* stress,
                                const double* fmat, double* hist, const double* cmat, double* shear,
                                double* bfac, int32_t* counter, const int32_t* lc_idat,
                                const double* lc_val, double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_yeoh_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, fmat + 9 * i,
                 hist + yeoh_hist::kCount * i, cmat, shear[i], bfac[i], counter[i], dt,
                 TabulatedCurves{lc_idat, lc_val});
}

__global__ void kernel_mat_mooney_rivlin(int n, const double* strain, const double* deps,
                                         double* stress, const double* fmat, double* hist,
                                         const double* cmat, double* bfac, const int32_t* lc_idat,
                                         const double* lc_val, double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_mooney_rivlin_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, fmat + 9 * i,
                          hist + mooney_hist::kCount * i, cmat, bfac[i], dt,
                          TabulatedCurves{lc_idat, lc_val});
}

__global__ void kernel_mat_ml_orthotropic(int n, const double* strain, const double* deps,
                                          double* stress, int32_t* counter, double* hist,
                                          const double* cmat, double dt_mean) {
  KESTROM_THREAD_INDEX(i, n)
  mat_ml_orthotropic_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, counter[i],
                           hist + ml_hist::kCount * i, cmat, dt_mean);
}

__global__ void kernel_rubber_startup(int n, const double* yeoh, const double* mooney,
                                      double* laminate, double* xi) {
  KESTROM_THREAD_INDEX(i, n)
  xi[0] = init_mat_yeoh_point(yeoh);
  xi[1] = init_mat_mooney_rivlin_point(mooney);
  init_mat_ml_orthotropic_cmat_(laminate);
  xi[2] = init_mat_ml_orthotropic_xi(laminate);
}

}  // namespace

void launch_mat_yeoh(int n, const double* strain, const double* deps, double* stress,
                     const double* fmat, double* hist, const double* cmat, double* shear,
                     double* bfac, int32_t* counter, const int32_t* lc_idat, const double* lc_val,
                     double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_yeoh)
  (n, strain, deps, stress, fmat, hist, cmat, shear, bfac, counter, lc_idat, lc_val, dt);
}

void launch_mat_mooney_rivlin(int n, const double* strain, const double* deps, double* stress,
                              const double* fmat, double* hist, const double* cmat, double* bfac,
                              const int32_t* lc_idat, const double* lc_val, double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_mooney_rivlin)
  (n, strain, deps, stress, fmat, hist, cmat, bfac, lc_idat, lc_val, dt);
}

void launch_mat_ml_orthotropic(int n, const double* strain, const double* deps, double* stress,
                               int32_t* counter, double* hist, const double* cmat, double dt_mean) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_ml_orthotropic)
  (n, strain, deps, stress, counter, hist, cmat, dt_mean);
}

void launch_rubber_startup(const double* yeoh, const double* mooney, double* laminate, double* xi) {
  KESTROM_LAUNCH(1, kBlock, 0, 0, kernel_rubber_startup)(1, yeoh, mooney, laminate, xi);
}

}  // namespace rubber_kernels
