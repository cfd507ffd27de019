// Kernel language of the host device: qualifiers, built-in indices, launches,
// barriers, atomics and intrinsics, so that CUDA kernels compile as C++.
//
// A launch runs the grid's blocks in parallel on the CPU cores (OpenMP).
// Plain form (KESTROM_LAUNCH): a block's threads are a loop calling the
// kernel once per thread; a kernel written as KESTROM_THREAD_INDEX(i, n)
// body(i, ...) is instead called once per worker, its index loop covering
// the worker's range of blocks (of thread indices in a 1-D launch without
// shared memory): one plain loop over the index.
// Barrier form (KESTROM_LAUNCH_BARRIER): each thread of a block is a fiber
// (Boost.Context) on the worker that runs the block; __syncthreads() switches
// to the next thread, so every thread reaches the barrier before any passes.
// __shared__ variables are per worker thread, so the fibers of a block share
// them; __constant__ variables are per worker thread too and are loaded with
// the launch device's constant storage when a worker starts a launch.
#pragma once

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <tuple>
#include <type_traits>
#include <utility>

#include "device/host_runtime.h"

// Thread-local storage of the static block: the program and the libraries it
// is linked with (not libraries opened at run time).
#define KESTROM_TLS __thread __attribute__((tls_model("initial-exec")))

#define __host__
#define __device__
#define __global__
#define __forceinline__ inline __attribute__((always_inline))
#define __launch_bounds__(...)
#define __align__(n) __attribute__((aligned(n)))
#define __shared__ static KESTROM_TLS
#define __constant__ KESTROM_TLS

// Built-in indices of the running thread.
extern KESTROM_TLS uint3 threadIdx;
extern KESTROM_TLS uint3 blockIdx;
extern KESTROM_TLS dim3 blockDim;
extern KESTROM_TLS dim3 gridDim;
constexpr int warpSize = 32;

namespace hostdev::detail {

struct LaunchShape {
  dim3 grid;
  dim3 block;
  std::size_t shared_bytes;
  cudaStream_t stream;
};

// Per worker thread state of the block it runs.
struct BlockState {
  bool block_mode;      // this call may cover whole blocks (1-D blocks)
  bool covered;         // the kernel's index loop covered them
  bool in_fiber;        // running as a fiber of the barrier form
  std::uint64_t first;  // index range the call may cover in block mode
  std::uint64_t last;
  std::atomic<int>* failure;  // the launch's failure code (0: none)
};
extern KESTROM_TLS BlockState tls_block;

// Thrown by __trap() and caught by the launch; never leaves a launch.
struct KernelTrap {};

// Checks the configuration, stream and faults. Returns the device the launch
// runs on, or -1 when it must not run (the error is then recorded). A launch
// that runs becomes the calling thread's last launch (hostdev::last_launch).
int begin_launch(const LaunchShape& shape, const void* kernel, bool barrier);

// Ends a launch: a kernel failure leaves the device in the sticky state.
void end_launch(int device, int failure);

// Prepares a worker thread for a launch on `device`: indices' extents and the
// device's constant storage.
void enter_worker(int device, const LaunchShape& shape, std::atomic<int>* failure);

// Ends a worker thread's part of a launch.
inline void leave_worker() {
  tls_block.failure = nullptr;
  blockDim = dim3{};
}

// Runs one block of the barrier form: every thread of `block` as a fiber.
using ThreadBody = void (*)(const void* args);
void run_fiber_block(const dim3& block, ThreadBody body, const void* args);

// Barrier of the block's threads.
void barrier();

[[noreturn]] void trap();

inline void set_block_index(std::uint64_t linear, const dim3& grid) {
  if (grid.y == 1 && grid.z == 1) {
    blockIdx.x = static_cast<unsigned int>(linear);  // 1-D grid: no divisions
    return;
  }
  blockIdx.x = static_cast<unsigned int>(linear % grid.x);
  blockIdx.y = static_cast<unsigned int>((linear / grid.x) % grid.y);
  blockIdx.z = static_cast<unsigned int>(linear / (std::uint64_t{grid.x} * grid.y));
}

// Runs `run_chunk(first, last)` on contiguous ranges of the grid's linear
// block indices, one range per worker thread.
template <class F>
void for_each_chunk(int device, const LaunchShape& shape, std::atomic<int>& failure,
                    F&& run_chunk) {
  const std::uint64_t total = std::uint64_t{shape.grid.x} * shape.grid.y * shape.grid.z;
  if (total == 1 || omp_get_max_threads() == 1 || omp_in_parallel()) {
    enter_worker(device, shape, &failure);
    run_chunk(std::uint64_t{0}, total);
    leave_worker();
    return;
  }
#pragma omp parallel
  {
    enter_worker(device, shape, &failure);
    const auto threads = static_cast<std::uint64_t>(omp_get_num_threads());
    const auto me = static_cast<std::uint64_t>(omp_get_thread_num());
    const std::uint64_t share = total / threads;
    const std::uint64_t extra = total % threads;
    const std::uint64_t first = me * share + std::min(me, extra);
    const std::uint64_t last = first + share + (me < extra ? 1 : 0);
    if (first < last) run_chunk(first, last);
    leave_worker();
  }
}

// Runs thread indices [first, last) of a 1-D launch on the calling worker: a
// kernel written as an index loop covers them in one call; any other kernel
// is called once per thread index.
template <auto Kernel, class... A>
void run_index_range(std::uint64_t first, std::uint64_t last, std::atomic<int>& failure,
                     const A&... args) {
  const unsigned int width = blockDim.x;
  try {
    blockIdx.x = static_cast<unsigned int>(first / width);
    threadIdx = uint3{static_cast<unsigned int>(first % width), 0, 0};
    tls_block.block_mode = true;
    tls_block.covered = false;
    tls_block.first = first;
    tls_block.last = last;
    Kernel(args...);
    tls_block.block_mode = false;
    if (tls_block.covered) return;
    for (std::uint64_t t = first + 1; t < last; ++t) {
      if (t % width == 0 && failure.load(std::memory_order_relaxed) != 0) return;
      blockIdx.x = static_cast<unsigned int>(t / width);
      threadIdx.x = static_cast<unsigned int>(t % width);
      Kernel(args...);
    }
  } catch (const KernelTrap&) {
    tls_block.block_mode = false;
    int expected = 0;
    failure.compare_exchange_strong(expected, cudaErrorLaunchFailure);
  }
}

// A 1-D launch without shared memory is split by thread index, not by block:
// each worker takes an equal run of indices (whole cache lines of 8-byte
// values), so that a grid of fewer blocks than cores still uses every core.
// A worker takes at least kIndexGrain indices: a small launch stays on few
// workers, whose start would cost more than they save.
constexpr std::uint64_t kIndexGrain = 128;

template <auto Kernel, class... A>
void run_plain_by_index(int device, const LaunchShape& shape, std::atomic<int>& failure,
                        const A&... args) {
  const std::uint64_t total = std::uint64_t{shape.grid.x} * shape.block.x;
  const std::uint64_t workers = std::min<std::uint64_t>(
      static_cast<std::uint64_t>(omp_get_max_threads()), (total + kIndexGrain - 1) / kIndexGrain);
  if (workers <= 1 || omp_in_parallel()) {
    enter_worker(device, shape, &failure);
    run_index_range<Kernel>(0, total, failure, args...);
    leave_worker();
    return;
  }
#pragma omp parallel num_threads(static_cast <int>(workers))
  {
    enter_worker(device, shape, &failure);
    constexpr std::uint64_t kLine = 8;
    const auto threads = static_cast<std::uint64_t>(omp_get_num_threads());
    const auto me = static_cast<std::uint64_t>(omp_get_thread_num());
    const std::uint64_t share = ((total + threads - 1) / threads + kLine - 1) / kLine * kLine;
    const std::uint64_t first = std::min(total, me * share);
    const std::uint64_t last = std::min(total, first + share);
    if (first < last) run_index_range<Kernel>(first, last, failure, args...);
    leave_worker();
  }
}

template <auto Kernel, class... A>
void run_plain(int device, const LaunchShape& shape, std::atomic<int>& failure, const A&... args) {
  const dim3 block = shape.block;
  const bool one_d = block.y == 1 && block.z == 1;
  const bool one_d_grid = shape.grid.y == 1 && shape.grid.z == 1;
  if (one_d && one_d_grid && shape.shared_bytes == 0) {
    run_plain_by_index<Kernel>(device, shape, failure, args...);
    return;
  }
  for_each_chunk(device, shape, failure, [&](std::uint64_t first, std::uint64_t last) {
    for (std::uint64_t b = first; b < last; ++b) {
      if (failure.load(std::memory_order_relaxed) != 0) return;
      set_block_index(b, shape.grid);
      try {
        threadIdx = uint3{0, 0, 0};
        if (one_d) {
          // A kernel written as an index loop covers all of the worker's
          // blocks in this first call (or this block on a 2-D/3-D grid).
          tls_block.block_mode = true;
          tls_block.covered = false;
          tls_block.first = std::uint64_t{blockIdx.x} * block.x;
          tls_block.last = tls_block.first + (one_d_grid ? last - b : 1) * block.x;
          Kernel(args...);
          tls_block.block_mode = false;
          if (tls_block.covered) {
            if (one_d_grid) return;
            continue;
          }
          for (unsigned int t = 1; t < block.x; ++t) {
            threadIdx.x = t;
            Kernel(args...);
          }
          continue;
        }
        for (unsigned int z = 0; z < block.z; ++z) {
          for (unsigned int y = 0; y < block.y; ++y) {
            for (unsigned int x = 0; x < block.x; ++x) {
              threadIdx = uint3{x, y, z};
              Kernel(args...);
            }
          }
        }
      } catch (const KernelTrap&) {
        tls_block.block_mode = false;
        int expected = 0;
        failure.compare_exchange_strong(expected, cudaErrorLaunchFailure);
      }
    }
  });
}

template <auto Kernel, class... A>
void run_barrier(int device, const LaunchShape& shape, std::atomic<int>& failure,
                 const A&... args) {
  using Pack = std::tuple<const A&...>;
  const Pack pack(args...);
  const ThreadBody body = [](const void* packed) {
    std::apply([](const A&... a) { Kernel(a...); }, *static_cast<const Pack*>(packed));
  };
  for_each_chunk(device, shape, failure, [&](std::uint64_t first, std::uint64_t last) {
    for (std::uint64_t b = first; b < last; ++b) {
      if (failure.load(std::memory_order_relaxed) != 0) return;
      set_block_index(b, shape.grid);
      run_fiber_block(shape.block, body, &pack);
    }
  });
}

// Launch objects: Launch<kernel>{grid, block, shared, stream}(args...).
template <auto Kernel, bool Barrier>
class Launch {
 public:
  Launch(dim3 grid, dim3 block, std::size_t shared_bytes = 0, cudaStream_t stream = nullptr)
      : shape_{grid, block, shared_bytes, stream} {}

  template <class... A>
  void operator()(const A&... args) const {
    static_assert(std::is_invocable_v<decltype(Kernel), const A&...>,
                  "kernel arguments do not match the kernel's parameters");
    const int device = begin_launch(shape_, reinterpret_cast<const void*>(Kernel), Barrier);
    if (device < 0) return;
    std::atomic<int> failure{0};
    if constexpr (Barrier) {
      run_barrier<Kernel>(device, shape_, failure, args...);
    } else {
      run_plain<Kernel>(device, shape_, failure, args...);
    }
    end_launch(device, failure.load());
  }

 private:
  LaunchShape shape_;
};

// Index range of KESTROM_THREAD_INDEX: in block mode the indices below n of
// the blocks the call covers, else the thread's own index if below n.
template <class N>
inline std::pair<decltype(N{} + 0), decltype(N{} + 0)> thread_index_range(N n) {
  using T = decltype(N{} + 0);
  const std::uint64_t first = static_cast<std::uint64_t>(blockIdx.x) * blockDim.x;
  std::uint64_t begin = first + threadIdx.x;
  std::uint64_t end = begin + 1;
  if (tls_block.block_mode) {
    tls_block.covered = true;
    begin = tls_block.first;
    end = tls_block.last;
  }
  if constexpr (std::is_signed_v<T>) {
    if (n <= 0) return {T{0}, T{0}};
  }
  const auto limit = static_cast<std::uint64_t>(n);
  if (end > limit) end = limit;
  if (begin > end) begin = end;
  return {static_cast<T>(begin), static_cast<T>(end)};
}

template <class T, class F>
inline T atomic_update(T* address, F&& update) {
  std::atomic_ref<T> ref(*address);
  T old = ref.load(std::memory_order_relaxed);
  while (!ref.compare_exchange_weak(old, update(old), std::memory_order_relaxed)) {
  }
  return old;
}

}  // namespace hostdev::detail

#define KESTROM_LAUNCH(grid, block, shared_bytes, stream, ...) \
  ::hostdev::detail::Launch<&__VA_ARGS__, false>(grid, block, shared_bytes, stream)
#define KESTROM_LAUNCH_BARRIER(grid, block, shared_bytes, stream, ...) \
  ::hostdev::detail::Launch<&__VA_ARGS__, true>(grid, block, shared_bytes, stream)
#define KESTROM_THREAD_INDEX(i, n) \
  for (auto [i, i##_end] = ::hostdev::detail::thread_index_range(n); i < i##_end; ++i)

// Block synchronisation and memory fences.
inline void __syncthreads() {
  hostdev::detail::barrier();
}
inline void __threadfence() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
}
inline void __threadfence_block() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
}
[[noreturn]] inline void __trap() {
  hostdev::detail::trap();
}

// Atomics: they return the old value, as on the device.
inline int atomicAdd(int* a, int v) {
  return std::atomic_ref<int>(*a).fetch_add(v);
}
inline unsigned int atomicAdd(unsigned int* a, unsigned int v) {
  return std::atomic_ref<unsigned int>(*a).fetch_add(v);
}
inline unsigned long long atomicAdd(unsigned long long* a, unsigned long long v) {
  return std::atomic_ref<unsigned long long>(*a).fetch_add(v);
}
inline float atomicAdd(float* a, float v) {
  return hostdev::detail::atomic_update(a, [v](float old) { return old + v; });
}
inline double atomicAdd(double* a, double v) {
  return hostdev::detail::atomic_update(a, [v](double old) { return old + v; });
}
inline int atomicSub(int* a, int v) {
  return std::atomic_ref<int>(*a).fetch_sub(v);
}
inline unsigned int atomicSub(unsigned int* a, unsigned int v) {
  return std::atomic_ref<unsigned int>(*a).fetch_sub(v);
}
inline int atomicExch(int* a, int v) {
  return std::atomic_ref<int>(*a).exchange(v);
}
inline unsigned int atomicExch(unsigned int* a, unsigned int v) {
  return std::atomic_ref<unsigned int>(*a).exchange(v);
}
inline float atomicExch(float* a, float v) {
  return std::atomic_ref<float>(*a).exchange(v);
}
inline int atomicMin(int* a, int v) {
  return hostdev::detail::atomic_update(a, [v](int old) { return v < old ? v : old; });
}
inline unsigned int atomicMin(unsigned int* a, unsigned int v) {
  return hostdev::detail::atomic_update(a, [v](unsigned int old) { return v < old ? v : old; });
}
inline int atomicMax(int* a, int v) {
  return hostdev::detail::atomic_update(a, [v](int old) { return v > old ? v : old; });
}
inline unsigned int atomicMax(unsigned int* a, unsigned int v) {
  return hostdev::detail::atomic_update(a, [v](unsigned int old) { return v > old ? v : old; });
}
inline int atomicCAS(int* a, int compare, int v) {
  std::atomic_ref<int>(*a).compare_exchange_strong(compare, v);
  return compare;
}
inline unsigned int atomicCAS(unsigned int* a, unsigned int compare, unsigned int v) {
  std::atomic_ref<unsigned int>(*a).compare_exchange_strong(compare, v);
  return compare;
}
inline unsigned long long atomicCAS(unsigned long long* a, unsigned long long compare,
                                    unsigned long long v) {
  std::atomic_ref<unsigned long long>(*a).compare_exchange_strong(compare, v);
  return compare;
}

// Integer and fast-math intrinsics.
inline unsigned int __umul24(unsigned int x, unsigned int y) {
  return (x & 0xffffffu) * (y & 0xffffffu);
}
inline int __mul24(int x, int y) {
  const auto sx = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << 8) >> 8;
  const auto sy = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) << 8) >> 8;
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(sx) * sy));
}
template <class T>
inline T __ldg(const T* p) {
  return *p;
}
inline float __fdividef(float x, float y) {
  return x / y;
}
inline float __expf(float x) {
  return std::exp(x);
}
inline float __exp10f(float x) {
  return std::pow(10.0f, x);
}
inline float __logf(float x) {
  return std::log(x);
}
inline float __log2f(float x) {
  return std::log2(x);
}
inline float __log10f(float x) {
  return std::log10(x);
}
inline float __powf(float x, float y) {
  return std::pow(x, y);
}
inline float __sinf(float x) {
  return std::sin(x);
}
inline float __cosf(float x) {
  return std::cos(x);
}
inline float __tanf(float x) {
  return std::tan(x);
}
inline float __saturatef(float x) {
  return x >= 1.0f ? 1.0f : (x > 0.0f ? x : 0.0f);
}
inline float rsqrtf(float x) {
  return 1.0f / std::sqrt(x);
}
inline double rsqrt(double x) {
  return 1.0 / std::sqrt(x);
}

// Classification functions at global scope, as in device code.
using std::isfinite;
using std::isinf;
using std::isnan;
using std::signbit;

// min and max as the device compiler offers them, mixed signed and unsigned
// arguments included (they compare as unsigned).
#define KESTROM_MIN_MAX(T) \
  inline T min(T a, T b) { \
    return b < a ? b : a;  \
  }                        \
  inline T max(T a, T b) { \
    return a < b ? b : a;  \
  }
KESTROM_MIN_MAX(int)
KESTROM_MIN_MAX(unsigned int)
KESTROM_MIN_MAX(long)
KESTROM_MIN_MAX(unsigned long)
KESTROM_MIN_MAX(long long)
KESTROM_MIN_MAX(unsigned long long)
#undef KESTROM_MIN_MAX
inline unsigned int min(int a, unsigned int b) {
  return min(static_cast<unsigned int>(a), b);
}
inline unsigned int min(unsigned int a, int b) {
  return min(a, static_cast<unsigned int>(b));
}
inline unsigned int max(int a, unsigned int b) {
  return max(static_cast<unsigned int>(a), b);
}
inline unsigned int max(unsigned int a, int b) {
  return max(a, static_cast<unsigned int>(b));
}
inline float min(float a, float b) {
  return std::fmin(a, b);
}
inline float max(float a, float b) {
  return std::fmax(a, b);
}
inline double min(double a, double b) {
  return std::fmin(a, b);
}
inline double max(double a, double b) {
  return std::fmax(a, b);
}
inline double min(float a, double b) {
  return std::fmin(static_cast<double>(a), b);
}
inline double min(double a, float b) {
  return std::fmin(a, static_cast<double>(b));
}
inline double max(float a, double b) {
  return std::fmax(static_cast<double>(a), b);
}
inline double max(double a, float b) {
  return std::fmax(a, static_cast<double>(b));
}
