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
