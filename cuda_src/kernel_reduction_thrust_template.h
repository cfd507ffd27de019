// Thrust reductions on a stream with a module's CachedAllocator as the
// temporary allocator. Each returns its value to the host. A failure inside
// the library (a launch refused within the reduction, a failed temporary
// allocation, a failed copy of the result) is reported through the runtime's
// error check, which ends the run with its report and last output; the
// reduction then gives the value of an empty array.
#pragma once

#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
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

// The runtime's code of a library failure.
inline cudaError_t failureCode(const std::runtime_error& e) {
#if defined(__CUDACC__)
  if (const auto* s = dynamic_cast<const thrust::system_error*>(&e))
    return static_cast<cudaError_t>(s->code().value());
#else
  if (const auto* s = dynamic_cast<const devlib::system_error*>(&e)) return s->code();
#endif
  return cudaErrorUnknown;
}

// Runs one reduction; a library failure is reported (the run ends at the
// next check) and `empty` returned in its place. An uncaught failure would
// end the program without the report and the last output.
template <class F, class T>
T guarded(F&& reduce, T empty) {
  try {
    return reduce();
  } catch (const std::bad_alloc&) {
    __gpuErrorCheck(cudaErrorMemoryAllocation, "cuda_src/kernel_reduction_thrust", __LINE__);
  } catch (const std::runtime_error& e) {
    __gpuErrorCheck(failureCode(e), "cuda_src/kernel_reduction_thrust", __LINE__);
  }
  return empty;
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
  return guarded(
      [&] { return devlib::reduce(devlib::par(allocator).on(stream), array, array + n, zero, op); },
      zero);
}

// Over zero items: the type's largest value (nothing of the array is read).
template <class T>
T minimum(const T* array, uint64_t n, CachedAllocator& allocator, cudaStream_t stream) {
  if (n == 0) return std::numeric_limits<T>::max();
  return guarded(
      [&] {
        return hostValue(devlib::min_element(devlib::par(allocator).on(stream), array, array + n),
                         stream);
      },
      std::numeric_limits<T>::max());
}

// Over zero items: the type's lowest value.
template <class T>
T maximum(const T* array, uint64_t n, CachedAllocator& allocator, cudaStream_t stream) {
  if (n == 0) return std::numeric_limits<T>::lowest();
  return guarded(
      [&] {
        return hostValue(devlib::max_element(devlib::par(allocator).on(stream), array, array + n),
                         stream);
      },
      std::numeric_limits<T>::lowest());
}

template <class T>
std::pair<T, T> minimumMaximum(const T* array, uint64_t n, CachedAllocator& allocator,
                               cudaStream_t stream) {
  const std::pair<T, T> empty{std::numeric_limits<T>::max(), std::numeric_limits<T>::lowest()};
  if (n == 0) return empty;
  return guarded(
      [&] {
        const auto [low, high] =
            devlib::minmax_element(devlib::par(allocator).on(stream), array, array + n);
        return std::pair<T, T>{hostValue(low, stream), hostValue(high, stream)};
      },
      empty);
}

}  // namespace thrust_reduction
