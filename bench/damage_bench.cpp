// Cost of the damage step: the Johnson-Cook point update in its plastic
// branch on 10^6 points without damage and with damage models 1
// (Johnson-Cook), 2 (Cockcroft-Latham) and 12 (Hosford-Coulomb) through the
// CPU routines' damage step, on one thread and on all threads (time per
// point update); and the pressure smoothing of 10^5 linear hexahedra
// (accumulation in element order, averaging, and the distribution on one
// thread and on all threads, every cycle; time per element).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "globals.h"
#include "materials/damage/damage.h"
#include "materials/mat_jc.h"
#include "materials/material_record.h"
#include "materials/damage/smooth_pressure.h"

namespace {

constexpr int64_t kPoints = 1000000;
constexpr double kDt = 1e-7;

using Record = std::array<double, mat_slot::kRecordWidth>;

Record steel(int32_t model) {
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
  r[mat_slot::kDamageModel] = model;
  r[mat_slot::kFailureMode] = 1;
  double* p = r.data() + mat_slot::kDamageParameterFirst;
  switch (model) {
    case 1:  // D1..D5, eps0, T0, Tm
      p[0] = 0.05, p[1] = 3.44, p[2] = -2.12, p[3] = 0.002, p[4] = 0.61, p[5] = 1.0;
      break;
    case 2:  // Wc, GI, sigs, ts, as, bs
      p[0] = 400e6, p[2] = 1.5e9, p[3] = 1e-6, p[4] = 1.0;
      break;
    case 12:  // a, b, c, n, Ta, Tb, sigs, ts, as, cr, edot_r
      p[0] = 1.5, p[1] = 0.8, p[2] = 0.05, p[3] = 0.1, p[6] = 1.5e9, p[7] = 1e-6, p[8] = 1.0,
      p[9] = 0.01, p[10] = 1.0;
      break;
    default:
      break;
  }
  init_mat_jc_cmat_(r.data());
  return r;
}

int threads_of(const benchmark::State& state) {
  return state.range(0) == 0 ? omp_get_max_threads() : static_cast<int>(state.range(0));
}

void report(benchmark::State& state, int64_t count, const char* name) {
  state.counters["threads"] = threads_of(state);
  state.counters[name] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void run_jc(benchmark::State& state, int32_t model) {
  rg(kTimeStep) = kDt;
  const Record r = steel(model);
  std::vector<double> strain(6 * kPoints), deps(6 * kPoints), stress(6 * kPoints),
      hist(hist_slot::kJcCount * kPoints);
  std::vector<int32_t> counter(kPoints, 0);
  std::mt19937_64 engine(3);
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  for (int64_t i = 0; i < 6 * kPoints; ++i) {
    strain[i] = 1e-3 * unit(engine);
    deps[i] = 1e-5 * unit(engine);
    stress[i] = 2e9 * unit(engine);  // far outside the surface: every update returns
  }
  for (int64_t i = 0; i < kPoints; ++i)
    init_mat_jc_point(r.data(), &stress[6 * i], &hist[hist_slot::kJcCount * i]);
  const std::vector<double> stress0 = stress, hist0 = hist;
  const int threads = threads_of(state);
  for (auto _ : state) {
    state.PauseTiming();
    stress = stress0;
    hist = hist0;
    state.ResumeTiming();
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int64_t i = 0; i < kPoints; ++i)
      mat_jc_point(&strain[6 * i], &deps[6 * i], &stress[6 * i], counter[i],
                   &hist[hist_slot::kJcCount * i], r.data(), kDt, CpuDamage{});
    benchmark::ClobberMemory();
  }
  report(state, kPoints, "per_point");
}

void BM_JcPlasticNoDamage(benchmark::State& state) {
  run_jc(state, 0);
}
void BM_JcPlasticDamageJc(benchmark::State& state) {
  run_jc(state, 1);
}
void BM_JcPlasticDamageCl(benchmark::State& state) {
  run_jc(state, 2);
}
void BM_JcPlasticDamageHc(benchmark::State& state) {
  run_jc(state, 12);
}

// 10^5 linear hexahedra in a row of 1 x 1 x n cells (neighbours share four
// nodes), every point under its own pressure, smoothed every cycle.
void BM_SmoothPressureHexl(benchmark::State& state) {
  constexpr int32_t kElements = 100000;
  std::vector<int32_t> nodes, fail(kElements, 0);
  for (int32_t e = 0; e < kElements; ++e)
    for (int32_t k = 0; k < 8; ++k) nodes.push_back(4 * e + k + 1);
  std::vector<double> stress(6 * 8 * static_cast<size_t>(kElements)),
      psmooth(2 * (4 * static_cast<size_t>(kElements) + 4)), target(8 * kElements);
  std::mt19937_64 engine(5);
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  for (double& s : stress) s = 1e8 * unit(engine);
  const SmoothingClass c{2, kElements, nodes.data(), stress.data(), fail.data()};
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads_of(state));  // the distribution's parallel loop
  for (auto _ : state) {
    smoothing_accumulate(c, psmooth, [](int32_t) { return true; });
    smooth_pressure_b_(psmooth, {}, false);
    smoothing_distribute(
        c, psmooth, [](int32_t) { return true; },
        [&](int32_t e, int32_t p, double v) { target[8 * (e - 1) + (p - 1)] = v; });
    std::fill(psmooth.begin(), psmooth.end(), 0.0);
    benchmark::ClobberMemory();
  }
  omp_set_num_threads(saved);
  report(state, kElements, "per_element");
}

// Argument: thread count, 0 = all.
BENCHMARK(BM_JcPlasticNoDamage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JcPlasticDamageJc)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JcPlasticDamageCl)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JcPlasticDamageHc)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmoothPressureHexl)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
