// Thrust reductions of signed and unsigned 32-bit arrays.
#include "gpu/kernel_reduction.h"
#include "kernel_reduction_thrust_template.h"

using namespace thrust_reduction;

uint32_t kernelReductionUintAdd(const uint32_t* array, uint64_t n, CachedAllocator& allocator,
                                cudaStream_t stream) {
  return sum(array, n, allocator, stream, 0u);
}

uint32_t kernelReductionUintMin(const uint32_t* array, uint64_t n, CachedAllocator& allocator,
                                cudaStream_t stream) {
  return minimum(array, n, allocator, stream);
}

uint32_t kernelReductionUintMax(const uint32_t* array, uint64_t n, CachedAllocator& allocator,
                                cudaStream_t stream) {
  return maximum(array, n, allocator, stream);
}

std::pair<uint32_t, uint32_t> kernelReductionUintMinMax(const uint32_t* array, uint64_t n,
                                                        CachedAllocator& allocator,
                                                        cudaStream_t stream) {
  return minimumMaximum(array, n, allocator, stream);
}

int32_t kernelReductionIntMax(const int32_t* array, uint64_t n, CachedAllocator& allocator,
                              cudaStream_t stream) {
  return maximum(array, n, allocator, stream);
}
