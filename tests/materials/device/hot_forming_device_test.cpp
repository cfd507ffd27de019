// The HOT_FORMING, HOT_FORMING_LEGACY and OSTREL bodies launched as kernels
// on the host device give the CPU routines' results bit for bit (tabulated
// curves), on points in their elastic and plastic branches.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "materials/material_test_support.h"
#include "materials/kernels/hot_forming_kernels.h"
#include "materials/models/mat_hot_forming.h"
#include "materials/models/mat_hot_forming_legacy.h"
#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_ostrel.h"

namespace {

constexpr int kPoints = 2000;
// The two step sizes differ, so a launch that mixed them up would not pass for a correct one. Only
// the legacy model takes the previous step.
constexpr double kDt = 3e-7, kDtPrevious = 2e-7;

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Record 1 a constant Burgers vector, record 2 Young's modulus against T.
const std::vector<int32_t> kIdat = {0, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 3, 4, 1, 0, 0, 0, 0, 0, 0};
// Two curves of two pairs each, abscissa first. The first holds 2.86e-10 at both ends; the second
// falls from 2.1e11 at 0 to 0.6e11 at 1500.
const std::vector<double> kVal = {0.0, 2.86e-10, 2000.0, 2.86e-10, 0.0, 2.1e11, 1500.0, 0.6e11};

// One model's part of the test: its record, history length and the calls that differ between
// models. The shared procedure in check does the rest. A case that leaves stress_size unset starts
// from zero stress.
struct HotCase {
  Record r;
  int nsv;
  std::function<void(double*)> start;  // hist of one point
  std::function<void(const double*, const double*, double*, double*, int32_t&)> cpu;
  std::function<void(int, const hot_forming_kernels::PointArrays&, const double*, const int32_t*,
                     const double*)>
      launch;
  double stress_size;
  // The slot must be zero or negative at points that stay elastic, because check demands that some
  // points do not count as plastic.
  int plastic_slot = 0;  // history slot that is positive after a plastic step
};

class HotFormingDevice : public HostDeviceTest {
 protected:
  // Builds the same random points for every model, runs three steps through c.cpu and c.launch on
  // separate arrays, then compares stress, history and counters. All fields of the case must be
  // set before the call.
  void check(const HotCase& c) {
    std::mt19937_64 engine(17);
    std::uniform_real_distribution<> unit(-1.0, 1.0), u01(0.0, 1.0);
    std::vector<double> strain(6 * kPoints), deps(6 * kPoints), stress(6 * kPoints, 0.0),
        hist(c.nsv * kPoints, 0.0);
    std::vector<int32_t> counter(kPoints, 0);
    for (int i = 0; i < kPoints; ++i) {
      for (int k = 0; k < 6; ++k) {
        strain[6 * i + k] = 0.01 * unit(engine);
        deps[6 * i + k] = 4e-4 * unit(engine);
      }
      c.start(hist.data() + c.nsv * i);
      // A single factor per point scales its whole stress, which spreads the points between nearly
      // stress-free and the full c.stress_size.
      const double size = u01(engine);
      for (int k = 0; k < 6; ++k) stress[6 * i + k] = c.stress_size * size * unit(engine);
    }
    // The device copies are taken after c.start and the stress draw, and before the first CPU step
    // changes anything.
    DeviceArray<double> d_strain(strain), d_deps(deps), d_stress(stress), d_hist(hist),
        d_rec(std::vector<double>(c.r.begin(), c.r.end())), d_val(kVal);
    DeviceArray<int32_t> d_idat(kIdat), d_counter(counter);
    const hot_forming_kernels::PointArrays a{d_strain.get(), d_deps.get(), d_stress.get(),
                                             d_hist.get(), d_counter.get()};
    for (int step = 0; step < 3; ++step) {
      for (int i = 0; i < kPoints; ++i)
        c.cpu(strain.data() + 6 * i, deps.data() + 6 * i, stress.data() + 6 * i,
              hist.data() + c.nsv * i, counter[i]);
      c.launch(kPoints, a, d_rec.get(), d_idat.get(), d_val.get());
    }
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_TRUE(same_bits(d_stress.read(), stress));
    EXPECT_TRUE(same_bits(d_hist.read(), hist));
    EXPECT_TRUE(same_bits(d_counter.read(), counter));
    int plastic = 0;
    // The bounds that follow require more than 200 plastic points and at least one that is not, so
    // both branches are compared. New parameters must keep a case inside them.
    for (int i = 0; i < kPoints; ++i) plastic += hist[c.nsv * i + c.plastic_slot] > 0.0;
    EXPECT_GT(plastic, kPoints / 10);
    EXPECT_LT(plastic, kPoints);
  }
  // The hook keeps pointers into the file-level vectors, which outlive every test. The cases'
  // lambdas reach it through the fixture, so they must not be called after the test has ended.
  const CpuCurves curves{kIdat.data(), kVal.data()};
};

// Density comes third here but first in elastic_constants. All are doubles, so a wrong order would
// compile without a warning.
Record thermal(double e, double nu, double rho, double t) {
  Record r = elastic_constants(rho, e, nu);
  r[mat_slot::kHeatCapacity] = 600.0;
  r[mat_slot::kPlasticWorkConversion] = 0.9;
  r[mat_slot::kReferenceTemperature] = t;
  return r;
}

TEST_F(HotFormingDevice, HotFormingMatchesCpuBitForBit) {
  using namespace hot_forming_slot;
  HotCase c{thermal(1.2e11, 0.3, 7800.0, 1200.0), hot_forming_hist::kCount};
  // A reference, not a copy: the slots set below land in the case's own record, which the lambdas
  // also read when check calls them.
  Record& r = c.r;
  const double v[] = {2e6, 20e6, 5e6, 50e6, 10.0, 3e5, 0.1};
  // The seven values fill consecutive slots from kC01 on, so they depend on the slot order. An
  // entry inserted among those slots would shift the values behind it.
  for (int s = 0; s < 7; ++s) r[kC01 + s] = v[s];
  r[kTaylor] = 3.0, r[kAlpha] = 0.3, r[kU0] = 2e5, r[kV0] = 1e-4, r[kVD] = 1e12;
  r[kD1] = 1.0, r[kD2] = 1.0, r[kD3] = 0.5, r[kD4] = 1.0, r[kQrex] = 1e5;
  r[kE1] = 0.3, r[kE2] = 0.5, r[kLref] = 5e-5, r[kL0] = 5e-5, r[kLcap] = 1e-4, r[kLini] = 5e-5;
  // Record 2 of kIdat is the modulus curve; its range of 0 to 1500 contains the reference
  // temperature of 1200.
  r[kDeltaT] = 0.1, r[kGasConstant] = 8.3144598, r[kYoungCurve] = 2;
  c.stress_size = 300e6;
  c.plastic_slot = hot_forming_hist::kRate;  // creep adds plastic strain at every point
  c.start = [&](double* h) {
    double g = 0.0, k = 0.0;
    // Set before the initialisation, which is handed this history and so can see the value. g and
    // k only take up its results and are dropped.
    h[hot_forming_hist::kRecrystallised] = 0.3;
    init_mat_hot_forming_point(r.data(), h, g, k);
  };
  c.cpu = [&](const double* e, const double* d, double* s, double* h, int32_t& f) {
    mat_hot_forming_point(e, d, s, h, r.data(), f, kDt, curves, NoDamage{});
  };
  c.launch = [](int n, const hot_forming_kernels::PointArrays& a, const double* rec,
                const int32_t* idat, const double* val) {
    hot_forming_kernels::launch_mat_hot_forming(n, a, rec, idat, val, kDt);
  };
  check(c);
}

TEST_F(HotFormingDevice, LegacyMatchesCpuBitForBit) {
  using namespace hot_forming_legacy_slot;
  HotCase c{thermal(1.2e11, 0.3, 7800.0, 1200.0), hot_forming_legacy_hist::kCount};
  Record& r = c.r;
  const double v[] = {2e6, 20e6, 5e6, 50e6, 3e6, 30e6, 0.01, 0.29, 50.0, 1.5, 10.0, 3e5, 1.0, 1e-6};
  // Fourteen consecutive slots this time: v[0] goes to kC01 and v[13] to kC01 + 13.
  for (int s = 0; s < 14; ++s) r[kC01 + s] = v[s];
  r[kTaylor] = 3.0, r[kAlpha] = 0.3, r[kU0] = 2e5, r[kV0] = 1e-4, r[kVD] = 1e12;
  r[kCr1] = 1e3, r[kCr2] = 1e6, r[kGasConstant] = 8.3144598, r[kYoungCurve] = 2;
  c.stress_size = 300e6;
  // The rate is counted instead of the plastic strain because every point starts with a plastic
  // strain of 0.05. Counting that would make all 2000 points plastic and break the upper bound.
  c.plastic_slot = hot_forming_legacy_hist::kRate;
  c.start = [&](double* h) {
    double g = 0.0, k = 0.0;
    h[hot_forming_legacy_hist::kPlasticStrain] = 0.05;
    init_mat_hot_forming_legacy_point(r.data(), h, g, k);
  };
  c.cpu = [&](const double* e, const double* d, double* s, double* h, int32_t& f) {
    mat_hot_forming_legacy_point(e, d, s, h, r.data(), f, kDt, kDtPrevious, curves, NoDamage{});
  };
  c.launch = [](int n, const hot_forming_kernels::PointArrays& a, const double* rec,
                const int32_t* idat, const double* val) {
    hot_forming_kernels::launch_mat_hot_forming_legacy(n, a, rec, idat, val, kDt, kDtPrevious);
  };
  check(c);
}

TEST_F(HotFormingDevice, OstrelMatchesCpuBitForBit) {
  using namespace ostrel_slot;
  HotCase c{thermal(7e10, 0.33, 2700.0, 600.0), ostrel_hist::kCount};
  Record& r = c.r;
  const double v[] = {20e6, 0.3, 3.06, 1e-6, 0.01, 50e-6, 1.0,   1.0,   1e5,   10.0,
                      0.5,  1e-3, 1.0, 1e3,  1e-5, 1.4e5, 0.7e5, 0.5e5, 1.2e5, 1e12,
                      1e11, 1.0, 0.3, 1.0,  1e-10, 1e-2, 1.0,   1.5e5, 1e20,  1.0};
  // Thirty values, ten to a row, fill the slots from kSigma0 on. The value in row m and column n,
  // both counted from 0, belongs to slot kSigma0 + 10 * m + n.
  for (int s = 0; s < 30; ++s) r[kSigma0 + s] = v[s];
  // plastic_slot keeps its default here, so check counts history slot 0, which the start values
  // must not make positive at every point.
  c.stress_size = 100e6;
  c.start = [&](double* h) {
    init_mat_ostrel_point(r.data(), h);
    // Unlike in the two cases above, these values are set after the initialisation, so they
    // replace whatever it left in their slots.
    h[ostrel_hist::kFraction] = 0.2;
    h[ostrel_hist::kGrowingNuclei] = 1e12;
    h[ostrel_hist::kRhoAcc] = 1e14;
    h[ostrel_hist::kRhoI] = 5e13;
    h[ostrel_hist::kGrainRadius] = 5e-6;
  };
  c.cpu = [&](const double* e, const double* d, double* s, double* h, int32_t& f) {
    mat_ostrel_point(e, d, s, h, r.data(), f, kDt, curves, NoDamage{});
  };
  c.launch = [](int n, const hot_forming_kernels::PointArrays& a, const double* rec,
                const int32_t* idat, const double* val) {
    hot_forming_kernels::launch_mat_ostrel(n, a, rec, idat, val, kDt);
  };
  check(c);
}

}  // namespace
