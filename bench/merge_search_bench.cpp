// Cost of the tied-mesh master-face search alone, per tied node: two plates
// of linear hexahedra, one element thick, the upper one (faces half the
// size) tied to the lower one by *MERGE, so that every upper node on the tie
// lies inside a lower face. The model is built in process up to the sets
// (which run both passes of the search); the search's own clocks give the
// time of the node locations and of the whole search calls, without the
// other build steps. A flat figure across the sizes means a linear search.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "connectors/ties/merge_setup.h"
#include "database.h"
#include "deck_reader.h"
#include "globals.h"
#include "material_layout.h"
#include "model/build/build_internal.h"
#include "reader_start.h"
#include "scratch_build.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr double kH = 0.01;

const fs::path& folder() {
  static const ScratchFolder f("kestrom_merge_search_bench");
  return f.path();
}

// The lower plate has n x n elements of edge kH, the upper one 2n x 2n of
// edge kH / 2 on top of it.
fs::path write_deck(int n) {
  const fs::path path = folder() / ("plates_" + std::to_string(n) + ".k");
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*TIME\n1.0e-6\n*MAT_ELASTIC\n1, 7800.0, 2.0e11, 0.3\n"
               "*PART\n\"lower\"\n1, 1\n*PART\n\"upper\"\n2, 1\n*NODE\n");
  struct Plate {
    int m;
    double h, z0;
    long first;
  };
  const Plate plates[2] = {{n, kH, -kH, 0}, {2 * n, 0.5 * kH, 0.0, 2L * (n + 1) * (n + 1)}};
  for (const Plate& p : plates)
    for (int k = 0; k < 2; ++k)
      for (int j = 0; j <= p.m; ++j)
        for (int i = 0; i <= p.m; ++i)
          std::fprintf(f, "%ld, %.9g, %.9g, %.9g\n",
                       p.first + 1 + i + (p.m + 1) * (j + long{p.m + 1} * k), i * p.h, j * p.h,
                       p.z0 + k * p.h);
  std::fprintf(f, "*ELEMENT_SOLID\n");
  long e = 0;
  for (int part = 1; part <= 2; ++part) {
    const Plate& p = plates[part - 1];
    const auto id = [&](int i, int j, int k) {
      return p.first + 1 + i + (p.m + 1) * (j + long{p.m + 1} * k);
    };
    for (int j = 0; j < p.m; ++j)
      for (int i = 0; i < p.m; ++i)
        std::fprintf(f, "%ld, %d, %ld, %ld, %ld, %ld, %ld, %ld, %ld, %ld\n", ++e, part, id(i, j, 0),
                     id(i + 1, j, 0), id(i + 1, j + 1, 0), id(i, j + 1, 0), id(i, j, 1),
                     id(i + 1, j, 1), id(i + 1, j + 1, 1), id(i, j + 1, 1));
  }
  std::fprintf(f, "*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n*END\n");
  std::fclose(f);
  return path;
}

void build_plates(int n) {
  start_reader_run(folder(), 1 << 22);
  ig(kLogFilesFlag) = 0;
  seed_parameter_store();
  const fs::path path = write_deck(n);
  merge_deck(path);
  read_keyword_();
  ig(kModelBuildPhase) = 1;
  BuildState build;
  build_through_topology(build);
  merge_search_seconds() = {};
  build_geometries_and_sets(build);
  fs::remove(path);
}

// Argument: n, the lower plate's elements per side; (2n + 1)^2 tied nodes.
void BM_MergeSearch(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double locations = 0.0, calls = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    build_plates(n);
    locations += merge_search_seconds().locations;
    calls += merge_search_seconds().calls;
    state.ResumeTiming();
  }
  const double tied = static_cast<double>(2 * n + 1) * (2 * n + 1);
  const double runs = static_cast<double>(state.iterations());
  state.counters["tied_nodes"] = tied;
  state.counters["us_locations_per_node"] = 1e6 * locations / runs / tied;
  state.counters["us_search_per_node"] = 1e6 * calls / runs / tied;
  db_reset_();
}

BENCHMARK(BM_MergeSearch)
    ->Arg(16)
    ->Arg(50)
    ->Arg(158)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
