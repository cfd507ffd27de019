// Thrust reductions on a stream with a module's CachedAllocator as the
// temporary allocator. Each returns its value to the host; failures inside
// the library (a failed temporary allocation, a failed copy of the result)
// are thrown to the caller.
#pragma once

#include <cstdint>
#include <limits>
#include <utility>

#include "device/algorithms.h"
#include "device/device.h"
#include "gpu/gpu_api.h"

#if defined(__CUDACC__)
#include <thrust/system/cuda/error.h>
#endif

// Component-wise addition of all four components.
struct add_type4 {
  template <class V>
  KESTROM_HD V operator()(const V& a, const V& b) const {
    return a + b;
  }
};

namespace thrust_reduction {

[[noreturn]] inline void throwFailure(cudaError_t code) {
#if defined(__CUDACC__)
  throw thrust::system_error(code, thrust::cuda_category());
#else
  devlib::detail::throw_failure(code);
#endif
}

inline void copyAsync(void* destination, const void* source, std::size_t bytes, cudaMemcpyKind kind,
                      cudaStream_t stream) {
  if (const cudaError_t e = cudaMemcpyAsync(destination, source, bytes, kind, stream)) {
    throwFailure(e);
  }
}

// One device element copied to the host; returns when it is there.
template <class T>
T hostValue(const T* element, cudaStream_t stream) {
  T value;
  copyAsync(&value, element, sizeof(T), cudaMemcpyDeviceToHost, stream);
  if (const cudaError_t e = cudaStreamSynchronize(stream)) throwFailure(e);
  return value;
}

template <class T, class Op = add_type4>
T sum(const T* array, uint64_t n, CachedAllocator& allocator, cudaStream_t stream, T zero,
      Op op = Op{}) {
  return devlib::reduce(devlib::par(allocator).on(stream), array, array + n, zero, op);
}

// Over zero items: the type's largest value (nothing of the array is read).
template <class T>
T minimum(const T* array, uint64_t n, CachedAllocator& allocator, cudaStream_t stream) {
  if (n == 0) return std::numeric_limits<T>::max();
  return hostValue(devlib::min_element(devlib::par(allocator).on(stream), array, array + n),
                   stream);
}

// Over zero items: the type's lowest value.
template <class T>
T maximum(const T* array, uint64_t n, CachedAllocator& allocator, cudaStream_t stream) {
  if (n == 0) return std::numeric_limits<T>::lowest();
  return hostValue(devlib::max_element(devlib::par(allocator).on(stream), array, array + n),
                   stream);
}

template <class T>
std::pair<T, T> minimumMaximum(const T* array, uint64_t n, CachedAllocator& allocator,
                               cudaStream_t stream) {
  if (n == 0) return {std::numeric_limits<T>::max(), std::numeric_limits<T>::lowest()};
  const auto [low, high] =
      devlib::minmax_element(devlib::par(allocator).on(stream), array, array + n);
  return {hostValue(low, stream), hostValue(high, stream)};
}

}  // namespace thrust_reduction
