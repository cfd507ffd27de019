// Cost of one point update of the fluid (type 8), the battery cell (type 66,
// tabulated hardening, elastic and plastic branches), the plasticity from
// functions (type 64, elastic and plastic, with the expression evaluator of
// the CPU hook) and the hyperelastic material from an energy function
// (type 65, four energy evaluations a point), on one thread and on all
// threads, on points held as the class arrays hold them. The function-valued
// types evaluate under the evaluator's lock, so their thread scaling shows
// what that lock costs. Reported as time per point update.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "curves.h"
#include "deck_reader_entry.h"
#include "globals.h"
#include "material_layout.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_battery.h"
#include "materials/models/mat_fluid.h"
#include "materials/models/mat_function.h"
#include "materials/models/mat_function_cpu.h"
#include "materials/models/mat_function_hyper.h"
#include "materials/models/mat_metal_cpu.h"
#include "reader_start.h"
#include "scratch_build.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr double kDt = 1e-6;
using Record = std::array<double, mat_slot::kRecordWidth>;

// The static is built on the first call and lives until the program ends, so the returned
// reference stays valid and repeated calls name the same folder.
const fs::path& folder() {
  static const ScratchFolder f("kestrom_material_function_bench");
  return f.path();
}

// The curve store with the flow-stress function (11) and the energy (21).
void build_functions() {
  // The benchmark library may call a benchmark function several times while it settles the
  // iteration count, and three benchmarks here need the store, so the build has to run just once
  // per process.
  static bool built = false;
  if (built) return;
  built = true;
  start_reader_run(folder(), 1 << 22);
  ig(kLogFilesFlag) = 0;
  seed_parameter_store();
  const fs::path path = folder() / "functions.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*FUNCTION\n11\n3.0e8+2.0e9*epsp+0.1*hist(1)\n"
               "*FUNCTION\n21\n3.0e6*(I1-3)+1.0e6*(J2-3)+5.0e8*(J-1)^2\n*END\n");
  // Closing flushes the buffered text to disk; the deck must be complete before merge_deck opens
  // it by path.
  std::fclose(f);
  merge_deck(path);
  read_keyword_();
  // The phase flag is raised just round the curve initialisation and dropped again before any
  // point is evaluated.
  ig(kModelBuildPhase) = 1;
  init_load_curve_();
  ig(kModelBuildPhase) = 0;
  ig(kStressOnGpu) = 0;
  fs::remove(path);
}

// Slots not named here stay zero through the value initialisation. With e = 2e11 and nu = 0.3 the
// shear modulus is 2e11 / 2.6 = 7.69e10 and the bulk modulus 2e11 / 1.2 = 1.67e11.
Record steel() {
  Record r{};
  const double e = 2e11, nu = 0.3;
  r[mat_slot::kDensity] = 7850.0;
  r[mat_slot::kYoungsModulus] = e;
  r[mat_slot::kPoissonsRatio] = nu;
  r[mat_slot::kShearModulus] = e / (2.0 * (1.0 + nu));
  r[mat_slot::kBulkModulus] = e / (3.0 * (1.0 - 2.0 * nu));
  r[mat_slot::kHeatCapacity] = 450.0;
  r[mat_slot::kPlasticWorkConversion] = 0.9;
  r[mat_slot::kReferenceTemperature] = 293.0;
  return r;
}

enum class Model { kFluid, kBattery, kTolva, kHyper };

// Number of doubles each point owns in the history array. The hyperelastic update takes no
// history, but one value is still reserved so that the address &hist[nsv * i] refers to an
// existing element.
int32_t history(Model m) {
  switch (m) {
    case Model::kFluid:
      return fluid_hist::kCount;
    case Model::kBattery:
      return battery_hist::kCount;
    case Model::kTolva:
      return function_hist::kCount;
    default:
      return 1;
  }
}

int threads_of(const benchmark::State& state) {
  return state.range(0) == 0 ? omp_get_max_threads() : static_cast<int>(state.range(0));
}

void run(benchmark::State& state, Model model, bool plastic) {
  const bool evaluated = model == Model::kTolva || model == Model::kHyper;
  // This has to come before the curve_u2i_ calls below, which look up functions 11 and 21 in the
  // store it fills.
  if (evaluated) build_functions();
  // The function-valued types spend their time in the evaluator: fewer points.
  const int64_t points = evaluated ? 20000 : 1000000;
  Record r = steel();
  r[fluid_slot::kViscosity] = 1e-3;  // type 8 reads slots 2, 3, 6 as mu, cut-off, Gs
  if (model == Model::kFluid) {
    r[mat_slot::kBulkModulus] = 2.2e9;
    r[fluid_slot::kPressureCutoff] = -1e6;
    r[fluid_slot::kArtificialShear] = 1e6;
  }
  if (model == Model::kBattery) {
    // The record holds doubles only, so the curve number is kept as 1.0; it refers to the single
    // ten-integer record in idat below.
    r[battery_slot::kHardeningCurve] = 1.0;
    r[battery_slot::kTriggerPlasticStrain] = 0.5;
    r[battery_slot::kReleaseTime] = 1e-3;
  }
  if (model == Model::kTolva) {
    r[function_slot::kExponent] = 2.0;
    // The slot gets the value curve_u2i_ returns for the deck's number 11, not the number itself.
    r[function_slot::kFlowFunctionFirst] = curve_u2i_(11, 0);
  }
  if (model == Model::kHyper) r[function_hyper_slot::kEnergyFunction] = curve_u2i_(21, 0);
  // One curve record: its words 1 and 2 give the first and last pair, counted from one, so pairs 1
  // to 3 of val are (0, 300e6), (0.02, 400e6) and (1, 500e6).
  const std::vector<int32_t> idat{0, 1, 3, 1, 0, 0, 0, 0, 0, 0};
  const std::vector<double> val{0.0, 300e6, 0.02, 400e6, 1.0, 500e6};
  const TabulatedCurves table{idat.data(), val.data()};
  const int32_t nsv = history(model);
  std::vector<double> strain(6 * points), deps(6 * points), stress(6 * points), hist(nsv * points),
      fmat(9 * points);
  std::vector<int32_t> counter(points, 0);
  // The fixed seed gives the same points on each call, so the one-thread and all-thread runs of a
  // model work on equal data.
  std::mt19937_64 engine(5);
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  // Against the first curve ordinate of 300e6, components up to 5e6 stay well inside the surface,
  // while components up to 2e9 lie mostly far outside.
  const double stress_size = plastic ? 2e9 : 5e6;
  for (int64_t i = 0; i < points; ++i) {
    for (int k = 0; k < 6; ++k) {
      strain[6 * i + k] = 1e-3 * unit(engine);
      deps[6 * i + k] = (plastic ? 1e-3 : 1e-6) * unit(engine);
      stress[6 * i + k] = stress_size * unit(engine);
    }
    // Indices 0, 4 and 8 are the diagonal, so this is the identity with noise up to 0.05. Each
    // diagonal term is at least 0.95 and its two row neighbours sum to at most 0.1, which keeps
    // the determinant positive.
    for (int k = 0; k < 9; ++k) fmat[9 * i + k] = (k % 4 == 0 ? 1.0 : 0.0) + 0.05 * unit(engine);
    double* h = &hist[nsv * i];
    if (model == Model::kBattery) init_mat_battery_point(r.data(), h);
    if (model == Model::kTolva) {
      // The initialisation runs first, so that it cannot overwrite the elastic strains set just
      // after it.
      init_mat_function_temperature(r.data(), h);
      // The stored deviator as elastic strain: inside or far outside the surface.
      for (int k = 0; k < 6; ++k)
        h[function_hist::kElasticStrainFirst + k] = (plastic ? 1e-2 : 1e-5) * unit(engine);
    }
  }
  // Copied after the point initialisation, so that a restore brings back ready histories and not
  // zeros.
  const std::vector<double> stress0 = stress, hist0 = hist;
  const int threads = threads_of(state);
  for (auto _ : state) {
    // The update changes stress and history in place. Without the restore a later iteration would
    // start from already updated states and could leave the intended branch; the pause keeps the
    // copying out of the reported time.
    state.PauseTiming();
    stress = stress0;
    hist = hist0;
    state.ResumeTiming();
#pragma omp parallel for num_threads(threads) schedule(static)
    // Each index writes only its own slices of the arrays, so the threads need no locking here.
    // The static schedule hands out contiguous blocks.
    for (int64_t i = 0; i < points; ++i) {
      const double* e = &strain[6 * i];
      const double* d = &deps[6 * i];
      double* s = &stress[6 * i];
      double* h = &hist[nsv * i];
      switch (model) {
        case Model::kFluid:
          mat_fluid_point(e, d, s, h, r.data(), kDt);
          break;
        case Model::kBattery:
          mat_battery_point(e, d, s, h, r.data(), 1e-6, kDt, 1e-5, table);
          break;
        case Model::kTolva: {
          // Declared inside the loop body, so each thread has its own; the value is dropped after
          // the call.
          double bulk = 0.0;
          mat_function_point(e, d, s, h, r.data(), counter[i], bulk, kDt, 1e-5, CpuFunctions{},
                             CpuCurves{}, NoDamage{});
          break;
        }
        case Model::kHyper:
          mat_function_hyper_point(&fmat[9 * i], s, r.data(), CpuEnergy{});
          break;
      }
    }
    // Makes the compiler treat the results as observed, so it cannot drop the stores of the loop.
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = threads;
  // The rate is points times iterations over the time, and the inversion turns it into seconds per
  // point: 20000 points in 10 ms give 500 ns.
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(points),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Fluid(benchmark::State& state) {
  run(state, Model::kFluid, false);
}
void BM_BatteryElastic(benchmark::State& state) {
  run(state, Model::kBattery, false);
}
void BM_BatteryPlastic(benchmark::State& state) {
  run(state, Model::kBattery, true);
}
void BM_TolvaElastic(benchmark::State& state) {
  run(state, Model::kTolva, false);
}
void BM_TolvaPlastic(benchmark::State& state) {
  run(state, Model::kTolva, true);
}
// The flag has no branch to choose here: it only sets the size of the starting stress and of
// increments this update does not take.
void BM_FunctionHyper(benchmark::State& state) {
  run(state, Model::kHyper, false);
}

// Argument 1 means one thread and 0 all of them. Real time is needed because the CPU time measured
// by default is that of the calling thread and would miss the other OpenMP workers.
BENCHMARK(BM_Fluid)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatteryElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatteryPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TolvaElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TolvaPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FunctionHyper)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
