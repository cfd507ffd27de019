// Cost of one material point update on 10^6 points held as the class arrays
// hold them (six strain, increment and stress values per point, the type's
// history values per point): the elastic body, Johnson-Cook in its elastic
// branch and in its plastic branch (the device body point by point, and the
// CPU stage's element update across the points of 8-point elements), on one
// thread and on all threads; METAL in its elastic branch and with the von
// Mises, Tresca and kinematic returns, and the Mie-Grueneisen step; the
// YEOH and MOONEY_RIVLIN rubbers with and without Prony terms, and the
// MULTILAYER_ORTHOTROPIC laminate intact and failed; Zerilli-Armstrong,
// visco-plastic, creep and Johnson-Cook with field input, HSS, FORMING,
// FORMING_R and the TRIP body, in their elastic and plastic branches.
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
#include "materials/models/mat_creep.h"
#include "materials/models/mat_forming.h"
#include "materials/models/mat_forming_r.h"
#include "materials/models/mat_hss.h"
#include "materials/models/mat_jc_field.h"
#include "materials/models/mat_metal.h"
#include "materials/models/mat_ml_orthotropic.h"
#include "materials/models/mat_mooney_rivlin.h"
#include "materials/models/mat_trip.h"
#include "materials/models/mat_visco_plastic.h"
#include "materials/models/mat_yeoh.h"
#include "materials/models/mat_za.h"

namespace {

// Must stay a multiple of 8: the loops over elements run to kPoints / 8, here 125000, and would
// skip any remainder that report() still counts.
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

// Values of one point lie next to each other: point i owns entries 6 * i to 6 * i + 5 of strain,
// deps and stress, and nsv entries of hist. History and counters start at zero. The loops give
// each index to one thread, so the threads write to separate entries.
struct ClassArrays {
  std::vector<double> strain, deps, stress, hist;
  std::vector<int32_t> counter;
  ClassArrays(int nsv, double increment, double stress_size)
      : strain(6 * kPoints),
        deps(6 * kPoints),
        stress(6 * kPoints),
        hist(nsv * kPoints),
        counter(kPoints, 0) {
    // The fixed seed gives each run the same states. A stress is drawn even when stress_size is 0,
    // so strains and increments do not depend on the stress level asked for, and the elastic and
    // plastic runs of a model see the same ones.
    std::mt19937_64 engine(3);
    std::uniform_real_distribution<> unit(-1.0, 1.0);
    for (int64_t i = 0; i < 6 * kPoints; ++i) {
      strain[i] = 1e-3 * unit(engine);
      deps[i] = increment * unit(engine);
      stress[i] = stress_size * unit(engine);
    }
  }
};

// Reads the first benchmark argument, so each registration has to supply one with Arg.
int threads_of(const benchmark::State& state) {
  return state.range(0) == 0 ? omp_get_max_threads() : static_cast<int>(state.range(0));
}

// The rate flag forms points times iterations over time and kInvert turns it round: a pass of 10
// ms over 10^6 points shows as 10 ns. With several threads this is elapsed time per point, not the
// work of one thread, and it relies on UseRealTime in the registrations.
void report(benchmark::State& state) {
  state.counters["threads"] = threads_of(state);
  // Seconds per point update (shown with its SI prefix, n = ns).
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(kPoints),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The stress starts at zero and nothing is restored between passes, so each pass goes on from the
// state the last one left. That spares the copies needed by the runs whose branch depends on the
// starting stress.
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
    // Makes the compiler treat the results as read, so it cannot drop the stores of a pass as
    // unused.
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
  // The start-up call comes first and the two history values after it, so that it cannot overwrite
  // them. It is handed the real stress array, which is why the copies below are taken only after
  // this loop.
  for (int64_t i = 0; i < kPoints; ++i) {
    double* h = &a.hist[hist_slot::kJcCount * i];
    init_mat_jc_point(r.data(), &a.stress[6 * i], h);
    h[hist_slot::kJcPlasticStrain] = eps_p0;
    h[hist_slot::kJcRate] = rate0;
  }
  // Plastic updates move the stress back towards the surface and raise the plastic strain. Without
  // these copies later passes would time a different state from the first.
  const std::vector<double> stress0 = a.stress, hist0 = a.hist;
  const int threads = threads_of(state);
  for (auto _ : state) {
    // The copies move far more data than a cheap update does work, so they are kept out of the
    // timed span. The vectors have equal sizes, so assignment reuses the storage.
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
        // Element e covers points 8 * e to 8 * e + 7. The counter is indexed by e here, one per
        // element, while the other path has one per point.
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

// With six components within 20 MPa the von Mises stress is at most sqrt(13) * 20 = 72 MPa, far
// below the 350 MPa of kJcA, and the small increments do not close that gap.
void BM_JcElasticBranch(benchmark::State& state) {
  run_jc(state, 20e6);
}
// The components reach 2 GPa, almost six times kJcA. The plastic strain starts at zero, where the
// power term of the hardening vanishes.
void BM_JcPlasticBranch(benchmark::State& state) {
  run_jc(state, 2e9);
}
// Plastic branch of a hardened point straining at 100 /s: the hardening
// power and the rate term are evaluated at every update.
void BM_JcPlasticHardened(benchmark::State& state) {
  // By the Johnson-Cook law the starting state gives 350 + 275 * 0.05^0.36 = 443.5 MPa, times 1 +
  // 0.022 * ln(100) = 1.101, so about 488 MPa before thermal softening.
  run_jc(state, 2e9, 0.05, 100.0);
}

// The three element runs take the same stress levels and starting history as their point
// counterparts, so each pair differs only in the path and can be compared directly. Change the
// numbers in both.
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
  // One curve of four (plastic strain, stress) pairs: 300 MPa at 0, 400 at 0.02, 450 at 0.1 and
  // 500 at 1.0.
  std::array<int32_t, 10> idat{0, 1, 4, 1, 0, 0, 0, 0, 0, 0};
  std::array<double, 8> val{0.0, 300e6, 0.02, 400e6, 0.1, 450e6, 1.0, 500e6};
  // The hook holds bare pointers into this object, so the curve must outlive each hook made from
  // it. The callers keep it as a local for the whole run.
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
};

void run_metal(benchmark::State& state, double stress_size, double tresca, double xi) {
  const Record jc = steel();
  Record r{};
  // Only the density and the elastic constants are taken over. The Johnson-Cook values stay out,
  // since metal_slot names positions in the same record and a leftover could be read as a METAL
  // option.
  for (int k : {mat_slot::kDensity, mat_slot::kYoungsModulus, mat_slot::kPoissonsRatio,
                mat_slot::kShearModulusCard, mat_slot::kShearModulus, mat_slot::kBulkModulus})
    r[k] = jc[k];
  r[metal_slot::kCurve] = 1;
  r[metal_slot::kKinematic] = xi;
  r[metal_slot::kTresca] = tresca;
  r[metal_slot::kReferenceRate] = 1.0;
  // Limits of 1e20 are out of reach, so melting, damage and the plastic strain limit do not come
  // into play and the timing covers the elastic step or the return alone.
  r[metal_slot::kMeltTemperature] = r[metal_slot::kDamageStart] = 1e20;
  r[metal_slot::kPlasticStrainLimit] = 1e20;
  const MetalBenchCurve curve;
  constexpr int nsv = metal_hist::kCount;
  ClassArrays a(nsv, 1e-5, stress_size);
  for (int64_t i = 0; i < kPoints; ++i) {
    // The start-up call gets a scratch stress, so whatever it writes there cannot disturb the
    // random stresses in a.stress.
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

// The bound of 72 MPa from a 20 MPa component size also lies well below the 300 MPa at which the
// curve starts.
void BM_MetalElastic(benchmark::State& state) {
  run_metal(state, 20e6, 0.0, 0.0);
}
void BM_MetalMises(benchmark::State& state) {
  run_metal(state, 2e9, 0.0, 0.0);
}
void BM_MetalTresca(benchmark::State& state) {
  run_metal(state, 2e9, 8.0, 0.0);
}
// The Tresca exponent is 0 here, so this run differs from BM_MetalMises only in the kinematic
// share.
void BM_MetalKinematic(benchmark::State& state) {
  run_metal(state, 2e9, 0.0, 0.5);
}

// The Mie-Grueneisen step after the routine: compression with the energy
// term and the viscous pressure, one element accumulator per 8 points.
void BM_EosGruneisen(benchmark::State& state) {
  const Record r = steel();
  const double eos[eos_slot::kRecordWidth] = {1.49, 2.0, 0.0};
  // The two history values per point serve here as two results per element, so only the first
  // quarter million entries are written.
  ClassArrays a(2, 1e-5, 2e9);
  std::vector<double> volume(kPoints), pressure(kPoints), energy(kPoints);
  std::mt19937_64 engine(5);
  std::uniform_real_distribution<> unit(0.7, 1.2);
  // The volumes lie between 0.7 and 1.2 times the 1e-9 passed next to them, so the points cover
  // both compression and expansion.
  for (int64_t i = 0; i < kPoints; ++i) volume[i] = 1e-9 * unit(engine), energy[i] = 1e-3;
  const int threads = threads_of(state);
  for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int64_t e = 0; e < kPoints / 8; ++e) {
      // Declared inside the loop, so each element starts its sums at zero and each thread has its
      // own.
      double bulk = 0.0, xi = 0.0, size = 1e-3;
      for (int64_t i = 8 * e; i < 8 * e + 8; ++i)
        eos_gruneisen_point(&a.stress[6 * i], &a.deps[6 * i], volume[i], 1e-9, eos, r.data(),
                            pressure[i], energy[i], bulk, xi, size, kNoPressureCutoff, kDt, true);
      // Storing the sums gives them a use; as plain locals their computation could be optimised
      // away.
      a.hist[2 * e] = bulk;
      a.hist[2 * e + 1] = xi;
    }
    benchmark::ClobberMemory();
  }
  report(state);
}

// Rubbers at deformation gradients within 30 % of the identity, without or
// with four Prony terms (YEOH with Mullins softening and a failure energy).
std::vector<double> rubber_gradients() {
  // Nine values per point. Within a group the indices 0, 4 and 8 are the diagonal, where the
  // deviation is added to 1; the other six are the deviation alone.
  std::vector<double> f(9 * kPoints);
  std::mt19937_64 engine(7);
  std::uniform_real_distribution<> unit(-0.3, 0.3);
  for (int64_t i = 0; i < 9 * kPoints; ++i)
    f[i] = (i % 9) % 4 == 0 ? 1.0 + unit(engine) : unit(engine);
  return f;
}

// Without the flag the eight slots from kProny on stay zero; with it they hold four pairs, (1e6,
// 1e-4) up to (1e6, 4e-4). The history starts at zero and is not restored, so later passes find
// what earlier ones stored, under unchanged deformation gradients.
void run_yeoh(benchmark::State& state, bool prony) {
  Record r{};
  r[mat_slot::kDensity] = 1100.0;
  r[mat_slot::kBulkModulus] = 2e9;
  r[yeoh_slot::kC10] = 0.5e6, r[yeoh_slot::kC20] = 0.03e6, r[yeoh_slot::kC30] = 0.002e6;
  r[yeoh_slot::kMullinsR] = 1.5, r[yeoh_slot::kMullinsM] = 0.01e6, r[yeoh_slot::kMullinsQ] = 0.2;
  r[yeoh_slot::kFailureEnergy] = 10e6;
  r[mat_slot::kHeatCapacity] = 1500.0;
  if (prony)
    for (int j = 0; j < 4; ++j)
      r[yeoh_slot::kProny + 2 * j] = 1e6, r[yeoh_slot::kProny + 2 * j + 1] = 1e-4 * (j + 1);
  ClassArrays a(yeoh_hist::kCount, 1e-5, 0.0);
  const std::vector<double> f = rubber_gradients();
  std::vector<double> shear(kPoints), bfac(kPoints);
  const int threads = threads_of(state);
  for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int64_t i = 0; i < kPoints; ++i)
      mat_yeoh_point(&a.strain[6 * i], &a.deps[6 * i], &a.stress[6 * i], &f[9 * i],
                     &a.hist[yeoh_hist::kCount * i], r.data(), shear[i], bfac[i], a.counter[i], kDt,
                     TabulatedCurves{nullptr, nullptr});
    benchmark::ClobberMemory();
  }
  report(state);
}

void run_mooney_rivlin(benchmark::State& state, bool prony) {
  Record r{};
  r[mat_slot::kDensity] = 1100.0;
  // Consistent with the two constants: for a nearly incompressible Mooney-Rivlin solid the
  // small-strain modulus is 6 * (C1 + C2) = 6 * 0.4e6 = 2.4e6. Change them together.
  r[mat_slot::kYoungsModulus] = 2.4e6;
  r[mat_slot::kBulkModulus] = 2e9;
  r[mooney_slot::kC1] = 0.3e6, r[mooney_slot::kC2] = 0.1e6;
  r[mat_slot::kHeatCapacity] = 1500.0;
  if (prony)
    for (int j = 0; j < 4; ++j)
      r[mooney_slot::kProny + 2 * j] = 1e6, r[mooney_slot::kProny + 2 * j + 1] = 1e-4 * (j + 1);
  ClassArrays a(mooney_hist::kCount, 1e-5, 0.0);
  const std::vector<double> f = rubber_gradients();
  std::vector<double> bfac(kPoints, 1.0);
  const int threads = threads_of(state);
  for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int64_t i = 0; i < kPoints; ++i)
      mat_mooney_rivlin_point(&a.strain[6 * i], &a.deps[6 * i], &a.stress[6 * i], &f[9 * i],
                              &a.hist[mooney_hist::kCount * i], r.data(), bfac[i], kDt,
                              TabulatedCurves{nullptr, nullptr});
    benchmark::ClobberMemory();
  }
  report(state);
}

void BM_YeohElastic(benchmark::State& state) {
  run_yeoh(state, false);
}
void BM_YeohProny(benchmark::State& state) {
  run_yeoh(state, true);
}
void BM_MooneyRivlinElastic(benchmark::State& state) {
  run_mooney_rivlin(state, false);
}
void BM_MooneyRivlinProny(benchmark::State& state) {
  run_mooney_rivlin(state, true);
}

// The laminate with three fibre directions and turned layer axes: intact
// (strains below the failure strains) or failed (every point at V = 1 with
// erode 1, the hydrostatic branch).
void run_laminate(benchmark::State& state, bool failed) {
  Record r{};
  r[mat_slot::kDensity] = 1550.0;
  r[ml_slot::kE1] = 140e9, r[ml_slot::kE2] = 10e9, r[ml_slot::kE3] = 9e9;
  r[ml_slot::kG12] = 5e9, r[ml_slot::kG13] = 4.5e9;
  r[ml_slot::kPr12] = 0.3, r[ml_slot::kPr13] = 0.28, r[ml_slot::kPr23] = 0.4;
  r[ml_slot::kTensileStrain] = 0.02, r[ml_slot::kCompressiveStrain] = -0.02;
  r[ml_slot::kErode] = 1;
  r[ml_slot::kDirections] = 3;
  r[ml_slot::kDirection] = 0.0, r[ml_slot::kDirection + 1] = 0.7, r[ml_slot::kDirection + 2] = 1.9;
  // Works on the filled record, so layer constants and directions must be set before it.
  init_mat_ml_orthotropic_cmat_(r.data());
  ClassArrays a(ml_hist::kCount, 1e-5, 0.0);
  const double c = std::cos(0.5), s = std::sin(0.5);
  for (int64_t i = 0; i < kPoints; ++i) {
    double* h = &a.hist[ml_hist::kCount * i];
    // A turn by 0.5 rad about the third axis, stored row by row. With the identity the change of
    // axes would leave the strains as they are.
    const double q[9] = {c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0};
    for (int k = 0; k < 9; ++k) h[ml_hist::kOrientation + k] = q[k];
    h[ml_hist::kFailure] = failed ? 1.0 : 0.0;
  }
  const int threads = threads_of(state);
  for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int64_t i = 0; i < kPoints; ++i)
      mat_ml_orthotropic_point(&a.strain[6 * i], &a.deps[6 * i], &a.stress[6 * i], a.counter[i],
                               &a.hist[ml_hist::kCount * i], r.data(), kDt);
    benchmark::ClobberMemory();
  }
  report(state);
}

void BM_LaminateIntact(benchmark::State& state) {
  run_laminate(state, false);
}
void BM_LaminateFailed(benchmark::State& state) {
  run_laminate(state, true);
}

// Argument: thread count, 0 = all.
// The steels: states well inside the surface (elastic) or far outside it
// (plastic), the history started by the type's start-up, restored before
// every pass.
Record steel_moduli() {
  // The rest of the record stays zero, so each model starts from the same elastic steel and adds
  // just its own constants.
  const Record jc = steel();
  Record r{};
  for (int k : {mat_slot::kDensity, mat_slot::kYoungsModulus, mat_slot::kPoissonsRatio,
                mat_slot::kShearModulusCard, mat_slot::kShearModulus, mat_slot::kBulkModulus})
    r[k] = jc[k];
  return r;
}

// The start callable runs serially on each point, and the copies are taken after it, so each pass
// restores the started state. The update callable is shared by the threads: it may write only
// through the pointers and the counter it is given, or to its own locals, and must treat what it
// captures as read-only.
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
  // Works on the filled record, so it follows the last constant; the lambdas below then only read
  // r.
  init_mat_hss_cmat_(r.data());
  const MetalBenchCurve curve;
  run_steel(
      state, hss_hist::kCount, stress_size,
      [&](double*, double* h) { init_mat_hss_point(r.data(), h, 1e-9, curve.hook()); },
      [&](const double* e, const double* d, double* s, int32_t& n, double* h) {
        // Locals of the call, because captured variables would be written by several threads at
        // once.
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
        // Scratch stress for the start-up, which leaves the random stresses of the run as drawn.
        double zero[6] = {};
        init_mat_forming_point(r.data(), zero, h, curve.hook());
        // Set after the start-up so that it cannot reset them. The three normal components add up
        // to zero, as plastic strain keeps the volume: 0.01 - 0.005 - 0.005.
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
  // An r-value of 1 in each direction would mean an isotropic sheet; these three differ from 1 and
  // from each other, so the anisotropic terms carry real numbers.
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
  // Stores ln(sinh(s * alpha)), the inverse of the flow law asinh(exp(x)) / alpha. For s0 = 200e6
  // and alpha = 1e-8 the product is 2, sinh gives 3.627 and the logarithm 1.288; going back
  // returns 200 MPa. The product has to be positive, or the logarithm is not finite.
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
        // Written before the start-up call, so that the call finds the temperature in place. At
        // 900 it lies 250 above the kMs of 650.
        h[trip_hist::kTemperature] = 900.0;
        init_mat_trip_point(r.data(), s, h, g, k, curve.hook());
      },
      [&](const double* e, const double* d, double* s, int32_t&, double* h) {
        // Per-call scratch for the two values the routine takes besides the history; the results
        // are dropped.
        double g = 0.0, k = 0.0;
        mat_trip_point(e, d, s, h, r.data(), g, k, curve.hook());
      });
}
// The bound of 72 MPa lies below 200 MPa, the lowest of the four flow stresses given to the
// phases.
void BM_TripElastic(benchmark::State& state) {
  run_trip(state, 20e6);
}
void BM_TripPlastic(benchmark::State& state) {
  run_trip(state, 2e9);
}

// Each benchmark runs with one thread and then with all of them. UseRealTime is needed because the
// default is the CPU time of the main thread, which does not show the elapsed time of a parallel
// loop.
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
BENCHMARK(BM_YeohElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_YeohProny)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MooneyRivlinElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MooneyRivlinProny)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LaminateIntact)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LaminateFailed)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Zerilli-Armstrong, visco-plastic, creep and Johnson-Cook with field input,
// each in its elastic branch (states well inside the surface) and its
// plastic branch (far outside it). Creep and visco-plastic carry their
// deviatoric stress as an elastic strain in the history; creep is timed with
// the default resistance (no creep, the bisection still runs) and with a
// creeping one.
enum class RateMetal { kZa, kViscoPlastic, kCreep, kCreeping, kJcField };

// Each case fills its slots before its cmat routine, where it has one. There is no default, so a
// new enumerator without a case would get the elastic constants alone.
Record rate_metal_record(RateMetal model) {
  const Record jc = steel();
  Record r{};
  for (int k : {mat_slot::kDensity, mat_slot::kYoungsModulus, mat_slot::kPoissonsRatio,
                mat_slot::kShearModulusCard, mat_slot::kShearModulus, mat_slot::kBulkModulus})
    r[k] = jc[k];
  r[mat_slot::kHeatCapacity] = 450.0;
  r[mat_slot::kPlasticWorkConversion] = 0.9;
  r[mat_slot::kReferenceTemperature] = 293.0;
  switch (model) {
    case RateMetal::kZa: {
      using namespace za_slot;
      // Copied to seven consecutive slots from kSigmaG on, so the order of the list must follow
      // the slot numbering. The lists for the visco-plastic and creep models work the same way.
      const double v[] = {40e6, 0.2e6, 1e-4, 100e6, 0.5, 200e6, 800e6};
      for (int s = 0; s < 7; ++s) r[kSigmaG + s] = v[s];
      r[kAlpha0] = 0.003, r[kAlpha1] = 0.0001, r[kBeta0] = 0.004, r[kBeta1] = 0.0002;
      r[kReferenceRate] = 1.0;
      r[kAthermal] = 60e6;
      break;
    }
    case RateMetal::kViscoPlastic: {
      using namespace visco_plastic_slot;
      const double v[] = {300e6, 50e6, 20.0, 80e6, 3.0, 0.0, 0.0, 0.0, 0.2, 0.7, 293.0, 1800.0};
      for (int s = 0; s < 12; ++s) r[kYield + s] = v[s];
      init_mat_visco_plastic_cmat_point(r.data());
      break;
    }
    case RateMetal::kCreep:
    case RateMetal::kCreeping: {
      using namespace creep_slot;
      // The only difference between the two creep variants: the fifth constant, at kA + 4, is 0 or
      // 150e6.
      const double c1 = model == RateMetal::kCreep ? 0.0 : 150e6;
      const double v[] = {300e6, 500e6, 0.4, 3.0, c1, 0.0, 0.0, 0.0};
      for (int s = 0; s < 8; ++s) r[kA + s] = v[s];
      init_mat_creep_cmat_point(r.data());
      break;
    }
    case RateMetal::kJcField: {
      const double v[] = {350e6, 275e6, 0.36, 0.022, 1.0,  293.0, 1793.0,
                          1.0,   477.0, 0.9,  300e6, 0.01, 0.5,   0.0};
      // Fourteen values for slots 6 to 19, addressed by number. The first ten repeat the
      // Johnson-Cook constants of steel(), which keeps the two models comparable.
      for (int s = 6; s <= 19; ++s) r[s] = v[s - 6];
      break;
    }
  }
  return r;
}

// Gives the stride of the history array, so it must match the model that run_rate_metal calls.
// Both creep variants fall to the default, and so would a new enumerator; it needs a case here and
// in the other switches.
int32_t rate_metal_history(RateMetal model) {
  switch (model) {
    case RateMetal::kZa:
      return za_hist::kCount;
    case RateMetal::kViscoPlastic:
      return visco_plastic_hist::kCount;
    case RateMetal::kJcField:
      return jc_field_hist::kCount;
    default:
      return creep_hist::kCount;
  }
}

void run_rate_metal(benchmark::State& state, RateMetal model, bool plastic) {
  const Record r = rate_metal_record(model);
  const int32_t nsv = rate_metal_history(model);
  // Zerilli-Armstrong gets the smaller size because its first constant is only 40 MPa: 10 MPa
  // components allow at most 36 MPa von Mises, while 20 MPa ones could reach 72.
  const double stress_size = plastic ? 2e9 : (model == RateMetal::kZa ? 10e6 : 20e6);
  ClassArrays a(nsv, 1e-5, stress_size);
  const TabulatedCurves none{nullptr, nullptr};
  std::mt19937_64 engine(7);
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  for (int64_t i = 0; i < kPoints; ++i) {
    double* h = &a.hist[nsv * i];
    // Scratch outputs for the start-up routines, which therefore do not touch a.stress.
    double stress[6] = {}, shear = 0.0, bulk = 0.0;
    switch (model) {
      case RateMetal::kZa:
        init_mat_za_point(r.data(), h, shear, bulk);
        break;
      case RateMetal::kViscoPlastic:
        init_mat_visco_plastic_point(r.data(), stress, h);
        for (int k = 0; k < 6; ++k)
          h[visco_plastic_hist::kElasticStrain + k] = stress_size / 2e11 * unit(engine);
        break;
      case RateMetal::kJcField:
        // The density goes into the history before the start-up routine is called on it.
        h[jc_field_hist::kDensity] = r[mat_slot::kDensity];
        init_mat_jc_field_point(r.data(), h, stress);
        break;
      default:
        init_mat_creep_point(r.data(), stress, h, none);
        for (int k = 0; k < 6; ++k)
          h[creep_hist::kElasticStrain + k] = stress_size / 2e11 * unit(engine);
        break;
    }
  }
  const std::vector<double> stress0 = a.stress, hist0 = a.hist;
  const int threads = threads_of(state);
  for (auto _ : state) {
    state.PauseTiming();
    a.stress = stress0;
    a.hist = hist0;
    state.ResumeTiming();
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int64_t i = 0; i < kPoints; ++i) {
      const double* e = &a.strain[6 * i];
      const double* d = &a.deps[6 * i];
      double* s = &a.stress[6 * i];
      double* h = &a.hist[nsv * i];
      // Receives extra outputs that are not kept; declared per point so that threads do not share
      // it.
      double out[4] = {};
      // The choice is the same for the whole run, so the branch is well predicted, but its small
      // cost is part of the reported time.
      switch (model) {
        case RateMetal::kZa:
          mat_za_point(e, d, s, h, r.data(), a.counter[i], kDt, none, NoDamage{});
          break;
        case RateMetal::kViscoPlastic:
          mat_visco_plastic_point(e, d, s, a.counter[i], h, r.data(), out[3], out[0], out[2], kDt,
                                  none, NoDamage{});
          break;
        case RateMetal::kJcField:
          mat_jc_field_point(e, d, s, a.counter[i], h, r.data(), kDt);
          break;
        default:
          mat_creep_point(e, d, s, h, r.data(), out[0], out[1], kDt, none, NoDamage{});
          break;
      }
    }
    benchmark::ClobberMemory();
  }
  report(state);
}

void BM_ZaElastic(benchmark::State& state) {
  run_rate_metal(state, RateMetal::kZa, false);
}
void BM_ZaPlastic(benchmark::State& state) {
  run_rate_metal(state, RateMetal::kZa, true);
}
void BM_ViscoPlasticElastic(benchmark::State& state) {
  run_rate_metal(state, RateMetal::kViscoPlastic, false);
}
void BM_ViscoPlasticPlastic(benchmark::State& state) {
  run_rate_metal(state, RateMetal::kViscoPlastic, true);
}
void BM_CreepElastic(benchmark::State& state) {
  run_rate_metal(state, RateMetal::kCreep, false);
}
void BM_CreepPlastic(benchmark::State& state) {
  run_rate_metal(state, RateMetal::kCreep, true);
}
// Uses the elastic stress level, so it differs from BM_CreepElastic only in the fifth constant,
// and the gap between the two is the cost of creep itself.
void BM_CreepCreeping(benchmark::State& state) {
  run_rate_metal(state, RateMetal::kCreeping, false);
}
void BM_JcFieldElastic(benchmark::State& state) {
  run_rate_metal(state, RateMetal::kJcField, false);
}
void BM_JcFieldPlastic(benchmark::State& state) {
  run_rate_metal(state, RateMetal::kJcField, true);
}

BENCHMARK(BM_ZaElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZaPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViscoPlasticElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViscoPlasticPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreepElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreepPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreepCreeping)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JcFieldElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JcFieldPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_HssElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HssPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FormingElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FormingPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FormingRElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FormingRPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TripElastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TripPlastic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
