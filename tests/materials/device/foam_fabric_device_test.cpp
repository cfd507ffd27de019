// The foam, fabric and cable bodies launched as kernels on the host device
// give the CPU loop's results bit for bit, on points spread over their
// branches: crushed and capped foams, damaged and broken fibres, failed
// cables, viscous stresses with and without relaxation.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "materials/foam_fabric_support.h"
#include "materials/kernels/foam_fabric_kernels.h"
#include "materials/models/mat_cable.h"
#include "materials/models/mat_fabric.h"
#include "materials/models/mat_fabric_isotropic.h"
#include "materials/models/mat_foam.h"
#include "materials/models/mat_viscous_foam.h"

namespace {

constexpr int kPoints = 2000;
constexpr double kDt = 2e-6;

// The record as the CPU loop sees it: a pointer the compiler cannot trace
// back to its constants, so that it cannot fold a math function of them at
// compile time (correctly rounded) where the kernel calls the library.
inline const double* opaque(const Record& r) {
  const double* p = r.data();
  // The empty assembly emits no instruction, but "+r" declares the pointer both read and written,
  // so the compiler must treat its value afterwards as unknown. This is GCC and Clang syntax.
  asm volatile("" : "+r"(p));
  return p;
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  // Bytes are compared instead of values, so even a differing sign of zero fails, and no tolerance
  // hides a small drift between the two sides.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Random point states: total strains and increments, stretch tensors with
// principal stretches between lo and hi.
struct Points {
  std::vector<double> strain, deps, u, stress, volume, size;
  std::vector<int32_t> counter;
  // lo must be positive because the logarithm of each drawn stretch is taken. Stress and counters
  // start at zero, and volume and size are the same at every point.
  Points(double lo, double hi, unsigned seed)
      : strain(6 * kPoints),
        deps(6 * kPoints),
        u(6 * kPoints),
        stress(6 * kPoints, 0.0),
        volume(kPoints, 1e-9),
        size(kPoints, 0.01),
        counter(kPoints, 0) {
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<> unit(-1.0, 1.0), stretch(lo, hi);
    for (int i = 0; i < kPoints; ++i) {
      for (int k = 0; k < 6; ++k) deps[6 * i + k] = 2e-4 * unit(engine);
      for (int k = 0; k < 3; ++k) {
        u[6 * i + k] = stretch(engine);
        // Normal strains are the logarithms of the diagonal stretches, so a stretch of 0.6 gives
        // about -0.511. Shear strains below are twice the off-diagonal entry, at most 0.06 in
        // size.
        strain[6 * i + k] = std::log(u[6 * i + k]);
      }
      for (int k = 3; k < 6; ++k) {
        u[6 * i + k] = 0.03 * unit(engine);
        strain[6 * i + k] = 2.0 * u[6 * i + k];
      }
    }
  }
};

class FoamFabricDevice : public HostDeviceTest {};

TEST_F(FoamFabricDevice, FoamMatchesCpu) {
  CurveTable curves;
  Record r = elastic_constants(100.0, 1e6, 0.25);
  // The slot keeps the number that add returns. Every curve must be added before curves.val and
  // curves.idat are copied into the device arrays, or the kernel would not see it.
  r[foam_slot::kCurve] = curves.add({{0.0, 1e4}, {0.3, 2e4}, {0.9, 1e5}});
  r[foam_slot::kTensileCutoff] = 3e3;
  r[foam_slot::kDamping] = 0.3;
  Points p(0.6, 1.05, 21);
  std::mt19937_64 engine(31);
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  // The starting stresses reach 3e4 either way, ten times the tensile cut-off of 3e3, so points
  // begin on both sides of it.
  for (double& s : p.stress) s = 3e4 * unit(engine);
  std::vector<double> hist(foam_hist::kCount * kPoints, 0.0);
  // The history is initialised before it is copied to the device, so both sides start from the
  // same values. Point i owns the kCount entries from kCount * i on.
  for (int i = 0; i < kPoints; ++i) init_mat_foam_point(hist.data() + foam_hist::kCount * i);
  DeviceArray<double> d_strain(p.strain), d_deps(p.deps), d_stress(p.stress), d_size(p.size),
      d_hist(hist), d_rec(std::vector<double>(r.begin(), r.end())), d_val(curves.val);
  DeviceArray<int32_t> d_idat(curves.idat), d_counter(p.counter);
  // Strains and increments stay the same in each step, while stress and history carry over. The
  // two sides advance on separate arrays, so one comparison after the last step is enough: a
  // difference in an early step feeds into the later ones.
  for (int step = 0; step < 3; ++step) {
    for (int i = 0; i < kPoints; ++i)
      mat_foam_point(p.strain.data() + 6 * i, p.deps.data() + 6 * i, p.stress.data() + 6 * i,
                     p.size[i], hist.data() + foam_hist::kCount * i, opaque(r), p.counter[i], kDt,
                     curves.hook(), NoDamage{});
    foam_fabric_kernels::launch_mat_foam(kPoints, d_strain.get(), d_deps.get(), d_stress.get(),
                                         d_size.get(), d_hist.get(), d_rec.get(), d_counter.get(),
                                         d_idat.get(), d_val.get(), kDt);
  }
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), p.stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  // Each comparison adds 0 or 1. Requiring more than 200 crushed points but fewer than 2000 keeps
  // the test from passing with only one branch exercised.
  int crushed = 0;
  for (int i = 0; i < kPoints; ++i)
    crushed += hist[foam_hist::kCount * i + foam_hist::kPlasticStrain] > 0.0;
  EXPECT_GT(crushed, kPoints / 10);
  EXPECT_LT(crushed, kPoints);
}

TEST_F(FoamFabricDevice, ViscousFoamMatchesCpu) {
  CurveTable curves;
  Record r = elastic_constants(50.0, 1e6, 0.2);
  r[viscous_foam_slot::kEta] = 0.8;
  r[viscous_foam_slot::kLoadCurve] = curves.add({{0.0, 0.0}, {0.02, 1e4}, {0.6, 2e4}, {0.9, 2e5}});
  r[viscous_foam_slot::kRateCurve] = curves.add({{0.0, 0.0}, {100.0, 1e3}, {1e4, 2e3}});
  r[viscous_foam_slot::kRelaxation] = 1e-5;
  r[viscous_foam_slot::kTensileCap] = 2e3;
  r[viscous_foam_slot::kDamageRange] = 0.0;
  r[viscous_foam_slot::kGamma] = 2.0;
  r[viscous_foam_slot::kMatrixShear] = 1e5;
  r[viscous_foam_slot::kMatrixYield] = 500.0;
  // This call gets the finished record in writable form, so it comes after the slots and curves
  // are set and before the record is copied for the device.
  init_mat_viscous_foam_cmat(r.data(), curves.hook());
  Points p(0.55, 1.15, 22);
  constexpr int nsv = viscous_foam_hist::kCount;
  // bfac holds one value per point. It starts at zero on both sides, goes through all three steps
  // and is compared at the end like the history.
  std::vector<double> hist(nsv * kPoints, 0.0), bfac(kPoints, 0.0);
  for (int i = 0; i < kPoints; ++i) {
    // These only receive what the initialisation hands back; the test does not use them.
    double a, b, c;
    init_mat_viscous_foam_point(r.data(), hist.data() + nsv * i, 5.0, a, b, c);
    // Set after the initialisation, which is handed the same history. The values take seven levels
    // from 0.3 to 1.0: i % 7 == 3 gives 0.3 + 0.7 * 3 / 6 = 0.65.
    hist[nsv * i + viscous_foam_hist::kJmin] = 0.3 + 0.7 * (i % 7) / 6.0;
  }
  DeviceArray<double> d_deps(p.deps), d_u(p.u), d_stress(p.stress), d_hist(hist),
      d_rec(std::vector<double>(r.begin(), r.end())), d_volume(p.volume), d_bfac(bfac),
      d_val(curves.val);
  DeviceArray<int32_t> d_idat(curves.idat);
  for (int step = 0; step < 3; ++step) {
    for (int i = 0; i < kPoints; ++i)
      mat_viscous_foam_point(p.deps.data() + 6 * i, p.u.data() + 6 * i, p.stress.data() + 6 * i,
                             hist.data() + nsv * i, opaque(r), p.volume[i], bfac[i], kDt,
                             curves.hook());
    foam_fabric_kernels::launch_mat_viscous_foam(kPoints, d_deps.get(), d_u.get(), d_stress.get(),
                                                 d_hist.get(), d_rec.get(), d_volume.get(),
                                                 d_bfac.get(), d_idat.get(), d_val.get(), kDt);
  }
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), p.stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  EXPECT_TRUE(same_bits(d_bfac.read(), bfac));
  // At least one point must have taken damage, or the damage branch would have gone uncompared.
  int damaged = 0;
  for (int i = 0; i < kPoints; ++i) damaged += hist[nsv * i + viscous_foam_hist::kDamage] > 0.0;
  EXPECT_GT(damaged, 0);
}

TEST_F(FoamFabricDevice, FabricMatchesCpu) {
  Record r = elastic_constants(1200.0, 1e7, 0.3);
  namespace s = fabric_slot;
  r[s::kFibreModulus] = 1e9;
  // The three limits rise in order: 0.02, 0.05, 0.08. The stretches of 0.95 to 1.1 drawn below
  // give normal strains from about -0.051 to 0.095, which reach past all of them.
  r[s::kToeEnd] = 0.02;
  r[s::kDamageOnset] = 0.05;
  r[s::kFailure] = 0.08;
  r[s::kErosion] = 0.06;
  r[s::kYield] = 2e4;
  r[s::kCompaction] = 1e8;
  r[s::kCompactionExponent] = 2.0;
  r[s::kAngles + 1] = 1.0;
  r[s::kAngles + 2] = 2.0;
  r[s::kFractions + 0] = 0.2;
  r[s::kFractions + 2] = 0.3;
  r[s::kViscosity] = 1.0;
  r[s::kXi] = 0.2;
  r[s::kRateExponent] = 0.1;
  r[s::kCriticalWork] = 1e2;
  r[s::kCompressionFailure] = 0.1;
  // The record is complete at this point and may be written by the call, so the device copy is
  // made only afterwards.
  init_mat_fabric_cmat(r.data());
  Points p(0.95, 1.1, 23);
  constexpr int nsv = fabric_hist::kCount;
  std::vector<double> hist(nsv * kPoints, 0.0);
  for (int i = 0; i < kPoints; ++i) {
    double a, b, c;
    init_mat_fabric_point(r.data(), hist.data() + nsv * i, a, b, c);
  }
  DeviceArray<double> d_strain(p.strain), d_deps(p.deps), d_stress(p.stress), d_hist(hist),
      d_rec(std::vector<double>(r.begin(), r.end())), d_volume(p.volume), d_u(p.u);
  DeviceArray<int32_t> d_counter(p.counter);
  for (int step = 0; step < 3; ++step) {
    // Time starts at zero in the first step, then 2e-6 and 4e-6. Both sides get the same computed
    // value, as a separately rounded time could already change the bits.
    const double t = step * kDt;
    for (int i = 0; i < kPoints; ++i)
      mat_fabric_point(p.strain.data() + 6 * i, p.deps.data() + 6 * i, p.stress.data() + 6 * i,
                       hist.data() + nsv * i, p.volume[i], opaque(r), p.u.data() + 6 * i,
                       p.counter[i], kDt, t, 0.0);
    foam_fabric_kernels::launch_mat_fabric(kPoints, d_strain.get(), d_deps.get(), d_stress.get(),
                                           d_hist.get(), d_volume.get(), d_rec.get(), d_u.get(),
                                           d_counter.get(), kDt, t, 0.0);
  }
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), p.stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  // The counters are compared too, as the CPU call updates them in place and a point failing on
  // one side only must not go unnoticed.
  EXPECT_TRUE(same_bits(d_counter.read(), p.counter));
  int broken = 0, failed = 0;
  for (int i = 0; i < kPoints; ++i) {
    // The exact comparison with 1.0 counts only fibres damaged completely; partly damaged ones
    // stay below it.
    broken += hist[nsv * i + fabric_hist::kFibreDamage] == 1.0;
    failed += p.counter[i] > 0;
  }
  EXPECT_GT(broken, 0);
  EXPECT_GT(failed, 0);
}

TEST_F(FoamFabricDevice, IsotropicFabricMatchesCpu) {
  Record r = elastic_constants(1000.0, 1e7, 0.3);
  r[fabric_iso_slot::kXi] = 0.2;
  r[fabric_iso_slot::kTensionLocking] = 0.05;
  r[fabric_iso_slot::kCompressionLocking] = 0.03;
  r[fabric_iso_slot::kViscosity] = 10.0;
  r[fabric_iso_slot::kRelaxationTime] = 1e-5;
  // No further slot is set after this call, and the copy in d_rec is taken from the record as the
  // call leaves it.
  init_mat_fabric_isotropic_cmat(r.data());
  // These stretches give normal strains from about -0.163 to 0.140, well beyond the locking values
  // of 0.03 in compression and 0.05 in tension.
  Points p(0.85, 1.15, 24);
  constexpr int nsv = fabric_iso_hist::kCount;
  // The history has no initialisation per point in this test: both sides start from zeros.
  std::vector<double> hist(nsv * kPoints, 0.0), bfac(kPoints, 0.0);
  DeviceArray<double> d_deps(p.deps), d_stress(p.stress), d_hist(hist),
      d_rec(std::vector<double>(r.begin(), r.end())), d_u(p.u), d_volume(p.volume), d_bfac(bfac);
  for (int step = 0; step < 3; ++step) {
    const double t = step * kDt;
    for (int i = 0; i < kPoints; ++i)
      mat_fabric_isotropic_point(p.deps.data() + 6 * i, p.stress.data() + 6 * i,
                                 hist.data() + nsv * i, opaque(r), p.u.data() + 6 * i, p.volume[i],
                                 bfac[i], kDt, t);
    foam_fabric_kernels::launch_mat_fabric_isotropic(kPoints, d_deps.get(), d_stress.get(),
                                                     d_hist.get(), d_rec.get(), d_u.get(),
                                                     d_volume.get(), d_bfac.get(), kDt, t);
  }
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), p.stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  EXPECT_TRUE(same_bits(d_bfac.read(), bfac));
}

TEST_F(FoamFabricDevice, CableMatchesCpu) {
  Record r = elastic_constants(1000.0, 1e6, 0.3);
  r[cable_slot::kFibreModulus] = 1e9;
  r[cable_slot::kQuadratic] = 5e9;
  r[cable_slot::kTangent] = 2e9;
  r[cable_slot::kFailureStrain] = 0.25;
  r[cable_slot::kLargestStress] = 3e8;
  init_mat_cable_cmat(r.data());
  // The normal strains run from about -0.223 to 0.300. The failure strain of 0.25 corresponds to a
  // stretch of about 1.284, so it lies inside the range and not at its edge.
  Points p(0.8, 1.35, 25);
  constexpr int nsv = cable_hist::kCount;
  // The two arrays beside the history hold one value per point, start at zero and are carried from
  // step to step on each side.
  std::vector<double> hist(nsv * kPoints, 0.0), gmax(kPoints, 0.0), kmax(kPoints, 0.0);
  DeviceArray<double> d_strain(p.strain), d_u(p.u), d_stress(p.stress), d_hist(hist),
      d_rec(std::vector<double>(r.begin(), r.end())), d_gmax(gmax), d_kmax(kmax);
  DeviceArray<int32_t> d_counter(p.counter);
  // The cable call takes neither a time nor a step size. Since the strains repeat, only stress,
  // history, counters and the two maxima can make one step differ from the last.
  for (int step = 0; step < 3; ++step) {
    for (int i = 0; i < kPoints; ++i)
      mat_cable_point(p.strain.data() + 6 * i, p.u.data() + 6 * i, p.stress.data() + 6 * i,
                      p.counter[i], hist.data() + nsv * i, opaque(r), gmax[i], kmax[i]);
    foam_fabric_kernels::launch_mat_cable(kPoints, d_strain.get(), d_u.get(), d_stress.get(),
                                          d_counter.get(), d_hist.get(), d_rec.get(), d_gmax.get(),
                                          d_kmax.get());
  }
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), p.stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  EXPECT_TRUE(same_bits(d_counter.read(), p.counter));
  EXPECT_TRUE(same_bits(d_gmax.read(), gmax));
  EXPECT_TRUE(same_bits(d_kmax.read(), kmax));
  // Some points must fail and some survive, so that the loaded and the failed branch are both
  // compared.
  int failed = 0;
  for (int i = 0; i < kPoints; ++i) failed += p.counter[i] > 0;
  EXPECT_GT(failed, 0);
  EXPECT_LT(failed, kPoints);
}

}  // namespace
