// The Zerilli-Armstrong model on the host device: its kernel runs the CPU
// stage's element body over a group, so with the CPU arithmetic it gives the
// CPU stage's stresses, history, stiffness words, equation-of-state data,
// status and energies bit for bit, for every damage instance along uniaxial,
// shear and hydrostatic paths and a turned increment; the device variant is
// the same body with its switches (damage for output in slot 5, the slope
// of the athermal stress, the single-precision midpoint iteration, the
// state's pressure); and a uniaxial-strain element follows the closed-form
// flow stress.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gpu/kernel_mat_za.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/damage/damage.h"
#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_za.h"

namespace {

constexpr double kE = 130e9, kNu = 0.34, kRho = 8960.0, kCp = 385.0, kTref = 293.0;

struct ZaCard {
  double sigma_g = 40e6, k_h = 0.2e6, l = 1e-4, k = 100e6, n = 0.5;
  double b = 200e6, b0 = 800e6, alpha0 = 0.003, alpha1 = 0.0001, beta0 = 0.004, beta1 = 0.0002;
  double e0 = 1.0;
};

// The CPU stage's ZA point call, with the variant's switches.
struct CpuZa {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  ZaVariant variant{};
  int32_t nip = 8;
  void operator()(PointCall& c) const {
    ZaVariant v = variant;
    if (v.pressure != nullptr) v.pressure += (c.element - 1) * nip + c.point - 1;
    mat_za_point(c.strain, c.deps, c.stress, c.history, c.record, *c.counter, c.dt,
                 CpuCurves(c.lc_idat, c.lc_val), CpuDamage{}, v);
  }
};

// A started ZA group: every card value non-zero, Young's modulus falling
// with the temperature, heating, expansion; the points start at 293 K
// (element 0) and 493 K (element 1).
MatGroup za_group(int32_t damage_model = 0, int32_t failure = 1, int32_t elements = 1) {
  using namespace mat_slot;
  const ZaCard c;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = kRho;
  r[kYoungsModulus] = kE;
  r[kPoissonsRatio] = kNu;
  r[za_slot::kSigmaG] = c.sigma_g;
  r[za_slot::kHallPetch] = c.k_h;
  r[za_slot::kGrainSize] = c.l;
  r[za_slot::kHardening] = c.k;
  r[za_slot::kExponent] = c.n;
  r[za_slot::kB] = c.b;
  r[za_slot::kB0] = c.b0;
  r[za_slot::kAlpha0] = c.alpha0;
  r[za_slot::kAlpha1] = c.alpha1;
  r[za_slot::kBeta0] = c.beta0;
  r[za_slot::kBeta1] = c.beta1;
  r[za_slot::kReferenceRate] = c.e0;
  r[za_slot::kAthermal] = c.sigma_g + c.k_h / std::sqrt(c.l);
  r[kHeatExpansion] = 5e-5;
  r[kHeatCapacity] = kCp;
  r[kPlasticWorkConversion] = 0.9;
  r[kReferenceTemperature] = kTref;
  if (damage_model != 0) set_damage(r, damage_model, failure);
  MatGroup g(41, za_hist::kCount, r, kHexl, elements);
  g.record[za_slot::kYoungCurve] = g.add_curve({{0.0, 1.4e11}, {293.0, kE}, {1293.0, 1.1e11}});
  init_mat_za_cmat_point(g.record.data(), CpuCurves(g.idat.data(), g.val.data()));
  for (size_t q = 0; q < g.points(); ++q) {
    g.hist(q)[za_hist::kTemperature] = q < 8 ? kTref : kTref + 200.0;
    double shear = 0.0, bulk = 0.0;
    init_mat_za_point(g.record.data(), g.hist(q), shear, bulk);
  }
  return g;
}

constexpr int kCycles = 30;
constexpr double kStep = 3e-4;

class ZaDamageInstance : public HostDeviceTest, public ::testing::WithParamInterface<int32_t> {};

// Failure mode 2 lets the damage grow without eroding; mode 1 erodes the
// element (status 4) once a quarter of its points failed.
TEST_P(ZaDamageInstance, CpuArithmeticGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  const int32_t model = GetParam();
  for (int32_t failure : {2, 1}) {
    for (const StrainPath& path : strain_paths(kStep)) {
      MatGroup cpu = za_group(model, failure, 2), dev = za_group(model, failure, 2);
      for (int k = 0; k < kCycles && !HasFailure(); ++k) {
        cpu.step(path.deps);
        dev.step(path.deps);
        cpu_cycle(cpu, CpuZa{});
        device_cycle(dev, runMatZA);
        expect_same_group(cpu, dev, path.name);
      }
      if (model == 0 && std::string(path.name) != "hydrostatic")
        EXPECT_GT(dev.hist(0)[za_hist::kPlasticStrain], 0.0) << path.name;
      const float damage = static_cast<float>(dev.hist(3)[za_hist::kDamage]);
      const float plastic = static_cast<float>(dev.hist(3)[za_hist::kPlasticStrain]);
      EXPECT_EQ(std::memcmp(&dev.damage_out[3], &damage, sizeof(float)), 0);
      EXPECT_EQ(dev.plastic_out[3], plastic);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Instances, ZaDamageInstance, ::testing::Range(0, 20));

// The part's Mie-Grueneisen state after the routine, as the CPU stage
// applies it (the CPU arithmetic): the same bits, pressures and energies.
TEST_F(HostDeviceTest, ZaCpuArithmeticAppliesTheStateAfterTheRoutine) {
  expect_state_after_routine([] { return za_group(); }, CpuZa{}, runMatZA, kCycles, kStep);
}

// The device variant is the CPU body with the variant's switches: the same
// bits as the host body with them, other bits than the CPU arithmetic.
TEST_F(HostDeviceTest, ZaDeviceVariantIsTheBodyWithItsSwitches) {
  use_cpu_arithmetic(false);
  for (int32_t failure : {0, 6}) {
    MatGroup host = za_group(2, failure), dev = za_group(2, failure), cpu = za_group(2, failure);
    const StrainPath path = strain_paths(kStep)[0];
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      for (MatGroup* g : {&host, &dev, &cpu}) g->step(path.deps);
      cpu_cycle(host, CpuZa{ZaVariant{true, true, true, nullptr}});
      cpu_cycle(cpu, CpuZa{});
      device_cycle(dev, runMatZA);
      expect_same_group(host, dev, "device variant");
    }
    EXPECT_FALSE(same_bits(cpu.stress, dev.stress));
  }
}

// Slot 5 keeps the damage for output: slot 4 with failure mode 6, else the
// larger of slots 3 and 4; the CPU body leaves it alone.
TEST_F(HostDeviceTest, ZaDeviceVariantKeepsTheOutputDamageInSlotFive) {
  use_cpu_arithmetic(false);
  for (int32_t failure : {0, 6}) {
    MatGroup dev = za_group(12, failure), cpu = za_group(12, failure);
    const StrainPath path = strain_paths(kStep)[1];
    bool apart = false;
    for (int k = 0; k < 60; ++k) {
      dev.step(path.deps);
      device_cycle(dev, runMatZA);
      cpu.step(path.deps);
      cpu_cycle(cpu, CpuZa{});
      for (size_t q = 0; q < dev.points(); ++q) {
        const double* h = dev.hist(q);
        const double expected = failure == 6 ? h[4] : std::max(h[3], h[4]);
        ASSERT_EQ(h[za_hist::kDamageOutput], expected) << "failure " << failure;
        apart = apart || h[3] != h[4];
        ASSERT_EQ(cpu.hist(q)[za_hist::kDamageOutput], 0.0);
      }
    }
    EXPECT_TRUE(apart);  // the two damage measures differ, so the rule shows
    EXPECT_GT(dev.hist(0)[za_hist::kDamageOutput], 0.0);
  }
}

// The slope of the stored flow stress: the CPU scales sigma_a with G / G0,
// the device variant does not, so with E(T) off its 293 K value the stored
// flow stress differs by sigma_a (1 - G / G0) deps_p / deps_est.
TEST_F(HostDeviceTest, ZaSlopeOfTheAthermalStress) {
  MatGroup g = za_group();
  double* hist = g.hist(8 - 1);
  hist[za_hist::kTemperature] = 693.0;
  const double* r = g.record.data();
  const double e_mod = CpuCurves(g.idat.data(), g.val.data()).value(1, 693.0, nullptr);
  const double shear = e_mod / (2.0 * (1.0 + kNu));
  const double gamma = 2e-3;
  const double deps[6] = {0, 0, 0, gamma, 0, 0};
  double results[2][za_hist::kCount];
  for (int variant = 0; variant < 2; ++variant) {
    double stress[6] = {}, h[za_hist::kCount];
    std::copy(hist, hist + za_hist::kCount, h);
    int32_t counter = 0;
    rg(kTimeStep) = g.dt;
    mat_za_point(deps, deps, stress, h, r, counter, g.dt, CpuCurves(g.idat.data(), g.val.data()),
                 NoDamage{}, ZaVariant{false, variant == 1, false, nullptr});
    std::copy(h, h + za_hist::kCount, results[variant]);
  }
  const double sigma_eq = std::sqrt(3.0) * shear * gamma;
  const double deps_est = (sigma_eq - hist[za_hist::kYield]) / (3.0 * shear);
  const double deps_p = results[0][za_hist::kPlasticStrain];
  ASSERT_GT(deps_p, 0.0);
  EXPECT_EQ(results[1][za_hist::kPlasticStrain], deps_p);  // the return is the same
  const double expected =
      r[za_slot::kAthermal] * (shear / r[mat_slot::kShearModulus] - 1.0) * deps_p / deps_est;
  EXPECT_NEAR(results[0][za_hist::kYield] - results[1][za_hist::kYield], expected,
              1e-6 * std::fabs(expected));
  EXPECT_GT(std::fabs(expected), 1e3);
}

// The single-precision midpoint iteration finds the same flow stress: the
// device variant's stresses stay within 0.2 % of the CPU body's.
TEST_F(HostDeviceTest, ZaMidpointIterationStaysOnTheFlowStress) {
  use_cpu_arithmetic(false);
  MatGroup dev = za_group(), cpu = za_group();
  const StrainPath path = strain_paths(kStep)[0];
  for (int k = 0; k < kCycles; ++k) {
    dev.step(path.deps);
    device_cycle(dev, runMatZA);
    cpu.step(path.deps);
    cpu_cycle(cpu, CpuZa{});
    const double scale = std::fabs(cpu.stress[0] - cpu.stress[1]);
    for (size_t q = 0; q < dev.points(); ++q)
      ASSERT_NEAR(dev.stress[6 * q] - dev.stress[6 * q + 1],
                  cpu.stress[6 * q] - cpu.stress[6 * q + 1], 2e-3 * scale);
  }
  EXPECT_FALSE(same_bits(cpu.stress, dev.stress));
}

// With the state's pressure (the device variant of a part with an equation
// of state) the body takes each point's pressure from `pressure` and the
// element body applies no state after it.
void run_with_given_pressure(MatArray a, MatParam p, cudaStream_t stream) {
  const GroupArrays group = deviceGroupArrays(a, p, false);
  const ElementUpdateContext c = deviceUpdateContext(a, p, 41, za_hist::kCount);
  kernelMatZA(group, matZAParams(a.props, p.dt, 0), c, DeviceEos{},
              ZaVariant{false, false, false, a.pressure}, p.ngp, p.numPoints, stream);
}

TEST_F(HostDeviceTest, ZaBodyTakesTheStatePressure) {
  use_cpu_arithmetic(false);
  MatGroup g = za_group();
  for (size_t q = 0; q < g.points(); ++q) g.pressure[q] = 1e8 + 1e6 * q;
  const std::vector<double> given = g.pressure;
  g.step(strain_paths(kStep)[0].deps);
  device_cycle(g, run_with_given_pressure);
  for (size_t q = 0; q < g.points(); ++q) {
    const double* s = &g.stress[6 * q];
    EXPECT_NEAR((s[0] + s[1] + s[2]) / 3.0, -given[q], 1e-6);
  }
  EXPECT_EQ(g.pressure, given);

  // The run function's device variant for a part with a state: the mean
  // stress is the negative of whatever pressure the state kernel leaves.
  MatGroup h = za_group();
  h.eos = {1.49, 2.02, 0.0, 0.0};
  for (size_t q = 0; q < h.points(); ++q) h.pressure[q] = 5e7 + 1e6 * q;
  h.step(strain_paths(kStep)[2].deps);
  device_cycle(h, runMatZA, 1);
  for (size_t q = 0; q < h.points(); ++q) {
    const double* s = &h.stress[6 * q];
    EXPECT_NEAR((s[0] + s[1] + s[2]) / 3.0, -h.pressure[q], 1e-6 * std::fabs(h.pressure[q]));
  }
}

// Uniaxial strain of one element, every card value non-zero: past 1 % of
// plastic strain sigma_xx - sigma_yy is the flow stress
//   sigma_a + B exp(-(beta0 - beta1 L) T) + B0 sqrt(eps) exp(-(alpha0 - alpha1 L) T) + K eps^n,
// L = ln(rate / e0), at the point's plastic strain, plastic rate and
// temperature (1 %); the pressure is -K(T) (eps_v - alpha (T - Tref)).
TEST_F(HostDeviceTest, ZaUniaxialStrainFollowsTheFlowStress) {
  use_cpu_arithmetic(false);
  {
    MatGroup g = za_group();
    g.dt = 2e-6;
    const ZaCard c;
    const double deps[6] = {-4e-4, 0, 0, 0, 0, 0};
    int checked = 0;
    for (int k = 0; k < 120; ++k) {
      const double before = g.hist(0)[za_hist::kPlasticStrain];
      const double t = g.hist(0)[za_hist::kTemperature];  // of the update
      g.step(deps);
      device_cycle(g, runMatZA);
      const double* h = g.hist(0);
      const double eps = h[za_hist::kPlasticStrain];
      if (eps < 0.01) continue;
      const double rate = (eps - before) / g.dt;
      const double l = rate / c.e0 > 1.0 ? std::log(rate / c.e0) : 0.0;
      const double flow = g.record[za_slot::kAthermal] +
                          c.b * std::exp(-(c.beta0 - c.beta1 * l) * t) +
                          c.b0 * std::sqrt(eps) * std::exp(-(c.alpha0 - c.alpha1 * l) * t) +
                          c.k * std::pow(eps, c.n);
      ASSERT_NEAR(g.stress[1] - g.stress[0], flow, 0.01 * flow) << "eps_p " << eps;
      const double e_mod = CpuCurves(g.idat.data(), g.val.data()).value(1, t, nullptr);
      const double bulk = e_mod / (3.0 * (1.0 - 2.0 * kNu));
      const double eps_v = g.strain[0] - 5e-5 * (t - kTref);
      const double* s = g.stress.data();
      EXPECT_NEAR((s[0] + s[1] + s[2]) / 3.0, bulk * eps_v, 1e-9 * std::fabs(bulk * eps_v));
      EXPECT_GT(h[za_hist::kTemperature], t);  // plastic heating
      ++checked;
    }
    EXPECT_GT(checked, 20);
  }
}

TEST_F(HostDeviceTest, ZaDamageNumberOutsideTheInstancesLaunchesNothing) {
  MatGroup g = za_group();
  g.record[mat_slot::kDamageModel] = 25.0;
  g.step(strain_paths(kStep)[0].deps);
  const std::vector<double> stress = g.stress, history = g.history;
  device_cycle(g, runMatZA);
  EXPECT_EQ(g.stress, stress);
  EXPECT_EQ(g.history, history);
}

}  // namespace
