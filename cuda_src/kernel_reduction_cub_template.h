// CUB reductions through a module's CubStorage: the result goes to the
// source array's cached result buffer, the temporaries to the storage's
// grow-only buffer.
#pragma once

#include <cstdint>

#include "cub_storage.h"
#include "device/algorithms.h"
#include "device/device.h"
#include "gpu/gpu_error.h"

namespace cub_reduction {

inline constexpr const char* kTag = "cuda_inc/kernel_reduction_cub_template";

// Component-wise addition of all four components.
struct addType4 {
  KESTROM_HD float4 operator()(const float4& a, const float4& b) const { return a + b; }
};

// Reduction `reduce(temp, bytes, out)` of `array` into its result buffer;
// returns the buffer's device address (null when it could not be allocated).
template <class T, class Reduce>
T* CubReduce(const T* array, CubStorage& storage, Reduce&& reduce) {
  T* result = static_cast<T*>(storage.resultBuffer(array, static_cast<int32_t>(sizeof(T))));
  if (result == nullptr) return nullptr;
  storage.runTwoPhase([&](void* temp, std::size_t& bytes) { return reduce(temp, bytes, result); },
                      kTag, __LINE__);
  return result;
}

template <class T>
T* CubReductionSum(const T* array, CubStorage& storage, int n, cudaStream_t stream) {
  return CubReduce(array, storage, [&](void* temp, std::size_t& bytes, T* out) {
    return devlib::DeviceReduce::Sum(temp, bytes, array, out, n, stream);
  });
}

template <class T>
T* CubReductionMin(const T* array, CubStorage& storage, int n, cudaStream_t stream) {
  return CubReduce(array, storage, [&](void* temp, std::size_t& bytes, T* out) {
    return devlib::DeviceReduce::Min(temp, bytes, array, out, n, stream);
  });
}

template <class T>
T* CubReductionMax(const T* array, CubStorage& storage, int n, cudaStream_t stream) {
  return CubReduce(array, storage, [&](void* temp, std::size_t& bytes, T* out) {
    return devlib::DeviceReduce::Max(temp, bytes, array, out, n, stream);
  });
}

inline float4* CubReductionFloat4Sum(const float4* array, CubStorage& storage, int n,
                                     cudaStream_t stream) {
  return CubReduce(array, storage, [&](void* temp, std::size_t& bytes, float4* out) {
    return devlib::DeviceReduce::Reduce(temp, bytes, array, out, n, addType4{},
                                        make_float4(0.0f, 0.0f, 0.0f, 0.0f), stream);
  });
}

// The value of a result buffer: one copy on the stream, then the stream's
// synchronisation. Zero when there is no buffer (its failure is reported).
template <class T>
T CubGetReturnValue(const T* result, cudaStream_t stream) {
  T value{};
  if (result == nullptr) return value;
  __gpuErrorCheck(cudaMemcpyAsync(&value, result, sizeof(T), cudaMemcpyDeviceToHost, stream), kTag,
                  __LINE__);
  __gpuErrorCheck(cudaStreamSynchronize(stream), kTag, __LINE__);
  return value;
}

}  // namespace cub_reduction

// The Async and plain launchers of one reduction.
#define KESTROM_CUB_REDUCTION(Name, T, reduction)                                               \
  T* kernelReductionCub##Name##Async(const T* array, CubStorage& storage, int n,                \
                                     cudaStream_t stream) {                                     \
    return cub_reduction::reduction(array, storage, n, stream);                                 \
  }                                                                                             \
  T kernelReductionCub##Name(const T* array, CubStorage& storage, int n, cudaStream_t stream) { \
    return cub_reduction::CubGetReturnValue(                                                    \
        kernelReductionCub##Name##Async(array, storage, n, stream), stream);                    \
  }
