// The forming model with R-values on the host device: its kernel runs the
// CPU stage's element body over a group, so it gives the CPU stage's
// stresses, history, status and energies bit for bit, for every damage
// instance along uniaxial, shear and hydrostatic paths and a turned
// increment, with and without kinematic hardening and with the R-value and
// kinematic curves; the record keeps those curves counted from 1; a
// regularisation length brings the regularised strains up to date first;
// with R-values of 1 and no kinematic share simple shear flows at the
// hardening curve over sqrt 3; a damage number outside the instances
// launches nothing; the kernel runs in blocks of 256 and its launch check
// names it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/kernel_mat_forming_r.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/damage/damage.h"
#include "materials/models/mat_forming_r.h"
#include "materials/models/mat_metal_cpu.h"

namespace {

namespace h = forming_r_hist;
namespace s = forming_r_slot;

constexpr double kE = 210e9, kNu = 0.3;

// The CPU stage's forming point call.
struct CpuFormingR {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_forming_r_point(c.strain, c.deps, c.stress, *c.fail, c.history, c.record,
                        CpuCurves(c.lc_idat, c.lc_val), MetalCpuDamage{});
  }
};

// The cards of a group: kinematic share, R-values, their curves, the yield
// corrections.
struct FormingCard {
  double xi = 0.3, r00 = 1.8, r45 = 1.2, r90 = 2.2, a0 = 0.1, a1 = 0.5;
  bool r_curves = false, xi_curve = false;
};

// The hardening curve: the yield stress against the plastic strain.
const std::vector<std::pair<double, double>> kHardening = {
    {0.0, 200e6}, {0.02, 260e6}, {0.05, 300e6}, {0.1, 340e6}, {0.3, 420e6}, {1.0, 550e6}};

// A started forming group of `elements` elements.
MatGroup forming_group(int32_t damage_model = 0, int32_t failure = 1, int32_t elements = 1,
                       const FormingCard& card = {}, int32_t cls = kHexl) {
  using namespace mat_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = 7850.0;
  r[kYoungsModulus] = kE;
  r[kPoissonsRatio] = kNu;
  r[s::kKinematic] = card.xi;
  r[s::kR00] = card.r00;
  r[s::kR45] = card.r45;
  r[s::kR90] = card.r90;
  r[s::kDamageThreshold] = 0.3;
  r[s::kDamageResidual] = 0.6;
  r[s::kYieldCorrection] = card.a0;
  r[s::kDamageCorrection] = card.a1;
  r[kShearModulus] = kE / (2.0 * (1.0 + kNu));
  r[kBulkModulus] = kE / (3.0 * (1.0 - 2.0 * kNu));
  if (damage_model != 0) set_damage(r, damage_model, failure);
  MatGroup g(33, h::kCount, r, cls, elements);
  g.record[s::kCurve] = g.add_curve(kHardening);
  if (card.r_curves) {
    g.record[s::kR00Curve] = g.add_curve({{0.0, 1.8}, {0.2, 2.1}});
    g.record[s::kR90Curve] = g.add_curve({{0.0, 2.2}, {0.2, 1.9}});
  }
  if (card.xi_curve) g.record[s::kKinematicCurve] = g.add_curve({{0.0, 0.5}, {0.1, 0.1}});
  init_mat_forming_r_cmat_(g.record.data());
  for (size_t q = 0; q < g.points(); ++q)
    init_mat_forming_r_point(g.record.data(), g.hist(q), CpuCurves(g.idat.data(), g.val.data()));
  return g;
}

constexpr int kCycles = 30;
constexpr double kStep = 3e-4;

// Runs the CPU stage and the device side by side along every path.
void expect_cpu_bits(int32_t model, int32_t failure, const FormingCard& card, const char* what) {
  for (const StrainPath& path : strain_paths(kStep)) {
    MatGroup cpu = forming_group(model, failure, 2, card),
             dev = forming_group(model, failure, 2, card);
    for (int k = 0; k < kCycles && !::testing::Test::HasFailure(); ++k) {
      cpu.step(path.deps);
      dev.step(path.deps);
      cpu_cycle(cpu, CpuFormingR{});
      device_cycle(dev, runMatFormingR);
      expect_same_group(cpu, dev, (std::string(what) + " " + path.name).c_str());
    }
    if (model == 0 && std::string(path.name) != "hydrostatic")
      EXPECT_GT(dev.hist(0)[h::kPlasticStrain], 0.0) << what << " " << path.name;
    const float damage = static_cast<float>(gpu_material::global::damage_for_output(
        model, dev.hist(3)[h::kDamage], dev.hist(3)[h::kDamage2]));
    const float plastic = static_cast<float>(dev.hist(3)[h::kPlasticStrain]);
    EXPECT_EQ(std::memcmp(&dev.damage_out[3], &damage, sizeof(float)), 0);
    EXPECT_EQ(dev.plastic_out[3], plastic);
  }
}

class FormingRDamageInstance : public HostDeviceTest,
                               public ::testing::WithParamInterface<int32_t> {};

// Failure mode 2 lets the damage grow and reduce the yield stress; mode 1
// erodes the element of a failed point.
TEST_P(FormingRDamageInstance, GivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  for (int32_t failure : {2, 1}) expect_cpu_bits(GetParam(), failure, FormingCard{}, "card");
}

INSTANTIATE_TEST_SUITE_P(Instances, FormingRDamageInstance, ::testing::Range(0, 20));

// The cards' branches: the slope of the curve without kinematic hardening,
// the inverse lookup with it, the R-value curves, the kinematic curve, no
// yield corrections; the device run without the switch gives the same bits.
TEST_F(HostDeviceTest, FormingRCardsGiveTheCpuStageBitForBit) {
  use_cpu_arithmetic(false);
  struct Case {
    const char* what;
    FormingCard card;
  };
  FormingCard isotropic, curves, kinematic, plain;
  isotropic.xi = 0.0;
  curves.r_curves = true;
  kinematic.xi_curve = true;
  plain.a0 = plain.a1 = 0.0;
  for (const Case& c : {Case{"isotropic", isotropic}, Case{"R-value curves", curves},
                        Case{"kinematic curve", kinematic}, Case{"no corrections", plain}})
    expect_cpu_bits(3, 2, c.card, c.what);
}

// The record keeps the four optional curves as record numbers counted from
// 1 (0: none) and the hardening curve as an index counted from 0.
TEST(FormingRRecord, OptionalCurvesStayCountedFromOne) {
  std::vector<double> props(mat_slot::kRecordWidth, 0.0);
  props[s::kCurve] = 3.0;
  props[s::kKinematicCurve] = 0.0;
  props[s::kR00Curve] = 2.0;
  props[s::kR45Curve] = 1.0;
  props[s::kR90Curve] = 4.0;
  props[mat_slot::kRegularisationLength] = 0.02;
  props[mat_slot::kRegularisationCap] = 0.4;
  const MatFormingRParams p = matFormingRParams(props.data(), 1e-6, 0);
  EXPECT_EQ(p.hardeningCurve, 2);
  EXPECT_EQ(p.xiCurve, 0);
  EXPECT_EQ(p.r00Curve, 2);
  EXPECT_EQ(p.r45Curve, 1);
  EXPECT_EQ(p.r90Curve, 4);
  EXPECT_EQ(p.regLength, 0.02);
  EXPECT_EQ(p.regParam, 0.4);
  double record[kFormingRRecordWords];
  formingRRecord(p, record);
  for (int slot : {s::kCurve, s::kKinematicCurve, s::kR00Curve, s::kR45Curve, s::kR90Curve})
    EXPECT_EQ(record[slot], props[slot]) << slot;
}

// The group's regularised strain (one float an element) through the run
// function: in `regularized` before the run, read back after it.
std::vector<float> regularized;
void run_with_regularized_strain(MatArray a, MatParam p, cudaStream_t stream) {
  DeviceArray<float> values(regularized);
  a.regularizedStrain = values.get();
  p.maxGridSize = 2147483647;
  runMatFormingR(a, p, stream);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  regularized = values.read();
}

// The strain norm of the regularisation (engineering shears).
double strain_norm(const double* x) {
  return std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2] +
                   0.5 * (x[3] * x[3] + x[4] * x[4] + x[5] * x[5]));
}

// With a regularisation length L (slot 98) the run brings the regularised
// strain of a hexc element up to date before the model:
// min(C, L / 8 |A - B| / max(0.01, |A + B|)), A and B the strain sums of its
// first and last eight points, C slot 68; without one it is left alone. The
// model's results stay the CPU stage's.
TEST_F(HostDeviceTest, FormingRRegularisesBeforeTheModelWhenItHasALength) {
  use_cpu_arithmetic(true);
  const double length = 0.08;
  for (double cap : {0.0, 0.5}) {
    MatGroup cpu = forming_group(2, 2, 1, {}, kHexc), dev = forming_group(2, 2, 1, {}, kHexc);
    for (MatGroup* g : {&cpu, &dev}) {
      g->record[mat_slot::kRegularisationLength] = cap != 0.0 ? length : 0.0;
      g->record[mat_slot::kRegularisationCap] = cap;
    }
    const StrainPath path = strain_paths(kStep)[3];
    for (int k = 0; k < 10; ++k) {
      regularized = {-1.0f};
      cpu.step(path.deps);
      dev.step(path.deps);
      cpu_cycle(cpu, CpuFormingR{});
      device_cycle(dev, run_with_regularized_strain);
      expect_same_group(cpu, dev, "regularised");
      if (cap == 0.0) {
        EXPECT_EQ(regularized[0], -1.0f);
        continue;
      }
      double a[6] = {}, b[6] = {}, sum[6], difference[6];
      for (int p = 0; p < 8; ++p)
        for (int i = 0; i < 6; ++i) {
          a[i] += dev.strain[6 * p + i];
          b[i] += dev.strain[6 * (56 + p) + i];
        }
      for (int i = 0; i < 6; ++i) sum[i] = a[i] + b[i], difference[i] = a[i] - b[i];
      const double expected =
          std::min(cap, length / 8.0 * strain_norm(difference) / std::max(0.01, strain_norm(sum)));
      EXPECT_NEAR(regularized[0], expected, 1e-6 * expected) << "cycle " << k;
    }
  }
}

// R-values of 1 give the von Mises direction; without kinematic share and
// corrections simple shear flows at the hardening curve: the shear stress
// is sigma_y(eps_p) / sqrt 3, the yield stress in the history the curve's
// value at the point's plastic strain (the return follows its slope).
TEST_F(HostDeviceTest, FormingRIsotropicShearFlowsAtTheHardeningCurve) {
  FormingCard card;
  card.xi = card.a0 = card.a1 = 0.0;
  card.r00 = card.r45 = card.r90 = 1.0;
  MatGroup g = forming_group(0, 1, 1, card);
  const double deps[6] = {0, 0, 0, 1e-3, 0, 0};
  const CpuCurves curves(g.idat.data(), g.val.data());
  int checked = 0;
  for (int k = 0; k < 150; ++k) {
    g.step(deps);
    device_cycle(g, runMatFormingR);
    const double eps = g.hist(0)[h::kPlasticStrain];
    if (eps < 0.01) continue;
    const double flow = curves.value(1, eps, nullptr);
    ASSERT_NEAR(g.hist(0)[h::kYield], flow, 1e-3 * flow) << eps;
    ASSERT_NEAR(g.stress[3], flow / std::sqrt(3.0), 1e-3 * flow) << eps;
    ++checked;
  }
  EXPECT_GT(checked, 50);
}

// A damage number outside 0..19 launches no model kernel: stress and
// history stay as they were.
TEST_F(HostDeviceTest, FormingRDamageNumberOutsideTheInstancesLaunchesNothing) {
  for (double model : {20.0, -1.0}) {
    MatGroup g = forming_group();
    g.record[mat_slot::kDamageModel] = model;
    g.step(strain_paths(kStep)[0].deps);
    const std::vector<double> stress = g.stress, history = g.history;
    const uint64_t launches = hostdev::last_launch().count;
    device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
      kernelMatFormingR(deviceGroupArrays(a, p, false), matFormingRParams(a.props, p.dt, 0),
                        deviceUpdateContext(a, p, 33, h::kCount), p.ngp, p.numPoints, stream);
    });
    EXPECT_EQ(hostdev::last_launch().count, launches) << model;
    EXPECT_EQ(g.stress, stress) << model;
    EXPECT_EQ(g.history, history) << model;
  }
}

// The kernel runs one thread an element in blocks of 256, and its launch
// check names it and its source.
class FormingRLaunch : public GpuLaunchFixture {};

TEST_F(FormingRLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = forming_group(7, 1, 300);
  g.step(strain_paths(kStep)[0].deps);
  const double before = g.stress[6 * (8 * 299)];  // the last element's first point
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatFormingR(deviceGroupArrays(a, p, false), matFormingRParams(a.props, p.dt, 0),
                      deviceUpdateContext(a, p, 33, h::kCount), p.ngp, p.numPoints, stream);
  });
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 256u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 300 elements
  EXPECT_NE(g.stress[6 * (8 * 299)], before);
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatFormingR, 0, 0); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::forming_r::kernel in file "
                        "<cuda_src/kernel_mat_forming_r>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
