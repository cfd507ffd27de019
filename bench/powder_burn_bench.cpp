// Powder burn: the burn step (slowburn_ phase 1) per cycle on one burning
// grain of n x n x n propellant bricks (about 10^3, 10^4 and 10^5 elements),
// built in-process from a deck and ignited by command, with gas particles
// off (none are released); and the propellant stress update
// (mat_powder_burn_point) per point on 10^6 points in its elastic and plastic
// branches, one thread. Counters: ms per cycle and elements per second; ns
// per point update.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "block_deck.h"
#include "database.h"
#include "deck_reader.h"
#include "deck_reader_entry.h"
#include "elements_entry.h"
#include "globals.h"
#include "material_layout.h"
#include "materials/material_record.h"
#include "materials/models/mat_powder_burn.h"
#include "materials_entry.h"
#include "model/build/build_internal.h"
#include "model_entry.h"
#include "parameters.h"
#include "reader_start.h"
#include "scratch_build.h"
#include "scratch_folder.h"
#include "surface_geometry.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_powder_burn_bench");
  return f.path();
}

fs::path write_deck(int n) {
  const fs::path path = folder() / ("grain_" + std::to_string(n) + ".k");
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*TIME\n1.0e-3\n*CURVE\n5\n0.0, 5.0\n1.0, 5.0\n"
               "*MAT_POWDER_BURN\n1, 1600.0, 1.0e9, 0.3, 0, 0, 0\n"
               "0.0, 1.4, 4.0e6, 1.0, 5, 1.0e20, 1.0e20, 0.0\n"
               "0.0, 1.0e7, 1.0e8, 0.5, 293.0\n*PART\n\"grain\"\n1, 1\n"
               "*POWDER_BURN_IGNITE\n1\n0.0, 0.0, 0.0, -1.0, 0.5, 600.0, 0.0, 0.0\n");
  write_hex_block(f, n, n, n, 0.01);
  std::fprintf(f, "*END\n");
  std::fclose(f);
  return path;
}

void build_grain(int n) {
  read_bench_deck(folder(), write_deck(n), 1 << 24);
  int32_t work_size = 0;
  process_input_data_(work_size);
  rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-8;
  rg(kCurrentTime) = 1e-8;
  compute_face_area_(0);
  update_node_normal_2_(node_normal_arrays_());
}

// Argument: n (n^3 bricks). One iteration is one burn step at a later time.
void BM_SlowburnCycle(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  build_grain(n);
  int cycle = 0;
  for (auto _ : state) {
    rg(kCurrentTime) = 1e-8 * (++cycle + 1);
    slowburn_(1);
    slowburn_(2);
  }
  const double elements = static_cast<double>(n) * n * n;
  state.counters["elements"] = elements;
  state.counters["elements_per_s"] =
      benchmark::Counter(elements, benchmark::Counter::kIsIterationInvariantRate);
  db_reset_();
}

constexpr int64_t kPoints = 1000000;
constexpr double kDt = 1e-7;

// Points in their elastic branch (small increments) or flowing (large ones).
void run_points(benchmark::State& state, double increment) {
  std::array<double, mat_slot::kRecordWidth> r{};
  const double e = 1e9, nu = 0.3;
  r[mat_slot::kDensity] = 1600.0;
  r[mat_slot::kYoungsModulus] = e;
  r[mat_slot::kPoissonsRatio] = nu;
  r[mat_slot::kShearModulus] = e / (2.0 * (1.0 + nu));
  r[mat_slot::kBulkModulus] = e / (3.0 * (1.0 - 2.0 * nu));
  r[powder_slot::kA] = 1e7;
  r[powder_slot::kB] = 1e8;
  r[powder_slot::kN] = 0.5;
  std::mt19937_64 engine(39);
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  std::vector<double> strain(6 * kPoints), deps(6 * kPoints), stress(6 * kPoints),
      hist(powder_hist::kCount * kPoints, 0.0);
  std::vector<int32_t> counter(kPoints, 0);
  for (int64_t i = 0; i < 6 * kPoints; ++i) {
    strain[i] = 0.01 * unit(engine);
    deps[i] = increment * unit(engine);
    stress[i] = 2e6 * unit(engine);
  }
  const std::vector<double> stress0 = stress, hist0 = hist;
  for (auto _ : state) {
    state.PauseTiming();
    stress = stress0;
    hist = hist0;
    state.ResumeTiming();
    for (int64_t i = 0; i < kPoints; ++i)
      mat_powder_burn_point(&strain[6 * i], &deps[6 * i], &stress[6 * i], counter[i],
                            &hist[powder_hist::kCount * i], r.data(), kDt, NoDamage{});
    benchmark::ClobberMemory();
  }
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(kPoints),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PowderBurnPointElastic(benchmark::State& state) {
  run_points(state, 1e-6);
}
void BM_PowderBurnPointPlastic(benchmark::State& state) {
  run_points(state, 1e-2);
}

BENCHMARK(BM_SlowburnCycle)
    ->Arg(10)
    ->Arg(22)
    ->Arg(46)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PowderBurnPointElastic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PowderBurnPointPlastic)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
