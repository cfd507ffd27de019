// The crushable foam model on the host device: its kernel runs the CPU
// stage's element body over a group, so with the CPU arithmetic it gives the
// CPU stage's stresses, history, stiffness words, status and energies bit
// for bit, for every damage instance along uniaxial, shear and hydrostatic
// paths and a turned increment; the device variant is the same body without
// the damping stress; hydrostatic compression sits on the cap curve; a
// damage number outside the instances launches nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/kernel_mat_foam.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/damage/damage.h"
#include "materials/models/mat_foam.h"
#include "materials/models/mat_metal_cpu.h"

namespace {

constexpr double kG = 3.8e5, kK = 8.3e5, kRho = 100.0;
constexpr double kCap0 = 3e3, kCapSlope = 3e5;  // cap sigma_c = kCap0 + kCapSlope phi

// The CPU stage's foam point call, with the variant's switch.
struct CpuFoam {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  FoamVariant variant{};
  void operator()(PointCall& c) const {
    mat_foam_point(c.strain, c.deps, c.stress, *c.size, c.history, c.record, *c.counter, c.dt,
                   CpuCurves(c.lc_idat, c.lc_val), CpuDamage{}, variant);
  }
};

// A started foam group: a rising cap, a tension cut-off (below the cap by
// default) and a damping factor whose stress is of the order of the cap.
MatGroup foam_group(int32_t damage_model = 0, int32_t failure = 1, int32_t elements = 1,
                    double beta = 0.05, double cutoff = 2e3) {
  using namespace mat_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = kRho;
  r[kShearModulus] = kG;
  r[kBulkModulus] = kK;
  r[foam_slot::kTensileCutoff] = cutoff;
  r[foam_slot::kDamping] = beta;
  if (damage_model != 0) set_damage(r, damage_model, failure);
  MatGroup g(22, foam_hist::kCount, r, kHexl, elements);
  g.record[foam_slot::kCurve] = g.add_curve({{0.0, kCap0}, {1.0, kCap0 + kCapSlope}});
  for (size_t q = 0; q < g.points(); ++q) init_mat_foam_point(g.hist(q));
  return g;
}

constexpr int kCycles = 30;
constexpr double kStep = 3e-4;

class FoamDamageInstance : public HostDeviceTest, public ::testing::WithParamInterface<int32_t> {};

// Failure mode 2 lets the damage grow without eroding; mode 1 erodes the
// element (status 4) once its failed points are too many. Without a
// cut-off, so that no path ends in an all-round tension (where models such
// as 13 divide by a zero effective stress).
TEST_P(FoamDamageInstance, CpuArithmeticGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  const int32_t model = GetParam();
  for (int32_t failure : {2, 1}) {
    for (const StrainPath& path : strain_paths(kStep)) {
      MatGroup cpu = foam_group(model, failure, 2, 0.05, 1e20),
               dev = foam_group(model, failure, 2, 0.05, 1e20);
      for (int k = 0; k < kCycles && !HasFailure(); ++k) {
        cpu.step(path.deps);
        dev.step(path.deps);
        cpu_cycle(cpu, CpuFoam{});
        device_cycle(dev, runMatFoam);
        expect_same_group(cpu, dev, path.name);
      }
      if (model == 0 && std::string(path.name) != "rotated")
        EXPECT_GT(dev.hist(0)[foam_hist::kPlasticStrain], 0.0) << path.name;
      double damping = 0.0;
      for (int i = 0; i < 6; ++i) damping += std::fabs(dev.hist(0)[foam_hist::kDamping + i]);
      EXPECT_GT(damping, 0.0) << path.name;
      if (model != 2 && model != 8 && model != 12) {
        const float damage = static_cast<float>(dev.hist(3)[foam_hist::kDamage]);
        EXPECT_EQ(std::memcmp(&dev.damage_out[3], &damage, sizeof(float)), 0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Instances, FoamDamageInstance, ::testing::Range(0, 20));

// The device variant is the CPU body without the damping stress: the same
// bits as the host body so, a zero damping stress kept, other stresses than
// the CPU arithmetic; with no damping factor the two arithmetics agree.
TEST_F(HostDeviceTest, FoamDeviceVariantAddsNoDampingStress) {
  use_cpu_arithmetic(false);
  for (double beta : {0.05, 0.0}) {
    MatGroup host = foam_group(0, 1, 1, beta), dev = foam_group(0, 1, 1, beta),
             cpu = foam_group(0, 1, 1, beta);
    const StrainPath path = strain_paths(kStep)[3];
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      for (MatGroup* g : {&host, &dev, &cpu}) g->step(path.deps);
      cpu_cycle(host, CpuFoam{FoamVariant{true}});
      cpu_cycle(cpu, CpuFoam{});
      device_cycle(dev, runMatFoam);
      expect_same_group(host, dev, "device variant");
    }
    for (size_t q = 0; q < dev.points(); ++q)
      for (int i = 0; i < 6; ++i) EXPECT_EQ(dev.hist(q)[foam_hist::kDamping + i], 0.0);
    EXPECT_EQ(same_bits(cpu.stress, dev.stress), beta == 0.0) << beta;
  }
}

// Hydrostatic compression past the cap: every principal stress sits at
// minus the cap at the compaction 1 - J reached (device variant, no damping).
TEST_F(HostDeviceTest, FoamHydrostaticCompressionSitsOnTheCap) {
  use_cpu_arithmetic(false);
  MatGroup g = foam_group(0, 1, 1, 0.0);
  const double deps[6] = {-1e-3, -1e-3, -1e-3, 0.0, 0.0, 0.0};
  for (int k = 0; k < 40; ++k) {
    g.step(deps);
    device_cycle(g, runMatFoam);
  }
  for (size_t q = 0; q < g.points(); ++q) {
    const double* e = g.strain.data() + 6 * q;
    const double phi = 1.0 - std::exp(e[0] + e[1] + e[2]);
    EXPECT_NEAR(g.hist(q)[foam_hist::kCompaction], phi, 1e-15);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(g.stress[6 * q + i], -(kCap0 + kCapSlope * phi), 1e-6 * kCap0) << q;
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(g.stress[6 * q + i], 0.0, 1e-9 * kCap0);
    EXPECT_GT(g.hist(q)[foam_hist::kPlasticStrain], 0.0);
  }
}

// A damage number outside 0..19 launches no foam kernel: the stress and the
// history stay as they were.
TEST_F(HostDeviceTest, FoamDamageNumberOutsideTheInstancesLaunchesNothing) {
  for (double number : {20.0, -1.0}) {
    MatGroup g = foam_group();
    g.record[mat_slot::kDamageModel] = number;
    g.step(strain_paths(kStep)[0].deps);
    const std::vector<double> stress = g.stress, history = g.history;
    const uint64_t launches = hostdev::last_launch().count;
    device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
      kernelMatFoam(deviceGroupArrays(a, p, false), matFoamParams(a.props, p.dt),
                    deviceUpdateContext(a, p, 22, foam_hist::kCount), FoamVariant{}, p.ngp,
                    p.numPoints, stream);
    });
    EXPECT_EQ(hostdev::last_launch().count, launches) << number;
    EXPECT_EQ(g.stress, stress);
    EXPECT_EQ(g.history, history);
  }
}

// The record copies the card slots: the curve 0-based, the options rounded.
TEST(FoamRecord, CopiesTheCardSlots) {
  MatGroup g = foam_group(7, 2);
  g.record[mat_slot::kDamageModel] = 6.6;
  const MatFoamParams p = matFoamParams(g.record.data(), 2e-6);
  EXPECT_EQ(p.yieldCurve, 0);
  EXPECT_EQ(p.damageModel, 7);
  EXPECT_EQ(p.failureOption, 2);
  EXPECT_EQ(p.density, kRho);
  EXPECT_EQ(p.tensionCutoff, 2e3);
  EXPECT_EQ(p.viscosity, 0.05);
  EXPECT_EQ(p.shearModulus, kG);
  EXPECT_EQ(p.bulkModulus, kK);
  EXPECT_EQ(p.damageParams[0], g.record[mat_slot::kDamageParameterFirst]);
  EXPECT_EQ(p.dt, 2e-6);
}

// The kernel runs one thread an element in blocks of 192, and its launch
// check names it and its source.
class FoamLaunch : public GpuLaunchFixture {};

TEST_F(FoamLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = foam_group(3, 1, 300);
  g.step(strain_paths(kStep)[0].deps);
  const double before = g.stress[6 * (8 * 299)];  // the last element's first point
  device_cycle(g, runMatFoam);
  EXPECT_NE(g.stress[6 * (8 * 299)], before);
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatFoam(deviceGroupArrays(a, p, false), matFoamParams(a.props, p.dt),
                  deviceUpdateContext(a, p, 22, foam_hist::kCount), FoamVariant{}, p.ngp,
                  p.numPoints, stream);
  });
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 192u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 300 elements
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatFoam, 0, 0); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::foam::kernel in file "
                        "<cuda_src/kernel_mat_foam>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
