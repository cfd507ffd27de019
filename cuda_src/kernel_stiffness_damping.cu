// Stiffness-proportional damping of the element module: the CPU stage's
// per-element body, one thread per element, and the energy sums in the CPU
// stage's blocks.
#include "gpu/kernel_element.h"
#include "gpu/launcher.h"
#include "loads/damping_body.h"

namespace {

constexpr const char* kTag = "cuda_src/kernel_stiffness_damping";
constexpr uint32_t kBlock = 192;

// The CPU stage passes over failed elements (failed word 1) and rigid ones;
// on the device a failed element's status holds its erosion code instead.
KESTROM_HD inline bool undamped(const int32_t* status, const int32_t* rigid, int64_t e) {
  return status[e] != 0 || rigid[e] != 0;
}

}  // namespace

__global__ void kernel_stiffness_damping_add(const int32_t* status, const int32_t* rigid,
                                             StiffDampingArrays a, double* energy, double dt,
                                             int32_t ne) {
  KESTROM_THREAD_INDEX(e, ne) {
    energy[e] = undamped(status, rigid, e) ? 0.0 : stiff_damping_element(a, e, 1, dt);
  }
}

__global__ void kernel_stiffness_damping_remove(const int32_t* status, const int32_t* rigid,
                                                StiffDampingArrays a, int32_t ne) {
  KESTROM_THREAD_INDEX(e, ne) {
    if (!undamped(status, rigid, e)) stiff_damping_element(a, e, 2, 0.0);
  }
}

__global__ void kernel_damping_energy_blocks(const int32_t* status, const int32_t* rigid,
                                             const double* energy, double* sums, int32_t ne,
                                             int32_t blocks) {
  KESTROM_THREAD_INDEX(b, blocks) {
    double sum = 0.0;
    const int64_t first = int64_t{b} * kDampingEnergyBlock;
    const int64_t last = first + kDampingEnergyBlock < ne ? first + kDampingEnergyBlock : ne;
    for (int64_t e = first; e < last; ++e)
      if (!undamped(status, rigid, e)) sum += energy[e];
    sums[b] = sum;
  }
}

void kernelStiffnessDampingAdd(const int32_t* status, const int32_t* rigid,
                               const float* dampingData, const double* increment,
                               const double* volume, double* elementEnergy, float* dampingStress,
                               double dt, double* stress, int32_t ngp, int32_t numElements) {
  const StiffDampingArrays a{ngp, dampingData, dampingStress, stress, increment, volume};
  launch::run<kernel_stiffness_damping_add>({"kernel_stiffness_damping_add", kTag, __LINE__},
                                            static_cast<uint64_t>(numElements), kBlock, nullptr,
                                            status, rigid, a, elementEnergy, dt, numElements);
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
}

void kernelStiffnessDampingRemove(const int32_t* status, const int32_t* rigid,
                                  const float* dampingData, float* dampingStress, double* stress,
                                  int32_t ngp, int32_t numElements) {
  const StiffDampingArrays a{ngp, dampingData, dampingStress, stress, nullptr, nullptr};
  launch::run<kernel_stiffness_damping_remove>({"kernel_stiffness_damping_remove", kTag, __LINE__},
                                               static_cast<uint64_t>(numElements), kBlock, nullptr,
                                               status, rigid, a, numElements);
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
}

void kernelDampingEnergyBlocks(const int32_t* status, const int32_t* rigid,
                               const double* elementEnergy, double* blockSums,
                               int32_t numElements) {
  const int32_t blocks = (numElements + kDampingEnergyBlock - 1) / kDampingEnergyBlock;
  launch::run<kernel_damping_energy_blocks>({"kernel_damping_energy_blocks", kTag, __LINE__},
                                            static_cast<uint64_t>(blocks), 64, nullptr, status,
                                            rigid, elementEnergy, blockSums, numElements, blocks);
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
}
