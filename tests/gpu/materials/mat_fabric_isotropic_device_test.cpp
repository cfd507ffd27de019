// The isotropic fabric model on the host device: its kernel runs the CPU
// stage's element body over a group, so with the CPU arithmetic it gives the
// CPU stage's stresses, history, stiffness words (the relaxation factor in
// word 4), status and energies bit for bit along uniaxial, shear and
// hydrostatic paths and a turned increment, through both toe ranges and the
// viscous stress; a uniform stretch gives the logarithmic bulk stress. With
// the device arithmetic a point flagged failed keeps its stress and history.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gpu/kernel_mat_fabric_isotropic.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/models/mat_fabric_isotropic.h"

namespace {

namespace s = fabric_iso_slot;
namespace h = fabric_iso_hist;

constexpr double kE = 1e7, kNu = 0.3;
constexpr double kG = kE / (2.0 * (1.0 + kNu)), kK = kE / (3.0 * (1.0 - 2.0 * kNu));
constexpr double kCdec = 5e-6;

// The CPU stage's isotropic fabric point call.
struct CpuFabricIsotropic {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_fabric_isotropic_point(c.deps, c.stress, c.history, c.record, c.umat, *c.volume, c.acc[3],
                               c.dt, c.time);
  }
};

// A started group: xi 0.2, locking at 0.5 % in tension and 0.8 % in
// compression, a relaxing viscous stress.
MatGroup fabric_isotropic_group(int32_t elements = 1, double viscosity = 20.0) {
  using namespace mat_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = 1000.0;
  r[kYoungsModulus] = kE;
  r[kPoissonsRatio] = kNu;
  r[kShearModulus] = kG;
  r[kBulkModulus] = kK;
  r[s::kXi] = 0.2;
  r[s::kTensionLocking] = 0.005;
  r[s::kCompressionLocking] = 0.008;
  r[s::kViscosity] = viscosity;
  r[s::kRelaxationTime] = kCdec;
  init_mat_fabric_isotropic_cmat(r.data());
  MatGroup g(67, h::kCount, r, kHexl, elements);
  g.umat.assign(6 * g.points(), 0.0);
  for (size_t q = 0; q < g.points(); ++q) {
    for (int i = 0; i < 3; ++i) g.umat[6 * q + i] = 1.0;
    double* st = g.stiffness.data() + 6 * (q / g.nip);
    init_mat_fabric_isotropic_point(g.record.data(), st[0], st[1], st[2]);
  }
  return g;
}

// The stretch tensor of each point follows its strain: U = I + eps (tensor
// shears), a small-strain stretch.
void follow_stretch(MatGroup& g) {
  for (size_t q = 0; q < g.points(); ++q) {
    for (int i = 0; i < 3; ++i) g.umat[6 * q + i] = 1.0 + g.strain[6 * q + i];
    for (int i = 3; i < 6; ++i) g.umat[6 * q + i] = 0.5 * g.strain[6 * q + i];
  }
}

void advance(MatGroup& g, const double* deps) {
  g.step(deps);
  follow_stretch(g);
}

constexpr int kCycles = 60;
constexpr double kStep = 3e-4;

TEST_F(HostDeviceTest, FabricIsotropicGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  for (const StrainPath& path : strain_paths(kStep)) {
    MatGroup cpu = fabric_isotropic_group(), dev = fabric_isotropic_group();
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      for (MatGroup* g : {&cpu, &dev}) advance(*g, path.deps);
      cpu_cycle(cpu, CpuFabricIsotropic{});
      device_cycle(dev, runMatFabricIsotropic);
      expect_same_group(cpu, dev, path.name);
    }
    // The relaxation factor of the step in stiffness word 4, the viscous
    // work of the deviatoric rate in the history (none under a hydrostatic
    // one).
    EXPECT_EQ(dev.stiffness[3], std::exp(-dev.dt / kCdec)) << path.name;
    if (std::string(path.name) == "hydrostatic")
      EXPECT_EQ(dev.hist(0)[h::kEnergy], 0.0);
    else
      EXPECT_GT(dev.hist(0)[h::kEnergy], 0.0) << path.name;
    EXPECT_EQ(dev.status[0], 0) << path.name;
  }
}

// A uniform stretch lambda has no isochoric strain: the stress is the
// logarithmic bulk stress K ln J = 3 K ln lambda on each normal, no shear;
// without a viscous stress the relaxation factor word is 0.
TEST_F(HostDeviceTest, FabricIsotropicUniformStretchGivesTheBulkStress) {
  use_cpu_arithmetic(true);
  for (double lambda : {1.01, 0.98}) {
    MatGroup g = fabric_isotropic_group(1, 0.0);
    for (size_t q = 0; q < g.points(); ++q)
      for (int i = 0; i < 3; ++i) g.umat[6 * q + i] = lambda;
    device_cycle(g, runMatFabricIsotropic);
    const double expected = 3.0 * kK * std::log(lambda);
    for (size_t q = 0; q < g.points(); ++q) {
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(g.stress[6 * q + i], expected, 1e-9 * std::fabs(expected)) << lambda;
      for (int i = 3; i < 6; ++i) EXPECT_NEAR(g.stress[6 * q + i], 0.0, 1e-9 * kK) << lambda;
    }
    EXPECT_EQ(g.stiffness[3], 0.0);
  }
}

// The device arithmetic: a point flagged failed keeps its stress and
// history, the others are updated as on the CPU.
TEST_F(HostDeviceTest, FabricIsotropicFlaggedPointKeepsItsStateOnTheDevice) {
  use_cpu_arithmetic(false);
  MatGroup cpu = fabric_isotropic_group(), dev = fabric_isotropic_group();
  for (MatGroup* g : {&cpu, &dev}) advance(*g, strain_paths(kStep)[3].deps);
  cpu_cycle(cpu, CpuFabricIsotropic{});
  device_cycle(dev, runMatFabricIsotropic);
  expect_same_group(cpu, dev, "first cycle");
  dev.failed[2] = 1;
  const std::vector<double> stress2(dev.stress.begin() + 12, dev.stress.begin() + 18);
  const std::vector<double> history2(dev.hist(2), dev.hist(2) + h::kCount);
  for (MatGroup* g : {&cpu, &dev}) advance(*g, strain_paths(kStep)[3].deps);
  cpu_cycle(cpu, CpuFabricIsotropic{});
  device_cycle(dev, runMatFabricIsotropic);
  EXPECT_EQ(std::vector<double>(dev.stress.begin() + 12, dev.stress.begin() + 18), stress2);
  EXPECT_EQ(std::vector<double>(dev.hist(2), dev.hist(2) + h::kCount), history2);
  EXPECT_NE(std::vector<double>(cpu.stress.begin() + 12, cpu.stress.begin() + 18), stress2);
  for (size_t q : {0, 1, 3, 7}) {
    for (int i = 0; i < 6; ++i) EXPECT_EQ(dev.stress[6 * q + i], cpu.stress[6 * q + i]) << q;
  }
  EXPECT_EQ(dev.status[0], 0);  // the model runs no failure check
}

// The record copies the card slots.
TEST(FabricIsotropicRecord, CopiesTheCardSlots) {
  const MatGroup g = fabric_isotropic_group();
  const MatFabricIsotropicParams p = matFabricIsotropicParams(g.record.data(), 2e-6, 0.25);
  EXPECT_EQ(p.youngsModulus, kE);
  EXPECT_EQ(p.poissonsRatio, kNu);
  EXPECT_EQ(p.xi, 0.2);
  EXPECT_EQ(p.tensionLocking, 0.005);
  EXPECT_EQ(p.compressionLocking, -0.008);  // as the start-up stores it
  EXPECT_EQ(p.viscosity, 20.0);
  EXPECT_EQ(p.relaxationTime, kCdec);
  EXPECT_EQ(p.shear, kG);
  EXPECT_EQ(p.bulk, kK);
  EXPECT_EQ(p.dt, 2e-6);
  EXPECT_EQ(p.time, 0.25);
}

// The kernel runs one thread an element in blocks of 128, and its launch
// check names it and its source.
class FabricIsotropicLaunch : public GpuLaunchFixture {};

TEST_F(FabricIsotropicLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = fabric_isotropic_group(300);
  advance(g, strain_paths(kStep)[0].deps);
  const double before = g.stress[6 * (8 * 299)];  // the last element's first point
  const uint64_t launches = hostdev::last_launch().count;
  device_cycle(g, runMatFabricIsotropic);
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.count, launches + 1);  // the kernel only
  EXPECT_EQ(kernel.block.x, 128u);
  EXPECT_EQ(kernel.grid.x, 3u);  // 300 elements
  EXPECT_NE(g.stress[6 * (8 * 299)], before);
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatFabricIsotropic); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::fabric_isotropic::kernel in file "
                        "<cuda_src/kernel_mat_fabric_isotropic>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
