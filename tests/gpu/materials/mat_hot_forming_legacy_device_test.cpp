// The legacy hot forming model on the host device: its kernel runs the CPU
// stage's element body over a group with the legacy point body, so it gives
// the CPU stage's stresses, history, status and energies bit for bit, for
// every damage instance along uniaxial, shear and hydrostatic paths and a
// turned increment, with the part's equation of state after the routine
// too; it has no device variant; in steady shear the stress saturates at the
// Zener-Hollomon saturation stress of the plastic rate; the thermal
// hand-over needs the switch and the device's temperature array; a damage
// number outside the instances launches nothing; the kernel runs in blocks
// of 256 and its launch check names it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_hot_forming_legacy.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/damage/damage.h"
#include "materials/models/mat_hot_forming_legacy.h"
#include "materials/models/mat_metal_cpu.h"

namespace {

namespace h = hot_forming_legacy_hist;
namespace s = hot_forming_legacy_slot;

constexpr double kGas = 8.3144598, kQ = 3e5;

// The CPU stage's legacy hot forming point call.
struct CpuHotFormingLegacy {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_hot_forming_legacy_point(c.strain, c.deps, c.stress, c.history, c.record, *c.counter, c.dt,
                                 c.previous_dt, CpuCurves(c.lc_idat, c.lc_val), CpuDamage{});
  }
};

// A started legacy hot forming group at 1200 K (element 0) and 1300 K
// (element 1): Zener-Hollomon flow with hardening, recrystallisation from a
// small critical strain, a time-averaged rate, creep over a threshold,
// Young's modulus falling with the temperature, heating.
MatGroup hfl_group(int32_t damage_model = 0, int32_t failure = 1, int32_t elements = 1) {
  using namespace mat_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = 7800.0;
  r[kYoungsModulus] = 1.2e11;
  r[kPoissonsRatio] = 0.3;
  // c_01, c_02, c_s1, c_s2, c_ss1, c_ss2, c_e1, c_e2, a, b, B, Q, edot_min, t_avg
  const double cards[14] = {2e6,  20e6, 5e6, 50e6, 4e6, 40e6, 1e-3,
                            0.03, 10.0, 1.5, 10.0, kQ,  0.1,  2e-6};
  for (int k = 0; k < 14; ++k) r[s::kC01 + k] = cards[k];
  r[s::kTaylor] = 3.0, r[s::kAlpha] = 0.3, r[s::kU0] = 2e5, r[s::kV0] = 1e-4, r[s::kVD] = 1e12;
  r[s::kCr1] = 1e6, r[s::kCr2] = 20e6;
  r[s::kGasConstant] = kGas;
  r[kHeatCapacity] = 600.0;
  r[kPlasticWorkConversion] = 0.9;
  r[kHeatExpansion] = 1.2e-5;
  r[kReferenceTemperature] = 1200.0;
  if (damage_model != 0) set_damage(r, damage_model, failure);
  MatGroup g(54, h::kCount, r, kHexl, elements);
  g.record[s::kYoungCurve] = g.add_curve({{293.0, 2.1e11}, {1500.0, 1.0e11}});
  init_mat_hot_forming_legacy_cmat_point(g.record.data(), CpuCurves(g.idat.data(), g.val.data()));
  for (size_t q = 0; q < g.points(); ++q) {
    g.hist(q)[h::kTemperature] = q < 8 ? 1200.0 : 1300.0;
    double shear = 0.0, bulk = 0.0;
    init_mat_hot_forming_legacy_point(g.record.data(), g.hist(q), shear, bulk);
  }
  return g;
}

constexpr int kCycles = 30;
constexpr double kStep = 3e-4;

class HotFormingLegacyDamageInstance : public HostDeviceTest,
                                       public ::testing::WithParamInterface<int32_t> {};

// Failure mode 2 lets the damage grow without removing stress; mode 1 counts
// failed points and erodes the element once a quarter failed.
TEST_P(HotFormingLegacyDamageInstance, CpuArithmeticGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  const int32_t model = GetParam();
  for (int32_t failure : {2, 1}) {
    for (const StrainPath& path : strain_paths(kStep)) {
      MatGroup cpu = hfl_group(model, failure, 2), dev = hfl_group(model, failure, 2);
      for (int k = 0; k < kCycles && !HasFailure(); ++k) {
        cpu.step(path.deps);
        dev.step(path.deps);
        cpu_cycle(cpu, CpuHotFormingLegacy{});
        device_cycle(dev, runMatHotFormingLegacy);
        expect_same_group(cpu, dev, path.name);
      }
      if (model == 0 && std::string(path.name) != "hydrostatic") {
        EXPECT_GT(dev.hist(0)[h::kRate], 0.0) << path.name;
        EXPECT_GT(dev.hist(0)[h::kRecrystallised], 0.0) << path.name;
      }
      // The damage output is the host's damage slot.
      const float damage = static_cast<float>(dev.hist(3)[h::kDamage]);
      EXPECT_TRUE(dev.damage_out[3] == damage ||
                  (std::isnan(damage) && std::isnan(dev.damage_out[3])));
      const float plastic = static_cast<float>(dev.hist(3)[h::kPlasticStrain]);
      EXPECT_EQ(dev.plastic_out[3], plastic);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Instances, HotFormingLegacyDamageInstance, ::testing::Range(0, 20));

// Failed points (Johnson-Cook damage at 1) lose their deviator; failure
// mode 1 also counts them, so that the element erodes, mode 0 does not; the
// device gives the CPU stage's bits either way.
TEST_F(HostDeviceTest, HotFormingLegacyFailureModeDecidesTheErosion) {
  use_cpu_arithmetic(true);
  for (int32_t failure : {1, 0}) {
    MatGroup cpu = hfl_group(1, failure), dev = hfl_group(1, failure);
    for (MatGroup* g : {&cpu, &dev}) {
      // A failure strain of 1e-3 whatever the state: D1 alone, no rate,
      // temperature or floor terms.
      double* d = g->record.data() + mat_slot::kDamageParameterFirst;
      d[0] = 1e-3, d[1] = 0.0, d[3] = 0.0, d[4] = 0.0, d[8] = 0.0;
    }
    const StrainPath path = strain_paths(kStep)[1];
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      cpu.step(path.deps);
      dev.step(path.deps);
      cpu_cycle(cpu, CpuHotFormingLegacy{});
      device_cycle(dev, runMatHotFormingLegacy);
      expect_same_group(cpu, dev, path.name);
    }
    EXPECT_EQ(dev.hist(0)[h::kDamage], 1.0) << failure;
    EXPECT_EQ(dev.status[0], failure == 1 ? 4 : 0) << failure;
    if (failure == 0) EXPECT_EQ(dev.stress[3], 0.0);  // no deviator left
  }
}

// The part's Mie-Grueneisen state replaces the mean stress after the routine
// on the device as in the CPU stage.
TEST_F(HostDeviceTest, HotFormingLegacyStateAfterTheRoutine) {
  expect_state_after_routine([] { return hfl_group(0, 1, 2); }, CpuHotFormingLegacy{},
                             runMatHotFormingLegacy, 10, kStep);
}

// The model has no device variant (its bisection keeps the CPU's test):
// without the switch the run gives the CPU stage's bits too.
TEST_F(HostDeviceTest, HotFormingLegacyDeviceRunIsTheCpuArithmetic) {
  use_cpu_arithmetic(false);
  MatGroup cpu = hfl_group(2, 1, 2), dev = hfl_group(2, 1, 2);
  const StrainPath path = strain_paths(kStep)[3];
  for (int k = 0; k < kCycles && !HasFailure(); ++k) {
    cpu.step(path.deps);
    dev.step(path.deps);
    cpu_cycle(cpu, CpuHotFormingLegacy{});
    device_cycle(dev, runMatHotFormingLegacy);
    expect_same_group(cpu, dev, path.name);
  }
}

// Steady simple shear without creep, recrystallisation, averaging and
// heating, with fast hardening: the equivalent stress reaches the
// saturation stress c_s1 ln Z - c_s2 of Z = (edot_min + rate) exp(Q / R T)
// at the plastic rate, which is the equivalent rate of the shear.
TEST_F(HostDeviceTest, HotFormingLegacySteadyShearSaturatesAtTheZenerHollomonStress) {
  MatGroup g = hfl_group();
  g.record[s::kVD] = 0.0;           // no creep
  g.record[s::kCe2] = -1e3;         // no recrystallisation
  g.record[s::kAveragingTime] = 0;  // the rate of the step
  g.record[s::kB] = 100.0;
  g.record[mat_slot::kHeatCapacity] = 0.0;  // no heating
  const double gamma = 1e-3;
  const double deps[6] = {0, 0, 0, gamma, 0, 0};
  for (int k = 0; k < 150; ++k) {
    g.step(deps);
    device_cycle(g, runMatHotFormingLegacy);
  }
  const double rate = gamma / std::sqrt(3.0) / g.dt;
  EXPECT_NEAR(g.hist(0)[h::kRate], rate, 1e-3 * rate);
  const double ln_z = std::log((0.1 + rate) * std::exp(kQ / (kGas * 1200.0)));
  const double saturation = 5e6 * ln_z - 50e6;
  EXPECT_NEAR(std::sqrt(3.0) * g.stress[3], saturation, 1e-3 * saturation);
  EXPECT_EQ(g.hist(0)[h::kRecrystallised], 0.0);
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
  runMatHotFormingLegacy(a, p, stream);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  temperatures = values.read();
}

// With the switch and the device's temperature array the temperatures
// (history slot 2) go in and back out, heated; without the array
// (temperatureOnDevice false) neither copy runs: the array keeps its values
// and the history its own temperatures.
TEST_F(HostDeviceTest, HotFormingLegacyThermalHandOverNeedsTheDeviceTemperatures) {
  const double shear[6] = {0, 0, 0, 4e-3, 0, 0};
  for (bool device : {true, false}) {
    MatGroup g = hfl_group();
    on_device = device;
    temperatures.assign(g.points(), 0.0);
    for (size_t q = 0; q < g.points(); ++q) temperatures[q] = 1100.0 + q;
    const std::vector<double> start = temperatures;
    g.step(shear);
    device_cycle(g, run_with_temperatures);
    for (size_t q = 0; q < g.points(); ++q) {
      if (device) {
        EXPECT_EQ(temperatures[q], g.hist(q)[h::kTemperature]);
        EXPECT_GT(temperatures[q], start[q]);  // plastic heating from the device's value
        EXPECT_LT(temperatures[q], start[q] + 10.0);
      } else {
        EXPECT_EQ(temperatures[q], start[q]);
        EXPECT_GT(g.hist(q)[h::kTemperature], 1200.0);
        EXPECT_LT(g.hist(q)[h::kTemperature], 1210.0);
      }
    }
  }
}

TEST(HotFormingLegacyDevice, PropertiesAndRecord) {
  const MatProperties m = getPropertiesMatHotFormingLegacy();
  EXPECT_TRUE(m.thermal);
  EXPECT_FALSE(m.variableStiffness);
  EXPECT_EQ(m.temperatureSlot, 2);
  MatGroup g = hfl_group(7, 1);
  g.record[hot_forming_slot::kHeatCapacityCurve] = 0.0;
  const MatHotFormingLegacyParams p = matHotFormingLegacyParams(g.record.data(), 2e-6);
  EXPECT_EQ(p.youngCurve, 0);  // record 1, 0-based
  EXPECT_EQ(p.poissonCurve, -1);
  EXPECT_EQ(p.heatCapacityCurve, -1);
  EXPECT_EQ(p.damageModel, 7);
  EXPECT_EQ(p.failureType, 1);
  EXPECT_EQ(p.creep[7], kGas);  // slot 29
  EXPECT_EQ(p.dt, 2e-6);
  // The kernel's record gives the point body the words it reads.
  double record[kHotFormingLegacyRecordWords];
  hotFormingLegacyRecord(p, record);
  for (int k : {0, 1, 2, 6, 19, 22, 29, 30, 31, 43, 70, 71, 73, 74, 76, 77, 79, 80, 81, 92})
    EXPECT_EQ(record[k], g.record[k]) << k;
}

// A damage number outside 0..19 launches no model kernel: stress and
// history stay as they were; 7 launches instance 7.
class HotFormingLegacyLaunch : public GpuLaunchFixture {};

TEST_F(HotFormingLegacyLaunch, DamageNumberOutsideTheInstancesLaunchesNothing) {
  for (double model : {20.0, -1.0, 7.0}) {
    MatGroup g = hfl_group(7, 2);
    g.record[mat_slot::kDamageModel] = model;
    g.step(strain_paths(kStep)[0].deps);
    const std::vector<double> stress = g.stress, history = g.history;
    const uint64_t launches = hostdev::last_launch().count;
    device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
      kernelMatHotFormingLegacy(
          deviceGroupArrays(a, p, false), matHotFormingLegacyParams(a.props, p.dt),
          deviceUpdateContext(a, p, 54, h::kCount), DeviceEos{}, p.ngp, p.numPoints, stream);
    });
    const bool instance = model == 7.0;
    EXPECT_EQ(hostdev::last_launch().count, launches + (instance ? 1 : 0)) << model;
    EXPECT_EQ(g.stress != stress, instance) << model;
    EXPECT_EQ(g.history != history, instance) << model;
  }
}

// The kernel runs one thread an element in blocks of 256, and its launch
// check names it and its source.
TEST_F(HotFormingLegacyLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = hfl_group(7, 1, 300);
  g.step(strain_paths(kStep)[0].deps);
  const double before = g.stress[6 * (8 * 299)];  // the last element's first point
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatHotFormingLegacy(
        deviceGroupArrays(a, p, false), matHotFormingLegacyParams(a.props, p.dt),
        deviceUpdateContext(a, p, 54, h::kCount), DeviceEos{}, p.ngp, p.numPoints, stream);
  });
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 256u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 300 elements
  EXPECT_NE(g.stress[6 * (8 * 299)], before);
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatHotFormingLegacy, 0, 0); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::hot_forming_legacy::kernel in file "
                        "<cuda_src/kernel_mat_hot_forming_legacy>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
