// The viscous foam on the host device: its kernel runs the CPU stage's
// element body over a group, so with the CPU arithmetic it gives the CPU
// stage's stresses, history, stiffness words, status and energies bit for
// bit along uniaxial, shear and hydrostatic paths and a turned increment;
// the relaxation factor comes worked out in the record, 0 for a relaxation
// time of 0 (no memory of the viscous stress); uniaxial-strain compression
// sits on the loading curve with no lateral stress.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gpu/kernel_mat_viscous_foam.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_viscous_foam.h"

namespace {

constexpr double kE = 1e6, kG = 4e5, kK = 6e5, kRho = 50.0;
constexpr double kC = 20.0;  // slope of the viscous stress over the rate norm

// The CPU stage's viscous foam point call.
struct CpuViscousFoam {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_viscous_foam_point(c.deps, c.umat, c.stress, c.history, c.record, *c.volume, c.acc[3], c.dt,
                           CpuCurves(c.lc_idat, c.lc_val));
  }
};

struct FoamCard {
  double cdec = 2e-5;   // relaxation time
  bool viscous = true;  // a viscous curve
  double cap = 3e4;     // tensile cap
  double range = 0.05;  // damage range
  double yield = 0.0;   // added matrix off
};

// A started group: the loading curve (slopes below E), the viscous curve
// kC r, the start-up's record words and Jmin = 1, U = I.
MatGroup viscous_foam_group(const FoamCard& card = {}, int32_t elements = 1) {
  using namespace mat_slot;
  namespace s = viscous_foam_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = kRho;
  r[kYoungsModulus] = kE;
  r[kShearModulus] = kG;
  r[kBulkModulus] = kK;
  r[s::kEta] = 0.9;
  r[s::kRelaxation] = card.cdec;
  r[s::kTensileCap] = card.cap;
  r[s::kGamma] = 2.0;
  r[s::kDamageRange] = card.range;
  r[s::kMatrixShear] = 2e5;
  r[s::kMatrixYield] = card.yield;
  MatGroup g(45, viscous_foam_hist::kCount, r, kHexl, elements);
  g.record[s::kLoadCurve] = g.add_curve({{0.0, 0.0}, {0.02, 1e4}, {0.6, 2e4}, {0.9, 2e5}});
  if (card.viscous) g.record[s::kRateCurve] = g.add_curve({{0.0, 0.0}, {1e6, kC * 1e6}});
  init_mat_viscous_foam_cmat(g.record.data(), TabulatedCurves{g.idat.data(), g.val.data()});
  g.umat.assign(6 * g.points(), 0.0);
  for (size_t q = 0; q < g.points(); ++q) {
    double shear = 0.0, bulk = 0.0, xi = 0.0;
    init_mat_viscous_foam_point(g.record.data(), g.hist(q), kC, shear, bulk, xi);
    for (int i = 0; i < 3; ++i) g.umat[6 * q + i] = 1.0;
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

constexpr int kCycles = 40;
constexpr double kStep = 2e-3;

// Loading along the path, then back a third of it (the unloading factor).
TEST_F(HostDeviceTest, ViscousFoamCpuArithmeticGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  for (double yield : {0.0, 5e3}) {
    FoamCard card;
    card.yield = yield;
    for (const StrainPath& path : strain_paths(kStep)) {
      MatGroup cpu = viscous_foam_group(card), dev = viscous_foam_group(card);
      for (int k = 0; k < kCycles && !HasFailure(); ++k) {
        double d[6];
        for (int i = 0; i < 6; ++i) d[i] = k < 30 ? path.deps[i] : -path.deps[i];
        for (MatGroup* g : {&cpu, &dev}) {
          g->step(d);
          follow_stretch(*g);
        }
        cpu_cycle(cpu, CpuViscousFoam{});
        device_cycle(dev, runMatViscousFoam);
        expect_same_group(cpu, dev, path.name);
      }
      EXPECT_GT(dev.hist(0)[viscous_foam_hist::kEnergy], 0.0) << path.name;
      EXPECT_EQ(dev.stiffness[3], std::exp(-dev.dt / card.cdec)) << path.name;
      if (std::string(path.name) == "uniaxial")
        EXPECT_GT(dev.hist(7)[viscous_foam_hist::kDamage], 0.0);  // past the tensile cap
      if (std::string(path.name) == "hydrostatic")
        EXPECT_LT(dev.hist(0)[viscous_foam_hist::kJmin], 1.0);
    }
  }
}

// The relaxation factor of the record: exp(-dt / tau), 0 for a relaxation
// time of 0 (and, as the CPU body, for one below 0).
TEST(ViscousFoamRecord, RelaxationFactorOfTheStep) {
  struct Case {
    double tau, factor;
  };
  for (const Case& c : {Case{2e-5, std::exp(-1e-6 / 2e-5)}, Case{0.0, 0.0}, Case{-2e-5, 0.0}}) {
    FoamCard card;
    card.cdec = c.tau;
    const MatGroup g = viscous_foam_group(card);
    const MatViscousFoamParams p = matViscousFoamParams(g.record.data(), 1e-6);
    EXPECT_EQ(p.relaxationTime, c.tau);
    EXPECT_EQ(p.relaxationFactor, c.factor) << c.tau;
  }
}

// With a relaxation time of 0 the viscous stress keeps no memory: after two
// different steps it is kC times the last step's rate, and stiffness word 3
// receives the factor 0; with a time it carries g h + (1 - g) kC rate.
TEST_F(HostDeviceTest, ViscousFoamRelaxationTimeZeroKeepsNoMemory) {
  for (double tau : {0.0, 2e-5}) {
    FoamCard card;
    card.cdec = tau;
    MatGroup g = viscous_foam_group(card);
    const double first[6] = {-1e-3, 0, 0, 0, 0, 0}, second[6] = {-4e-4, 0, 0, 0, 0, 0};
    double previous = 0.0;
    for (const double* d : {first, second}) {
      previous = g.hist(0)[viscous_foam_hist::kViscous];
      g.step(d);
      follow_stretch(g);
      device_cycle(g, runMatViscousFoam);
    }
    const double u = tau > 0.0 ? std::exp(-g.dt / tau) : 0.0;
    const double rate = g.deps[0] / g.dt;
    const double expected = u * previous + (1.0 - u) * kC * rate;
    EXPECT_NEAR(g.hist(0)[viscous_foam_hist::kViscous], expected, 1e-9 * std::fabs(expected))
        << tau;
    EXPECT_EQ(g.stiffness[3], u) << tau;
  }
}

// Uniaxial-strain compression, no viscous curve: lambda = 1 - e above the
// compaction limit gives sigma_xx = -lc_e(e), no lateral stress.
TEST_F(HostDeviceTest, ViscousFoamUniaxialCompressionSitsOnTheLoadingCurve) {
  FoamCard card;
  card.viscous = false;
  MatGroup g = viscous_foam_group(card);
  const double d[6] = {-0.01, 0, 0, 0, 0, 0};
  for (int k = 0; k < 30; ++k) {
    g.step(d);
    for (size_t q = 0; q < g.points(); ++q) g.umat[6 * q] = 1.0 - 0.01 * (k + 1);
    device_cycle(g, runMatViscousFoam);
  }
  const TabulatedCurves curves{g.idat.data(), g.val.data()};
  for (size_t q = 0; q < g.points(); ++q) {
    const double expected = -curves.value(1, 0.3, nullptr);
    EXPECT_NEAR(g.stress[6 * q], expected, 1e-9 * std::fabs(expected)) << q;
    for (int i = 1; i < 6; ++i)
      EXPECT_NEAR(g.stress[6 * q + i], 0.0, 1e-9 * std::fabs(expected)) << q << " " << i;
  }
}

// The record copies the card slots: the curves 0-based.
TEST(ViscousFoamRecord, CopiesTheCardSlots) {
  const MatGroup g = viscous_foam_group();
  const MatViscousFoamParams p = matViscousFoamParams(g.record.data(), 2e-6);
  namespace s = viscous_foam_slot;
  EXPECT_EQ(p.youngModulus, kE);
  EXPECT_EQ(p.compactionLimit, 0.9);
  EXPECT_EQ(p.loadCurve, 0);
  EXPECT_EQ(p.rateCurve, 1);
  EXPECT_EQ(p.cards[0], 3e4);
  EXPECT_EQ(p.cards[4], 0.0);
  EXPECT_EQ(p.curveAtLimit, g.record[s::kCurveAtEta]);
  EXPECT_EQ(p.shearModulus, kG);
  EXPECT_EQ(p.bulkModulus, kK);
  EXPECT_EQ(p.dt, 2e-6);
  double record[kViscousFoamRecordWords];
  viscousFoamRecord(p, record);
  for (int k : {1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 30, 42, 43})
    EXPECT_EQ(record[k], g.record[k]) << k;
}

// The kernel runs one thread an element in blocks of 192, and its launch
// check names it and its source.
class ViscousFoamLaunch : public GpuLaunchFixture {};

TEST_F(ViscousFoamLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = viscous_foam_group({}, 300);
  g.step(strain_paths(kStep)[2].deps);
  follow_stretch(g);
  device_cycle(g, runMatViscousFoam, 0, 0);  // without damage output: the kernel last
  EXPECT_NE(g.stress[6 * (8 * 299)], 0.0);   // the last element's first point
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 192u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 300 elements
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatViscousFoam); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::viscous_foam::kernel in file "
                        "<cuda_src/kernel_mat_viscous_foam>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
