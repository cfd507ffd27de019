// Cost of one point update of the modified Cam-clay soil (elastic states
// inside the cap, plastic states far outside it), the glass (without and
// with a surface flaw, viscous stress on) and the Hybrix sandwich sheet
// (damaged, in turned axes) on 10^6 points held as the class arrays hold
// them, on one thread and on all threads. Reported as time per point update.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "materials/material_record.h"
#include "materials/models/mat_glass.h"
#include "materials/models/mat_hybrix.h"
#include "materials/models/mat_modified_cam_clay.h"

namespace {

constexpr int64_t kPoints = 1000000;
constexpr double kDt = 1e-7;

using Record = std::array<double, mat_slot::kRecordWidth>;

// The two Cam-clay values share one record and differ in their increments; the two glass values
// share one record and differ in the flaw written to the history.
enum class Model { kMccElastic, kMccCap, kGlass, kGlassFlaw, kHybrix };

// The general elastic slots are filled first, with a shear modulus of 7e10 / 2.44 = 2.87e10 and a
// bulk modulus of 7e10 / 1.68 = 4.17e10. The cases then write the slots of their own material over
// or beside them.
Record record(Model model) {
  Record r{};
  const double e = 7e10, nu = 0.22;
  r[mat_slot::kDensity] = 2500.0;
  r[mat_slot::kYoungsModulus] = e;
  r[mat_slot::kPoissonsRatio] = nu;
  r[mat_slot::kShearModulus] = e / (2.0 * (1.0 + nu));
  r[mat_slot::kBulkModulus] = e / (3.0 * (1.0 - 2.0 * nu));
  switch (model) {
    case Model::kMccElastic:
    case Model::kMccCap:
      r[mcc_slot::kPoissonsRatio] = 0.3;
      r[mcc_slot::kSlopeM] = 1.2, r[mcc_slot::kLambda] = 0.2, r[mcc_slot::kKappa] = 0.05;
      r[mcc_slot::kVoidRatio0] = 1.0, r[mcc_slot::kBulkMin] = 1e6;
      // Twice the pressure of 1e5 that run starts from, so the initial states lie inside the cap.
      r[mcc_slot::kPreconsolidation0] = 2e5;
      break;
    case Model::kGlass:
    case Model::kGlassFlaw:
      r[glass_slot::kViscosity] = 1e3, r[glass_slot::kFilterTime] = 1e-6;
      r[glass_slot::kCriticalStress] = 5e7, r[glass_slot::kToughness] = 7.5e5;
      r[glass_slot::kFailureTime] = 1e-3, r[glass_slot::kExponent] = 16.0;
      break;
    case Model::kHybrix:
      r[hybrix_slot::kGlueStiffness] = 1e9, r[hybrix_slot::kGapStrain] = 0.02;
      r[hybrix_slot::kBeta] = 2.0, r[hybrix_slot::kBuckling] = 1.0;
      // The strain components drawn in run reach 2e-3, between this onset and the full-damage
      // value.
      r[hybrix_slot::kDamageOnset] = 1e-3, r[hybrix_slot::kDamageFull] = 5e-3;
      r[hybrix_slot::kCoreDamageMax] = 0.4, r[hybrix_slot::kCoreCrush] = 0.01;
      // Works on the record itself, so it must follow the parameters above.
      init_mat_hybrix_cmat_point(r.data());
      break;
  }
  return r;
}

// Doubles per point in the history array; both glass variants take the default.
int32_t history(Model model) {
  switch (model) {
    case Model::kMccElastic:
    case Model::kMccCap:
      return mcc_hist::kCount;
    case Model::kHybrix:
      return hybrix_hist::kCount;
    default:
      return glass_hist::kCount;
  }
}

int threads_of(const benchmark::State& state) {
  return state.range(0) == 0 ? omp_get_max_threads() : static_cast<int>(state.range(0));
}

void run(benchmark::State& state, Model model) {
  Record r = record(model);
  const int32_t nsv = history(model);
  std::vector<double> strain(6 * kPoints), deps(6 * kPoints), stress(6 * kPoints),
      hist(nsv * kPoints);
  std::mt19937_64 engine(5);
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  const bool cap = model == Model::kMccCap;
  for (int64_t i = 0; i < kPoints; ++i) {
    for (int k = 0; k < 6; ++k) {
      strain[6 * i + k] = 2e-3 * unit(engine);
      // The elastic size of 1e-7 barely moves the state. For the cap case this sets the shear
      // components, while the normal ones are replaced below.
      deps[6 * i + k] = (cap ? 1e-3 : 1e-7) * unit(engine);
      // Soil states: a pressure of 1e5 (inside the cap) with a small deviator.
      stress[6 * i + k] = (k < 3 ? -1e5 : 0.0) + 1e3 * unit(engine);
    }
    // Each normal increment falls between -2.1e-2 and -1.9e-2, a volume change of about -6e-2, so
    // every cap point is strongly compressed.
    if (cap)
      for (int k = 0; k < 3; ++k) deps[6 * i + k] = -2e-2 + 1e-3 * unit(engine);
    double* h = &hist[nsv * i];
    double a = 0.0, b = 0.0, c = 0.0;
    switch (model) {
      case Model::kMccElastic:
      case Model::kMccCap:
        // Reads the starting stress of the point, which is why the stresses are drawn earlier in
        // this loop.
        init_mat_modified_cam_clay_point(r.data(), &stress[6 * i], h, a, b);
        break;
      case Model::kGlassFlaw:
        // The flaw goes in before the shared initialisation that the fallthrough leads to. Its
        // normal (0.6, 0.8, 0) has unit length, as 0.36 + 0.64 = 1; the third component is still
        // zero from the allocation.
        h[glass_hist::kFlawDepth] = 1e-5;
        h[glass_hist::kFlawNormal] = 0.6, h[glass_hist::kFlawNormal + 1] = 0.8;
        h[glass_hist::kFlawFactor] = 0.8;
        [[fallthrough]];
      case Model::kGlass:
        init_mat_glass_point(r.data(), h, a, b, c);
        break;
      case Model::kHybrix: {
        // An angle of up to 0.5 radians either way. The axes become (cos, sin, 0) and (-sin, cos,
        // 0), perpendicular and of unit length. The assignments run left to right, so h[3] and
        // h[4] read values already set.
        const double turn = 0.5 * unit(engine);
        h[0] = std::cos(turn), h[1] = std::sin(turn), h[3] = -h[1], h[4] = h[0];
        init_mat_hybrix_point(r.data(), h, a, b);
        break;
      }
    }
  }
  // Copied after the loop above, so flaws, turned axes and initialised histories are part of what
  // gets restored.
  const std::vector<double> stress0 = stress, hist0 = hist;
  const int threads = threads_of(state);
  for (auto _ : state) {
    // The updates overwrite stress and history, so each pass is put back to the same start while
    // the clock is stopped.
    state.PauseTiming();
    stress = stress0;
    hist = hist0;
    state.ResumeTiming();
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int64_t i = 0; i < kPoints; ++i) {
      const double* e = &strain[6 * i];
      const double* d = &deps[6 * i];
      double* s = &stress[6 * i];
      double* h = &hist[nsv * i];
      // Fresh for each point and private to the thread, so nothing carries over from one point to
      // the next.
      double shear = 0.0, bulk = 0.0, bfac = 1.0;
      switch (model) {
        case Model::kMccElastic:
        case Model::kMccCap:
          mat_modified_cam_clay_point(e, d, s, h, r.data(), shear, bulk);
          break;
        case Model::kGlass:
        case Model::kGlassFlaw:
          mat_glass_point(e, d, s, h, r.data(), bfac, kDt);
          break;
        case Model::kHybrix:
          // This update takes the total strain and no increment, so the deps drawn for this model
          // go unused.
          mat_hybrix_point(e, s, h, r.data(), 1e-9);
          break;
      }
    }
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = threads;
  // Seconds per point update (shown with its SI prefix, n = ns).
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(kPoints),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MccElastic(benchmark::State& state) {
  run(state, Model::kMccElastic);
}
void BM_MccCap(benchmark::State& state) {
  run(state, Model::kMccCap);
}
void BM_Glass(benchmark::State& state) {
  run(state, Model::kGlass);
}
void BM_GlassFlaw(benchmark::State& state) {
  run(state, Model::kGlassFlaw);
}
void BM_Hybrix(benchmark::State& state) {
  run(state, Model::kHybrix);
}

// One run on a single thread and one, with argument 0, on all of them, both judged by wall time
// because the work is spread over OpenMP threads.
BENCHMARK(BM_MccElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MccCap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Glass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlassFlaw)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Hybrix)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
