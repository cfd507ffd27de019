// Propellant of the powder-burn grains (type 39): elastic-plastic with
// A + B eps_p^n hardening, checked on one point in uniaxial stress, shear,
// hydrostatic compression and a rigid rotation; the damage hook; no update
// without stiffness; the kernel on the host device bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "materials/material_test_support.h"
#include "materials/kernels/powder_burn_kernels.h"
#include "materials/models/mat_powder_burn.h"

namespace {

constexpr double kDt = 1e-6;
constexpr double kE = 1.0e9, kNu = 0.3, kA = 1.0e7, kB = 1.0e8, kN = 0.5;

Record powder_record(double a = kA, double b = kB, double n = kN, double e_mod = kE) {
  Record r = elastic_constants(1600.0, e_mod, kNu);
  r[powder_slot::kA] = a;
  r[powder_slot::kB] = b;
  r[powder_slot::kN] = n;
  r[powder_slot::kStartTemperature] = 293.0;
  return r;
}

PointState powder_point() {
  PointState p(powder_hist::kCount);
  p.hist[powder_hist::kTemperature] = 293.0;
  return p;
}

template <class Damage = NoDamage>
void powder_update(PointState& p, const double* deps, const Record& r, Damage hook = {}) {
  for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
  mat_powder_burn_point(p.strain, deps, p.stress, p.counter, p.hist.data(), r.data(), kDt, hook);
}

double yield(const Record& r, double eps) {
  return r[powder_slot::kA] + r[powder_slot::kB] * std::pow(eps, r[powder_slot::kN]);
}

// Uniaxial stress: elastic (sigma = E eps) up to A, then on the hardening
// curve A + B eps_p^n (from eps_p = 1e-3 for n < 1); n = 0 yields at A + B
// and stays there.
TEST(PowderBurnPropellant, UniaxialStressFollowsTheHardeningCurve) {
  struct Case {
    const char* name;
    double n;
  };
  for (const Case c : {Case{"power", kN}, Case{"linear", 1.0}, Case{"constant", 0.0}}) {
    SCOPED_TRACE(c.name);
    const Record r = powder_record(kA, kB, c.n);
    PointState p = powder_point();
    const double first_yield = c.n == 0.0 ? kA + kB : kA;
    int plastic = 0;
    for (int k = 0; k < 4000; ++k) {
      uniaxial_stress_step(p, 5e-5, [&](PointState& q, const double* d) { powder_update(q, d, r); });
      const double sxx = p.stress[0];
      const double eps_p = p.hist[powder_hist::kPlasticStrain];
      if (eps_p == 0.0) {
        EXPECT_NEAR(sxx, kE * p.strain[0], 1e-6 * std::fabs(sxx) + 1.0);
        EXPECT_LE(sxx, first_yield * (1.0 + 1e-4));
        continue;
      }
      // The secant return needs a few steps past the infinite slope of
      // eps_p^n at eps_p = 0 (n < 1).
      if (c.n > 0.0 && c.n < 1.0 && eps_p < 1e-3) continue;
      ++plastic;
      const double expected = c.n == 0.0 ? kA + kB : yield(r, eps_p);
      EXPECT_NEAR(sxx, expected, 1e-3 * expected) << "eps_p " << eps_p;
      EXPECT_NEAR(eps_p, p.strain[0] - sxx / kE, 2e-3 * p.strain[0]);
    }
    EXPECT_GT(plastic, 1000);
  }
}

// Simple shear: G gamma, then the shear yield stress sigma_y / sqrt(3);
// hydrostatic compression: p = K tr(eps) with no deviator and no plastic flow.
TEST(PowderBurnPropellant, ShearAndHydrostaticPaths) {
  const Record r = powder_record(kA, 0.0, 1.0);
  PointState shear = powder_point();
  const double g_mod = shear_of(r);
  for (int k = 1; k <= 400; ++k) {
    const double d[6] = {0, 0, 0, 1e-4, 0, 0};
    powder_update(shear, d, r);
    const double gamma = 1e-4 * k;
    const double expected = std::min(g_mod * gamma, kA / std::sqrt(3.0));
    EXPECT_NEAR(shear.stress[3], expected, 1e-6 * expected) << k;
  }
  PointState squeeze = powder_point();
  for (int k = 1; k <= 100; ++k) {
    const double d[6] = {-1e-4, -1e-4, -1e-4, 0, 0, 0};
    powder_update(squeeze, d, r);
    const double p = bulk_of(r) * 3e-4 * k;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(squeeze.stress[i], -p, 1e-10 * p);
    EXPECT_EQ(squeeze.hist[powder_hist::kPlasticStrain], 0.0);
  }
}

// Without stiffness the grain is moved rigidly: stress and history stay.
TEST(PowderBurnPropellant, NoStiffnessLeavesStressAndHistory) {
  const Record r = powder_record(kA, kB, kN, 0.0);
  PointState p = powder_point();
  const double s0[6] = {1.0, -2.0, 3.0, 0.5, 0.25, -0.125};
  for (int i = 0; i < 6; ++i) p.stress[i] = s0[i];
  p.hist = {300.0, 1e5, 0.25, 12.0, 0.1, 0.2, 0.3};
  const std::vector<double> h0 = p.hist;
  const double d[6] = {1e-2, -3e-3, 2e-3, 1e-2, 0, 4e-3};
  powder_update(p, d, r);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.stress[i], s0[i]);
  EXPECT_EQ(p.hist, h0);
}

// History 1-4 belong to the powder-burn step: the update leaves them.
TEST(PowderBurnPropellant, GasStateHistoryIsLeftAlone) {
  const Record r = powder_record();
  PointState p = powder_point();
  p.hist[0] = 612.0, p.hist[1] = 3e6, p.hist[2] = 0.4, p.hist[3] = 80.0;
  for (int k = 0; k < 100; ++k) {
    const double d[6] = {2e-4, -1e-4, -1e-4, 1e-4, 0, 0};
    powder_update(p, d, r);
  }
  EXPECT_GT(p.hist[powder_hist::kPlasticStrain], 0.0);
  EXPECT_EQ(p.hist[0], 612.0);
  EXPECT_EQ(p.hist[1], 3e6);
  EXPECT_EQ(p.hist[2], 0.4);
  EXPECT_EQ(p.hist[3], 80.0);
}

// A damage model that reports full damage: failure type 0 keeps the pressure
// only and counts nothing; failure type 1 also counts the point.
TEST(PowderBurnPropellant, FullDamageKeepsThePressure) {
  struct Broken {
    double* seen_rate;
    double* seen_temperature;
    void operator()(const double*, double& d, double& d2, DamageInput& in) const {
      d = 1.0;
      d2 = 0.5;
      *seen_rate = in.rate;
      *seen_temperature = in.temperature;
    }
  };
  for (int mode : {0, 1}) {
    Record r = powder_record();
    r[mat_slot::kDamageModel] = 1.0;
    r[mat_slot::kFailureMode] = mode;
    PointState p = powder_point();
    double rate = -1.0, temperature = -1.0;
    const double d[6] = {-1e-3, 5e-2, -1e-3, 0, 0, 0};
    powder_update(p, d, r, Broken{&rate, &temperature});
    const double pressure = -(p.stress[0] + p.stress[1] + p.stress[2]) / 3.0;
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(p.stress[i], -pressure);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(p.stress[i], 0.0);
    EXPECT_EQ(p.counter, mode);
    EXPECT_EQ(p.hist[powder_hist::kDamage], 1.0);
    EXPECT_EQ(p.hist[powder_hist::kDamage2], 0.5);
    EXPECT_NEAR(rate, p.hist[powder_hist::kPlasticStrain] / kDt, 1e-9 * rate);
    EXPECT_EQ(temperature, 293.0);
  }
}

// Objectivity: a rigid rotation on top of a plastic stretch leaves the
// co-rotated stress and the history as without it.
TEST(PowderBurnPropellant, RigidRotationLeavesTheCoRotatedStress) {
  const Record r = powder_record();
  auto update = [&](PointState& p, const double* deps) {
    mat_powder_burn_point(p.strain, deps, p.stress, p.counter, p.hist.data(), r.data(), kDt,
                          NoDamage{});
  };
  Driven d(powder_point());
  const double stretch[9] = {1.02, 0.002, 0.0, 0.003, 0.995, 0.0, 0.0, 0.0, 0.998};
  for (int k = 1; k <= 100; ++k) {
    double m[9];
    for (int i = 0; i < 9; ++i)
      m[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, m, update);
  }
  ASSERT_GT(d.point.hist[powder_hist::kPlasticStrain], 1e-3);
  Driven still = d;
  for (int k = 0; k < 200; ++k) drive(still, stretch, update);
  rotate_rigidly(d, stretch, update);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(still.point.stress[i]));
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(d.point.stress[i], still.point.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < powder_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], still.point.hist[i], 1e-10 * std::fabs(still.point.hist[i])) << i;
}

class PowderBurnDevice : public HostDeviceTest {};

// The kernel on the host device gives the CPU body's results bit for bit.
TEST_F(PowderBurnDevice, KernelMatchesTheCpuBody) {
  constexpr int kPoints = 2000;
  const Record r = powder_record();
  std::mt19937_64 engine(39);
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  std::vector<double> strain(6 * kPoints), deps(6 * kPoints), stress(6 * kPoints),
      hist(powder_hist::kCount * kPoints, 0.0);
  std::vector<int32_t> counter(kPoints, 0);
  for (int i = 0; i < kPoints; ++i) {
    for (int k = 0; k < 6; ++k) {
      strain[6 * i + k] = 0.02 * unit(engine);
      deps[6 * i + k] = 2e-3 * unit(engine);
      stress[6 * i + k] = 1.5e7 * unit(engine);
    }
  }
  DeviceArray<double> d_strain(strain), d_deps(deps), d_stress(stress), d_hist(hist),
      d_rec(std::vector<double>(r.begin(), r.end()));
  DeviceArray<int32_t> d_counter(counter);
  const powder_burn_kernels::PointArrays a{d_strain.get(), d_deps.get(), d_stress.get(),
                                           d_hist.get(), d_counter.get()};
  for (int step = 0; step < 3; ++step) {
    for (int i = 0; i < kPoints; ++i)
      mat_powder_burn_point(strain.data() + 6 * i, deps.data() + 6 * i, stress.data() + 6 * i,
                            counter[i], hist.data() + powder_hist::kCount * i, r.data(), kDt,
                            NoDamage{});
    powder_burn_kernels::launch_mat_powder_burn(kPoints, a, d_rec.get(), kDt);
  }
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  const std::vector<double> s = d_stress.read(), h = d_hist.read();
  EXPECT_EQ(std::memcmp(s.data(), stress.data(), s.size() * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(h.data(), hist.data(), h.size() * sizeof(double)), 0);
  int plastic = 0;
  for (int i = 0; i < kPoints; ++i) plastic += hist[powder_hist::kCount * i + 4] > 0.0;
  EXPECT_GT(plastic, kPoints / 10);
  EXPECT_LT(plastic, kPoints);
}

}  // namespace
