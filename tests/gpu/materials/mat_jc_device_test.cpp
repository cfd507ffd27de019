// The Johnson-Cook model on the host device: its kernel runs the CPU stage's
// element body over a group, so with the CPU arithmetic it gives the bits of
// the CPU stage (which takes the element's points phase by phase in vector
// lanes) for every damage instance along uniaxial, shear and hydrostatic
// paths and a turned increment; the device variant is the same point body
// with its switches (the softening floor, the filtered rate kept at least
// eps0, the state's pressure); a card without heat capacity does not heat;
// a regularisation length brings the regularised strain up to date before
// the model; and a uniaxial-strain element follows A + B eps^n, times
// 1 + C ln 1000 at a thousand times eps0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/kernel_mat_jc.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/damage/damage.h"
#include "materials/mat_jc.h"

namespace {

namespace h = hist_slot;

// The CPU stage's call of the element (all points phase by phase).
struct CpuJcElement {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = true;
  void element(const ElementUpdateContext& c, const ElementData& d, int32_t nip, int32_t& counter,
               double*) const {
    mat_jc_element_(nip, d.strain, d.deps, d.stress, counter, d.history, c.nsv, c.record, c.dt,
                    CpuDamage{});
  }
};

// The point body on the host with the variant's switches.
struct CpuJcPoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  JcVariant variant{};
  void operator()(PointCall& c) const {
    mat_jc_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, c.dt, CpuDamage{},
                 variant);
  }
};

// The run functions read the switch once (the fixture has it read again for
// every test): a test takes one of the two arithmetics.
void use_cpu_arithmetic(bool cpu) {
  if (cpu)
    setenv("KESTROM_GPU_CPU_ARITHMETIC", "1", 1);
  else
    unsetenv("KESTROM_GPU_CPU_ARITHMETIC");
  ASSERT_EQ(gpuCpuArithmetic(), cpu);
}

constexpr double kE = 2.0e11, kNu = 0.3, kRho = 7850.0, kTref = 293.0;

// The card (slots 6..19), every value non-zero.
struct JcCard {
  double a = 350e6, b = 275e6, n = 0.36, c = 0.022, m = 1.0, t0 = 293.0, tm = 1793.0;
  double eps0 = 1.0, cp = 460.0, k = 0.9, d = 1.1, e = 1.2, eps_t = 0.02, soft_limit = 0.05;
};

// A started group: thermal expansion from 293 K; the points of element 0
// start at room temperature, those of element 1 at 800 K with a welded
// yield stress below A (the take-over of the first 2 % of plastic strain).
MatGroup jc_group(int32_t damage_model = 0, int32_t failure = 1, int32_t elements = 1,
                  const JcCard& card = {}) {
  using namespace mat_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = kRho;
  r[kYoungsModulus] = kE;
  r[kPoissonsRatio] = kNu;
  const double cards[14] = {card.a,  card.b,  card.n,     card.c,         card.m,
                            card.t0, card.tm, card.eps0,  card.cp,        card.k,
                            card.d,  card.e,  card.eps_t, card.soft_limit};
  for (int s = 0; s < 14; ++s) r[kJcA + s] = cards[s];
  r[kShearModulus] = kE / (2.0 * (1.0 + kNu));
  r[kBulkModulus] = kE / (3.0 * (1.0 - 2.0 * kNu));
  r[kHeatExpansion] = 3.6e-5;
  r[kReferenceTemperature] = kTref;
  if (damage_model != 0) set_damage(r, damage_model, failure);
  init_mat_jc_cmat_(r.data());
  MatGroup g(2, h::kJcCount, r, kHexl, elements);
  for (size_t q = 0; q < g.points(); ++q) {
    double* hist = g.hist(q);
    if (q >= 8) {
      hist[h::kJcTemperature] = 800.0;
      hist[h::kJcWeldYield] = 0.6 * card.a;
    }
    init_mat_jc_point(g.record.data(), g.stress.data() + 6 * q, hist);
  }
  return g;
}

constexpr int kCycles = 30;
constexpr double kStep = 3e-4;

class JcDamageInstance : public HostDeviceTest, public ::testing::WithParamInterface<int32_t> {};

// Failure mode 2 lets the damage grow without eroding; mode 1 erodes the
// element (status 4) once a quarter of its points failed.
TEST_P(JcDamageInstance, CpuArithmeticGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  const int32_t model = GetParam();
  for (int32_t failure : {2, 1}) {
    for (const StrainPath& path : strain_paths(kStep)) {
      MatGroup cpu = jc_group(model, failure, 2), dev = jc_group(model, failure, 2);
      for (int k = 0; k < kCycles && !HasFailure(); ++k) {
        cpu.step(path.deps);
        dev.step(path.deps);
        cpu_cycle(cpu, CpuJcElement{});
        device_cycle(dev, runMatJC);
        expect_same_group(cpu, dev, path.name);
      }
      if (model == 0 && std::string(path.name) != "hydrostatic") {
        EXPECT_GT(dev.hist(0)[h::kJcPlasticStrain], 0.0) << path.name;
        EXPECT_GT(dev.hist(8)[h::kJcTemperature], 800.0) << path.name;  // heating
      }
      const float damage = static_cast<float>(dev.hist(3)[h::kJcDamage]);
      const float plastic = static_cast<float>(dev.hist(3)[h::kJcPlasticStrain]);
      if (model != 2 && model != 8 && model != 12)
        EXPECT_EQ(std::memcmp(&dev.damage_out[3], &damage, sizeof(float)), 0);
      EXPECT_EQ(dev.plastic_out[3], plastic);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Instances, JcDamageInstance, ::testing::Range(0, 20));

// The part's Mie-Grueneisen state after the routine, as the CPU stage
// applies it (the CPU arithmetic): the same bits, pressures and energies.
TEST_F(HostDeviceTest, JcCpuArithmeticAppliesTheStateAfterTheRoutine) {
  expect_state_after_routine([] { return jc_group(); }, CpuJcElement{}, runMatJC, kCycles, kStep);
}

// The device variant is the point body with the variant's switches: the same
// bits as the host body with them, other bits than the CPU arithmetic (eps0
// above the cycle's rates, so the floor of the filtered rate shows, and a
// card softening to zero at 800 K).
TEST_F(HostDeviceTest, JcDeviceVariantIsTheBodyWithItsSwitches) {
  use_cpu_arithmetic(false);
  JcCard card;
  card.eps0 = 500.0;
  card.soft_limit = 0.0;
  card.d = 1.0;
  card.e = 1.0 / std::pow((800.0 - card.t0) / (card.tm - card.t0), card.m);
  for (int32_t model : {0, 1}) {
    MatGroup host = jc_group(model, 2, 2, card), dev = jc_group(model, 2, 2, card),
             cpu = jc_group(model, 2, 2, card);
    const StrainPath path = strain_paths(kStep)[3];
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      for (MatGroup* g : {&host, &dev, &cpu}) g->step(path.deps);
      cpu_cycle(host, CpuJcPoint{JcVariant{true, true, nullptr, true}});
      cpu_cycle(cpu, CpuJcElement{});
      device_cycle(dev, runMatJC);
      expect_same_group(host, dev, "device variant");
    }
    EXPECT_FALSE(same_bits(cpu.history, dev.history));
    EXPECT_FALSE(same_bits(cpu.stress, dev.stress));
  }
}

// After a cycle slower than eps0 the device's slot 1 is eps0; the CPU's is
// the filtered rate itself (a tenth of the cycle's rate from rest). The rate
// factor is 1 on both sides, so the stresses agree.
TEST_F(HostDeviceTest, JcDeviceKeepsTheFilteredRateAtEps0) {
  use_cpu_arithmetic(false);
  JcCard card;
  card.eps0 = 1e4;
  MatGroup dev = jc_group(0, 1, 1, card), cpu = jc_group(0, 1, 1, card);
  const double slow[6] = {1.5e-5, 0, 0, 0, 0, 0};  // rate 2/3 * 15 per s
  dev.step(slow);
  cpu.step(slow);
  device_cycle(dev, runMatJC);
  cpu_cycle(cpu, CpuJcElement{});
  EXPECT_EQ(dev.hist(0)[h::kJcRate], card.eps0);
  EXPECT_DOUBLE_EQ(cpu.hist(0)[h::kJcRate], 0.1 * 2.0 / 3.0 * 1.5e-5 / cpu.dt);
  EXPECT_EQ(dev.stress, cpu.stress);

  // A single cycle well above eps0 from rest raises the filtered rate by a
  // tenth of the cycle's rate only, on both sides.
  MatGroup fast = jc_group();  // eps0 = 1
  const double quick[6] = {1.5e-3, 0, 0, 0, 0, 0};
  fast.step(quick);
  device_cycle(fast, runMatJC);
  const double rate = 2.0 / 3.0 * quick[0] / fast.dt;
  ASSERT_GT(rate, 100.0 * JcCard{}.eps0);
  EXPECT_DOUBLE_EQ(fast.hist(0)[h::kJcRate], 0.1 * rate);
}

// At T = Tm with d = e = 1 the softening factor d - e T*^m is 0: the CPU
// body (no softening limit) has no strength left and returns the deviator
// to zero, the device keeps 1e-4 of the yield stress
// (1 + C ln(rate / eps0)) (A + B eps^n).
TEST_F(HostDeviceTest, JcDeviceFloorsTheSofteningFactor) {
  use_cpu_arithmetic(false);
  JcCard card;
  card.d = card.e = 1.0;
  card.soft_limit = 0.0;
  MatGroup dev = jc_group(0, 1, 1, card), cpu = jc_group(0, 1, 1, card);
  for (MatGroup* g : {&dev, &cpu})
    for (size_t q = 0; q < g->points(); ++q) g->hist(q)[h::kJcTemperature] = card.tm;
  const double shear[6] = {0, 0, 0, 2e-3, 0, 0};
  dev.step(shear);
  cpu.step(shear);
  device_cycle(dev, runMatJC);
  cpu_cycle(cpu, CpuJcElement{});
  const double eps = dev.hist(0)[h::kJcPlasticStrain];
  ASSERT_GT(eps, 0.0);
  const double rate = 1.0 + card.c * std::log(dev.hist(0)[h::kJcRate] / card.eps0);
  const double yield = kJcSofteningFloor * rate * (card.a + card.b * std::pow(eps, card.n));
  EXPECT_NEAR(std::sqrt(3.0) * dev.stress[3], yield, 1e-3 * yield);
  EXPECT_EQ(cpu.stress[3], 0.0);
  EXPECT_EQ(dev.hist(0)[h::kJcTemperature], card.tm);  // never above Tm
}

// A damage model with a thermal node split limit of 500 K: on the device a
// point at 600 K whose damage passes 0.9999 keeps 0.9999 and its pressure
// but no deviator, and is not counted as failed (the element stays); the
// CPU stage, which only echoes the limit, fails it and erodes the element
// (code 4), as the device does with the CPU arithmetic or for a limit above
// the point's temperature.
TEST_F(HostDeviceTest, JcDeviceHoldsHotDamageUnderTheSplitLimit) {
  use_cpu_arithmetic(false);
  JcCard card;
  card.cp = 1e12;  // the points stay at their temperature
  const double shear[6] = {0, 0, 0, 4e-3, 0, 0};
  for (double limit : {500.0, 700.0}) {
    MatGroup dev = jc_group(1, 1, 1, card), cpu = jc_group(1, 1, 1, card);
    for (MatGroup* g : {&dev, &cpu}) {
      g->record[mat_slot::kJcSplitLimit] = limit;
      // Johnson-Cook damage at the card's rate and temperatures; no thermal
      // pressure at 600 K.
      g->record[mat_slot::kHeatExpansion] = 0.0;
      g->record[mat_slot::kJcDamageReferenceRate] = card.eps0;
      g->record[mat_slot::kJcDamageRoomTemperature] = card.t0;
      g->record[mat_slot::kJcDamageMeltTemperature] = card.tm;
      for (size_t q = 0; q < g->points(); ++q) g->hist(q)[h::kJcTemperature] = 600.0;
    }
    int cycles = 0;
    while (cpu.status[0] == 0 && cycles < 2000) {
      cpu.step(shear);
      cpu_cycle(cpu, CpuJcElement{});
      ++cycles;
    }
    ASSERT_EQ(cpu.status[0], 4) << "the CPU stage's element never fails";
    // Twice the cycles to the CPU's erosion: every point's damage has passed
    // 0.9999.
    for (int k = 0; k < 2 * cycles; ++k) {
      dev.step(shear);
      device_cycle(dev, runMatJC);
    }
    if (limit == 700.0) {
      EXPECT_EQ(dev.status[0], 4);
      continue;
    }
    EXPECT_EQ(dev.status[0], 0);
    for (size_t q = 0; q < dev.points(); ++q) {
      EXPECT_EQ(dev.hist(q)[h::kJcDamage], kJcSplitDamage) << "point " << q;
      const double* s = &dev.stress[6 * q];
      EXPECT_EQ(s[3], 0.0);
      EXPECT_EQ(s[4], 0.0);
      EXPECT_EQ(s[5], 0.0);
      EXPECT_EQ(s[0], s[1]);
      EXPECT_EQ(s[0], s[2]);
    }
  }
}

// Mend: a card without heat capacity (the Taylor bar's: no Cp, no Tm)
// leaves the temperature where it starts on plastic steps, on the CPU body
// and the device alike; with Cp the same steps heat by
// k sigma deps_p / (rho Cp).
TEST_F(HostDeviceTest, JcWithoutHeatCapacityDoesNotHeat) {
  use_cpu_arithmetic(false);
  for (double cp : {0.0, 460.0}) {
    JcCard card;
    card.cp = cp;
    if (cp == 0.0) card.tm = 0.0;
    MatGroup dev = jc_group(0, 1, 1, card), cpu = jc_group(0, 1, 1, card);
    const StrainPath path = strain_paths(kStep)[1];
    double heat = 0.0;
    for (int k = 0; k < kCycles; ++k) {
      const double eps = dev.hist(0)[h::kJcPlasticStrain];
      dev.step(path.deps);
      cpu.step(path.deps);
      device_cycle(dev, runMatJC);
      cpu_cycle(cpu, CpuJcElement{});
      heat += card.k * std::sqrt(3.0) * dev.stress[3] * (dev.hist(0)[h::kJcPlasticStrain] - eps);
    }
    ASSERT_GT(dev.hist(0)[h::kJcPlasticStrain], 0.005);
    for (size_t q = 0; q < dev.points(); ++q) {
      EXPECT_TRUE(std::isfinite(dev.hist(q)[h::kJcTemperature]));
      for (int i = 0; i < 6; ++i) EXPECT_TRUE(std::isfinite(dev.stress[6 * q + i]));
    }
    if (cp == 0.0) {
      EXPECT_EQ(dev.hist(0)[h::kJcTemperature], card.t0);
      EXPECT_EQ(cpu.hist(0)[h::kJcTemperature], card.t0);
    } else {
      const double rise = dev.hist(0)[h::kJcTemperature] - card.t0;
      EXPECT_GT(rise, 0.5);
      EXPECT_NEAR(rise, heat / (kRho * cp), 1e-6 * rise);
    }
  }
}

// Uniaxial strain of one element, no heating (k = 0): past the elastic part
// sigma_xx - sigma_yy at point 0 is (A + B eps^n) at rate = eps0 and
// (1 + C ln 1000)(A + B eps^n) at 1000 eps0 once the filtered rate has
// settled (0.5 %); the mean stress is K tr(eps).
TEST_F(HostDeviceTest, JcUniaxialStrainFollowsTheYieldStress) {
  use_cpu_arithmetic(false);
  JcCard card;
  card.k = 0.0;
  const double bulk = kE / (3.0 * (1.0 - 2.0 * kNu));
  const double e = 1.5e-3;  // the effective rate is 2 e / (3 dt)
  for (double ratio : {1.0, 1000.0}) {
    MatGroup g = jc_group(0, 2, 1, card);
    g.dt = 2.0 * e / (3.0 * ratio * card.eps0);
    const double deps[6] = {e, 0, 0, 0, 0, 0};
    int checked = 0;
    for (int cycle = 0; cycle < 100; ++cycle) {
      g.step(deps);
      device_cycle(g, runMatJC);
      const double* hist = g.hist(0);
      EXPECT_NEAR((g.stress[0] + g.stress[1] + g.stress[2]) / 3.0, bulk * g.strain[0],
                  1e-9 * bulk * g.strain[0]);
      if (cycle < 70) continue;  // 0.9^70 < 1e-3: the filtered rate has settled
      const double eps = hist[h::kJcPlasticStrain];
      ASSERT_GT(eps, 0.0);
      const double factor = 1.0 + card.c * std::log(ratio);
      const double yield = factor * (card.a + card.b * std::pow(eps, card.n));
      ASSERT_NEAR(g.stress[0] - g.stress[1], yield, 0.005 * yield) << "eps_p " << eps;
      EXPECT_EQ(hist[h::kJcTemperature], card.t0);
      ++checked;
    }
    EXPECT_EQ(checked, 30);
  }
}

// With the state's pressure (the device variant of a part with an equation
// of state) the body takes each point's pressure from `pressure` and the
// element body applies no state after it.
void run_with_given_pressure(MatArray a, MatParam p, cudaStream_t stream) {
  const GroupArrays group = deviceGroupArrays(a, p, false);
  const ElementUpdateContext c = deviceUpdateContext(a, p, 2, h::kJcCount);
  kernelMatJC(group, matJCParams(a.props, p.dt, 0), c, DeviceEos{},
              JcVariant{false, false, a.pressure}, p.ngp, p.numPoints, stream);
}

TEST_F(HostDeviceTest, JcBodyTakesTheStatePressure) {
  use_cpu_arithmetic(false);
  MatGroup g = jc_group();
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
  MatGroup k = jc_group();
  k.eos = {1.49, 2.02, 0.0, 0.0};
  for (size_t q = 0; q < k.points(); ++q) k.pressure[q] = 5e7 + 1e6 * q;
  k.step(strain_paths(kStep)[2].deps);
  device_cycle(k, runMatJC, 1);
  for (size_t q = 0; q < k.points(); ++q) {
    const double* s = &k.stress[6 * q];
    EXPECT_NEAR((s[0] + s[1] + s[2]) / 3.0, -k.pressure[q], 1e-6 * std::fabs(k.pressure[q]));
    EXPECT_NE(k.pressure[q], 5e7 + 1e6 * q);  // the state kernel ran
  }
}

// The group's regularised strain (one float an element) through the run
// function: in `regularized` before the run, read back after it.
std::vector<float> regularized;
void run_with_regularized_strain(MatArray a, MatParam p, cudaStream_t stream) {
  DeviceArray<float> values(regularized);
  a.regularizedStrain = values.get();
  p.maxGridSize = 2147483647;
  runMatJC(a, p, stream);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  regularized = values.read();
}

// The strain norm of the regularisation (engineering shears).
double strain_norm(const double* x) {
  return std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2] +
                   0.5 * (x[3] * x[3] + x[4] * x[4] + x[5] * x[5]));
}

// With a regularisation length L (slot 98) the run brings the regularised
// strain of a hexc element up to date before the model:
// min(C, L / 8 |A - B| / max(0.01, |A + B|)), A and B the strain sums of its
// first and last eight points, C slot 68; without one it is left alone. The
// model's results stay the CPU stage's.
TEST_F(HostDeviceTest, JcRegularisesBeforeTheModel) {
  use_cpu_arithmetic(true);
  const double length = 0.08;
  for (double cap : {0.0, 0.5, 0.001}) {
    MatGroup cpu = jc_group(), dev = jc_group();
    for (MatGroup* g : {&cpu, &dev}) {
      *g = MatGroup(2, h::kJcCount, g->record, kHexc, 1);
      g->record[mat_slot::kRegularisationLength] = cap != 0.0 ? length : 0.0;
      g->record[mat_slot::kRegularisationCap] = cap;
      for (size_t q = 0; q < g->points(); ++q)
        init_mat_jc_point(g->record.data(), g->stress.data() + 6 * q, g->hist(q));
    }
    const StrainPath path = strain_paths(kStep)[3];
    for (int k = 0; k < 10; ++k) {
      regularized = {-1.0f};
      cpu.step(path.deps);
      dev.step(path.deps);
      cpu_cycle(cpu, CpuJcElement{});
      device_cycle(dev, run_with_regularized_strain);
      expect_same_group(cpu, dev, "regularised");
      if (cap == 0.0) {
        EXPECT_EQ(regularized[0], -1.0f);
        continue;
      }
      double a[6] = {}, b[6] = {}, sum[6], difference[6];
      for (int p = 0; p < 8; ++p)
        for (int i = 0; i < 6; ++i) {
          a[i] += dev.strain[6 * p + i];
          b[i] += dev.strain[6 * (56 + p) + i];
        }
      for (int i = 0; i < 6; ++i) sum[i] = a[i] + b[i], difference[i] = a[i] - b[i];
      const double expected =
          std::min(cap, length / 8.0 * strain_norm(difference) / std::max(0.01, strain_norm(sum)));
      EXPECT_NEAR(regularized[0], expected, 1e-6 * expected) << "cycle " << k;
    }
    if (cap == 0.001) EXPECT_EQ(regularized[0], 0.001f);  // capped
  }
}

// The group's device temperatures (one a point) through the run function of
// a thermal run: in `temperatures` before the run, read back after it.
std::vector<double> temperatures;
void run_with_temperatures(MatArray a, MatParam p, cudaStream_t stream) {
  DeviceArray<double> values(temperatures);
  a.temperature = values.get();
  p.thermal = 1;
  p.temperatureOnDevice = true;
  runMatJC(a, p, stream);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  temperatures = values.read();
}

// In a thermal run the model starts from the device's temperatures (history
// slot 2) and hands its heated ones back.
TEST_F(HostDeviceTest, JcTakesAndGivesBackTheDeviceTemperatures) {
  MatGroup g = jc_group();
  temperatures.assign(g.points(), 0.0);
  for (size_t q = 0; q < g.points(); ++q) temperatures[q] = 400.0 + q;
  const std::vector<double> start = temperatures;
  const double shear[6] = {0, 0, 0, 4e-3, 0, 0};
  g.step(shear);
  device_cycle(g, run_with_temperatures);
  for (size_t q = 0; q < g.points(); ++q) {
    EXPECT_EQ(temperatures[q], g.hist(q)[h::kJcTemperature]);
    EXPECT_GT(temperatures[q], start[q]);  // plastic heating from the device's value
    EXPECT_LT(temperatures[q], start[q] + 10.0);
  }
}

TEST_F(HostDeviceTest, JcDamageNumberOutsideTheInstancesLaunchesNothing) {
  MatGroup g = jc_group();
  g.record[mat_slot::kDamageModel] = 25.0;
  g.step(strain_paths(kStep)[0].deps);
  const std::vector<double> stress = g.stress, history = g.history;
  const uint64_t launches = hostdev::last_launch().count;
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatJC(deviceGroupArrays(a, p, false), matJCParams(a.props, p.dt, 0),
                deviceUpdateContext(a, p, 2, h::kJcCount), DeviceEos{}, JcVariant{}, p.ngp,
                p.numPoints, stream);
  });
  EXPECT_EQ(hostdev::last_launch().count, launches);
  EXPECT_EQ(g.stress, stress);
  EXPECT_EQ(g.history, history);
}

// The kernel runs one thread an element in blocks of 256, and its launch
// check names it and its source.
class JcLaunch : public GpuLaunchFixture {};

TEST_F(JcLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = jc_group(3, 1, 300);
  g.step(strain_paths(kStep)[0].deps);
  const double before = g.stress[6 * (8 * 299)];  // the last element's first point
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatJC(deviceGroupArrays(a, p, false), matJCParams(a.props, p.dt, 0),
                deviceUpdateContext(a, p, 2, h::kJcCount), DeviceEos{}, JcVariant{}, p.ngp,
                p.numPoints, stream);
  });
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 256u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 300 elements
  EXPECT_NE(g.stress[6 * (8 * 299)], before);
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatJC, 0, 0); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::jc::kernel in file "
                        "<cuda_src/kernel_mat_jc>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
