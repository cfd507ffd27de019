// The frequency cut-off's grid filter on a lattice of 64,000 nodes
// (40 x 40 x 40, spacing 0.01) in one command, grid spacing 0.04 (about
// 1,300 grid points), at 1 thread and at all cores (argument: thread count,
// 0 = all); "output" also gathers the grid velocities, cell masses and the
// non-physical kinetic energy as at an ASCII output time.
//
// Counter "per_node": wall seconds per node of one freq_cut_ call.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "database.h"
#include "db_put.h"
#include "elements_entry.h"
#include "globals.h"
#include "keyword_directory.h"

namespace {

constexpr int kSide = 40;
constexpr int64_t kNodes = int64_t{kSide} * kSide * kSide;
constexpr int32_t kBudget = static_cast<int32_t>(kNodes) + 1000;

struct Lattice {
  std::vector<double> mass, acc;
  Lattice() {
    db_reset_();
    clear_keyword_counts_();
    set_global_defaults_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 22, pool);
    ig(kNodeCount) = static_cast<int32_t>(kNodes);
    std::vector<double> coord(3 * kNodes), velo(3 * kNodes);
    for (int64_t q = 0; q < kNodes; ++q) {
      coord[3 * q] = 0.01 * static_cast<double>(q % kSide);
      coord[3 * q + 1] = 0.01 * static_cast<double>(q / kSide % kSide);
      coord[3 * q + 2] = 0.01 * static_cast<double>(q / (kSide * kSide));
    }
    acc.resize(3 * kNodes);
    for (int64_t q = 0; q < 3 * kNodes; ++q) {
      acc[q] = std::sin(0.37 * static_cast<double>(q));
      velo[q] = std::cos(0.11 * static_cast<double>(q));
    }
    put(slot::ip_node_coord, coord);
    put(slot::ip_node_velo, velo);
    put(slot::ip_node_acc, acc);
    put(slot::ip_node_rigid, std::vector<int32_t>(kNodes, 0));
    put(slot::ip_node_free, std::vector<int32_t>(kNodes, 0));
    put(slot::ip_node_bc, std::vector<int32_t>(kNodes, 0));
    put(slot::ip_freq_cut_bc, std::vector<int32_t>(3 * kNodes, 0));
    std::vector<int32_t> list(kNodes);
    std::iota(list.begin(), list.end(), 1);
    put(slot::ip_freq_cut_list, list);
    put(slot::ip_freq_cut_val, std::vector<double>(6LL * kBudget, 0.0));
    put(slot::ip_freq_cut_velo, std::vector<double>(4LL * kBudget, 0.0));
    put(slot::ip_freq_cut_mass, std::vector<double>(kBudget, 0.0));
    put(slot::ip_freq_cut_e2i, std::vector<int32_t>(1, 0));
    put(slot::ip_freq_cut_r2i, std::vector<int32_t>(1, 0));
    std::vector<int32_t> idata(100, 0);
    idata[0] = 1;
    idata[1] = kBudget;
    idata[10] = 1;
    idata[11] = static_cast<int32_t>(kNodes);
    idata[12] = 1;
    idata[13] = kBudget;
    idata[14] = 1;
    put(slot::ip_freq_cut_idata, idata);
    std::vector<double> rdata(100, 0.0);
    rdata[2] = 1e-6;    // T0
    rdata[3] = 1.0;     // reference density
    rdata[4] = 8000.0;  // wave speed: spacing 5 c T = 0.04
    rdata[6] = 1e20;
    rdata[9] = 5.0;
    rdata[10] = 1e20;
    put(slot::ip_freq_cut_rdata, rdata);
    ig(kFrequencyCutoffCount) = 1;
    ig(kLogFilesFlag) = 0;
    rg(kTerminationTime) = 1.0;
    rg(kAsciiInterval) = 1.0;
    mass.assign(kNodes, 7.85e-3);
  }
};

Lattice& lattice() {
  static Lattice l;
  return l;
}

void filter(benchmark::State& state, bool output) {
  Lattice& l = lattice();
  const int n = static_cast<int>(state.range(0));
  omp_set_num_threads(n > 0 ? n : omp_get_num_procs());
  rg(kAsciiAccumulator) = output ? 2.0 : 0.0;
  for (auto _ : state) {
    // The same accelerations every time (the filter overwrites them).
    state.PauseTiming();
    put(slot::ip_node_acc, l.acc);
    state.ResumeTiming();
    // The cycle's ratio, the region's smallest step and its wave speed, as
    // the element hook leaves them.
    db_at(slot::ip_freq_cut_rdata, 2) = 0.125;
    db_at(slot::ip_freq_cut_rdata, 9) = 0.5e-6;
    db_at(slot::ip_freq_cut_rdata, 5) = 8000.0;
    freq_cut_(l.mass, 1);
    benchmark::ClobberMemory();
  }
  state.counters["per_node"] = benchmark::Counter(
      static_cast<double>(kNodes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FrequencyCutoff(benchmark::State& state) {
  filter(state, false);
}
void BM_FrequencyCutoffOutput(benchmark::State& state) {
  filter(state, true);
}

}  // namespace

BENCHMARK(BM_FrequencyCutoff)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrequencyCutoffOutput)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
