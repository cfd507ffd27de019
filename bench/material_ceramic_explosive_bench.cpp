// Cost of one point update of the ceramic and explosive models on 10^6
// points held as the class arrays hold them (six strain, increment and
// stress values per point, the type's history values per point), on one
// thread and on all threads: the ceramic yielding with bulking and spall
// (the damage driver body), the JH ceramic elastic and failing, Lee-Tarver
// unreacted and reacting (equilibrium and growth), and the initiation
// explosive burning. Reported as time per point update.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "materials/damage/damage_driver.h"
#include "materials/material_point.h"
#include "materials/material_record.h"
#include "materials/models/mat_ceramic.h"
#include "materials/models/mat_jhc.h"
#include "materials/models/mat_lee_tarver.h"
#include "materials/models/mat_undetonated_explosive.h"

namespace {

constexpr int64_t kPoints = 1000000;
constexpr double kDt = 1e-8;

using Record = std::array<double, mat_slot::kRecordWidth>;

// Points with random strains around a mean volumetric strain, random
// increments and stresses.
struct Points {
  std::vector<double> strain, deps, stress, hist, volume, bulk;
  std::vector<int32_t> fail;
  Points(int nsv, double squeeze, double step, double stress_size)
      : strain(6 * kPoints),
        deps(6 * kPoints),
        stress(6 * kPoints),
        hist(nsv * kPoints, 0.0),
        volume(kPoints),
        bulk(kPoints, 0.0),
        fail(kPoints, 0) {
    std::mt19937_64 engine(11);
    std::uniform_real_distribution<> unit(-1.0, 1.0);
    for (int64_t i = 0; i < kPoints; ++i) {
      for (int k = 0; k < 6; ++k) {
        strain[6 * i + k] = 0.01 * unit(engine) - (k < 3 ? squeeze / 3.0 : 0.0);
        deps[6 * i + k] = step * unit(engine);
        stress[6 * i + k] = stress_size * unit(engine);
      }
      volume[i] = std::exp(strain[6 * i] + strain[6 * i + 1] + strain[6 * i + 2]);
    }
  }
};

int threads_of(const benchmark::State& state) {
  return state.range(0) == 0 ? omp_get_max_threads() : static_cast<int>(state.range(0));
}

void report(benchmark::State& state) {
  state.counters["threads"] = threads_of(state);
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(kPoints),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs body(points, i) over all points per iteration, every iteration from
// the same states.
template <class Body>
void run(benchmark::State& state, Points& p, Body&& body) {
  const std::vector<double> stress0 = p.stress, hist0 = p.hist;
  const int threads = threads_of(state);
  for (auto _ : state) {
    state.PauseTiming();
    p.stress = stress0;
    p.hist = hist0;
    state.ResumeTiming();
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int64_t i = 0; i < kPoints; ++i) body(p, i);
    benchmark::ClobberMemory();
  }
  report(state);
}

// The damage driver body with the time step as an argument.
struct DriverDamage {
  void operator()(const double* cmat, double& damage, double& second, DamageInput& in) const {
    using namespace mat_slot;
    static constexpr double kNoDirections[9] = {};
    damage_1_(material_detail::rounded(cmat[kDamageModel]),
              material_detail::rounded(cmat[kFailureMode]), cmat + kDamageFieldFirst,
              cmat + kDamageParameterFirst, damage, second, in.deviator, in.effective_stress,
              in.pressure, in.strain, in.plastic_strain, in.plastic_increment, in.rate,
              in.temperature, in.volumetric_strain, kNoDirections, 0, 0.0, kDt, nullptr);
  }
};

// Ceramic: compressed points far beyond their strength, bulking, with the
// brittle-fracture spall step.
void BM_CeramicYielding(benchmark::State& state) {
  using namespace ceramic_slot;
  Record r{};
  r[mat_slot::kShearModulus] = 90e9;
  r[kA0] = 2e9, r[kB0] = 1.0, r[kAf] = 0.2e9, r[kBf] = 0.5, r[kFailureStrain] = 0.1;
  r[kSpallStrength] = 0.3e9, r[kK1] = 130e9, r[kK2] = 100e9, r[kK3] = 500e9, r[18] = 1e20;
  r[kIntactCap] = 1e20, r[kFailedCap] = 1e20;
  r[mat_slot::kDamageModel] = 8, r[mat_slot::kFailureMode] = 1;
  r[81] = 2e9, r[82] = 1e20, r[83] = 1e-7, r[84] = 2.0;
  init_mat_ceramic_cmat_(r.data());
  Points p(ceramic_hist::kCount, 0.03, 1e-3, 8e9);
  run(state, p, [&](Points& q, int64_t i) {
    mat_ceramic_point(&q.strain[6 * i], &q.deps[6 * i], &q.stress[6 * i],
                      &q.hist[ceramic_hist::kCount * i], r.data(), q.bulk[i], DriverDamage{});
  });
}

// JH ceramic: compressed points with small deviators (elastic), or pulled
// apart beyond the tensile limit (yielding to failure).
void run_jhc(benchmark::State& state, double squeeze, double stress_size) {
  using namespace jhc_slot;
  Record r{};
  r[mat_slot::kShearModulus] = 90e9;
  r[kA] = 0.93, r[kB] = 0.31, r[kC] = 0.01, r[kM] = 0.6, r[kN] = 0.6, r[kReferenceRate] = 1.0;
  r[kTensilePressure] = 0.2e9, r[kHelPressure] = 2.8e9, r[kHelStrength] = 6e9, r[kBeta] = 1.0;
  r[kD1] = 0.005, r[kD2] = 1.0, r[kK1] = 130e9, r[kK2] = 100e9, r[kK3] = 500e9;
  Points p(jhc_hist::kCount, squeeze, 1e-5, stress_size);
  run(state, p, [&](Points& q, int64_t i) {
    mat_jhc_point(&q.deps[6 * i], &q.stress[6 * i], q.fail[i], &q.hist[jhc_hist::kCount * i],
                  r.data(), q.volume[i], 1.0, q.bulk[i], kDt);
  });
}
void BM_JhCeramicElastic(benchmark::State& state) {
  run_jhc(state, 0.03, 0.0);
}
void BM_JhCeramicFailing(benchmark::State& state) {
  run_jhc(state, -0.01, 2e9);
}

// Lee-Tarver: unreacted points below the ignition threshold, or ignited
// mixtures that equilibrate their phases and grow.
void run_lee_tarver(benchmark::State& state, bool reacting) {
  using namespace lee_tarver_slot;
  const double unreacted[5] = {6.969e12, -1.727e11, 7.8, 3.9, 0.8578};
  const double products[5] = {8.524e11, 1.802e10, 4.6, 1.3, 0.38};
  Record r{};
  r[mat_slot::kDensity] = 1842.0, r[mat_slot::kShearModulus] = 3.54e9;
  r[kA] = 0.2e9;
  for (int j = 0; j < 5; ++j) r[kUnreacted + j] = unreacted[j], r[kProducts + j] = products[j];
  r[kReleasedEnergy] = 1.02e10, r[kIgnitionMu] = 0.02, r[kExpB] = 0.667, r[kExpC] = 0.667;
  r[kExpD] = 0.333, r[kIgnitionRate] = 4.4e7, r[kExpX] = 4.0, r[kExpY] = 2.0;
  r[kF1] = 0.3, r[kF2] = 1.0, r[kF3] = 1.0, r[kG1] = 8.5e-14;
  init_mat_lee_tarver_cmat_(r.data());
  Points p(lee_tarver_hist::kCount, 0.0, 1e-4, 0.0);
  std::mt19937_64 engine(46);
  std::uniform_real_distribution<> u01(0.0, 1.0);
  for (int64_t i = 0; i < kPoints; ++i) {
    double* h = &p.hist[lee_tarver_hist::kCount * i];
    init_mat_lee_tarver_point(r.data(), h, 1e-9, 1e-9, 1.25);
    if (!reacting) continue;
    const double f = 0.01 + 0.9 * u01(engine), v_u = 0.75 + 0.1 * u01(engine);
    const double v_r = 0.8 + 0.2 * u01(engine);
    h[lee_tarver_hist::kReacted] = f, h[lee_tarver_hist::kIgnited] = 1.0;
    h[lee_tarver_hist::kVolumeUnreacted] = v_u, h[lee_tarver_hist::kVolumeProducts] = v_r;
    h[lee_tarver_hist::kEnergyUnreacted] = (1.0 - f) * v_u * 1e9;
    h[lee_tarver_hist::kEnergyProducts] = f * v_r * 1.02e10;
  }
  run(state, p, [&](Points& q, int64_t i) {
    mat_lee_tarver_point(&q.deps[6 * i], &q.stress[6 * i], &q.hist[lee_tarver_hist::kCount * i],
                         r.data(), q.bulk[i], kDt, false, NoLeeTarverNotes{});
  });
}
void BM_LeeTarverUnreacted(benchmark::State& state) {
  run_lee_tarver(state, false);
}
void BM_LeeTarverReacting(benchmark::State& state) {
  run_lee_tarver(state, true);
}

// Initiation explosive: plastic points above the burn threshold.
void BM_InitiationBurning(benchmark::State& state) {
  using namespace explosive_slot;
  Record r{};
  r[mat_slot::kShearModulus] = 3.5e9, r[mat_slot::kBulkModulus] = 10e9;
  r[kYieldStress] = 0.1e9, r[kHardening] = 0.3e9, r[kExponent] = 0.5;
  r[kBurnPressure] = 0.2e9, r[kBurnTime] = 1e-6, r[kBurnExponent] = 1.5;
  Points p(explosive_hist::kCount, 0.1, 1e-3, 1e9);
  run(state, p, [&](Points& q, int64_t i) {
    mat_undetonated_explosive_point(&q.strain[6 * i], &q.deps[6 * i], &q.stress[6 * i],
                                    &q.hist[explosive_hist::kCount * i], r.data(), kDt);
  });
}

// Argument: thread count, 0 = all.
#define KESTROM_CX_BENCH(name) \
  BENCHMARK(name)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()
KESTROM_CX_BENCH(BM_CeramicYielding);
KESTROM_CX_BENCH(BM_JhCeramicElastic);
KESTROM_CX_BENCH(BM_JhCeramicFailing);
KESTROM_CX_BENCH(BM_LeeTarverUnreacted);
KESTROM_CX_BENCH(BM_LeeTarverReacting);
KESTROM_CX_BENCH(BM_InitiationBurning);

}  // namespace

BENCHMARK_MAIN();
