// Lumped accelerations and their launcher: one index loop over
// node_update::node_acceleration.
#include "gpu/kernel_mass_scaling.h"
#include "gpu/launcher.h"
#include "gpu/node_slots.h"
#include "node_update.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_mass_scaling";
}  // namespace

namespace mass_scaling {

// VectorMass: the instance with the directional added mass (3 per node) in
// the divisor.
template <bool VectorMass>
__global__ void kernel_mass_scaling(const double* __restrict__ force,
                                    const double* __restrict__ mass,
                                    const double* __restrict__ vecMass, double* acc, int64_t n) {
  KESTROM_THREAD_INDEX(i, n)
  node_update::node_acceleration(i, force, mass[i], VectorMass ? vecMass : nullptr, acc);
}

}  // namespace mass_scaling

void kernelRegularMassScaling(const double* force, const double* mass, const double* vecMass,
                              double* acc, int vectorMassOn, int n, cudaStream_t stream) {
  using mass_scaling::kernel_mass_scaling;
  const uint64_t count = node_slots::items(n);
  if (vectorMassOn != 0) {
    launch::run<kernel_mass_scaling<true>>({"kernel_mass_scaling", kTag, __LINE__}, count, 256,
                                           stream, force, mass, vecMass, acc, int64_t{n});
    return;
  }
  launch::run<kernel_mass_scaling<false>>({"kernel_mass_scaling", kTag, __LINE__}, count, 256,
                                          stream, force, mass, vecMass, acc, int64_t{n});
}
