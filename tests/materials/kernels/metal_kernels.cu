// METAL and Mie-Grueneisen point kernels of the tests: the bodies of the CPU
// routines run one point (or one element) per thread with the table lookup
// of the curves. Compiled by nvcc and, on the host device, as C++
// (tests/materials/device/metal_kernels.cpp).
#include "device/device.h"
#include "materials/kernels/metal_kernels.h"
#include "materials/models/eos_gruneisen.h"
#include "materials/models/mat_metal.h"

namespace metal_kernels {

namespace {

constexpr int kBlock = 128;

int blocks_for(int n) {
  return (n + kBlock - 1) / kBlock;
}

__global__ void kernel_mat_metal(int n, const double* strain, const double* deps, double* stress,
                                 int32_t* counter, double* hist, const double* cmat,
                                 const double* volume, const int32_t* lc_idat, const double* lc_val,
                                 double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_metal_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, counter[i],
                  hist + metal_hist::kCount * i, cmat, volume[i], nullptr, 0, dt,
                  TabulatedCurves{lc_idat, lc_val}, NoDamage{});
}

__global__ void kernel_init_mat_metal(int n, const double* cmat, double* stress, double* hist,
                                      const int32_t* lc_idat, const double* lc_val) {
  KESTROM_THREAD_INDEX(i, n)
  init_mat_metal_point(cmat, stress + 6 * i, hist + metal_hist::kCount * i, nullptr, 0,
                       TabulatedCurves{lc_idat, lc_val});
}

// The points of element e, its accumulators from zero.
KESTROM_HD inline void eos_element(int e, double* stress, const double* deps, const double* volume,
                                   const double* volume0, const double* eos, const double* cmat,
                                   double* pressure, const double* energy, double* bulk, double* xi,
                                   double* size, double dt) {
  bulk[e] = 0.0;
  xi[e] = 0.0;
  for (int p = 0; p < 8; ++p) {
    const int k = 8 * e + p;
    eos_gruneisen_point(stress + 6 * k, deps + 6 * k, volume[k], volume0[k], eos, cmat, pressure[k],
                        energy[k], bulk[e], xi[e], size[e],
                        eos_pressure_cutoff(eos, kNoPressureCutoff), dt, true);
  }
}

__global__ void kernel_eos_gruneisen(int elements, double* stress, const double* deps,
                                     const double* volume, const double* volume0, const double* eos,
                                     const double* cmat, double* pressure, const double* energy,
                                     double* bulk, double* xi, double* size, double dt) {
  KESTROM_THREAD_INDEX(e, elements)
  eos_element(e, stress, deps, volume, volume0, eos, cmat, pressure, energy, bulk, xi, size, dt);
}

}  // namespace

void launch_mat_metal(int n, const double* strain, const double* deps, double* stress,
                      int32_t* counter, double* hist, const double* cmat, const double* volume,
                      const int32_t* lc_idat, const double* lc_val, double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_metal)
  (n, strain, deps, stress, counter, hist, cmat, volume, lc_idat, lc_val, dt);
}

void launch_init_mat_metal(int n, const double* cmat, double* stress, double* hist,
                           const int32_t* lc_idat, const double* lc_val) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_init_mat_metal)
  (n, cmat, stress, hist, lc_idat, lc_val);
}

void launch_eos_gruneisen(int elements, double* stress, const double* deps, const double* volume,
                          const double* volume0, const double* eos, const double* cmat,
                          double* pressure, const double* energy, double* bulk, double* xi,
                          double* size, double dt) {
  KESTROM_LAUNCH(blocks_for(elements), kBlock, 0, 0, kernel_eos_gruneisen)
  (elements, stress, deps, volume, volume0, eos, cmat, pressure, energy, bulk, xi, size, dt);
}

}  // namespace metal_kernels
