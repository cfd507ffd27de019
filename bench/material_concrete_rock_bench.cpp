// Cost of one point update of the concrete models (CONCRETE_2017 and 2018,
// MMC_OST, MM_CONCRETE) in their elastic, shear-regime and cap-regime
// branches on 10^6 points held as the class arrays hold them, on one thread
// and on all threads. Reported as time per point update.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "materials/cards/material_derivations.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_concrete.h"
#include "materials/models/mat_mm_concrete.h"
#include "materials/models/mat_mmc_ost.h"
#include "model_records.h"

namespace {

// The 64-bit type carries through 6 * kPoints, nsv * kPoints and the point indices, so array sizes
// and offsets are not computed in 32 bits.
constexpr int64_t kPoints = 1000000;
constexpr double kDt = 1e-7;

using bench_records::Record;

enum class Model { k2017, k2018, kMmcOst, kMm };
enum class Branch { kElastic, kShear, kCap };

// Returns the property record every point of a run shares. The card values go in first and the
// derive or init call comes last, because it works in place on the filled record. For kMm the
// ready record of bench_records replaces the one begun here.
Record record(Model model) {
  Record r{};
  r[0] = 2400.0, r[1] = 28e9, r[42] = 12e9;
  switch (model) {
    case Model::k2017:
    // The braces confine the using-directive to this case. mmc_ost_slot also names kViscosity and
    // kFilterTime, so with both namespaces visible those names would be ambiguous.
    case Model::k2018: {
      using namespace concrete_slot;
      r[kBulk0] = 15e9, r[kBulkLocked] = 30e9, r[kCapStart] = 40e6, r[kCapLocked] = 400e6;
      r[kLockStrain] = 0.05, r[kCapExponent] = 2.0, r[kTensile] = 3e6, r[kCompressive] = 40e6;
      r[kRateShear] = 2e4, r[kFailTension] = 1e-3, r[kFailCompression] = 2e-2;
      r[kViscosity] = 50.0, r[kFilterTime] = 3e-6, r[kDilatancy] = 0.4;
      // Both models share the slot kRatePressure but on very different scales, 0.8 for 2018 and
      // 3e3 for 2017, so its value cannot move up into the common lines.
      if (model == Model::k2018) {
        r[kRatePressure] = 0.8, r[kLodeReduction] = 0.3, r[kTensionMode] = 1.0;
        derive_concrete_2018(r.data());
      } else {
        r[kRatePressure] = 3e3;
        derive_concrete_2017(r.data());
      }
      break;
    }
    case Model::kMmcOst: {
      using namespace mmc_ost_slot;
      r[kStrength] = 40e6, r[kStrengthX] = 100e6, r[kPressureX] = 50e6, r[kCap0] = 300e6;
      r[kSlopeFailed] = 0.8, r[kCapFailed] = 250e6, r[kFailureStrain] = 1e-2, r[kSoft] = 2.0;
      r[kK1] = 15e9, r[kK2] = 2e10, r[kK3] = 3e10, r[kYield] = 0.7, r[kBeta] = 0.3;
      r[kVolumeLimit] = 4e-3, r[kRateExponent] = 0.02, r[kReferenceRate] = 1.0, r[kPsi] = 0.5;
      r[kViscosity] = 30.0, r[kFilterTime] = 2e-6;
      init_mat_mmc_ost_cmat_(r.data());
      break;
    }
    case Model::kMm:
      return bench_records::mm_concrete();
  }
  return r;
}

// History doubles per point, which is the stride of the history array in run; a wrong count would
// make neighbouring points overlap. The default covers both 2017 and 2018.
int32_t history(Model model) {
  switch (model) {
    case Model::kMmcOst:
      return mmc_ost_hist::kCount;
    case Model::kMm:
      return mm_concrete_hist::kCount;
    default:
      return concrete_hist::kCount;
  }
}

int threads_of(const benchmark::State& state) {
  return state.range(0) == 0 ? omp_get_max_threads() : static_cast<int>(state.range(0));
}

// Builds the points once, then updates all of them in each iteration from the same start state, so
// the chosen branch does not drift as iterations add up.
void run(benchmark::State& state, Model model, Branch branch) {
  const Record r = record(model);
  const int32_t nsv = history(model);
  std::vector<double> strain(6 * kPoints), deps(6 * kPoints), stress(6 * kPoints, 0.0),
      hist(nsv * kPoints, 0.0);
  // The fixed seed gives each benchmark and thread count the same random draws, which keeps their
  // times comparable.
  std::mt19937_64 engine(5);
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  // Mean compression of the total strain and deviatoric size of the increment
  // (the trial deviator of a point at zero stress) of each branch.
  const double squeeze = branch == Branch::kCap ? 1.2e-2 : 1e-3;
  // The MMC-Ost cap is the cap of its strength: a point flows there only
  // under a deviator that passes it.
  const double cap_shear = model == Model::kMmcOst ? 1.5e-2 : 5e-4;
  const double shear =
      branch == Branch::kShear ? 3e-3 : (branch == Branch::kCap ? cap_shear : 1e-6);
  for (int64_t i = 0; i < kPoints; ++i) {
    for (int k = 0; k < 6; ++k) {
      // The squeeze is split over the three normal components: for kCap each is -0.012 / 3 =
      // -0.004, give or take 1e-5, so the trace is about -0.012.
      strain[6 * i + k] = (k < 3 ? -squeeze / 3.0 : 0.0) + 1e-5 * unit(engine);
      // The pattern -1, 0.5, 0.5 sums to zero, so only the noise changes volume. With shear = 3e-3
      // the normal increments are about -3e-3, 1.5e-3 and 1.5e-3, each within 3e-4.
      deps[6 * i + k] = shear * ((k == 0 ? -1.0 : k < 3 ? 0.5 : 0.0) + 0.1 * unit(engine));
    }
    double* h = &hist[nsv * i];
    double xi = 0.0;
    // MMC-Ost has no point start-up here, so its history stays at zero.
    if (model == Model::kMm)
      init_mat_mm_concrete_point(r.data(), h, 1e-6, 0.5, xi);
    else if (model != Model::kMmcOst)
      init_mat_concrete_point(r.data(), h, 1e-6, xi);
  }
  // Taken after the point start-up, so restoring it brings back the initialised history and not
  // plain zeros.
  const std::vector<double> hist0 = hist;
  const TabulatedCurves curves{bench_records::kMmCompactionDirectory.data(),
                               bench_records::kMmCompactionPoints.data()};
  const int threads = threads_of(state);
  int64_t flowed = 0;
  for (auto _ : state) {
    // The update overwrites stress and history, so both are reset before each pass, with the clock
    // stopped to keep the copying out of the result.
    state.PauseTiming();
    std::fill(stress.begin(), stress.end(), 0.0);
    hist = hist0;
    state.ResumeTiming();
#pragma omp parallel for num_threads(threads) schedule(static)
    // Each point writes only its own slices of stress and hist, so the threads need no locking.
    for (int64_t i = 0; i < kPoints; ++i) {
      const double* e = &strain[6 * i];
      const double* d = &deps[6 * i];
      double* s = &stress[6 * i];
      double* h = &hist[nsv * i];
      // Declared inside the loop so that each thread has its own; the values are dropped after the
      // call.
      double bulk = 0.0, bfac = 0.0;
      switch (model) {
        case Model::k2017:
        case Model::k2018:
          // One routine serves both years; the final argument selects the 2018 form.
          mat_concrete_point(e, d, s, h, r.data(), bulk, bfac, kDt, 1e-5, 0.0,
                             model == Model::k2018);
          break;
        case Model::kMmcOst:
          mat_mmc_ost_point(e, d, s, h, r.data(), bulk, bfac, kDt, 1e-5, 0.0, curves);
          break;
        case Model::kMm:
          mat_mm_concrete_point(e, d, s, h, r.data(), bulk, bfac, kDt, 1e-5, 0.0, curves);
          break;
      }
    }
    benchmark::ClobberMemory();
  }
  // Reads the history left by the last pass and counts points whose first history value is above
  // zero. The counter is a fraction: 250000 such points give 0.25, which shows how far the inputs
  // reached the intended branch.
  for (int64_t i = 0; i < kPoints; ++i) flowed += hist[nsv * i] > 0.0;
  state.counters["threads"] = threads;
  state.counters["flowed"] = static_cast<double>(flowed) / kPoints;
  // Seconds per point update (shown with its SI prefix, n = ns).
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(kPoints),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arg(1) runs one thread and Arg(0) all of them, as threads_of decodes it. UseRealTime bases
// per_point on wall time, so it falls as threads share the work: a pass of 20 ms over 10^6 points
// reads 20 ns.
#define KESTROM_CONCRETE_BENCH(name, model, branch) \
  void BM_##name(benchmark::State& state) {         \
    run(state, model, branch);                      \
  }                                                 \
  BENCHMARK(BM_##name)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

KESTROM_CONCRETE_BENCH(Concrete2017Elastic, Model::k2017, Branch::kElastic)
KESTROM_CONCRETE_BENCH(Concrete2017Shear, Model::k2017, Branch::kShear)
KESTROM_CONCRETE_BENCH(Concrete2017Cap, Model::k2017, Branch::kCap)
KESTROM_CONCRETE_BENCH(Concrete2018Elastic, Model::k2018, Branch::kElastic)
KESTROM_CONCRETE_BENCH(Concrete2018Shear, Model::k2018, Branch::kShear)
KESTROM_CONCRETE_BENCH(Concrete2018Cap, Model::k2018, Branch::kCap)
KESTROM_CONCRETE_BENCH(MmcOstElastic, Model::kMmcOst, Branch::kElastic)
KESTROM_CONCRETE_BENCH(MmcOstShear, Model::kMmcOst, Branch::kShear)
KESTROM_CONCRETE_BENCH(MmcOstCap, Model::kMmcOst, Branch::kCap)
KESTROM_CONCRETE_BENCH(MmConcreteElastic, Model::kMm, Branch::kElastic)
KESTROM_CONCRETE_BENCH(MmConcreteShear, Model::kMm, Branch::kShear)
KESTROM_CONCRETE_BENCH(MmConcreteCap, Model::kMm, Branch::kCap)

}  // namespace

BENCHMARK_MAIN();
