// Thrust reductions of float and float4 arrays.
#include "gpu/kernel_reduction.h"
#include "kernel_reduction_thrust_template.h"

using namespace thrust_reduction;

float kernelReductionFloatAdd(const float* array, uint64_t n, CachedAllocator& allocator,
                              cudaStream_t stream) {
  return sum(array, n, allocator, stream, 0.0f);
}

float kernelReductionFloatMin(const float* array, uint64_t n, CachedAllocator& allocator,
                              cudaStream_t stream) {
  return minimum(array, n, allocator, stream);
}

float kernelReductionFloatMax(const float* array, uint64_t n, CachedAllocator& allocator,
                              cudaStream_t stream) {
  return maximum(array, n, allocator, stream);
}

std::pair<float, float> kernelReductionFloatMinMax(const float* array, uint64_t n,
                                                   CachedAllocator& allocator,
                                                   cudaStream_t stream) {
  return minimumMaximum(array, n, allocator, stream);
}

void kernelReductionFloatMinMaxAsync(const float* array, float* output, uint64_t n,
                                     CachedAllocator& allocator, cudaStream_t stream) {
  if (n == 0) {
    // No element to copy from: the identities, still in stream order.
    static const float kEmpty[2] = {std::numeric_limits<float>::max(),
                                    std::numeric_limits<float>::lowest()};
    copyAsync(output, kEmpty, sizeof(kEmpty), cudaMemcpyHostToHost, stream);
    return;
  }
  guarded(
      [&] {
        const auto [low, high] =
            devlib::minmax_element(devlib::par(allocator).on(stream), array, array + n);
        copyAsync(&output[0], low, sizeof(float), cudaMemcpyDeviceToHost, stream);
        copyAsync(&output[1], high, sizeof(float), cudaMemcpyDeviceToHost, stream);
        return 0;
      },
      0);
}

float4 kernelReductionFloat4Add(const float4* array, uint64_t n, CachedAllocator& allocator,
                                cudaStream_t stream) {
  return sum(array, n, allocator, stream, make_float4(0.0f, 0.0f, 0.0f, 0.0f), add_type4{});
}
