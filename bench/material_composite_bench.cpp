// Cost of one point update of the orthotropic and fibre-composite materials
// on 10^6 points held as the class arrays hold them, on one thread and on
// all threads: ORTHOTROPIC intact and with failed modes reducing the stress,
// ORTHOTROPIC_2 elastic and yielding with damage, COMPOSITE,
// COMPOSITE_WOVEN and COMPOSITE_DAMAGE undamaged and damaging. Reported as
// time per point update.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_composite.h"
#include "materials/models/mat_composite_damage.h"
#include "materials/models/mat_composite_woven.h"
#include "materials/models/mat_orthotropic.h"
#include "materials/models/mat_orthotropic_2.h"

namespace {

// The count is 64-bit so that products such as 6 * kPoints and nsv * i are formed in 64 bits. One
// six-value array takes 48 MB.
constexpr int64_t kPoints = 1000000;
constexpr double kDt = 1e-7;

using Record = std::array<double, mat_slot::kRecordWidth>;

// Strains of size `size`, increments of size 1e-5, volumes 1.
struct Arrays {
  // Values are interleaved by point: point i owns six consecutive entries from 6 * i and nsv
  // history entries from nsv * i. Stress and history start at zero.
  std::vector<double> strain, deps, stress, hist, stretch;
  std::vector<int32_t> flag;
  int nsv;
  // hist is sized from the parameter nsv_, because the member nsv is declared last and so is
  // initialised after it.
  Arrays(int nsv_, double size)
      : strain(6 * kPoints),
        deps(6 * kPoints),
        stress(6 * kPoints),
        hist(nsv_ * kPoints, 0.0),
        stretch(6 * kPoints),
        flag(kPoints, 0),
        nsv(nsv_) {
    // The fixed seed gives every case and thread count the same random sequence, so their timings
    // compare like with like. Strain and increment draws alternate, so reordering them changes the
    // data.
    std::mt19937_64 engine(7);
    std::uniform_real_distribution<> unit(-1.0, 1.0);
    for (int64_t i = 0; i < 6 * kPoints; ++i) {
      strain[i] = size * unit(engine);
      deps[i] = 1e-5 * unit(engine);
    }
    for (int64_t i = 0; i < kPoints; ++i) {
      double* u = &stretch[6 * i];
      // Identity plus strain: with size 1e-3 the first three entries lie between 0.999 and 1.001,
      // the last three between -0.001 and 0.001.
      for (int k = 0; k < 6; ++k) u[k] = (k < 3 ? 1.0 : 0.0) + strain[6 * i + k];
    }
  }
  double* h(int64_t i) { return &hist[nsv * i]; }
};

// Material axes turned 0.5 about z into hist at `at`.
void turned_axes(double* h) {
  // The angle is in radians. The rows (c, s, 0), (-s, c, 0) and (0, 0, 1) are orthonormal since
  // c*c + s*s = 1. Nine consecutive entries from h are overwritten.
  const double c = std::cos(0.5), s = std::sin(0.5);
  const double q[9] = {c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0};
  for (int k = 0; k < 9; ++k) h[k] = q[k];
}

int threads_of(const benchmark::State& state) {
  return state.range(0) == 0 ? omp_get_max_threads() : static_cast<int>(state.range(0));
}

void report(benchmark::State& state) {
  state.counters["threads"] = threads_of(state);
  // The rate flag yields points * iterations / time, and the inversion turns that into seconds per
  // point: a 20 ms pass over 10^6 points reports 20 ns. With several threads this is elapsed time,
  // not the summed work of the threads.
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(kPoints),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class Body>
void run(benchmark::State& state, Arrays& a, Body&& body) {
  const int threads = threads_of(state);
  // Nothing is restored between passes, so whatever a body writes to the arrays is the starting
  // state of the next pass.
  for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(static)
    // Bodies run concurrently, so each may write only to the entries of its own point i and to its
    // own locals.
    for (int64_t i = 0; i < kPoints; ++i) body(i);
    // Makes the compiler treat the array writes as observable, so it cannot drop them as unused.
    benchmark::ClobberMemory();
  }
  report(state);
}

// ORTHOTROPIC with a viscous stress; failing: small strengths, every mode
// reduces its stress.
void run_orthotropic(benchmark::State& state, bool failing) {
  using namespace ortho_slot;
  Record r{};
  r[mat_slot::kDensity] = 1550;
  r[kE1] = 140e9, r[kE2] = 10e9, r[kG12] = 5e9, r[kPr12] = 0.3, r[kPr23] = 0.4;
  r[kViscosity] = 10.0, r[kFilterTime] = 1e-6, r[kBeta] = 0.5, r[kResidual] = 0.2;
  // Strains reach 1e-3, so the stress along the first axis is of order 140e9 * 1e-3 = 1.4e8, over
  // a hundred times the 1e6 strength. Otherwise the strengths stay at the zero set by Record r{}.
  if (failing) r[kXt] = r[kXc] = 1e6, r[kYt] = r[kYc] = 1e5, r[kS] = 1e5;
  // Runs once, after the slots above are filled and before the record is shared read-only by the
  // timed updates.
  init_mat_orthotropic_cmat_(r.data());
  Arrays a(ortho_hist::kCount, 1e-3);
  for (int64_t i = 0; i < kPoints; ++i) turned_axes(a.h(i) + ortho_hist::kAxes);
  run(state, a, [&](int64_t i) {
    // Local to the call so that threads do not share it; the value is discarded.
    double bfac;
    mat_orthotropic_point(&a.strain[6 * i], &a.deps[6 * i], &a.stress[6 * i], a.flag[i], a.h(i),
                          r.data(), bfac, kDt);
  });
}
void BM_OrthotropicIntact(benchmark::State& state) {
  run_orthotropic(state, false);
}
void BM_OrthotropicFailing(benchmark::State& state) {
  run_orthotropic(state, true);
}

// ORTHOTROPIC_2: elastic matrix (yield far away), or yielding with damage.
void run_orthotropic_2(benchmark::State& state, bool yielding) {
  using namespace ortho2_slot;
  Record r{};
  const double e = 3e9, nu = 0.35;
  // Isotropic relations: shear modulus 3e9 / 2.7 = 1.11e9, bulk modulus 3e9 / 0.9 = 3.33e9.
  r[mat_slot::kShearModulus] = e / (2 * (1 + nu)),
  r[mat_slot::kBulkModulus] = e / (3 * (1 - 2 * nu));
  r[kFibreModulus] = 70e9, r[kCurve] = 1, r[kFraction] = 0.3, r[kDamageWork] = 1e9;
  // A strain of 1e-3 on a modulus of 3e9 gives stresses near 3e6: well above 1e5, and far below
  // 1e12.
  const double y0 = yielding ? 1e5 : 1e12;
  const std::vector<int32_t> idat = {0, 1, 2, 1, 0, 0, 0, 0, 0, 0};
  const std::vector<double> val = {0.0, y0, 1.0, y0 + 1e8};
  // Built from raw pointers into idat and val, so both vectors must stay alive and unresized until
  // run returns.
  const TabulatedCurves curves{idat.data(), val.data()};
  Arrays a(ortho2_hist::kCount, 1e-3);
  for (int64_t i = 0; i < kPoints; ++i) {
    double* h = a.h(i);
    // A unit vector, since 0.36 + 0.64 = 1.
    h[ortho2_hist::kFibre] = 0.6, h[ortho2_hist::kFibre + 1] = 0.8;
  }
  run(state, a, [&](int64_t i) {
    mat_orthotropic_2_point(&a.strain[6 * i], &a.deps[6 * i], &a.stretch[6 * i], &a.stress[6 * i],
                            a.flag[i], a.h(i), r.data(), curves);
  });
}
void BM_Orthotropic2Elastic(benchmark::State& state) {
  run_orthotropic_2(state, false);
}
void BM_Orthotropic2Yielding(benchmark::State& state) {
  run_orthotropic_2(state, true);
}

// COMPOSITE and COMPOSITE_WOVEN with rate terms; damaging: small strengths.
Record composite(bool damaging) {
  using namespace composite_slot;
  Record r{};
  r[kEa] = 50e9, r[kEb] = 20e9, r[kEc] = 10e9, r[kNuba] = 0.1, r[kNuca] = 0.05, r[kNucb] = 0.2;
  r[kGab] = 5e9, r[kGbc] = 3e9, r[kGca] = 4e9, r[kOmax] = 0.99, r[kEref] = 1.0;
  r[kCral] = 0.02, r[kCra2] = 0.02, r[kCra3] = 0.02, r[kCra4] = 0.02, r[kPhic] = 10.0;
  // Relies on kAm1 to kAm4 being consecutive slots; the strength loop below relies on the same for
  // kSat to kSab.
  for (int k = kAm1; k <= kAm4; ++k) r[k] = 2.0;
  if (damaging)
    for (int k = kSat; k <= kSab; ++k) r[k] = 1e6;
  init_mat_composite_cmat_(r.data());
  return r;
}

void run_composite(benchmark::State& state, bool damaging, bool woven) {
  const Record r = composite(damaging);
  Arrays a(composite_hist::kCount, 1e-3);
  for (int64_t i = 0; i < kPoints; ++i) {
    double* h = a.h(i);
    // The axes go to the start of the history and must be written before the point initialisation,
    // which receives the same block; afterwards they would overwrite its first nine entries.
    turned_axes(h);
    double s, b, c3[3];
    init_mat_composite_point(r.data(), h, s, b, c3);
  }
  // The model is chosen outside the timed loop, so no point update pays for the test. Both models
  // share the record, the axes and the history layout.
  if (woven)
    run(state, a, [&](int64_t i) {
      double c3[3];
      mat_composite_woven_point(&a.strain[6 * i], &a.deps[6 * i], &a.stress[6 * i], a.flag[i],
                                a.h(i), r.data(), 1.0, 1.0, kDt, c3);
    });
  else
    run(state, a, [&](int64_t i) {
      mat_composite_point(&a.strain[6 * i], &a.deps[6 * i], &a.stress[6 * i], a.flag[i], a.h(i),
                          r.data(), 1.0, 1.0, kDt);
    });
}
void BM_CompositeUndamaged(benchmark::State& state) {
  run_composite(state, false, false);
}
void BM_CompositeDamaging(benchmark::State& state) {
  run_composite(state, true, false);
}
void BM_WovenUndamaged(benchmark::State& state) {
  run_composite(state, false, true);
}
void BM_WovenDamaging(benchmark::State& state) {
  run_composite(state, true, true);
}

// COMPOSITE_DAMAGE; damaging: small strengths.
void run_composite_damage(benchmark::State& state, bool damaging) {
  using namespace cdamage_slot;
  Record r{};
  r[kE1] = 60e9, r[kE2] = 15e9, r[kE3] = 12e9, r[kNu21] = 0.08, r[kNu31] = 0.06, r[kNu32] = 0.3;
  r[kG12] = 5e9, r[kG23] = 4e9, r[kG13] = 4.5e9, r[kOmax] = 0.99, r[kPhic] = 10.0;
  r[kDirection] = 1.0;
  for (int k = kAm1; k <= kAm4; ++k) r[k] = 2.0;
  // The strength slots are listed by name, so their numbering need not be consecutive. The
  // smallest direct modulus, 12e9, at a strain of 1e-3 gives about 1.2e7, twelve times the
  // strength.
  if (damaging)
    for (int k : {kXt, kXc, kYt, kYc, kZc, kSfs, kS12, kS23}) r[k] = 1e6;
  init_mat_composite_damage_cmat_(r.data());
  Arrays a(cdamage_hist::kCount, 1e-3);
  // Here the caller writes no axes: the initialisation receives an all-zero history.
  for (int64_t i = 0; i < kPoints; ++i) init_mat_composite_damage_point(r.data(), a.h(i), nullptr);
  run(state, a, [&](int64_t i) {
    mat_composite_damage_point(&a.strain[6 * i], &a.deps[6 * i], &a.stress[6 * i], a.flag[i],
                               a.h(i), r.data(), 1.0, 1.0);
  });
}
void BM_CompositeDamageUndamaged(benchmark::State& state) {
  run_composite_damage(state, false);
}
void BM_CompositeDamageDamaging(benchmark::State& state) {
  run_composite_damage(state, true);
}

// Argument: thread count, 0 = all.
BENCHMARK(BM_OrthotropicIntact)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each case is registered twice, for one thread and for all. Real time is needed because the CPU
// time of the main thread leaves out the work of the other OpenMP threads. The Arg is required,
// since threads_of reads range(0).
BENCHMARK(BM_OrthotropicFailing)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Orthotropic2Elastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Orthotropic2Yielding)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositeUndamaged)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositeDamaging)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WovenUndamaged)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WovenDamaging)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositeDamageUndamaged)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CompositeDamageDamaging)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Expands to main, so it must stay outside the unnamed namespace.
BENCHMARK_MAIN();
