// The 2017 and 2018 concretes on the host device: their kernels run the CPU
// stage's element body over a group with the one concrete point body, so
// they give the CPU stage's stresses, history, stiffness words, status and
// energies bit for bit along uniaxial, shear and hydrostatic paths and a
// turned increment, for each cap flow and (2018) tension mode; they have no
// device variant; small elastic states carry G gamma and K_0 mu; the 2018
// tension mode holds hydrostatic tension at the apex; the failure check runs
// only with a failure mode above 0 and finds no failed point; the kernels
// run in blocks of 192 and their launch checks name them.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/kernel_mat_concrete.h"
#include "gpu/kernel_mat_concrete_legacy.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/cards/material_derivations.h"
#include "materials/models/mat_concrete.h"

namespace {

namespace h = concrete_hist;
namespace s = concrete_slot;

constexpr double kShear = 12.5e9, kBulk0 = 16e9;

// The CPU stage's concrete point call of either card.
struct CpuConcrete {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  bool is_2018 = false;
  void operator()(PointCall& c) const {
    mat_concrete_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], c.acc[3], c.dt,
                       c.time, c.start_time, is_2018);
  }
};

// One card of the comparisons: the type, the cap flow switch and (2018) the
// tension mode.
struct ConcreteCard {
  const char* name;
  int32_t type;
  double flow;
  double tension;
};

const ConcreteCard kCards[] = {
    {"2017", 34, 0.0, 0.0},
    {"2017 associated flow", 34, 1.0, 0.0},
    {"2018", 51, 0.0, 0.0},
    {"2018 tension mode", 51, 0.0, 1.0},
    {"2018 associated flow, tension mode", 51, 1.0, 1.0},
};

// A started group of 40 MPa concrete: compaction from p_0 = 30 MPa to
// p_L = 500 MPa over eps_L = 0.05, rate overstress, bulk viscosity, a
// filtered viscous stress and dilatancy; the derived apex and slope from the
// card's start-up.
MatGroup concrete_group(const ConcreteCard& card, int32_t elements = 2, int32_t failure = 0) {
  std::vector<double> r(mat_slot::kRecordWidth, 0.0);
  r[s::kDensity] = 2300.0;
  r[s::kYoungsModulus] = 30e9;
  r[mat_slot::kPoissonsRatio] = 0.2;
  // K_0, K_L, p_0, p_L, eps_L, n, f_t, f_c
  const double cards[8] = {kBulk0, 30e9, 30e6, 500e6, 0.05, 2.0, 4e6, 40e6};
  for (int k = 0; k < 8; ++k) r[s::kBulk0 + k] = cards[k];
  r[s::kFailTension] = 2e-3;
  r[s::kFailCompression] = 0.02;
  r[s::kViscosity] = 100.0;
  r[s::kFilterTime] = 1e-5;
  r[s::kDilatancy] = 0.3;
  if (card.type == 34) {
    r[s::kRateShear] = 1e4;
    r[s::kRatePressure] = 1e4;
    r[s::kFlow2017] = card.flow;
    EXPECT_EQ(derive_concrete_2017(r.data()), 0);
  } else {
    r[s::kRateShear] = 5e6;
    r[s::kRatePressure] = 0.05;
    r[s::kFlow2018] = card.flow;
    r[s::kLodeReduction] = 0.1;
    r[s::kTensionMode] = card.tension;
    EXPECT_EQ(derive_concrete_2018(r.data()), 0);
  }
  r[s::kShearModulus] = kShear;
  r[mat_slot::kBulkModulus] = kBulk0;
  r[mat_slot::kFailureMode] = failure;
  MatGroup g(card.type, h::kCount, r, kHexl, elements);
  for (size_t q = 0; q < g.points(); ++q) {
    double damping = 0.0;
    init_mat_concrete_point(g.record.data(), g.hist(q), g.volume0[q], damping);
  }
  return g;
}

MatRun run_of(int32_t type) {
  return type == 34 ? runMatConcreteLegacy : runMatConcrete;
}

constexpr int kCycles = 30;
constexpr double kStep = 5e-4;

class ConcreteCardCase : public HostDeviceTest,
                         public ::testing::WithParamInterface<ConcreteCard> {};

TEST_P(ConcreteCardCase, GivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  const ConcreteCard card = GetParam();
  for (const StrainPath& path : strain_paths(kStep)) {
    MatGroup cpu = concrete_group(card), dev = concrete_group(card);
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      cpu.step(path.deps);
      dev.step(path.deps);
      cpu_cycle(cpu, CpuConcrete{card.type == 51});
      device_cycle(dev, run_of(card.type));
      expect_same_group(cpu, dev, path.name);
    }
    // The damage output is the split damage of slot 2, the plastic strain
    // that of slot 9.
    const float split = static_cast<float>(dev.hist(3)[h::kDamage1]);
    const float plastic = static_cast<float>(dev.hist(3)[h::kStrainLevel]);
    EXPECT_EQ(std::memcmp(&dev.damage_out[3], &split, sizeof(float)), 0) << path.name;
    EXPECT_EQ(std::memcmp(&dev.plastic_out[3], &plastic, sizeof(float)), 0) << path.name;
    EXPECT_GT(dev.hist(0)[h::kStrainLevel], 0.0) << path.name;
    EXPECT_GE(dev.stiffness[1], kBulk0) << path.name;  // the largest bulk modulus
    EXPECT_EQ(dev.stiffness[3], std::exp(-dev.dt / 1e-5)) << path.name;
    if (std::string(path.name) == "uniaxial") EXPECT_GT(split, 0.0f);
    if (std::string(path.name) == "hydrostatic") EXPECT_GT(dev.hist(0)[h::kCompaction], 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, ConcreteCardCase, ::testing::ValuesIn(kCards),
                         [](const ::testing::TestParamInfo<ConcreteCard>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != 0; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// The models have no device variant: without the switch the runs give the
// CPU stage's bits too, in the run's first cycle (no filter) as later.
TEST_F(HostDeviceTest, ConcreteDeviceRunIsTheCpuArithmetic) {
  use_cpu_arithmetic(false);
  for (const ConcreteCard& card : {kCards[0], kCards[3]}) {
    MatGroup cpu = concrete_group(card), dev = concrete_group(card);
    for (MatGroup* g : {&cpu, &dev}) g->time = g->start_time - g->dt;  // the first step at start
    const StrainPath path = strain_paths(kStep)[3];
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      cpu.step(path.deps);
      dev.step(path.deps);
      cpu_cycle(cpu, CpuConcrete{card.type == 51});
      device_cycle(dev, run_of(card.type));
      expect_same_group(cpu, dev, card.name);
      if (k == 0) EXPECT_EQ(dev.stiffness[3], 0.0) << card.name;  // no filter in the first cycle
    }
  }
}

// Small elastic states: a shear gamma carries G gamma; a hydrostatic
// compression mu held at rest (no bulk viscosity) the pressure K_0 mu.
TEST_F(HostDeviceTest, ConcreteSmallElasticStates) {
  for (const ConcreteCard& card : {kCards[0], kCards[2]}) {
    MatGroup g = concrete_group(card, 1);
    g.record[s::kViscosity] = 0.0;
    const double gamma = 1e-5, mu = 1e-5, rest[6] = {};
    const double shear[6] = {0, 0, 0, gamma, 0, 0};
    g.step(shear);
    device_cycle(g, run_of(card.type));
    EXPECT_NEAR(g.stress[3], kShear * gamma, 1e-9 * kShear * gamma) << card.name;
    EXPECT_NEAR(g.stress[0], 0.0, 1e-3) << card.name;
    MatGroup c = concrete_group(card, 1);
    c.record[s::kViscosity] = 0.0;
    const double squeeze[6] = {-mu / 3, -mu / 3, -mu / 3, 0, 0, 0};
    c.step(squeeze);
    device_cycle(c, run_of(card.type));
    c.step(rest);
    device_cycle(c, run_of(card.type));
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(c.stress[i], -kBulk0 * mu, 1e-9 * kBulk0 * mu) << card.name;
  }
}

// The 2018 tension mode: growing hydrostatic tension holds the pressure at
// the apex p_s (the tensile strength the card derives) while the tensile
// damage grows; once it is 1 the tension is gone.
TEST_F(HostDeviceTest, Concrete2018TensionModeHoldsTheApex) {
  MatGroup g = concrete_group(kCards[3], 1);
  g.record[s::kViscosity] = 0.0;
  const double apex = g.record[s::kApex];
  ASSERT_LT(apex, 0.0);
  const double pull[6] = {2e-5, 2e-5, 2e-5, 0, 0, 0};
  bool held = false;
  for (int k = 0; k < 400 && g.hist(0)[h::kDamage1] < 1.0; ++k) {
    g.step(pull);
    device_cycle(g, run_of(51));
    const double mean = (g.stress[0] + g.stress[1] + g.stress[2]) / 3.0;
    EXPECT_LE(mean, -apex * (1.0 + 1e-9) + 1e-6);
    held = held || (g.hist(0)[h::kDamage1] > 0.0 && std::fabs(mean + apex) < 1e-6 * -apex);
  }
  EXPECT_TRUE(held);
  EXPECT_EQ(g.hist(0)[h::kDamage1], 1.0);
  g.step(pull);
  device_cycle(g, run_of(51));
  EXPECT_LE((g.stress[0] + g.stress[1] + g.stress[2]) / 3.0, 1e-6);
}

TEST(ConcreteDeviceRecords, PropertiesAndKernelRecords) {
  for (MatProperties m : {getPropertiesMatConcreteLegacy(), getPropertiesMatConcrete()}) {
    EXPECT_FALSE(m.thermal);
    EXPECT_TRUE(m.variableStiffness);
    EXPECT_EQ(m.temperatureSlot, 0);
  }
  // The kernels' records give the point body the words it reads; the 2018
  // record carries no K_c (slot 22).
  MatGroup l = concrete_group(kCards[1], 1, 1);
  const MatConcreteLegacyParams lp = matConcreteLegacyParams(l.record.data(), 1e-6);
  EXPECT_EQ(lp.n, 2);
  EXPECT_EQ(lp.failureType, 1);
  EXPECT_EQ(lp.slope, 3.0 * (20e6 - 4e6) / 44e6);  // 3 (f_c / 2 - f_t) / (f_c + f_t)
  double record[kConcreteRecordWords];
  concreteLegacyRecord(lp, record);
  for (int k : {0, 6, 10, 11, 12, 21, 23, 30, 31, 42, 43}) EXPECT_EQ(record[k], l.record[k]) << k;
  MatGroup m = concrete_group(kCards[4], 1);
  m.record[22] = 5e9;
  const MatConcreteParams mp = matConcreteParams(m.record.data(), 1e-6);
  EXPECT_EQ(mp.associatedFlow, 1);
  EXPECT_EQ(mp.tensionMode, 1);
  EXPECT_EQ(mp.referenceRate, 1.0);  // 0 on the card stands for 1
  concreteRecord(mp, record);
  EXPECT_EQ(record[22], 0.0);
  for (int k : {0, 6, 11, 12, 21, 23, 24, 25, 26, 30, 31, 42, 43})
    EXPECT_EQ(record[k], m.record[k]) << k;
}

// What a run queues after its kernel: the plastic strain always, the split
// damage only when asked, the failure check only with a failure mode above
// 0, and that check finds no failed point (the concrete body marks none), so
// the elements stay active.
class ConcreteLaunch : public GpuLaunchFixture {};

TEST_F(ConcreteLaunch, OutputsAndFailureCheckByTheRunsWords) {
  struct Case {
    int32_t extract, failure;
    uint64_t launches;  // with the model kernel
  };
  const Case cases[] = {{0, 0, 2}, {1, 0, 3}, {0, 1, 3}, {1, 1, 4}};
  for (const ConcreteCard& card : {kCards[0], kCards[2]}) {
    const void* last_without_check = nullptr;
    for (const Case& c : cases) {
      MatGroup g = concrete_group(card, 4, c.failure);
      uint64_t launches = 0;
      for (int k = 0; k < kCycles; ++k) {
        g.step(strain_paths(kStep)[0].deps);
        const uint64_t before = hostdev::last_launch().count;
        device_cycle(g, run_of(card.type), 0, c.extract);
        launches = hostdev::last_launch().count - before;
      }
      EXPECT_EQ(launches, c.launches) << card.name << " " << c.extract << " " << c.failure;
      EXPECT_EQ(g.status, std::vector<int32_t>(4, 0)) << card.name;
      EXPECT_GT(g.hist(0)[h::kDamage1], 0.0) << card.name;  // softened in tension
      const bool damage_out = g.damage_out[0] != 0.0f;
      EXPECT_EQ(damage_out, c.extract != 0) << card.name;
      if (c.extract == 1 && c.failure == 0) last_without_check = hostdev::last_launch().kernel;
      if (c.extract == 1 && c.failure == 1)
        EXPECT_NE(hostdev::last_launch().kernel, last_without_check) << card.name;
    }
  }
}

// Each kernel runs one thread an element in blocks of 192, and its launch
// check names it and its source.
TEST_F(ConcreteLaunch, LaunchChecksNameTheKernels) {
  struct Site {
    const ConcreteCard& card;
    MatRun launcher;  // the model's launcher alone
    const char* text;
  };
  const Site sites[] = {
      {kCards[0],
       [](MatArray a, MatParam p, cudaStream_t stream) {
         kernelMatConcreteLegacy(
             deviceGroupArrays(a, p, false), matConcreteLegacyParams(a.props, p.dt),
             deviceUpdateContext(a, p, 34, h::kCount), p.ngp, p.numPoints, stream);
       },
       " CUDA error [device 0]: material::concrete_legacy::kernel in file "
       "<cuda_src/kernel_mat_concrete_legacy>, line "},
      {kCards[2],
       [](MatArray a, MatParam p, cudaStream_t stream) {
         kernelMatConcrete(deviceGroupArrays(a, p, false), matConcreteParams(a.props, p.dt),
                           deviceUpdateContext(a, p, 51, h::kCount), p.ngp, p.numPoints, stream);
       },
       " CUDA error [device 0]: material::concrete::kernel in file <cuda_src/kernel_mat_concrete>, "
       "line "},
  };
  for (const Site& site : sites) {
    MatGroup g = concrete_group(site.card, 200);
    g.step(strain_paths(kStep)[1].deps);
    const uint64_t before = hostdev::last_launch().count;
    device_cycle(g, site.launcher);
    EXPECT_EQ(hostdev::last_launch().count, before + 1);
    EXPECT_EQ(hostdev::last_launch().block.x, 192u);
    EXPECT_EQ(hostdev::last_launch().grid.x, 2u);  // 200 elements
    EXPECT_NE(g.stress[6 * (8 * 199) + 3], 0.0);
    hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
    const std::string errors = stderr_of([&] { device_cycle(g, run_of(site.card.type), 0, 0); });
    EXPECT_NE(errors.find(site.text), std::string::npos) << errors;
    EXPECT_TRUE(getPendingTermination());
    setPendingTermination(false);
  }
}

}  // namespace
