// The HSS model on the host device: its kernel runs the CPU stage's element
// body over a group, so with the CPU arithmetic it gives the CPU stage's
// stresses, history, stiffness words, status and energies bit for bit, for
// every damage instance and both yield surfaces along uniaxial, shear and
// hydrostatic paths and a turned increment; the device variant's Hosford
// exponent (7 runs 6, 1 von Mises) and its shorter viscous bisection; the
// filtered rate without a filter time; a failed point's pressure; and a
// uniaxial-strain element on the closed-form yield stress.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gpu/kernel_mat_hss.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/models/mat_hss.h"
#include "materials/models/mat_metal_cpu.h"

namespace {

constexpr double kE = 2.1e11, kNu = 0.3, kRho = 7850.0, kTref = 293.0, kAlpha = 3.6e-5;

// The CPU stage's HSS point call, with a bisection of its own.
struct CpuHss {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  HssBisection bisection{};
  void operator()(PointCall& c) const {
    mat_hss_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, *c.volume, c.acc[3],
                  c.acc[2], c.dt, CpuCurves(c.lc_idat, c.lc_val), MetalCpuDamage{}, bisection);
  }
};

struct HssCard {
  double a = 300e6, b = 500e6, n = 0.3, c = 2e3, c_dec = 5e-6, triax = 0.05, hosford = 0.0;
  double tension = 1e-12;  // slot 13, per Pa
  double edot_soft = 100.0, eps0_soft = 0.005, c_soft = 50.0, eta_soft = 0.3, tmax = 2000.0;
  double lref = 0.01, sig0 = 4e8, spring = 0.0, c_rate = 0.0, edot0 = 1.0;
};

// A started HSS group: A follows a curve of the temperature, heating and
// expansion on; the points of element 1 start 150 K warmer.
MatGroup hss_group(const HssCard& k, int32_t damage_model = 0, int32_t failure = 2,
                   int32_t elements = 1) {
  using namespace mat_slot;
  namespace s = hss_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = kRho;
  r[kYoungsModulus] = kE;
  r[kPoissonsRatio] = kNu;
  r[kShearModulus] = kE / (2.0 * (1.0 + kNu));
  r[kBulkModulus] = kE / (3.0 * (1.0 - 2.0 * kNu));
  const double cards[18] = {k.a,       k.b,       k.n,         k.c,         k.c_dec,  k.triax,
                            k.hosford, k.tension, k.edot_soft, k.eps0_soft, k.c_soft, k.eta_soft,
                            k.tmax,    k.lref,    k.sig0,      k.spring,    k.c_rate, k.edot0};
  for (int i = 0; i < 18; ++i) r[s::kA + i] = cards[i];
  r[kHeatExpansion] = kAlpha;
  r[kHeatCapacity] = 460.0;
  r[kPlasticWorkConversion] = 0.9;
  r[kReferenceTemperature] = kTref;
  if (damage_model != 0) set_damage(r, damage_model, failure);
  MatGroup g(50, hss_hist::kCount, r, kHexl, elements);
  g.record[s::kACurve] = g.add_curve({{0.0, 1.1 * k.a}, {kTref, k.a}, {1500.0, 0.3 * k.a}});
  init_mat_hss_cmat_(g.record.data());
  for (size_t q = 0; q < g.points(); ++q) {
    g.hist(q)[hss_hist::kTemperature] = q < 8 ? kTref : kTref + 150.0;
    init_mat_hss_point(g.record.data(), g.hist(q), g.volume[q],
                       CpuCurves(g.idat.data(), g.val.data()));
  }
  return g;
}

constexpr int kCycles = 30;
constexpr double kStep = 3e-4;

class HssDamageInstance : public HostDeviceTest, public ::testing::WithParamInterface<int32_t> {};

// Both surfaces (von Mises, and "hosford" 7, which the CPU runs with
// exponent 8), failure mode 2 (damage without erosion) and 1 (erosion).
TEST_P(HssDamageInstance, CpuArithmeticGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  const int32_t model = GetParam();
  for (double hosford : {0.0, 7.0}) {
    for (int32_t failure : {2, 1}) {
      for (const StrainPath& path : strain_paths(kStep)) {
        HssCard card;
        card.hosford = hosford;
        MatGroup cpu = hss_group(card, model, failure, 2), dev = hss_group(card, model, failure, 2);
        for (int k = 0; k < kCycles && !HasFailure(); ++k) {
          cpu.step(path.deps);
          dev.step(path.deps);
          cpu_cycle(cpu, CpuHss{});
          device_cycle(dev, runMatHSS);
          expect_same_group(cpu, dev, path.name);
        }
        if (model == 0 && std::string(path.name) != "hydrostatic")
          EXPECT_GT(dev.hist(0)[hss_hist::kPlasticStrain], 0.0) << path.name;
        const float damage = static_cast<float>(dev.hist(3)[hss_hist::kDamageLevel]);
        EXPECT_EQ(std::memcmp(&dev.damage_out[3], &damage, sizeof(float)), 0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Instances, HssDamageInstance, ::testing::Range(0, 20));

// The spring-dashpot branch with a non-linear dashpot curve and rate
// hardening: the CPU body's bisection, bit for bit.
HssCard spring_card() {
  HssCard k;
  k.spring = 2e10;
  k.c_rate = 0.02;
  return k;
}

void add_dashpot_curve(MatGroup& g) {
  g.record[hss_slot::kViscousCurve] =
      g.add_curve({{0.0, 0.0}, {10.0, 2e7}, {100.0, 5e7}, {1e4, 1.5e8}, {1e6, 3e8}});
}

TEST_F(HostDeviceTest, HssSpringDashpotCpuArithmeticGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  for (const StrainPath& path : strain_paths(kStep)) {
    MatGroup cpu = hss_group(spring_card()), dev = hss_group(spring_card());
    add_dashpot_curve(cpu);
    add_dashpot_curve(dev);
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      cpu.step(path.deps);
      dev.step(path.deps);
      cpu_cycle(cpu, CpuHss{});
      device_cycle(dev, runMatHSS);
      expect_same_group(cpu, dev, path.name);
    }
  }
}

// The device variant's bisection (20 passes, 1e-5) against the CPU's (40,
// 1e-6): the host body with the device's bisection gives the device's bits,
// and the stresses stay within 1e-4 of the CPU body's.
TEST_F(HostDeviceTest, HssDeviceBisectionIsShorter) {
  use_cpu_arithmetic(false);
  MatGroup host = hss_group(spring_card()), dev = hss_group(spring_card()),
           cpu = hss_group(spring_card());
  for (MatGroup* g : {&host, &dev, &cpu}) add_dashpot_curve(*g);
  const StrainPath path = strain_paths(kStep)[1];
  for (int k = 0; k < kCycles; ++k) {
    for (MatGroup* g : {&host, &dev, &cpu}) g->step(path.deps);
    cpu_cycle(host, CpuHss{kHSSDeviceBisection});
    cpu_cycle(cpu, CpuHss{});
    device_cycle(dev, runMatHSS);
    expect_same_group(host, dev, "device bisection");
    const double scale = std::fabs(cpu.stress[3]);
    for (size_t q = 0; q < 6 * dev.points(); ++q)
      ASSERT_NEAR(dev.stress[q], cpu.stress[q], 1e-4 * scale);
  }
  EXPECT_FALSE(same_bits(cpu.history, dev.history));
}

// "hosford" 7 runs exponent 6 on the device (the CPU 8), and 1 the von Mises
// instance (the CPU exponent 2).
TEST_F(HostDeviceTest, HssDeviceHosfordExponentLowersAnOddValue) {
  use_cpu_arithmetic(false);
  EXPECT_EQ(hssDeviceExponent(7.0), 6);
  EXPECT_EQ(hssDeviceExponent(6.6), 6);
  EXPECT_EQ(hssDeviceExponent(1.0), 0);
  EXPECT_EQ(hssDeviceExponent(0.0), 0);
  for (const auto [given, runs] : {std::pair{7.0, 6.0}, std::pair{1.0, 0.0}}) {
    HssCard card;
    card.hosford = given;
    MatGroup dev = hss_group(card), cpu = hss_group(card);
    card.hosford = runs;
    MatGroup host = hss_group(card);
    const StrainPath path = strain_paths(kStep)[3];
    for (int k = 0; k < kCycles; ++k) {
      for (MatGroup* g : {&host, &dev, &cpu}) g->step(path.deps);
      cpu_cycle(host, CpuHss{});
      cpu_cycle(cpu, CpuHss{});
      device_cycle(dev, runMatHSS);
      expect_same_group(host, dev, "device exponent");
    }
    EXPECT_FALSE(same_bits(cpu.stress, dev.stress)) << given;
  }
}

// Without a filter time ("c_dec" 0) the filtered rate is the cycle's rate
// (r = 0: the body filters the increment's normal components and its tensor
// shears) and stiffness word 4 is 0; with one it is exp(-dt / c_dec). Word 3
// is the viscous term c / sqrt(2 E rho).
TEST_F(HostDeviceTest, HssFilterTimeZeroTakesTheCurrentRate) {
  use_cpu_arithmetic(false);
  for (double c_dec : {0.0, 5e-6}) {
    HssCard card;
    card.c_dec = c_dec;
    MatGroup g = hss_group(card);
    const StrainPath path = strain_paths(kStep)[3];
    for (int k = 0; k < 3; ++k) {
      g.step(path.deps);
      device_cycle(g, runMatHSS);
    }
    const double* d = g.deps.data();
    const double rate[6] = {d[0], d[1], d[2], 0.5 * d[3], 0.5 * d[4], 0.5 * d[5]};
    for (int i = 0; i < 6; ++i) {
      const double filtered = g.hist(0)[hss_hist::kViscous + i];
      if (c_dec == 0.0)
        EXPECT_DOUBLE_EQ(filtered, rate[i] / g.dt) << i;
      else
        EXPECT_NE(filtered, rate[i] / g.dt) << i;
    }
    EXPECT_EQ(g.stiffness[3], c_dec == 0.0 ? 0.0 : std::exp(-g.dt / c_dec));
    EXPECT_DOUBLE_EQ(g.stiffness[2], card.c / std::sqrt(2.0 * kE * kRho));
  }
}

// A point whose damage for output reached 1 with failure mode 0 carries its
// pressure only: the normal stresses are K (eps_v - alpha (T - Tref)), the
// shears 0, and both stiffness words 0.
TEST_F(HostDeviceTest, HssFailedPointKeepsItsMeanStress) {
  use_cpu_arithmetic(false);
  MatGroup g = hss_group(HssCard{}, 5, 0);
  for (size_t q = 0; q < g.points(); ++q) g.hist(q)[hss_hist::kDamageLevel] = 1.0;
  g.stiffness[2] = g.stiffness[3] = 7.0;
  const StrainPath path = strain_paths(kStep)[3];
  for (int k = 0; k < 4; ++k) {
    g.step(path.deps);
    device_cycle(g, runMatHSS);
  }
  const double bulk = kE / (3.0 * (1.0 - 2.0 * kNu));
  for (size_t q = 0; q < g.points(); ++q) {
    const double* e = &g.strain[6 * q];
    const double mean = bulk * (e[0] + e[1] + e[2] - kAlpha * (g.hist(q)[1] - kTref));
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(g.stress[6 * q + i], mean);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(g.stress[6 * q + i], 0.0);
  }
  EXPECT_EQ(g.stiffness[2], 0.0);
  EXPECT_EQ(g.stiffness[3], 0.0);
}

// Uniaxial compressive strain of one element, every parameter that acts
// there non-zero (no rate hardening). The stored yield stress (slot 5) is
// F (A + B eps^n) + triax max(0, F (A + B eps^n) + 3 F p)
// + t13 (3 p - F (A + B eps^n))^2 (the last with 3 p above it), p =
// -K (eps_v - alpha (T - Tref)) and A of the temperature curve; the
// softening factor F is 1 - eta (1 - exp(-L C (eps_s - eps0_soft))) of the
// softening strain the cycle starts from; and while F is 1 the stress
// difference |sigma_xx - sigma_yy| is that yield stress plus the viscous
// stress c |v| along the filtered rate v (0.5 %). (Once softened, the
// return's hardened estimate takes the unsoftened pressure term, so the
// returned stress lies a little above the surface.)
TEST_F(HostDeviceTest, HssUniaxialStrainFollowsTheYieldStress) {
  use_cpu_arithmetic(false);
  const HssCard k;
  MatGroup g = hss_group(k);
  const double deps[6] = {-4e-4, 0, 0, 0, 0, 0};
  const double bulk = kE / (3.0 * (1.0 - 2.0 * kNu));
  int on_surface = 0, softened = 0;
  bool tension_term = false;
  for (int cycle = 0; cycle < 120; ++cycle) {
    const double t = g.hist(0)[hss_hist::kTemperature];
    const double eps_s = g.hist(0)[hss_hist::kSoftening];
    g.step(deps);
    device_cycle(g, runMatHSS);
    const double* h = g.hist(0);
    const double eps = h[hss_hist::kPlasticStrain];
    if (eps == 0.0) continue;
    const double size = h[hss_hist::kSizeFactor];
    const double f =
        eps_s >= k.eps0_soft
            ? 1.0 - k.eta_soft * (1.0 - std::exp(-size * k.c_soft * (eps_s - k.eps0_soft)))
            : 1.0;
    ASSERT_NEAR(1.0 - h[hss_hist::kSofteningLevel], f, 1e-12);
    const double a = CpuCurves(g.idat.data(), g.val.data()).value(1, t, nullptr);
    const double p = -bulk * (g.strain[0] - kAlpha * (t - kTref));
    const double s0 = f * (a + k.b * std::pow(eps, k.n));
    double yield = s0 + k.triax * std::max(0.0, s0 + 3.0 * f * p);
    if (3.0 * p > s0) yield += k.tension * (3.0 * p - s0) * (3.0 * p - s0);
    ASSERT_NEAR(h[hss_hist::kYield], yield, 1e-9 * yield);
    tension_term = tension_term || 3.0 * p > s0;
    if (f < 1.0) {
      ++softened;
      continue;
    }
    const double* v = h + hss_hist::kViscous;
    const double expected = yield + k.c * (v[1] - v[0]);
    if (eps > 0.002) {
      ASSERT_NEAR(g.stress[1] - g.stress[0], expected, 0.005 * expected) << "eps_p " << eps;
      ++on_surface;
    }
  }
  EXPECT_GT(on_surface, 3);
  EXPECT_GT(softened, 20);
  EXPECT_TRUE(tension_term);
}

TEST_F(HostDeviceTest, HssDamageNumberOutsideTheInstancesLaunchesNothing) {
  MatGroup g = hss_group(HssCard{});
  g.record[mat_slot::kDamageModel] = 25.0;
  g.step(strain_paths(kStep)[0].deps);
  const std::vector<double> stress = g.stress, history = g.history;
  device_cycle(g, runMatHSS);
  EXPECT_EQ(g.stress, stress);
  EXPECT_EQ(g.history, history);
}

}  // namespace
