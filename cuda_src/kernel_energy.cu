// Element internal energies of the element module: the sum of an element's
// point energies.
#include "gpu/kernel_element.h"
#include "gpu/launcher.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_energy";
}

__global__ void kernel_sum_energy(const float* point, float* element, int32_t ngp, int32_t ne) {
  KESTROM_THREAD_INDEX(e, ne) {
    float sum = 0.0f;
    for (int32_t q = 0; q < ngp; ++q) sum += point[int64_t{ngp} * e + q];
    element[e] = sum;
  }
}

void kernelSumEnergy(const float* pointEnergy, float* elementEnergy, int32_t ngp, int32_t ne,
                     cudaStream_t stream) {
  launch::run<kernel_sum_energy>({"kernel_sum_energy", kTag, __LINE__},
                                 static_cast<uint64_t>(ne > 0 ? ne : 0), 192, stream, pointEnergy,
                                 elementEnergy, ngp, ne);
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
}
