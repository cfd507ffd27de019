// Whole-array reductions of device arrays for the GPU modules.
//
// Thrust family: temporaries from the module's CachedAllocator, the call
// waits and returns the value; failures inside the library are thrown.
// CUB family: temporaries and one result buffer per source array in the
// module's CubStorage; the Async form returns the device address of the
// result without waiting, the plain form copies it back and synchronises
// the stream.
//
// A sum over zero items is 0. Minimum and maximum are meant for at least
// one item; over zero items they give the identity of the operation (the
// type's largest value for a minimum, its lowest for a maximum) and read
// nothing of the array.
#pragma once

#include <cstdint>
#include <utility>

#include "cub_storage.h"
#include "device/runtime.h"
#include "gpu/gpu_api.h"

// Thrust reductions: (array, n, allocator, stream).
uint32_t kernelReductionUintAdd(const uint32_t* array, uint64_t n, CachedAllocator& allocator,
                                cudaStream_t stream);
uint32_t kernelReductionUintMin(const uint32_t* array, uint64_t n, CachedAllocator& allocator,
                                cudaStream_t stream);
uint32_t kernelReductionUintMax(const uint32_t* array, uint64_t n, CachedAllocator& allocator,
                                cudaStream_t stream);
std::pair<uint32_t, uint32_t> kernelReductionUintMinMax(const uint32_t* array, uint64_t n,
                                                        CachedAllocator& allocator,
                                                        cudaStream_t stream);
int32_t kernelReductionIntMax(const int32_t* array, uint64_t n, CachedAllocator& allocator,
                              cudaStream_t stream);
float kernelReductionFloatAdd(const float* array, uint64_t n, CachedAllocator& allocator,
                              cudaStream_t stream);
float kernelReductionFloatMin(const float* array, uint64_t n, CachedAllocator& allocator,
                              cudaStream_t stream);
float kernelReductionFloatMax(const float* array, uint64_t n, CachedAllocator& allocator,
                              cudaStream_t stream);
std::pair<float, float> kernelReductionFloatMinMax(const float* array, uint64_t n,
                                                   CachedAllocator& allocator, cudaStream_t stream);
// Minimum into output[0] and maximum into output[1] (host floats) by two
// asynchronous copies on the stream; returns without waiting.
void kernelReductionFloatMinMaxAsync(const float* array, float* output, uint64_t n,
                                     CachedAllocator& allocator, cudaStream_t stream);
float4 kernelReductionFloat4Add(const float4* array, uint64_t n, CachedAllocator& allocator,
                                cudaStream_t stream);
double kernelReductionDoubleAdd(const double* array, uint64_t n, CachedAllocator& allocator,
                                cudaStream_t stream);
double kernelReductionDoubleMin(const double* array, uint64_t n, CachedAllocator& allocator,
                                cudaStream_t stream);
double kernelReductionDoubleMax(const double* array, uint64_t n, CachedAllocator& allocator,
                                cudaStream_t stream);
std::pair<double, double> kernelReductionDoubleMinMax(const double* array, uint64_t n,
                                                      CachedAllocator& allocator,
                                                      cudaStream_t stream);
double4 kernelReductionDouble4Add(const double4* array, uint64_t n, CachedAllocator& allocator,
                                  cudaStream_t stream);

// CUB reductions: (array, storage, n, stream).
#define KESTROM_DECLARE_CUB_REDUCTION(Name, T)                                   \
  T* kernelReductionCub##Name##Async(const T* array, CubStorage& storage, int n, \
                                     cudaStream_t stream);                       \
  T kernelReductionCub##Name(const T* array, CubStorage& storage, int n, cudaStream_t stream);
KESTROM_DECLARE_CUB_REDUCTION(IntAdd, int32_t)
KESTROM_DECLARE_CUB_REDUCTION(IntMin, int32_t)
KESTROM_DECLARE_CUB_REDUCTION(IntMax, int32_t)
KESTROM_DECLARE_CUB_REDUCTION(UintAdd, uint32_t)
KESTROM_DECLARE_CUB_REDUCTION(UintMin, uint32_t)
KESTROM_DECLARE_CUB_REDUCTION(UintMax, uint32_t)
KESTROM_DECLARE_CUB_REDUCTION(FloatAdd, float)
KESTROM_DECLARE_CUB_REDUCTION(FloatMin, float)
KESTROM_DECLARE_CUB_REDUCTION(FloatMax, float)
KESTROM_DECLARE_CUB_REDUCTION(Float4Add, float4)
#undef KESTROM_DECLARE_CUB_REDUCTION
