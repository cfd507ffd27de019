// Cost of one point update of the hot-forming, legacy hot-forming and
// dislocation-density models on 10^6 points held as the class arrays hold
// them (six strain, increment and stress values per point, the type's
// history values per point), on one thread and on all threads, each in its
// elastic branch (states inside the surface) and its plastic branch (far
// outside it); the dislocation-density model with recrystallisation,
// nucleation and static recovery active. Reported as time per point update.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_hot_forming.h"
#include "materials/models/mat_hot_forming_legacy.h"
#include "materials/models/mat_ostrel.h"
#include "model_records.h"

namespace {

constexpr int64_t kPoints = 1000000;
constexpr double kDt = 1e-6;

using bench_records::Record;
using Model = bench_records::HotForming;

int32_t history(Model model) {
  switch (model) {
    case Model::kHotForming:
      return hot_forming_hist::kCount;
    case Model::kLegacy:
      return hot_forming_legacy_hist::kCount;
    default:
      return ostrel_hist::kCount;
  }
}

int threads_of(const benchmark::State& state) {
  return state.range(0) == 0 ? omp_get_max_threads() : static_cast<int>(state.range(0));
}

void run(benchmark::State& state, Model model, bool plastic) {
  const Record r = bench_records::hot_forming(model);
  const int32_t nsv = history(model);
  // The Burgers vector as curve record 1.
  const std::vector<int32_t> idat{0, 1, 2, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<double> val{0.0, 2.86e-10, 2000.0, 2.86e-10};
  const TabulatedCurves curves{idat.data(), val.data()};
  std::vector<double> strain(6 * kPoints), deps(6 * kPoints), stress(6 * kPoints),
      hist(nsv * kPoints);
  std::vector<int32_t> counter(kPoints, 0);
  std::mt19937_64 engine(3);
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  const double stress_size = plastic ? 2e9 : 5e6;
  for (int64_t i = 0; i < 6 * kPoints; ++i) {
    strain[i] = 1e-3 * unit(engine);
    deps[i] = 1e-5 * unit(engine);
    stress[i] = stress_size * unit(engine);
  }
  for (int64_t i = 0; i < kPoints; ++i) {
    double* h = &hist[nsv * i];
    double shear = 0.0, bulk = 0.0;
    switch (model) {
      case Model::kHotForming:
        init_mat_hot_forming_point(r.data(), h, shear, bulk);
        break;
      case Model::kLegacy:
        init_mat_hot_forming_legacy_point(r.data(), h, shear, bulk);
        break;
      case Model::kOstrel:
        init_mat_ostrel_point(r.data(), h);
        // Recrystallisation under way: a share of new grains with nuclei.
        h[ostrel_hist::kFraction] = 0.2;
        h[ostrel_hist::kGrowingNuclei] = 1e12;
        h[ostrel_hist::kRhoAcc] = 1e14;
        h[ostrel_hist::kRhoI] = 5e13;
        h[ostrel_hist::kGrainRadius] = 5e-6;
        break;
    }
  }
  const std::vector<double> stress0 = stress, hist0 = hist;
  const int threads = threads_of(state);
  for (auto _ : state) {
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
      switch (model) {
        case Model::kHotForming:
          mat_hot_forming_point(e, d, s, h, r.data(), counter[i], kDt, curves, NoDamage{});
          break;
        case Model::kLegacy:
          mat_hot_forming_legacy_point(e, d, s, h, r.data(), counter[i], kDt, kDt, curves,
                                       NoDamage{});
          break;
        case Model::kOstrel:
          mat_ostrel_point(e, d, s, h, r.data(), counter[i], kDt, curves, NoDamage{});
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

void BM_HotFormingElastic(benchmark::State& state) {
  run(state, Model::kHotForming, false);
}
void BM_HotFormingPlastic(benchmark::State& state) {
  run(state, Model::kHotForming, true);
}
void BM_HotFormingLegacyElastic(benchmark::State& state) {
  run(state, Model::kLegacy, false);
}
void BM_HotFormingLegacyPlastic(benchmark::State& state) {
  run(state, Model::kLegacy, true);
}
void BM_OstrelElastic(benchmark::State& state) {
  run(state, Model::kOstrel, false);
}
void BM_OstrelPlastic(benchmark::State& state) {
  run(state, Model::kOstrel, true);
}

BENCHMARK(BM_HotFormingElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HotFormingPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HotFormingLegacyElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HotFormingLegacyPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OstrelElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OstrelPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
