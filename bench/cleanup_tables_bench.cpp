// Per-cycle cost of the element clean-up and of the table lookup of a
// tabulated material function:
// - cleanup_element_ over the 97,336 candidates of a 46^3 block of unit
//   linear hexahedra (built in-process from a deck in a temporary folder),
//   with a clean-up function of the mean damage that removes none, so every
//   cycle tests every candidate. Counter ns_per_candidate.
// - function_discretize_lookup on a 4-D table of 8^4 values at scattered
//   states. Counter ns_per_lookup.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "block_deck.h"
#include "database.h"
#include "deck_reader.h"
#include "deck_reader_entry.h"
#include "globals.h"
#include "input_lines.h"
#include "keyword_directory.h"
#include "material_layout.h"
#include "materials/function_discretize.h"
#include "materials_entry.h"
#include "model/build/build_internal.h"
#include "parameters.h"
#include "reader_start.h"
#include "scratch_build.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_cleanup_tables_bench");
  return f.path();
}

fs::path write_deck(int n) {
  const fs::path path = folder() / ("block_" + std::to_string(n) + ".k");
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*TIME\n1.0e-3\n*MAT_JC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n"
               "4.0e8, 1.0e8, 1.0, 0.0, 1.0, 293.0, 0.0, 1.0\n*PART\n\"block\"\n1, 1\n"
               "*CURVE\n7\n0.0, 1.0\n1.0, 1.0\n*FUNCTION\n8\ndmg-2.0\n"
               "*CLEANUP_ELEMENT\n\"never\"\n1\n6, 1, 7, 8, 1\n");
  write_hex_block(f, n, n, n, 1.0);
  std::fprintf(f, "*END\n");
  std::fclose(f);
  return path;
}

// Reads the deck, builds the model up to the initial states and lists the
// clean-up candidates as the end of the build does.
int32_t build_block(int n) {
  read_bench_deck(folder(), write_deck(n));
  BuildState build;
  build_through_initial_states(build);
  create_array(slot::ip_cleanup_idata, 100);
  create_array(slot::ip_cleanup_rdata, 100);
  int32_t candidates = 0;
  init_cleanup_element_(candidates, 1);
  create_array(slot::ip_cleanup_list, 2LL * candidates);
  init_cleanup_element_(candidates, 2);
  ig(kModelBuildPhase) = 0;
  return candidates;
}

void BM_CleanupCycle(benchmark::State& state) {
  const int32_t candidates = build_block(static_cast<int>(state.range(0)));
  for (auto _ : state) cleanup_element_();
  state.counters["candidates"] = candidates;
  state.counters["ns_per_candidate"] =
      benchmark::Counter(1e-9 * candidates, benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
  db_reset_();
}

void BM_FunctionLookup4D(benchmark::State& state) {
  constexpr int32_t n = 8;
  std::array<int32_t, 20> record{};
  std::array<double, 20> bounds{};
  const int32_t variables[4] = {151, 162, 170, 171};
  for (int d = 0; d < 4; ++d) {
    record[kDiscPointsFirst - 1 + d] = n;
    record[kDiscSpacingFirst - 1 + d] = d == 2 ? 1 : 0;
    record[kDiscVariableFirst - 1 + d] = variables[d];
    bounds[d] = 0.0;
    bounds[4 + d] = 1.0 + d;
  }
  record[kDiscFirstValue - 1] = 1;
  std::vector<double> values(n * n * n * n);
  for (size_t k = 0; k < values.size(); ++k) values[k] = std::sin(0.37 * static_cast<double>(k));
  // 1024 scattered states, some outside the bounds.
  std::vector<std::array<double, 4>> states(1024);
  uint32_t r = 12345;
  for (auto& s : states)
    for (int d = 0; d < 4; ++d) {
      r = r * 1664525u + 1013904223u;
      s[d] = (1.2 + d) * (static_cast<double>(r >> 8) / 16777216.0) - 0.1;
    }
  std::vector<double> cells(300, 0.0);
  double sum = 0.0;
  for (auto _ : state) {
    for (const auto& s : states) {
      for (int d = 0; d < 4; ++d) cells[variables[d]] = s[d];
      sum += function_discretize_lookup(record.data(), bounds.data(), values.data(), cells.data());
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["ns_per_lookup"] = benchmark::Counter(
      1e-9 * static_cast<double>(states.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_CleanupCycle)->Arg(46)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FunctionLookup4D);

}  // namespace
BENCHMARK_MAIN();
