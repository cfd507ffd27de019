// Reductions and sorts of the GPU modules on the host device against plain
// CPU code on the same data.
//   gpu_reduction_bench --benchmark_filter=DoubleSum   GB/s: launcher vs OpenMP loop
//   gpu_reduction_bench --benchmark_filter=KeySort     ns per key: launchers vs std sorts
// The second argument of each benchmark is the thread count (0: all cores).
// Each iteration runs every contender once; the counters are the fastest
// time of each (least disturbed by other load on the machine).
#include <benchmark/benchmark.h>

#if !defined(KESTROM_DEVICE_CUDA)

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "bench_threads.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_reduction.h"

namespace {

// Each thread adds into a private copy of sum that starts at zero, and OpenMP combines the copies
// in no fixed order, so the last bits can change with the thread count. With n = 0 the result is
// 0.0.
double loopSum(const double* x, int64_t n) {
  double sum = 0.0;
#pragma omp parallel for reduction(+ : sum) schedule(static)
  for (int64_t i = 0; i < n; ++i) sum += x[i];
  return sum;
}

void BM_DoubleSum(benchmark::State& state) {
  const Threads threads(state.range(1));
  const int64_t n = state.range(0);
  std::vector<double> values(static_cast<std::size_t>(n));
  for (int64_t i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = 1.0 / double(i + 1);
  double* device = deviceCopy(values);
  CachedAllocator pool;
  // Starting far above real timings lets the first iteration replace the value through std::min.
  double loop = 1e30;
  double launcher = 1e30;
  for (auto _ : state) {
    double a = 0.0;
    double b = 0.0;
    // The sums land in variables outside the lambdas and go to DoNotOptimize below, so the
    // compiler can't drop the host loop as unused work.
    loop = std::min(loop, seconds_of([&] { a = loopSum(values.data(), n); }));
    launcher =
        std::min(launcher, seconds_of([&] {
                   b = kernelReductionDoubleAdd(device, static_cast<uint64_t>(n), pool, nullptr);
                 }));
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
  // Eight bytes are read per element: 65536 values are 524288 bytes, so a best time of 10 µs
  // reports about 52.4 GB/s.
  const double bytes = 8.0 * static_cast<double>(n);
  state.counters["loop_GBps"] = bytes / loop * 1e-9;
  state.counters["launcher_GBps"] = bytes / launcher * 1e-9;
  state.counters["launcher_over_loop_time"] = launcher / loop;
  cudaFree(device);
}

// Random 32-bit keys; payload the input positions.
void BM_KeySort(benchmark::State& state) {
  const Threads threads(state.range(1));
  const auto n = static_cast<std::size_t>(state.range(0));
  // The fixed seed gives every call with the same n the same keys, which keeps thread counts
  // comparable.
  std::mt19937 gen(7);
  std::vector<uint32_t> keys(n);
  for (auto& k : keys) k = gen();
  std::vector<uint32_t> positions(n);
  std::iota(positions.begin(), positions.end(), 0u);
  std::vector<float> fkeys(n);
  // The shift gives floats of both signs, from -2.0e9 to about 2.29e9. Rounding to 24 significant
  // bits can make different integer keys equal as floats.
  for (std::size_t i = 0; i < n; ++i) fkeys[i] = static_cast<float>(keys[i]) - 2.0e9f;

  uint32_t* dk = deviceCopy(keys);
  uint32_t* dv = deviceCopy(positions);
  uint32_t* dk2 = deviceCopy(keys);
  uint32_t* dv2 = deviceCopy(positions);
  float* df = deviceCopy(fkeys);
  CachedAllocator pool;
  CubStorage storage;
  std::vector<uint32_t> hk(n);
  std::vector<float> hf(n);
  std::vector<std::pair<uint32_t, uint32_t>> pairs(n);
  // Restores every input to its unsorted state, because the sorts work on shared buffers and would
  // otherwise time data that an earlier run had already ordered. The factor 4 is the size of both
  // uint32_t and float.
  const auto reload = [&] {
    cudaMemcpy(dk, keys.data(), n * 4, cudaMemcpyHostToDevice);
    cudaMemcpy(dv, positions.data(), n * 4, cudaMemcpyHostToDevice);
    cudaMemcpy(df, fkeys.data(), n * 4, cudaMemcpyHostToDevice);
    hk = keys;
    hf = fkeys;
    for (std::size_t i = 0; i < n; ++i) pairs[i] = {keys[i], positions[i]};
  };
  double best[6] = {1e30, 1e30, 1e30, 1e30, 1e30, 1e30};
  // Reloading happens while the benchmark clock is paused and outside seconds_of, so neither time
  // includes it. The index which selects the slot in best and must match the position in names
  // below.
  const auto time = [&](int which, auto&& run) {
    state.PauseTiming();
    reload();
    state.ResumeTiming();
    best[which] = std::min(best[which], seconds_of(run));
  };
  for (auto _ : state) {
    time(0, [&] { std::sort(hf.begin(), hf.end()); });
    time(1, [&] { std::stable_sort(hf.begin(), hf.end()); });
    time(2, [&] { kernelRadixSortFloat(df, n, pool, nullptr); });
    time(3, [&] {
      // Comparing only the key leaves pairs with equal keys in input order, as the sort is stable.
      std::stable_sort(pairs.begin(), pairs.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
    });
    time(4, [&] { kernelRadixSortKeyUint(dk, dv, n, pool, nullptr); });
    time(5, [&] {
      // The buffer pairs are rebuilt for each run with dk and dv first, since reload refreshes
      // only those two and not dk2 and dv2.
      devlib::DoubleBuffer<uint32_t> kb(dk, dk2);
      devlib::DoubleBuffer<uint32_t> vb(dv, dv2);
      kernelRadixSortCubPairUint(kb, vb, storage, static_cast<int>(n), nullptr);
    });
    benchmark::ClobberMemory();
  }
  const double keysCount = static_cast<double>(n);
  const char* names[6] = {"std_sort_ns",         "std_stable_sort_ns", "thrust_keys_ns",
                          "std_stable_pairs_ns", "thrust_pairs_ns",    "cub_pairs_ns"};
  // Seconds per sort become nanoseconds per key: 0.01 s for 1048576 keys gives about 9.5.
  for (int i = 0; i < 6; ++i) state.counters[names[i]] = best[i] * 1e9 / keysCount;
  cudaFree(dk);
  cudaFree(dv);
  cudaFree(dk2);
  cudaFree(dv2);
  cudaFree(df);
}

}  // namespace

BENCHMARK(BM_DoubleSum)
    ->ArgsProduct({{1 << 16, 1 << 22}, {1, 4, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeySort)->ArgsProduct({{1 << 20}, {1, 4, 0}})->Unit(benchmark::kMillisecond);

#endif  // !KESTROM_DEVICE_CUDA

// Stands outside the conditional block, so a CUDA build still gets a main, with no benchmarks
// registered.
BENCHMARK_MAIN();
