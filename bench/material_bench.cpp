// Cost of one material point update on 10^6 points held as the class arrays
// hold them (six strain, increment and stress values per point, the type's
// history values per point): the elastic body, Johnson-Cook in its elastic
// branch and in its plastic branch (the device body point by point, and the
// CPU stage's element update across the points of 8-point elements), on one
// thread and on all threads. Reported as time per point update.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "materials/mat_elastic.h"
#include "materials/mat_jc.h"
#include "materials/material_record.h"

namespace {

constexpr int64_t kPoints = 1000000;
constexpr double kDt = 1e-7;

using Record = std::array<double, mat_slot::kRecordWidth>;

Record steel() {
  Record r{};
  const double e = 200e9, nu = 0.3;
  r[mat_slot::kDensity] = 7850.0;
  r[mat_slot::kYoungsModulus] = e;
  r[mat_slot::kPoissonsRatio] = nu;
  r[mat_slot::kShearModulusCard] = r[mat_slot::kShearModulus] = e / (2.0 * (1.0 + nu));
  r[mat_slot::kBulkModulus] = e / (3.0 * (1.0 - 2.0 * nu));
  r[mat_slot::kJcA] = 350e6;
  r[mat_slot::kJcB] = 275e6;
  r[mat_slot::kJcN] = 0.36;
  r[mat_slot::kJcC] = 0.022;
  r[mat_slot::kJcM] = 1.0;
  r[mat_slot::kJcRoomTemperature] = 293.0;
  r[mat_slot::kJcMeltTemperature] = 1793.0;
  r[mat_slot::kJcReferenceRate] = 1.0;
  r[mat_slot::kJcHeatCapacity] = 477.0;
  r[mat_slot::kJcHeatFraction] = 0.9;
  init_mat_jc_cmat_(r.data());
  return r;
}

struct ClassArrays {
  std::vector<double> strain, deps, stress, hist;
  std::vector<int32_t> counter;
  ClassArrays(int nsv, double increment, double stress_size)
      : strain(6 * kPoints),
        deps(6 * kPoints),
        stress(6 * kPoints),
        hist(nsv * kPoints),
        counter(kPoints, 0) {
    std::mt19937_64 engine(3);
    std::uniform_real_distribution<> unit(-1.0, 1.0);
    for (int64_t i = 0; i < 6 * kPoints; ++i) {
      strain[i] = 1e-3 * unit(engine);
      deps[i] = increment * unit(engine);
      stress[i] = stress_size * unit(engine);
    }
  }
};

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

void BM_Elastic(benchmark::State& state) {
  const Record r = steel();
  ClassArrays a(hist_slot::kElasticCount, 1e-5, 0.0);
  std::vector<double> shear(kPoints), bulk(kPoints), bfac(kPoints);
  const int threads = threads_of(state);
  for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int64_t i = 0; i < kPoints; ++i)
      mat_elastic_point(&a.strain[6 * i], &a.deps[6 * i], &a.stress[6 * i], a.counter[i],
                        &a.hist[hist_slot::kElasticCount * i], r.data(), shear[i], bulk[i], bfac[i],
                        kDt, NoDamage{});
    benchmark::ClobberMemory();
  }
  report(state);
}

// Johnson-Cook with states well inside the surface (elastic branch) or far
// outside it (every update returns), from a plastic strain eps_p0 and a
// filtered strain rate rate0 at every point: point by point through the
// device body (mat_jc_point), or element by element through the CPU stage's
// update (mat_jc_element_, eight points per element as a linear hexahedron).
enum class JcPath { kPoint, kElement };
constexpr int32_t kElementPoints = 8;

void run_jc(benchmark::State& state, double stress_size, double eps_p0 = 0.0,
            double rate0 = 0.0, JcPath path = JcPath::kPoint) {
  const Record r = steel();
  ClassArrays a(hist_slot::kJcCount, 1e-5, stress_size);
  for (int64_t i = 0; i < kPoints; ++i) {
    double* h = &a.hist[hist_slot::kJcCount * i];
    init_mat_jc_point(r.data(), &a.stress[6 * i], h);
    h[hist_slot::kJcPlasticStrain] = eps_p0;
    h[hist_slot::kJcRate] = rate0;
  }
  const std::vector<double> stress0 = a.stress, hist0 = a.hist;
  const int threads = threads_of(state);
  for (auto _ : state) {
    state.PauseTiming();
    a.stress = stress0;  // every iteration starts from the same states
    a.hist = hist0;
    state.ResumeTiming();
    if (path == JcPath::kPoint) {
#pragma omp parallel for num_threads(threads) schedule(static)
      for (int64_t i = 0; i < kPoints; ++i)
        mat_jc_point(&a.strain[6 * i], &a.deps[6 * i], &a.stress[6 * i], a.counter[i],
                     &a.hist[hist_slot::kJcCount * i], r.data(), kDt, NoDamage{});
    } else {
#pragma omp parallel for num_threads(threads) schedule(static)
      for (int64_t e = 0; e < kPoints / kElementPoints; ++e) {
        const int64_t i = e * kElementPoints;
        mat_jc_element_(kElementPoints, &a.strain[6 * i], &a.deps[6 * i], &a.stress[6 * i],
                        a.counter[e], &a.hist[hist_slot::kJcCount * i], hist_slot::kJcCount,
                        r.data(), kDt, NoDamage{});
      }
    }
    benchmark::ClobberMemory();
  }
  report(state);
}

void BM_JcElasticBranch(benchmark::State& state) {
  run_jc(state, 20e6);
}
void BM_JcPlasticBranch(benchmark::State& state) {
  run_jc(state, 2e9);
}
// Plastic branch of a hardened point straining at 100 /s: the hardening
// power and the rate term are evaluated at every update.
void BM_JcPlasticHardened(benchmark::State& state) {
  run_jc(state, 2e9, 0.05, 100.0);
}

void BM_JcElementElastic(benchmark::State& state) {
  run_jc(state, 20e6, 0.0, 0.0, JcPath::kElement);
}
void BM_JcElementPlastic(benchmark::State& state) {
  run_jc(state, 2e9, 0.0, 0.0, JcPath::kElement);
}
void BM_JcElementHardened(benchmark::State& state) {
  run_jc(state, 2e9, 0.05, 100.0, JcPath::kElement);
}

// Argument: thread count, 0 = all.
BENCHMARK(BM_Elastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JcElasticBranch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JcPlasticBranch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JcPlasticHardened)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JcElementElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JcElementPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JcElementHardened)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
