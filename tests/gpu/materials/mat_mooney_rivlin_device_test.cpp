// The Mooney-Rivlin rubber on the host device: its kernel runs the CPU
// stage's element body over a group, so with the CPU arithmetic it gives the
// CPU stage's stresses, history, stiffness words, status and energies bit
// for bit along uniaxial, shear and hydrostatic paths and a turned
// increment; the device variant skips a zero modulus and goes on with the
// later Prony terms; a step of at most 1e-20 leaves the viscous states, the
// dissipation and the temperature as they were; the principal stresses of a
// stretched point are the Mooney-Rivlin ones; the thermal strain takes the
// reference temperature of word 74, the expansion curve of word 76 and the
// heat capacity curve of word 77.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gpu/kernel_mat_mooney_rivlin.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_mooney_rivlin.h"

namespace {

constexpr double kRho = 1100.0, kK = 2e8;
constexpr double kC1 = 0.3e6, kC2 = 0.1e6;
constexpr double kCp = 1800.0, kT = 300.0;

// The CPU stage's Mooney-Rivlin point call, with the variant's switch.
struct CpuMooney {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  MooneyRivlinVariant variant{};
  void operator()(PointCall& c) const {
    mat_mooney_rivlin_point(c.strain, c.deps, c.stress, c.fmat, c.history, c.record, c.acc[3], c.dt,
                            CpuCurves(c.lc_idat, c.lc_val), variant);
  }
};

// A started group: C1, C2, the Prony pairs (G, tau) given, a heat capacity,
// every point at kT with F = I.
MatGroup mooney_group(const std::vector<double>& prony = {2e5, 1e-5, 1e5, 3e-5},
                      int32_t elements = 1) {
  using namespace mat_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = kRho;
  r[kYoungsModulus] = 6.0 * (kC1 + kC2);
  r[kBulkModulus] = kK;
  r[mooney_slot::kC1] = kC1;
  r[mooney_slot::kC2] = kC2;
  for (size_t k = 0; k < prony.size(); ++k) r[mooney_slot::kProny + k] = prony[k];
  r[kHeatCapacity] = kCp;
  r[kPlasticWorkConversion] = 0.9;
  r[kReferenceTemperature] = kT;
  MatGroup g(28, mooney_hist::kCount, r, kHexl, elements);
  g.fmat.assign(9 * g.points(), 0.0);
  for (size_t q = 0; q < g.points(); ++q) {
    g.hist(q)[mooney_hist::kTemperature] = kT;
    for (int i = 0; i < 3; ++i) g.fmat[9 * q + 4 * i] = 1.0;
  }
  return g;
}

void step_both(MatGroup& cpu, MatGroup& dev, const double* deps) {
  for (MatGroup* g : {&cpu, &dev}) {
    g->step(deps);
    follow_gradient(*g);
  }
}

constexpr int kCycles = 30;
constexpr double kStep = 2e-3;

TEST_F(HostDeviceTest, MooneyRivlinCpuArithmeticGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  for (const StrainPath& path : strain_paths(kStep)) {
    MatGroup cpu = mooney_group(), dev = mooney_group();
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      step_both(cpu, dev, path.deps);
      cpu_cycle(cpu, CpuMooney{});
      device_cycle(dev, runMatMooneyRivlin);
      expect_same_group(cpu, dev, path.name);
    }
    // Stiffness word 3: the smallest decay factor, that of the shorter time.
    EXPECT_EQ(dev.stiffness[3], std::exp(-dev.dt / 1e-5)) << path.name;
    if (std::string(path.name) != "hydrostatic") {
      EXPECT_GT(dev.hist(0)[mooney_hist::kDissipation], 0.0) << path.name;
      EXPECT_GT(dev.hist(0)[mooney_hist::kTemperature], kT) << path.name;
    }
  }
}

// A zero modulus between two terms: the CPU ends the series there, the device
// variant skips it and the third term acts (its memory, its shorter time in
// stiffness word 3).
TEST_F(HostDeviceTest, MooneyRivlinDeviceVariantSkipsAZeroModulus) {
  use_cpu_arithmetic(false);
  const std::vector<double> prony = {2e5, 1e-5, 0.0, 4e-5, 1e5, 5e-6};
  MatGroup host = mooney_group(prony), dev = mooney_group(prony), cpu = mooney_group(prony);
  const StrainPath path = strain_paths(kStep)[3];
  for (int k = 0; k < kCycles && !HasFailure(); ++k) {
    for (MatGroup* g : {&host, &dev, &cpu}) {
      g->step(path.deps);
      follow_gradient(*g);
    }
    cpu_cycle(host, CpuMooney{MooneyRivlinVariant{true}});
    cpu_cycle(cpu, CpuMooney{});
    device_cycle(dev, runMatMooneyRivlin);
    expect_same_group(host, dev, "device variant");
  }
  const int third = mooney_hist::kMemory + 12;
  EXPECT_NE(dev.hist(0)[third], 0.0);
  EXPECT_EQ(cpu.hist(0)[third], 0.0);
  EXPECT_EQ(dev.hist(0)[mooney_hist::kMemory + 6], 0.0);  // the skipped term keeps none
  EXPECT_EQ(dev.stiffness[3], std::exp(-dev.dt / 5e-6));
  EXPECT_EQ(cpu.stiffness[3], std::exp(-cpu.dt / 1e-5));
  EXPECT_FALSE(same_bits(cpu.stress, dev.stress));
}

// Without a zero modulus before the last term the two arithmetics agree.
TEST_F(HostDeviceTest, MooneyRivlinDeviceVariantAgreesWithoutAZeroModulus) {
  use_cpu_arithmetic(false);
  MatGroup cpu = mooney_group(), dev = mooney_group();
  for (int k = 0; k < kCycles && !HasFailure(); ++k) {
    step_both(cpu, dev, strain_paths(kStep)[0].deps);
    cpu_cycle(cpu, CpuMooney{});
    device_cycle(dev, runMatMooneyRivlin);
    expect_same_group(cpu, dev, "no zero modulus");
  }
}

// A step of at most 1e-20: the viscous states, the dissipation and the
// temperature stay as they were; the stress is the elastic one.
TEST_F(HostDeviceTest, MooneyRivlinTinyStepLeavesTheViscousStatesUnchanged) {
  for (double dt : {1e-20, 1e-21, 0.0}) {
    MatGroup dev = mooney_group(), elastic = mooney_group({});
    // A loaded state first, with memories of both terms.
    for (int k = 0; k < 5; ++k) {
      for (MatGroup* g : {&dev, &elastic}) {
        g->step(strain_paths(kStep)[3].deps);
        follow_gradient(*g);
      }
      device_cycle(dev, runMatMooneyRivlin);
      device_cycle(elastic, runMatMooneyRivlin);
    }
    const std::vector<double> before = dev.history;
    ASSERT_NE(before[mooney_hist::kMemory], 0.0);
    for (MatGroup* g : {&dev, &elastic}) {
      g->dt = dt;
      g->step(strain_paths(kStep)[0].deps);
      follow_gradient(*g);
    }
    device_cycle(dev, runMatMooneyRivlin);
    device_cycle(elastic, runMatMooneyRivlin);
    EXPECT_EQ(dev.history, before) << dt;
    EXPECT_EQ(dev.stress, elastic.stress) << dt;
  }
}

// Principal stretches 1.3, 0.9, 0.95 (F diagonal, the log strains): sigma_i
// from a = 2 C1 (c1 - c3) - 2 C2 (1/c1 - 1/c3), b likewise with c2, the
// isochoric c_i = J^(-2/3) l_i^2, plus K ln J.
TEST_F(HostDeviceTest, MooneyRivlinPrincipalStressesOfAStretchedPoint) {
  MatGroup g = mooney_group({});
  const double l[3] = {1.3, 0.9, 0.95};
  for (size_t q = 0; q < g.points(); ++q)
    for (int i = 0; i < 3; ++i) {
      g.strain[6 * q + i] = std::log(l[i]);
      g.fmat[9 * q + 4 * i] = l[i];
    }
  device_cycle(g, runMatMooneyRivlin);
  const double j = l[0] * l[1] * l[2];
  double c[3];
  for (int i = 0; i < 3; ++i) c[i] = std::pow(j, -2.0 / 3.0) * l[i] * l[i];
  const double a = 2.0 * kC1 * (c[0] - c[2]) - 2.0 * kC2 * (1.0 / c[0] - 1.0 / c[2]);
  const double b = 2.0 * kC1 * (c[1] - c[2]) - 2.0 * kC2 * (1.0 / c[1] - 1.0 / c[2]);
  const double mean = kK * std::log(j);
  const double expected[3] = {(2 * a - b) / 3 + mean, (2 * b - a) / 3 + mean, -(a + b) / 3 + mean};
  for (size_t q = 0; q < g.points(); ++q) {
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(g.stress[6 * q + i], expected[i], 1e-9 * std::fabs(mean)) << q << " " << i;
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(g.stress[6 * q + i], 0.0, 1e-9 * std::fabs(mean));
  }
}

// The thermal words: the reference temperature is word 74 (not the work
// fraction of word 73); with the expansion coefficient the mean stress is
// -K alpha (T - T0); with the expansion curve of word 76 it is
// 3 K (c(T0) - c(T)); the heat capacity curve of word 77 (over the record's
// capacity) turns the step's dissipation into the temperature rise.
TEST_F(HostDeviceTest, MooneyRivlinThermalWordsAreThoseOfTheCpuBody) {
  use_cpu_arithmetic(true);
  constexpr double kT0 = 293.0, kHot = 393.0, kAlpha = 1e-4;
  struct Case {
    const char* name;
    bool expansion_curve;
  };
  for (const Case& c : {Case{"coefficient", false}, Case{"curves", true}}) {
    MatGroup cpu = mooney_group(), dev = mooney_group();
    int32_t heat_curve = 0;
    for (MatGroup* g : {&cpu, &dev}) {
      g->record[mat_slot::kReferenceTemperature] = kT0;
      g->record[mat_slot::kHeatExpansion] = kAlpha;
      if (c.expansion_curve)
        g->record[metal_slot::kExpansionCurve] = g->add_curve({{0.0, 0.0}, {1000.0, 3e-2}});
      heat_curve = g->add_curve({{0.0, 900.0}, {1000.0, 1900.0}});
      g->record[rubber_detail::kHeatCapacityCurve] = heat_curve;
      for (size_t q = 0; q < g->points(); ++q) g->hist(q)[mooney_hist::kTemperature] = kHot;
    }
    // At rest: the thermal strain alone.
    device_cycle(dev, runMatMooneyRivlin);
    const double expected =
        c.expansion_curve ? 3.0 * kK * (3e-5 * kT0 - 3e-5 * kHot) : -kK * kAlpha * (kHot - kT0);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(dev.stress[i], expected, 1e-9 * std::fabs(expected)) << c.name;
    // A sheared step: the dissipation over rho cp(T) of the curve.
    cpu = dev;
    step_both(cpu, dev, strain_paths(kStep)[1].deps);
    const double t = dev.hist(0)[mooney_hist::kTemperature];
    const double w = dev.hist(0)[mooney_hist::kDissipation];
    cpu_cycle(cpu, CpuMooney{});
    device_cycle(dev, runMatMooneyRivlin);
    expect_same_group(cpu, dev, c.name);
    const double dw = dev.hist(0)[mooney_hist::kDissipation] - w;
    ASSERT_GT(dw, 0.0);
    const double cp = 900.0 + t;
    EXPECT_NEAR(dev.hist(0)[mooney_hist::kTemperature] - t, dw / (kRho * cp), 1e-9 * dw / kRho / cp)
        << c.name;
  }
}

// The record copies the card slots: the curves 0-based, the thermal words
// each at its place.
TEST(MooneyRivlinRecord, CopiesTheCardSlots) {
  MatGroup g = mooney_group();
  g.record[metal_slot::kExpansionCurve] = 3.0;
  g.record[rubber_detail::kHeatCapacityCurve] = 0.0;
  g.record[mat_slot::kHeatExpansion] = 2e-4;
  g.record[mooney_slot::kProny + 19] = 7e-3;  // the tenth term's time, slot 27
  const MatMooneyRivlinParams p = matMooneyRivlinParams(g.record.data(), 2e-6);
  EXPECT_EQ(p.density, kRho);
  EXPECT_EQ(p.coefficients[0], kC1);
  EXPECT_EQ(p.coefficients[1], kC2);
  EXPECT_EQ(p.coefficients[2], 2e5);
  EXPECT_EQ(p.coefficients[21], 7e-3);
  EXPECT_EQ(p.bulkModulus, kK);
  EXPECT_EQ(p.expansionCurve, 2);
  EXPECT_EQ(p.heatCapacityCurve, -1);
  EXPECT_EQ(p.expansion, 2e-4);
  EXPECT_EQ(p.heatCapacity, kCp);
  EXPECT_EQ(p.workFraction, 0.9);
  EXPECT_EQ(p.referenceTemperature, kT);
  EXPECT_EQ(p.dt, 2e-6);
  double record[kMooneyRivlinRecordWords];
  mooneyRivlinRecord(p, record);
  for (int k : {0, 6, 7, 8, 27, 43, 70, 71, 73, 74, 76, 77}) EXPECT_EQ(record[k], g.record[k]) << k;
}

// The kernel runs one thread an element in blocks of 192, and its launch
// check names it and its source.
class MooneyRivlinLaunch : public GpuLaunchFixture {};

TEST_F(MooneyRivlinLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = mooney_group({2e5, 1e-5}, 300);
  g.step(strain_paths(kStep)[0].deps);
  follow_gradient(g);
  device_cycle(g, runMatMooneyRivlin);
  EXPECT_NE(g.stress[6 * (8 * 299)], 0.0);  // the last element's first point
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 192u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 300 elements
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatMooneyRivlin); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::mooney_rivlin::kernel in file "
                        "<cuda_src/kernel_mat_mooney_rivlin>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
