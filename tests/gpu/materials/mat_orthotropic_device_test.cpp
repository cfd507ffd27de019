// The orthotropic model on the host device: its four kernels share the
// stages of the CPU point body, the last running the CPU stage's element
// body, so with either arithmetic (the model lists no device difference)
// they give the CPU stage's stresses, history, status and energies bit for
// bit along uniaxial, shear and hydrostatic paths and a turned increment,
// with and without the viscous stress and with fibre failure eroding the
// element; the stress answers the compliance of the card; points of eroded
// elements and of elements over the increment limit are left alone; the
// kernels run in order, the viscous one only when "c" is not 0, and their
// launch checks name them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gpu/kernel_mat_orthotropic.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "materials/material_record.h"
#include "materials/models/mat_orthotropic.h"

namespace {

namespace h = ortho_hist;
namespace s = ortho_slot;

constexpr double kE1 = 140e9, kE2 = 10e9, kG12 = 5e9, kNu12 = 0.3, kNu23 = 0.4;

// The CPU stage's orthotropic point call (as the routine table calls it).
struct CpuOrthotropic {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_orthotropic_point(c.strain, c.deps, c.stress, *c.fail, c.history, c.record, c.acc[3], c.dt);
  }
};

// A started orthotropic group of carbon-epoxy plies; each point's axes are
// turned about z by an angle of its own (the identity with `turned` false).
// `viscosity` is "c", `mode` the failure mode.
MatGroup ortho_group(double viscosity = 20.0, int32_t mode = 1, int32_t elements = 2,
                     bool turned = true) {
  using namespace mat_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = 1550.0;
  r[s::kE1] = kE1, r[s::kE2] = kE2, r[s::kG12] = kG12, r[s::kPr12] = kNu12, r[s::kPr23] = kNu23;
  r[s::kViscosity] = viscosity, r[s::kFilterTime] = 5e-6, r[s::kBeta] = 0.5;
  r[s::kXt] = 300e6, r[s::kXc] = 250e6, r[s::kYt] = 40e6, r[s::kYc] = 120e6, r[s::kS] = 60e6;
  r[s::kResidual] = 0.2;
  r[kFailureMode] = mode;
  init_mat_orthotropic_cmat_(r.data());
  MatGroup g(9, h::kCount, r, kHexl, elements);
  for (size_t q = 0; q < g.points(); ++q) {
    const double a = turned ? 0.3 + 0.15 * static_cast<double>(q) : 0.0;
    const double c = std::cos(a), sn = std::sin(a);
    const double axes[9] = {c, sn, 0.0, -sn, c, 0.0, 0.0, 0.0, 1.0};
    for (int k = 0; k < 9; ++k) g.hist(q)[h::kAxes + k] = axes[k];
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

constexpr int kCycles = 40;
constexpr double kStep = 1.5e-4;

void expect_cpu_bits(bool cpu_arithmetic) {
  use_cpu_arithmetic(cpu_arithmetic);
  for (double viscosity : {0.0, 20.0})
    for (int32_t mode : {1, 0}) {
      for (const StrainPath& path : strain_paths(kStep)) {
        MatGroup cpu = ortho_group(viscosity, mode), dev = ortho_group(viscosity, mode);
        for (int k = 0; k < kCycles && !::testing::Test::HasFailure(); ++k) {
          cpu.step(path.deps);
          dev.step(path.deps);
          cpu_cycle(cpu, CpuOrthotropic{});
          device_cycle(dev, runMatOrthotropic);
          expect_same_group(cpu, dev, path.name);
        }
        // Every path fails some mode within the cycles.
        double largest = 0.0;
        for (size_t q = 0; q < dev.points(); ++q)
          largest = std::max(largest, dev.hist(q)[h::kLargest]);
        EXPECT_EQ(largest, 1.0) << path.name;
        if (viscosity != 0.0 && std::string(path.name) != "hydrostatic")
          EXPECT_NE(dev.hist(0)[h::kRate + 3], 0.0) << path.name;
        // With failure mode 1 broken fibres erode the element.
        if (std::string(path.name) == "uniaxial") EXPECT_EQ(dev.status[0], mode == 1 ? 4 : 0);
      }
    }
}

TEST_F(HostDeviceTest, OrthotropicCpuArithmeticGivesTheCpuStageBitForBit) {
  expect_cpu_bits(true);
}

// No device difference is listed for the model: the device arithmetic gives
// the same bits.
TEST_F(HostDeviceTest, OrthotropicDeviceArithmeticGivesTheCpuStageBitForBit) {
  expect_cpu_bits(false);
}

// A uniaxial strain along the fibre (axes the global ones) and across it
// (axes turned by 90 degrees about z): the stress satisfies the card's
// compliance, S sigma = epsilon, with no lateral strain.
TEST_F(HostDeviceTest, OrthotropicStressAnswersTheCompliance) {
  for (bool turned : {false, true}) {
    MatGroup g = ortho_group(0.0, 1, 1, false);
    if (turned)
      for (size_t q = 0; q < g.points(); ++q) {
        const double axes[9] = {0.0, 1.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 1.0};
        for (int k = 0; k < 9; ++k) g.hist(q)[h::kAxes + k] = axes[k];
      }
    const double strain = 1e-4;
    for (size_t q = 0; q < g.points(); ++q) g.strain[6 * q + (turned ? 1 : 0)] = strain;
    device_cycle(g, runMatOrthotropic);
    // Stresses in the material axes: along a, then b and c.
    const double sa = g.stress[turned ? 1 : 0], sb = g.stress[turned ? 0 : 1], sc = g.stress[2];
    const double ea = sa / kE1 - kNu12 * (sb + sc) / kE1;
    const double eb = -kNu12 * sa / kE1 + sb / kE2 - kNu23 * sc / kE2;
    const double ec = -kNu12 * sa / kE1 - kNu23 * sb / kE2 + sc / kE2;
    EXPECT_NEAR(ea, strain, 1e-12 * strain) << turned;
    EXPECT_NEAR(eb, 0.0, 1e-12 * strain) << turned;
    EXPECT_NEAR(ec, 0.0, 1e-12 * strain) << turned;
    EXPECT_EQ(g.stress[3], 0.0);
    // Below every strength: the fibre tension index is (sigma_a / Xt)^2.
    const double x = sa / 300e6;
    EXPECT_NEAR(g.hist(0)[h::kFibreTension], x * x, 1e-15);
  }
}

// An element eroded before the step (status 3) and one whose increments are
// over the limit (code 8): both lose their stress, keep their history and
// add no energy, as in the CPU stage; the viscous and failure kernels leave
// their points alone.
TEST_F(HostDeviceTest, OrthotropicErodedAndOverLimitElementsKeepTheirHistory) {
  use_cpu_arithmetic(true);
  MatGroup cpu = ortho_group(20.0, 1, 3), dev = ortho_group(20.0, 1, 3);
  for (MatGroup* g : {&cpu, &dev}) {
    for (int k = 0; k < 3; ++k) g->step(strain_paths(kStep)[3].deps);
    cpu_cycle(*g, CpuOrthotropic{});
    g->status[1] = 3;
    g->step(strain_paths(kStep)[3].deps);
    for (int p = 0; p < g->nip; ++p) g->deps[6 * (2 * g->nip + p)] = 0.7;  // element 2
  }
  const std::vector<double> history = dev.history;
  cpu_cycle(cpu, CpuOrthotropic{});
  device_cycle(dev, runMatOrthotropic);
  expect_same_group(cpu, dev, "eroded");
  EXPECT_EQ(dev.status, (std::vector<int32_t>{0, 3, 8}));
  for (size_t q = 8; q < 24; ++q) {
    for (int k = 0; k < h::kCount; ++k)
      EXPECT_EQ(dev.hist(q)[k], history[h::kCount * q + k]) << q << " " << k;
    for (int k = 0; k < 6; ++k) EXPECT_EQ(dev.stress[6 * q + k], 0.0) << q;
    EXPECT_EQ(dev.adds[q], 0.0) << q;
  }
  EXPECT_NE(dev.hist(0)[h::kRate], history[h::kRate]);
}

// A held element (restored from a state) keeps its stress and history
// through the update and gains the energy of its unchanged stress, but fails
// by the step's strain, as in the CPU stage; its neighbour is updated: the
// held element runs through the whole point body.
TEST_F(HostDeviceTest, OrthotropicHeldElementKeepsItsStressAndHistory) {
  use_cpu_arithmetic(true);
  MatGroup cpu = ortho_group(20.0, 1), dev = ortho_group(20.0, 1);
  const StrainPath path = strain_paths(kStep)[3];
  for (int k = 0; k < 5; ++k)
    for (MatGroup* g : {&cpu, &dev}) {
      g->step(path.deps);
      cpu_cycle(*g, CpuOrthotropic{});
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
  cpu_cycle_held(cpu, restored, CpuOrthotropic{});
  device_cycle(dev, [](MatArray a, MatParam p, cudaStream_t stream) {
    a.restored = held_flags;
    runMatOrthotropic(a, p, stream);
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

// The record: the card's strengths and stiffness slots, the failure mode
// rounded, and the transverse isotropy C33 = C22, C13 = C12, 2 G13 = 2 G12.
TEST(OrthotropicRecord, SlotsOfTheRecord) {
  const MatGroup g = ortho_group();
  std::vector<double> props = g.record;
  props[mat_slot::kFailureMode] = 0.6;
  const MatOrthotropicParams p = matOrthotropicParams(props.data(), 2e-6);
  EXPECT_EQ(p.c, 20.0);
  EXPECT_EQ(p.cdec, 5e-6);
  EXPECT_EQ(p.s, 60e6);
  EXPECT_EQ(p.failure, 1);
  EXPECT_EQ(p.residual, 0.2);
  EXPECT_EQ(p.c11, props[s::kC11]);
  EXPECT_EQ(p.twoG23, props[s::kTwoG23]);
  EXPECT_EQ(p.c33, props[s::kC22]);
  EXPECT_EQ(p.c13, props[s::kC12]);
  EXPECT_EQ(p.twoG13, props[s::kTwoG12]);
  EXPECT_EQ(p.dt, 2e-6);
  double record[kOrthotropicRecordWords];
  orthotropicRecord(p, record);
  for (int k : {6, 7, 8, 9, 10, 11, 12, 13, 15, 23, 24, 25, 26, 27, 28})
    EXPECT_EQ(record[k], props[k]) << k;
  EXPECT_EQ(record[mat_slot::kFailureMode], 1.0);
}

// The launch-check names of a run's kernels in launch order, each with its
// source tag: the k-th launch made to fail names itself in the report.
std::vector<std::string> launched_kernels(const MatGroup& g, MatRun run) {
  std::vector<std::string> names;
  const std::string lead = " CUDA error [device 0]: ";
  for (int k = 0; k < 8; ++k) {
    hostdev::reset_all(1);
    setPendingTermination(false);
    MatGroup copy = g;
    hostdev::fail_next_launch(cudaErrorLaunchOutOfResources, k);
    const std::string errors = GpuLaunchFixture::stderr_of([&] { device_cycle(copy, run); });
    const size_t at = errors.find(lead);
    if (at == std::string::npos) break;
    const size_t end = errors.find(">, line ", at);
    names.push_back(errors.substr(at + lead.size(), end - at - lead.size() + 1));
  }
  hostdev::reset_all(1);
  setPendingTermination(false);
  return names;
}

// Three kernels for "c" = 0 and four otherwise (a NaN included), in the
// order strain-to-stress, viscous, failure, stress-to-global, all in blocks
// of 192; the last one a thread an element.
class OrthotropicLaunch : public GpuLaunchFixture {};

TEST_F(OrthotropicLaunch, ThreeKernelsForNoViscosityAndFourOtherwiseInOrder) {
  const std::string file = " in file <cuda_src/kernel_mat_orthotropic>";
  const std::vector<std::string> three = {"kernel_transform_strain_to_stress" + file,
                                          "kernel_mat_orthotropic" + file,
                                          "kernel_transform_stress_to_global" + file};
  const std::vector<std::string> four = {three[0], "kernel_add_viscous_stress" + file, three[1],
                                         three[2]};
  struct Case {
    double viscosity;
    const std::vector<std::string>& names;
  };
  const Case cases[] = {
      {0.0, three}, {20.0, four}, {-1e-3, four}, {std::numeric_limits<double>::quiet_NaN(), four}};
  for (const Case& c : cases) {
    MatGroup g = ortho_group(c.viscosity, 1, 200);
    g.step(strain_paths(kStep)[1].deps);
    // With damage output asked for, the damage extraction follows them.
    std::vector<std::string> with_damage = c.names;
    with_damage.push_back("kernel_mat_extract_damage in file <cuda_src/kernel_mat_global>");
    EXPECT_EQ(launched_kernels(g, runMatOrthotropic), with_damage) << c.viscosity;
    const uint64_t launches = hostdev::last_launch().count;
    device_cycle(g, runMatOrthotropic, 0, 0);
    const hostdev::LaunchRecord last = hostdev::last_launch();
    EXPECT_EQ(last.count - launches, c.names.size()) << c.viscosity;
    EXPECT_EQ(last.block.x, 192u);
    EXPECT_EQ(last.grid.x, 2u);  // 200 elements
  }
  EXPECT_FALSE(getPendingTermination());
}

}  // namespace
