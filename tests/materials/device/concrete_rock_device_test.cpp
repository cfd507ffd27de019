// The concrete bodies launched as kernels on the host device give the CPU
// results bit for bit over random states that reach the elastic, shear and
// cap branches: CONCRETE_2017 and 2018 (tension mode), MMC_OST with a
// failure-strain curve, MM_CONCRETE with its compaction and rate curves.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "materials/material_test_support.h"
#include "materials/kernels/concrete_rock_kernels.h"
#include "materials/cards/material_derivations.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_concrete.h"
#include "materials/models/mat_mm_concrete.h"
#include "materials/models/mat_mmc_ost.h"

namespace {

// Drives three concrete models through one shared check that steps random points on the host and
// as launched kernels and compares the results byte by byte. A test describes its model in a
// DeviceCase: the card, the history size, a host call, a launch call and, where needed, a start
// routine per point. Curves go into the fixture's table, which supplies the host with pointers and
// the device with copies. The card and the curves must be complete before check is called, because
// that is where the device arrays are built.
constexpr int kPoints = 2000;
// The clock is constant, so all three steps run at the same time and only the point state changes
// between them.
constexpr concrete_rock_kernels::Clock kClock{1e-6, 2e-5, 0.0};

// NaNs with equal bits pass and differing signs of zero do not, which == would judge the other way
// round.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Curve records: 1 failure strain or compaction, 2 and 3 strength increase.
struct Table {
  std::vector<int32_t> idat;
  std::vector<double> val;
  void add(const std::vector<std::pair<double, double>>& pairs) {
    const int32_t first = static_cast<int32_t>(val.size() / 2) + 1;
    for (const auto& [x, y] : pairs) val.push_back(x), val.push_back(y);
    std::vector<int32_t> words(10, 0);
    words[1] = first, words[2] = static_cast<int32_t>(val.size() / 2);
    idat.insert(idat.end(), words.begin(), words.end());
  }
  // The pointers are valid only until the next add, which may reallocate both vectors. The host
  // calls therefore ask for a new hook each time instead of keeping one.
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
};

// The callables may refer to the record r of this same object, so a case is passed by reference
// and has to outlive the check.
struct DeviceCase {
  Record r;
  int nsv;
  int flow_slot;  // history slot that is positive once the point flowed
  // Takes strain, increment, stress, history and the point's two acc values, in that order, with
  // the pointers already moved to the point.
  std::function<void(const double*, const double*, double*, double*, double*)> cpu;
  std::function<void(int, const concrete_rock_kernels::PointArrays&, const double*, const int32_t*,
                     const double*)>
      launch;
  // Does nothing by default, which leaves the history at zero.
  std::function<void(double*)> start = [](double*) {};
};

// GoogleTest builds a new fixture for each test, so the table starts empty and curve numbers begin
// at 1 again.
class ConcreteRockDevice : public HostDeviceTest {
 protected:
  Table table;
  void check(const DeviceCase& c) {
    std::mt19937_64 engine(31);
    std::uniform_real_distribution<> unit(-1.0, 1.0);
    std::vector<double> strain(6 * kPoints), deps(6 * kPoints), stress(6 * kPoints, 0.0),
        hist(c.nsv * kPoints, 0.0), acc(2 * kPoints, 0.0);
    for (int i = 0; i < kPoints; ++i) {
      // One squeeze is shared by the three normal strains, which makes it mainly a volume change.
      // It runs from -1.8e-3 to 1.02e-2, so about 15 percent of the points are pulled apart rather
      // than pressed together.
      const double squeeze = 6e-3 * (unit(engine) + 0.7);
      for (int k = 0; k < 6; ++k) {
        strain[6 * i + k] = (k < 3 ? -squeeze : 0.0) + 3e-3 * unit(engine);
        deps[6 * i + k] = 2e-4 * unit(engine);
      }
      // Called in point order and before d_hist is built, so a start routine that draws random
      // numbers gives both sides the same history.
      c.start(hist.data() + c.nsv * i);
    }
    DeviceArray<double> d_strain(strain), d_deps(deps), d_stress(stress), d_hist(hist), d_acc(acc),
        d_rec(std::vector<double>(c.r.begin(), c.r.end())), d_val(table.val);
    DeviceArray<int32_t> d_idat(table.idat);
    // Carries only pointers; the DeviceArray objects above own the memory and must outlive the
    // launches.
    const concrete_rock_kernels::PointArrays a{d_strain.get(), d_deps.get(), d_stress.get(),
                                          d_hist.get(), d_acc.get()};
    for (int step = 0; step < 3; ++step) {
      for (int i = 0; i < kPoints; ++i)
        c.cpu(strain.data() + 6 * i, deps.data() + 6 * i, stress.data() + 6 * i,
              hist.data() + c.nsv * i, acc.data() + 2 * i);
      c.launch(kPoints, a, d_rec.get(), d_idat.get(), d_val.get());
    }
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_TRUE(same_bits(d_stress.read(), stress));
    EXPECT_TRUE(same_bits(d_hist.read(), hist));
    EXPECT_TRUE(same_bits(d_acc.read(), acc));
    // The slot named by the case must be positive for more than 200 points and for fewer than
    // 2000, so both flowing and elastic points are compared.
    int flowed = 0;
    for (int i = 0; i < kPoints; ++i) flowed += hist[c.nsv * i + c.flow_slot] > 0.0;
    EXPECT_GT(flowed, kPoints / 10);
    EXPECT_LT(flowed, kPoints);
  }
};

// The two variants share most entries but read others differently: kRatePressure is 0.8 for 2018
// and 3e3 for 2017. The derivation comes last because it works on the filled card. EXPECT_EQ is
// used since the ASSERT macros return without a value and cannot stand in a function that returns
// a Record.
Record concrete_record(bool is_2018) {
  using namespace concrete_slot;
  Record r{};
  r[kDensity] = 2400.0, r[kYoungsModulus] = 28e9, r[kShearModulus] = 12e9;
  r[kBulk0] = 15e9, r[kBulkLocked] = 30e9, r[kCapStart] = 40e6, r[kCapLocked] = 400e6;
  r[kLockStrain] = 0.05, r[kCapExponent] = 2.0, r[kTensile] = 3e6, r[kCompressive] = 40e6;
  r[kRateShear] = 2e4, r[kRatePressure] = is_2018 ? 0.8 : 3e3, r[kFailTension] = 1e-3;
  r[kFailCompression] = 2e-2, r[kViscosity] = 50.0, r[kFilterTime] = 3e-6, r[kDilatancy] = 0.4;
  if (is_2018) {
    r[kFlow2018] = 1.0, r[kLodeReduction] = 0.3, r[kTensionMode] = 1.0, r[kReferenceRate] = 2.0;
    EXPECT_EQ(derive_concrete_2018(r.data()), 0);
  } else {
    r[kFlow2017] = 1.0;
    EXPECT_EQ(derive_concrete_2017(r.data()), 0);
  }
  return r;
}

TEST_F(ConcreteRockDevice, Concrete2017And2018MatchCpuBitForBit) {
  // Each pass builds its own case, and check seeds its engine anew, so both variants see the same
  // strains.
  for (bool is_2018 : {false, true}) {
    DeviceCase c{concrete_record(is_2018), concrete_hist::kCount, concrete_hist::kPlasticStrain};
    const Record& r = c.r;
    c.start = [](double* h) { h[concrete_hist::kLength] = 0.01; };
    c.cpu = [&](const double* e, const double* d, double* s, double* h, double* acc) {
      mat_concrete_point(e, d, s, h, r.data(), acc[0], acc[1], kClock.dt, kClock.time,
                         kClock.start_time, is_2018);
    };
    // The curve arguments are ignored, as this model uses none; the table is empty in this test.
    c.launch = [&](int n, const concrete_rock_kernels::PointArrays& a, const double* rec, const int32_t*,
                   const double*) {
      concrete_rock_kernels::launch_mat_concrete(n, a, rec, kClock, is_2018);
    };
    check(c);
  }
}

TEST_F(ConcreteRockDevice, MmcOstMatchesCpuBitForBit) {
  using namespace mmc_ost_slot;
  table.add({{-50e6, 2e-3}, {0.0, 4e-3}, {100e6, 2e-2}});
  DeviceCase c{Record{}, mmc_ost_hist::kCount, mmc_ost_hist::kPlasticStrain};
  Record& r = c.r;
  r[kDensity] = 2400.0, r[kYoungsModulus] = 28e9, r[kShearModulus] = 12e9;
  r[kStrength] = 40e6, r[kStrengthX] = 100e6, r[kPressureX] = 50e6, r[kCap0] = 300e6;
  r[kSlopeFailed] = 0.8, r[kCapFailed] = 250e6, r[kSoft] = 2.0, r[kK1] = 15e9, r[kK2] = 2e10;
  r[kK3] = 3e10, r[kYield] = 0.7, r[kBeta] = 0.3, r[kVolumeLimit] = 4e-3, r[kRateExponent] = 0.02;
  r[kReferenceRate] = 1.0, r[kPsi] = 0.5, r[kViscosity] = 30.0, r[kFilterTime] = 2e-6;
  // The initialisation runs while kFailureCurve is still zero and is expected to return -1. The
  // curve number is entered afterwards and selects the first record of the table.
  ASSERT_EQ(init_mat_mmc_ost_cmat_(r.data()), -1);
  r[kFailureCurve] = 1.0;
  c.cpu = [&](const double* e, const double* d, double* s, double* h, double* acc) {
    mat_mmc_ost_point(e, d, s, h, r.data(), acc[0], acc[1], kClock.dt, kClock.time,
                      kClock.start_time, table.hook());
  };
  c.launch = [](int n, const concrete_rock_kernels::PointArrays& a, const double* rec,
                const int32_t* idat, const double* val) {
    concrete_rock_kernels::launch_mat_mmc_ost(n, a, rec, kClock, idat, val);
  };
  check(c);
}

TEST_F(ConcreteRockDevice, MmConcreteMatchesCpuBitForBit) {
  using namespace mm_concrete_slot;
  // The order of these calls fixes the curve numbers that the card uses below: kCompactionCurve 1,
  // kRateCompression 2 and kRateTension 3.
  table.add({{0.0, 40e6}, {0.01, 100e6}, {0.05, 400e6}});
  table.add({{0.0, 0.0}, {1e3, 2e7}, {1e5, 1e8}});
  table.add({{0.0, 0.0}, {1e3, 5e6}, {1e5, 2e7}});
  DeviceCase c{Record{}, mm_concrete_hist::kCount, mm_concrete_hist::kPlasticStrain};
  Record& r = c.r;
  r[kDensity] = 2400.0, r[kModulusCard] = 28e9, r[kShearModulus] = 12e9;
  r[kBulk0] = 15e9, r[kBulkLocked] = 30e9, r[kCompactionCurve] = 1.0, r[kTensile] = 3e6;
  r[kCompressive] = 40e6, r[kCapFactor] = 0.5, r[kShape] = 0.4, r[kLode] = 0.3;
  r[kInitialYield] = 0.6, r[kResidualSlope] = 0.5, r[kHardenStrain] = 2e-4;
  r[kSoftenStrain] = 1e-3, r[kPsiP] = 0.3, r[kPsiR] = 0.5, r[kDamageExponent] = 2.0;
  r[kBulking] = 0.3, r[kBulkingCap] = 1e-3, r[kRateCompression] = 2.0, r[kRateTension] = 3.0;
  r[kViscosity] = 40.0, r[kScatter] = 0.1, r[kTensileEnergy] = 100.0, r[kReferenceLength] = 0.02;
  // The three numbers repeat the compaction curve: 40e6 is its first value, 400e6 its last, and
  // 0.05 the strain at its end. A change to that curve has to be made here too.
  ASSERT_EQ(derive_mm_concrete(r.data(), CompactionCurve{40e6, 400e6, 0.05}), 0);
  // A separate engine from the one in check, so the draws for the starting state do not disturb
  // the strains. The start lambda holds it by reference, which is valid because check runs before
  // this test returns.
  std::mt19937_64 engine(5);
  std::uniform_real_distribution<> u01(0.0, 1.0);
  c.start = [&](double* h) {
    // The routine needs somewhere to put this output, but the value is not used.
    double damping;
    init_mat_mm_concrete_point(r.data(), h, 1e-6, u01(engine), damping);
  };
  c.cpu = [&](const double* e, const double* d, double* s, double* h, double* acc) {
    mat_mm_concrete_point(e, d, s, h, r.data(), acc[0], acc[1], kClock.dt, kClock.time,
                          kClock.start_time, table.hook());
  };
  c.launch = [](int n, const concrete_rock_kernels::PointArrays& a, const double* rec,
                const int32_t* idat, const double* val) {
    concrete_rock_kernels::launch_mat_mm_concrete(n, a, rec, kClock, idat, val);
  };
  check(c);
}

}  // namespace
