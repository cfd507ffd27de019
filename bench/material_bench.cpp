// Cost of one material point update on 10^6 points held as the class arrays
// hold them (six strain, increment and stress values per point, the type's
// history values per point): the elastic body, Johnson-Cook in its elastic
// branch and in its plastic branch (the device body point by point, and the
// CPU stage's element update across the points of 8-point elements), on one
// thread and on all threads; METAL in its elastic branch and with the von
// Mises, Tresca and kinematic returns, and the Mie-Grueneisen step; HSS,
// FORMING, FORMING_R and the TRIP body in their elastic and plastic branches.
// Reported as time per point update.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "materials/mat_elastic.h"
#include "materials/mat_jc.h"
#include "materials/material_record.h"
#include "materials/models/eos_gruneisen.h"
#include "materials/models/mat_forming.h"
#include "materials/models/mat_forming_r.h"
#include "materials/models/mat_hss.h"
#include "materials/models/mat_metal.h"
#include "materials/models/mat_trip.h"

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

void run_jc(benchmark::State& state, double stress_size, double eps_p0 = 0.0, double rate0 = 0.0,
            JcPath path = JcPath::kPoint) {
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

// METAL with a tabulated hardening curve: states well inside the surface
// (elastic), or far outside it with the von Mises return, the generalised
// Tresca return (exponent 8) or the von Mises return with mixed kinematic
// hardening (xi = 0.5).
struct MetalBenchCurve {
  std::array<int32_t, 10> idat{0, 1, 4, 1, 0, 0, 0, 0, 0, 0};
  std::array<double, 8> val{0.0, 300e6, 0.02, 400e6, 0.1, 450e6, 1.0, 500e6};
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
};

void run_metal(benchmark::State& state, double stress_size, double tresca, double xi) {
  const Record jc = steel();
  Record r{};
  for (int k : {mat_slot::kDensity, mat_slot::kYoungsModulus, mat_slot::kPoissonsRatio,
                mat_slot::kShearModulusCard, mat_slot::kShearModulus, mat_slot::kBulkModulus})
    r[k] = jc[k];
  r[metal_slot::kCurve] = 1;
  r[metal_slot::kKinematic] = xi;
  r[metal_slot::kTresca] = tresca;
  r[metal_slot::kReferenceRate] = 1.0;
  r[metal_slot::kMeltTemperature] = r[metal_slot::kDamageStart] = 1e20;
  r[metal_slot::kPlasticStrainLimit] = 1e20;
  const MetalBenchCurve curve;
  constexpr int nsv = metal_hist::kCount;
  ClassArrays a(nsv, 1e-5, stress_size);
  for (int64_t i = 0; i < kPoints; ++i) {
    double stress[6] = {};
    init_mat_metal_point(r.data(), stress, &a.hist[nsv * i], nullptr, 0, curve.hook());
  }
  const std::vector<double> stress0 = a.stress, hist0 = a.hist;
  const int threads = threads_of(state);
  for (auto _ : state) {
    state.PauseTiming();
    a.stress = stress0;
    a.hist = hist0;
    state.ResumeTiming();
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int64_t i = 0; i < kPoints; ++i)
      mat_metal_point(&a.strain[6 * i], &a.deps[6 * i], &a.stress[6 * i], a.counter[i],
                      &a.hist[nsv * i], r.data(), 1e-9, nullptr, 0, kDt, curve.hook(), NoDamage{});
    benchmark::ClobberMemory();
  }
  report(state);
}

void BM_MetalElastic(benchmark::State& state) {
  run_metal(state, 20e6, 0.0, 0.0);
}
void BM_MetalMises(benchmark::State& state) {
  run_metal(state, 2e9, 0.0, 0.0);
}
void BM_MetalTresca(benchmark::State& state) {
  run_metal(state, 2e9, 8.0, 0.0);
}
void BM_MetalKinematic(benchmark::State& state) {
  run_metal(state, 2e9, 0.0, 0.5);
}

// The Mie-Grueneisen step after the routine: compression with the energy
// term and the viscous pressure, one element accumulator per 8 points.
void BM_EosGruneisen(benchmark::State& state) {
  const Record r = steel();
  const double eos[eos_slot::kRecordWidth] = {1.49, 2.0, 0.0};
  ClassArrays a(2, 1e-5, 2e9);
  std::vector<double> volume(kPoints), pressure(kPoints), energy(kPoints);
  std::mt19937_64 engine(5);
  std::uniform_real_distribution<> unit(0.7, 1.2);
  for (int64_t i = 0; i < kPoints; ++i) volume[i] = 1e-9 * unit(engine), energy[i] = 1e-3;
  const int threads = threads_of(state);
  for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int64_t e = 0; e < kPoints / 8; ++e) {
      double bulk = 0.0, xi = 0.0, size = 1e-3;
      for (int64_t i = 8 * e; i < 8 * e + 8; ++i)
        eos_gruneisen_point(&a.stress[6 * i], &a.deps[6 * i], volume[i], 1e-9, eos, r.data(),
                            pressure[i], energy[i], bulk, xi, size, kDt, true);
      a.hist[2 * e] = bulk;
      a.hist[2 * e + 1] = xi;
    }
    benchmark::ClobberMemory();
  }
  report(state);
}

// The steels: states well inside the surface (elastic) or far outside it
// (plastic), the history started by the type's start-up, restored before
// every pass.
Record steel_moduli() {
  const Record jc = steel();
  Record r{};
  for (int k : {mat_slot::kDensity, mat_slot::kYoungsModulus, mat_slot::kPoissonsRatio,
                mat_slot::kShearModulusCard, mat_slot::kShearModulus, mat_slot::kBulkModulus})
    r[k] = jc[k];
  return r;
}

template <class Start, class Update>
void run_steel(benchmark::State& state, int nsv, double stress_size, Start&& start,
               Update&& update) {
  ClassArrays a(nsv, 1e-5, stress_size);
  for (int64_t i = 0; i < kPoints; ++i) start(&a.stress[6 * i], &a.hist[nsv * i]);
  const std::vector<double> stress0 = a.stress, hist0 = a.hist;
  const int threads = threads_of(state);
  for (auto _ : state) {
    state.PauseTiming();
    a.stress = stress0;
    a.hist = hist0;
    state.ResumeTiming();
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int64_t i = 0; i < kPoints; ++i)
      update(&a.strain[6 * i], &a.deps[6 * i], &a.stress[6 * i], a.counter[i], &a.hist[nsv * i]);
    benchmark::ClobberMemory();
  }
  report(state);
}

void run_hss(benchmark::State& state, double stress_size) {
  Record r = steel_moduli();
  r[hss_slot::kA] = 300e6;
  r[hss_slot::kB] = 500e6;
  r[hss_slot::kN] = 0.3;
  r[hss_slot::kSofteningRate] = 1.0;
  r[hss_slot::kSofteningThreshold] = 0.01;
  r[hss_slot::kSofteningC] = 10.0;
  r[hss_slot::kSofteningMax] = 0.2;
  r[hss_slot::kViscosity] = 1e3;
  r[hss_slot::kFilterTime] = 1e-6;
  init_mat_hss_cmat_(r.data());
  const MetalBenchCurve curve;
  run_steel(
      state, hss_hist::kCount, stress_size,
      [&](double*, double* h) { init_mat_hss_point(r.data(), h, 1e-9, curve.hook()); },
      [&](const double* e, const double* d, double* s, int32_t& n, double* h) {
        double bfac = 0.0, xi = 0.0;
        mat_hss_point(e, d, s, n, h, r.data(), 1e-9, bfac, xi, kDt, curve.hook(), NoDamage{});
      });
}
void BM_HssElastic(benchmark::State& state) {
  run_hss(state, 20e6);
}
void BM_HssPlastic(benchmark::State& state) {
  run_hss(state, 2e9);
}

void run_forming(benchmark::State& state, double stress_size) {
  Record r = steel_moduli();
  r[forming_slot::kCurve] = 1;
  r[forming_slot::kKinematic] = 0.3;
  r[forming_slot::kShearGrowth] = 0.5;
  r[forming_slot::kNormalChange] = 1.0;
  init_mat_forming_cmat_(r.data());
  const MetalBenchCurve curve;
  run_steel(
      state, forming_hist::kCount, stress_size,
      [&](double* s, double* h) {
        double zero[6] = {};
        init_mat_forming_point(r.data(), zero, h, curve.hook());
        h[forming_hist::kPlasticTensor] = 0.01;
        h[forming_hist::kPlasticTensor + 1] = -0.005;
        h[forming_hist::kPlasticTensor + 2] = -0.005;
      },
      [&](const double* e, const double* d, double* s, int32_t& n, double* h) {
        mat_forming_point(e, d, s, n, h, r.data(), curve.hook(), NoDamage{});
      });
}
void BM_FormingElastic(benchmark::State& state) {
  run_forming(state, 20e6);
}
void BM_FormingPlastic(benchmark::State& state) {
  run_forming(state, 2e9);
}

void run_forming_r(benchmark::State& state, double stress_size) {
  Record r = steel_moduli();
  r[forming_r_slot::kCurve] = 1;
  r[forming_r_slot::kKinematic] = 0.3;
  r[forming_r_slot::kR00] = 1.8;
  r[forming_r_slot::kR45] = 1.2;
  r[forming_r_slot::kR90] = 2.2;
  r[forming_r_slot::kYieldCorrection] = 0.2;
  init_mat_forming_r_cmat_(r.data());
  const MetalBenchCurve curve;
  run_steel(
      state, forming_r_hist::kCount, stress_size,
      [&](double*, double* h) { init_mat_forming_r_point(r.data(), h, curve.hook()); },
      [&](const double* e, const double* d, double* s, int32_t& n, double* h) {
        mat_forming_r_point(e, d, s, n, h, r.data(), curve.hook(), NoDamage{});
      });
}
void BM_FormingRElastic(benchmark::State& state) {
  run_forming_r(state, 20e6);
}
void BM_FormingRPlastic(benchmark::State& state) {
  run_forming_r(state, 2e9);
}

// TRIP above M_s (no transformation): the two phase flow stresses of the
// temperature and the mixture return.
void run_trip(benchmark::State& state, double stress_size) {
  Record r = steel_moduli();
  auto phase = [&](int at, double s0, double ss, double alpha, double k) {
    r[at] = 0.0, r[at + 1] = std::log(std::sinh(s0 * alpha)), r[at + 2] = alpha;
    r[at + 3] = 0.0, r[at + 4] = std::log(std::sinh(ss * alpha)), r[at + 5] = alpha;
    r[at + 6] = k, r[at + 7] = 0.0;
  };
  phase(trip_slot::kPhase1, 200e6, 400e6, 1e-8, 20.0);
  phase(trip_slot::kPhase2, 800e6, 1200e6, 1e-9, 30.0);
  r[trip_slot::kMs] = 650.0;
  r[trip_slot::kInitialMartensite] = 0.2;
  r[trip_slot::kThermal1 + 1] = 450.0, r[trip_slot::kThermal1 + 4] = 293.0;
  r[trip_slot::kThermal2 + 1] = 500.0, r[trip_slot::kThermal2 + 4] = 293.0;
  const MetalBenchCurve curve;
  run_steel(
      state, trip_hist::kCount, stress_size,
      [&](double* s, double* h) {
        double g = 0.0, k = 0.0;
        h[trip_hist::kTemperature] = 900.0;
        init_mat_trip_point(r.data(), s, h, g, k, curve.hook());
      },
      [&](const double* e, const double* d, double* s, int32_t&, double* h) {
        double g = 0.0, k = 0.0;
        mat_trip_point(e, d, s, h, r.data(), g, k, curve.hook());
      });
}
void BM_TripElastic(benchmark::State& state) {
  run_trip(state, 20e6);
}
void BM_TripPlastic(benchmark::State& state) {
  run_trip(state, 2e9);
}

// Argument: thread count, 0 = all.
BENCHMARK(BM_Elastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JcElasticBranch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JcPlasticBranch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JcPlasticHardened)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JcElementElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JcElementPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JcElementHardened)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MetalElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MetalMises)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MetalTresca)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MetalKinematic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EosGruneisen)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HssElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HssPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FormingElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FormingPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FormingRElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FormingRPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TripElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TripPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
