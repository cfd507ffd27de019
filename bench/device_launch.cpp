// Cost of kernel launches on the host device against a plain OpenMP loop over
// the same body, and the cost of a barrier in the fiber form.
//   device_launch --benchmark_filter=Saxpy     element-wise kernel vs loop
//   device_launch --benchmark_filter=Barrier   ns per thread per barrier
// The second argument of each benchmark is the thread count (0: all cores).
#include <benchmark/benchmark.h>

#if !defined(KESTROM_DEVICE_CUDA)

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "bench_threads.h"
#include "device/device.h"

namespace {

KESTROM_HD inline void saxpy_body(int i, double a, const double* x, double* y) {
  y[i] = a * x[i] + y[i];
}

__global__ void kernel_saxpy(int n, double a, const double* x, double* y) {
  KESTROM_THREAD_INDEX(i, n) saxpy_body(i, a, x, y);
}

__global__ void kernel_saxpy_per_thread(int n, double a, const double* x, double* y) {
  const int i = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
  if (i < n) saxpy_body(i, a, x, y);
}

__global__ void kernel_barriers(int rounds, int* out) {
  int sum = 0;
  for (int r = 0; r < rounds; ++r) {
    sum += static_cast<int>(threadIdx.x) ^ r;
    __syncthreads();
  }
  out[blockIdx.x * blockDim.x + threadIdx.x] = sum;
}

void plain_loop(int n, double a, const double* x, double* y) {
#pragma omp parallel for schedule(static)
  for (int i = 0; i < n; ++i) saxpy_body(i, a, x, y);
}

struct Arrays {
  explicit Arrays(int n) : n(n) {
    cudaMalloc(reinterpret_cast<void**>(&x), sizeof(double) * n);
    cudaMalloc(reinterpret_cast<void**>(&y), sizeof(double) * n);
    std::vector<double> ones(static_cast<std::size_t>(n), 1.0);
    cudaMemcpy(x, ones.data(), sizeof(double) * n, cudaMemcpyHostToDevice);
    cudaMemcpy(y, ones.data(), sizeof(double) * n, cudaMemcpyHostToDevice);
  }
  ~Arrays() {
    cudaFree(x);
    cudaFree(y);
  }
  int n;
  double* x = nullptr;
  double* y = nullptr;
};

// The plain OpenMP loop, the kernel in the index-loop form and the kernel
// with a per-thread index, run one after the other in every iteration; the
// counters are the fastest time of each (least disturbed by other load on
// the machine) and the kernels' ratios to the loop.
void BM_SaxpyKernelVsLoop(benchmark::State& state) {
  const Threads threads(state.range(1));
  Arrays a(static_cast<int>(state.range(0)));
  const int blocks = (a.n + 255) / 256;
  double loop = 1e30;
  double kernel = 1e30;
  double per_thread = 1e30;
  for (auto _ : state) {
    loop = std::min(loop, seconds_of([&] { plain_loop(a.n, 1e-9, a.x, a.y); }));
    kernel = std::min(kernel, seconds_of([&] {
                        KESTROM_LAUNCH(blocks, 256, 0, nullptr, kernel_saxpy)(a.n, 1e-9, a.x, a.y);
                      }));
    per_thread = std::min(per_thread, seconds_of([&] {
                            KESTROM_LAUNCH(blocks, 256, 0, nullptr, kernel_saxpy_per_thread)
                            (a.n, 1e-9, a.x, a.y);
                          }));
    benchmark::ClobberMemory();
  }
  state.counters["loop_us"] = loop * 1e6;
  state.counters["kernel_us"] = kernel * 1e6;
  state.counters["per_thread_us"] = per_thread * 1e6;
  state.counters["kernel_ratio"] = kernel / loop;
  state.counters["per_thread_ratio"] = per_thread / loop;
}

// Launch of `blocks` blocks of 256 fibers with `rounds` barriers each; the
// counter is the time per thread per barrier, less the launch without
// barriers.
void BM_BarrierFibers(benchmark::State& state) {
  const Threads threads(state.range(1));
  const int rounds = static_cast<int>(state.range(0));
  constexpr int kBlocks = 64;
  constexpr int kBlock = 256;
  int* out = nullptr;
  cudaMalloc(reinterpret_cast<void**>(&out), sizeof(int) * kBlocks * kBlock);
  auto run = [&](int r) {
    const auto start = std::chrono::steady_clock::now();
    KESTROM_LAUNCH_BARRIER(kBlocks, kBlock, 0, nullptr, kernel_barriers)(r, out);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double base = 0;
  for (int k = 0; k < 20; ++k) base += run(0) / 20;
  double with = 0;
  for (auto _ : state) with += run(rounds);
  const double per_launch = with / static_cast<double>(state.iterations());
  state.counters["ns_per_thread_barrier"] =
      (per_launch - base) * 1e9 / (static_cast<double>(kBlocks) * kBlock * rounds);
  cudaFree(out);
}

}  // namespace

BENCHMARK(BM_SaxpyKernelVsLoop)
    ->ArgsProduct({{1 << 16, 1 << 20, 1 << 23}, {1, 2, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarrierFibers)->ArgsProduct({{64}, {1, 0}})->Unit(benchmark::kMicrosecond);

#endif  // !KESTROM_DEVICE_CUDA

BENCHMARK_MAIN();
