// What every module of libvesk shares around its kernels: the module
// constants, the launch steps of a launcher, the per-GPU slice and the
// choice of the dimension instance.
//
// A launcher reads as its steps (inc/gpu/launcher.h does the grid and the
// constant copy):
//   const cudaStream_t stream = vesk::begin({"kernel_name", kModule, __LINE__}, streams);
//   vesk::copy_params(dp_params, params, streams);         // copying launchers
//   vesk::clear(array, count, streams);                    // where a kernel accumulates
//   vesk::launch_kernel<kernel>(n, stream, args...);
// The launchers that wait for their own kernel use launch_then_check.
#pragma once

#include <cstdint>
#include <type_traits>

#include "device/device.h"
#include "gpu/gpu_error.h"
#include "gpu/launcher.h"

namespace vesk {

// Module constants, the same in every 3-D module.
inline constexpr uint32_t properties_number = 61;  // reals per part in the property table
inline constexpr int32_t renormalization_mode = 0;
inline constexpr uint32_t BLOCK_SIZE_VALUE = 256;     // threads per block of every launch
inline constexpr uint32_t max_neighbor_number = 512;  // neighbour batch of one thread
inline constexpr uint32_t max_gpu_number = 8;

// The step's parameter block of a module, one per precision, with its
// accessors: module_params<Real>() for the kernels, module_block<Real>()
// as the target of copy_params. Expanded once in each module's anonymous
// namespace (constant memory belongs to its module).
#define KESTROM_MODULE_PARAMS()                                        \
  __constant__ SPHParams dp_params;                                    \
  __constant__ SPHParams_d dp_params_d;                                \
  template <class Real>                                                \
  __device__ inline const SPHParamsBlock<Real>& module_params() {      \
    if constexpr (std::is_same_v<Real, float>) {                       \
      return dp_params;                                                \
    } else {                                                           \
      return dp_params_d;                                              \
    }                                                                  \
  }                                                                    \
  template <class Real>                                                \
  const SPHParamsBlock<Real>& module_block() {                         \
    if constexpr (std::is_same_v<Real, float>) {                       \
      return dp_params;                                                \
    } else {                                                           \
      return dp_params_d;                                              \
    }                                                                  \
  }

// Where a launcher reports: its kernel's name, its module's source and line.
struct Site {
  const char* kernel;
  const char* module;
  int line;
};

// The first two steps of every checked launcher: the pending-error check
// under this kernel's name, then, without a stream array, the wait for all
// earlier device work. Returns the stream to launch on.
inline cudaStream_t begin(const Site& site, cudaStream_t* streams) {
  __checkMsg(site.kernel, site.module, site.line);
  if (streams == nullptr) {
    __gpuErrorCheck(cudaDeviceSynchronize(), site.module, site.line);
    return nullptr;
  }
  return streams[0];
}

// The check of the launchers that never wait (the ignition sweeps): the
// pending-error check only; the stream to launch on, the default stream
// without a stream array.
inline cudaStream_t begin_without_wait(const Site& site, cudaStream_t* streams) {
  __checkMsg(site.kernel, site.module, site.line);
  return streams == nullptr ? nullptr : streams[0];
}

// Copies the parameter block into the module's constant block: queued on the
// first stream, or blocking without a stream array. A failed copy surfaces
// at the next check.
template <class Block, class Params>
void copy_params(const Block& block, const Params& params, cudaStream_t* streams) {
  if (streams == nullptr) {
    (void)launch::copy_record(block, params, nullptr, launch::CopyMode::kBlocking);
  } else {
    (void)launch::copy_record(block, params, streams[0], launch::CopyMode::kAsync);
  }
}

// Clears `count` values of an array the kernel accumulates into.
template <class T>
void clear(T* array, uint64_t count, cudaStream_t* streams) {
  if (count == 0) return;
  const auto bytes = static_cast<std::size_t>(count * sizeof(T));
  if (streams == nullptr) {
    (void)cudaMemset(array, 0, bytes);
  } else {
    (void)cudaMemsetAsync(array, 0, bytes, streams[0]);
  }
}

// One thread per work item in blocks of BLOCK_SIZE_VALUE. No work, no launch:
// a grid of zero blocks is refused by the runtime and would leave an error
// that ends the run.
template <auto Kernel, class... A>
void launch_kernel(uint64_t n, cudaStream_t stream, const A&... args) {
  launch::launch_only<Kernel, false>(n, BLOCK_SIZE_VALUE, stream, args...);
}

// The launch-first order of the launchers that always return with their
// kernel finished (the 2-D and water-entry modules, the Balsara and gradient
// kernels): launch on the default stream, then the check under this
// kernel's name, then the wait and its check.
template <auto Kernel, class... A>
void launch_then_check(const Site& site, uint64_t n, const A&... args) {
  launch_kernel<Kernel>(n, nullptr, args...);
  __checkMsg(site.kernel, site.module, site.line);
  __gpuErrorCheck(cudaDeviceSynchronize(), site.module, site.line);
}

// The particles one GPU of a sliced launch works on: floor(n / g) each, the
// last GPU the rest, starting at gpu * floor(n / g).
struct Slice {
  uint32_t count;
  uint32_t first;
};
constexpr Slice gpu_slice(uint32_t n, uint32_t gpu, uint32_t gpus) {
  if (gpus == 0) return Slice{0, 0};
  const uint32_t share = n / gpus;
  const uint32_t first = gpu * share;
  return Slice{gpu + 1 == gpus ? n - share * (gpus - 1) : share, first};
}

// Where a sliced launch goes: its stream, its slice of the thread range and
// of the outputs (the outputs only with a stream).
struct Launch {
  cudaStream_t stream;
  Slice threads;
  uint64_t slice;
};
inline uint32_t gpu_count(int gpus) {
  return gpus > 0 ? static_cast<uint32_t>(gpus) : 1u;
}
inline Launch launch_of(const Site& site, cudaStream_t* streams, uint32_t n, int gpu, int gpus,
                        uint32_t slice_length) {
  Launch l{begin(site, streams), gpu_slice(n, static_cast<uint32_t>(gpu), gpu_count(gpus)), 0u};
  if (streams != nullptr) l.slice = uint64_t{static_cast<uint32_t>(gpu)} * slice_length;
  return l;
}

// The dimension instance of a neighbour kernel: 1 and 2 their own, any other
// value the three-dimensional one. f receives std::integral_constant<int, D>.
constexpr int instance_dimension(int dimension) {
  return dimension == 1 ? 1 : (dimension == 2 ? 2 : 3);
}
template <class F>
void for_dimension(int dimension, F&& f) {
  switch (instance_dimension(dimension)) {
    case 1:
      f(std::integral_constant<int, 1>{});
      break;
    case 2:
      f(std::integral_constant<int, 2>{});
      break;
    default:
      f(std::integral_constant<int, 3>{});
      break;
  }
}

}  // namespace vesk
