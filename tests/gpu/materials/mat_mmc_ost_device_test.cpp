// The MMC-Ost material on the host device: its kernel runs the CPU stage's
// element body over a group with the MMC-Ost point body, so it gives the CPU
// stage's stresses, history, stiffness words, status and energies bit for
// bit along uniaxial, shear and hydrostatic paths and a turned increment,
// with the card's failure strain and with its curve against the pressure,
// from the run's first cycle on; a hydrostatic element carries the
// polynomial pressure K1 mu + K2 mu^2 + K3 mu^3 with its largest tangent in
// the bulk stiffness word; the run queues the damage output only when asked
// and the plastic strain last; the kernel runs in blocks of 192 and its
// launch check names it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_mmc_ost.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "gpu/queued_kernels.h"
#include "materials/cards/material_derivations.h"
#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_mmc_ost.h"

namespace {

namespace h = mmc_ost_hist;
using namespace mmc_ost_slot;

constexpr double kG = 12e9, kBulk1 = 15e9, kBulk2 = 20e9, kBulk3 = 30e9;
constexpr double kTau = 1e-5;  // filter time of the strain rate

// The CPU stage's MMC-Ost point call.
struct CpuMmcOst {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_mmc_ost_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], c.acc[3], c.dt,
                      c.time, c.start_time, CpuCurves(c.lc_idat, c.lc_val));
  }
};

// A started MMC-Ost group: the blended surface with softening, the rate
// enhancement with its shift, the principal-stress limit, dilatancy up to
// epsv_max, damage over the card's failure strain (`curve`: over a failure
// strain rising with the pressure) and a viscous stress from the filtered
// rate (`viscous` false: neither rate nor viscosity).
MatGroup mmc_ost_group(int32_t elements = 1, bool curve = false, bool viscous = true) {
  std::vector<double> r(mat_slot::kRecordWidth, 0.0);
  const double nu = (3.0 * kBulk1 - 2.0 * kG) / (6.0 * kBulk1 + 2.0 * kG);
  r[kDensity] = 2400.0;
  r[kYoungsModulus] = 2.0 * kG * (1.0 + nu);
  r[mat_slot::kPoissonsRatio] = nu;
  r[mat_slot::kShearModulus] = kG;
  r[mat_slot::kBulkModulus] = kBulk1;
  r[kStrength] = 40e6, r[kStrengthX] = 100e6, r[kPressureX] = 50e6;
  r[kSlopeFailed] = 0.8, r[kFailureStrain] = 0.005, r[kSoft] = 0.7;
  r[kK1] = kBulk1, r[kK2] = kBulk2, r[kK3] = kBulk3, r[kYield] = 0.5, r[kBeta] = 0.2;
  r[kVolumeLimit] = 0.005;
  if (viscous) {
    r[kRateExponent] = 0.02, r[kReferenceRate] = 1.0, r[kPsi] = 0.2;
    r[kViscosity] = 1e3, r[kFilterTime] = kTau;
  }
  EXPECT_EQ(init_mat_mmc_ost_cmat_(r.data()), -1);
  MatGroup g(55, h::kCount, r, kHexl, elements);
  if (curve) g.record[kFailureCurve] = g.add_curve({{-1e8, 0.002}, {1e8, 0.02}});
  for (size_t q = 0; q < g.points(); ++q) g.hist(q)[h::kInitialDamage] = q < 8 ? 0.0 : 0.1;
  return g;
}

constexpr int kCycles = 30;
constexpr double kStep = 4e-4;

// Along every path, with either failure strain, from the run's first cycle
// (no viscous stress, the filtered rates start at 0) on, the device gives
// the CPU stage's bits; the damage goes out from the tension damage slot,
// the plastic strain from slot 0.
TEST_F(HostDeviceTest, MmcOstGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  for (bool curve : {false, true}) {
    for (const StrainPath& path : strain_paths(kStep)) {
      const std::string where = std::string(path.name) + (curve ? ", curve" : "");
      MatGroup cpu = mmc_ost_group(2, curve), dev = mmc_ost_group(2, curve);
      for (int k = 0; k < kCycles && !HasFailure(); ++k) {
        for (MatGroup* g : {&cpu, &dev}) {
          g->step(path.deps);
          if (k == 0) g->start_time = g->time;
        }
        cpu_cycle(cpu, CpuMmcOst{});
        device_cycle(dev, runMatMMCOST);
        expect_same_group(cpu, dev, where.c_str());
        for (size_t q = 0; q < dev.points(); ++q) {
          const float damage = static_cast<float>(dev.hist(q)[h::kDamageTension]);
          EXPECT_EQ(std::memcmp(&dev.damage_out[q], &damage, sizeof(float)), 0) << where;
          EXPECT_EQ(dev.plastic_out[q], static_cast<float>(dev.hist(q)[h::kPlasticStrain]));
        }
      }
      EXPECT_EQ(dev.status, std::vector<int32_t>(2, 0)) << where;
      if (std::string(path.name) != "hydrostatic") {
        EXPECT_GT(dev.hist(0)[h::kPlasticStrain], 0.0) << where;
        EXPECT_GT(dev.hist(0)[h::kDamageLevel], 0.0) << where;
      }
    }
  }
}

// The failure strain of the curve is that of the pressure: sheared under
// compression, where the curve's failure strain is above the card's 0.005,
// the damage grows slower than over the card's.
TEST_F(HostDeviceTest, MmcOstFailureStrainCurveSlowsTheDamageUnderPressure) {
  double damage[2];
  for (int k = 0; k < 2; ++k) {
    MatGroup g = mmc_ost_group(1, k == 1, false);
    const double deps[6] = {-kStep, -kStep, -kStep, 4 * kStep, 0, 0};
    for (int c = 0; c < kCycles; ++c) {
      g.step(deps);
      device_cycle(g, runMatMMCOST);
    }
    damage[k] = g.hist(0)[h::kDamageCompression];
  }
  EXPECT_GT(damage[0], 0.0);
  EXPECT_GT(damage[1], 0.0);
  EXPECT_LT(damage[1], damage[0]);
}

// The device has no differences of its own: without the switch the run
// gives the CPU stage's bits too.
TEST_F(HostDeviceTest, MmcOstDeviceRunIsTheCpuArithmetic) {
  use_cpu_arithmetic(false);
  MatGroup cpu = mmc_ost_group(1, true), dev = mmc_ost_group(1, true);
  const StrainPath path = strain_paths(kStep)[3];
  for (int k = 0; k < kCycles && !HasFailure(); ++k) {
    cpu.step(path.deps);
    dev.step(path.deps);
    cpu_cycle(cpu, CpuMmcOst{});
    device_cycle(dev, runMatMMCOST);
    expect_same_group(cpu, dev, "device");
  }
}

// Hydrostatic compression has no deviator, so no flow: each point carries
// p = K1 mu + K2 mu^2 + K3 mu^3 with mu = exp(-eps_v) - 1; the bulk word is
// the element's largest tangent K1 + 2 K2 mu + 3 K3 mu^2 and the filter word
// exp(-dt / d_dec).
TEST_F(HostDeviceTest, MmcOstHydrostaticPressureIsPolynomial) {
  MatGroup g = mmc_ost_group(1, false, false);
  g.record[kFilterTime] = kTau;
  const double deps[6] = {-1e-3, -1e-3, -1e-3, 0, 0, 0};
  for (int k = 0; k < 10; ++k) {
    g.step(deps);
    device_cycle(g, runMatMMCOST);
  }
  double tangent = 0.0;
  for (size_t q = 0; q < g.points(); ++q) {
    const double mu =
        std::exp(-(g.strain[6 * q] + g.strain[6 * q + 1] + g.strain[6 * q + 2])) - 1.0;
    const double p = kBulk1 * mu + kBulk2 * mu * mu + kBulk3 * mu * mu * mu;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(g.stress[6 * q + i], -p, 1e-9 * p) << q;
    EXPECT_EQ(g.hist(q)[h::kPlasticStrain], 0.0) << q;
    tangent = std::max(tangent, kBulk1 + 2.0 * kBulk2 * mu + 3.0 * kBulk3 * mu * mu);
  }
  EXPECT_NEAR(g.stiffness[1], tangent, 1e-12 * tangent);
  EXPECT_NEAR(g.stiffness[3], std::exp(-g.dt / kTau), 1e-15);
}

// The run's queue by its conditions: the model kernel, the damage from the
// split slot only when the cycle asks for it, the plastic strain last; the
// model fails no point, so no failure check is queued under either failure
// switch.
class MmcOstLaunch : public GpuLaunchFixture {};

TEST_F(MmcOstLaunch, QueueFollowsTheDamageOutputAndEndsWithThePlasticStrain) {
  struct Case {
    int32_t extract, failure;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {1,
       0,
       {"material::mmc_ost::kernel", "kernel_mat_extract_damage_split", "kernel_mat_extract_eps"}},
      {1,
       1,
       {"material::mmc_ost::kernel", "kernel_mat_extract_damage_split", "kernel_mat_extract_eps"}},
      {0, 1, {"material::mmc_ost::kernel", "kernel_mat_extract_eps"}},
      {0, 0, {"material::mmc_ost::kernel", "kernel_mat_extract_eps"}},
  };
  for (const Case& c : cases) {
    const auto make = [&] {
      MatGroup g = mmc_ost_group(1, true);
      g.record[mat_slot::kFailureMode] = c.failure;
      return g;
    };
    const auto prepare = [](MatGroup& g) { g.step(strain_paths(kStep)[1].deps); };
    EXPECT_EQ(queued_kernels(make, prepare, runMatMMCOST, c.extract), c.expected)
        << c.extract << " " << c.failure;
  }
}

// The kernel runs one thread an element in blocks of 192, and its launch
// check names it and its source.
TEST_F(MmcOstLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = mmc_ost_group(200);
  g.step(strain_paths(kStep)[0].deps);
  const double before = g.stress[6 * (8 * 199)];  // the last element's first point
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatMMCOST(deviceGroupArrays(a, p, false), matMMCOSTParams(a.props, p.dt, 0),
                    deviceUpdateContext(a, p, 55, h::kCount), p.ngp, p.numPoints, stream);
  });
  EXPECT_NE(g.stress[6 * (8 * 199)], before);
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 192u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 200 elements
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatMMCOST, 0, 0); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::mmc_ost::kernel in file "
                        "<cuda_src/kernel_mat_mmc_ost>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

// The record carries slots 6..24, the failure-strain curve as a 0-based
// index (-1: none), slots 30..35 and 37, the moduli, the options rounded and
// nine damage parameters; the kernel's record gives the point body back the
// slots it reads.
TEST(MmcOstRecord, SlotsOfTheRecord) {
  std::vector<double> props(mat_slot::kRecordWidth, 0.0);
  for (int k = 0; k < 100; ++k) props[k] = 1000.0 + k;
  props[kFailureCurve] = 2.0;
  props[mat_slot::kDamageModel] = 1.5;
  props[mat_slot::kFailureMode] = 1.0;
  const MatMMCOSTParams p = matMMCOSTParams(props.data(), 1e-6, 2);
  for (int k = 0; k < 19; ++k) EXPECT_EQ(p.cards[k], 1006.0 + k) << k;
  EXPECT_EQ(p.failureCurve, 1);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(p.surface[k], 1030.0 + k) << k;
  EXPECT_EQ(p.pf, 1037.0);
  EXPECT_EQ(p.shearModulus, 1042.0);
  EXPECT_EQ(p.bulkModulus, 1043.0);
  EXPECT_EQ(p.damageModel, 2);
  EXPECT_EQ(p.failureType, 1);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(p.damageParams[k], 1081.0 + k) << k;
  double record[kMMCOSTRecordWords];
  mmcOstRecord(p, record);
  for (int k : {6, 12, 24, 29, 30, 35, 37, 42}) EXPECT_EQ(record[k], props[k]) << k;
  props[kFailureCurve] = 0.0;
  EXPECT_EQ(matMMCOSTParams(props.data(), 1e-6, 0).failureCurve, -1);
}

}  // namespace
