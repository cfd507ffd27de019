// Contact of element-free components: the grid of the exterior nodes and the
// push-out by four cylinders and cones, one stage call per iteration.
//
// Nodes fill a jittered cubic lattice of n nodes (argument: 10^5, 3 10^5,
// 10^6), every second node exterior; the components each hold about 2 % of
// the nodes. Counters: "nodes", "per_node" wall seconds per node. The grid
// reads the coordinates and exterior flags three times (box, count, fill)
// and writes one list entry per exterior node, about 88 bytes per node; the
// push touches only the cells the components overlap. Threads: the OpenMP
// default (set OMP_NUM_THREADS to compare).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "contact/contact_efc.h"

namespace {

struct Cloud {
  std::vector<double> x, mass;
  std::vector<int32_t> ext, kind, pointers = std::vector<int32_t>(1001), cells;
  std::vector<int32_t> integers;
  std::vector<double> reals;
  std::vector<float> force;
};

Cloud make_cloud(int32_t n) {
  Cloud c;
  const int k = static_cast<int>(std::cbrt(static_cast<double>(n)));
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> jitter(-0.2, 0.2);
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j)
      for (int l = 0; l < k; ++l) {
        c.x.insert(c.x.end(), {i + jitter(random), j + jitter(random), l + jitter(random)});
        c.mass.push_back(1.0);
        c.ext.push_back((i + j + l) % 2);
        c.kind.push_back(1);
      }
  const double e = k;
  const double comps[4][8] = {{0.2 * e, 0.5 * e, 0, 0.2 * e, 0.5 * e, e, 0.1 * e, 0.1 * e},
                              {0, 0.3 * e, 0.5 * e, e, 0.3 * e, 0.5 * e, 0.12 * e, 0.05 * e},
                              {0.7 * e, 0, 0.7 * e, 0.7 * e, e, 0.7 * e, 0.05 * e, 0.12 * e},
                              {0, 0, 0, e, e, e, 0.08 * e, 0.08 * e}};
  for (const auto& p : comps) {
    const size_t at = c.integers.size();
    c.integers.resize(at + 100, 0);
    c.reals.resize(at + 100, 0.0);
    c.integers[at] = 5;
    for (int w = 0; w < 8; ++w) c.reals[at + w] = p[w];
    c.reals[at + 8] = 0.5;
  }
  c.cells.assign(c.mass.size(), 0);
  c.force.assign(c.x.size(), 0.0f);
  return c;
}

void BM_ContactEfc(benchmark::State& state) {
  Cloud c = make_cloud(static_cast<int32_t>(state.range(0)));
  const auto nodes = static_cast<int32_t>(c.mass.size());
  for (auto _ : state) {
    contact_efc_1_(c.integers, c.reals, c.pointers, c.cells, c.x, c.mass, c.force, c.ext, c.kind, 4,
                   nodes, 1e-6);
    benchmark::DoNotOptimize(c.force.data());
  }
  state.counters["nodes"] = nodes;
  state.counters["per_node"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_ContactEfc)
    ->Arg(100000)
    ->Arg(300000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
