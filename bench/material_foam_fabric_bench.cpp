// Cost of one point update of the foam, fabric and cable models on 10^6
// points held as the class arrays hold them (six strain, increment, stretch
// and stress values per point, the type's history values per point), on one
// thread and on all threads, each in its elastic branch and in its crushing,
// damaging or failing branch. Reported as time per point update.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_cable.h"
#include "materials/models/mat_fabric.h"
#include "materials/models/mat_fabric_isotropic.h"
#include "materials/models/mat_foam.h"
#include "materials/models/mat_viscous_foam.h"

namespace {

constexpr int64_t kPoints = 1000000;
constexpr double kDt = 1e-6;

using Record = std::array<double, mat_slot::kRecordWidth>;

Record elastic(double rho, double e, double nu) {
  Record r{};
  r[mat_slot::kDensity] = rho;
  r[mat_slot::kYoungsModulus] = e;
  r[mat_slot::kPoissonsRatio] = nu;
  r[mat_slot::kShearModulusCard] = r[mat_slot::kShearModulus] = e / (2.0 * (1.0 + nu));
  r[mat_slot::kBulkModulus] = e / (3.0 * (1.0 - 2.0 * nu));
  return r;
}

// One curve record of four pairs (record 1) and one of two (record 2).
struct Curves {
  std::array<int32_t, 20> idat{0, 1, 4, 1, 0, 0, 0, 0, 0, 0, 0, 5, 6, 1, 0, 0, 0, 0, 0, 0};
  std::array<double, 12> val{0.0, 0.0, 0.02, 1e4, 0.6, 2e4, 0.9, 2e5, 0.0, 0.0, 1e4, 2e4};
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
};

// Points with total strains ln(u) and stretch tensors whose principal
// stretches lie between lo and hi, small shears, random increments.
struct Points {
  std::vector<double> strain, deps, u, stress, hist, volume, acc, acc2;
  std::vector<int32_t> counter;
  Points(int nsv, double lo, double hi, double stress_size)
      : strain(6 * kPoints),
        deps(6 * kPoints),
        u(6 * kPoints),
        stress(6 * kPoints),
        hist(nsv * kPoints, 0.0),
        volume(kPoints, 1e-9),
        acc(kPoints, 0.0),
        acc2(kPoints, 0.0),
        counter(kPoints, 0) {
    std::mt19937_64 engine(7);
    std::uniform_real_distribution<> unit(-1.0, 1.0), stretch(lo, hi);
    for (int64_t i = 0; i < kPoints; ++i) {
      for (int k = 0; k < 3; ++k) {
        u[6 * i + k] = stretch(engine);
        strain[6 * i + k] = std::log(u[6 * i + k]);
      }
      for (int k = 3; k < 6; ++k) {
        u[6 * i + k] = 0.01 * unit(engine);
        strain[6 * i + k] = 2.0 * u[6 * i + k];
      }
      for (int k = 0; k < 6; ++k) {
        deps[6 * i + k] = 1e-5 * unit(engine);
        stress[6 * i + k] = stress_size * unit(engine);
      }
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

// Foam: stresses under the cap (elastic) or far beyond it (crushing).
void run_foam(benchmark::State& state, double stress_size, double lo, double hi) {
  const Curves curves;
  Record r = elastic(100.0, 1e6, 0.25);
  r[foam_slot::kCurve] = 2;  // cap 1e4 near phi = 0
  r[foam_slot::kTensileCutoff] = 1e5;
  r[foam_slot::kDamping] = 0.2;
  Points p(foam_hist::kCount, lo, hi, stress_size);
  run(state, p, [&](Points& q, int64_t i) {
    mat_foam_point(&q.strain[6 * i], &q.deps[6 * i], &q.stress[6 * i], 0.01,
                   &q.hist[foam_hist::kCount * i], r.data(), q.counter[i], kDt, curves.hook(),
                   NoDamage{});
  });
}
void BM_FoamElastic(benchmark::State& state) {
  run_foam(state, 1e3, 0.999, 1.001);
}
void BM_FoamCrushing(benchmark::State& state) {
  run_foam(state, 1e6, 0.6, 0.9);
}

// Viscous foam: stretches near 1 (on the curve, no cap) or compacted past
// the limit and stretched past the tensile cap, with the viscous curve and
// the added matrix.
void run_viscous_foam(benchmark::State& state, double lo, double hi, bool full) {
  const Curves curves;
  Record r = elastic(50.0, 1e6, 0.2);
  namespace s = viscous_foam_slot;
  r[s::kEta] = 0.6;
  r[s::kLoadCurve] = 1;
  r[s::kGamma] = 1.0;
  r[s::kTensileCap] = 2e3;
  if (full) {
    r[s::kRateCurve] = 2;
    r[s::kRelaxation] = 1e-5;
    r[s::kMatrixShear] = 1e5;
    r[s::kMatrixYield] = 100.0;
  }
  init_mat_viscous_foam_cmat(r.data(), curves.hook());
  constexpr int nsv = viscous_foam_hist::kCount;
  Points p(nsv, lo, hi, 0.0);
  for (int64_t i = 0; i < kPoints; ++i) {
    double a, b, c;
    init_mat_viscous_foam_point(r.data(), &p.hist[nsv * i], 0.0, a, b, c);
  }
  run(state, p, [&](Points& q, int64_t i) {
    mat_viscous_foam_point(&q.deps[6 * i], &q.u[6 * i], &q.stress[6 * i], &q.hist[nsv * i],
                           r.data(), q.volume[i], q.acc[i], kDt, curves.hook());
  });
}
void BM_ViscousFoamElastic(benchmark::State& state) {
  run_viscous_foam(state, 0.95, 0.999, false);
}
void BM_ViscousFoamCompactedDamaging(benchmark::State& state) {
  run_viscous_foam(state, 0.4, 1.3, true);
}

// Fabric with two families: fibres in the toe (matrix elastic) or in the
// damage range and broken, the matrix yielding, with the viscous stress.
void run_fabric(benchmark::State& state, double lo, double hi, bool damaging) {
  Record r = elastic(1200.0, 1e7, 0.3);
  namespace s = fabric_slot;
  r[s::kFibreModulus] = 1e9;
  r[s::kToeEnd] = 0.02;
  r[s::kDamageOnset] = 0.05;
  r[s::kFailure] = 0.08;
  r[s::kErosion] = 0.1;
  r[s::kYield] = damaging ? 1e4 : 1e20;
  r[s::kAngles + 1] = M_PI / 2.0;
  r[s::kFractions + 0] = r[s::kFractions + 1] = 0.3;
  r[s::kXi] = 0.3;
  r[s::kViscosity] = damaging ? 1.0 : 0.0;
  r[s::kCriticalWork] = damaging ? 1e3 : 0.0;
  init_mat_fabric_cmat(r.data());
  constexpr int nsv = fabric_hist::kCount;
  Points p(nsv, lo, hi, 0.0);
  for (int64_t i = 0; i < kPoints; ++i) {
    double a, b, c;
    init_mat_fabric_point(r.data(), &p.hist[nsv * i], a, b, c);
  }
  run(state, p, [&](Points& q, int64_t i) {
    mat_fabric_point(&q.strain[6 * i], &q.deps[6 * i], &q.stress[6 * i], &q.hist[nsv * i],
                     q.volume[i], r.data(), &q.u[6 * i], q.counter[i], kDt, 1.0, 0.0);
  });
}
void BM_FabricElastic(benchmark::State& state) {
  run_fabric(state, 1.0, 1.015, false);
}
void BM_FabricDamaging(benchmark::State& state) {
  run_fabric(state, 1.05, 1.1, true);
}

// Isotropic fabric in the toe, without and with the relaxing viscous stress.
void run_fabric_isotropic(benchmark::State& state, double lo, double hi, double c) {
  Record r = elastic(1000.0, 1e7, 0.3);
  r[fabric_iso_slot::kXi] = 0.2;
  r[fabric_iso_slot::kTensionLocking] = 0.05;
  r[fabric_iso_slot::kCompressionLocking] = 0.03;
  r[fabric_iso_slot::kViscosity] = c;
  r[fabric_iso_slot::kRelaxationTime] = 1e-5;
  init_mat_fabric_isotropic_cmat(r.data());
  Points p(fabric_iso_hist::kCount, lo, hi, 0.0);
  run(state, p, [&](Points& q, int64_t i) {
    mat_fabric_isotropic_point(&q.deps[6 * i], &q.stress[6 * i],
                               &q.hist[fabric_iso_hist::kCount * i], r.data(), &q.u[6 * i],
                               q.volume[i], q.acc[i], kDt, 1.0);
  });
}
void BM_FabricIsotropicElastic(benchmark::State& state) {
  run_fabric_isotropic(state, 0.99, 1.01, 0.0);
}
void BM_FabricIsotropicViscousLocked(benchmark::State& state) {
  run_fabric_isotropic(state, 0.85, 1.15, 10.0);
}

// Cable: fibres below the cap strain (elastic) or past it, damaging and
// failing.
void run_cable(benchmark::State& state, double lo, double hi) {
  Record r = elastic(1000.0, 1e6, 0.3);
  r[cable_slot::kFibreModulus] = 1e9;
  r[cable_slot::kQuadratic] = 5e9;
  r[cable_slot::kTangent] = 2e9;
  r[cable_slot::kFailureStrain] = 0.25;
  r[cable_slot::kLargestStress] = 3e8;
  init_mat_cable_cmat(r.data());
  Points p(cable_hist::kCount, lo, hi, 0.0);
  run(state, p, [&](Points& q, int64_t i) {
    mat_cable_point(&q.strain[6 * i], &q.u[6 * i], &q.stress[6 * i], q.counter[i],
                    &q.hist[cable_hist::kCount * i], r.data(), q.acc[i], q.acc2[i]);
  });
}
void BM_CableElastic(benchmark::State& state) {
  run_cable(state, 0.95, 1.05);
}
void BM_CableDamagingFailing(benchmark::State& state) {
  run_cable(state, 1.15, 1.35);
}

// Argument: thread count, 0 = all.
#define KESTROM_FF_BENCH(name) \
  BENCHMARK(name)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()
KESTROM_FF_BENCH(BM_FoamElastic);
KESTROM_FF_BENCH(BM_FoamCrushing);
KESTROM_FF_BENCH(BM_ViscousFoamElastic);
KESTROM_FF_BENCH(BM_ViscousFoamCompactedDamaging);
KESTROM_FF_BENCH(BM_FabricElastic);
KESTROM_FF_BENCH(BM_FabricDamaging);
KESTROM_FF_BENCH(BM_FabricIsotropicElastic);
KESTROM_FF_BENCH(BM_FabricIsotropicViscousLocked);
KESTROM_FF_BENCH(BM_CableElastic);
KESTROM_FF_BENCH(BM_CableDamagingFailing);

}  // namespace

BENCHMARK_MAIN();
