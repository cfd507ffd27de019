// The HSS, FORMING, FORMING_R and TRIP bodies launched as kernels on the host
// device give the CPU routines' results bit for bit (tabulated curves), on
// points in their elastic and plastic branches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "materials/material_test_support.h"
#include "materials/kernels/steel_kernels.h"
#include "materials/models/mat_forming.h"
#include "materials/models/mat_forming_r.h"
#include "materials/models/mat_hss.h"
#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_trip.h"

namespace {

constexpr int kPoints = 2000;
constexpr double kDt = 3e-7;

// Compares bytes, not values: 0.0 and -0.0 count as different, while NaNs with the same bits count
// as equal, which == would get the other way round. The size test comes first so that memcmp
// cannot read past the shorter vector.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Record 1 a hardening curve, record 2 a viscous stress curve.
const std::vector<int32_t> kIdat = {0, 1, 4, 1, 0, 0, 0, 0, 0, 0, 0, 5, 6, 1, 0, 0, 0, 0, 0, 0};
// Pairs of abscissa and ordinate: four for record 1, from (0, 300e6) to (1, 500e6), then two for
// record 2. The entries 1, 4 and 5, 6 in kIdat match these pair numbers, so a pair added here
// shifts them.
const std::vector<double> kVal = {0.0, 300e6, 0.02, 400e6, 0.1, 450e6,
                                  1.0, 500e6, 0.0,  0.0,   1e4, 2e8};

// The CPU routine and the kernel of one type.
struct SteelCase {
  // The tests' callbacks capture this record by reference. A copied SteelCase would still read the
  // record of the original, so check takes the case by reference and the original must outlive the
  // call.
  Record r;
  int nsv;
  std::function<void(double*, double*)> start;  // stress, hist of one point
  std::function<void(const double*, const double*, double*, double*, int32_t&, double&, double&)>
      cpu;
  std::function<void(int, const steel_kernels::PointArrays&, const double*, const int32_t*,
                     const double*)>
      launch;
  int elastic = -1;  // first history slot of an elastic strain the trial is built from
};

class SteelDevice : public HostDeviceTest {
 protected:
  // Runs the same points through c.cpu on the host vectors and c.launch on device copies, then
  // compares every array both sides can write. An output that a case's cpu callback ignores stays
  // zero on the host, so the kernel has to leave it zero too.
  void check(const SteelCase& c) {
    std::mt19937_64 engine(17);
    std::uniform_real_distribution<> unit(-1.0, 1.0), u01(0.0, 1.0);
    std::vector<double> strain(6 * kPoints), deps(6 * kPoints), stress(6 * kPoints, 0.0),
        hist(c.nsv * kPoints, 0.0), out1(kPoints, 0.0), out2(kPoints, 0.0);
    std::vector<int32_t> flag(kPoints, 0);
    for (int i = 0; i < kPoints; ++i) {
      for (int k = 0; k < 6; ++k) {
        strain[6 * i + k] = 0.01 * unit(engine);
        deps[6 * i + k] = 4e-4 * unit(engine);
      }
      c.start(stress.data() + 6 * i, hist.data() + c.nsv * i);
    }
    // Stresses (or elastic strains) of random size: inside and outside the
    // surface.
    for (int i = 0; i < kPoints; ++i) {
      // One factor per point scales all six components, so the points spread from nearly unloaded
      // to 600e6 per component, twice the first ordinate of the hardening curve.
      const double size = u01(engine);
      for (int k = 0; k < 6; ++k) {
        // Added rather than assigned, to keep any stress that start has written.
        stress[6 * i + k] += 600e6 * size * unit(engine);
        // At a modulus of 200e9 a strain of 3e-3 corresponds to 600e6, the same scale as the
        // stresses above.
        if (c.elastic >= 0) hist[c.nsv * i + c.elastic + k] = 3e-3 * size * unit(engine);
      }
    }
    // Taken after start and the random fill, so the plastic count below sees only growth during
    // the steps.
    const std::vector<double> hist0 = hist;
    // The device copies must be made before the loop, because the CPU routine updates stress and
    // history in place.
    DeviceArray<double> d_strain(strain), d_deps(deps), d_stress(stress), d_hist(hist),
        d_rec(std::vector<double>(c.r.begin(), c.r.end())), d_val(kVal), d_out1(out1), d_out2(out2);
    DeviceArray<int32_t> d_idat(kIdat), d_flag(flag);
    const steel_kernels::PointArrays a{d_strain.get(), d_deps.get(), d_stress.get(), d_hist.get(),
                                       d_flag.get(),   d_out1.get(), d_out2.get()};
    // Strain and increment stay the same in all three steps; stress and history carry over, so a
    // difference in an early step feeds into the later ones.
    for (int step = 0; step < 3; ++step) {
      for (int i = 0; i < kPoints; ++i)
        c.cpu(strain.data() + 6 * i, deps.data() + 6 * i, stress.data() + 6 * i,
              hist.data() + c.nsv * i, flag[i], out1[i], out2[i]);
      c.launch(kPoints, a, d_rec.get(), d_idat.get(), d_val.get());
    }
    // The launches have to finish before the arrays are read back.
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_TRUE(same_bits(d_stress.read(), stress));
    EXPECT_TRUE(same_bits(d_hist.read(), hist));
    EXPECT_TRUE(same_bits(d_flag.read(), flag));
    EXPECT_TRUE(same_bits(d_out1.read(), out1));
    EXPECT_TRUE(same_bits(d_out2.read(), out2));
    // Counts the points whose first history word grew. Equal bits alone would also pass if every
    // point stayed elastic; the bounds ask for more than 200 plastic points and at least one of
    // the 2000 that is not.
    int plastic = 0;
    for (int i = 0; i < kPoints; ++i) plastic += hist[c.nsv * i] > hist0[c.nsv * i];
    EXPECT_GT(plastic, kPoints / 10);
    EXPECT_LT(plastic, kPoints);
  }
  const CpuCurves curves{kIdat.data(), kVal.data()};
};

Record moduli() {
  return elastic_constants(7850.0, 200e9, 0.3);
}

TEST_F(SteelDevice, HssMatchesCpuBitForBit) {
  // The two passes switch options together: 0.0 runs with rate exponent 0.02 and no viscous curve,
  // 2e9 with Hosford exponent 8, curve record 2 and a zero rate exponent.
  for (const double spring : {0.0, 2e9}) {
    SteelCase c{moduli(), hss_hist::kCount};
    Record& r = c.r;
    r[hss_slot::kA] = 300e6, r[hss_slot::kB] = 500e6, r[hss_slot::kN] = 0.3;
    r[hss_slot::kHosford] = spring == 0.0 ? 0.0 : 8.0;
    r[hss_slot::kTriax] = 0.1;
    r[hss_slot::kSofteningRate] = 1.0, r[hss_slot::kSofteningThreshold] = 1e-3;
    r[hss_slot::kSofteningC] = 10.0, r[hss_slot::kSofteningMax] = 0.2;
    r[hss_slot::kViscosity] = 1e3, r[hss_slot::kFilterTime] = 1e-6;
    r[hss_slot::kSpring] = spring, r[hss_slot::kViscousCurve] = spring == 0.0 ? 0 : 2;
    r[hss_slot::kRateExponent] = spring == 0.0 ? 0.02 : 0.0;
    // Called once the slots are filled and before check copies the record, so whatever it writes
    // reaches both the CPU routine and the kernel.
    init_mat_hss_cmat_(r.data());
    c.elastic = hss_hist::kElastic;
    c.start = [&](double*, double* h) { init_mat_hss_point(r.data(), h, 1e-9, curves); };
    c.cpu = [&](const double* e, const double* d, double* s, double* h, int32_t& f, double& o1,
                double& o2) {
      mat_hss_point(e, d, s, f, h, r.data(), 1e-9, o1, o2, kDt, curves, NoDamage{});
    };
    // Wrapped in a lambda because this launcher also takes the time step, which must be the kDt
    // given to the CPU routine.
    c.launch = [](int n, const steel_kernels::PointArrays& a, const double* rec,
                  const int32_t* idat,
                  const double* val) { steel_kernels::launch_mat_hss(n, a, rec, idat, val, kDt); };
    check(c);
  }
}

TEST_F(SteelDevice, FormingMatchesCpuBitForBit) {
  SteelCase c{moduli(), forming_hist::kCount};
  Record& r = c.r;
  r[forming_slot::kCurve] = 1, r[forming_slot::kKinematic] = 0.3;
  r[forming_slot::kShearGrowth] = 0.5, r[forming_slot::kNormalChange] = 1.0;
  // The three normal components sum to zero, so the initial strain has no volume change.
  r[forming_slot::kInitialStrain] = 0.01, r[forming_slot::kInitialStrain + 1] = -0.005;
  r[forming_slot::kInitialStrain + 2] = -0.005;
  init_mat_forming_cmat_(r.data());
  c.start = [&](double* s, double* h) { init_mat_forming_point(r.data(), s, h, curves); };
  c.cpu = [&](const double* e, const double* d, double* s, double* h, int32_t& f, double&,
              double&) { mat_forming_point(e, d, s, f, h, r.data(), curves, NoDamage{}); };
  c.launch = steel_kernels::launch_mat_forming;
  check(c);
}

TEST_F(SteelDevice, FormingRMatchesCpuBitForBit) {
  SteelCase c{moduli(), forming_r_hist::kCount};
  Record& r = c.r;
  r[forming_r_slot::kCurve] = 1, r[forming_r_slot::kKinematic] = 0.3;
  r[forming_r_slot::kR00] = 1.8, r[forming_r_slot::kR45] = 1.2, r[forming_r_slot::kR90] = 2.2;
  r[forming_r_slot::kYieldCorrection] = 0.2;
  init_mat_forming_r_cmat_(r.data());
  c.start = [&](double*, double* h) {
    // Orthonormal axes turned by 0.3 rad about the third, so the material directions do not line
    // up with the stress axes. They are written before the init call, which receives the same
    // history.
    const double q = 0.3, cq = std::cos(q), sq = std::sin(q);
    const double axes[9] = {cq, sq, 0.0, -sq, cq, 0.0, 0.0, 0.0, 1.0};
    for (int k = 0; k < 9; ++k) h[forming_r_hist::kDirections + k] = axes[k];
    init_mat_forming_r_point(r.data(), h, curves);
  };
  c.cpu = [&](const double* e, const double* d, double* s, double* h, int32_t& f, double&,
              double&) { mat_forming_r_point(e, d, s, f, h, r.data(), curves, NoDamage{}); };
  c.launch = steel_kernels::launch_mat_forming_r;
  check(c);
}

TEST_F(SteelDevice, TripMatchesCpuBitForBit) {
  SteelCase c{moduli(), trip_hist::kCount};
  Record& r = c.r;
  // Fills eight consecutive slots from at. Storing ln(sinh(s * alpha)) lets asinh(exp(x)) / alpha
  // return s; for 200e6 and 1e-8 the product is 2, sinh gives 3.627 and the slot holds 1.288. The
  // product must be positive for the logarithm to exist.
  auto phase = [&](int at, double s0, double ss, double alpha, double k) {
    r[at] = 0.0, r[at + 1] = std::log(std::sinh(s0 * alpha)), r[at + 2] = alpha;
    r[at + 3] = 0.0, r[at + 4] = std::log(std::sinh(ss * alpha)), r[at + 5] = alpha;
    r[at + 6] = k, r[at + 7] = 0.0;
  };
  phase(trip_slot::kPhase1, 200e6, 400e6, 1e-8, 20.0);
  phase(trip_slot::kPhase2, 800e6, 1200e6, 1e-9, 30.0);
  r[trip_slot::kMs] = 650.0, r[trip_slot::kInitialMartensite] = 0.2;
  r[trip_slot::kThermal1 + 1] = 450.0, r[trip_slot::kThermal1 + 4] = 293.0;
  r[trip_slot::kThermal2 + 1] = 500.0, r[trip_slot::kThermal2 + 4] = 293.0;
  c.elastic = trip_hist::kElastic;
  c.start = [&](double* s, double* h) {
    // Needed only as arguments of the init call; the test does not use them afterwards.
    double g = 0.0, k = 0.0;
    h[trip_hist::kTemperature] = 900.0;
    init_mat_trip_point(r.data(), s, h, g, k, curves);
  };
  c.cpu = [&](const double* e, const double* d, double* s, double* h, int32_t&, double& o1,
              double& o2) { mat_trip_point(e, d, s, h, r.data(), o1, o2, curves); };
  c.launch = steel_kernels::launch_mat_trip;
  check(c);
}

}  // namespace
