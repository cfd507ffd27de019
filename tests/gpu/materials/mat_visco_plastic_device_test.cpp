// The visco-plastic model on the host device: its kernel runs the CPU
// stage's element body over a group, so it gives the CPU stage's stresses,
// history, stiffness words, status and energies bit for bit, for every
// damage instance along uniaxial, shear and hydrostatic paths and a turned
// increment; in steady shear the stress is the Voce flow stress plus the
// viscous stress of the curve; the thermal hand-over follows the run's
// switch; a damage number outside the instances launches nothing; the
// kernel runs in blocks of 256 after a blocking constant copy and its launch
// check names it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_visco_plastic.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/damage/damage.h"
#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_visco_plastic.h"

namespace {

namespace h = visco_plastic_hist;
namespace s = visco_plastic_slot;

constexpr double kE = 70e9, kNu = 0.33, kRho = 2700.0, kCp = 900.0, kTref = 293.0;
constexpr double kSigy = 100e6, kQ1 = 80e6, kC1 = 20.0, kQ2 = 40e6, kC2 = 200.0;
constexpr double kEta = 1e5;  // viscous stress per unit rate of the curve

// The CPU stage's visco-plastic point call.
struct CpuViscoPlastic {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_visco_plastic_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, c.acc[3],
                            c.acc[0], c.acc[2], c.dt, CpuCurves(c.lc_idat, c.lc_val), CpuDamage{});
  }
};

// A started visco-plastic group: Voce hardening with thermal and pressure
// scaling, the nonlinear elastic branch, a viscous curve with rate
// filtering, heating and expansion; the points start at 293 K (element 0)
// and 493 K (element 1). `viscous` false leaves the curve out, `alpha` is
// the nonlinear elastic coefficient.
MatGroup vp_group(int32_t damage_model = 0, int32_t failure = 1, int32_t elements = 1,
                  bool viscous = true, double alpha = 0.05, double beta = 0.1, double m = 1.2) {
  using namespace mat_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = kRho;
  r[kYoungsModulus] = kE;
  r[kPoissonsRatio] = kNu;
  r[s::kYield] = kSigy;
  r[s::kQ1] = kQ1;
  r[s::kC1] = kC1;
  r[s::kQ2] = kQ2;
  r[s::kC2] = kC2;
  r[s::kFilterTime] = 2e-6;
  r[s::kAlpha] = alpha;
  r[s::kBeta] = beta;
  r[s::kSoftening] = m;
  r[s::kRoomTemperature] = kTref;
  r[s::kMeltTemperature] = 900.0;
  r[kShearModulus] = kE / (2.0 * (1.0 + kNu));
  r[kBulkModulus] = kE / (3.0 * (1.0 - 2.0 * kNu));
  r[kHeatExpansion] = 2.3e-5;
  r[kHeatCapacity] = kCp;
  r[kPlasticWorkConversion] = 0.9;
  r[kReferenceTemperature] = kTref;
  if (damage_model != 0) set_damage(r, damage_model, failure);
  MatGroup g(32, h::kCount, r, kHexl, elements);
  if (viscous) g.record[s::kViscousCurve] = g.add_curve({{0.0, 0.0}, {1e3, kEta * 1e3}});
  init_mat_visco_plastic_cmat_point(g.record.data());
  for (size_t q = 0; q < g.points(); ++q) {
    g.hist(q)[h::kTemperature] = q < 8 ? kTref : kTref + 200.0;
    init_mat_visco_plastic_point(g.record.data(), &g.stress[6 * q], g.hist(q));
  }
  return g;
}

constexpr int kCycles = 30;
constexpr double kStep = 3e-4;

class ViscoPlasticDamageInstance : public HostDeviceTest,
                                   public ::testing::WithParamInterface<int32_t> {};

// Failure mode 2 lets the damage grow without removing stress; mode 1 also
// counts failed points and erodes the element once a quarter failed.
TEST_P(ViscoPlasticDamageInstance, GivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  const int32_t model = GetParam();
  for (int32_t failure : {2, 1}) {
    for (const StrainPath& path : strain_paths(kStep)) {
      MatGroup cpu = vp_group(model, failure, 2), dev = vp_group(model, failure, 2);
      for (int k = 0; k < kCycles && !HasFailure(); ++k) {
        cpu.step(path.deps);
        dev.step(path.deps);
        cpu_cycle(cpu, CpuViscoPlastic{});
        device_cycle(dev, runMatViscoPlastic);
        expect_same_group(cpu, dev, path.name);
      }
      if (model == 0 && std::string(path.name) != "hydrostatic")
        EXPECT_GT(dev.hist(0)[h::kPlasticStrain], 0.0) << path.name;
      const float damage = static_cast<float>(gpu_material::global::damage_for_output(
          model, dev.hist(3)[h::kDamage], dev.hist(3)[h::kDamage2]));
      const float plastic = static_cast<float>(dev.hist(3)[h::kPlasticStrain]);
      EXPECT_EQ(std::memcmp(&dev.damage_out[3], &damage, sizeof(float)), 0);
      EXPECT_EQ(dev.plastic_out[3], plastic);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Instances, ViscoPlasticDamageInstance, ::testing::Range(0, 20));

// The model has no device variant: without the switch the run gives the
// CPU stage's bits too, also without the viscous curve.
TEST_F(HostDeviceTest, ViscoPlasticDeviceRunIsTheCpuArithmetic) {
  use_cpu_arithmetic(false);
  for (bool viscous : {true, false}) {
    MatGroup cpu = vp_group(2, 1, 1, viscous), dev = vp_group(2, 1, 1, viscous);
    const StrainPath path = strain_paths(kStep)[3];
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      cpu.step(path.deps);
      dev.step(path.deps);
      cpu_cycle(cpu, CpuViscoPlastic{});
      device_cycle(dev, runMatViscoPlastic);
      expect_same_group(cpu, dev, viscous ? "viscous" : "without curve");
    }
  }
}

// Steady simple shear at rate gdot, no nonlinear elastic branch, pressure
// and softening off: the shear stress is the Voce flow stress over sqrt 3
// at the point's plastic strain plus the curve's viscous stress of the
// equivalent filtered rate, eta z / z * (gdot / 2); the element's damping
// word is the curve's stress over sqrt(2 E rho) z.
TEST_F(HostDeviceTest, ViscoPlasticSteadyShearFlowsAtVoceStressPlusViscousStress) {
  MatGroup g = vp_group(0, 1, 1, true, 0.0, 0.0, 0.0);
  g.record[mat_slot::kHeatCapacity] = 0.0;  // no heating
  const double gamma = 1e-3;
  const double deps[6] = {0, 0, 0, gamma, 0, 0};
  for (int k = 0; k < 300; ++k) {
    g.step(deps);
    device_cycle(g, runMatViscoPlastic);
  }
  const double gdot = gamma / g.dt;
  const double eps = g.hist(0)[h::kPlasticStrain];
  ASSERT_GT(eps, 0.1);
  const double voce =
      kSigy + kQ1 * (1.0 - std::exp(-kC1 * eps)) + kQ2 * (1.0 - std::exp(-kC2 * eps));
  const double* rate = g.hist(0) + h::kRate;
  EXPECT_NEAR(rate[3], 0.5 * gdot, 1e-6 * gdot);  // filtered to the steady rate
  const double viscous = kEta * 0.5 * gdot;       // sigma_v / z * rate_xy, sigma_v = eta z
  const double flow = voce / std::sqrt(3.0);
  EXPECT_NEAR(g.stress[3], flow + viscous, 1e-3 * flow);
  const double z = std::sqrt(2.0 / 3.0 * 2.0 * rate[3] * rate[3]);
  EXPECT_NEAR(g.stiffness[2], kEta * z / (std::sqrt(2.0 * kE * kRho) * z), 1e-9);
  EXPECT_EQ(g.stiffness[3], std::exp(-g.dt / 2e-6));
}

// The temperatures of a thermal run: in `temperatures` before the run, read
// back after it; `on_device` is the run's temperatureOnDevice word.
std::vector<double> temperatures;
bool on_device = true;
void run_with_temperatures(MatArray a, MatParam p, cudaStream_t stream) {
  DeviceArray<double> values(temperatures);
  a.temperature = values.get();
  p.thermal = 1;
  p.temperatureOnDevice = on_device;
  runMatViscoPlastic(a, p, stream);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  temperatures = values.read();
}
void run_thermal_without_array(MatArray a, MatParam p, cudaStream_t stream) {
  a.temperature = nullptr;
  p.thermal = 1;
  runMatViscoPlastic(a, p, stream);
}

// The run's thermal switch alone hands the device's temperatures (history
// slot 3) over and back, whatever temperatureOnDevice says; a group without
// the array keeps its history's temperatures.
TEST_F(HostDeviceTest, ViscoPlasticThermalSwitchHandsTheTemperaturesOver) {
  const double shear[6] = {0, 0, 0, 4e-3, 0, 0};
  for (bool device : {true, false}) {
    MatGroup g = vp_group();
    on_device = device;
    temperatures.assign(g.points(), 0.0);
    for (size_t q = 0; q < g.points(); ++q) temperatures[q] = 400.0 + q;
    const std::vector<double> start = temperatures;
    g.step(shear);
    device_cycle(g, run_with_temperatures);
    for (size_t q = 0; q < g.points(); ++q) {
      EXPECT_EQ(temperatures[q], g.hist(q)[h::kTemperature]);
      EXPECT_GT(temperatures[q], start[q]);  // plastic heating from the device's value
      EXPECT_LT(temperatures[q], start[q] + 10.0);
    }
  }
  MatGroup g = vp_group();
  g.step(shear);
  device_cycle(g, run_thermal_without_array);
  EXPECT_GT(g.hist(0)[h::kTemperature], kTref);
  EXPECT_LT(g.hist(0)[h::kTemperature], kTref + 10.0);
}

// A damage number outside 0..19 launches no model kernel: stress and
// history stay as they were.
TEST_F(HostDeviceTest, ViscoPlasticDamageNumberOutsideTheInstancesLaunchesNothing) {
  for (double model : {20.0, -1.0}) {
    MatGroup g = vp_group();
    g.record[mat_slot::kDamageModel] = model;
    g.step(strain_paths(kStep)[0].deps);
    const std::vector<double> stress = g.stress, history = g.history;
    const uint64_t launches = hostdev::last_launch().count;
    device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
      kernelMatViscoPlastic(deviceGroupArrays(a, p, false), matViscoPlasticParams(a.props, p.dt, 0),
                            deviceUpdateContext(a, p, 32, h::kCount), p.ngp, p.numPoints, stream);
    });
    EXPECT_EQ(hostdev::last_launch().count, launches) << model;
    EXPECT_EQ(g.stress, stress) << model;
    EXPECT_EQ(g.history, history) << model;
  }
}

// The kernel runs one thread an element in blocks of 256, and its launch
// check names it (the namespace's spelling) and its source.
class ViscoPlasticLaunch : public GpuLaunchFixture {};

TEST_F(ViscoPlasticLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = vp_group(7, 1, 300);
  g.step(strain_paths(kStep)[0].deps);
  const double before = g.stress[6 * (8 * 299)];  // the last element's first point
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatViscoPlastic(deviceGroupArrays(a, p, false), matViscoPlasticParams(a.props, p.dt, 0),
                          deviceUpdateContext(a, p, 32, h::kCount), p.ngp, p.numPoints, stream);
  });
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 256u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 300 elements
  EXPECT_NE(g.stress[6 * (8 * 299)], before);
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatViscoPlastic, 0, 0); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::viso_plastic::kernel in file "
                        "<cuda_src/kernel_mat_visco_plastic>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
