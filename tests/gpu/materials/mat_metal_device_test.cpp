// The METAL model on the host device: its kernel runs the CPU stage's
// element body over a group, so with the CPU arithmetic it gives the CPU
// stage's stresses, history, stiffness words, equation-of-state data,
// status and energies bit for bit, for every damage instance and both yield
// surfaces along uniaxial, shear and hydrostatic paths and a turned
// increment; the device variant is the same body with its switches (at most
// 50 rate passes, the smoothed rate of a rate-independent return, the
// state's pressure, the regularised increment of the damage model); the
// homologous temperature is capped at 0.9999; the plastic work heats through
// the heat capacity curve when the thermal property gives one; and a point
// past the plastic strain limit flows no further.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_metal.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/models/mat_metal.h"
#include "materials/models/mat_metal_cpu.h"

namespace {

constexpr double kE = 2.1e11, kNu = 0.3, kRho = 7850.0, kTref = 293.0, kAlpha = 3.6e-5;
constexpr double kShear = kE / (2.0 * (1.0 + kNu)), kBulk = kE / (3.0 * (1.0 - 2.0 * kNu));

// The CPU stage's METAL point call, with the variant's switches.
struct CpuMetal {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  MetalVariant variant{};
  int32_t nip = 8;
  void operator()(PointCall& c) const {
    MetalVariant v = variant;
    if (v.pressure != nullptr) v.pressure += (c.element - 1) * nip + c.point - 1;
    if (v.regularized != nullptr) v.regularized += c.element - 1;
    mat_metal_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, *c.volume,
                    c.fields, c.nfield, c.dt, CpuCurves(c.lc_idat, c.lc_val), MetalCpuDamage{}, v);
  }
};

struct MetalCard {
  double xi = 0.0, tresca = 0.0, c = 0.02, eps0 = 1.0, m = 1.0, t0 = kTref, tm = 1356.0;
  double s0 = 0.01, s1 = 0.2, evoid = 0.01, viscous = 0.0, soft_limit = 0.05, limit = 1e20;
  double yield = 3e8;  // of the hardening curve at eps_p = 0
};

// A started METAL group on a hardening curve, heating and expansion on; the
// points of element 1 start 150 K warmer.
MatGroup metal_group(const MetalCard& k, int32_t damage_model = 0, int32_t failure = 2,
                     int32_t elements = 1, int32_t cls = kHexl) {
  using namespace mat_slot;
  namespace s = metal_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = kRho;
  r[kYoungsModulus] = kE;
  r[kPoissonsRatio] = kNu;
  r[kShearModulus] = kShear;
  r[kBulkModulus] = kBulk;
  r[s::kKinematic] = k.xi;
  r[s::kTresca] = k.tresca;
  r[s::kRateExponent] = k.c;
  r[s::kReferenceRate] = k.eps0;
  r[s::kSofteningExponent] = k.m;
  r[s::kSofteningStart] = k.t0;
  r[s::kMeltTemperature] = k.tm;
  r[s::kDamageStart] = k.s0;
  r[s::kDamageStrength] = k.s1;
  r[s::kVoidStrain] = k.evoid;
  r[s::kAdditiveRate] = k.viscous;
  r[s::kSofteningLimit] = k.soft_limit;
  r[s::kPlasticStrainLimit] = k.limit;
  r[kHeatExpansion] = kAlpha;
  r[kHeatCapacity] = 460.0;
  r[kPlasticWorkConversion] = 0.9;
  r[kReferenceTemperature] = kTref;
  if (damage_model != 0) set_damage(r, damage_model, failure);
  MatGroup g(3, metal_hist::kCount, r, cls, elements);
  g.record[s::kCurve] = g.add_curve(
      {{0.0, k.yield}, {0.02, 1.3 * k.yield}, {0.2, 1.7 * k.yield}, {2.0, 2.5 * k.yield}});
  for (size_t q = 0; q < g.points(); ++q) {
    g.hist(q)[metal_hist::kTemperature] = q < static_cast<size_t>(g.nip) ? kTref : kTref + 150.0;
    init_mat_metal_point(g.record.data(), &g.stress[6 * q], g.hist(q), nullptr, 0,
                         CpuCurves(g.idat.data(), g.val.data()));
  }
  return g;
}

// The damage for output of a METAL point: the larger of slots 2 and 3 for
// damage models 2 and 12, slot 3 for model 8, else slot 2.
double output_damage(const double* h, int32_t model) {
  return gpu_material::global::damage_for_output(model, h[metal_hist::kDamage],
                                                 h[metal_hist::kDamage2]);
}

constexpr int kCycles = 30;
constexpr double kStep = 3e-4;

class MetalDamageInstance : public HostDeviceTest, public ::testing::WithParamInterface<int32_t> {};

// Both surfaces (von Mises, and "tresca" 1, the exponent 16), failure mode 2
// (damage without erosion) and 1 (erosion), with rate hardening.
TEST_P(MetalDamageInstance, CpuArithmeticGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  const int32_t model = GetParam();
  for (double tresca : {0.0, 1.0}) {
    for (int32_t failure : {2, 1}) {
      for (const StrainPath& path : strain_paths(kStep)) {
        MetalCard card;
        card.tresca = tresca;
        MatGroup cpu = metal_group(card, model, failure, 2),
                 dev = metal_group(card, model, failure, 2);
        for (int k = 0; k < kCycles && !HasFailure(); ++k) {
          cpu.step(path.deps);
          dev.step(path.deps);
          cpu_cycle(cpu, CpuMetal{});
          device_cycle(dev, runMatMetal);
          expect_same_group(cpu, dev, path.name);
        }
        if (model == 0 && std::string(path.name) != "hydrostatic")
          EXPECT_GT(dev.hist(0)[metal_hist::kPlasticStrain], 0.0) << path.name;
        const float damage = static_cast<float>(output_damage(dev.hist(3), model));
        const float plastic = static_cast<float>(dev.hist(3)[metal_hist::kPlasticStrain]);
        EXPECT_EQ(std::memcmp(&dev.damage_out[3], &damage, sizeof(float)), 0) << path.name;
        EXPECT_EQ(dev.plastic_out[3], plastic);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Instances, MetalDamageInstance, ::testing::Range(0, 20));

// The other returns on both surfaces: rate independent, kinematic hardening
// (the curve's inverse lookup), the additive rate term, the Tresca exponent
// 4 and a plastic strain limit the paths cross.
TEST_F(HostDeviceTest, MetalReturnsCpuArithmeticGiveTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  struct Case {
    const char* name;
    MetalCard card;
  };
  std::vector<Case> cases(5);
  cases[0].name = "rate independent";
  cases[0].card.c = 0.0;
  cases[1].name = "kinematic";
  cases[1].card.xi = 0.4;
  cases[2].name = "additive rate";
  cases[2].card.viscous = 5e7;
  cases[3].name = "exponent 4";
  cases[3].card.tresca = 4.0;
  cases[4].name = "plastic strain limit";
  cases[4].card.limit = 0.004;
  for (const Case& c : cases) {
    for (double tresca : {0.0, 1.0}) {
      MetalCard card = c.card;
      if (card.tresca == 0.0) card.tresca = tresca;
      for (const StrainPath& path : strain_paths(kStep)) {
        MatGroup cpu = metal_group(card, 0, 2, 2), dev = metal_group(card, 0, 2, 2);
        for (int k = 0; k < kCycles && !HasFailure(); ++k) {
          cpu.step(path.deps);
          dev.step(path.deps);
          cpu_cycle(cpu, CpuMetal{});
          device_cycle(dev, runMatMetal);
          expect_same_group(cpu, dev, (std::string(c.name) + ", " + path.name).c_str());
        }
      }
    }
  }
}

// The part's Mie-Grueneisen state after the routine, as the CPU stage
// applies it (the CPU arithmetic): the same bits, pressures and energies.
TEST_F(HostDeviceTest, MetalCpuArithmeticAppliesTheStateAfterTheRoutine) {
  expect_state_after_routine([] { return metal_group(MetalCard{}); }, CpuMetal{}, runMatMetal, kCycles, kStep);
}

// The device variant is the CPU body with the variant's switches: the same
// bits as the host body with them, other bits than the CPU arithmetic.
TEST_F(HostDeviceTest, MetalDeviceVariantIsTheBodyWithItsSwitches) {
  use_cpu_arithmetic(false);
  for (double c : {0.0, 0.02}) {
    MetalCard card;
    card.c = c;
    MatGroup host = metal_group(card, 1, 2), dev = metal_group(card, 1, 2),
             cpu = metal_group(card, 1, 2);
    const StrainPath path = strain_paths(kStep)[0];
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      for (MatGroup* g : {&host, &dev, &cpu}) g->step(path.deps);
      cpu_cycle(host, CpuMetal{metalVariant(false, nullptr, nullptr)});
      cpu_cycle(cpu, CpuMetal{});
      device_cycle(dev, runMatMetal);
      expect_same_group(host, dev, "device variant");
    }
    // Without rate hardening the stored rate differs (and through it the
    // damage model's rate); with it the iteration settles well before 50
    // passes and the bits are the CPU's.
    EXPECT_EQ(same_bits(cpu.history, dev.history), c != 0.0) << c;
  }
}

// A rate factor (1 + rate / eps0)^C steep at a tiny reference rate (C 20,
// eps0 1e-12) brackets the plastic strain rate for some 60 passes before
// the factor settles: the device stops at pass 50 (its bits are those of
// the body bounded at 50, not at 49, 51 or the CPU's 100).
TEST_F(HostDeviceTest, MetalDeviceRateIterationStopsAtPassFifty) {
  use_cpu_arithmetic(false);
  MetalCard card;
  card.c = 20.0;
  card.eps0 = 1e-12;
  const StrainPath path = strain_paths(2e-3)[1];
  MatGroup dev = metal_group(card);
  dev.step(path.deps);
  device_cycle(dev, runMatMetal);
  ASSERT_GT(dev.hist(0)[metal_hist::kPlasticStrain], 0.0);
  for (const int32_t passes : {49, 50, 51, kRateIterations}) {
    MatGroup host = metal_group(card);
    host.step(path.deps);
    cpu_cycle(host, CpuMetal{MetalVariant{passes, true}});
    if (passes == kMetalDeviceRatePasses)
      expect_same_group(host, dev, "bounded at 50");
    else
      EXPECT_FALSE(same_bits(host.history, dev.history)) << passes;
  }
}

// Without rate hardening the stored plastic strain rate moves towards
// deps_p / dt by 1 % a cycle on the device (the CPU stores deps_p / dt).
TEST_F(HostDeviceTest, MetalDeviceSmoothsTheRateOfARateIndependentReturn) {
  use_cpu_arithmetic(false);
  MetalCard card;
  card.c = 0.0;
  MatGroup g = metal_group(card);
  const double deps[6] = {-4e-4, 0, 0, 0, 0, 0};
  int plastic = 0;
  double last = 0.0;
  for (int k = 0; k < 40; ++k) {
    const double eps = g.hist(0)[metal_hist::kPlasticStrain];
    const double rate = g.hist(0)[metal_hist::kRate];
    g.step(deps);
    device_cycle(g, runMatMetal);
    const double deps_p = g.hist(0)[metal_hist::kPlasticStrain] - eps;
    const double expected = 0.99 * rate + 0.01 * deps_p / g.dt;
    ASSERT_NEAR(g.hist(0)[metal_hist::kRate], expected, 1e-9 * std::fabs(expected)) << k;
    plastic += deps_p > 0.0;
    last = deps_p / g.dt;
  }
  EXPECT_GT(plastic, 30);
  // After n plastic cycles at a near-steady deps_p the rate is about
  // 1 - 0.99^n of deps_p / dt: well below it, and not 0.
  EXPECT_LT(g.hist(0)[metal_hist::kRate], 0.5 * last);
  EXPECT_GT(g.hist(0)[metal_hist::kRate], 0.1 * last);
}

// The homologous temperature is capped at 0.9999: with m 1, T0 0 and Tm 1 a
// point at T = 1 (or above the melt) keeps a thermal factor of 1e-4, or the
// softening limit when that is larger, never 0. The current yield stress
// (slot 7) of an unstrained cycle is that factor times slot 4.
TEST_F(HostDeviceTest, MetalHomologousTemperatureIsCappedAtTheMelt) {
  use_cpu_arithmetic(false);
  for (double limit : {0.0, 0.01}) {
    for (double t : {1.0, 1.5}) {
      MetalCard card;
      card.t0 = 0.0;
      card.tm = 1.0;
      card.m = 1.0;
      card.soft_limit = limit;
      MatGroup g = metal_group(card);
      for (size_t q = 0; q < g.points(); ++q) g.hist(q)[metal_hist::kTemperature] = t;
      const double none[6] = {0, 0, 0, 0, 0, 0};
      g.step(none);
      device_cycle(g, runMatMetal);
      const double factor = std::max(limit, 1e-4);
      for (size_t q = 0; q < g.points(); ++q) {
        const double* h = g.hist(q);
        EXPECT_NEAR(h[metal_hist::kYield], factor * h[metal_hist::kIsoYield],
                    1e-9 * h[metal_hist::kIsoYield])
            << "T " << t << ", limit " << limit;
        EXPECT_GT(h[metal_hist::kYield], 0.0);
      }
    }
  }
}

// With a heat capacity curve (the property's constant capacity stored as
// 1e20) the plastic work heats the point by beta sigma deps_p / (rho c(T)),
// c the curve at the temperature of the start of the step, on the CPU stage
// and on the device alike.
TEST_F(HostDeviceTest, MetalHeatsWithTheHeatCapacityCurve) {
  MetalCard card;
  card.c = 0.0;
  card.m = 0.0;
  auto heated = [&](bool device) {
    use_cpu_arithmetic(false);
    MatGroup g = metal_group(card);
    g.record[mat_slot::kHeatCapacity] = static_cast<double>(1e20f);
    g.record[metal_slot::kHeatCapacityCurve] = g.add_curve({{0.0, 200.0}, {2000.0, 600.0}});
    const double deps[6] = {-2e-3, 0, 0, 0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      std::vector<double> t(g.points()), e(g.points());
      for (size_t q = 0; q < g.points(); ++q)
        t[q] = g.hist(q)[metal_hist::kTemperature], e[q] = g.hist(q)[metal_hist::kPlasticStrain];
      g.step(deps);
      if (device)
        device_cycle(g, runMatMetal);
      else
        cpu_cycle(g, CpuMetal{});
      for (size_t q = 0; q < g.points(); ++q) {
        const double* h = g.hist(q);
        const double deps_p = h[metal_hist::kPlasticStrain] - e[q];
        EXPECT_GT(deps_p, 0.0);
        const double* s = &g.stress[6 * q];
        const double m = (s[0] + s[1] + s[2]) / 3.0;
        const double sigma = std::sqrt(1.5 * ((s[0] - m) * (s[0] - m) + (s[1] - m) * (s[1] - m) +
                                              (s[2] - m) * (s[2] - m)) +
                                       3.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
        const double expected = 0.9 * sigma * deps_p / (kRho * (200.0 + 0.2 * t[q]));
        EXPECT_NEAR(h[metal_hist::kTemperature] - t[q], expected, 1e-9 * expected)
            << (device ? "device" : "cpu") << ", cycle " << k << ", point " << q;
      }
    }
  };
  heated(false);
  heated(true);
}

// Simple shear on a flat hardening curve, rate independent, no softening:
// the stress (tau, 0, -tau) flows at the equivalent stress of the surface,
// sqrt(3) tau for von Mises and ((2 + 2^m) / 2)^(1/m) tau for the
// generalised Tresca exponent m, "tresca" 1 being m = 16 (0.01 %, the
// Tresca return's tolerance).
TEST_F(HostDeviceTest, MetalShearFlowsOnTheSurfaceOfTheExponent) {
  use_cpu_arithmetic(false);
  struct Case {
    double tresca, ratio;  // the card's switch; equivalent stress over tau
  };
  const Case cases[] = {{0.0, std::sqrt(3.0)},
                        {1.0, std::pow(0.5 * (2.0 + std::pow(2.0, 16)), 1.0 / 16)},
                        {6.0, std::pow(0.5 * (2.0 + std::pow(2.0, 6)), 1.0 / 6)}};
  for (const Case& k : cases) {
    MetalCard card;
    card.tresca = k.tresca;
    card.c = 0.0;
    card.m = 0.0;
    MatGroup g = metal_group(card);
    for (size_t i = 1; i < g.val.size(); i += 2) g.val[i] = card.yield;
    const StrainPath path = strain_paths(2e-4)[1];
    for (int cycle = 0; cycle < 40; ++cycle) {
      g.step(path.deps);
      device_cycle(g, runMatMetal);
    }
    ASSERT_GT(g.hist(0)[metal_hist::kPlasticStrain], 1e-3) << k.tresca;
    for (size_t q = 0; q < g.points(); ++q)
      EXPECT_NEAR(k.ratio * std::fabs(g.stress[6 * q + 3]), card.yield, 1e-4 * card.yield)
          << "tresca " << k.tresca << ", point " << q;
  }
}

// Steady simple shear at the engineering rate g on a flat curve: the
// plastic strain rate is g / sqrt(3) and the equivalent stress sqrt(3) tau
// is the rate-hardened yield stress, sigma0 (1 + rate / eps0)^C, or with the
// additive coefficient D sigma0 + D (rate / eps0)^C (the iteration's 0.1 %),
// on the device (at most 50 passes) and on the CPU stage (100).
TEST_F(HostDeviceTest, MetalSteadyShearFlowsAtTheRateHardenedStress) {
  use_cpu_arithmetic(false);
  struct Case {
    double c, eps0, viscous;
  };
  for (const Case& k : {Case{0.05, 1.0, 0.0}, Case{0.2, 20.0, 0.0}, Case{0.5, 2.0, 1e6}}) {
    for (bool device : {true, false}) {
      MetalCard card;
      card.c = k.c;
      card.eps0 = k.eps0;
      card.viscous = k.viscous;
      card.m = 0.0;
      MatGroup g = metal_group(card);
      for (size_t i = 1; i < g.val.size(); i += 2) g.val[i] = card.yield;
      const StrainPath path = strain_paths(1e-3)[1];
      for (int cycle = 0; cycle < 60; ++cycle) {
        g.step(path.deps);
        if (device)
          device_cycle(g, runMatMetal);
        else
          cpu_cycle(g, CpuMetal{});
      }
      for (size_t q = 0; q < g.points(); ++q) {
        // The point's increment is 1 + 0.01 q times the path's.
        const double rate = (1.0 + 0.01 * q) * path.deps[3] / g.dt / std::sqrt(3.0);
        const double sigma = k.viscous == 0.0
                                 ? card.yield * std::pow(1.0 + rate / k.eps0, k.c)
                                 : card.yield + k.viscous * std::pow(rate / k.eps0, k.c);
        EXPECT_NEAR(std::sqrt(3.0) * std::fabs(g.stress[6 * q + 3]), sigma, 2e-3 * sigma)
            << "C " << k.c << (device ? ", device" : ", cpu") << ", point " << q;
      }
    }
  }
}

// A point past the plastic strain limit flows no further and its damage
// becomes 1; it loses its deviatoric stress (failure mode 0 or 1). With a
// damage model and failure mode 1 its element erodes (status 4); the
// instance without a damage model fails no point.
TEST_F(HostDeviceTest, MetalPastThePlasticStrainLimitNoFurtherFlow) {
  use_cpu_arithmetic(false);
  for (const auto [model, failure] : {std::pair{0, 0}, std::pair{5, 1}}) {
    MetalCard card;
    card.limit = 0.2;
    MatGroup g = metal_group(card, model, failure);
    for (size_t q = 0; q < g.points(); ++q) g.hist(q)[metal_hist::kPlasticStrain] = 0.25;
    g.step(strain_paths(5e-3)[1].deps);
    device_cycle(g, runMatMetal);
    for (size_t q = 0; q < g.points(); ++q) {
      EXPECT_EQ(g.hist(q)[metal_hist::kPlasticStrain], 0.25) << model;
      EXPECT_EQ(g.hist(q)[metal_hist::kDamage], 1.0) << model;
      for (int i = 3; i < 6; ++i) EXPECT_EQ(g.stress[6 * q + i], 0.0) << model;
    }
    EXPECT_EQ(g.status[0], model == 0 ? 0 : 4);
  }
}

// With the state's pressure (the device variant of a part with an equation
// of state) the body takes each point's pressure from `pressure` and the
// element body applies no state after it.
void run_with_given_pressure(MatArray a, MatParam p, cudaStream_t stream) {
  const GroupArrays group = deviceGroupArrays(a, p, false);
  const ElementUpdateContext c = deviceUpdateContext(a, p, 3, metal_hist::kCount);
  kernelMatMetal(group, matMetalParams(a.props, p.dt), c, DeviceEos{},
                 metalVariant(false, a.pressure, nullptr), p.ngp, p.numPoints, stream);
}

TEST_F(HostDeviceTest, MetalBodyTakesTheStatePressure) {
  use_cpu_arithmetic(false);
  MatGroup g = metal_group(MetalCard{});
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
  MatGroup h = metal_group(MetalCard{});
  h.eos = {1.49, 2.02, 0.0, 0.0};
  for (size_t q = 0; q < h.points(); ++q) h.pressure[q] = 5e7 + 1e6 * q;
  h.step(strain_paths(kStep)[2].deps);
  follow_strain(h);
  device_cycle(h, runMatMetal, 1);
  for (size_t q = 0; q < h.points(); ++q) {
    const double* s = &h.stress[6 * q];
    EXPECT_NEAR((s[0] + s[1] + s[2]) / 3.0, -h.pressure[q], 1e-6 * std::fabs(h.pressure[q]));
  }
}

// The regularised strain of a hexc element (its first eight points against
// its last eight) scales the plastic strain increment the damage model
// receives on the device: with Johnson-Cook damage (linear in the increment
// at a given rate) a cycle adds 1 + r times the damage of the same cycle
// without a length, r = min(C, L/8 |A - B| / max(0.01, |A + B|)) of the
// point sums A and B of the accumulated strain.
TEST_F(HostDeviceTest, MetalDeviceDamageTakesTheRegularisedIncrement) {
  use_cpu_arithmetic(false);
  const double length = 5.0, cap = 1.0;
  MatGroup plain = metal_group(MetalCard{}, 1, 2, 1, kHexc);
  MatGroup regular = plain;
  regular.record[metal_slot::kRegularisationLength] = length;
  regular.record[metal_slot::kRegularisationCap] = cap;
  const StrainPath path = strain_paths(2e-3)[0];
  for (MatGroup* g : {&plain, &regular}) {
    g->step(path.deps);
    device_cycle(*g, runMatMetal);
  }
  double d[6], s[6];
  for (int i = 0; i < 6; ++i) {
    double a = 0.0, b = 0.0;
    for (int q = 0; q < 8; ++q)
      a += regular.strain[6 * q + i], b += regular.strain[6 * (56 + q) + i];
    d[i] = a - b;
    s[i] = a + b;
  }
  auto norm = [](const double* x) {
    return std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2] +
                     0.5 * (x[3] * x[3] + x[4] * x[4] + x[5] * x[5]));
  };
  const double r = std::min(cap, length * 0.125 * norm(d) / std::max(0.01, norm(s)));
  ASSERT_GT(r, 0.05);
  EXPECT_NEAR(regular.regularized[0], r, 1e-6 * r);
  EXPECT_EQ(plain.regularized[0], 0.0f);
  const double scale = 1.0 + static_cast<double>(regular.regularized[0]);
  for (size_t q = 0; q < plain.points(); ++q) {
    const double added = plain.hist(q)[metal_hist::kDamage];
    ASSERT_GT(added, 0.0);
    EXPECT_NEAR(regular.hist(q)[metal_hist::kDamage], scale * added, 1e-12 * added) << q;
  }
}

TEST_F(HostDeviceTest, MetalDamageNumberOutsideTheInstancesLaunchesNothing) {
  MatGroup g = metal_group(MetalCard{});
  g.record[mat_slot::kDamageModel] = 25.0;
  g.step(strain_paths(kStep)[0].deps);
  const std::vector<double> stress = g.stress, history = g.history;
  device_cycle(g, runMatMetal);
  EXPECT_EQ(g.stress, stress);
  EXPECT_EQ(g.history, history);
}

}  // namespace
