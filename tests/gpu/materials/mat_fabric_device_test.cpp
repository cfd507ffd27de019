// The fabric model on the host device: its kernel runs the CPU stage's
// element body over a group, so with the CPU arithmetic it gives the CPU
// stage's stresses, history, stiffness words, status and energies bit for
// bit along uniaxial, shear, hydrostatic and biaxial paths and a turned
// increment, through fibre damage, compression breaks, matrix damage and
// failure. The instance is the record's family count 1..4 and takes that
// many families; a count without an instance updates nothing but still
// runs the failure check. With the device arithmetic a failed point keeps
// its stress and history and its flag erodes the element.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "gpu/kernel_mat_fabric.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/models/mat_fabric.h"

namespace {

namespace s = fabric_slot;
namespace h = fabric_hist;

constexpr double kE = 1e7, kNu = 0.3, kEf = 1e9;
constexpr double kPi = 3.14159265358979323846;

// The CPU stage's fabric point call with K families.
template <int K = 4>
struct CpuFabric {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_fabric_point<K>(c.strain, c.deps, c.stress, c.history, *c.volume, c.record, c.umat,
                        *c.counter, c.dt, c.time, c.start_time);
  }
};

// A started fabric group of `families` families at 0, 90, 45 and -45
// degrees in the global axes: toe to 0.2 %, damage from 0.6 % to 1.2 %,
// erosion at 1 %, compression failure at 1 %, a matrix yielding at 5e4 Pa
// with work damage, compaction and a viscous stress.
MatGroup fabric_group(int families = 2, int32_t elements = 1) {
  using namespace mat_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = 1200.0;
  r[kYoungsModulus] = kE;
  r[kPoissonsRatio] = kNu;
  r[kShearModulus] = kE / (2.0 * (1.0 + kNu));
  r[kBulkModulus] = kE / (3.0 * (1.0 - 2.0 * kNu));
  r[s::kFibreModulus] = kEf;
  r[s::kToeEnd] = 0.002;
  r[s::kDamageOnset] = 0.006;
  r[s::kFailure] = 0.012;
  r[s::kErosion] = 0.01;
  r[s::kYield] = 5e4;
  r[s::kCompaction] = 1e6;
  r[s::kCompactionExponent] = 2.0;
  r[s::kViscosity] = 1e-3;
  r[s::kXi] = 0.3;
  r[s::kRateExponent] = 0.02;
  r[s::kCriticalWork] = 1e3;
  r[s::kCompressionFailure] = 0.01;
  const double angles[4] = {0.0, kPi / 2.0, kPi / 4.0, -kPi / 4.0};
  const double fractions[4] = {0.2, 0.2, 0.1, 0.1};
  for (int k = 0; k < families; ++k) {
    r[s::kAngles + k] = angles[k];
    r[s::kFractions + k] = fractions[k];
  }
  init_mat_fabric_cmat(r.data());
  MatGroup g(44, h::kCount, r, kHexl, elements);
  g.umat.assign(6 * g.points(), 0.0);
  for (size_t q = 0; q < g.points(); ++q) {
    for (int i = 0; i < 3; ++i) g.umat[6 * q + i] = 1.0;
    double* st = g.stiffness.data() + 6 * (q / g.nip);
    init_mat_fabric_point(g.record.data(), g.hist(q), st[0], st[1], st[2]);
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

constexpr int kCycles = 70;
constexpr double kStep = 3e-4;

std::vector<StrainPath> fabric_paths() {
  std::vector<StrainPath> paths = strain_paths(kStep);
  paths.push_back({"biaxial", {kStep, kStep, 0, 0, 0, 0}});
  return paths;
}

TEST_F(HostDeviceTest, FabricGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  for (const StrainPath& path : fabric_paths()) {
    MatGroup cpu = fabric_group(), dev = fabric_group();
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      for (MatGroup* g : {&cpu, &dev}) advance(*g, path.deps);
      cpu_cycle(cpu, CpuFabric<>{});
      device_cycle(dev, runMatFabric);
      expect_same_group(cpu, dev, path.name);
      // The host layout shows no plastic strain of the fabric.
      EXPECT_EQ(dev.plastic_out, std::vector<float>(dev.points(), 0.0f)) << path.name;
    }
    const std::string name = path.name;
    const double* p0 = dev.hist(0);
    if (name == "uniaxial") {
      // The family along the stretch breaks, the one across it stays whole;
      // the matrix yields and its work damage grows.
      EXPECT_EQ(p0[h::kFibreDamage], 1.0);
      EXPECT_EQ(p0[h::kFibreDamage + 1], 0.0);
      EXPECT_GT(p0[h::kPlasticStrain], 0.0);
      EXPECT_GT(p0[h::kDamage], 0.0);
      EXPECT_EQ(dev.status[0], 0);
    } else if (name == "hydrostatic") {
      // Both families fail in compression; no fibre strain reaches the
      // erosion strain, so the element stays.
      EXPECT_EQ(p0[h::kFibreDamage], 1.0);
      EXPECT_EQ(p0[h::kFibreDamage + 1], 1.0);
      EXPECT_EQ(dev.status[0], 0);
    } else if (name == "biaxial") {
      // Every family of the most stretched points broken and the erosion
      // strain passed: the element fails.
      EXPECT_EQ(dev.hist(7)[h::kFibreDamage], 1.0);
      EXPECT_EQ(dev.hist(7)[h::kFibreDamage + 1], 1.0);
      EXPECT_EQ(dev.status[0], kErosionMaterialFailure);
    }
  }
}

// The fabric kernel of the family count, instance by instance: each count
// 1..4 launches its own instance (then the failure check), and the device
// gives the CPU stage's bits; an instance takes as many families as its
// count, the first ones with a positive fraction.
class FabricLaunch : public GpuLaunchFixture {};

MatFabricParams params_of(const MatArray& a, const MatParam& p) {
  return matFabricParams(a.props, p.dt, p.time);
}

void fabric_kernel_only(MatArray a, MatParam p, cudaStream_t stream) {
  kernelMatFabric(deviceGroupArrays(a, p, false), params_of(a, p),
                  deviceUpdateContext(a, p, 44, h::kCount), nullptr, p.ngp, p.numPoints, stream);
}

TEST_F(FabricLaunch, InstanceByTheFamilyCount) {
  use_cpu_arithmetic(true);
  std::set<const void*> instances;
  for (int families = 1; families <= 4; ++families) {
    SCOPED_TRACE(families);
    MatGroup cpu = fabric_group(families), dev = fabric_group(families);
    EXPECT_EQ(matFabricParams(dev.record.data(), dev.dt, dev.time).families, families);
    for (int k = 0; k < 40 && !HasFailure(); ++k) {
      for (MatGroup* g : {&cpu, &dev}) advance(*g, fabric_paths()[3].deps);
      cpu_cycle(cpu, CpuFabric<>{});
      const uint64_t launches = hostdev::last_launch().count;
      device_cycle(dev, runMatFabric);
      // The fabric kernel, the check, the damage output.
      EXPECT_EQ(hostdev::last_launch().count, launches + 3);
      expect_same_group(cpu, dev, "rotated");
    }
    device_cycle(dev, fabric_kernel_only);
    const hostdev::LaunchRecord kernel = hostdev::last_launch();
    EXPECT_EQ(kernel.block.x, 128u);
    EXPECT_EQ(kernel.grid.x, 1u);
    instances.insert(kernel.kernel);
  }
  EXPECT_EQ(instances.size(), 4u);

  // A count of 1 with two positive fractions takes the first family only.
  MatGroup one = fabric_group(2), all = fabric_group(2), dev = fabric_group(2);
  dev.record[s::kFamilies] = 1.0;
  for (int k = 0; k < 20; ++k) {
    for (MatGroup* g : {&one, &all, &dev}) advance(*g, fabric_paths()[4].deps);
    cpu_cycle(one, CpuFabric<1>{});
    cpu_cycle(all, CpuFabric<>{});
    device_cycle(dev, runMatFabric);
  }
  expect_same_group(one, dev, "one family");
  EXPECT_FALSE(same_bits(all.stress, dev.stress));
}

// A family count without an instance (0, or above 4) launches no fabric
// kernel: stress and history stay; the failure check still runs and erodes
// an element with more flagged points than its class allows.
TEST_F(FabricLaunch, CountWithoutAnInstanceRunsOnlyTheFailureCheck) {
  struct Case {
    double families;
    int flagged;  // failed points of the eight
    int32_t status;
  };
  const Case cases[] = {{0.0, 2, kErosionMaterialFailure},
                        {0.0, 1, 0},
                        {0.0, 0, 0},
                        {5.0, 2, kErosionMaterialFailure}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.families);
    SCOPED_TRACE(c.flagged);
    MatGroup g = fabric_group(2);
    g.record[s::kFamilies] = c.families;
    advance(g, fabric_paths()[0].deps);
    for (int q = 0; q < c.flagged; ++q) g.failed[q] = 1;
    const std::vector<double> stress = g.stress, history = g.history;
    const uint64_t launches = hostdev::last_launch().count;
    device_cycle(g, runMatFabric);
    // The failure check and the damage output only.
    EXPECT_EQ(hostdev::last_launch().count, launches + 2);
    EXPECT_EQ(g.stress, stress);
    EXPECT_EQ(g.history, history);
    EXPECT_EQ(g.status[0], c.status);
  }
}

// The device arithmetic: a point flagged failed keeps its stress and
// history while the others go on; a point that fails is flagged, and the
// flags erode the element through the failure check of the same run.
TEST_F(HostDeviceTest, FabricFailedPointKeepsItsStateOnTheDevice) {
  use_cpu_arithmetic(false);
  MatGroup dev = fabric_group(2);
  // Point 0 stretched past erosion in both directions: every family breaks.
  const double far[6] = {0.03, 0.03, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i) dev.strain[i] = dev.deps[i] = far[i];
  follow_stretch(dev);
  device_cycle(dev, runMatFabric);
  EXPECT_EQ(dev.failed, (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(dev.status[0], 0);  // one failed point of eight

  // The next cycles leave point 0 as it was; the CPU body moves it.
  MatGroup cpu = dev;
  const std::vector<double> stress0(dev.stress.begin(), dev.stress.begin() + 6);
  const std::vector<double> history0(dev.hist(0), dev.hist(0) + h::kCount);
  for (int k = 0; k < 3; ++k) {
    for (MatGroup* g : {&cpu, &dev}) advance(*g, fabric_paths()[1].deps);
    cpu_cycle(cpu, CpuFabric<>{});
    device_cycle(dev, runMatFabric);
  }
  EXPECT_EQ(std::vector<double>(dev.stress.begin(), dev.stress.begin() + 6), stress0);
  EXPECT_EQ(std::vector<double>(dev.hist(0), dev.hist(0) + h::kCount), history0);
  EXPECT_NE(std::vector<double>(cpu.stress.begin(), cpu.stress.begin() + 6), stress0);
  // The other points go on as on the CPU.
  EXPECT_TRUE(same_bits(std::vector<double>(cpu.stress.begin() + 6, cpu.stress.end()),
                        std::vector<double>(dev.stress.begin() + 6, dev.stress.end())));
  EXPECT_EQ(dev.status[0], 0);

  // A second flagged point: the check erodes the element.
  dev.failed[5] = 1;
  device_cycle(dev, runMatFabric);
  EXPECT_EQ(dev.status[0], kErosionMaterialFailure);
}

// The record copies the card slots, leaves the fibre angles out and rounds
// the family count.
TEST(FabricRecord, CopiesTheCardSlots) {
  MatGroup g = fabric_group(3);
  g.record[s::kFamilies] = 2.6;
  const MatFabricParams p = matFabricParams(g.record.data(), 2e-6, 0.5);
  EXPECT_EQ(p.youngsModulus, kE);
  EXPECT_EQ(p.poissonsRatio, kNu);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(p.fibre[k], g.record[6 + k]) << k;
  for (int k = 0; k < 10; ++k) EXPECT_EQ(p.family[k], g.record[18 + k]) << k;
  EXPECT_EQ(p.family[9], -0.01);  // eps_fc as the start-up stores it
  EXPECT_EQ(p.families, 3);
  EXPECT_EQ(p.shear, g.record[mat_slot::kShearModulus]);
  EXPECT_EQ(p.bulk, g.record[mat_slot::kBulkModulus]);
  EXPECT_EQ(p.dt, 2e-6);
  EXPECT_EQ(p.time, 0.5);
  double record[kFabricRecordWords];
  fabricRecord(p, record);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(record[s::kAngles + k], 0.0) << k;
  EXPECT_EQ(record[s::kFamilies], 3.0);
}

// The kernel runs one thread an element in blocks of 128, and its launch
// check names it and its source.
TEST_F(FabricLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = fabric_group(2, 300);
  advance(g, fabric_paths()[0].deps);
  const double before = g.stress[6 * (8 * 299)];  // the last element's first point
  device_cycle(g, fabric_kernel_only);
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 128u);
  EXPECT_EQ(kernel.grid.x, 3u);  // 300 elements
  EXPECT_NE(g.stress[6 * (8 * 299)], before);
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatFabric); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::fabric::kernel in file "
                        "<cuda_src/kernel_mat_fabric>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
