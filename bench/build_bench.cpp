// Model build time of hexahedron blocks: the driver's whole build, from the
// prologue to the end of the build, on a keyword store that holds n x n x n
// linear hexahedra. Reported per element, so a linear build shows a flat
// figure across the sizes.
#include <benchmark/benchmark.h>

#include <array>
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
#include "parameters.h"
#include "scratch_build.h"

namespace {

// The PART, NODE and ELEMENT_SOLID commands of an n x n x n block (part 1
// without material), stored as the card reader stores them.
void store_block(int32_t n) {
  db_append(db_sub(slot::ip_ikey, kKeywordPart), std::vector<int32_t>{1, 1, 0, 0, 0});
  db_append(db_sub(slot::ip_rkey, kKeywordPart), std::vector<double>(8, 0.0));
  db_append(db_sub(slot::ip_ckey, kKeywordPart), std::string(160, ' '));
  keyword_command_count(kKeywordPart) = 1;
  const int32_t m = n + 1;
  const int64_t nodes = int64_t{m} * m * m, elements = int64_t{n} * n * n;
  std::vector<int32_t> ids(static_cast<size_t>(nodes));
  std::vector<double> reals(static_cast<size_t>(5 * nodes), 0.0);
  for (int64_t k = 0; k < nodes; ++k) {
    ids[static_cast<size_t>(k)] = static_cast<int32_t>(k + 1);
    reals[static_cast<size_t>(5 * k)] = static_cast<double>(k % m);
    reals[static_cast<size_t>(5 * k + 1)] = static_cast<double>((k / m) % m);
    reals[static_cast<size_t>(5 * k + 2)] = static_cast<double>(k / (int64_t{m} * m));
  }
  db_append(db_sub(slot::ip_ikey, kKeywordNode), ids);
  db_append(db_sub(slot::ip_rkey, kKeywordNode), reals);
  keyword_command_count(kKeywordNode) = static_cast<int32_t>(nodes);
  keyword_record_length(0, kKeywordNode) = 1;
  keyword_record_length(1, kKeywordNode) = 5;

  auto id = [m](int32_t i, int32_t j, int32_t k) { return 1 + i + m * (j + m * k); };
  std::vector<int32_t> hexes;
  hexes.reserve(static_cast<size_t>(10 * elements));
  int32_t e = 1;
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i)
        for (int32_t v :
             {e++, 1, id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
              id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)})
          hexes.push_back(v);
  db_append(db_sub(slot::ip_ikey, kKeywordElementSolid), hexes);
  keyword_command_count(kKeywordElementSolid) = static_cast<int32_t>(elements);
  keyword_record_length(0, kKeywordElementSolid) = 10;
}

void BM_BuildHexBlock(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    fresh_run();
    store_block(n);
    state.ResumeTiming();
    BuildState build;
    build_through_topology(build);
    build_geometries_and_sets(build);
    build_particles(build);
    build_connectors(build);
    int32_t work_size = 0;
    build_end(build, work_size);
    benchmark::DoNotOptimize(work_size);
  }
  const double elements = std::pow(static_cast<double>(n), 3);
  state.counters["elements"] = elements;
  state.counters["s_per_million_elements"] = benchmark::Counter(
      elements / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}

// The geometry and initial-state phases alone (nodal masses, reference
// configuration, constraint lists, part report), after the phases before
// them have run untimed.
void BM_BuildHexBlockInitialStates(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    fresh_run();
    store_block(n);
    BuildState build;
    build_through_topology(build);
    state.ResumeTiming();
    build_geometries_and_sets(build);
    build_initial_states(build);
    benchmark::DoNotOptimize(ig(kNodeCount));
  }
  const double elements = std::pow(static_cast<double>(n), 3);
  state.counters["elements"] = elements;
  state.counters["s_per_million_elements"] = benchmark::Counter(
      elements / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}

}  // namespace

// About 10^4, 10^5 and 10^6 elements.
BENCHMARK(BM_BuildHexBlockInitialStates)
    ->Arg(22)
    ->Arg(46)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BuildHexBlock)
    ->Arg(22)
    ->Arg(46)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
