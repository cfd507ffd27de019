// Thrust reductions of double and double4 arrays.
#include "gpu/kernel_reduction.h"
#include "kernel_reduction_thrust_template.h"

using namespace thrust_reduction;

double kernelReductionDoubleAdd(const double* array, uint64_t n, CachedAllocator& allocator,
                                cudaStream_t stream) {
  return sum(array, n, allocator, stream, 0.0);
}

double kernelReductionDoubleMin(const double* array, uint64_t n, CachedAllocator& allocator,
                                cudaStream_t stream) {
  return minimum(array, n, allocator, stream);
}

double kernelReductionDoubleMax(const double* array, uint64_t n, CachedAllocator& allocator,
                                cudaStream_t stream) {
  return maximum(array, n, allocator, stream);
}

std::pair<double, double> kernelReductionDoubleMinMax(const double* array, uint64_t n,
                                                      CachedAllocator& allocator,
                                                      cudaStream_t stream) {
  return minimumMaximum(array, n, allocator, stream);
}

double4 kernelReductionDouble4Add(const double4* array, uint64_t n, CachedAllocator& allocator,
                                  cudaStream_t stream) {
  return sum(array, n, allocator, stream, make_double4(0.0, 0.0, 0.0, 0.0), add_type4{});
}
