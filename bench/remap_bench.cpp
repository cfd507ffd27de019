// REMAP of a block of n x n x n linear hexahedra onto a copy shifted by a
// third of an element along x (stress, history, tensors and node
// velocities). Reported as target integration points per second of wall time
// (the mapping runs on all threads).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "clocks.h"
#include "database.h"
#include "expressions.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "material_layout.h"
#include "model/build/build_internal.h"
#include "model_entry.h"
#include "parameters.h"
#include "scratch_build.h"

namespace {

// Parts 1 (source) and 2 (target, shifted by 1/3 along x), both without
// material, and one REMAP command, stored as the card reader stores them.
void store_blocks(int32_t n) {
  for (int32_t p = 1; p <= 2; ++p) {
    db_append(db_sub(slot::ip_ikey, kKeywordPart), std::vector<int32_t>{1, p, 0, 0, 0});
    db_append(db_sub(slot::ip_rkey, kKeywordPart), std::vector<double>(8, 0.0));
    db_append(db_sub(slot::ip_ckey, kKeywordPart), std::string(160, ' '));
  }
  keyword_command_count(kKeywordPart) = 2;
  const int32_t m = n + 1;
  const int64_t nodes = int64_t{m} * m * m, elements = int64_t{n} * n * n;
  std::vector<int32_t> ids;
  std::vector<double> reals;
  std::vector<int32_t> hexes;
  for (int32_t b = 0; b < 2; ++b) {
    for (int64_t k = 0; k < nodes; ++k) {
      ids.push_back(static_cast<int32_t>(b * nodes + k + 1));
      reals.insert(reals.end(),
                   {static_cast<double>(k % m) + b / 3.0, static_cast<double>((k / m) % m),
                    static_cast<double>(k / (int64_t{m} * m)), 0.0, 0.0});
    }
    const int32_t o = static_cast<int32_t>(b * nodes);
    auto id = [m, o](int32_t i, int32_t j, int32_t k) { return o + 1 + i + m * (j + m * k); };
    int32_t e = static_cast<int32_t>(b * elements) + 1;
    for (int32_t k = 0; k < n; ++k)
      for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i)
          for (int32_t v :
               {e++, b + 1, id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)})
            hexes.push_back(v);
  }
  db_append(db_sub(slot::ip_ikey, kKeywordNode), ids);
  db_append(db_sub(slot::ip_rkey, kKeywordNode), reals);
  keyword_command_count(kKeywordNode) = static_cast<int32_t>(2 * nodes);
  keyword_record_length(0, kKeywordNode) = 1;
  keyword_record_length(1, kKeywordNode) = 5;
  db_append(db_sub(slot::ip_ikey, kKeywordElementSolid), hexes);
  keyword_command_count(kKeywordElementSolid) = static_cast<int32_t>(2 * elements);
  keyword_record_length(0, kKeywordElementSolid) = 10;
  db_append(db_sub(slot::ip_ikey, kKeywordRemap), std::vector<int32_t>{1, 1, 2, 1, 1, 1, 1, 0, 0});
  keyword_command_count(kKeywordRemap) = 1;
  keyword_record_length(0, kKeywordRemap) = 9;
}

void BM_RemapShiftedBlock(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    fresh_run();
    store_blocks(n);
    BuildState build;
    build_through_topology(build);
    build_geometries_and_sets(build);
    build_initial_states(build);
    state.ResumeTiming();
    init_mapping_();
  }
  const double points = 8.0 * std::pow(static_cast<double>(n), 3);
  state.counters["points"] = points;
  state.counters["points_per_s"] =
      benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate);
  db_reset_();
}
// 10^4, 10^5 and 10^6 elements per block.
BENCHMARK(BM_RemapShiftedBlock)
    ->Arg(22)
    ->Arg(46)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
