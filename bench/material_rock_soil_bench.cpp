// Cost of one point update of the Hoek-Brown rock, the granular cap, the
// granular soil and MMC on 10^6 points held as the class arrays hold them,
// each in its elastic and its plastic branch (for the granular cap the shear
// side and the cap), on one thread and on all threads; the curves through
// the table lookup. Reported as time per point update.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_granular_cap.h"
#include "materials/models/mat_hoek_brown.h"
#include "materials/models/mat_mmc.h"
#include "materials/models/mat_soil.h"

namespace {

constexpr int64_t kPoints = 1000000;
// Of the four materials only the MMC update is handed this step. An increment of 1e-2 within it
// means a strain rate of 1e5 per second.
constexpr double kDt = 1e-7;

using Record = std::array<double, mat_slot::kRecordWidth>;
using Pairs = std::vector<std::pair<double, double>>;

// Each value joins a material with the branch its loading should reach. The is_ helpers map it
// back to the material, and whatever they do not claim is treated as MMC, so a new value needs its
// own test in record, history and run.
enum class Model {
  kHoekBrownElastic,
  kHoekBrownPlastic,
  kCapElastic,
  kCapShear,
  kCapCap,
  kSoilElastic,
  kSoilPlastic,
  kMmcElastic,
  kMmcPlastic
};

// Tabulated curve records 1, 2, ... over their pairs.
struct Curves {
  std::vector<int32_t> idat;
  std::vector<double> val;
  // For cap_curves the first curve has three pairs and gets the range 1 to 3. The second starts
  // when val holds six numbers, so its range is 6 / 2 + 1 = 4 to 10 / 2 = 5.
  explicit Curves(const std::vector<Pairs>& curves) {
    for (const auto& pairs : curves) {
      std::vector<int32_t> words(10, 0);
      // Has to be read before this curve's pairs are appended: val still ends with the previous
      // curve, and the next pair, counted from one, is the first of this one.
      words[1] = static_cast<int32_t>(val.size() / 2 + 1);
      for (const auto& [x, y] : pairs) val.push_back(x), val.push_back(y);
      // After the appends the pair count is also the one-based number of the last pair.
      words[2] = static_cast<int32_t>(val.size() / 2);
      words[3] = 1;
      idat.insert(idat.end(), words.begin(), words.end());
    }
  }
  // The hook is made from pointers into the two vectors, so the Curves object must outlive it and
  // must not grow meanwhile. The function-local statics below meet this.
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
};

// The position in the list is the curve number the record refers to: the strength curve is 1 and
// the tension curve 2.
const Curves& cap_curves() {
  static const Curves c({{{0.0, 1e5}, {0.1, 1e6}, {1.0, 1e7}}, {{0.0, 2e4}, {1.0, 4e4}}});
  return c;
}
// In order: loading curve 1, yield curve 2 and compaction curve 3, matching the numbers set in
// record. Reordering the list means changing those slots too.
const Curves& soil_curves() {
  static const Curves c({{{0.0, 0.0}, {0.05, 2e6}, {0.1, 1e7}, {0.2, 5e7}},
                         {{-1e6, 0.0}, {0.0, 1e5}, {1e7, 1e7}},
                         {{0.0, 0.0}, {1.0, 1e6}}});
  return c;
}

bool is_hoek_brown(Model m) {
  return m == Model::kHoekBrownElastic || m == Model::kHoekBrownPlastic;
}
bool is_cap(Model m) {
  return m == Model::kCapElastic || m == Model::kCapShear || m == Model::kCapCap;
}
bool is_soil(Model m) {
  return m == Model::kSoilElastic || m == Model::kSoilPlastic;
}

Record record(Model model) {
  Record r{};
  const double e = 2e10, nu = 0.25;
  r[mat_slot::kDensity] = 2600.0;
  r[mat_slot::kYoungsModulus] = e;
  r[mat_slot::kPoissonsRatio] = nu;
  r[mat_slot::kShearModulus] = e / (2.0 * (1.0 + nu));
  r[mat_slot::kBulkModulus] = e / (3.0 * (1.0 - 2.0 * nu));
  if (is_hoek_brown(model)) {
    using namespace hoek_brown_slot;
    r[kSigmaCi] = 50e6, r[kMi] = 10.0, r[kGsi] = 60.0, r[kD] = 0.3;
    r[kPsiMax] = 25.0, r[kSigmaPsi] = 10e6;
    // Runs after the parameters are in place, because it works on the record itself.
    init_mat_hoek_brown_record(r.data());
  } else if (is_cap(model)) {
    using namespace granular_cap_slot;
    // The same two numbers are passed as literals to init_mat_granular_cap_point in run; change
    // both places together.
    r[kYoungsModulus] = 1e8, r[kPoissonsRatio] = 0.3;
    r[kStrengthCurve] = 1, r[kTensionCurve] = 2, r[kXi] = 0.5, r[kEta] = 1.0;
    // At 1e20 this limit is far beyond any stress the loadings below can produce.
    r[kSigmaCap] = 1e20, r[kTensileDamageStrain] = 1e-3;
  } else if (is_soil(model)) {
    using namespace soil_slot;
    r[kLoadingCurve] = 1, r[kYieldCurve] = 2, r[kCompactionCurve] = 3;
  } else {
    using namespace mmc_slot;
    r[kShearModulus] = 3e9, r[kBulkModulus] = 2e9;
    r[kSigmaC] = 50e6, r[kSigmaX] = 150e6, r[kPressureX] = 100e6, r[kCap] = 3e8;
    r[kAlpha] = 0.4, r[kFailureStrain] = 1.0, r[kYieldLimit] = 0.6, r[kBeta] = 0.2;
    r[kRateExponent] = 0.02, r[kReferenceRate] = 1.0, r[kViscosity] = 1e3, r[kRelaxation] = 1e-6;
    init_mat_mmc_record(r.data());
  }
  return r;
}

int32_t history(Model model) {
  if (is_hoek_brown(model)) return hoek_brown_hist::kCount;
  if (is_cap(model)) return granular_cap_hist::kCount;
  if (is_soil(model)) return soil_hist::kCount;
  return mmc_hist::kCount;
}

int threads_of(const benchmark::State& state) {
  return state.range(0) == 0 ? omp_get_max_threads() : static_cast<int>(state.range(0));
}

// Per model: the hydrostatic start pressure, the strain size, the size of
// the deviatoric increment and the volumetric increment of every point.
struct Loading {
  // Pressure and strain are given as positive sizes and turned into compression by run, whereas
  // the volumetric increment carries its own sign, negative for compression.
  double pressure, strain, shear, volumetric;
};

Loading loading(Model model) {
  switch (model) {
    case Model::kHoekBrownElastic:
      return {10e6, 1e-3, 1e-7, 0.0};
    // With a shear modulus of 8e9, a shear increment of 1e-2 gives a trial stress of 2 * 8e9 *
    // 1e-2 = 1.6e8, against only 1.6e3 for the elastic case above.
    case Model::kHoekBrownPlastic:
      return {10e6, 1e-3, 1e-2, 0.0};
    case Model::kCapElastic:
      return {3e4, 1e-4, 1e-7, 0.0};
    case Model::kCapShear:
      return {3e4, 1e-4, 1e-2, 0.0};
    case Model::kCapCap:
      // The record's 1e8 and 0.3 give a bulk modulus of 8.33e7, so this volume change adds about
      // 4.2e5 of pressure to the starting 3e4 and drives the point towards the cap, with little
      // shear.
      return {3e4, 1e-4, 1e-4, -5e-3};
    case Model::kSoilElastic:
      return {1e6, 1e-3, 1e-7, 0.0};
    case Model::kSoilPlastic:
      return {1e6, 1e-3, 1e-2, -1e-3};
    case Model::kMmcElastic:
      return {0.0, 1e-3, 1e-7, 0.0};
    default:
      return {0.0, 1e-2, 1e-2, 0.0};
  }
}

void run(benchmark::State& state, Model model) {
  const Record r = record(model);
  const int32_t nsv = history(model);
  const Loading l = loading(model);
  std::vector<double> strain(6 * kPoints), deps(6 * kPoints), stress(6 * kPoints),
      hist(nsv * kPoints, 0.0);
  std::mt19937_64 engine(5);
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  for (int64_t i = 0; i < kPoints; ++i) {
    for (int k = 0; k < 6; ++k) {
      // Compressed points: the soil on its loading curve.
      strain[6 * i + k] = k < 3 ? -l.strain : l.strain * unit(engine);
      deps[6 * i + k] = l.shear * unit(engine);
      stress[6 * i + k] = k < 3 ? -l.pressure : 0.0;
    }
    // Deviatoric random increments plus the volumetric one.
    const double mean = (deps[6 * i] + deps[6 * i + 1] + deps[6 * i + 2]) / 3.0;
    for (int k = 0; k < 3; ++k) deps[6 * i + k] += l.volumetric / 3.0 - mean;
    double* h = &hist[nsv * i];
    double a = 0.0, b = 0.0;
    if (is_cap(model)) init_mat_granular_cap_point(h, 1e8, 0.3, a, b);
    if (is_soil(model)) {
      init_mat_soil_point(h);
      // Set after the initialisation so that it is not overwritten. The largest compaction equals
      // the point's present one, 3 * 1e-3 = 3e-3, and the pressure is read from loading curve 1 at
      // that same value, which puts the point on the curve and not on an unloading path.
      h[soil_hist::kLargestCompaction] = 3.0 * l.strain;
      h[soil_hist::kLoadingPressure] = soil_curves().hook().value(1, 3.0 * l.strain);
    }
    if (model == Model::kMmcElastic || model == Model::kMmcPlastic)
      init_mat_mmc_point(r.data(), h, a);
  }
  // Taken once the histories are initialised; these copies are the starting state of each
  // iteration.
  const std::vector<double> stress0 = stress, hist0 = hist;
  // Fetched once here, so the timed loop does not pass through the initialisation check of the
  // function-local statics.
  const TabulatedCurves cap = cap_curves().hook(), soil = soil_curves().hook();
  const int threads = threads_of(state);
  for (auto _ : state) {
    // Restoring the states lets each pass meet the intended branch again, and the pause leaves the
    // copying out of the measurement.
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
      // Per-point locals, private to the thread; only the MMC call uses them, and their values are
      // dropped.
      double bulk = 0.0, bfac = 0.0;
      if (is_hoek_brown(model))
        mat_hoek_brown_point(e, d, s, h, r.data());
      else if (is_cap(model))
        mat_granular_cap_point(e, d, s, h, r.data(), cap);
      else if (is_soil(model))
        mat_soil_point(e, d, s, h, r.data(), soil);
      else
        mat_mmc_point(e, d, s, h, r.data(), bulk, bfac, kDt, false);
    }
    // Keeps the compiler from treating the written stresses and histories as unused.
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = threads;
  // Seconds per point update (shown with its SI prefix, n = ns).
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(kPoints),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_HoekBrownElastic(benchmark::State& state) {
  run(state, Model::kHoekBrownElastic);
}
void BM_HoekBrownPlastic(benchmark::State& state) {
  run(state, Model::kHoekBrownPlastic);
}
void BM_GranularCapElastic(benchmark::State& state) {
  run(state, Model::kCapElastic);
}
void BM_GranularCapShear(benchmark::State& state) {
  run(state, Model::kCapShear);
}
// Compression dominates this loading, while the shear variant above keeps the volume constant.
void BM_GranularCapCap(benchmark::State& state) {
  run(state, Model::kCapCap);
}
void BM_SoilElastic(benchmark::State& state) {
  run(state, Model::kSoilElastic);
}
void BM_SoilPlastic(benchmark::State& state) {
  run(state, Model::kSoilPlastic);
}
void BM_MmcElastic(benchmark::State& state) {
  run(state, Model::kMmcElastic);
}
void BM_MmcPlastic(benchmark::State& state) {
  run(state, Model::kMmcPlastic);
}

// The argument is the thread count, with 0 standing for all threads. Real time covers the whole
// parallel region, which the calling thread's CPU time would not.
BENCHMARK(BM_HoekBrownElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HoekBrownPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GranularCapElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GranularCapShear)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GranularCapCap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoilElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoilPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MmcElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MmcPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
