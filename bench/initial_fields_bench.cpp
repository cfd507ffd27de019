// Set-up time of the initial fields on a block of n x n x n unit linear
// hexahedra of Johnson-Cook steel (about 10^4 and 10^5 elements), built
// in-process from a deck written into a temporary folder:
// - the random flaw damage without (R = 0) and with the neighbourhood maximum
//   (R = 1.5 element edges); their difference is the neighbourhood step;
// - the heat-affected zone of a weld layer (the top two layers, part 2) over
//   the base below (part 1), zone width 3 element edges.
// Each runs once at model build on the main thread; the benchmark times one
// more call of the command's routine on the built model. Counter points_per_s:
// integration points set per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "database.h"
#include "deck_reader.h"
#include "deck_reader_entry.h"
#include "globals.h"
#include "input_lines.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "material_layout.h"
#include "materials/damage/initial_fields.h"
#include "model/build/build_internal.h"
#include "parameters.h"
#include "reader_start.h"
#include "scratch_build.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_initial_fields_bench");
  return f.path();
}

fs::path write_deck(int n, double radius) {
  const fs::path path = folder() / ("block_" + std::to_string(n) + ".k");
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*TIME\n1.0e-3\n*MAT_JC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n"
               "4.0e8, 1.0e8, 1.0, 0.0, 1.0, 293.0, 0.0, 1.0\n*PART\n\"base\"\n1, 1\n"
               "*PART\n\"weld\"\n2, 1\n*CURVE\n7\n0.0, 2.0e8\n3.0, 3.5e8\n"
               "*CURVE\n8\n0.0, 0.5\n1.0, 0.0\n"
               "*INITIAL_DAMAGE_RANDOM\n6, 1, 4.0, 3.0, 1.0, %.3f, 0, 0\n"
               "*INITIAL_STATE_HAZ\n6, 2, 6, 1, 7, 8\n*NODE\n",
               radius);
  const int m = n + 1;
  auto node = [m](int i, int j, int k) { return 1 + i + m * (j + m * k); };
  for (int k = 0; k < m; ++k)
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i) std::fprintf(f, "%d, %d.0, %d.0, %d.0\n", node(i, j, k), i, j, k);
  std::fprintf(f, "*ELEMENT_SOLID\n");
  int id = 0;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        std::fprintf(f, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\n", ++id, k >= n - 2 ? 2 : 1, node(i, j, k),
                     node(i + 1, j, k), node(i + 1, j + 1, k), node(i, j + 1, k), node(i, j, k + 1),
                     node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1));
  std::fprintf(f, "*END\n");
  std::fclose(f);
  return path;
}

// Reads the deck and runs the build phases up to the initial states.
void build_block(int n, double radius) {
  start_reader_run(folder(), 1 << 22);
  ig(kLogFilesFlag) = 0;
  seed_parameter_store();
  const fs::path path = write_deck(n, radius);
  merge_deck(path);
  read_keyword_();
  ig(kModelBuildPhase) = 1;
  BuildState build;
  build_through_topology(build);
  build_geometries_and_sets(build);
  build_initial_states(build);
  fs::remove(path);
}

void report(benchmark::State& state, double points) {
  state.counters["points"] = points;
  state.counters["points_per_s"] =
      benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate);
}

// Arguments: n, R in tenths of an element edge.
void BM_RandomDamage(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const double radius = 0.1 * static_cast<double>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    build_block(n, radius);
    state.ResumeTiming();
    initial_damage_distribution_();
  }
  report(state, 8.0 * std::pow(n, 3));
  db_reset_();
}

void BM_HeatAffectedZone(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    build_block(n, 0.0);
    state.ResumeTiming();
    init_haz_();
  }
  report(state, 8.0 * std::pow(n, 3));
  db_reset_();
}

BENCHMARK(BM_RandomDamage)
    ->Args({22, 0})
    ->Args({22, 15})
    ->Args({46, 0})
    ->Args({46, 15})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_HeatAffectedZone)
    ->Arg(22)
    ->Arg(46)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
