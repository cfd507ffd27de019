// The hot forming model on the host device: its second kernel runs the CPU
// stage's element body over a group, so with the CPU arithmetic it gives the
// CPU stage's stresses, history, status and energies bit for bit, for every
// damage model along uniaxial, shear and hydrostatic paths and a turned
// increment, with and without the grain-size terms; the device variant is
// the body with the single-precision stop test of the bisection; the
// instance follows "L_ref"; both kernels run in blocks of 128 and their
// launch checks name them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_hot_forming.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/damage/damage.h"
#include "materials/models/mat_hot_forming.h"
#include "materials/models/mat_metal_cpu.h"

namespace {

namespace h = hot_forming_hist;
namespace s = hot_forming_slot;

// The CPU stage's hot forming point call, with the variant's switch.
struct CpuHotForming {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  HotFormingVariant variant{};
  void operator()(PointCall& c) const {
    mat_hot_forming_point(c.strain, c.deps, c.stress, c.history, c.record, *c.counter, c.dt,
                          CpuCurves(c.lc_idat, c.lc_val), CpuDamage{}, variant);
  }
};

// A started hot forming group at 1200 K (element 0) and 1300 K (element 1):
// Zener-Hollomon flow, creep, recrystallisation, grain size (when `grain`),
// Young's modulus falling with the temperature, heating.
MatGroup hf_group(int32_t damage_model = 0, int32_t failure = 1, int32_t elements = 1,
                  bool grain = true) {
  using namespace mat_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = 7800.0;
  r[kYoungsModulus] = 1.2e11;
  r[kPoissonsRatio] = 0.3;
  const double v[] = {2e6, 20e6, 5e6, 50e6, 10.0, 3e5, 0.1};
  for (int k = 0; k < 7; ++k) r[s::kC01 + k] = v[k];
  r[s::kTaylor] = 3.0, r[s::kAlpha] = 0.3, r[s::kU0] = 2e5, r[s::kV0] = 1e-4, r[s::kVD] = 1e12;
  r[s::kD1] = 1.0, r[s::kD2] = 1.0, r[s::kD3] = 0.5, r[s::kD4] = 1.0, r[s::kQrex] = 1e5;
  r[s::kE1] = 0.3, r[s::kE2] = 0.5, r[s::kL0] = 5e-5, r[s::kLcap] = 1e-4, r[s::kLini] = 5e-5;
  r[s::kLref] = grain ? 5e-5 : 0.0;
  r[s::kDeltaT] = 0.1, r[s::kGasConstant] = 8.3144598;
  r[kHeatCapacity] = 600.0;
  r[kPlasticWorkConversion] = 0.9;
  r[kHeatExpansion] = 1.2e-5;
  r[kReferenceTemperature] = 1200.0;
  if (damage_model != 0) set_damage(r, damage_model, failure);
  MatGroup g(56, h::kCount, r, kHexl, elements);
  g.record[s::kYoungCurve] = g.add_curve({{293.0, 2.1e11}, {1500.0, 1.0e11}});
  init_mat_hot_forming_cmat_point(g.record.data(), CpuCurves(g.idat.data(), g.val.data()));
  for (size_t q = 0; q < g.points(); ++q) {
    g.hist(q)[h::kTemperature] = q < 8 ? 1200.0 : 1300.0;
    double shear = 0.0, bulk = 0.0;
    init_mat_hot_forming_point(g.record.data(), g.hist(q), shear, bulk);
  }
  return g;
}

constexpr int kCycles = 30;
constexpr double kStep = 3e-4;

class HotFormingDamageInstance : public HostDeviceTest,
                                 public ::testing::WithParamInterface<int32_t> {};

// Failure mode 2 lets the damage grow without removing stress; mode 1 counts
// failed points and erodes the element once a quarter failed.
TEST_P(HotFormingDamageInstance, CpuArithmeticGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  const int32_t model = GetParam();
  for (bool grain : {true, false})
    for (int32_t failure : {2, 1}) {
      for (const StrainPath& path : strain_paths(kStep)) {
        MatGroup cpu = hf_group(model, failure, 2, grain), dev = hf_group(model, failure, 2, grain);
        for (int k = 0; k < kCycles && !HasFailure(); ++k) {
          cpu.step(path.deps);
          dev.step(path.deps);
          cpu_cycle(cpu, CpuHotForming{});
          device_cycle(dev, runMatHotForming);
          expect_same_group(cpu, dev, path.name);
        }
        if (model == 0 && std::string(path.name) != "hydrostatic")
          EXPECT_GT(dev.hist(0)[h::kRate], 0.0) << path.name;
        // The damage output is the host's damage slot.
        const float damage = static_cast<float>(dev.hist(3)[h::kDamage]);
        EXPECT_TRUE(dev.damage_out[3] == damage ||
                    (std::isnan(damage) && std::isnan(dev.damage_out[3])));
        const float plastic = static_cast<float>(dev.hist(3)[h::kPlasticStrain]);
        EXPECT_EQ(dev.plastic_out[3], plastic);
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Instances, HotFormingDamageInstance, ::testing::Range(0, 20));

// The device variant is the CPU body with the single-precision stop test:
// the same bits as the host body with it, other bits than the CPU
// arithmetic, stresses within 1e-4 of them.
TEST_F(HostDeviceTest, HotFormingDeviceVariantTestsTheBisectionInSinglePrecision) {
  use_cpu_arithmetic(false);
  MatGroup host = hf_group(), dev = hf_group(), cpu = hf_group();
  const StrainPath path = strain_paths(kStep)[1];
  for (int k = 0; k < kCycles && !HasFailure(); ++k) {
    for (MatGroup* g : {&host, &dev, &cpu}) g->step(path.deps);
    cpu_cycle(host, CpuHotForming{HotFormingVariant{true}});
    cpu_cycle(cpu, CpuHotForming{});
    device_cycle(dev, runMatHotForming);
    expect_same_group(host, dev, "device variant");
    const double scale = std::fabs(cpu.stress[3]);
    for (size_t q = 0; q < dev.points(); ++q)
      ASSERT_NEAR(dev.stress[6 * q + 3], cpu.stress[6 * q + 3], 1e-4 * scale);
  }
  EXPECT_FALSE(same_bits(cpu.stress, dev.stress));
}

// The bisection's stop tests: the CPU's at 1e-6 in double precision, the
// device's at 1e-5 in single precision, which stops sooner.
TEST(HotFormingBisection, SinglePrecisionTestStopsAtTheLooserTolerance) {
  int steps[2] = {0, 0};
  double fractions[2];
  for (int v = 0; v < 2; ++v) {
    fractions[v] = hot_forming_bisection_(
        1e8, 5e10, 1e-6,
        [&](double d_eps, double) {
          ++steps[v];
          return 4e7 + 1e9 * d_eps;
        },
        v == 1);
  }
  EXPECT_LT(steps[1], steps[0]);
  for (int v = 0; v < 2; ++v) {
    const double d_eps = fractions[v] * 1e8 / 1.5e11;
    const double flow = 4e7 + 1e9 * d_eps, returned = (1.0 - fractions[v]) * 1e8;
    EXPECT_LE(std::fabs(flow - returned) / std::max(flow, returned), v == 0 ? 1e-6 : 1.1e-5);
  }
}

// The instance of the second kernel follows "L_ref": 1 when it is above 0,
// 0 otherwise; both kernels run on the same grid of 128-thread blocks in
// that order, each with its launch check.
class HotFormingLaunch : public GpuLaunchFixture {};

TEST_F(HotFormingLaunch, KernelsAndInstanceByTheReferenceGrainSize) {
  for (bool grain : {true, false}) {
    MatGroup g = hf_group(0, 1, 16, grain);
    g.step(strain_paths(kStep)[1].deps);
    const std::vector<double> before = g.history;
    const uint64_t launches = hostdev::last_launch().count;
    device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
      const HotFormingPointArrays points{a.strainRate, a.shearStiffness, a.bulkStiffness,
                                         a.stiffnessSlot3};
      kernelMatHotForming(deviceGroupArrays(a, p, false), points,
                          matHotFormingParams(a.props, p.dt),
                          deviceUpdateContext(a, p, 56, h::kCount), HotFormingVariant{}, p.ngp,
                          p.numPoints, stream);
    });
    const hostdev::LaunchRecord kernel = hostdev::last_launch();
    EXPECT_EQ(kernel.count, launches + 2);
    EXPECT_EQ(kernel.block.x, 128u);
    EXPECT_EQ(kernel.grid.x, 1u);  // 16 elements
    // The grain size moves only with the grain-size terms.
    EXPECT_EQ(g.hist(0)[h::kGrainSize] != before[h::kGrainSize], grain) << grain;
  }
  MatGroup g = hf_group(0, 1, 1);
  g.step(strain_paths(kStep)[1].deps);
  const std::string errors = stderr_of([&] {
    hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
    device_cycle(g, runMatHotForming, 0, 0);
  });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::hot_forming::kernel_eupdate in file "
                        "<cuda_src/kernel_mat_hot_forming>, line "),
            std::string::npos)
      << errors;
}

}  // namespace
