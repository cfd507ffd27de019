// The granular cap on the host device: its kernel runs the CPU stage's
// element body over a group with the granular-cap point body, so it gives
// the CPU stage's stresses, history, stiffness words and energies bit for
// bit along uniaxial, shear and hydrostatic paths and a turned increment,
// with constant moduli and with moduli curves; a shear return grows the
// plastic strain by (sigma_e - sigma_y) / (3 G); a "sig_cap" of 0 is no cap.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gpu/kernel_mat_granular_cap.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/models/mat_granular_cap.h"
#include "materials/models/mat_metal_cpu.h"

namespace {

constexpr double kE = 100e6, kNu = 0.25;

struct CpuGranularCap {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_granular_cap_point(c.strain, c.deps, c.stress, c.history, c.record,
                           CpuCurves(c.lc_idat, c.lc_val));
  }
};

// A started group: strength f1 and tension T curves of the plastic
// volumetric strain, the cap from half of f1, shear damage.
MatGroup cap_group(bool moduli_curves, double sig_cap = 1e6, int32_t elements = 2) {
  using namespace granular_cap_slot;
  std::vector<double> r(mat_slot::kRecordWidth, 0.0);
  r[mat_slot::kDensity] = 1900.0;
  r[kYoungsModulus] = kE;
  r[kPoissonsRatio] = kNu;
  r[mat_slot::kBulkModulus] = kE / (3.0 * (1.0 - 2.0 * kNu));
  const double cards[6] = {0.5, 1.0, sig_cap, 0.01, 1.0, 0.001};
  for (int k = 0; k < 6; ++k) r[kXi + k] = cards[k];
  MatGroup g(27, granular_cap_hist::kCount, r, kHexl, elements);
  g.record[kStrengthCurve] = g.add_curve({{0.0, 1e5}, {0.1, 1e7}});
  g.record[kTensionCurve] = g.add_curve({{0.0, 1e4}, {0.1, 1e5}});
  if (moduli_curves) {
    g.record[kYoungsCurve] = g.add_curve({{0.0, kE}, {0.1, 4.0 * kE}});
    g.record[kPoissonsCurve] = g.add_curve({{0.0, kNu}, {0.1, 0.3}});
  }
  for (size_t q = 0; q < g.points(); ++q) {
    double shear = 0.0, bulk = 0.0;
    init_mat_granular_cap_point(g.hist(q), kE, kNu, shear, bulk);
  }
  return g;
}

constexpr int kCycles = 30;
constexpr double kStep = 1e-3;

TEST_F(HostDeviceTest, GranularCapGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  for (bool curves : {false, true}) {
    for (const StrainPath& path : strain_paths(kStep)) {
      MatGroup cpu = cap_group(curves), dev = cap_group(curves);
      for (int k = 0; k < kCycles && !HasFailure(); ++k) {
        cpu.step(path.deps);
        dev.step(path.deps);
        cpu_cycle(cpu, CpuGranularCap{});
        device_cycle(dev, runMatGranularCap);
        expect_same_group(cpu, dev, path.name);
      }
      EXPECT_EQ(dev.plastic_out[3],
                static_cast<float>(dev.hist(3)[granular_cap_hist::kPlasticStrain]));
      if (std::string(path.name) == "hydrostatic")  // the cap moved
        EXPECT_GT(dev.hist(0)[granular_cap_hist::kVolumetricPlastic], 0.0);
      else
        EXPECT_GT(dev.hist(0)[granular_cap_hist::kPlasticStrain], 0.0) << path.name;
    }
  }
}

// One shear step from rest: zero pressure, so the strength is T(0) = 1e4
// and the radial return adds (sigma_e - 1e4) / (3 G).
TEST_F(HostDeviceTest, GranularCapShearReturnGrowsAThirdOfTheExcess) {
  MatGroup g = cap_group(false, 1e6, 1);
  const double gamma = 1e-3;
  const double shear[6] = {0, 0, 0, gamma, 0, 0};
  g.step(shear);
  device_cycle(g, runMatGranularCap);
  const double g_mod = kE / (2.0 * (1.0 + kNu));
  for (size_t q = 0; q < g.points(); ++q) {
    const double se = std::sqrt(3.0) * g_mod * g.deps[6 * q + 3];
    const double expected = (se - 1e4) / (3.0 * g_mod);
    EXPECT_NEAR(g.hist(q)[granular_cap_hist::kPlasticStrain], expected, 1e-9 * expected);
    EXPECT_NEAR(std::sqrt(3.0) * g.stress[6 * q + 3], 1e4, 1e-6);
  }
}

// "sig_cap" 0 gives the bits of 1e20 (no cap) and not those of a cap that
// binds (the cap's half-axis in sigma_e follows it under compaction).
TEST_F(HostDeviceTest, GranularCapZeroSigCapIsNoCap) {
  const StrainPath path = strain_paths(kStep)[2];
  MatGroup zero = cap_group(false, 0.0), none = cap_group(false, 1e20), low = cap_group(false, 1e3);
  for (int k = 0; k < kCycles && !HasFailure(); ++k) {
    for (MatGroup* g : {&zero, &none, &low})
      g->step(path.deps), device_cycle(*g, runMatGranularCap);
    expect_same_group(none, zero, "sig_cap 0");
  }
  EXPECT_FALSE(same_bits(low.history, zero.history));
  EXPECT_EQ(matGranularCapParams(zero.record.data(), 1e-6).cards[2], 1e20);
  const MatProperties m = getPropertiesMatGranularCap();
  EXPECT_FALSE(m.thermal);
  EXPECT_FALSE(m.variableStiffness);
  EXPECT_EQ(m.temperatureSlot, 0);
}

class GranularCapLaunch : public GpuLaunchFixture {};

TEST_F(GranularCapLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = cap_group(false, 1e6, 200);
  g.step(strain_paths(kStep)[1].deps);
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatGranularCap(deviceGroupArrays(a, p, false), matGranularCapParams(a.props, p.dt),
                         deviceUpdateContext(a, p, 27, granular_cap_hist::kCount), DeviceEos{},
                         p.ngp, p.numPoints, stream);
  });
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 192u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 200 elements
  EXPECT_NE(g.stress[6 * (8 * 199) + 3], 0.0);
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatGranularCap); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::granular_cap::kernel in file "
                        "<cuda_src/kernel_mat_granular_cap>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
