// FLUID, BATTERY, TOLVA and FUNCTION_HYPER point kernels of the tests: the
// bodies of the CPU routines run one point per thread, the battery with the
// table lookup of its hardening curve, the function-valued types with
// closed-form function hooks. Compiled by nvcc and, on the host device, as C++
// (tests/materials/device/function_materials_kernels.cpp).
#include "device/device.h"
#include "materials/kernels/function_materials_kernels.h"
#include "materials/models/mat_battery.h"
#include "materials/models/mat_fluid.h"
#include "materials/models/mat_function.h"
#include "materials/models/mat_function_hyper.h"

namespace function_materials_kernels {

namespace {

constexpr int kBlock = 128;

int blocks_for(int n) {
  return (n + kBlock - 1) / kBlock;
}

__global__ void kernel_mat_fluid(int n, PointArrays a, const double* cmat, double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_fluid_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i,
                  a.hist + fluid_hist::kCount * i, cmat, dt);
}

__global__ void kernel_mat_battery(int n, PointArrays a, const double* cmat, const int32_t* lc_idat,
                                   const double* lc_val, double volume, double dt, double t) {
  KESTROM_THREAD_INDEX(i, n)
  mat_battery_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i,
                    a.hist + battery_hist::kCount * i, cmat, volume, dt, t,
                    TabulatedCurves{lc_idat, lc_val});
}

__global__ void kernel_mat_function(int n, PointArrays a, const double* cmat,
                                    const int32_t* lc_idat, const double* lc_val, double dt,
                                    double t) {
  KESTROM_THREAD_INDEX(i, n) {
    double bulk = 0.0;
    mat_function_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i,
                       a.hist + function_hist::kCount * i, cmat, a.counter[i], bulk, dt, t,
                       TolvaFunctions{}, TabulatedCurves{lc_idat, lc_val}, NoDamage{});
  }
}

__global__ void kernel_mat_function_hyper(int n, PointArrays a, const double* cmat) {
  KESTROM_THREAD_INDEX(i, n)
  mat_function_hyper_point(a.fmat + 9 * i, a.stress + 6 * i, cmat, MooneyEnergy{});
}

}  // namespace

void launch_mat_function(int n, const PointArrays& a, const double* cmat, const int32_t* lc_idat,
                         const double* lc_val, double dt, double t) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_function)
  (n, a, cmat, lc_idat, lc_val, dt, t);
}

void launch_mat_function_hyper(int n, const PointArrays& a, const double* cmat) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_function_hyper)(n, a, cmat);
}

void launch_mat_fluid(int n, const PointArrays& a, const double* cmat, double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_fluid)(n, a, cmat, dt);
}

void launch_mat_battery(int n, const PointArrays& a, const double* cmat, const int32_t* lc_idat,
                        const double* lc_val, double volume, double dt, double t) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_battery)
  (n, a, cmat, lc_idat, lc_val, volume, dt, t);
}

}  // namespace function_materials_kernels
