// What every kernel launcher of cuda_src/ shares: the grid rule, the cache
// preference, the copy of a parameter record into its kernel's constant
// block, the launch itself and the launch check, the dispatch on the solid
// element type and the per-integration-point block table.
//
// A launcher reads as its steps:
//   launch::prefer_l1(kernel, kTag, __LINE__);             // where asked for
//   launch::copy_record(cmat, params, stream);             // constant block
//   launch::run<kernel>({"kernel_name", kTag, __LINE__}, n, 256, stream, args...);
// run() launches ceil(n / B) blocks of B threads (none for n = 0) through
// KESTROM_LAUNCH, then checks the launch with __checkMsg(kernel text, tag,
// line); run_barrier() is the same for kernels that call __syncthreads().
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "device/device.h"
#include "element_classes.h"
#include "gpu/gpu_error.h"

namespace launch {

// The launch check's names: kernel text, the launcher file's tag
// ("cuda_src/<file>") and the source line of the launch.
struct Site {
  const char* kernel;
  const char* file;
  int line;
};

// Blocks of `block` threads that cover n work items.
constexpr uint64_t blocks_for(uint64_t n, uint32_t block) {
  return (n + block - 1) / block;
}

// Launches Kernel(args...) on ceil(n / block) blocks of `block` threads,
// without dynamic shared memory, on `stream`. A count of 0 launches nothing:
// a grid of zero blocks is an invalid configuration. Barrier selects the
// launch form of kernels that call __syncthreads().
template <auto Kernel, bool Barrier, class... A>
void launch_only(uint64_t n, uint32_t block, cudaStream_t stream, const A&... args) {
  if (n == 0) return;
  const dim3 grid(static_cast<unsigned int>(blocks_for(n, block)));
  if constexpr (Barrier) {
    KESTROM_LAUNCH_BARRIER(grid, block, 0, stream, (*Kernel))(args...);
  } else {
    KESTROM_LAUNCH(grid, block, 0, stream, (*Kernel))(args...);
  }
}

// One launch and its check (the check runs for n = 0 too).
template <auto Kernel, class... A>
void run(const Site& site, uint64_t n, uint32_t block, cudaStream_t stream, const A&... args) {
  launch_only<Kernel, false>(n, block, stream, args...);
  __checkMsg(site.kernel, site.file, site.line);
}

template <auto Kernel, class... A>
void run_barrier(const Site& site, uint64_t n, uint32_t block, cudaStream_t stream,
                 const A&... args) {
  launch_only<Kernel, true>(n, block, stream, args...);
  __checkMsg(site.kernel, site.file, site.line);
}

// The larger L1 partition for a register-heavy kernel, checked.
template <class Kernel>
void prefer_l1(Kernel* kernel, const char* file, int line) {
  __gpuErrorCheck(cudaFuncSetCacheConfig(kernel, cudaFuncCachePreferL1), file, line);
}

enum class CopyMode { kAsync, kBlocking };

// Copies a launcher's parameter record whole into its kernel's constant
// block: on the launch stream, so that it is ordered before the kernel, or
// with the blocking copy. The result is returned for the few launchers that
// check it; otherwise a failed copy surfaces at the launch check.
template <class Block, class Record>
cudaError_t copy_record(const Block& block, const Record& record, cudaStream_t stream,
                        CopyMode mode = CopyMode::kAsync) {
  static_assert(sizeof(Block) == sizeof(Record), "constant block and record differ in size");
  if (mode == CopyMode::kBlocking) {
    return cudaMemcpyToSymbol(block, &record, sizeof(Record), 0, cudaMemcpyHostToDevice);
  }
  return cudaMemcpyToSymbolAsync(block, &record, sizeof(Record), 0, cudaMemcpyHostToDevice, stream);
}

// Block size of the per-integration-point kernels of one solid element type:
// a whole multiple of the type's integration points, so that a block holds
// whole elements only.
struct PointBlock {
  int32_t nodes;
  int32_t points;
  uint32_t block;
  constexpr uint32_t elements_per_block() const { return block / static_cast<uint32_t>(points); }
};

// Indexed by element type 1 tetl, 2 hexl, 3 tetq, 4 hexq, 5 tetc, 6 hexc,
// 7 pril, 8 priq, 9 pric; entry 0 unused.
inline constexpr uint32_t kPointBlockSizes[10] = {0, 192, 192, 160, 189, 320, 192, 348, 288, 224};

// The table entry of a run-time element type; all zero outside 1 to 9.
constexpr PointBlock point_block(int32_t type) {
  if (!is_solid_class(type)) return PointBlock{0, 0, 0};
  return PointBlock{kClassNodes[type], kClassPoints[type], kPointBlockSizes[type]};
}

// The entry of a compile-time element type, for template instances.
template <int32_t Type>
inline constexpr PointBlock kPointBlock = point_block(Type);

constexpr bool whole_elements(int32_t type) {
  return kPointBlockSizes[type] % static_cast<uint32_t>(kClassPoints[type]) == 0;
}
static_assert(whole_elements(1) && whole_elements(2) && whole_elements(3) && whole_elements(4) &&
                  whole_elements(5) && whole_elements(6) && whole_elements(7) &&
                  whole_elements(8) && whole_elements(9),
              "a block must hold whole elements");

namespace detail {
template <class F, int32_t... T>
bool for_element_type(int32_t type, F& f, std::integer_sequence<int32_t, T...>) {
  return ((type == T + 1 ? (f(std::integral_constant<int32_t, T + 1>{}), true) : false) || ...);
}
}  // namespace detail

// Calls f(std::integral_constant<int32_t, type>{}) for an element type of 1
// to 9, so that f can pick its template instance; any other value calls
// nothing. Returns whether f was called. A launcher whose check follows the
// dispatch still runs its check.
template <class F>
bool for_element_type(int32_t type, F&& f) {
  return detail::for_element_type(type, f, std::make_integer_sequence<int32_t, kSolidClassCount>{});
}

}  // namespace launch
