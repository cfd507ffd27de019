// Cost of one point update of the concrete models on 10^6 points held as the
// class arrays hold them (six strain, increment and stress values per point,
// the type's history values per point), on one thread and on all threads:
// the 2021 concrete elastic, returning on its shear surface and on its cap;
// HJC elastic, crushing and yielding; MHJC elastic and yielding. The state
// is restored before every pass. Reported as time per point update.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "materials/cards/material_derivations.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_concrete_2021.h"
#include "materials/models/mat_jhc_concrete.h"
#include "materials/models/mat_mhjc_concrete.h"
#include "model_records.h"

namespace {

constexpr int64_t kPoints = 1000000;
constexpr double kDt = 1e-6;

using bench_records::Record;

int threads_of(const benchmark::State& state) {
  return state.range(0) == 0 ? omp_get_max_threads() : static_cast<int>(state.range(0));
}

void report(benchmark::State& state) {
  state.counters["threads"] = threads_of(state);
  // Seconds per point update (shown with its SI prefix, n = ns).
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(kPoints),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Class arrays: total strains of volumetric size `volume` (negative:
// compression) with deviatoric scatter `deviator`, increments of size `step`
// (compressive on average by `squeeze`).
struct ClassArrays {
  std::vector<double> strain, deps, stress, hist, bulk, bfac;
  std::vector<int32_t> fail;
  ClassArrays(int nsv, double volume, double deviator, double step, double squeeze)
      : strain(6 * kPoints),
        deps(6 * kPoints),
        stress(6 * kPoints, 0.0),
        hist(nsv * kPoints, 0.0),
        bulk(kPoints, 0.0),
        bfac(kPoints, 0.0),
        fail(kPoints, 0) {
    std::mt19937_64 engine(64);
    std::uniform_real_distribution<> unit(-1.0, 1.0);
    for (int64_t i = 0; i < kPoints; ++i)
      for (int k = 0; k < 6; ++k) {
        strain[6 * i + k] = deviator * unit(engine) + (k < 3 ? volume / 3.0 : 0.0);
        deps[6 * i + k] = step * unit(engine) - (k < 3 ? squeeze : 0.0);
      }
  }
};

// Restores the state of the arrays before every pass, then updates every
// point with update(i). The share of points whose history entry `watch`
// became positive shows the branch the case runs in.
template <class Update>
void run(benchmark::State& state, ClassArrays& a, int nsv, int watch, Update&& update) {
  const std::vector<double> stress0 = a.stress, hist0 = a.hist;
  const int threads = threads_of(state);
  for (auto _ : state) {
    state.PauseTiming();
    a.stress = stress0;
    a.hist = hist0;
    std::fill(a.fail.begin(), a.fail.end(), 0);
    state.ResumeTiming();
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int64_t i = 0; i < kPoints; ++i) update(i);
    benchmark::ClobberMemory();
  }
  report(state);
  int64_t hit = 0;
  for (int64_t i = 0; i < kPoints; ++i) hit += a.hist[nsv * i + watch] > 0.0;
  state.counters["branch"] = static_cast<double>(hit) / kPoints;
}

void run_concrete_2021(benchmark::State& state, double volume, double deviator, double step,
                       double squeeze, int watch) {
  const Record r = bench_records::concrete_2021();
  ClassArrays a(concrete21_hist::kCount, volume, deviator, step, squeeze);
  for (int64_t i = 0; i < kPoints; ++i)
    a.hist[concrete21_hist::kCount * i + concrete21_hist::kLength] = 0.01;
  run(state, a, concrete21_hist::kCount, watch, [&](int64_t i) {
    mat_concrete_2021_point(&a.strain[6 * i], &a.deps[6 * i], &a.stress[6 * i],
                            &a.hist[concrete21_hist::kCount * i], r.data(), a.bulk[i], a.bfac[i],
                            kDt, kDt, 0.0);
  });
}
void BM_Concrete2021Elastic(benchmark::State& state) {
  run_concrete_2021(state, -3e-4, 1e-6, 1e-7, 0.0, concrete21_hist::kPlasticStrain);
}
void BM_Concrete2021Shear(benchmark::State& state) {
  run_concrete_2021(state, -3e-4, 1e-6, 2e-3, 0.0, concrete21_hist::kPlasticStrain);
}
void BM_Concrete2021Cap(benchmark::State& state) {
  run_concrete_2021(state, -4e-3, 1e-5, 1e-5, 1e-4, concrete21_hist::kCompaction);
}

Record hjc() {
  using namespace hjc_slot;
  Record r{};
  r[mat_slot::kShearModulus] = 14.86e9;
  r[kA] = 0.79, r[kB] = 1.6, r[kN] = 0.61, r[kC] = 0.007, r[kFc] = 48e6, r[kT] = 4e6;
  r[kEps0] = 1.0, r[kEfmin] = 0.01, r[kSfmax] = 7.0, r[kPc] = 16e6, r[kUc] = 0.001;
  r[kPl] = 800e6, r[kUl] = 0.1, r[kD1] = 0.04, r[kD2] = 1.0, r[kK1] = 85e9, r[kK2] = -171e9;
  r[kK3] = 208e9, r[kD1] = 0.04;
  r[kCompactionSlope] = (r[kPl] - r[kPc]) / (r[kUl] - r[kUc]);
  return r;
}

void run_hjc(benchmark::State& state, double volume, double deviator, double step, double squeeze,
             int watch) {
  const Record r = hjc();
  ClassArrays a(hjc_hist::kCount, volume, deviator, step, squeeze);
  const TabulatedCurves none{nullptr, nullptr};
  run(state, a, hjc_hist::kCount, watch, [&](int64_t i) {
    mat_jhc_concrete_point(&a.strain[6 * i], &a.deps[6 * i], &a.stress[6 * i], a.fail[i],
                           &a.hist[hjc_hist::kCount * i], r.data(), a.bulk[i], kDt, none);
  });
}
void BM_HjcElastic(benchmark::State& state) {
  run_hjc(state, -5e-4, 1e-6, 1e-7, 0.0, hjc_hist::kPlasticStrain);
}
void BM_HjcCrushing(benchmark::State& state) {
  run_hjc(state, -5e-3, 1e-6, 1e-7, 1e-5, hjc_hist::kVolumetricPlastic);
}
void BM_HjcPlastic(benchmark::State& state) {
  run_hjc(state, -5e-4, 1e-6, 4e-3, 0.0, hjc_hist::kPlasticStrain);
}

Record mhjc() {
  using namespace mhjc_slot;
  Record r{};
  r[mat_slot::kShearModulus] = 12e9;
  r[kB] = 2.5, r[kN] = 0.8, r[kC] = 0.02, r[kSmax] = 10.0, r[kFc] = 40e6, r[kFt] = 4e6;
  r[kEdot0] = 1.0, r[kE0] = 0.6, r[kAlpha] = 0.04, r[kBeta] = 1.0, r[kEpsfMin] = 0.01;
  r[kPc] = 16e6, r[kMuC] = 0.001, r[kPl] = 800e6, r[kMuL] = 0.1, r[kK1] = 85e9;
  r[kK2] = -171e9, r[kK3] = 208e9;
  r[kCompactionSlope] = (r[kPl] - r[kPc]) / (r[kMuL] - r[kMuC]);
  return r;
}

void run_mhjc(benchmark::State& state, double deviator_step) {
  const Record r = mhjc();
  ClassArrays a(mhjc_hist::kCount, -5e-4, 1e-6, deviator_step, 0.0);
  run(state, a, mhjc_hist::kCount, mhjc_hist::kPlasticStrain, [&](int64_t i) {
    mat_mhjc_concrete_point(&a.strain[6 * i], &a.deps[6 * i], &a.stress[6 * i],
                            &a.hist[mhjc_hist::kCount * i], r.data(), a.bulk[i], kDt);
  });
}
void BM_MhjcElastic(benchmark::State& state) {
  run_mhjc(state, 1e-7);
}
void BM_MhjcPlastic(benchmark::State& state) {
  run_mhjc(state, 4e-3);
}

}  // namespace

// Argument: thread count, 0 = all.
BENCHMARK(BM_Concrete2021Elastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Concrete2021Shear)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Concrete2021Cap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HjcElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HjcCrushing)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HjcPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MhjcElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MhjcPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
