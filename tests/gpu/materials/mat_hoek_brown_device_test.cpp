// The Hoek-Brown rock mass on the host device: its kernel runs the CPU
// stage's element body over a group with the Hoek-Brown point body, so it
// gives the CPU stage's stresses, history, stiffness words and energies bit
// for bit along uniaxial, shear and hydrostatic paths and a turned
// increment; a returned point sits on its strength; the block follows the
// group's size (64 threads for every practical count).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gpu/kernel_mat_hoek_brown.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/models/mat_hoek_brown.h"
#include "numerics.h"

namespace {

constexpr double kG = 5e9, kK = 8e9;

struct CpuHoekBrown {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_hoek_brown_point(c.strain, c.deps, c.stress, c.history, c.record);
  }
};

MatGroup hoek_brown_group(int32_t elements = 2) {
  using namespace hoek_brown_slot;
  std::vector<double> r(mat_slot::kRecordWidth, 0.0);
  r[mat_slot::kDensity] = 2600.0;
  r[mat_slot::kYoungsModulus] = 9.0 * kK * kG / (3.0 * kK + kG);
  r[mat_slot::kPoissonsRatio] = (3.0 * kK - 2.0 * kG) / (2.0 * (3.0 * kK + kG));
  r[kSigmaCi] = 50e6;
  r[kMi] = 10.0;
  r[kGsi] = 60.0;
  r[kD] = 0.2;
  r[kPsiMax] = 10.0;
  r[kSigmaPsi] = 5e6;
  r[kShearModulus] = kG;
  r[kBulkModulus] = kK;
  init_mat_hoek_brown_record(r.data());
  return MatGroup(42, hoek_brown_hist::kCount, r, kHexl, elements);
}

constexpr int kCycles = 30;
constexpr double kStep = 3e-4;

TEST_F(HostDeviceTest, HoekBrownGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  for (const StrainPath& path : strain_paths(kStep)) {
    MatGroup cpu = hoek_brown_group(), dev = hoek_brown_group();
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      cpu.step(path.deps);
      dev.step(path.deps);
      cpu_cycle(cpu, CpuHoekBrown{});
      device_cycle(dev, runMatHoekBrown);
      expect_same_group(cpu, dev, path.name);
    }
    // Pure compression stays elastic; the others flow.
    if (std::string(path.name) == "hydrostatic")
      EXPECT_EQ(dev.hist(0)[hoek_brown_hist::kPlasticStrain], 0.0);
    else
      EXPECT_GT(dev.hist(0)[hoek_brown_hist::kPlasticStrain], 0.0) << path.name;
  }
}

// A point returned in shear sits on the generalised criterion
// sigma1 - sigma3 = sig_ci (m_b sigma3 / sig_ci + s)^a (compression
// positive), to the bisection's tolerance of 0.1 %; hydrostatic compression
// gives the pressure K tr(eps).
TEST_F(HostDeviceTest, HoekBrownReturnedPointSitsOnItsStrength) {
  using namespace hoek_brown_slot;
  for (int path : {1, 2}) {
    MatGroup g = hoek_brown_group(1);
    const StrainPath p = strain_paths(kStep)[path];
    for (int k = 0; k < kCycles; ++k) g.step(p.deps), device_cycle(g, runMatHoekBrown);
    const double* r = g.record.data();
    for (size_t q = 0; q < g.points(); ++q) {
      const double* s = &g.stress[6 * q];
      if (path == 2) {
        const double tr = g.strain[6 * q] + g.strain[6 * q + 1] + g.strain[6 * q + 2];
        EXPECT_NEAR(s[0], kK * tr, 1e-9 * std::fabs(kK * tr));
        continue;
      }
      double v[3];
      eigval_3x3_symm_(s, v);
      const double s1 = -std::fmin(v[0], std::fmin(v[1], v[2]));
      const double s3 = -std::fmax(v[0], std::fmax(v[1], v[2]));
      const double q_hb = r[kSigmaCi] * std::pow(r[kMb] * s3 / r[kSigmaCi] + r[kS], r[kA]);
      EXPECT_NEAR(s1 - s3, q_hb, 1.5e-3 * q_hb) << "point " << q;
    }
  }
}

TEST(HoekBrownDevice, BlockFollowsTheCount) {
  struct Case {
    uint64_t threads, max_grid;
    uint32_t block;
  };
  const uint64_t m = 2147483647;
  const Case cases[] = {{1, m, 64},   {1000000000, m, 64}, {64 * m - 1, m, 64}, {63, 1, 64},
                        {64, 1, 128}, {127, 1, 128},       {128, 1, 256},       {100000, 10, 256}};
  for (const Case& c : cases)
    EXPECT_EQ(hoekBrownBlock(c.threads, c.max_grid), c.block) << c.threads << " " << c.max_grid;
  const MatProperties p = getPropertiesMatHoekBrown();
  EXPECT_FALSE(p.thermal);
  EXPECT_FALSE(p.variableStiffness);
  EXPECT_EQ(p.temperatureSlot, 0);
}

// The kernel runs one thread an element, 64 a block on the usual grid (128
// where 64-thread blocks would not fit the grid), and its launch
// check names it and its source.
class HoekBrownLaunch : public GpuLaunchFixture {};

TEST_F(HoekBrownLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = hoek_brown_group(200);
  g.step(strain_paths(kStep)[1].deps);
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatHoekBrown(deviceGroupArrays(a, p, false), matHoekBrownParams(a.props, p.dt),
                       deviceUpdateContext(a, p, 42, hoek_brown_hist::kCount), DeviceEos{}, p.ngp,
                       p.maxGridSize, p.numPoints, stream);
  });
  hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 64u);
  EXPECT_EQ(kernel.grid.x, 4u);  // 200 elements
  EXPECT_NE(g.stress[6 * (8 * 199) + 3], 0.0);
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatHoekBrown(deviceGroupArrays(a, p, false), matHoekBrownParams(a.props, p.dt),
                       deviceUpdateContext(a, p, 42, hoek_brown_hist::kCount), DeviceEos{}, p.ngp,
                       2, p.numPoints, stream);
  });
  kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 128u);  // 200 elements, at most 2 blocks
  EXPECT_EQ(kernel.grid.x, 2u);
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatHoekBrown); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::hoek_brown::kernel in file "
                        "<cuda_src/kernel_mat_hoek_brown>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
