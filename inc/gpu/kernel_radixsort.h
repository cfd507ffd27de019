// Ascending sorts of device arrays for the GPU modules. Both families keep
// equal keys in their input order.
//
// CUB radix sorts over all 32 key bits, with the module's CubStorage as
// temporary memory: the data are read from the current buffers of the double
// buffers, and the sorted data are in the buffers their selectors name after
// the call (either of the two).
// Thrust sorts in place, with the module's CachedAllocator: a failure ends
// the process with exit status 255 after its message on standard error.
#pragma once

#include <cstdint>

#include "cub_storage.h"
#include "gpu/gpu_api.h"

#if defined(KESTROM_DEVICE_CUDA) && !defined(__CUDACC__)
// Host code of the cuda build: CUB's double buffer without the device code.
#include <cub/util_type.cuh>
namespace devlib {
template <class T>
using DoubleBuffer = cub::DoubleBuffer<T>;
}  // namespace devlib
#else
#include "device/algorithms.h"
#endif

void kernelRadixSortCubPairInt(devlib::DoubleBuffer<int32_t>& keys,
                               devlib::DoubleBuffer<int32_t>& values, CubStorage& storage, int n,
                               cudaStream_t stream);
void kernelRadixSortCubPairUint(devlib::DoubleBuffer<uint32_t>& keys,
                                devlib::DoubleBuffer<uint32_t>& values, CubStorage& storage, int n,
                                cudaStream_t stream);
void kernelRadixSortCubPairFloat(devlib::DoubleBuffer<float>& keys,
                                 devlib::DoubleBuffer<float>& values, CubStorage& storage, int n,
                                 cudaStream_t stream);
void kernelRadixSortCubKeyFloat(devlib::DoubleBuffer<float>& keys, CubStorage& storage, int n,
                                cudaStream_t stream);

void kernelRadixSortKeyInt(int32_t* keys, int32_t* values, uint64_t n, CachedAllocator& allocator,
                           cudaStream_t stream);
void kernelRadixSortKeyUint(uint32_t* keys, uint32_t* values, uint64_t n,
                            CachedAllocator& allocator, cudaStream_t stream);
void kernelRadixSortKeyFloat(float* keys, float* values, uint64_t n, CachedAllocator& allocator,
                             cudaStream_t stream);
void kernelRadixSortFloat(float* keys, uint64_t n, CachedAllocator& allocator, cudaStream_t stream);
