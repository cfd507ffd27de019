// The Johnson-Cook model with field input on the host device: its kernel
// runs the CPU stage's element body over a group whose points carry their
// own constants, so with the CPU arithmetic it gives the CPU stage's bits
// along uniaxial, shear and hydrostatic paths and a turned increment for
// every "erode" mode; the device variant holds the damage at 1 and keeps the
// filtered rate at least eps0; and a uniaxial-strain element follows the
// closed-form yield stress (1 + C ln(rate / eps0)) (1 - T*^m) (A + B eps^n).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gpu/kernel_mat_jc_field.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/models/mat_jc_field.h"

namespace {

// The CPU stage's point call, with the variant's switches.
struct CpuJcField {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  JcFieldVariant variant{};
  void operator()(PointCall& c) const {
    mat_jc_field_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, c.dt, variant);
  }
};

// The card values of a point (slots 1..18), every one non-zero.
struct JcFieldCard {
  double e = 2.0e11, nu = 0.3, a = 350e6, b = 275e6, n = 0.36, c = 0.022, m = 1.1;
  double t0 = 293.0, tm = 1793.0, eps0 = 1.0, cp = 460.0, k = 0.9;
  double wc0 = 4e7, c1 = 1e-3, c2 = 0.5;
};

// A started group: point q's A and Wc0 vary as a field would give them; the
// density (slot 0, the element's) 7850; the points start at 600 K.
MatGroup jc_field_group(int32_t erode, const JcFieldCard& card = {}, int32_t elements = 1) {
  std::vector<double> r(mat_slot::kRecordWidth, 0.0);
  r[jc_field_slot::kErode] = erode;
  MatGroup g(29, jc_field_hist::kCount, r, kHexl, elements);
  for (size_t q = 0; q < g.points(); ++q) {
    double values[jc_field_slot::kLastValue + 1] = {};
    values[1] = card.e, values[2] = card.nu;
    const double point[13] = {card.a * (1.0 + 0.02 * q),
                              card.b,
                              card.n,
                              card.c,
                              card.m,
                              card.t0,
                              card.tm,
                              card.eps0,
                              card.cp,
                              card.k,
                              card.wc0 * (1.0 + 0.05 * q),
                              card.c1,
                              card.c2};
    for (int s = 0; s < 13; ++s) values[6 + s] = point[s];
    double* h = g.hist(q);
    h[jc_field_hist::kTemperature] = 600.0;
    init_mat_jc_field_point(values, h, g.stiffness.data() + 6 * (q / g.nip));
    h[jc_field_hist::kDensity] = 7850.0;
  }
  return g;
}

constexpr int kCycles = 30;
constexpr double kStep = 3e-4;

TEST_F(HostDeviceTest, JcFieldCpuArithmeticGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  for (int32_t erode : {0, 1, 2}) {
    for (const StrainPath& path : strain_paths(kStep)) {
      MatGroup cpu = jc_field_group(erode, {}, 2), dev = jc_field_group(erode, {}, 2);
      for (int k = 0; k < kCycles && !HasFailure(); ++k) {
        cpu.step(path.deps);
        dev.step(path.deps);
        cpu_cycle(cpu, CpuJcField{});
        device_cycle(dev, runMatJCField);
        expect_same_group(cpu, dev, path.name);
      }
      if (std::string(path.name) != "hydrostatic")
        EXPECT_GT(dev.hist(0)[jc_field_hist::kPlasticStrain], 0.0) << path.name;
      EXPECT_EQ(dev.damage_out[3], static_cast<float>(dev.hist(3)[jc_field_hist::kDamage]));
      EXPECT_EQ(dev.plastic_out[3], static_cast<float>(dev.hist(3)[jc_field_hist::kPlasticStrain]));
    }
  }
}

// The device variant is the CPU body with its two switches.
TEST_F(HostDeviceTest, JcFieldDeviceVariantIsTheBodyWithItsSwitches) {
  use_cpu_arithmetic(false);
  JcFieldCard card;
  card.wc0 = 1e6;  // the damage passes 1
  card.eps0 = 500.0;
  for (int32_t erode : {0, 1, 2}) {
    MatGroup host = jc_field_group(erode, card), dev = jc_field_group(erode, card);
    const StrainPath path = strain_paths(kStep)[1];
    for (int k = 0; k < kCycles; ++k) {
      host.step(path.deps);
      dev.step(path.deps);
      cpu_cycle(host, CpuJcField{JcFieldVariant{true, true}});
      device_cycle(dev, runMatJCField);
      expect_same_group(host, dev, "device variant");
    }
  }
}

// With "erode" 0 or 1 the device holds the damage at 1 (the CPU lets it pass
// 1); with 2 it may exceed 1 and the stress keeps its deviator; a point
// whose "Wc0" is 0 never damages.
TEST_F(HostDeviceTest, JcFieldDeviceHoldsTheDamageAtOne) {
  use_cpu_arithmetic(false);
  JcFieldCard card;
  card.wc0 = 1e6;
  for (int32_t erode : {0, 1, 2}) {
    MatGroup dev = jc_field_group(erode, card), cpu = jc_field_group(erode, card);
    for (MatGroup* g : {&dev, &cpu}) g->hist(5)[jc_field_hist::kCriticalWork] = 0.0;
    const StrainPath path = strain_paths(kStep)[0];
    for (int k = 0; k < 40; ++k) {
      dev.step(path.deps);
      cpu.step(path.deps);
      device_cycle(dev, runMatJCField);
      cpu_cycle(cpu, CpuJcField{});
    }
    const double d = dev.hist(0)[jc_field_hist::kDamage];
    EXPECT_GT(cpu.hist(0)[jc_field_hist::kDamage], 1.0) << erode;
    EXPECT_EQ(dev.hist(5)[jc_field_hist::kDamage], 0.0) << erode;
    if (erode < 2) {
      EXPECT_EQ(d, 1.0) << erode;
      // The failed points keep their volumetric stress only.
      EXPECT_EQ(dev.stress[3], 0.0);
      EXPECT_EQ(dev.stress[0], dev.stress[1]);
    } else {
      EXPECT_GT(d, 1.0);
      EXPECT_NE(dev.stress[0], dev.stress[1]);
    }
    // Mode 1 marks the failed points and erodes the element; 0 does not.
    EXPECT_EQ(dev.status[0], erode == 1 ? kErosionMaterialFailure : 0) << erode;
  }
}

// After a cycle slower than eps0 the device's filtered rate (slot 19) is
// eps0; the CPU's is the filtered rate itself.
TEST_F(HostDeviceTest, JcFieldDeviceKeepsTheFilteredRateAtEps0) {
  use_cpu_arithmetic(false);
  JcFieldCard card;
  card.eps0 = 1e4;
  MatGroup dev = jc_field_group(2, card), cpu = jc_field_group(2, card);
  const double slow[6] = {1e-5, 0, 0, 0, 0, 0};  // rate 2/3 * 10 per s
  dev.step(slow);
  cpu.step(slow);
  device_cycle(dev, runMatJCField);
  cpu_cycle(cpu, CpuJcField{});
  EXPECT_EQ(dev.hist(0)[jc_field_hist::kRate], card.eps0);
  EXPECT_DOUBLE_EQ(cpu.hist(0)[jc_field_hist::kRate], 0.1 * 2.0 / 3.0 * 1e-5 / cpu.dt);
}

// Uniaxial strain of one element, every card value non-zero: once the
// filtered rate has settled, |sigma_xx - sigma_yy| is
// (1 + C ln(rate / eps0)) (1 - T*^m) (A + B eps^n) with the point's filtered
// rate, the temperature the cycle starts from (T* = (T - T0) / (Tm - T0))
// and its plastic strain (0.5 %); the mean stress is K tr(eps); heating
// raises T by k sigma deps_p / (rho Cp).
TEST_F(HostDeviceTest, JcFieldUniaxialStrainFollowsTheYieldStress) {
  use_cpu_arithmetic(false);
  const JcFieldCard k;
  MatGroup g = jc_field_group(2, k);
  const double deps[6] = {4e-4, 0, 0, 0, 0, 0};
  const double bulk = k.e / (3.0 * (1.0 - 2.0 * k.nu));
  int checked = 0;
  for (int cycle = 0; cycle < 150; ++cycle) {
    const double t = g.hist(0)[jc_field_hist::kTemperature];
    const double eps_before = g.hist(0)[jc_field_hist::kPlasticStrain];
    g.step(deps);
    device_cycle(g, runMatJCField);
    const double* h = g.hist(0);
    const double eps = h[jc_field_hist::kPlasticStrain];
    EXPECT_NEAR((g.stress[0] + g.stress[1] + g.stress[2]) / 3.0, bulk * g.strain[0],
                1e-9 * bulk * g.strain[0]);
    if (cycle < 60) continue;  // the filtered rate settles
    const double rate = h[jc_field_hist::kRate];
    const double ts = (t - k.t0) / (k.tm - k.t0);
    const double yield = (1.0 + k.c * std::log(rate / k.eps0)) * (1.0 - std::pow(ts, k.m)) *
                         (k.a + k.b * std::pow(eps, k.n));
    ASSERT_NEAR(g.stress[0] - g.stress[1], yield, 0.005 * yield) << "eps_p " << eps;
    const double heat = k.k * (g.stress[0] - g.stress[1]) * (eps - eps_before) / (7850.0 * k.cp);
    EXPECT_NEAR(h[jc_field_hist::kTemperature] - t, heat, 1e-9 * t);
    ++checked;
  }
  EXPECT_GT(checked, 50);
  EXPECT_GT(g.hist(0)[jc_field_hist::kRate], 100.0 * k.eps0);
}

}  // namespace
