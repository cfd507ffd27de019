// The springback step on growing node counts: a sample cycle (the largest
// displacement since the start over every node, then the damping of every
// velocity through its acceleration) and a cycle between samples. The energy
// totals come from a stand-in: the energy balance has its own benchmark.
// Reports node-cycles per second; argument 2 is the thread count (0: all).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_threads.h"
#include "globals.h"
#include "mesh/forming/springback.h"

namespace {

// Falling kinetic energy at every sample: every sample damps.
double g_kinetic = 1e20;
SpringbackEnergies energies() {
  g_kinetic *= 0.5;
  return {1.0, g_kinetic, g_kinetic};
}
void damped(const SpringbackEnergies&) {}

void run(benchmark::State& state, bool sample) {
  const int64_t nodes = state.range(0);
  Threads threads(state.range(1));
  set_global_defaults_();
  ig(kSpringbackActive) = 1;
  rg(kTerminationTime) = 0.0;
  rg(kCurrentTime) = 1.0;
  rg(kPreviousTimeStep) = 1e-6;
  std::vector<double> data(sback::kDataWords, 0.0), coord(3 * nodes, 0.0), disp(3 * nodes),
      velo(3 * nodes, 1.0), acc(3 * nodes, 0.0);
  for (int64_t k = 0; k < 3 * nodes; ++k) disp[k] = 1e-3 * static_cast<double>(k % 97);
  data[0] = 1e-30;
  data[1] = sample ? 0.0 : 1e20;  // every cycle a sample, or none
  data[2] = 0.999;
  data[5] = 1.0;  // no start step
  springback_setup_(data);
  data[0] = -1.0;  // never converges
  for (auto _ : state) {
    springback_1_(data, coord, disp, velo, acc, energies, damped);
    benchmark::DoNotOptimize(acc.data());
  }
  state.SetItemsProcessed(state.iterations() * nodes);
  // A sample reads the displacements, the start displacements, the
  // velocities and reads and writes the accelerations: 5 x 24 bytes a node.
  state.counters["bytes_per_node"] = sample ? 120 : 0;
}

void BM_SpringbackSample(benchmark::State& state) {
  run(state, true);
}
void BM_SpringbackBetweenSamples(benchmark::State& state) {
  run(state, false);
}

}  // namespace

BENCHMARK(BM_SpringbackSample)
    ->ArgsProduct({{10000, 1000000}, {1, 4, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_SpringbackBetweenSamples)
    ->ArgsProduct({{1000000}, {1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_MAIN();
