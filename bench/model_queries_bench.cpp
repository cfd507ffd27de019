// Model queries of the expression built-ins on blocks of n x n x n linear
// hexahedra of steel (about 10^4, 10^5 and 10^6 elements), built in-process
// from a deck written into a temporary folder: the part scans (mass,
// greatest damage with its place, greatest pressure with its place) at one
// thread and at all threads, and the nearest exterior face (dist_surf) from
// points inside and around the block, one query per point, the points
// shared among the threads.
//
// Counters: items/s is elements scanned per second for the part scans and
// queries per second for dist_surf.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "block_deck.h"
#include "clocks.h"
#include "database.h"
#include "deck_reader.h"
#include "deck_reader_entry.h"
#include "element_state.h"
#include "expressions.h"
#include "file_names.h"
#include "functions_entry.h"
#include "globals.h"
#include "input_lines.h"
#include "keyword_directory.h"
#include "keyword_positions.h"
#include "material_layout.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_queries.h"
#include "parameters.h"
#include "reader_start.h"
#include "scratch_build.h"
#include "scratch_folder.h"
#include "units.h"
#include "units_system.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_query_bench");
  return f.path();
}

// The deck of an n x n x n block of 10 mm steel cubes (part 1, MAT_JC).
fs::path write_deck(int n) {
  const fs::path path = folder() / ("block_" + std::to_string(n) + ".k");
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*TIME\n1.0e-3\n*MAT_JC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n"
               "4.0e8, 1.0e8, 1.0, 0.0, 1.0, 293.0, 0.0, 1.0\n*PART\n\"block\"\n1, 1\n");
  write_hex_block(f, n, n, n, 0.01);
  std::fprintf(f, "*END\n");
  std::fclose(f);
  return path;
}

// Reads the deck and runs the build phases up to the initial states, as the
// start-up does; the model is then in its run phase.
void build_block(int n) {
  read_bench_deck(folder(), write_deck(n));
  BuildState build;
  build_through_initial_states(build);
  ig(kModelBuildPhase) = 0;
  ig(kPartDataReady) = 0;
}

int built_edges = 0;
void ensure_block(int n) {
  if (built_edges != n) build_block(n), built_edges = n;
}

int thread_count(const benchmark::State& state) {
  return state.range(1) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(1));
}

// args: block edge n, threads (0 = all).
template <class Scan>
void part_scan(benchmark::State& state, Scan scan) {
  const int n = static_cast<int>(state.range(0));
  ensure_block(n);
  const int threads = thread_count(state);
  omp_set_num_threads(threads);
  double sink = 0.0;
  for (auto _ : state) {
    sink += scan();
    benchmark::DoNotOptimize(sink);
  }
  state.counters["threads"] = threads;
  state.counters["elements"] = static_cast<double>(n) * n * n;
  state.SetItemsProcessed(state.iterations() * int64_t{n} * n * n);
}

void BM_PartMass(benchmark::State& state) {
  part_scan(state, [] {
    function_reset_();
    double mass = 0.0, added = 0.0;
    get_part_mass_(1, mass, added);
    return mass;
  });
}

void BM_PartDamageWithPlace(benchmark::State& state) {
  part_scan(state, [] {
    reset_time_history_data_();
    return dmg_part_(1, 1);
  });
}

void BM_PartPressureWithPlace(benchmark::State& state) {
  part_scan(state, [] {
    reset_time_history_data_();
    return pres_part_(1, 2);
  });
}

// 4096 points on a lattice that spans the block and a margin of a fifth of
// its edge on every side.
void BM_DistSurf(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ensure_block(n);
  const int threads = thread_count(state);
  omp_set_num_threads(threads);
  constexpr int kSide = 16;
  std::vector<std::array<double, 3>> points;
  const double edge = 0.01 * n;
  for (int k = 0; k < kSide; ++k)
    for (int j = 0; j < kSide; ++j)
      for (int i = 0; i < kSide; ++i)
        points.push_back({edge * (-0.2 + 1.4 * (i + 0.5) / kSide),
                          edge * (-0.2 + 1.4 * (j + 0.5) / kSide),
                          edge * (-0.2 + 1.4 * (k + 0.5) / kSide)});
  const int64_t count = static_cast<int64_t>(points.size());
  std::vector<double> distance(points.size());
  for (auto _ : state) {
#pragma omp parallel for schedule(dynamic, 16)
    for (int64_t p = 0; p < count; ++p) {
      int32_t face = 0;
      dist_surf_(points[static_cast<size_t>(p)], distance[static_cast<size_t>(p)], 0,
                 std::array<double, 3>{0, 0, 0}, face);
    }
    benchmark::DoNotOptimize(distance.data());
  }
  state.counters["threads"] = threads;
  state.counters["elements"] = static_cast<double>(n) * n * n;
  state.SetItemsProcessed(state.iterations() * count);
}

// About 10^4, 10^5 and 10^6 elements; one thread and all.
void block_sizes(benchmark::internal::Benchmark* b) {
  for (int n : {22, 46, 100})
    for (int threads : {1, 0}) b->Args({n, threads});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_PartMass)->Apply(block_sizes);
BENCHMARK(BM_PartDamageWithPlace)->Apply(block_sizes);
BENCHMARK(BM_PartPressureWithPlace)->Apply(block_sizes);
BENCHMARK(BM_DistSurf)->Apply(block_sizes);
BENCHMARK_MAIN();
