// Kernels of the paired and coupled loads: cable segment pairs (the law of
// every segment of one chain with every segment of the other) and the
// underwater-explosion face pressures of a cycle (bubble step plus one
// free-field pressure per face). Reports segment pairs and faces per second.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "loads/em_cable.h"
#include "loads/undex.h"

namespace {

void BM_CableSegmentPairs(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  std::vector<double> a(3 * (n + 1)), b(3 * (n + 1));
  for (int k = 0; k <= n; ++k) {
    a[3 * k] = b[3 * k] = k * 0.01;
    b[3 * k + 1] = 0.02;
  }
  for (auto _ : state) {
    std::array<double, 3> sum{};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const std::array<double, 3> f = em_cable_segment_force(
            &a[3 * i], &a[3 * i + 3], &b[3 * j], &b[3 * j + 3], 1.256637e-6, 1000.0, 1000.0);
        for (int d = 0; d < 3; ++d) sum[d] += f[d];
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{n} * n);
}
BENCHMARK(BM_CableSegmentPairs)->Arg(64)->Arg(256)->Arg(1024);

void BM_UndexFacePressures(benchmark::State& state) {
  const auto faces = static_cast<int>(state.range(0));
  BubbleConstants c{};
  c.rho_e = 1600.0;
  c.r0 = std::cbrt(3.0 / (4.0 * std::numbers::pi * c.rho_e));
  c.pc = 1.667e9;
  c.tau = c.r0 / 1020.3;
  c.t7 = 7.0 * c.tau;
  c.gamma = 1.3;
  c.kc = 1.047e9;
  c.ed = 2.0;
  c.u0 = 1.0;
  c.rho_w = 1000.0;
  c.cw = 1500.0;
  c.g = 9.82;
  c.ph = c.rho_w * c.g * 10.0 + 101300.0;
  c.axis = 3;
  std::vector<double> distance(faces);
  for (int f = 0; f < faces; ++f) distance[f] = 1.0 + 1e-3 * f;
  BubbleState s{};
  double t = 0.0;
  for (auto _ : state) {
    undex_bubble_step(c, s, t, 1e-6);
    double sum = 0.0;
    for (int f = 0; f < faces; ++f)
      sum += undex_free_field_pressure(c, s, t, distance[f], 0.18, 0.185);
    benchmark::DoNotOptimize(sum);
    t += 1e-6;
  }
  state.SetItemsProcessed(state.iterations() * int64_t{faces});
}
BENCHMARK(BM_UndexFacePressures)->Arg(1000)->Arg(100000);

}  // namespace
BENCHMARK_MAIN();
