// The Hoek-Brown, granular cap, granular soil and MMC bodies launched as
// kernels on the host device give the CPU routines' results bit for bit
// (tabulated curves), on points spread over their elastic and plastic
// branches: confined and tensile rock, the cap and the shear side, loading,
// unloading and tension of the soil, the MMC's first and later cycles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "device/device_test_support.h"
#include "materials/material_test_support.h"
#include "materials/kernels/rock_soil_kernels.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_granular_cap.h"
#include "materials/models/mat_hoek_brown.h"
#include "materials/models/mat_mmc.h"
#include "materials/models/mat_soil.h"

namespace {

// Number of random points per test. The branch counts in check scale with it: at 2000, more than
// 200 points must have taken the branch under test.
constexpr int kPoints = 2000;
constexpr double kDt = 2e-6;

using Pairs = std::vector<std::pair<double, double>>;

// The record as the CPU loop sees it: a pointer the compiler cannot trace
// back to its constants, so that it cannot fold a math function of them at
// compile time where the kernel calls the library.
inline const double* opaque(const Record& r) {
  const double* p = r.data();
  // The empty asm emits no instruction but declares p as both read and written, so the optimiser
  // must treat the returned pointer as unknown.
  asm volatile("" : "+r"(p));
  return p;
}

// Compares bytes, not values: 0.0 and -0.0 count as different, while two NaNs with the same bits
// count as equal. The size test comes first so that memcmp stays within both buffers.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Tabulated curve records 1, 2, ... over their pairs.
struct TestCurves {
  // Ten words per curve, appended in order, so curve number n starts at word 10 * (n - 1).
  std::vector<int32_t> idat;
  std::vector<double> val;
  explicit TestCurves(const std::vector<Pairs>& curves) {
    for (const auto& pairs : curves) {
      std::vector<int32_t> words(10, 0);
      // First and last pair of the curve, counted from 1 across the shared val array. Curves of 3,
      // 2, 3 and 2 pairs get the ranges 1-3, 4-5, 6-8 and 9-10. The last pair can be computed only
      // after this curve's pairs have been pushed.
      words[1] = static_cast<int32_t>(val.size() / 2 + 1);
      for (const auto& [x, y] : pairs) val.push_back(x), val.push_back(y);
      words[2] = static_cast<int32_t>(val.size() / 2);
      words[3] = 1;
      idat.insert(idat.end(), words.begin(), words.end());
    }
  }
  // Built from raw pointers into the two vectors, so use the result only while this object lives
  // and is unchanged.
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
};

// Describes one material's run. The tests brace-initialise the members up to the pressures by
// position, then assign the callbacks; start, cpu, launch and active must be set before check,
// because calling an empty std::function throws.
struct DeviceCase {
  Record r;
  // Number of history values per point, and so the stride of the hist array.
  int nsv;
  // Half-widths of the random strain and increment components, then the range of the starting
  // pressure, which is positive in compression.
  double strain_size, deps_size, pressure_low, pressure_high;
  TestCurves curves{{}};
  std::function<void(double*, std::mt19937_64&)> start;  // hist of one point
  // One CPU update of a point in cycle `step`.
  std::function<void(const double*, const double*, double*, double*, double*, int)> cpu;
  std::function<void(int, const rock_soil_kernels::PointArrays&, const double*, const int32_t*,
                     const double*, int)>
      launch;
  // Evaluated on the CPU history after the last cycle.
  std::function<bool(const double*)> active;  // the branch under test was taken
};

// Runs a DeviceCase on both sides. Random inputs are copied to the device, then the CPU routine
// and the kernel advance their own stress, history and acc through three cycles, so a difference
// in an early cycle carries into later ones. The final arrays must agree bit for bit, and the
// branch count shows that the points were worth comparing.
class RockSoilDevice : public HostDeviceTest {
 protected:
  void check(const DeviceCase& c) {
    // The fixed seed repeats the same points from run to run. Strain, increment, pressure and
    // start all draw from this one engine, so adding or reordering a draw changes the later points
    // and may shift the branch count.
    std::mt19937_64 engine(29);
    std::uniform_real_distribution<> unit(-1.0, 1.0), u01(0.0, 1.0);
    std::vector<double> strain(6 * kPoints), deps(6 * kPoints), stress(6 * kPoints, 0.0),
        hist(c.nsv * kPoints, 0.0), acc(2 * kPoints, 0.0);
    for (int i = 0; i < kPoints; ++i) {
      // For the Hoek-Brown range of -2e6 to 30e6, a draw of 0 gives 2e6 of tension and a draw of
      // 0.5 gives 14e6 of compression.
      const double p = c.pressure_low + (c.pressure_high - c.pressure_low) * u01(engine);
      for (int k = 0; k < 6; ++k) {
        strain[6 * i + k] = c.strain_size * unit(engine);
        deps[6 * i + k] = c.deps_size * unit(engine);
        stress[6 * i + k] = k < 3 ? -p : 0.0;
      }
      c.start(hist.data() + c.nsv * i, engine);
    }
    // A material without curves still gets one zeroed record and one zero pair, so the device
    // arrays are not empty.
    const std::vector<int32_t> idat =
        c.curves.idat.empty() ? std::vector<int32_t>(10, 0) : c.curves.idat;
    const std::vector<double> val =
        c.curves.val.empty() ? std::vector<double>(2, 0.0) : c.curves.val;
    // The device arrays must be filled before the loop below, which overwrites stress, hist and
    // acc on the host.
    DeviceArray<double> d_strain(strain), d_deps(deps), d_stress(stress), d_hist(hist), d_acc(acc),
        d_rec(std::vector<double>(c.r.begin(), c.r.end())), d_val(val);
    DeviceArray<int32_t> d_idat(idat);
    const rock_soil_kernels::PointArrays a{d_strain.get(), d_deps.get(), d_stress.get(),
                                           d_hist.get(), d_acc.get()};
    for (int step = 0; step < 3; ++step) {
      for (int i = 0; i < kPoints; ++i)
        c.cpu(strain.data() + 6 * i, deps.data() + 6 * i, stress.data() + 6 * i,
              hist.data() + c.nsv * i, acc.data() + 2 * i, step);
      c.launch(kPoints, a, d_rec.get(), d_idat.get(), d_val.get(), step);
    }
    // Launches may return before the kernels finish, so wait, and stop on an error, before reading
    // results back.
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_TRUE(same_bits(d_stress.read(), stress));
    EXPECT_TRUE(same_bits(d_hist.read(), hist));
    EXPECT_TRUE(same_bits(d_acc.read(), acc));
    int active = 0;
    for (int i = 0; i < kPoints; ++i) active += c.active(hist.data() + c.nsv * i);
    // At least one point must also stay out of the branch, so that both outcomes are compared.
    EXPECT_GT(active, kPoints / 10);
    EXPECT_LT(active, kPoints);
  }
};

TEST_F(RockSoilDevice, HoekBrownMatchesCpuBitForBit) {
  DeviceCase c{
      elastic_constants(2600.0, 2e10, 0.25), hoek_brown_hist::kCount, 1e-3, 2e-3, -2e6, 30e6};
  Record& r = c.r;
  using namespace hoek_brown_slot;
  r[kSigmaCi] = 50e6, r[kMi] = 10.0, r[kGsi] = 60.0, r[kD] = 0.3;
  r[kPsiMax] = 25.0, r[kSigmaPsi] = 10e6;
  // Runs after the input slots are set and before check copies the record to the device, so both
  // sides use the same prepared record.
  init_mat_hoek_brown_record(r.data());
  c.start = [](double*, std::mt19937_64&) {};
  c.cpu = [&](const double* e, const double* d, double* s, double* h, double*, int) {
    mat_hoek_brown_point(e, d, s, h, opaque(r));
  };
  c.launch = [](int n, const rock_soil_kernels::PointArrays& a, const double* rec, const int32_t*,
                const double*, int) { rock_soil_kernels::launch_mat_hoek_brown(n, a, rec); };
  c.active = [](const double* h) { return h[hoek_brown_hist::kPlasticStrain] != 0.0; };
  check(c);
}

TEST_F(RockSoilDevice, GranularCapMatchesCpuBitForBit) {
  DeviceCase c{Record{}, granular_cap_hist::kCount, 1e-2, 5e-4, -2e4, 3e5};
  // The position in this list is the curve number stored in the record below; reorder the two
  // together.
  c.curves = TestCurves({{{0.0, 1e5}, {0.1, 1e6}, {1.0, 1e7}},
                         {{0.0, 2e4}, {1.0, 4e4}},
                         {{0.0, 1e8}, {0.1, 3e8}, {1.0, 3e8}},
                         {{0.0, 0.3}, {1.0, 0.2}}});
  Record& r = c.r;
  using namespace granular_cap_slot;
  r[0] = 1800.0, r[kYoungsModulus] = 1e8, r[kPoissonsRatio] = 0.3;
  r[kStrengthCurve] = 1, r[kTensionCurve] = 2, r[kYoungsCurve] = 3, r[kPoissonsCurve] = 4;
  r[kXi] = 0.5, r[kEta] = 1.0, r[kSigmaCap] = 1.5e5, r[kB0] = 0.5, r[kB1] = 1.0;
  r[kTensileDamageStrain] = 1e-3;
  c.start = [](double* h, std::mt19937_64& engine) {
    std::uniform_real_distribution<> u01(0.0, 1.0);
    double shear = 0, bulk = 0;
    init_mat_granular_cap_point(h, 1e8, 0.3, shear, bulk);
    // Set after the init call, so that nothing the init writes to the history can replace it. The
    // spread of 0 to 0.02 starts the points at different amounts of earlier plastic volume change.
    h[granular_cap_hist::kVolumetricPlastic] = 0.02 * u01(engine);
  };
  c.cpu = [&](const double* e, const double* d, double* s, double* h, double*, int) {
    mat_granular_cap_point(e, d, s, h, opaque(r), c.curves.hook());
  };
  c.launch = [](int n, const rock_soil_kernels::PointArrays& a, const double* rec,
                const int32_t* idat, const double* val,
                int) { rock_soil_kernels::launch_mat_granular_cap(n, a, rec, idat, val); };
  c.active = [](const double* h) { return h[granular_cap_hist::kPlasticStrain] != 0.0; };
  check(c);
}

TEST_F(RockSoilDevice, SoilMatchesCpuBitForBit) {
  DeviceCase c{elastic_constants(1800.0, 3e9, 0.3), soil_hist::kCount, 2e-2, 1e-4, -1e5, 2e6};
  c.curves = TestCurves({{{0.0, 0.0}, {0.05, 2e6}, {0.1, 1e7}, {0.2, 5e7}},
                         {{-1e6, 0.0}, {0.0, 1e5}, {1e7, 1e7}},
                         {{0.0, 0.0}, {1.0, 1e6}},
                         {{0.0, -1e4}, {1.0, -1e6}}});
  Record& r = c.r;
  using namespace soil_slot;
  r[kLoadingCurve] = 1, r[kYieldCurve] = 2, r[kCompactionCurve] = 3, r[kCutoffCurve] = 4;
  r[kB0] = 0.1, r[kB1] = 1.5;
  c.start = [&](double* h, std::mt19937_64& engine) {
    std::uniform_real_distribution<> u01(0.0, 1.0);
    init_mat_soil_point(h);
    const double eps_m = 0.03 * u01(engine);
    h[soil_hist::kLargestCompaction] = eps_m;
    // The loading pressure is read from curve 1 at the same compaction, so the two history values
    // agree. Compactions up to 0.03 stay in the curve's first segment, which ends at 0.05.
    h[soil_hist::kLoadingPressure] = c.curves.hook().value(1, eps_m);
  };
  c.cpu = [&](const double* e, const double* d, double* s, double* h, double*, int) {
    mat_soil_point(e, d, s, h, opaque(r), c.curves.hook());
  };
  c.launch = [](int n, const rock_soil_kernels::PointArrays& a, const double* rec,
                const int32_t* idat, const double* val,
                int) { rock_soil_kernels::launch_mat_soil(n, a, rec, idat, val); };
  c.active = [](const double* h) { return h[soil_hist::kPlasticStrain] != 0.0; };
  check(c);
}

TEST_F(RockSoilDevice, MmcMatchesCpuBitForBit) {
  DeviceCase c{Record{}, mmc_hist::kCount, 5e-3, 1e-3, 0.0, 0.0};
  Record& r = c.r;
  using namespace mmc_slot;
  r[kDensity] = 2500.0, r[kYoungsModulus] = 9 * 2e9 * 3e9 / (9e9 + 3e9);
  r[kShearModulus] = 3e9, r[kBulkModulus] = 2e9;
  r[kSigmaC] = 50e6, r[kSigmaX] = 150e6, r[kPressureX] = 100e6, r[kCap] = 3e8;
  r[kAlpha] = 0.4, r[kFailureStrain] = 5e-3, r[kYieldLimit] = 0.6, r[kBeta] = 0.2;
  r[kVolumetricLimit] = 1e-3, r[kRateExponent] = 0.02, r[kReferenceRate] = 1.0, r[kPsi] = 0.3;
  r[kViscosity] = 1e4, r[kRelaxation] = 5e-6;
  // Must precede check: the start callback passes this record to the point init, and check copies
  // it to the device.
  init_mat_mmc_record(r.data());
  c.start = [&](double* h, std::mt19937_64& engine) {
    std::uniform_real_distribution<> u01(0.0, 1.0);
    // About one point in five starts with damage 1, the others with 0 to 0.3. The value is stored
    // before the init call, which receives the same history.
    h[mmc_hist::kInitialDamage] = u01(engine) < 0.2 ? 1.0 : 0.3 * u01(engine);
    double xi = 0;
    init_mat_mmc_point(r.data(), h, xi);
  };
  c.cpu = [&](const double* e, const double* d, double* s, double* h, double* acc, int step) {
    // The flag for the first cycle comes from the step number here and in the launch, so both
    // sides switch together. This body also receives both acc values of the point.
    mat_mmc_point(e, d, s, h, opaque(r), acc[0], acc[1], kDt, step == 0);
  };
  c.launch = [](int n, const rock_soil_kernels::PointArrays& a, const double* rec, const int32_t*,
                const double*,
                int step) { rock_soil_kernels::launch_mat_mmc(n, a, rec, kDt, step == 0); };
  c.active = [](const double* h) { return h[mmc_hist::kPlasticStrain] != 0.0; };
  check(c);
}

}  // namespace
