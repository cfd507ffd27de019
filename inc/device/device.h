// The one header of device sources (kernels, launchers, kernel bodies): the
// CUDA runtime and kernel language under nvcc, the host device otherwise.
//
// Launches:  KESTROM_LAUNCH(grid, block, shared_bytes, stream, kernel)(args...)
// is kernel<<<grid, block, shared_bytes, stream>>>(args...). Kernels that call
// __syncthreads() launch with KESTROM_LAUNCH_BARRIER (same arguments), which
// on the host device runs each block's threads as fibers.
// Index loop: a kernel whose whole body is
//   KESTROM_THREAD_INDEX(i, n) body(i, ...);
// runs body for its thread's global 1-D index i when i < n; on the host
// device one call covers the block as a plain loop.
#pragma once

#include "device/qualifiers.h"
#include "device/runtime.h"

#if defined(__CUDACC__)

#include <cstdio>

#define KESTROM_LAUNCH(grid, block, shared_bytes, stream, ...) \
  __VA_ARGS__<<<grid, block, shared_bytes, stream>>>
#define KESTROM_LAUNCH_BARRIER(grid, block, shared_bytes, stream, ...) \
  __VA_ARGS__<<<grid, block, shared_bytes, stream>>>
#define KESTROM_THREAD_INDEX(i, n) \
  if (const auto i = static_cast<decltype((n) + 0)>(blockIdx.x * blockDim.x + threadIdx.x); i < (n))

#else

#include "device/host_kernel.h"

#endif

#include "device/vector_ops.h"

// Loads and stores of a value that other threads of the same launch read and
// write in place (label propagation): relaxed atomics on the host device,
// where the threads of a launch are host threads; plain accesses under nvcc.
#if defined(__CUDACC__)
template <class T>
KESTROM_HD inline T device_load_relaxed(const T* p) {
  return *p;
}
template <class T>
KESTROM_HD inline void device_store_relaxed(T* p, T v) {
  *p = v;
}
#else
#include <atomic>
template <class T>
inline T device_load_relaxed(const T* p) {
  return std::atomic_ref<T>(*const_cast<T*>(p)).load(std::memory_order_relaxed);
}
template <class T>
inline void device_store_relaxed(T* p, T v) {
  std::atomic_ref<T>(*p).store(v, std::memory_order_relaxed);
}
#endif
