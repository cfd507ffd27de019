// The multilayer orthotropic model on the host device: its two kernels share
// the stages of the CPU point body, the second running the CPU stage's
// element body, so with the CPU arithmetic they give the CPU stage's
// stresses, history, status and energies bit for bit along uniaxial, shear
// and hydrostatic paths and a turned increment, for every erode option; the
// device variant divides the viscous rate by the current step; the layer
// stress answers the stiffness of the card; the damage for the host is the
// failure index, extracted with damage model number 0; the kernels and the
// extraction run in order and their launch checks name them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gpu/kernel_mat_ml_orthotropic.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "materials/material_record.h"
#include "materials/models/mat_ml_orthotropic.h"

namespace {

namespace h = ml_hist;
namespace s = ml_slot;

constexpr double kPrevious = 0.5e-6;  // the step before, where a test sets one

// The CPU stage's multilayer point call; `variant` the device's switch.
// With `fixed_previous` the step before is kPrevious.
struct CpuMl {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  MlOrthotropicVariant variant{};
  bool fixed_previous = false;
  void operator()(PointCall& c) const {
    const double previous = fixed_previous ? kPrevious : c.previous_dt;
    mat_ml_orthotropic_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record,
                             ml_orthotropic_viscous_step(variant, previous, c.dt));
  }
};

// A started laminate group of carbon-epoxy layers with three fibre
// directions; each point's layer axes are turned about z by an angle of its
// own (the identity with `turned` false).
MatGroup ml_group(double erode = 1.0, double viscosity = 30.0, int32_t elements = 2,
                  bool turned = true) {
  using namespace mat_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = 1550.0;
  r[s::kE1] = 140e9, r[s::kE2] = 10e9, r[s::kE3] = 9e9;
  r[s::kG12] = 5e9, r[s::kG13] = 4.5e9, r[8] = 3.6e9;
  r[s::kPr12] = 0.3, r[s::kPr13] = 0.28, r[s::kPr23] = 0.4;
  r[s::kTensileStrain] = 2.5e-3, r[s::kCompressiveStrain] = -3e-3;
  r[s::kErode] = erode;
  r[s::kDirections] = 3;
  const double degree = 0.017453292519943295;
  r[s::kDirection] = 0.0, r[s::kDirection + 1] = 45.0 * degree, r[s::kDirection + 2] = 90 * degree;
  r[s::kViscosity] = viscosity;
  init_mat_ml_orthotropic_cmat_(r.data());
  MatGroup g(26, h::kCount, r, kHexl, elements);
  for (size_t q = 0; q < g.points(); ++q) {
    const double a = turned ? 0.2 + 0.1 * static_cast<double>(q) : 0.0;
    const double c = std::cos(a), sn = std::sin(a);
    const double axes[9] = {c, sn, 0.0, -sn, c, 0.0, 0.0, 0.0, 1.0};
    for (int k = 0; k < 9; ++k) g.hist(q)[h::kOrientation + k] = axes[k];
  }
  return g;
}

// One cycle of the CPU stage with the elements flagged in `restored` held
// (restored from a state in the run's first cycle).
template <class Point>
void cpu_cycle_held(MatGroup& g, const std::vector<int32_t>& restored, Point point) {
  rg(kTimeStep) = g.dt;
  const ElementUpdateContext c = g.context();
  GroupArrays a = g.arrays();
  a.restored = restored.data();
  for (int32_t e = 0; e < g.ne; ++e) {
    const ElementData d = group_element(a, e, c.nip, c.nsv);
    double* adds = g.adds.data() + static_cast<size_t>(e) * g.nip;
    for (int32_t p = 0; p < g.nip; ++p) adds[p] = 0.0;
    PointEnergyAdds sum{adds};
    int32_t checked = 0;
    const int32_t code = element_update_(c, d, *d.fail > 0 ? 1 : 0, sum, checked, point);
    if (checked != 0) {
      for (int k = 0; k < 6 * c.nip; ++k) d.stress[k] = 0.0;
      *d.fail = checked;
    } else if (code != 0) {
      *d.fail = code;
    }
  }
}

// The device's restored flags of the held cycle (device memory).
const int32_t* held_flags = nullptr;

constexpr int kCycles = 30;
constexpr double kStep = 1.5e-4;

// Every erode option (3 is outside the card's, left to the whole body) and
// with and without the viscous stress. Erode 1 counts failed points and
// erodes the element once a quarter failed.
TEST_F(HostDeviceTest, MlOrthotropicCpuArithmeticGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  for (double erode : {0.0, 1.0, 2.0, 3.0})
    for (double viscosity : {0.0, 30.0}) {
      for (const StrainPath& path : strain_paths(kStep)) {
        MatGroup cpu = ml_group(erode, viscosity), dev = ml_group(erode, viscosity);
        bool same = true;
        for (int k = 0; k < kCycles && same; ++k) {
          cpu.step(path.deps);
          dev.step(path.deps);
          cpu_cycle(cpu, CpuMl{});
          device_cycle(dev, runMatMLOrthotropic);
          expect_same_group(cpu, dev, path.name);
          same = same_bits(cpu.stress, dev.stress) && same_bits(cpu.history, dev.history);
        }
        // Every path fails some layer within the cycles; with erode 1 the
        // elements erode.
        double largest = 0.0;
        for (size_t q = 0; q < dev.points(); ++q)
          largest = std::max(largest, dev.hist(q)[h::kFailure]);
        EXPECT_EQ(largest, 1.0) << path.name << " erode " << erode;
        EXPECT_EQ(dev.status[0], erode == 1.0 ? 4 : 0) << path.name << " erode " << erode;
        // With erode 2 a failed layer keeps bearing its stiffness stress.
        if (erode == 2.0) EXPECT_GT(dev.hist(0)[h::kEnergy], 0.0) << path.name;
      }
    }
}

// The device variant divides the viscous rate by the current step instead of
// the mean of the step before and the current one: the same bits as the
// host body with it, and the CPU arithmetic's stress plus
// c deps (1 / dt - 1 / mean) on each component.
TEST_F(HostDeviceTest, MlOrthotropicDeviceVariantTakesTheViscousRateOverTheCurrentStep) {
  use_cpu_arithmetic(false);
  const MatRun run = [](MatArray a, MatParam p, cudaStream_t stream) {
    p.dtPrev = kPrevious;
    runMatMLOrthotropic(a, p, stream);
  };
  MatGroup host = ml_group(), dev = ml_group(), cpu = ml_group();
  const StrainPath path = strain_paths(kStep)[3];
  for (int k = 0; k < 3 && !HasFailure(); ++k) {
    for (MatGroup* g : {&host, &dev, &cpu}) g->step(path.deps);
    cpu_cycle(host, CpuMl{MlOrthotropicVariant{true}, true});
    cpu_cycle(cpu, CpuMl{MlOrthotropicVariant{}, true});
    device_cycle(dev, run);
    expect_same_group(host, dev, "device variant");
  }
  const double mean = 0.5 * (kPrevious + dev.dt);
  for (size_t q = 0; q < dev.points(); ++q)
    for (int i = 0; i < 6; ++i) {
      const double extra = 30.0 * dev.deps[6 * q + i] * (1.0 / dev.dt - 1.0 / mean);
      ASSERT_NEAR(dev.stress[6 * q + i], cpu.stress[6 * q + i] + extra,
                  1e-9 * std::fabs(cpu.stress[6 * q + i] + extra) + 1e-6)
          << q << " " << i;
    }
  EXPECT_FALSE(same_bits(cpu.stress, dev.stress));
}

// Layer axes the global ones, a small strain below the failure strains: the
// stress is the card's stiffness times the strain (tensor shears), plus the
// viscous stress; the energy density is 1/2 sigma : epsilon.
TEST_F(HostDeviceTest, MlOrthotropicLayerStressAnswersTheStiffness) {
  use_cpu_arithmetic(true);
  MatGroup g = ml_group(1.0, 0.0, 1, false);
  const double e[6] = {4e-4, -1e-4, 2e-4, 6e-4, -2e-4, 3e-4};  // engineering shears
  for (size_t q = 0; q < g.points(); ++q)
    for (int i = 0; i < 6; ++i) g.strain[6 * q + i] = e[i];
  device_cycle(g, runMatMLOrthotropic);
  const double* c = g.record.data() + s::kStiffness;  // C11, C22, C33, C12, C23, C13
  const double* sh = g.record.data() + s::kShear;
  const double expected[6] = {c[0] * e[0] + c[3] * e[1] + c[5] * e[2],
                              c[3] * e[0] + c[1] * e[1] + c[4] * e[2],
                              c[5] * e[0] + c[4] * e[1] + c[2] * e[2],
                              sh[0] * 0.5 * e[3],
                              sh[1] * 0.5 * e[4],
                              sh[2] * 0.5 * e[5]};
  double energy = 0.0;
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(g.stress[i], expected[i], 1e-9 * std::fabs(expected[i]) + 1e-3) << i;
    energy += 0.5 * expected[i] * (i < 3 ? e[i] : e[i]);
  }
  EXPECT_NEAR(g.hist(0)[h::kEnergy], energy, 1e-9 * energy);
  EXPECT_LT(g.hist(0)[h::kFailure], 1.0);
  EXPECT_GT(g.hist(0)[h::kFailure], 0.0);
}

// The damage for the host is the failure index whatever damage model the
// material names (the extraction takes number 0), and only when asked.
TEST_F(HostDeviceTest, MlOrthotropicDamageExtractionWithModelZero) {
  for (double model : {0.0, 2.0, 8.0}) {
    MatGroup g = ml_group();
    g.record[mat_slot::kDamageModel] = model;
    for (int k = 0; k < 12; ++k) {
      g.step(strain_paths(kStep)[0].deps);
      device_cycle(g, runMatMLOrthotropic);
    }
    for (size_t q = 0; q < g.points(); ++q)
      EXPECT_EQ(g.damage_out[q], static_cast<float>(g.hist(q)[h::kFailure])) << model << " " << q;
    EXPECT_GT(g.damage_out[0], 0.0f);
    g.damage_out.assign(g.points(), -1.0f);
    g.step(strain_paths(kStep)[0].deps);
    device_cycle(g, runMatMLOrthotropic, 0, 0);
    EXPECT_EQ(g.damage_out, std::vector<float>(g.points(), -1.0f)) << model;
  }
}

// A held element (restored from a state) keeps its stress and history
// through the update and gains the energy of its unchanged stress, but fails
// by the step's strain, as in the CPU stage; its neighbour is updated: the
// held element runs through the whole point body.
TEST_F(HostDeviceTest, MlOrthotropicHeldElementKeepsItsStressAndHistory) {
  use_cpu_arithmetic(true);
  MatGroup cpu = ml_group(1.0), dev = ml_group(1.0);
  const StrainPath path = strain_paths(kStep)[3];
  for (int k = 0; k < 5; ++k)
    for (MatGroup* g : {&cpu, &dev}) {
      g->step(path.deps);
      cpu_cycle(*g, CpuMl{});
    }
  // A fibre strain past failure: both elements fail, the held one too.
  for (MatGroup* g : {&cpu, &dev}) {
    g->step(path.deps);
    for (size_t q = 0; q < g->points(); ++q) g->strain[6 * q] += 5e-3;
  }
  const std::vector<int32_t> restored = {1, 0};
  DeviceArray<int32_t> flags(restored);
  held_flags = flags.get();
  const std::vector<double> stress = dev.stress, history = dev.history;
  cpu_cycle_held(cpu, restored, CpuMl{});
  device_cycle(dev, [](MatArray a, MatParam p, cudaStream_t stream) {
    a.restored = held_flags;
    runMatMLOrthotropic(a, p, stream);
  });
  held_flags = nullptr;
  expect_same_group(cpu, dev, "held");
  for (size_t q = 0; q < 8; ++q) {
    for (int k = 0; k < h::kCount; ++k) EXPECT_EQ(dev.hist(q)[k], history[h::kCount * q + k]) << q;
    for (int k = 0; k < 6; ++k) EXPECT_EQ(dev.stress[6 * q + k], stress[6 * q + k]) << q;
    EXPECT_NE(dev.adds[q], 0.0) << q;
  }
  EXPECT_NE(dev.stress[6 * 8], stress[6 * 8]);
  EXPECT_EQ(dev.status, (std::vector<int32_t>{4, 4}));
}

// The record: the failure strains, the options rounded, the directions, the
// viscosity and the stiffness slots.
TEST(MlOrthotropicRecord, SlotsOfTheRecord) {
  const MatGroup g = ml_group();
  std::vector<double> props = g.record;
  props[s::kErode] = 1.4;
  props[s::kDirections] = 2.6;
  const MatMLOrthotropicParams p = matMLOrthotropicParams(props.data(), 2e-6);
  EXPECT_EQ(p.erode, 1);
  EXPECT_EQ(p.directions, 3);
  EXPECT_EQ(p.dt, 2e-6);
  double record[kMLOrthotropicRecordWords];
  mlOrthotropicRecord(p, record);
  for (int k : {11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 30, 31, 32, 33, 34, 35, 36, 37, 38})
    EXPECT_EQ(record[k], props[k]) << k;
  EXPECT_EQ(record[s::kErode], 1.0);
  EXPECT_EQ(record[s::kDirections], 3.0);
}

// The launch-check names of a run's kernels in launch order, each with its
// source tag: the k-th launch made to fail names itself in the report.
std::vector<std::string> launched_kernels(const MatGroup& g, MatRun run, int32_t extract) {
  std::vector<std::string> names;
  const std::string lead = " CUDA error [device 0]: ";
  for (int k = 0; k < 8; ++k) {
    hostdev::reset_all(1);
    setPendingTermination(false);
    MatGroup copy = g;
    hostdev::fail_next_launch(cudaErrorLaunchOutOfResources, k);
    const std::string errors =
        GpuLaunchFixture::stderr_of([&] { device_cycle(copy, run, 0, extract); });
    const size_t at = errors.find(lead);
    if (at == std::string::npos) break;
    const size_t end = errors.find(">, line ", at);
    names.push_back(errors.substr(at + lead.size(), end - at - lead.size() + 1));
  }
  hostdev::reset_all(1);
  setPendingTermination(false);
  return names;
}

// The failure-index kernel, then the element body, both in blocks of 192
// (the second a thread an element), then, when the damage is asked for, its
// extraction with number 0.
class MlOrthotropicLaunch : public GpuLaunchFixture {};

TEST_F(MlOrthotropicLaunch, KernelsInOrderThenTheDamageExtraction) {
  const std::string file = " in file <cuda_src/kernel_mat_ml_orthotropic>";
  const std::vector<std::string> model = {
      "material::ml_orthotropic::kernel" + file,
      "material::ml_orthotropic::kernel_transform_stress" + file};
  std::vector<std::string> extracted = model;
  extracted.push_back("kernel_mat_extract_damage in file <cuda_src/kernel_mat_global>");
  MatGroup g = ml_group(1.0, 30.0, 200);
  g.step(strain_paths(kStep)[1].deps);
  EXPECT_EQ(launched_kernels(g, runMatMLOrthotropic, 0), model);
  EXPECT_EQ(launched_kernels(g, runMatMLOrthotropic, 1), extracted);
  const uint64_t launches = hostdev::last_launch().count;
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatMLOrthotropic(deviceGroupArrays(a, p, false), matMLOrthotropicParams(a.props, p.dt),
                           deviceUpdateContext(a, p, 26, h::kCount), MlOrthotropicVariant{}, p.ngp,
                           p.numPoints, stream);
  });
  const hostdev::LaunchRecord last = hostdev::last_launch();
  EXPECT_EQ(last.count - launches, 2u);
  EXPECT_EQ(last.block.x, 192u);
  EXPECT_EQ(last.grid.x, 2u);  // 200 elements
  EXPECT_FALSE(getPendingTermination());
}

}  // namespace
