// The MMC material on the host device: its kernel runs the CPU stage's
// element body over a group with the MMC point body, so it gives the CPU
// stage's stresses, history, stiffness words, status and energies bit for
// bit along uniaxial, shear and hydrostatic paths and a turned increment,
// from the run's first cycle on; a hydrostatic element carries the
// logarithmic pressure K (exp(-eps_v) - 1) with the bulk modulus and the
// filter weight in its stiffness words; the run queues the damage output
// only when asked and the plastic strain last; the kernel runs in blocks of
// 192 and its launch check names it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_mmc.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "gpu/queued_kernels.h"
#include "materials/models/mat_mmc.h"

namespace {

namespace h = mmc_hist;
using namespace mmc_slot;

constexpr double kG = 3e9, kK = 2e9, kRho = 2500.0;
constexpr double kTau = 1e-5;  // filter time of the strain rate

// The CPU stage's MMC point call.
struct CpuMmc {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_mmc_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], c.acc[3], c.dt,
                  c.time == c.start_time);
  }
};

// A started MMC group: the strength curve with a cap, rate enhancement with
// its shift of the cut-off, the principal-stress limit, dilatancy up to a
// volumetric limit, damage over a small failure strain and a viscous stress
// from the filtered rate (`viscous` false: neither rate nor viscosity).
MatGroup mmc_group(int32_t elements = 1, bool viscous = true) {
  std::vector<double> r(mat_slot::kRecordWidth, 0.0);
  r[kDensity] = kRho;
  r[kYoungsModulus] = 9.0 * kK * kG / (3.0 * kK + kG);
  r[mat_slot::kPoissonsRatio] = (3.0 * kK - 2.0 * kG) / (2.0 * (3.0 * kK + kG));
  r[mat_slot::kShearModulus] = kG;
  r[mat_slot::kBulkModulus] = kK;
  r[kSigmaC] = 50e6, r[kSigmaX] = 150e6, r[kPressureX] = 100e6, r[kCap] = 3e8;
  r[kAlpha] = 0.3, r[kFailureStrain] = 0.02, r[kYieldLimit] = 0.5;
  r[kBulkModulus] = kK, r[kBeta] = 0.3, r[kVolumetricLimit] = 0.01;
  if (viscous) {
    r[kRateExponent] = 0.02, r[kReferenceRate] = 1.0, r[kPsi] = 0.1;
    r[kViscosity] = 1e3, r[kRelaxation] = kTau;
  }
  init_mat_mmc_record(r.data());
  MatGroup g(53, h::kCount, r, kHexl, elements);
  double xi = 0.0;
  for (size_t q = 0; q < g.points(); ++q) {
    g.hist(q)[h::kInitialDamage] = q < 8 ? 0.0 : 0.1;
    init_mat_mmc_point(g.record.data(), g.hist(q), xi);
  }
  return g;
}

constexpr int kCycles = 30;
constexpr double kStep = 1e-3;

// Along every path, from the run's first cycle (the filtered rate starts at
// 0) on, the device gives the CPU stage's bits; the damage goes out from the
// tension damage slot, the plastic strain from slot 0.
TEST_F(HostDeviceTest, MmcGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  for (const StrainPath& path : strain_paths(kStep)) {
    MatGroup cpu = mmc_group(2), dev = mmc_group(2);
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      for (MatGroup* g : {&cpu, &dev}) {
        g->step(path.deps);
        if (k == 0) g->start_time = g->time;
      }
      cpu_cycle(cpu, CpuMmc{});
      device_cycle(dev, runMatMMC);
      expect_same_group(cpu, dev, path.name);
      for (size_t q = 0; q < dev.points(); ++q) {
        const float damage = static_cast<float>(dev.hist(q)[h::kTensionDamage]);
        EXPECT_EQ(std::memcmp(&dev.damage_out[q], &damage, sizeof(float)), 0) << path.name;
        EXPECT_EQ(dev.plastic_out[q], static_cast<float>(dev.hist(q)[h::kPlasticStrain]));
      }
    }
    EXPECT_EQ(dev.status, std::vector<int32_t>(2, 0)) << path.name;
    if (std::string(path.name) != "hydrostatic") {
      EXPECT_GT(dev.hist(0)[h::kPlasticStrain], 0.0) << path.name;
      EXPECT_GT(dev.hist(0)[h::kDamage], 0.0) << path.name;
    }
  }
}

// The device has no differences of its own: without the switch the run
// gives the CPU stage's bits too.
TEST_F(HostDeviceTest, MmcDeviceRunIsTheCpuArithmetic) {
  use_cpu_arithmetic(false);
  MatGroup cpu = mmc_group(), dev = mmc_group();
  const StrainPath path = strain_paths(kStep)[3];
  for (int k = 0; k < kCycles && !HasFailure(); ++k) {
    cpu.step(path.deps);
    dev.step(path.deps);
    cpu_cycle(cpu, CpuMmc{});
    device_cycle(dev, runMatMMC);
    expect_same_group(cpu, dev, "device");
  }
}

// Hydrostatic compression has no deviator, so no flow: each point carries
// the pressure K (exp(-eps_v) - 1) of its total strain; the element's
// stiffness words hold K and the filter weight exp(-dt / tau).
TEST_F(HostDeviceTest, MmcHydrostaticPressureIsLogarithmic) {
  MatGroup g = mmc_group(1, false);
  g.record[kRelaxation] = kTau;
  const double deps[6] = {-2e-3, -2e-3, -2e-3, 0, 0, 0};
  for (int k = 0; k < 10; ++k) {
    g.step(deps);
    device_cycle(g, runMatMMC);
  }
  for (size_t q = 0; q < g.points(); ++q) {
    const double eps_v = g.strain[6 * q] + g.strain[6 * q + 1] + g.strain[6 * q + 2];
    const double p = kK * (std::exp(-eps_v) - 1.0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(g.stress[6 * q + i], -p, 1e-9 * p) << q;
    EXPECT_EQ(g.hist(q)[h::kPlasticStrain], 0.0) << q;
  }
  EXPECT_EQ(g.stiffness[1], kK);
  EXPECT_NEAR(g.stiffness[3], std::exp(-g.dt / kTau), 1e-15);
}

// The run's queue by its conditions: the model kernel, the damage from the
// split slot only when the cycle asks for it, the plastic strain last; the
// model fails no point, so no failure check is queued under either failure
// switch.
class MmcLaunch : public GpuLaunchFixture {};

TEST_F(MmcLaunch, QueueFollowsTheDamageOutputAndEndsWithThePlasticStrain) {
  struct Case {
    int32_t extract, failure;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {1,
       0,
       {"material::mmc::kernel", "kernel_mat_extract_damage_split", "kernel_mat_extract_eps"}},
      {1,
       1,
       {"material::mmc::kernel", "kernel_mat_extract_damage_split", "kernel_mat_extract_eps"}},
      {0, 1, {"material::mmc::kernel", "kernel_mat_extract_eps"}},
      {0, 0, {"material::mmc::kernel", "kernel_mat_extract_eps"}},
  };
  for (const Case& c : cases) {
    const auto make = [&] {
      MatGroup g = mmc_group();
      g.record[mat_slot::kFailureMode] = c.failure;
      return g;
    };
    const auto prepare = [](MatGroup& g) { g.step(strain_paths(kStep)[1].deps); };
    EXPECT_EQ(queued_kernels(make, prepare, runMatMMC, c.extract), c.expected)
        << c.extract << " " << c.failure;
  }
}

// The kernel runs one thread an element in blocks of 192, and its launch
// check names it and its source.
TEST_F(MmcLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = mmc_group(200);
  g.step(strain_paths(kStep)[0].deps);
  const double before = g.stress[6 * (8 * 199)];  // the last element's first point
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatMMC(deviceGroupArrays(a, p, false), matMMCParams(a.props, p.dt, 0),
                 deviceUpdateContext(a, p, 53, h::kCount), p.ngp, p.numPoints, stream);
  });
  EXPECT_NE(g.stress[6 * (8 * 199)], before);
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 192u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 200 elements
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatMMC, 0, 0); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::mmc::kernel in file "
                        "<cuda_src/kernel_mat_mmc>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

// The record carries slots 6..25 in order, the moduli, the options rounded
// and nine damage parameters; the kernel's record gives the point body back
// the slots it reads.
TEST(MmcRecord, SlotsOfTheRecord) {
  std::vector<double> props(mat_slot::kRecordWidth, 0.0);
  for (int k = 0; k < 100; ++k) props[k] = 1000.0 + k;
  props[mat_slot::kDamageModel] = 2.6;
  props[mat_slot::kFailureMode] = 0.4;
  const MatMMCParams p = matMMCParams(props.data(), 1e-6, 3);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(p.cards[k], 1006.0 + k) << k;
  EXPECT_EQ(p.shearModulus, 1042.0);
  EXPECT_EQ(p.bulkModulus, 1043.0);
  EXPECT_EQ(p.damageModel, 3);
  EXPECT_EQ(p.failureType, 0);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(p.damageParams[k], 1081.0 + k) << k;
  EXPECT_EQ(p.moduleSwitch, 3);
  double record[kMMCRecordWords];
  mmcRecord(p, record);
  for (int k = 6; k < 26; ++k) EXPECT_EQ(record[k], props[k]) << k;
  EXPECT_EQ(record[42], props[42]);
}

}  // namespace
