// The modified HJC concrete on the host device: its kernel runs the CPU
// stage's element body over a group with the MHJC point body (its own
// elastic trial), so it gives the CPU stage's stresses, history, stiffness
// words and energies bit for bit along uniaxial, shear and hydrostatic paths
// and a turned increment; an "edot_0" of 0 acts as 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/kernel_mat_mhjc_concrete.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/models/mat_mhjc_concrete.h"

namespace {

struct CpuMhjc {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_mhjc_concrete_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], c.dt);
  }
};

// A started MHJC group of 48 MPa concrete with the reference rate edot_0.
MatGroup mhjc_group(double edot0 = 1.0, int32_t elements = 2) {
  using namespace mhjc_slot;
  std::vector<double> r(mat_slot::kRecordWidth, 0.0);
  r[mat_slot::kDensity] = 2440.0;
  r[mat_slot::kShearModulus] = 14.86e9;
  r[mat_slot::kBulkModulus] = 16e9;
  r[mat_slot::kYoungsModulus] = 35.7e9;
  const double cards[15] = {1.6,  0.61, 0.0097, 7.0,  48e6, 4e6,   edot0, 0.6,
                            0.04, 1.0,  0.01,   16e6, 1e-3, 800e6, 0.1};
  for (int k = 0; k < 15; ++k) r[kB + k] = cards[k];
  r[kK1] = 85e9;
  r[kK2] = -171e9;
  r[kK3] = 208e9;
  r[kCompactionSlope] = (r[kPl] - r[kPc]) / (r[kMuL] - r[kMuC]);
  return MatGroup(59, mhjc_hist::kCount, r, kHexl, elements);
}

constexpr int kCycles = 30;
constexpr double kStep = 5e-4;

TEST_F(HostDeviceTest, MhjcGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  for (const StrainPath& path : strain_paths(kStep)) {
    MatGroup cpu = mhjc_group(), dev = mhjc_group();
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      cpu.step(path.deps);
      dev.step(path.deps);
      cpu_cycle(cpu, CpuMhjc{});
      device_cycle(dev, runMatMHJCConcrete);
      expect_same_group(cpu, dev, path.name);
    }
    EXPECT_EQ(dev.plastic_out[3], static_cast<float>(dev.hist(3)[mhjc_hist::kPlasticStrain]));
    if (std::string(path.name) != "hydrostatic")
      EXPECT_GT(dev.hist(0)[mhjc_hist::kDamage], 0.0) << path.name;
    else
      EXPECT_GT(dev.hist(0)[mhjc_hist::kVolumetricPlastic], 0.0);  // crushed
  }
}

// The device arithmetic is the CPU body's too (the model has no variant).
TEST_F(HostDeviceTest, MhjcDeviceArithmeticIsTheCpuBody) {
  use_cpu_arithmetic(false);
  MatGroup cpu = mhjc_group(), dev = mhjc_group();
  const StrainPath path = strain_paths(kStep)[3];
  for (int k = 0; k < kCycles && !HasFailure(); ++k) {
    cpu.step(path.deps);
    dev.step(path.deps);
    cpu_cycle(cpu, CpuMhjc{});
    device_cycle(dev, runMatMHJCConcrete);
    expect_same_group(cpu, dev, path.name);
  }
}

// An "edot_0" of 0 gives the bits of 1, the rate factor staying finite.
TEST_F(HostDeviceTest, MhjcReferenceRateZeroActsAsOne) {
  MatGroup zero = mhjc_group(0.0), one = mhjc_group(1.0);
  const StrainPath path = strain_paths(kStep)[1];
  for (int k = 0; k < kCycles && !HasFailure(); ++k) {
    zero.step(path.deps);
    one.step(path.deps);
    device_cycle(zero, runMatMHJCConcrete);
    device_cycle(one, runMatMHJCConcrete);
    expect_same_group(one, zero, "edot_0 0");
  }
  EXPECT_GT(zero.hist(0)[mhjc_hist::kPlasticStrain], 0.0);
  EXPECT_EQ(matMHJCConcreteParams(zero.record.data(), 1e-6).cards[mhjc_slot::kEdot0 - 6], 1.0);
  const MatProperties m = getPropertiesMatMHJCConcrete();
  EXPECT_FALSE(m.thermal);
  EXPECT_TRUE(m.variableStiffness);
  EXPECT_EQ(m.temperatureSlot, 0);
}

class MhjcLaunch : public GpuLaunchFixture {};

TEST_F(MhjcLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = mhjc_group(1.0, 200);
  g.step(strain_paths(kStep)[1].deps);
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatMHJCConcrete(deviceGroupArrays(a, p, false), matMHJCConcreteParams(a.props, p.dt),
                          deviceUpdateContext(a, p, 59, mhjc_hist::kCount), DeviceEos{}, p.ngp,
                          p.numPoints, stream);
  });
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 128u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 200 elements
  EXPECT_NE(g.stress[6 * (8 * 199) + 3], 0.0);
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatMHJCConcrete); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::mhjc_concrete::kernel in file "
                        "<cuda_src/kernel_mat_mhjc_concrete>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
