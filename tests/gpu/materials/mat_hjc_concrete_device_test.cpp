// The HJC concrete on the host device: its kernel runs the CPU stage's
// element body over a group with the HJC point body, so with the CPU
// arithmetic it gives the CPU stage's stresses, history, stiffness words,
// status and energies bit for bit along uniaxial, shear and hydrostatic
// paths and a turned increment, for each "erode" mode, with and without the
// "lcid" curve; the device variant takes the curve's tangent bulk modulus
// over a step of 1e-4 in single precision; an "lcid" of 0 keeps the
// polynomial of the dense stage.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gpu/kernel_mat_hjc_concrete.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/models/mat_jhc_concrete.h"
#include "materials/models/mat_metal_cpu.h"

namespace {

constexpr double kShear = 14.86e9;
constexpr double kDenseK1 = 85e9, kDenseK2 = -171e9, kDenseK3 = 208e9, kDenseUl = 0.1;

struct CpuHjc {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  double step = kHjcCurveSlopeStep;
  void operator()(PointCall& c) const {
    mat_jhc_concrete_point(c.strain, c.deps, c.stress, *c.fail, c.history, c.record, c.acc[1], c.dt,
                           CpuCurves(c.lc_idat, c.lc_val), step);
  }
};

// A started HJC group of 48 MPa concrete. With a curve the dense stage
// follows p(mu) = 1e9 mu / 0.12 up to mu = 0.12, then 5e10 per unit mu; it
// takes over from mu = 0.11.
MatGroup hjc_group(int32_t erode, bool curve, int32_t elements = 2) {
  using namespace hjc_slot;
  std::vector<double> r(mat_slot::kRecordWidth, 0.0);
  r[mat_slot::kDensity] = 2440.0;
  r[mat_slot::kShearModulus] = kShear;
  r[mat_slot::kBulkModulus] = 16e9;
  r[mat_slot::kYoungsModulus] = 35.7e9;
  const double cards[18] = {0.79, 1.6,  0.61,  0.007,    48e6, 4e6, 1.0,      0.01,     7.0,
                            16e6, 1e-3, 800e6, kDenseUl, 0.04, 1.0, kDenseK1, kDenseK2, kDenseK3};
  for (int k = 0; k < 18; ++k) r[kA + k] = cards[k];
  r[kErode] = erode;
  r[kCompactionSlope] = (r[kPl] - r[kPc]) / (r[kUl] - r[kUc]);
  MatGroup g(21, hjc_hist::kCount, r, kHexl, elements);
  if (curve) {
    g.record[kCurve] = g.add_curve({{0.0, 0.0}, {0.12, 1e9}, {0.2, 5e9}});
    g.record[kCurveLock] = 0.11;
  }
  return g;
}

constexpr int kCycles = 30;
constexpr double kStep = 5e-4;

class HjcErode : public HostDeviceTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(HjcErode, CpuArithmeticGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  const int32_t erode = GetParam();
  for (bool curve : {false, true}) {
    for (const StrainPath& path : strain_paths(kStep)) {
      MatGroup cpu = hjc_group(erode, curve), dev = hjc_group(erode, curve);
      for (int k = 0; k < kCycles && !HasFailure(); ++k) {
        cpu.step(path.deps);
        dev.step(path.deps);
        cpu_cycle(cpu, CpuHjc{});
        device_cycle(dev, runMatHJCConcrete);
        expect_same_group(cpu, dev, path.name);
      }
      // The damage output is the tensile damage of slot 3.
      const float tensile = static_cast<float>(dev.hist(3)[hjc_hist::kTensileDamage]);
      const float plastic = static_cast<float>(dev.hist(3)[hjc_hist::kPlasticStrain]);
      EXPECT_EQ(dev.damage_out[3], tensile) << path.name;
      EXPECT_EQ(dev.plastic_out[3], plastic) << path.name;
      if (std::string(path.name) == "uniaxial") {
        if (erode == 1)
          EXPECT_NE(dev.status[0], 0);  // failed points erode the element
        else
          EXPECT_GT(dev.hist(3)[hjc_hist::kDamage], 0.0);
        if (erode == 2) EXPECT_GT(tensile, 0.0f);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, HjcErode, ::testing::Values(0, 1, 2));

// Fully dense points (mu_p at ul) at mu = 0.1195, 5e-4 below the curve's
// kink at 0.12, at rest.
void dense_at_kink(MatGroup& g) {
  const double tr = std::log(1.0 - 0.1195);
  for (size_t q = 0; q < g.points(); ++q) {
    g.hist(q)[hjc_hist::kVolumetricPlastic] = kDenseUl;
    for (int i = 0; i < 3; ++i) g.strain[6 * q + i] = tr / 3.0;
  }
}

// The tangent bulk modulus on the curve: over 1e-4 (single precision) the
// device stays on the segment, 1e9 / 0.12; over 0.001 the CPU step reaches
// past the kink and averages both segments.
TEST(HjcPoint, CurveSlopeStepOfTheTwoArithmetics) {
  MatGroup g = hjc_group(0, true, 1);
  dense_at_kink(g);
  const double segment = 1e9 / 0.12, beyond = 4e9 / 0.08;
  const double mu = 1.0 - static_cast<double>(std::exp(static_cast<float>(std::log(1.0 - 0.1195))));
  const double cpu_slope = ((0.12 - mu) * segment + (mu + 0.001 - 0.12) * beyond) / 0.001;
  const double expected[2] = {cpu_slope, segment};
  const double steps[2] = {kHjcCurveSlopeStep, kHjcDeviceCurveSlopeStep};
  EXPECT_EQ(kHjcDeviceCurveSlopeStep, static_cast<double>(1e-4f));
  for (int v = 0; v < 2; ++v) {
    double stress[6] = {}, hist[hjc_hist::kCount] = {}, deps[6] = {};
    hist[hjc_hist::kVolumetricPlastic] = kDenseUl;
    int32_t fail = 0;
    double bulk = 0.0;
    mat_jhc_concrete_point(g.strain.data(), deps, stress, fail, hist, g.record.data(), bulk, g.dt,
                           CpuCurves(g.idat.data(), g.val.data()), steps[v]);
    EXPECT_NEAR(bulk, expected[v], 1e-4 * expected[v]) << v;
    EXPECT_NEAR(-stress[0], mu * segment, 1e-6 * mu * segment);
  }
}

// The device variant is the CPU body with the single-precision step: the
// same bits as the host body with it, another stiffness word than the CPU
// arithmetic at the kink, and without a curve the CPU arithmetic's bits.
TEST_F(HostDeviceTest, HjcDeviceVariantIsTheBodyWithItsSlopeStep) {
  use_cpu_arithmetic(false);
  for (bool curve : {true, false}) {
    MatGroup host = hjc_group(0, curve), dev = hjc_group(0, curve), cpu = hjc_group(0, curve);
    for (MatGroup* g : {&host, &dev, &cpu}) dense_at_kink(*g);
    const double rest[6] = {};
    for (MatGroup* g : {&host, &dev, &cpu}) g->step(rest);
    cpu_cycle(host, CpuHjc{kHjcDeviceCurveSlopeStep});
    cpu_cycle(cpu, CpuHjc{});
    device_cycle(dev, runMatHJCConcrete);
    expect_same_group(host, dev, "device variant");
    EXPECT_EQ(same_bits(cpu.stiffness, dev.stiffness), !curve);
    EXPECT_TRUE(same_bits(cpu.stress, dev.stress));  // the pressure is the curve's either way
  }
}

// An "lcid" of 0 skips the curve: the dense stage keeps the polynomial
// K1 m + K2 m^2 + K3 m^3, m = mu - ul; with the curve past its lock the
// pressure is the curve's.
TEST_F(HostDeviceTest, HjcCurveIdZeroKeepsThePolynomial) {
  for (bool curve : {false, true}) {
    MatGroup g = hjc_group(0, curve, 1);
    dense_at_kink(g);
    const double rest[6] = {};
    g.step(rest);
    device_cycle(g, runMatHJCConcrete);
    const double mu =
        1.0 - static_cast<double>(std::exp(static_cast<float>(std::log(1.0 - 0.1195))));
    const double m = mu - kDenseUl;
    const double expected =
        curve ? mu * 1e9 / 0.12 : kDenseK1 * m + kDenseK2 * m * m + kDenseK3 * m * m * m;
    for (size_t q = 0; q < g.points(); ++q)
      EXPECT_NEAR(-g.stress[6 * q], expected, 1e-6 * expected) << curve;
  }
}

TEST(HjcDevice, PropertiesAndRecord) {
  const MatProperties m = getPropertiesMatHJCConcrete();
  EXPECT_FALSE(m.thermal);
  EXPECT_TRUE(m.variableStiffness);
  EXPECT_EQ(m.temperatureSlot, 0);
  std::vector<double> props(mat_slot::kRecordWidth, 0.0);
  props[hjc_slot::kCurve] = 0.0;
  props[hjc_slot::kErode] = 2.0;
  EXPECT_EQ(matHJCConcreteParams(props.data(), 1e-6).lcid, 0);
  EXPECT_EQ(matHJCConcreteParams(props.data(), 1e-6).erode, 2);
  props[hjc_slot::kCurve] = 3.0;
  EXPECT_EQ(matHJCConcreteParams(props.data(), 1e-6).lcid, 3);  // kept 1-based
}

class HjcLaunch : public GpuLaunchFixture {};

TEST_F(HjcLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = hjc_group(0, false, 200);
  g.step(strain_paths(kStep)[1].deps);
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatHJCConcrete(deviceGroupArrays(a, p, false), matHJCConcreteParams(a.props, p.dt),
                         deviceUpdateContext(a, p, 21, hjc_hist::kCount), DeviceEos{},
                         kHjcCurveSlopeStep, p.ngp, p.numPoints, stream);
  });
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 192u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 200 elements
  EXPECT_NE(g.stress[6 * (8 * 199) + 3], 0.0);
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatHJCConcrete); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::hjc_concrete::kernel in file "
                        "<cuda_src/kernel_mat_hjc_concrete>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
