// The concrete bodies launched as kernels on the host device give the CPU
// routines' results bit for bit, on points in every branch: the 2021
// concrete elastic, on its shear surface with bulking and overstress, on its
// cap with associated flow, damaged and with viscous stress; HJC elastic,
// crushing, dense on its curve, in tension, capped and eroding; MHJC
// elastic, crushing and returning with its rate term.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "materials/material_test_support.h"
#include "materials/kernels/concrete_kernels.h"
#include "materials/cards/material_derivations.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_concrete_2021.h"
#include "materials/models/mat_jhc_concrete.h"
#include "materials/models/mat_mhjc_concrete.h"

namespace {

// Steps three concrete models on the host and as launched kernels from the same seeded points,
// then compares stress, history and the remaining state byte by byte. Each test fills a card,
// derives what the model needs, seeds the history so that points start in different stages, and
// only then builds the device arrays. Strains and increments stay the same over the three steps,
// so the changes come from the state that is carried along. Counts of the points that flowed or
// failed guard against a comparison in which little happened.
constexpr int kPoints = 2000;
constexpr double kDt = 1e-6;

// Works on the raw bytes, so even a last-digit rounding difference or a changed sign of zero fails
// the test.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Copies the record, so derived entries must be in place before this is called.
std::vector<double> as_vector(const Record& r) {
  return std::vector<double>(r.begin(), r.end());
}

// Random total strains and increments, compressive on average by `squeeze`.
struct Points {
  std::vector<double> strain, deps;
  Points(std::mt19937_64& engine, double size, double step, double squeeze)
      : strain(6 * kPoints), deps(6 * kPoints) {
    std::uniform_real_distribution<> unit(-1.0, 1.0);
    for (int i = 0; i < kPoints; ++i)
      for (int k = 0; k < 6; ++k) {
        // Compression is negative, and the squeeze applies to the three normal components only.
        // With size 0.06 and squeeze 0.05 they run from -0.11 to 0.01, while the shear components
        // run from -0.06 to 0.06.
        strain[6 * i + k] = size * unit(engine) - (k < 3 ? squeeze : 0.0);
        // Normal increments are shifted by a fifth of the step: for 4e-4 they run from -4.8e-4 to
        // 3.2e-4, so most points are compressed further but some unload.
        deps[6 * i + k] = step * unit(engine) - (k < 3 ? 0.2 * step : 0.0);
      }
  }
};

class ConcreteDevice : public HostDeviceTest {};

TEST_F(ConcreteDevice, Concrete2021MatchesCpuBitForBit) {
  using namespace concrete21_slot;
  namespace h = concrete21_hist;
  Record r{};
  r[mat_slot::kDensity] = 2400.0, r[mat_slot::kShearModulus] = 12e9;
  r[mat_slot::kYoungsModulus] = 29e9;
  r[kK0] = 14e9, r[kKL] = 25e9, r[kP0] = 40e6, r[kPL] = 200e6, r[kEpsL] = 0.02, r[kN] = 2.0;
  r[kFt] = 3e6, r[kFc] = 40e6, r[kSmax] = 0.0, r[kEccentricity] = 0.6, r[kXi] = 0.0;
  r[kBulking] = 0.5, r[kRateR] = 2e6, r[kRateS] = 0.3, r[kCdev] = 1e5, r[kCvol] = 1e5;
  r[kViscousExponent] = 0.5, r[kXiYm] = 0.4, r[kEpsUt] = 1e-4, r[kEpsUc] = 2e-3;
  r[kGt] = 100.0, r[kGc] = 1e4, r[kEpsFc] = 0.01, r[kAssociated] = 1.0;
  // Fills in the derived entries of the record and must return 0. It precedes both the host loop
  // and as_vector(r), so the two sides read the same constants.
  ASSERT_EQ(derive_concrete_2021(r.data(), 1.0), 0);
  std::mt19937_64 engine(60);
  std::uniform_real_distribution<> u01(0.0, 1.0);
  Points pts(engine, 0.01, 4e-4, 0.004);
  std::vector<double> stress(6 * kPoints, 0.0), hist(h::kCount * kPoints, 0.0),
      bulk(kPoints, 0.0), bfac(kPoints, 1.0);
  // The remainders 3, 7 and 11 share no factor, so the special starts also occur in combination.
  // Every eleventh point begins at a compaction of 0.02, equal to kEpsL, and the others stay below
  // 0.01. Where a fixed value is chosen no number is drawn, so changing a remainder shifts all
  // later draws.
  for (int i = 0; i < kPoints; ++i) {
    double* q = hist.data() + h::kCount * i;
    q[h::kLength] = 0.01;
    q[h::kHardening] = i % 3 == 0 ? 1.0 : u01(engine);
    q[h::kTensileDamage] = i % 7 == 0 ? 0.98 : 0.0;
    q[h::kCompressiveDamage] = 0.5 * u01(engine);
    q[h::kCompaction] = i % 11 == 0 ? 0.02 : 0.01 * u01(engine);
  }
  DeviceArray<double> d_strain(pts.strain), d_deps(pts.deps), d_stress(stress), d_hist(hist),
      d_bulk(bulk), d_bfac(bfac), d_rec(as_vector(r));
  for (int step = 0; step < 3; ++step) {
    // Both sides are given the same double: 0, 1e-6 and then 2e-6.
    const double time = step * kDt;
    for (int i = 0; i < kPoints; ++i)
      mat_concrete_2021_point(pts.strain.data() + 6 * i, pts.deps.data() + 6 * i,
                              stress.data() + 6 * i, hist.data() + h::kCount * i, r.data(),
                              bulk[i], bfac[i], kDt, time, 0.0);
    concrete_kernels::launch_mat_concrete_2021(kPoints, d_strain.get(), d_deps.get(),
                                               d_stress.get(), d_hist.get(), d_rec.get(),
                                               d_bulk.get(), d_bfac.get(), kDt, time, 0.0);
  }
  // One wait after the loop is enough here, as no device array is rebuilt or destroyed between
  // launches. It must come before the results are read back.
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  EXPECT_TRUE(same_bits(d_bulk.read(), bulk));
  EXPECT_TRUE(same_bits(d_bfac.read(), bfac));
  // Plastic strain and viscous stress start at zero, so their counts show what the steps did. More
  // than 200 of the 2000 points are required, not just one.
  int shear = 0, capped = 0, viscous = 0;
  for (int i = 0; i < kPoints; ++i) {
    const double* q = hist.data() + h::kCount * i;
    shear += q[h::kPlasticStrain] > 0.0;
    capped += q[h::kCompaction] > 0.0;
    viscous += q[h::kViscousStress] != 0.0;
  }
  EXPECT_GT(shear, kPoints / 10);
  EXPECT_GT(capped, kPoints / 10);
  EXPECT_GT(viscous, kPoints / 10);
}

TEST_F(ConcreteDevice, HjcConcreteMatchesCpuBitForBit) {
  using namespace hjc_slot;
  namespace h = hjc_hist;
  Record r{};
  r[mat_slot::kShearModulus] = 14.86e9;
  r[kA] = 0.79, r[kB] = 1.6, r[kN] = 0.61, r[kC] = 0.007, r[kFc] = 48e6, r[kT] = 4e6;
  r[kEps0] = 1.0, r[kEfmin] = 0.01, r[kSfmax] = 2.0, r[kPc] = 16e6, r[kUc] = 0.001;
  r[kPl] = 800e6, r[kUl] = 0.08, r[kD1] = 0.04, r[kD2] = 1.0, r[kK1] = 40e9;
  r[kErode] = 1.0, r[kCurve] = 1.0, r[kCurveLock] = 0.1;
  // The slope is set by hand from the card: (800e6 - 16e6) / (0.08 - 0.001) is about 9.92e9.
  r[kCompactionSlope] = (r[kPl] - r[kPc]) / (r[kUl] - r[kUc]);
  std::vector<int32_t> idat(10, 0);
  // The curve uses pairs 1 to 5 of val. Its fourth pair gives 800e6 at 0.1, matching kPl and
  // kCurveLock, and the last pair extends it beyond that point.
  idat[1] = 1, idat[2] = 5, idat[3] = 1;
  const std::vector<double> val{0.0, 0.0, 0.01, 20e6, 0.05, 100e6, 0.1, 800e6, 0.2, 3000e6};
  const TabulatedCurves curves{idat.data(), val.data()};
  std::mt19937_64 engine(21);
  std::uniform_real_distribution<> u01(0.0, 1.0);
  Points pts(engine, 0.06, 2e-3, 0.05);
  std::vector<double> stress(6 * kPoints, 0.0), hist(h::kCount * kPoints, 0.0), bulk(kPoints, 0.0);
  std::vector<int32_t> fail(kPoints, 0);
  for (int i = 0; i < kPoints; ++i) {
    double* q = hist.data() + h::kCount * i;
    // Every fifth point starts at 0.08, which equals kUl, and the others start below 0.03, so the
    // run covers points at the dense end and points still crushing.
    q[h::kVolumetricPlastic] = i % 5 == 0 ? 0.08 : 0.03 * u01(engine);
    // Every ninth point starts almost fully damaged at 0.995; the others start below 0.3.
    q[h::kDamage] = i % 9 == 0 ? 0.995 : 0.3 * u01(engine);
  }
  DeviceArray<double> d_strain(pts.strain), d_deps(pts.deps), d_stress(stress), d_hist(hist),
      d_bulk(bulk), d_rec(as_vector(r)), d_val(val);
  DeviceArray<int32_t> d_fail(fail), d_idat(idat);
  for (int step = 0; step < 3; ++step) {
    for (int i = 0; i < kPoints; ++i)
      mat_jhc_concrete_point(pts.strain.data() + 6 * i, pts.deps.data() + 6 * i,
                             stress.data() + 6 * i, fail[i], hist.data() + h::kCount * i, r.data(),
                             bulk[i], kDt, curves);
    concrete_kernels::launch_mat_jhc_concrete(kPoints, d_strain.get(), d_deps.get(),
                                              d_stress.get(), d_fail.get(), d_hist.get(),
                                              d_rec.get(), d_bulk.get(), kDt, d_idat.get(),
                                              d_val.get());
  }
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  EXPECT_TRUE(same_bits(d_bulk.read(), bulk));
  EXPECT_TRUE(same_bits(d_fail.read(), fail));
  // Erosion is switched on in the card, so some points must fail, but not all of them, or the
  // intact branch would go unseen.
  int failed = 0, plastic = 0;
  for (int i = 0; i < kPoints; ++i) {
    failed += fail[i] > 0;
    plastic += hist[h::kCount * i + h::kPlasticStrain] > 0.0;
  }
  EXPECT_GT(failed, 0);
  EXPECT_LT(failed, kPoints);
  EXPECT_GT(plastic, kPoints / 10);
}

TEST_F(ConcreteDevice, MhjcConcreteMatchesCpuBitForBit) {
  using namespace mhjc_slot;
  namespace h = mhjc_hist;
  Record r{};
  r[mat_slot::kShearModulus] = 12e9;
  r[kB] = 2.5, r[kN] = 0.8, r[kC] = 0.02, r[kSmax] = 10.0, r[kFc] = 40e6, r[kFt] = 4e6;
  r[kEdot0] = 1.0, r[kE0] = 0.6, r[kAlpha] = 0.04, r[kBeta] = 1.0, r[kEpsfMin] = 0.01;
  r[kPc] = 16e6, r[kMuC] = 0.001, r[kPl] = 800e6, r[kMuL] = 0.1, r[kK1] = 85e9;
  r[kK2] = -171e9, r[kK3] = 208e9;
  // Here the same formula gives (800e6 - 16e6) / (0.1 - 0.001), about 7.92e9.
  r[kCompactionSlope] = (r[kPl] - r[kPc]) / (r[kMuL] - r[kMuC]);
  std::mt19937_64 engine(59);
  std::uniform_real_distribution<> u01(0.0, 1.0);
  Points pts(engine, 0.02, 1e-3, 0.01);
  std::vector<double> stress(6 * kPoints, 0.0), hist(h::kCount * kPoints, 0.0), bulk(kPoints, 0.0);
  for (int i = 0; i < kPoints; ++i) {
    double* q = hist.data() + h::kCount * i;
    // Every sixth point starts at 0.1, equal to kMuL, and the rest start below 0.05, about half of
    // that range.
    q[h::kVolumetricPlastic] = i % 6 == 0 ? 0.1 : 0.05 * u01(engine);
    q[h::kDeviatoricDamage] = 0.5 * u01(engine);
  }
  DeviceArray<double> d_strain(pts.strain), d_deps(pts.deps), d_stress(stress), d_hist(hist),
      d_bulk(bulk), d_rec(as_vector(r));
  for (int step = 0; step < 3; ++step) {
    for (int i = 0; i < kPoints; ++i)
      mat_mhjc_concrete_point(pts.strain.data() + 6 * i, pts.deps.data() + 6 * i,
                              stress.data() + 6 * i, hist.data() + h::kCount * i, r.data(),
                              bulk[i], kDt);
    concrete_kernels::launch_mat_mhjc_concrete(kPoints, d_strain.get(), d_deps.get(),
                                               d_stress.get(), d_hist.get(), d_rec.get(),
                                               d_bulk.get(), kDt);
  }
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));
  EXPECT_TRUE(same_bits(d_bulk.read(), bulk));
  // This model has no fail flag to compare, so plastic strain, zero at the start, is the sign that
  // points left the elastic range.
  int plastic = 0;
  for (int i = 0; i < kPoints; ++i) plastic += hist[h::kCount * i + h::kPlasticStrain] > 0.0;
  EXPECT_GT(plastic, kPoints / 10);
}

}  // namespace
