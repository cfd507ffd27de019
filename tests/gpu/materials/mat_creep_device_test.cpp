// The creep model on the host device: its kernel runs the CPU stage's
// element body over a group, so it gives the CPU stage's stresses, history,
// stiffness words, status and energies bit for bit, for every damage
// instance along uniaxial, shear and hydrostatic paths and a turned
// increment; a hydrostatic element carries the pressure of its bulk modulus
// at its temperature; the device's temperatures enter and leave the
// history; a damage number outside the instances launches nothing; the
// kernel runs in blocks of 192 and its launch check names it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/kernel_mat_creep.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/damage/damage.h"
#include "materials/models/mat_creep.h"
#include "materials/models/mat_metal_cpu.h"

namespace {

namespace h = creep_hist;

constexpr double kE = 200e9, kNu = 0.3, kRho = 7850.0, kCp = 460.0, kTref = 293.0;
constexpr double kAlpha = 1.2e-5;

// The CPU stage's creep point call.
struct CpuCreep {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_creep_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[0], c.acc[1], c.dt,
                    CpuCurves(c.lc_idat, c.lc_val), CpuDamage{});
  }
};

// A started creep group: Young's modulus and the creep resistance falling
// with the temperature, creep and plastic flow both active at the paths'
// rates, heating, expansion; the points start at 293 K (element 0) and
// 493 K (element 1).
MatGroup creep_group(int32_t damage_model = 0, int32_t failure = 1, int32_t elements = 1) {
  using namespace mat_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = kRho;
  r[kYoungsModulus] = kE;
  r[kPoissonsRatio] = kNu;
  r[creep_slot::kA] = 250e6;
  r[creep_slot::kB] = 500e6;
  r[creep_slot::kN] = 0.3;
  r[creep_slot::kC0] = 3.0;
  r[creep_slot::kC1] = 6.5e7;
  r[creep_slot::kC2] = 1e8;
  r[creep_slot::kC3] = 5e7;
  r[creep_slot::kD] = 0.0;  // start-up: 2
  r[kShearModulus] = kE / (2.0 * (1.0 + kNu));
  r[kBulkModulus] = kE / (3.0 * (1.0 - 2.0 * kNu));
  r[kHeatExpansion] = kAlpha;
  r[kHeatCapacity] = kCp;
  r[kPlasticWorkConversion] = 0.9;
  r[kReferenceTemperature] = kTref;
  if (damage_model != 0) set_damage(r, damage_model, failure);
  MatGroup g(24, h::kCount, r, kHexl, elements);
  g.record[mat_slot::kYoungsModulus + creep_slot::kCurveOffset] =
      g.add_curve({{0.0, 2.1e11}, {293.0, kE}, {1293.0, 1.5e11}});
  g.record[creep_slot::kC1 + creep_slot::kCurveOffset] =
      g.add_curve({{293.0, 6.5e7}, {793.0, 4e7}});
  init_mat_creep_cmat_point(g.record.data());
  for (size_t q = 0; q < g.points(); ++q) {
    g.hist(q)[h::kTemperature] = q < 8 ? kTref : kTref + 200.0;
    init_mat_creep_point(g.record.data(), &g.stress[6 * q], g.hist(q),
                         CpuCurves(g.idat.data(), g.val.data()));
  }
  return g;
}

constexpr int kCycles = 30;
constexpr double kStep = 3e-4;

class CreepDamageInstance : public HostDeviceTest, public ::testing::WithParamInterface<int32_t> {};

// The damage grows for its value only, under either failure mode: no
// point fails and no element erodes, on the CPU as on the device.
TEST_P(CreepDamageInstance, GivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  const int32_t model = GetParam();
  for (int32_t failure : {2, 1}) {
    for (const StrainPath& path : strain_paths(kStep)) {
      MatGroup cpu = creep_group(model, failure, 2), dev = creep_group(model, failure, 2);
      for (int k = 0; k < kCycles && !HasFailure(); ++k) {
        cpu.step(path.deps);
        dev.step(path.deps);
        cpu_cycle(cpu, CpuCreep{});
        device_cycle(dev, runMatCreep);
        expect_same_group(cpu, dev, path.name);
      }
      EXPECT_EQ(dev.status, std::vector<int32_t>(2, 0)) << path.name;
      if (model == 0 && std::string(path.name) != "hydrostatic") {
        EXPECT_GT(dev.hist(0)[h::kCreepStrain], 0.0) << path.name;
        EXPECT_GT(dev.hist(0)[h::kPlasticStrain], 0.0) << path.name;
      }
      const float damage = static_cast<float>(gpu_material::global::damage_for_output(
          model, dev.hist(3)[h::kDamage], dev.hist(3)[h::kDamage2]));
      const float plastic = static_cast<float>(dev.hist(3)[h::kPlasticStrain]);
      EXPECT_EQ(std::memcmp(&dev.damage_out[3], &damage, sizeof(float)), 0);
      EXPECT_EQ(dev.plastic_out[3], plastic);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Instances, CreepDamageInstance, ::testing::Range(0, 20));

// The device variant is the CPU arithmetic: the run gives the CPU stage's
// bits without the switch too.
TEST_F(HostDeviceTest, CreepDeviceRunIsTheCpuArithmetic) {
  use_cpu_arithmetic(false);
  MatGroup cpu = creep_group(2, 2), dev = creep_group(2, 2);
  const StrainPath path = strain_paths(kStep)[3];
  for (int k = 0; k < kCycles && !HasFailure(); ++k) {
    cpu.step(path.deps);
    dev.step(path.deps);
    cpu_cycle(cpu, CpuCreep{});
    device_cycle(dev, runMatCreep);
    expect_same_group(cpu, dev, "device");
  }
}

// Hydrostatic compression has no deviator, so no flow and no creep (the
// body's floor of 1e-20 Pa on the effective stress leaves a creep strain
// of that order): the
// mean stress is K(T) (eps_v - alpha (T - Tref)) with K of E(T), and the
// element's bulk stiffness word is that K.
TEST_F(HostDeviceTest, CreepHydrostaticPressureFollowsTheBulkModulusAtTemperature) {
  MatGroup g = creep_group(0, 1, 2);
  const double deps[6] = {-1e-4, -1e-4, -1e-4, 0, 0, 0};
  for (int k = 0; k < 10; ++k) {
    g.step(deps);
    device_cycle(g, runMatCreep);
  }
  const CpuCurves curves(g.idat.data(), g.val.data());
  for (size_t q : {size_t{0}, size_t{8}}) {
    const double t = g.hist(q)[h::kTemperature];
    const double k_mod = curves.value(1, t, nullptr) / (3.0 * (1.0 - 2.0 * kNu));
    const double* s = &g.stress[6 * q];
    const double eps_v = g.strain[6 * q] + g.strain[6 * q + 1] + g.strain[6 * q + 2];
    const double expected = k_mod * (eps_v - kAlpha * (t - g.hist(q)[h::kThermalReference]));
    EXPECT_NEAR((s[0] + s[1] + s[2]) / 3.0, expected, 1e-9 * std::fabs(expected)) << q;
    EXPECT_LT(g.hist(q)[h::kCreepStrain], 1e-25);
    EXPECT_EQ(g.hist(q)[h::kPlasticStrain], 0.0);
  }
  EXPECT_GT(g.stiffness[1], g.stiffness[6 + 1]);  // the cold element is the stiffer
}

// The temperatures of a thermal run: in `temperatures` before the run, read
// back after it.
std::vector<double> temperatures;
void run_with_temperatures(MatArray a, MatParam p, cudaStream_t stream) {
  DeviceArray<double> values(temperatures);
  a.temperature = values.get();
  p.thermal = 1;
  p.temperatureOnDevice = true;
  runMatCreep(a, p, stream);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  temperatures = values.read();
}

// In a thermal run the model starts from the device's temperatures (history
// slot 3) and hands its heated ones back; without the device array the
// history keeps its own.
TEST_F(HostDeviceTest, CreepTakesAndGivesBackTheDeviceTemperatures) {
  MatGroup g = creep_group();
  temperatures.assign(g.points(), 0.0);
  for (size_t q = 0; q < g.points(); ++q) temperatures[q] = 400.0 + q;
  const std::vector<double> start = temperatures;
  const double shear[6] = {0, 0, 0, 4e-3, 0, 0};
  g.step(shear);
  device_cycle(g, run_with_temperatures);
  for (size_t q = 0; q < g.points(); ++q) {
    EXPECT_EQ(temperatures[q], g.hist(q)[h::kTemperature]);
    EXPECT_GT(temperatures[q], start[q]);  // heating by creep and flow from the device's value
    EXPECT_LT(temperatures[q], start[q] + 10.0);
  }
}

// A damage number outside 0..19 launches no model kernel: stress and
// history stay as they were.
TEST_F(HostDeviceTest, CreepDamageNumberOutsideTheInstancesLaunchesNothing) {
  for (double model : {20.0, -1.0}) {
    MatGroup g = creep_group();
    g.record[mat_slot::kDamageModel] = model;
    g.step(strain_paths(kStep)[0].deps);
    const std::vector<double> stress = g.stress, history = g.history;
    const uint64_t launches = hostdev::last_launch().count;
    device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
      kernelMatCreep(deviceGroupArrays(a, p, false), matCreepParams(a.props, p.dt, 0),
                     deviceUpdateContext(a, p, 24, h::kCount), p.ngp, p.numPoints, stream);
    });
    EXPECT_EQ(hostdev::last_launch().count, launches) << model;
    EXPECT_EQ(g.stress, stress) << model;
    EXPECT_EQ(g.history, history) << model;
  }
}

// The record carries the curve slots as 0-based indices (-1: none) and the
// options rounded.
TEST(CreepRecord, CurvesAndOptionsOfTheRecord) {
  std::vector<double> props(mat_slot::kRecordWidth, 0.0);
  props[21] = 3.0;
  props[32] = 1.0;
  props[77] = 2.0;
  props[mat_slot::kDamageModel] = 6.6;
  props[mat_slot::kFailureMode] = 1.2;
  const MatCreepParams p = matCreepParams(props.data(), 1e-6, 2);
  EXPECT_EQ(p.curves[0], 2);
  EXPECT_EQ(p.curves[8], 0);
  for (int k = 1; k < 8; ++k) EXPECT_EQ(p.curves[k], -1) << k;
  EXPECT_EQ(p.expansionCurve, -1);
  EXPECT_EQ(p.heatCapacityCurve, 1);
  EXPECT_EQ(p.damageModel, 7);
  EXPECT_EQ(p.failureType, 1);
  double record[kCreepRecordWords];
  creepRecord(p, record);
  EXPECT_EQ(record[21], 3.0);
  EXPECT_EQ(record[22], 0.0);
  EXPECT_EQ(record[77], 2.0);
}

// The kernel runs one thread an element in blocks of 192, and its launch
// check names it and its source.
class CreepLaunch : public GpuLaunchFixture {};

TEST_F(CreepLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = creep_group(7, 1, 200);
  g.step(strain_paths(kStep)[0].deps);
  const double before = g.stress[6 * (8 * 199)];  // the last element's first point
  device_cycle(g, runMatCreep);
  EXPECT_NE(g.stress[6 * (8 * 199)], before);
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatCreep(deviceGroupArrays(a, p, false), matCreepParams(a.props, p.dt, 0),
                   deviceUpdateContext(a, p, 24, h::kCount), p.ngp, p.numPoints, stream);
  });
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 192u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 200 elements
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatCreep, 0, 0); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::creep::kernel in file "
                        "<cuda_src/kernel_mat_creep>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
