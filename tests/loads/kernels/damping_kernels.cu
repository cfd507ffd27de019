// The stiffness-damping element body and the periodic pair body run one item
// per thread. Compiled by nvcc and, on the host device, as C++
// (tests/loads/damping_kernels.cpp).
#include "device/device.h"
#include "loads/kernels/damping_kernels.h"

namespace damping_kernels {

namespace {

constexpr int kBlock = 128;

__global__ void kernel_stiff_damping(int64_t n, StiffDampingArrays a, int32_t phase, double dt,
                                     double* energy) {
  KESTROM_THREAD_INDEX(e, n) { energy[e] = stiff_damping_element(a, e, phase, dt); }
}

__global__ void kernel_periodic_pairs(int64_t n, PeriodicFrames frames, const int32_t* list,
                                      double* force, const double* mass) {
  KESTROM_THREAD_INDEX(k, n) {
    const int64_t i = list[2 * k], j = list[2 * k + 1];
    periodic_tie_pair(frames, force + 3 * i, force + 3 * j, mass[i], mass[j]);
  }
}

}  // namespace

void launch_stiff_damping(int64_t elements, const StiffDampingArrays& a, int32_t phase, double dt,
                          double* energy) {
  const int blocks = static_cast<int>((elements + kBlock - 1) / kBlock);
  KESTROM_LAUNCH(blocks, kBlock, 0, 0, kernel_stiff_damping)(elements, a, phase, dt, energy);
}

void launch_periodic_pairs(int64_t pairs, const PeriodicFrames& frames, const int32_t* list,
                           double* force, const double* mass) {
  const int blocks = static_cast<int>((pairs + kBlock - 1) / kBlock);
  KESTROM_LAUNCH(blocks, kBlock, 0, 0, kernel_periodic_pairs)(pairs, frames, list, force, mass);
}

}  // namespace damping_kernels
