// Cost of one point update of the polymer and tissue models on 10^6 points
// held as the class arrays hold them (six strain, increment and stress
// values, nine deformation-gradient and six stretch values per point, the
// type's history values per point), on one thread and on all threads:
// BERGSTROM_BOYCE with the smoothed-rate dashpot and with the second
// network, BB in an elastic step (below the flow stress) and a flowing step,
// TISSUE_DISPERSED with one and two fibre families and both time-step
// options. Reported as time per point update.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_bb.h"
#include "materials/models/mat_bergstrom_boyce.h"
#include "materials/models/mat_tissue_dispersed.h"
#include "model_records.h"
#include "numerics.h"

namespace {

constexpr int64_t kPoints = 1000000;
constexpr double kDt = 1e-6;

using bench_records::Record;

// Input arrays shared by the three run functions below. Stress, history and counter start at zero;
// each run function then initialises the history for its own model.
struct Points {
  std::vector<double> strain, deps, stress, fmat, umat, hist;
  std::vector<int32_t> counter;
  explicit Points(int nsv)
      : strain(6 * kPoints),
        deps(6 * kPoints),
        stress(6 * kPoints),
        fmat(9 * kPoints),
        umat(6 * kPoints),
        hist(nsv * kPoints, 0.0),
        counter(kPoints, 0) {
    std::mt19937_64 engine(5);
    std::uniform_real_distribution<> unit(-1.0, 1.0);
    for (int64_t i = 0; i < kPoints; ++i) {
      double* f = &fmat[9 * i];
      // Identity plus noise up to 0.2. The diagonal is at least 0.8 and the other two terms of a
      // row sum to at most 0.4, so the matrix is invertible with a positive determinant, as the
      // decomposition below needs for a proper rotation.
      for (int k = 0; k < 9; ++k) f[k] = (k % 4 == 0 ? 1.0 : 0.0) + 0.2 * unit(engine);
      double r[9], u_inv[6];
      // The stretch is taken from the same gradient, so fmat and umat of a point agree, as the
      // tissue update receives both. The rotation and the inverse stretch are scratch and are
      // dropped.
      polar_decomposition_(f, r, &umat[6 * i], u_inv);
      // Strain and increment are drawn on their own and are not derived from the gradient above.
      for (int k = 0; k < 6; ++k) {
        strain[6 * i + k] = 0.1 * unit(engine);
        deps[6 * i + k] = 1e-4 * unit(engine);
      }
    }
  }
};

int threads_of(const benchmark::State& state) {
  return state.range(0) == 0 ? omp_get_max_threads() : static_cast<int>(state.range(0));
}

// Called after the timed loop. The inverted rate gives seconds per point: one pass over 10^6
// points in 50 ms shows as 50 ns.
void report(benchmark::State& state) {
  state.counters["threads"] = threads_of(state);
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(kPoints),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void run_legacy(benchmark::State& state, bool second_network) {
  const Record r = bench_records::bergstrom_boyce(second_network);
  Points p(bbl_hist::kCount);
  // One value per point, starting at zero, so that parallel iterations never share the element
  // they pass to the update.
  std::vector<double> bfac(kPoints);
  for (int64_t i = 0; i < kPoints; ++i) {
    // The initialisation hands back three values by argument; the benchmark has no use for them,
    // and only the history it fills is kept.
    double a, b, c;
    init_mat_bergstrom_boyce_point(r.data(), &p.hist[bbl_hist::kCount * i], a, b, c);
  }
  const int threads = threads_of(state);
  // Stress and history are not restored between iterations, so each pass goes on from whatever the
  // previous one left in the arrays.
  for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int64_t i = 0; i < kPoints; ++i)
      mat_bergstrom_boyce_point(&p.strain[6 * i], &p.deps[6 * i], &p.stress[6 * i], &p.fmat[9 * i],
                                &p.hist[bbl_hist::kCount * i], r.data(), 1.0, bfac[i], p.counter[i],
                                kDt);
    benchmark::ClobberMemory();
  }
  report(state);
}

void run_bb(benchmark::State& state, bool flowing) {
  // The points are the same for both settings; the record alone decides whether the step stays
  // elastic or flows.
  const Record r = bench_records::bb(flowing);
  Points p(bb_hist::kCount);
  for (int64_t i = 0; i < kPoints; ++i) {
    double a, b;
    init_mat_bb_point(r.data(), &p.hist[bb_hist::kCount * i], a, b);
  }
  const int threads = threads_of(state);
  for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(static)
    // The curve hook carries null tables, so the record used here must not name a curve: there
    // would be no data behind it.
    for (int64_t i = 0; i < kPoints; ++i)
      mat_bb_point(&p.strain[6 * i], &p.deps[6 * i], &p.stress[6 * i], &p.fmat[9 * i],
                   &p.hist[bb_hist::kCount * i], r.data(), 1.0, p.counter[i], kDt,
                   TabulatedCurves{nullptr, nullptr});
    benchmark::ClobberMemory();
  }
  report(state);
}

void run_tissue(benchmark::State& state, int families, bool fibre_tangent) {
  // The record starts at zero, and only the slots this model is given below hold other values.
  Record r{};
  r[tissue_slot::kMu] = 2e3, r[tissue_slot::kKappa] = 5e5;
  r[tissue_slot::kZeta] = 0.3, r[tissue_slot::kInPlaneShare] = 0.4;
  r[tissue_slot::kLaw] = 2.0, r[tissue_slot::kA] = 300.0, r[tissue_slot::kB] = 3.0;
  // The family count is stored as a double like the rest of the record, so 1 or 2 is kept exactly.
  r[tissue_slot::kFamilies] = families, r[tissue_slot::kTheta] = 0.5;
  // Chooses the time-step option: 1.0 for the fibre tangent and 0.0 for the full one.
  r[tissue_slot::kStiffness] = fibre_tangent ? 1.0 : 0.0;
  Points p(tissue_hist::kCount);
  for (int64_t i = 0; i < kPoints; ++i) {
    double* h = &p.hist[tissue_hist::kCount * i];
    // Read in threes, the first six history values are now (1, 0, 0) and (0, 1, 0), axes in line
    // with the global frame; the other entries are still zero. They are set before the
    // initialisation, which works on the same history.
    h[0] = 1.0, h[4] = 1.0;
    init_mat_tissue_dispersed_point(h, r.data());
  }
  // Outputs of the update, held per point so that threads write to separate elements.
  std::vector<double> gmax(kPoints), kmax(kPoints);
  const int threads = threads_of(state);
  for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int64_t i = 0; i < kPoints; ++i)
      mat_tissue_dispersed_point(&p.stress[6 * i], &p.fmat[9 * i], &p.umat[6 * i],
                                 &p.hist[tissue_hist::kCount * i], r.data(), gmax[i], kmax[i]);
    benchmark::ClobberMemory();
  }
  report(state);
}

void BM_BergstromBoyceDashpot(benchmark::State& state) {
  run_legacy(state, false);
}
void BM_BergstromBoyceSecondNetwork(benchmark::State& state) {
  run_legacy(state, true);
}
void BM_BbElastic(benchmark::State& state) {
  run_bb(state, false);
}
void BM_BbFlowing(benchmark::State& state) {
  run_bb(state, true);
}
// The boolean picks the time-step option and the integer the number of fibre families, so these
// four benchmarks cover each combination once.
void BM_TissueOneFamilyFibreTangent(benchmark::State& state) {
  run_tissue(state, 1, true);
}
void BM_TissueOneFamilyFullTangent(benchmark::State& state) {
  run_tissue(state, 1, false);
}
void BM_TissueTwoFamiliesFibreTangent(benchmark::State& state) {
  run_tissue(state, 2, true);
}
void BM_TissueTwoFamiliesFullTangent(benchmark::State& state) {
  run_tissue(state, 2, false);
}

}  // namespace

// Each benchmark is registered twice, with 1 for a single thread and 0 for all. Wall time is used
// since the calling thread's CPU time would leave out the work of the other threads.
BENCHMARK(BM_BergstromBoyceDashpot)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BergstromBoyceSecondNetwork)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BbElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BbFlowing)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TissueOneFamilyFibreTangent)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TissueOneFamilyFullTangent)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TissueTwoFamiliesFibreTangent)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TissueTwoFamiliesFullTangent)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
