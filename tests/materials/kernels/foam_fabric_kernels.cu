// Foam, fabric and cable point kernels of the tests: the bodies of the CPU
// routines run one point per thread with the table lookup of the curves.
// Compiled by nvcc and, on the host device, as C++
// (tests/materials/device/foam_fabric_kernels.cpp).
#include "device/device.h"
#include "materials/kernels/foam_fabric_kernels.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_cable.h"
#include "materials/models/mat_fabric.h"
#include "materials/models/mat_fabric_isotropic.h"
#include "materials/models/mat_foam.h"
#include "materials/models/mat_viscous_foam.h"

namespace foam_fabric_kernels {

namespace {

constexpr int kBlock = 128;

int blocks_for(int n) {
  return (n + kBlock - 1) / kBlock;
}

__global__ void kernel_mat_foam(int n, const double* strain, const double* deps, double* stress,
                                const double* size, double* hist, const double* cmat,
                                int32_t* counter, const int32_t* lc_idat, const double* lc_val,
                                double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_foam_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, size[i],
                 hist + foam_hist::kCount * i, cmat, counter[i], dt,
                 TabulatedCurves{lc_idat, lc_val}, NoDamage{});
}

__global__ void kernel_mat_viscous_foam(int n, const double* deps, const double* u, double* stress,
                                        double* hist, const double* cmat, const double* volume,
                                        double* bfac, const int32_t* lc_idat, const double* lc_val,
                                        double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_viscous_foam_point(deps + 6 * i, u + 6 * i, stress + 6 * i,
                         hist + viscous_foam_hist::kCount * i, cmat, volume[i], bfac[i], dt,
                         TabulatedCurves{lc_idat, lc_val});
}

__global__ void kernel_mat_fabric(int n, const double* strain, const double* deps, double* stress,
                                  double* hist, const double* volume, const double* cmat,
                                  const double* u, int32_t* counter, double dt, double t,
                                  double t0) {
  KESTROM_THREAD_INDEX(i, n)
  mat_fabric_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, hist + fabric_hist::kCount * i,
                   volume[i], cmat, u + 6 * i, counter[i], dt, t, t0);
}

__global__ void kernel_mat_fabric_isotropic(int n, const double* deps, double* stress, double* hist,
                                            const double* cmat, const double* u,
                                            const double* volume, double* bfac, double dt,
                                            double t) {
  KESTROM_THREAD_INDEX(i, n)
  mat_fabric_isotropic_point(deps + 6 * i, stress + 6 * i, hist + fabric_iso_hist::kCount * i, cmat,
                             u + 6 * i, volume[i], bfac[i], dt, t);
}

__global__ void kernel_mat_cable(int n, const double* strain, const double* u, double* stress,
                                 int32_t* counter, double* hist, const double* cmat, double* gmax,
                                 double* kmax) {
  KESTROM_THREAD_INDEX(i, n)
  mat_cable_point(strain + 6 * i, u + 6 * i, stress + 6 * i, counter[i],
                  hist + cable_hist::kCount * i, cmat, gmax[i], kmax[i]);
}

}  // namespace

void launch_mat_foam(int n, const double* strain, const double* deps, double* stress,
                     const double* size, double* hist, const double* cmat, int32_t* counter,
                     const int32_t* lc_idat, const double* lc_val, double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_foam)
  (n, strain, deps, stress, size, hist, cmat, counter, lc_idat, lc_val, dt);
}

void launch_mat_viscous_foam(int n, const double* deps, const double* u, double* stress,
                             double* hist, const double* cmat, const double* volume, double* bfac,
                             const int32_t* lc_idat, const double* lc_val, double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_viscous_foam)
  (n, deps, u, stress, hist, cmat, volume, bfac, lc_idat, lc_val, dt);
}

void launch_mat_fabric(int n, const double* strain, const double* deps, double* stress,
                       double* hist, const double* volume, const double* cmat, const double* u,
                       int32_t* counter, double dt, double t, double t0) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_fabric)
  (n, strain, deps, stress, hist, volume, cmat, u, counter, dt, t, t0);
}

void launch_mat_fabric_isotropic(int n, const double* deps, double* stress, double* hist,
                                 const double* cmat, const double* u, const double* volume,
                                 double* bfac, double dt, double t) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_fabric_isotropic)
  (n, deps, stress, hist, cmat, u, volume, bfac, dt, t);
}

void launch_mat_cable(int n, const double* strain, const double* u, double* stress,
                      int32_t* counter, double* hist, const double* cmat, double* gmax,
                      double* kmax) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_cable)
  (n, strain, u, stress, counter, hist, cmat, gmax, kmax);
}

}  // namespace foam_fabric_kernels
