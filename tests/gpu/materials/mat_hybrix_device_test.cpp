// The Hybrix sandwich sheet on the host device: its kernel runs the CPU
// stage's element body over a group, so with the CPU arithmetic it gives the
// CPU stage's stresses, history, status and energies bit for bit along
// uniaxial, shear and hydrostatic paths and a turned increment, in turned
// material axes, through sheet damage, the gap closing and the core crush.
// The record carries t_max - t_0, g^beta and g / (1 + beta) - g, derived
// on the host from the same slots at every call; the device arithmetic
// takes the core law's linear branch as c plus that offset.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gpu/kernel_mat_hybrix.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/models/mat_hybrix.h"

namespace {

namespace s = hybrix_slot;
namespace h = hybrix_hist;

constexpr double kE = 70e9, kNu = 0.3;
constexpr double kG = kE / (2.0 * (1.0 + kNu)), kK = kE / (3.0 * (1.0 - 2.0 * kNu));

// The CPU stage's Hybrix point call; with `offset` the device's core law.
struct CpuHybrix {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  bool offset = false;
  void operator()(PointCall& c) const {
    HybrixDerived d = hybrix_derived(c.record);
    d.offset = offset;
    mat_hybrix_point(c.strain, c.stress, c.history, c.record, *c.volume, d);
  }
};

// A started group (its sheet moduli scaled by `sheet`) whose sheet lies in the plane of a = (0, 1,
// 0) and b = (0, 0, 1), normal c = x: sheet damage from 0.5 % to 2 %, the gap closed at 1 %
// thickness compression, the core crushed by 3 %.
MatGroup hybrix_group(int32_t elements = 1, double sheet = 1.0) {
  using namespace mat_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = 7800.0;
  r[kYoungsModulus] = sheet * kE;
  r[kPoissonsRatio] = kNu;
  r[s::kShearModulus] = sheet * kG;
  r[s::kBulkModulus] = sheet * kK;
  r[s::kGlueStiffness] = 1e9;
  r[s::kGapStrain] = 0.01;
  r[s::kBeta] = 0.3;
  r[s::kBuckling] = 0.5;
  r[s::kDamageOnset] = 0.005;
  r[s::kDamageFull] = 0.02;
  r[s::kCoreDamageMax] = 0.4;
  r[s::kCoreCrush] = 0.03;
  init_mat_hybrix_cmat_point(r.data());
  MatGroup g(43, h::kCount, r, kHexl, elements);
  for (size_t q = 0; q < g.points(); ++q) {
    double* hist = g.hist(q);
    hist[h::kAxes + 1] = 1.0;      // a = y
    hist[h::kAxes + 3 + 2] = 1.0;  // b = z
    double shear = 0.0, bulk = 0.0;
    init_mat_hybrix_point(g.record.data(), hist, shear, bulk);
    g.stiffness[6 * (q / g.nip)] = shear;
    g.stiffness[6 * (q / g.nip) + 1] = bulk;
  }
  return g;
}

constexpr int kCycles = 70;
constexpr double kStep = 3e-4;

TEST_F(HostDeviceTest, HybrixGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  for (const StrainPath& path : strain_paths(kStep)) {
    MatGroup cpu = hybrix_group(), dev = hybrix_group();
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      for (MatGroup* g : {&cpu, &dev}) g->step(path.deps);
      cpu_cycle(cpu, CpuHybrix{});
      device_cycle(dev, runMatHybrix);
      expect_same_group(cpu, dev, path.name);
    }
    const std::string name = path.name;
    const double* p0 = dev.hist(0);
    if (name == "uniaxial") {
      // x is the sheet normal: a stretch through the thickness damages the
      // sheet; no core crush.
      EXPECT_GT(p0[h::kDamage], 0.0);
      EXPECT_GT(p0[h::kDissipation], 0.0);
      EXPECT_EQ(p0[h::kCoreDamage], 0.0);
    } else if (name == "hydrostatic") {
      // Thickness compression past the gap: the core crush damage grows to
      // s_0 at most; no sheet stretch, no sheet damage.
      EXPECT_GT(p0[h::kCoreDamage], 0.0);
      EXPECT_LE(p0[h::kCoreDamage], 0.4);
      EXPECT_EQ(p0[h::kDamage], 0.0);
    }
    EXPECT_EQ(dev.status[0], 0) << name;
  }
}

// The device arithmetic: the core law's linear branch is c + (g / (1 +
// beta) - g), bit for bit the CPU body with that branch, a rounding away
// from the CPU routine's c - g beta / (beta + 1) past the gap. A soft
// sheet lets the core stress carry the rounding into the stress.
TEST_F(HostDeviceTest, HybrixDeviceCoreLawTakesTheRecordOffset) {
  use_cpu_arithmetic(false);
  constexpr double kSoft = 1e-4;
  MatGroup cpu = hybrix_group(1, kSoft), variant = hybrix_group(1, kSoft),
           dev = hybrix_group(1, kSoft);
  const StrainPath path = strain_paths(kStep)[2];  // hydrostatic (a copy: the list is a temporary)
  const double* deps = path.deps;
  bool differs = false;
  for (int k = 0; k < kCycles && !HasFailure(); ++k) {
    for (MatGroup* g : {&cpu, &variant, &dev}) g->step(deps);
    cpu_cycle(cpu, CpuHybrix{});
    cpu_cycle(variant, CpuHybrix{true});
    device_cycle(dev, runMatHybrix);
    expect_same_group(variant, dev, "hydrostatic");
    for (size_t k2 = 0; k2 < dev.stress.size(); ++k2)
      EXPECT_NEAR(dev.stress[k2], cpu.stress[k2], 1e-12 * 1e9);
    differs = differs || !same_bits(cpu.stress, dev.stress);
  }
  EXPECT_TRUE(differs);
  // Below the gap both arithmetics agree: the power branch.
  MatGroup below_cpu = hybrix_group(), below_dev = hybrix_group();
  for (int k = 0; k < 20; ++k) {
    for (MatGroup* g : {&below_cpu, &below_dev}) g->step(deps);
    cpu_cycle(below_cpu, CpuHybrix{});
    device_cycle(below_dev, runMatHybrix);
    expect_same_group(below_cpu, below_dev, "below the gap");
  }
}

// The record's host-derived fields, from the slots of each call.
TEST(HybrixRecord, HostDerivedFieldsFromTheSlotsOfEachCall) {
  struct Case {
    double beta, gap, t0, t_max;
  };
  const Case cases[] = {{0.3, 0.01005033585350145, 0.005, 0.02},
                        {0.0, 0.1, 0.0, 1e20},
                        {2.0, 0.05, 0.01, 0.05},
                        {1.5, 0.0, -0.01, 0.3}};
  MatGroup g = hybrix_group();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beta);
    std::vector<double>& r = g.record;
    r[s::kBeta] = c.beta;
    r[s::kGap] = c.gap;
    r[s::kDamageOnset] = c.t0;
    r[s::kDamageFull] = c.t_max;
    const MatHybrixParams p = matHybrixParams(r.data(), 3e-6);
    EXPECT_EQ(p.damageSpan, c.t_max - c.t0);
    EXPECT_EQ(p.gapPower, std::pow(c.gap, c.beta));
    EXPECT_EQ(p.coreOffset, c.gap / (1.0 + c.beta) - c.gap);
    EXPECT_EQ(p.youngsModulus, kE);
    EXPECT_EQ(p.glueStiffness, 1e9);
    EXPECT_EQ(p.beta, c.beta);
    EXPECT_EQ(p.buckling, 0.5);
    EXPECT_EQ(p.damageOnset, c.t0);
    EXPECT_EQ(p.damageFull, c.t_max);
    EXPECT_EQ(p.coreDamageMax, 0.4);
    EXPECT_EQ(p.coreCrush, 0.03);
    EXPECT_EQ(p.gap, c.gap);
    EXPECT_EQ(p.shear, kG);
    EXPECT_EQ(p.bulk, kK);
    EXPECT_EQ(p.dt, 3e-6);
    // The rebuilt record holds the card slots but not eps_gap.
    double record[kHybrixRecordWords];
    hybrixRecord(p, record);
    EXPECT_EQ(record[s::kGapStrain], 0.0);
    EXPECT_EQ(record[s::kGap], c.gap);
    EXPECT_EQ(record[s::kDamageFull], c.t_max);
  }
  // The gap's power law meets the linear branch at g (the derived fields
  // give the same core stress there).
  const MatHybrixParams p = matHybrixParams(g.record.data(), 3e-6);
  const HybrixDerived d = hybrixDerived(p, true);
  EXPECT_NEAR(hybrix_core_law(p.gap * (1.0 - 1e-12), p.gap, p.beta, d),
              hybrix_core_law(p.gap, p.gap, p.beta, d), 1e-10 * p.gap);
  EXPECT_NEAR(hybrix_core_law(p.gap, p.gap, p.beta, d), p.gap / (1.0 + p.beta), 1e-15);
}

// The kernel runs one thread an element in blocks of 160, the only launch
// of the run function without damage output, and its launch check names it
// and its source.
class HybrixLaunch : public GpuLaunchFixture {};

TEST_F(HybrixLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = hybrix_group(300);
  g.step(strain_paths(kStep)[0].deps);
  const double before = g.stress[6 * (8 * 299)];  // the last element's first point
  const uint64_t launches = hostdev::last_launch().count;
  device_cycle(g, runMatHybrix, 0, 0);
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.count, launches + 1);
  EXPECT_EQ(kernel.block.x, 160u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 300 elements
  EXPECT_NE(g.stress[6 * (8 * 299)], before);
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatHybrix); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::hybrix::kernel in file "
                        "<cuda_src/kernel_mat_hybrix>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
