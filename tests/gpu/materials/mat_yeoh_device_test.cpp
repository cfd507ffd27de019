// The Yeoh rubber on the host device: its kernel runs the CPU stage's
// element body over a group, so it gives the CPU stage's stresses, history,
// stiffness words, status and energies bit for bit along uniaxial, shear and
// hydrostatic paths and a turned increment, also with the part's
// Mie-Grueneisen state after the routine; r <= 0 has no softening; a step
// of at most 1e-20 leaves the viscous states, the dissipation and the
// temperature as they were; a point at its failure energy is counted and a
// quarter of them erode the element; the thermal strain takes the
// reference temperature of word 74, the expansion curve of word 76 and the
// heat capacity curve of word 77; the damage shown is the failure ratio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gpu/kernel_mat_yeoh.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_yeoh.h"

namespace {

constexpr double kRho = 1100.0, kK = 2e8;
constexpr double kC10 = 0.5e6, kC20 = 0.03e6, kC30 = 0.002e6;
constexpr double kCp = 1800.0, kT = 300.0;

// The CPU stage's Yeoh point call.
struct CpuYeoh {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_yeoh_point(c.strain, c.deps, c.stress, c.fmat, c.history, c.record, c.acc[0], c.acc[3],
                   *c.counter, c.dt, CpuCurves(c.lc_idat, c.lc_val));
  }
};

struct YeohCard {
  double r = 1.5, m = 0.01e6, beta = 0.2;  // softening
  double wc = 0.0;                         // failure energy (0: none)
  std::vector<double> prony = {2e5, 1e-5, 1e5, 3e-5};
};

// A started group: every point at kT with F = I.
MatGroup yeoh_group(const YeohCard& card = {}, int32_t elements = 1) {
  using namespace mat_slot;
  namespace s = yeoh_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = kRho;
  r[kYoungsModulus] = 6.0 * kC10;
  r[kBulkModulus] = kK;
  r[s::kC10] = kC10, r[s::kC20] = kC20, r[s::kC30] = kC30;
  r[s::kMullinsR] = card.r, r[s::kMullinsM] = card.m, r[s::kMullinsQ] = card.beta;
  r[s::kFailureEnergy] = card.wc;
  for (size_t k = 0; k < card.prony.size(); ++k) r[s::kProny + k] = card.prony[k];
  r[kHeatCapacity] = kCp;
  r[kPlasticWorkConversion] = 0.9;
  r[kReferenceTemperature] = kT;
  MatGroup g(62, yeoh_hist::kCount, r, kHexl, elements);
  g.fmat.assign(9 * g.points(), 0.0);
  for (size_t q = 0; q < g.points(); ++q) {
    g.hist(q)[yeoh_hist::kTemperature] = kT;
    for (int i = 0; i < 3; ++i) g.fmat[9 * q + 4 * i] = 1.0;
  }
  return g;
}

void step_all(std::initializer_list<MatGroup*> groups, const double* deps) {
  for (MatGroup* g : groups) {
    g->step(deps);
    follow_gradient(*g);
  }
}

constexpr int kCycles = 30;
constexpr double kStep = 3e-3;

// Loading along the path, then back half of it, so that the softening acts.
TEST_F(HostDeviceTest, YeohGivesTheCpuStageBitForBit) {
  for (const StrainPath& path : strain_paths(kStep)) {
    MatGroup cpu = yeoh_group(), dev = yeoh_group();
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      double d[6];
      for (int i = 0; i < 6; ++i) d[i] = k < 20 ? path.deps[i] : -path.deps[i];
      step_all({&cpu, &dev}, d);
      cpu_cycle(cpu, CpuYeoh{});
      device_cycle(dev, runMatYeoh);
      expect_same_group(cpu, dev, path.name);
    }
    if (std::string(path.name) != "hydrostatic") {
      EXPECT_GT(dev.hist(0)[yeoh_hist::kSoftening], 0.0) << path.name;
      EXPECT_GT(dev.hist(0)[yeoh_hist::kDissipation], 0.0) << path.name;
      EXPECT_GT(dev.stiffness[0], 2.0 * kC10) << path.name;
    }
    // Stiffness word 3: the last point's smallest decay factor.
    EXPECT_EQ(dev.stiffness[3], std::exp(-dev.dt / 1e-5)) << path.name;
  }
}

// The part's equation of state after the routine, as the CPU stage applies
// it.
TEST_F(HostDeviceTest, YeohStateAfterTheRoutineIsTheCpuStages) {
  expect_state_after_routine([] { return yeoh_group(); }, CpuYeoh{}, runMatYeoh, 10, 1e-3);
}

// r = 0 or below: no softening, history[3] stays 0 on unloading, and the
// stress is 2 W' / J dev(B) + K e of the unsoftened energy; r > 0 softens.
TEST_F(HostDeviceTest, YeohWithoutPositiveRHasNoSoftening) {
  for (double r : {0.0, -1.0, 1.5}) {
    YeohCard card;
    card.r = r;
    card.prony = {};
    MatGroup g = yeoh_group(card);
    const double l = 1.2;
    // Stretched to l, then back to sqrt(l): the largest energy stays that at l.
    for (double stretch : {l, std::sqrt(l)}) {
      for (size_t q = 0; q < g.points(); ++q) {
        g.strain[6 * q] = std::log(stretch);
        g.fmat[9 * q] = stretch;
      }
      device_cycle(g, runMatYeoh);
    }
    const double x = std::sqrt(l);
    const double j = x, iso = std::pow(j, -2.0 / 3.0);
    const double b[3] = {iso * x * x, iso, iso};
    const double i1 = b[0] + b[1] + b[2], y = i1 - 3.0;
    const double dw = kC10 + 2.0 * kC20 * y + 3.0 * kC30 * y * y;
    for (size_t q = 0; q < g.points(); ++q) {
      if (r <= 0.0) {
        EXPECT_EQ(g.hist(q)[yeoh_hist::kSoftening], 0.0) << r;
        for (int i = 0; i < 3; ++i)
          EXPECT_NEAR(g.stress[6 * q + i], 2.0 * dw / j * (b[i] - i1 / 3.0) + kK * std::log(x),
                      1e-9 * kK * std::log(x))
              << r << " " << i;
      } else {
        EXPECT_GT(g.hist(q)[yeoh_hist::kSoftening], 0.0);
      }
    }
  }
}

// A step of at most 1e-20: the viscous states, the dissipation and the
// temperature stay as they were; the stress is the elastic one.
TEST_F(HostDeviceTest, YeohTinyStepLeavesTheViscousStatesUnchanged) {
  for (double dt : {1e-20, 1e-21, 0.0}) {
    YeohCard elastic_card;
    elastic_card.prony = {};
    MatGroup dev = yeoh_group(), elastic = yeoh_group(elastic_card);
    for (int k = 0; k < 5; ++k) {
      step_all({&dev, &elastic}, strain_paths(kStep)[3].deps);
      device_cycle(dev, runMatYeoh);
      device_cycle(elastic, runMatYeoh);
    }
    const std::vector<double> before = dev.history;
    ASSERT_NE(before[yeoh_hist::kMemory], 0.0);
    for (MatGroup* g : {&dev, &elastic}) g->dt = dt;
    step_all({&dev, &elastic}, strain_paths(kStep)[0].deps);
    device_cycle(dev, runMatYeoh);
    device_cycle(elastic, runMatYeoh);
    for (size_t q = 0; q < dev.points(); ++q) {
      const double* h = dev.hist(q);
      const double* h0 = before.data() + yeoh_hist::kCount * q;
      for (int k = yeoh_hist::kMemory; k < yeoh_hist::kCount; ++k) EXPECT_EQ(h[k], h0[k]) << dt;
      EXPECT_EQ(h[yeoh_hist::kDissipation], h0[yeoh_hist::kDissipation]) << dt;
      EXPECT_EQ(h[yeoh_hist::kTemperature], h0[yeoh_hist::kTemperature]) << dt;
    }
    EXPECT_EQ(dev.stress, elastic.stress) << dt;
  }
}

// The failure ratio is min(Wmax / Wc, 1); a point that reaches 1 is counted,
// and a quarter of the element's points (2 of 8) erode it with code 4.
TEST_F(HostDeviceTest, YeohFailureEnergyErodesTheElement) {
  YeohCard card;
  card.prony = {};
  const double l = 1.3, iso = std::pow(l, -2.0 / 3.0);
  const double y = iso * l * l + 2.0 * iso - 3.0;
  const double w = y * (kC10 + y * (kC20 + y * kC30));
  card.wc = 2.0 * w;
  for (int failed : {1, 2}) {
    MatGroup g = yeoh_group(card);
    for (size_t q = 0; q < g.points(); ++q) {
      // The first `failed` points stretched past the failure energy.
      const double stretch = static_cast<int>(q) < failed ? 1.6 : l;
      g.strain[6 * q] = std::log(stretch);
      g.fmat[9 * q] = stretch;
    }
    device_cycle(g, runMatYeoh);
    EXPECT_NEAR(g.hist(7)[yeoh_hist::kFailure], 0.5, 1e-12);
    EXPECT_EQ(g.hist(0)[yeoh_hist::kFailure], 1.0);
    EXPECT_EQ(g.status[0], failed == 2 ? kErosionMaterialFailure : 0) << failed;
  }
}

// The thermal words: the reference temperature is word 74 (not the work
// fraction of word 73); with the expansion coefficient the mean stress is
// -K alpha (T - T0); with the expansion curve of word 76 it is
// 3 K (c(T0) - c(T)); the heat capacity curve of word 77 (over the record's
// capacity) turns the step's dissipation into the temperature rise.
TEST_F(HostDeviceTest, YeohThermalWordsAreThoseOfTheCpuBody) {
  constexpr double kT0 = 293.0, kHot = 393.0, kAlpha = 1e-4;
  struct Case {
    const char* name;
    bool expansion_curve;
  };
  for (const Case& c : {Case{"coefficient", false}, Case{"curves", true}}) {
    MatGroup cpu = yeoh_group(), dev = yeoh_group();
    for (MatGroup* g : {&cpu, &dev}) {
      g->record[mat_slot::kReferenceTemperature] = kT0;
      g->record[mat_slot::kHeatExpansion] = kAlpha;
      if (c.expansion_curve)
        g->record[metal_slot::kExpansionCurve] = g->add_curve({{0.0, 0.0}, {1000.0, 3e-2}});
      g->record[rubber_detail::kHeatCapacityCurve] = g->add_curve({{0.0, 900.0}, {1000.0, 1900.0}});
      for (size_t q = 0; q < g->points(); ++q) g->hist(q)[yeoh_hist::kTemperature] = kHot;
    }
    device_cycle(dev, runMatYeoh);
    const double expected =
        c.expansion_curve ? 3.0 * kK * (3e-5 * kT0 - 3e-5 * kHot) : -kK * kAlpha * (kHot - kT0);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(dev.stress[i], expected, 1e-9 * std::fabs(expected)) << c.name;
    cpu = dev;
    step_all({&cpu, &dev}, strain_paths(kStep)[1].deps);
    const double t = dev.hist(0)[yeoh_hist::kTemperature];
    const double w = dev.hist(0)[yeoh_hist::kDissipation];
    cpu_cycle(cpu, CpuYeoh{});
    device_cycle(dev, runMatYeoh);
    expect_same_group(cpu, dev, c.name);
    const double dw = dev.hist(0)[yeoh_hist::kDissipation] - w;
    ASSERT_GT(dw, 0.0);
    const double cp = 900.0 + t;
    EXPECT_NEAR(dev.hist(0)[yeoh_hist::kTemperature] - t, dw / (kRho * cp), 1e-9 * dw / kRho / cp)
        << c.name;
  }
}

// The record copies the card slots: the curves 0-based, the thermal words
// each at its place, Young's modulus for the equation of state.
TEST(YeohRecord, CopiesTheCardSlots) {
  YeohCard card;
  card.wc = 4e5;
  MatGroup g = yeoh_group(card);
  g.record[metal_slot::kExpansionCurve] = 0.0;
  g.record[rubber_detail::kHeatCapacityCurve] = 2.0;
  g.record[mat_slot::kHeatExpansion] = 2e-4;
  const MatYeohParams p = matYeohParams(g.record.data(), 2e-6);
  EXPECT_EQ(p.density, kRho);
  EXPECT_EQ(p.energyCard[0], kC10);
  EXPECT_EQ(p.energyCard[6], 4e5);
  EXPECT_EQ(p.prony[0], 2e5);
  EXPECT_EQ(p.prony[3], 3e-5);
  EXPECT_EQ(p.bulkModulus, kK);
  EXPECT_EQ(p.expansionCurve, -1);
  EXPECT_EQ(p.heatCapacityCurve, 1);
  EXPECT_EQ(p.expansion, 2e-4);
  EXPECT_EQ(p.heatCapacity, kCp);
  EXPECT_EQ(p.workFraction, 0.9);
  EXPECT_EQ(p.referenceTemperature, kT);
  EXPECT_EQ(p.youngModulus, 6.0 * kC10);
  EXPECT_EQ(p.dt, 2e-6);
  double record[kYeohRecordWords];
  yeohRecord(p, record);
  for (int k : {0, 1, 6, 12, 14, 21, 43, 70, 71, 73, 74, 76, 77})
    EXPECT_EQ(record[k], g.record[k]) << k;
}

// The kernel runs one thread an element in blocks of 192, and its launch
// check names it and its source.
class YeohLaunch : public GpuLaunchFixture {};

TEST_F(YeohLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = yeoh_group({}, 300);
  g.step(strain_paths(kStep)[0].deps);
  follow_gradient(g);
  device_cycle(g, runMatYeoh, 0, 0);
  EXPECT_NE(g.stress[6 * (8 * 299)], 0.0);  // the last element's first point
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 192u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 300 elements
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatYeoh, 0, 0); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::yeoh::kernel in file "
                        "<cuda_src/kernel_mat_yeoh>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

// The damage shown for a Yeoh point is its failure ratio, the host's damage
// level of the type.
TEST_F(HostDeviceTest, YeohShowsItsFailureRatioAsDamage) {
  YeohCard card;
  card.wc = 5e3;
  MatGroup g = yeoh_group(card);
  std::fill(g.damage_out.begin(), g.damage_out.end(), 0.5f);
  step_all({&g}, strain_paths(kStep)[0].deps);
  device_cycle(g, runMatYeoh);
  for (size_t q = 0; q < g.points(); ++q) {
    EXPECT_GT(g.hist(q)[yeoh_hist::kFailure], 0.0);
    EXPECT_EQ(g.damage_out[q], static_cast<float>(g.hist(q)[yeoh_hist::kFailure])) << q;
  }
}

}  // namespace
