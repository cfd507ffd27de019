// The granular soil on the host device: its kernel runs the CPU stage's
// element body over a group with the soil's point body, so it gives the CPU
// stage's stresses, history, stiffness words and energies bit for bit along
// uniaxial, shear and hydrostatic paths, a turned increment and an unloading
// path that grows damage; the damage grows only under a positive stored
// loading pressure, so a stored pressure of 0 or below leaves it finite and
// unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gpu/kernel_mat_soil.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_soil.h"

namespace {

constexpr double kG = 1e8, kK = 1e9, kDamageStrain = 0.05, kDamageExponent = 2.0;

struct CpuSoil {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_soil_point(c.strain, c.deps, c.stress, c.history, c.record, CpuCurves(c.lc_idat, c.lc_val));
  }
};

// A started soil group: loading and yield curves, with or without the
// compaction and cut-off curves.
MatGroup soil_group(bool optional_curves = true, int32_t elements = 2) {
  using namespace soil_slot;
  std::vector<double> r(mat_slot::kRecordWidth, 0.0);
  r[mat_slot::kDensity] = 1800.0;
  r[mat_slot::kYoungsModulus] = 2.0 * kG * 1.3;
  r[mat_slot::kPoissonsRatio] = 0.3;
  r[kB0] = kDamageStrain;
  r[kB1] = kDamageExponent;
  r[kShearModulus] = kG;
  r[kBulkModulus] = kK;
  MatGroup g(7, soil_hist::kCount, r, kHexl, elements);
  g.record[kLoadingCurve] = g.add_curve({{-0.1, -1e8}, {0.0, 0.0}, {0.05, 5e7}, {0.2, 1e9}});
  g.record[kYieldCurve] = g.add_curve({{-1e9, 0.0}, {0.0, 1e5}, {1e9, 5e8}});
  if (optional_curves) {
    g.record[kCompactionCurve] = g.add_curve({{0.0, 0.0}, {0.2, 1e6}});
    g.record[kCutoffCurve] = g.add_curve({{0.0, -1e5}, {0.2, -1e6}});
  }
  for (size_t q = 0; q < g.points(); ++q) init_mat_soil_point(g.hist(q));
  return g;
}

constexpr int kCycles = 30;
constexpr double kStep = 2e-3;

// Legs of a path: an increment and its number of cycles.
struct Leg {
  const double* deps;
  int cycles;
};

void compare(bool optional_curves, const char* name, const std::vector<Leg>& legs) {
  MatGroup cpu = soil_group(optional_curves), dev = soil_group(optional_curves);
  for (const Leg& leg : legs)
    for (int k = 0; k < leg.cycles && !::testing::Test::HasFailure(); ++k) {
      cpu.step(leg.deps);
      dev.step(leg.deps);
      cpu_cycle(cpu, CpuSoil{});
      device_cycle(dev, runMatSoil);
      expect_same_group(cpu, dev, name);
    }
}

TEST_F(HostDeviceTest, SoilGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  // Compaction, then unloading in shear: off the loading curve the yield
  // returns grow the damage under a positive stored pressure.
  const double compress[6] = {-kStep, -kStep, -kStep, 0, 0, 0};
  const double release[6] = {1e-5, 1e-5, 1e-5, 40 * kStep, 0, 0};
  for (bool optional : {true, false}) {
    for (const StrainPath& path : strain_paths(kStep))
      compare(optional, path.name, {{path.deps, kCycles}});
    compare(optional, "unloading", {{compress, 5}, {release, kCycles}});
  }
  // That path does grow damage (so the comparison covers it).
  MatGroup g = soil_group();
  for (int k = 0; k < 5; ++k) g.step(compress), device_cycle(g, runMatSoil);
  for (int k = 0; k < kCycles; ++k) g.step(release), device_cycle(g, runMatSoil);
  EXPECT_GT(g.hist(0)[soil_hist::kDamage], 0.0);
  EXPECT_GT(g.hist(0)[soil_hist::kPlasticStrain], 0.0);
}

// A point off its loading curve (compaction 0.0499 below the largest 0.05)
// yields in shear. With a positive stored pressure p_m the damage grows by
// dep (1 - p / p_m)^B1 / B0, p = p_m - K (0.05 - 0.0499); with a stored
// pressure of 0 or below it keeps its value (no division by p_m).
TEST_F(HostDeviceTest, SoilDamageGrowsOnlyUnderAPositiveStoredPressure) {
  use_cpu_arithmetic(false);
  struct Case {
    double stored;
    bool grows;
  };
  for (const Case c : {Case{2e5, true}, Case{0.0, false}, Case{-1e5, false}}) {
    MatGroup g = soil_group(true, 1);
    for (size_t q = 0; q < g.points(); ++q) {
      double* h = g.hist(q);
      h[soil_hist::kLargestCompaction] = 0.05;
      h[soil_hist::kLoadingPressure] = c.stored;
      h[soil_hist::kDamage] = 0.2;
      for (int i = 0; i < 3; ++i) g.strain[6 * q + i] = -0.0499 / 3.0;
    }
    const double shear[6] = {0, 0, 0, 0.01, 0, 0};
    g.step(shear);
    device_cycle(g, runMatSoil);
    for (size_t q = 0; q < g.points(); ++q) {
      const double* h = g.hist(q);
      const double dep = h[soil_hist::kPlasticStrain];
      ASSERT_GT(dep, 0.0) << c.stored;
      ASSERT_TRUE(std::isfinite(h[soil_hist::kDamage])) << c.stored;
      EXPECT_EQ(h[soil_hist::kLoadingPressure], c.stored);
      const double eps_c = -(g.strain[6 * q] + g.strain[6 * q + 1] + g.strain[6 * q + 2]);
      const double p = c.stored - (0.05 - eps_c) * kK;
      const double expected =
          c.grows ? 0.2 + dep * std::pow(1.0 - p / c.stored, kDamageExponent) / kDamageStrain : 0.2;
      EXPECT_NEAR(h[soil_hist::kDamage], expected, 1e-12) << c.stored;
      EXPECT_NEAR((g.stress[6 * q] + g.stress[6 * q + 1] + g.stress[6 * q + 2]) / 3.0, -p,
                  1e-6 * std::fabs(p));
    }
  }
}

// An eroded element in the group goes through the element body as on the
// CPU stage (held as failed), the other element is updated.
TEST_F(HostDeviceTest, SoilErodedElementIsHeldAsOnTheCpuStage) {
  use_cpu_arithmetic(true);
  MatGroup cpu = soil_group(), dev = soil_group();
  cpu.status[1] = dev.status[1] = 4;
  const double d[6] = {-kStep, 0, 0, kStep, 0, 0};
  cpu.step(d);
  dev.step(d);
  cpu_cycle(cpu, CpuSoil{});
  device_cycle(dev, runMatSoil);
  expect_same_group(cpu, dev, "eroded");
}

TEST(SoilDevice, PropertiesAndRecord) {
  const MatProperties m = getPropertiesMatSoil();
  EXPECT_FALSE(m.thermal);
  EXPECT_FALSE(m.variableStiffness);
  EXPECT_EQ(m.temperatureSlot, 0);
  std::vector<double> props(mat_slot::kRecordWidth, 0.0);
  props[soil_slot::kLoadingCurve] = 3;
  props[soil_slot::kYieldCurve] = 1;
  props[soil_slot::kCompactionCurve] = 0;
  props[soil_slot::kCutoffCurve] = 2.4;
  const MatSoilParams p = matSoilParams(props.data(), 1e-6);
  EXPECT_EQ(p.loadingCurve, 2);
  EXPECT_EQ(p.yieldCurve, 0);
  EXPECT_EQ(p.compactionCurve, -1);
  EXPECT_EQ(p.cutoffCurve, 1);
  EXPECT_EQ(p.dt, 1e-6);
}

// The kernel runs one thread an element in blocks of 192, and its launch
// check names it and its source.
class SoilLaunch : public GpuLaunchFixture {};

TEST_F(SoilLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = soil_group(true, 200);
  g.step(strain_paths(kStep)[1].deps);
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatSoil(deviceGroupArrays(a, p, false), matSoilParams(a.props, p.dt),
                  deviceUpdateContext(a, p, 7, soil_hist::kCount), DeviceEos{}, p.ngp, p.numPoints,
                  stream);
  });
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 192u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 200 elements
  EXPECT_NE(g.stress[6 * (8 * 199) + 3], 0.0);
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatSoil); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::soil::kernel in file "
                        "<cuda_src/kernel_mat_soil>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
