// Cost of the launcher skeleton on the host device against a plain OpenMP
// loop: an empty launch with its check (µs per launch) and the vector sum of
// the GPU modules (GB/s, 24 bytes moved per element: x and y read, y
// written).
//   gpu_launch_bench --benchmark_filter=Empty       (blocks, threads)
//   gpu_launch_bench --benchmark_filter=VectorAdd   (elements, threads)
// The last argument of each benchmark is the thread count (0: all cores).
#include <benchmark/benchmark.h>

#if !defined(KESTROM_DEVICE_CUDA)

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_threads.h"
#include "gpu/kernel_vector_operations.h"
#include "gpu/launcher.h"

namespace {

__global__ void kernel_empty(uint64_t n, int* sink) {
  KESTROM_THREAD_INDEX(i, n) {
    if (i == n) *sink = 1;  // never: keeps the loop
  }
}

// One launch of blocks of 256 threads that do nothing, with its check,
// against an empty OpenMP loop over as many indices; fastest of each. One
// block runs on the calling thread; more blocks are spread over the workers.
void BM_EmptyLaunch(benchmark::State& state) {
  const uint64_t kThreads = 256 * static_cast<uint64_t>(state.range(0));
  const Threads threads(state.range(1));
  int* sink = nullptr;
  cudaMalloc(reinterpret_cast<void**>(&sink), sizeof(int));
  int host_sink = 0;
  double launch_time = 1e30;
  double loop_time = 1e30;
  for (auto _ : state) {
    launch_time = std::min(launch_time, seconds_of([&] {
                             launch::run<kernel_empty>({"kernel_empty", "bench", __LINE__},
                                                       kThreads, 256, nullptr, kThreads, sink);
                           }));
    loop_time = std::min(loop_time, seconds_of([&] {
#pragma omp parallel for schedule(static)
                           for (uint64_t i = 0; i < kThreads; ++i) {
                             if (i == kThreads) host_sink = 1;
                           }
                         }));
  }
  benchmark::DoNotOptimize(host_sink);
  state.counters["launch_us"] = launch_time * 1e6;
  state.counters["loop_us"] = loop_time * 1e6;
  state.counters["ratio"] = launch_time / loop_time;
  cudaFree(sink);
}

void plain_add(uint64_t n, double* y, const double* x) {
#pragma omp parallel for schedule(static)
  for (uint64_t i = 0; i < n; ++i) y[i] = y[i] + x[i];
}

// kernelVectorAddDouble (block 128 on a large grid limit) against the same
// sum as a plain OpenMP loop; fastest of each.
void BM_VectorAdd(benchmark::State& state) {
  const auto n = static_cast<uint64_t>(state.range(0));
  const Threads threads(state.range(1));
  double* x = nullptr;
  double* y = nullptr;
  cudaMalloc(reinterpret_cast<void**>(&x), sizeof(double) * n);
  cudaMalloc(reinterpret_cast<void**>(&y), sizeof(double) * n);
  const std::vector<double> ones(n, 1.0);
  cudaMemcpy(x, ones.data(), sizeof(double) * n, cudaMemcpyHostToDevice);
  cudaMemcpy(y, ones.data(), sizeof(double) * n, cudaMemcpyHostToDevice);
  constexpr int64_t kGrid = int64_t{1} << 31;
  double kernel_time = 1e30;
  double loop_time = 1e30;
  for (auto _ : state) {
    kernel_time =
        std::min(kernel_time, seconds_of([&] { kernelVectorAddDouble(y, x, kGrid, n, nullptr); }));
    loop_time = std::min(loop_time, seconds_of([&] { plain_add(n, y, x); }));
    benchmark::ClobberMemory();
  }
  const double bytes = 24.0 * static_cast<double>(n);
  state.counters["kernel_GBps"] = bytes / kernel_time * 1e-9;
  state.counters["loop_GBps"] = bytes / loop_time * 1e-9;
  state.counters["ratio"] = kernel_time / loop_time;
  cudaFree(x);
  cudaFree(y);
}

}  // namespace

BENCHMARK(BM_EmptyLaunch)->ArgsProduct({{1, 256}, {1, 0}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorAdd)
    ->ArgsProduct({{1 << 16, 1 << 20, 1 << 24}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

#endif  // !KESTROM_DEVICE_CUDA

BENCHMARK_MAIN();
