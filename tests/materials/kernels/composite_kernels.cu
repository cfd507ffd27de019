// ORTHOTROPIC, ORTHOTROPIC_2, COMPOSITE, COMPOSITE_WOVEN and COMPOSITE_DAMAGE
// point kernels of the tests: the bodies of the CPU routines run one point
// per thread. Compiled by nvcc and, on the host device, as C++
// (tests/materials/device/composite_kernels.cpp).
#include "device/device.h"
#include "materials/kernels/composite_kernels.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_composite.h"
#include "materials/models/mat_composite_damage.h"
#include "materials/models/mat_composite_woven.h"
#include "materials/models/mat_orthotropic.h"
#include "materials/models/mat_orthotropic_2.h"

namespace composite_kernels {

namespace {

constexpr int kBlock = 128;

int blocks_for(int n) {
  return (n + kBlock - 1) / kBlock;
}

__global__ void kernel_mat_orthotropic(int n, const double* strain, const double* deps,
                                       double* stress, int32_t* fail, double* hist,
                                       const double* cmat, double* bfac, double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_orthotropic_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, fail[i],
                        hist + ortho_hist::kCount * i, cmat, bfac[i], dt);
}

__global__ void kernel_mat_orthotropic_2(int n, const double* strain, const double* deps,
                                         const double* u, double* stress, int32_t* counter,
                                         double* hist, const double* cmat, const int32_t* lc_idat,
                                         const double* lc_val) {
  KESTROM_THREAD_INDEX(i, n)
  mat_orthotropic_2_point(strain + 6 * i, deps + 6 * i, u + 6 * i, stress + 6 * i, counter[i],
                          hist + ortho2_hist::kCount * i, cmat, TabulatedCurves{lc_idat, lc_val});
}

__global__ void kernel_mat_composite(int n, int woven, const double* strain, const double* deps,
                                     double* stress, int32_t* fail, double* hist,
                                     const double* cmat, const double* volume, double dt,
                                     int32_t* stable) {
  KESTROM_THREAD_INDEX(i, n) {
    double* h = hist + composite_hist::kCount * i;
    if (woven != 0) {
      double c3[3];
      stable[i] = mat_composite_woven_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, fail[i],
                                            h, cmat, volume[i], 1.0, dt, c3)
                      ? 1
                      : 0;
    } else {
      mat_composite_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, fail[i], h, cmat, volume[i],
                          1.0, dt);
    }
  }
}

__global__ void kernel_mat_composite_damage(int n, const double* strain, const double* deps,
                                            double* stress, int32_t* fail, double* hist,
                                            const double* cmat, const double* volume) {
  KESTROM_THREAD_INDEX(i, n)
  mat_composite_damage_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, fail[i],
                             hist + cdamage_hist::kCount * i, cmat, volume[i], 1.0);
}

__global__ void kernel_composite_startup(int n, double* ortho, double* composite, double* damage,
                                         const double* o2, const double* corners,
                                         double* composite_hist, double* damage_hist, double* out) {
  KESTROM_THREAD_INDEX(i, n) {
    init_mat_orthotropic_cmat_(ortho);
    out[0] = init_mat_orthotropic_bulk(ortho);
    out[1] = init_mat_orthotropic_xi(ortho);
    init_mat_composite_cmat_(composite);
    double c3[3];
    out[2] = init_mat_composite_point(composite, composite_hist, out[3], out[4], c3) ? 1.0 : 0.0;
    init_mat_composite_damage_cmat_(damage);
    init_mat_composite_damage_point(damage, damage_hist, corners);
    orthotropic_2_fibre(o2, corners, out + 5);
    out[8] = init_mat_orthotropic_2_shear(o2);
    out[9] = init_mat_orthotropic_2_bulk(o2);
  }
}

}  // namespace

void launch_mat_orthotropic(int n, const double* strain, const double* deps, double* stress,
                            int32_t* fail, double* hist, const double* cmat, double* bfac,
                            double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_orthotropic)
  (n, strain, deps, stress, fail, hist, cmat, bfac, dt);
}

void launch_mat_orthotropic_2(int n, const double* strain, const double* deps, const double* u,
                              double* stress, int32_t* counter, double* hist, const double* cmat,
                              const int32_t* lc_idat, const double* lc_val) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_orthotropic_2)
  (n, strain, deps, u, stress, counter, hist, cmat, lc_idat, lc_val);
}

void launch_mat_composite(int n, int woven, const double* strain, const double* deps,
                          double* stress, int32_t* fail, double* hist, const double* cmat,
                          const double* volume, double dt, int32_t* stable) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_composite)
  (n, woven, strain, deps, stress, fail, hist, cmat, volume, dt, stable);
}

void launch_mat_composite_damage(int n, const double* strain, const double* deps, double* stress,
                                 int32_t* fail, double* hist, const double* cmat,
                                 const double* volume) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_composite_damage)
  (n, strain, deps, stress, fail, hist, cmat, volume);
}

void launch_composite_startup(double* ortho, double* composite, double* damage, const double* o2,
                              const double* corners, double* composite_hist, double* damage_hist,
                              double* out) {
  KESTROM_LAUNCH(1, kBlock, 0, 0, kernel_composite_startup)
  (1, ortho, composite, damage, o2, corners, composite_hist, damage_hist, out);
}

}  // namespace composite_kernels
