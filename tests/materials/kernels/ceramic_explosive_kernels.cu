// JH ceramic, ceramic, initiation explosive and Lee-Tarver point kernels of
// the tests: the bodies of the CPU routines run one point per thread; the
// ceramic's damage step is the damage driver body, the Lee-Tarver
// diagnostics are counted. Compiled by nvcc and, on the host device, as C++
// (tests/materials/device/ceramic_explosive_kernels.cpp).
#include "device/device.h"
#include "materials/damage/damage_driver.h"
#include "materials/kernels/ceramic_explosive_kernels.h"
#include "materials/material_point.h"
#include "materials/models/mat_ceramic.h"
#include "materials/models/mat_jhc.h"
#include "materials/models/mat_lee_tarver.h"
#include "materials/models/mat_undetonated_explosive.h"

namespace ceramic_explosive_kernels {

namespace {

constexpr int kBlock = 128;

int blocks_for(int n) {
  return (n + kBlock - 1) / kBlock;
}

// The damage driver with the time step as an argument.
struct DeviceDamage {
  double dt;
  KESTROM_HD void operator()(const double* cmat, double& damage, double& second,
                             DamageInput& in) const {
    using namespace mat_slot;
    const double no_directions[9] = {};
    damage_1_(material_detail::rounded(cmat[kDamageModel]),
              material_detail::rounded(cmat[kFailureMode]), cmat + kDamageFieldFirst,
              cmat + kDamageParameterFirst, damage, second, in.deviator, in.effective_stress,
              in.pressure, in.strain, in.plastic_strain, in.plastic_increment, in.rate,
              in.temperature, in.volumetric_strain, no_directions, 0, 0.0, dt, nullptr);
  }
};

// Counts the reported equilibrium iterations of a point.
struct CountNotes {
  int32_t* count;
  KESTROM_HD void operator()(const LeeTarverIteration&) const { ++*count; }
};

__global__ void kernel_mat_jhc(int n, const double* deps, double* stress, int32_t* fail,
                               double* hist, const double* cmat, const double* volume,
                               const double* volume0, double* bulk, double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_jhc_point(deps + 6 * i, stress + 6 * i, fail[i], hist + jhc_hist::kCount * i, cmat, volume[i],
                volume0[i], bulk[i], dt);
}

__global__ void kernel_mat_ceramic(int n, const double* strain, const double* deps, double* stress,
                                   double* hist, const double* cmat, double* bulk, double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_ceramic_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, hist + ceramic_hist::kCount * i,
                    cmat, bulk[i], DeviceDamage{dt});
}

__global__ void kernel_mat_undetonated_explosive(int n, const double* strain, const double* deps,
                                                 double* stress, double* hist, const double* cmat,
                                                 double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_undetonated_explosive_point(strain + 6 * i, deps + 6 * i, stress + 6 * i,
                                  hist + explosive_hist::kCount * i, cmat, dt);
}

__global__ void kernel_mat_lee_tarver(int n, const double* deps, double* stress, double* hist,
                                      const double* cmat, double* bulk, double dt, bool first_cycle,
                                      int32_t* notes) {
  KESTROM_THREAD_INDEX(i, n)
  mat_lee_tarver_point(deps + 6 * i, stress + 6 * i, hist + lee_tarver_hist::kCount * i, cmat,
                       bulk[i], dt, first_cycle, CountNotes{notes + i});
}

}  // namespace

void launch_mat_jhc(int n, const double* deps, double* stress, int32_t* fail, double* hist,
                    const double* cmat, const double* volume, const double* volume0, double* bulk,
                    double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_jhc)
  (n, deps, stress, fail, hist, cmat, volume, volume0, bulk, dt);
}

void launch_mat_ceramic(int n, const double* strain, const double* deps, double* stress,
                        double* hist, const double* cmat, double* bulk, double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_ceramic)
  (n, strain, deps, stress, hist, cmat, bulk, dt);
}

void launch_mat_undetonated_explosive(int n, const double* strain, const double* deps,
                                      double* stress, double* hist, const double* cmat, double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_undetonated_explosive)
  (n, strain, deps, stress, hist, cmat, dt);
}

void launch_mat_lee_tarver(int n, const double* deps, double* stress, double* hist,
                           const double* cmat, double* bulk, double dt, bool first_cycle,
                           int32_t* notes) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_lee_tarver)
  (n, deps, stress, hist, cmat, bulk, dt, first_cycle, notes);
}

}  // namespace ceramic_explosive_kernels
