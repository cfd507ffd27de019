// Device-wide reductions and sorts for device sources, one interface for both
// builds (namespace devlib):
//  - CUB's two-phase form: DeviceReduce (Sum, Min, Max, Reduce),
//    DeviceRadixSort (SortPairs, SortKeys, over a DoubleBuffer or into output
//    arrays, with a bit range) and CachingDeviceAllocator. A call with a null
//    temporary-storage pointer only stores the temporary size it needs; a
//    call with less than that fails with cudaErrorInvalidValue.
//  - Thrust's calls on a stream policy: reduce, min_element, max_element,
//    minmax_element, sort, sort_by_key with devlib::par(allocator).on(stream)
//    or devlib::par.on(stream); failures are thrown (std::bad_alloc when out
//    of memory, devlib::system_error otherwise).
// Under nvcc these are CUB and Thrust themselves; on the host device they run
// on the CPU cores. Sorts are stable in both; radix sorts order floating-point
// keys by value, with -0.0 equal to +0.0.
#pragma once

#include "device/device.h"

#if defined(__CUDACC__)

#include <thrust/execution_policy.h>
#include <thrust/extrema.h>
#include <thrust/reduce.h>
#include <thrust/sort.h>
#include <thrust/system_error.h>

#include <cub/device/device_radix_sort.cuh>
#include <cub/device/device_reduce.cuh>
#include <cub/util_allocator.cuh>
#include <utility>

namespace devlib {

template <class T>
using DoubleBuffer = cub::DoubleBuffer<T>;
using CachingDeviceAllocator = cub::CachingDeviceAllocator;
using DeviceRadixSort = cub::DeviceRadixSort;
using system_error = thrust::system_error;

// Min and Max of CUB, with Sum and Reduce forwarded unchanged.
struct DeviceReduce {
  template <class In, class Out>
  static cudaError_t Sum(void* temp, std::size_t& temp_bytes, In in, Out out, int n,
                         cudaStream_t stream = 0) {
    return cub::DeviceReduce::Sum(temp, temp_bytes, in, out, n, stream);
  }
  template <class In, class Out>
  static cudaError_t Min(void* temp, std::size_t& temp_bytes, In in, Out out, int n,
                         cudaStream_t stream = 0) {
    return cub::DeviceReduce::Min(temp, temp_bytes, in, out, n, stream);
  }
  template <class In, class Out>
  static cudaError_t Max(void* temp, std::size_t& temp_bytes, In in, Out out, int n,
                         cudaStream_t stream = 0) {
    return cub::DeviceReduce::Max(temp, temp_bytes, in, out, n, stream);
  }
  template <class In, class Out, class Op, class T>
  static cudaError_t Reduce(void* temp, std::size_t& temp_bytes, In in, Out out, int n, Op op,
                            T init, cudaStream_t stream = 0) {
    return cub::DeviceReduce::Reduce(temp, temp_bytes, in, out, n, op, init, stream);
  }
};

using thrust::cuda::par;

template <class Policy, class It>
auto reduce(const Policy& policy, It first, It last) {
  return thrust::reduce(policy, first, last);
}
template <class Policy, class It, class T>
T reduce(const Policy& policy, It first, It last, T init) {
  return thrust::reduce(policy, first, last, init);
}
template <class Policy, class It, class T, class Op>
T reduce(const Policy& policy, It first, It last, T init, Op op) {
  return thrust::reduce(policy, first, last, init, op);
}
template <class Policy, class It>
It min_element(const Policy& policy, It first, It last) {
  return thrust::min_element(policy, first, last);
}
template <class Policy, class It>
It max_element(const Policy& policy, It first, It last) {
  return thrust::max_element(policy, first, last);
}
template <class Policy, class It>
std::pair<It, It> minmax_element(const Policy& policy, It first, It last) {
  const auto result = thrust::minmax_element(policy, first, last);
  return {result.first, result.second};
}
template <class Policy, class It>
void sort(const Policy& policy, It first, It last) {
  thrust::stable_sort(policy, first, last);
}
template <class Policy, class It, class Compare>
void sort(const Policy& policy, It first, It last, Compare compare) {
  thrust::stable_sort(policy, first, last, compare);
}
template <class Policy, class KeyIt, class ValueIt>
void sort_by_key(const Policy& policy, KeyIt first, KeyIt last, ValueIt values) {
  thrust::stable_sort_by_key(policy, first, last, values);
}

}  // namespace devlib

#else

#include "device/host_algorithms.h"

#endif
