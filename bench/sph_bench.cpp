// The SPH neighbour-grid rebuild of one step on the host device, through the
// launchers of libvesk: split positions with three min-max reductions, cell
// keys, the (key, index) sort and the reorder with cell bounds.
//   sph_bench --benchmark_filter=GridRebuild
// Arguments: particle count, thread count (0: all cores). Each iteration
// runs the whole rebuild once; the counters are the fastest time of each
// stage in ns per particle, their sum in us per particle, and the bytes per
// particle that the stages other than the sort read and write at least
// (the sort's own traffic depends on its passes and is not counted).
#include <benchmark/benchmark.h>

#if !defined(KESTROM_DEVICE_CUDA)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench_threads.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_reduction.h"
#include "vesk.h"

namespace {

template <class T>
T* deviceArray(std::size_t n) {
  return deviceCopy(std::vector<T>(n, T{}));
}

// A uniform cloud of one particle per unit volume with h = 1.3: about 74
// neighbours within 2h and 18 particles per cell of edge 2h; one in fifty
// waiting.
struct Cloud {
  uint32_t n;
  std::vector<float4> positions, velocities;
  std::vector<float> reals;
  std::vector<uint32_t> status, parts;
};

Cloud makeCloud(uint32_t n) {
  Cloud c{n, {}, {}, {}, {}, {}};
  const double side = std::cbrt(double(n));
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> u(0.0f, float(side));
  for (uint32_t i = 0; i < n; ++i) {
    c.positions.push_back(make_float4(u(gen), u(gen), u(gen), 1.3f));
    c.velocities.push_back(make_float4(0, 0, 0, 1));
    c.reals.push_back(1.0f);
    c.status.push_back(i % 50 == 0 ? 2u : 0u);
    c.parts.push_back(1);
  }
  return c;
}

// The grid of the measured box, widened by two cells of edge s.
SPHParams gridFor(const float lo[3], const float hi[3], float s, uint32_t capacity) {
  SPHParams p{};
  uint32_t* counts[3] = {&p.cell_count_x, &p.cell_count_y, &p.cell_count_z};
  float* origin[3] = {&p.grid_origin_x, &p.grid_origin_y, &p.grid_origin_z};
  float* size[3] = {&p.cell_size_x, &p.cell_size_y, &p.cell_size_z};
  float* length[3] = {&p.grid_length_x, &p.grid_length_y, &p.grid_length_z};
  for (int k = 0; k < 3; ++k) {
    const float a = lo[k] - 2 * s, b = hi[k] + 2 * s;
    *length[k] = b - a;
    *counts[k] = std::max(1u, static_cast<uint32_t>(*length[k] / s));
    *origin[k] = a;
    *size[k] = *length[k] / float(*counts[k]);
  }
  p.max_cells = capacity;
  return p;
}

void BM_GridRebuild(benchmark::State& state) {
  const Threads threads(state.range(1));
  const auto n = static_cast<uint32_t>(state.range(0));
  const Cloud c = makeCloud(n);
  float4* pos = deviceCopy(c.positions);
  float4* vel = deviceCopy(c.velocities);
  float* real = deviceCopy(c.reals);
  uint32_t* status = deviceCopy(c.status);
  uint32_t* parts = deviceCopy(c.parts);
  float* x = deviceArray<float>(n);
  float* y = deviceArray<float>(n);
  float* z = deviceArray<float>(n);
  uint32_t* keys = deviceArray<uint32_t>(n);
  uint32_t* index = deviceArray<uint32_t>(n);
  float4* sortedPos = deviceArray<float4>(n);
  float4* sortedVel = deviceArray<float4>(n);
  float* sorted[4] = {deviceArray<float>(n), deviceArray<float>(n), deviceArray<float>(n),
                      deviceArray<float>(n)};
  uint32_t* sortedParts = deviceArray<uint32_t>(n);
  uint32_t* sortedStatus = deviceArray<uint32_t>(n);
  const float cell = 2.6f;
  // Table capacity: twice the cells of the grid, as the solver grows it.
  const float side = float(std::cbrt(double(n)));
  const double cellsPerAxis = std::floor((side + 4 * cell) / cell) + 1;
  const auto capacity = static_cast<uint32_t>(2 * cellsPerAxis * cellsPerAxis * cellsPerAxis);
  uint32_t* start = deviceArray<uint32_t>(capacity + 1u);
  uint32_t* end = deviceArray<uint32_t>(capacity + 1u);
  CachedAllocator pool;
  double best[4] = {1e30, 1e30, 1e30, 1e30};
  SPHParams params{};
  for (auto _ : state) {
    double t[4];
    t[0] = seconds_of([&] {
      kernelSPHSplitPos(status, pos, x, y, z, static_cast<int>(n), side / 2, side / 2, side / 2,
                        nullptr);
      const auto bx = kernelReductionFloatMinMax(x, n, pool, nullptr);
      const auto by = kernelReductionFloatMinMax(y, n, pool, nullptr);
      const auto bz = kernelReductionFloatMinMax(z, n, pool, nullptr);
      const float lo[3] = {bx.first, by.first, bz.first};
      const float hi[3] = {bx.second, by.second, bz.second};
      params = gridFor(lo, hi, cell, capacity);
    });
    t[1] = seconds_of([&] {
      kernelSPHCalculateHash(status, keys, index, nullptr, nullptr, pos, params,
                             static_cast<int>(n), 0, 3, 0, nullptr);
      cudaDeviceSynchronize();
    });
    t[2] = seconds_of([&] { kernelRadixSortKeyUint(keys, index, n, pool, nullptr); });
    t[3] = seconds_of([&] {
      kernelSPHReorderDataAndFindCellStart(start, end, sortedPos, sortedVel, sorted[0], sorted[1],
                                           sorted[2], sorted[3], sortedParts, sortedStatus, keys,
                                           index, pos, vel, real, real, real, real, parts, status,
                                           n, capacity, n - 1, nullptr);
      cudaDeviceSynchronize();
    });
    for (int k = 0; k < 4; ++k) best[k] = std::min(best[k], t[k]);
  }
  const double perParticle = 1e9 / double(n);
  state.counters["split_ns"] = best[0] * perParticle;
  state.counters["hash_ns"] = best[1] * perParticle;
  state.counters["sort_ns"] = best[2] * perParticle;
  state.counters["reorder_ns"] = best[3] * perParticle;
  state.counters["rebuild_us"] = (best[0] + best[1] + best[2] + best[3]) * perParticle * 1e-3;
  // split: status 4 + position 16 in, 12 out, 12 reduced; hash: 20 in, 8 out;
  // reorder: key, index 8 and the gathered 56 in, 56 out; the two cell
  // tables cleared and written, 8 bytes per cell.
  state.counters["bytes"] = 44.0 + 28.0 + 120.0 + 8.0 * double(capacity + 1u) / double(n);
  for (void* p :
       {static_cast<void*>(pos), static_cast<void*>(vel), static_cast<void*>(real),
        static_cast<void*>(status), static_cast<void*>(parts), static_cast<void*>(x),
        static_cast<void*>(y), static_cast<void*>(z), static_cast<void*>(keys),
        static_cast<void*>(index), static_cast<void*>(sortedPos), static_cast<void*>(sortedVel),
        static_cast<void*>(sortedParts), static_cast<void*>(sortedStatus),
        static_cast<void*>(start), static_cast<void*>(end)}) {
    cudaFree(p);
  }
  for (float* p : sorted) cudaFree(p);
}

}  // namespace

BENCHMARK(BM_GridRebuild)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 4, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#endif  // !KESTROM_DEVICE_CUDA

BENCHMARK_MAIN();
