// The concrete 2021 model on the host device: its kernel runs the CPU
// stage's element body over a group with the concrete 2021 point body, so
// with the CPU arithmetic it gives the CPU stage's stresses, history,
// stiffness words, status and energies bit for bit along uniaxial, shear and
// hydrostatic paths and a turned increment, for cards with viscous and rate
// terms, the power-law cap, associated flow, bulking and node splitting; the
// device variant reads "n", "split" and "associated flow" as the record's
// rounded integers; the kernel runs in blocks of 192 and its launch check
// names it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gpu/kernel_mat_concrete_2021.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/cards/material_derivations.h"
#include "materials/models/mat_concrete_2021.h"

namespace {

namespace h = concrete21_hist;
namespace s = concrete21_slot;

struct CpuConcrete2021 {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_concrete_2021_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], c.acc[3],
                            c.dt, c.time, c.start_time);
  }
};

struct Card {
  const char* name;
  double n = 0.0, bulking = 0.0, split = 0.0, associated = 0.0;
  double r = 2e5, s = 0.5, c_dev = 2e4, c_vol = 2e4, v = 0.5;
  int32_t failure = 0;
};

// A started group of 40 MPa concrete (K_0 14 GPa to K_L 25 GPa, G 12 GPa),
// the card derived as the card processing derives it; each point's length
// from its volume.
MatGroup concrete_group(const Card& k, int32_t elements = 2) {
  using namespace s;
  std::vector<double> r(mat_slot::kRecordWidth, 0.0);
  const double g = 12e9, k0 = 14e9;
  const double nu = (3.0 * k0 - 2.0 * g) / (6.0 * k0 + 2.0 * g);
  r[mat_slot::kDensity] = 2400.0;
  r[mat_slot::kYoungsModulus] = 2.0 * g * (1.0 + nu);
  r[mat_slot::kPoissonsRatio] = nu;
  r[mat_slot::kShearModulus] = g;
  r[mat_slot::kBulkModulus] = k0;
  r[kK0] = k0, r[kKL] = 25e9, r[kP0] = 40e6, r[kPL] = 400e6, r[kEpsL] = 0.05, r[kN] = k.n;
  r[kFt] = 3e6, r[kFc] = 40e6, r[kEccentricity] = 0.6, r[kBulking] = k.bulking;
  r[kRateR] = k.r, r[kRateS] = k.s, r[kCdev] = k.c_dev, r[kCvol] = k.c_vol;
  r[kViscousExponent] = k.v, r[kXiYm] = 0.8, r[kEpsUt] = 1e-4, r[kEpsUc] = 2e-3;
  r[kGt] = 100.0, r[kGc] = 1e4, r[kEpsFc] = 0.01, r[kSplit] = k.split;
  r[kAssociated] = k.associated;
  EXPECT_EQ(derive_concrete_2021(r.data(), 1.0), 0);
  r[mat_slot::kFailureMode] = k.failure;
  MatGroup grp(60, h::kCount, r, kHexl, elements);
  for (size_t q = 0; q < grp.points(); ++q) grp.hist(q)[h::kLength] = std::cbrt(grp.volume[q]);
  return grp;
}

constexpr int kCycles = 30;
constexpr double kStep = 5e-4;

const Card kCards[] = {
    {"viscous and rate terms"},
    {"power-law cap, associated flow, bulking, failure mode 1", 2.0, 0.5, 0.0, 1.0},
    {"node splitting, no rate terms", 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
};

TEST_F(HostDeviceTest, Concrete2021GivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  for (const Card& card : kCards) {
    for (const StrainPath& path : strain_paths(kStep)) {
      const std::string where = std::string(card.name) + ", " + path.name;
      MatGroup cpu = concrete_group(card), dev = concrete_group(card);
      for (int k = 0; k < kCycles && !HasFailure(); ++k) {
        cpu.step(path.deps);
        dev.step(path.deps);
        cpu_cycle(cpu, CpuConcrete2021{});
        device_cycle(dev, runMatConcrete2021);
        expect_same_group(cpu, dev, where.c_str());
      }
      const gpu_material::global::HistoryLayout layout = gpu_material::global::history_layout(60);
      EXPECT_EQ(dev.plastic_out[3], static_cast<float>(dev.hist(3)[layout.plastic])) << where;
      EXPECT_EQ(dev.damage_out[3], static_cast<float>(dev.hist(3)[layout.split])) << where;
      EXPECT_GT(dev.stiffness[1], 0.0) << where;  // the bulk modulus
      EXPECT_EQ(dev.stiffness[3], 0.0) << where;  // the relaxation factor
      const std::string name = path.name;
      if (name == "hydrostatic")
        EXPECT_GT(dev.hist(0)[h::kCompaction], 0.0) << where;
      else
        EXPECT_GT(dev.hist(0)[h::kPlasticStrain], 0.0) << where;
      if (name == "uniaxial") {
        EXPECT_GT(dev.hist(0)[h::kTensileDamage], 0.0) << where;
        EXPECT_EQ(dev.status[0], 0) << where;  // the routine fails no point
      }
    }
  }
}

// The device variant: a card's "n", "split" or "associated flow" that is no
// whole number is read as its rounded integer, so the device gives the bits
// of the CPU stage on the rounded card and not those of the card itself.
TEST_F(HostDeviceTest, Concrete2021DeviceReadsTheIntegerFieldsRounded) {
  use_cpu_arithmetic(false);
  struct Case {
    const char* name;
    Card card, rounded;
    int path;
  };
  const Case cases[] = {
      {"n 1.4", {"", 1.4}, {"", 1.0}, 2},
      {"split 0.4", {"", 0.0, 0.0, 0.4}, {"", 0.0, 0.0, 0.0}, 0},
      {"associated flow 1.3", {"", 0.0, 0.0, 0.0, 1.3}, {"", 0.0, 0.0, 0.0, 1.0}, 2},
  };
  for (const Case& c : cases) {
    const StrainPath path = strain_paths(kStep)[c.path];
    MatGroup card = concrete_group(c.card), rounded = concrete_group(c.rounded),
             dev = concrete_group(c.card);
    bool differs = false;
    for (int k = 0; k < 2 * kCycles && !HasFailure(); ++k) {
      for (MatGroup* g : {&card, &rounded, &dev}) g->step(path.deps);
      cpu_cycle(card, CpuConcrete2021{});
      cpu_cycle(rounded, CpuConcrete2021{});
      device_cycle(dev, runMatConcrete2021);
      expect_same_group(rounded, dev, c.name);
      differs = differs || !same_bits(card.stress, dev.stress);
    }
    EXPECT_TRUE(differs) << c.name;
  }
  const MatConcrete2021Params p =
      matConcrete2021Params(concrete_group(cases[0].card).record.data(), 1e-6);
  EXPECT_EQ(p.n, 1);
  EXPECT_EQ(p.nCard, 1.4);
}

// With failure mode 1 a point cracked through (tensile damage 1) fails no
// element: the routine counts no failed points, on the device as on the CPU.
TEST_F(HostDeviceTest, Concrete2021CrackedThroughErodesNothing) {
  use_cpu_arithmetic(true);
  Card card{"failure mode 1"};
  card.failure = 1;
  MatGroup cpu = concrete_group(card), dev = concrete_group(card);
  const StrainPath path = strain_paths(kStep)[0];
  for (int k = 0; k < 3 * kCycles && !HasFailure(); ++k) {
    cpu.step(path.deps);
    dev.step(path.deps);
    cpu_cycle(cpu, CpuConcrete2021{});
    device_cycle(dev, runMatConcrete2021);
    expect_same_group(cpu, dev, card.name);
  }
  for (size_t q = 0; q < dev.points(); ++q) EXPECT_EQ(dev.hist(q)[h::kTensileDamage], 1.0) << q;
  EXPECT_EQ(dev.status, std::vector<int32_t>(2, 0));
}

TEST(Concrete2021Properties, NoTemperatureAndVariableStiffness) {
  const MatProperties m = getPropertiesMatConcrete2021();
  EXPECT_FALSE(m.thermal);
  EXPECT_TRUE(m.variableStiffness);
  EXPECT_EQ(m.temperatureSlot, 0);
}

class Concrete2021Launch : public GpuLaunchFixture {};

TEST_F(Concrete2021Launch, BlocksOf192AndTheLaunchCheckNamesTheKernel) {
  MatGroup g = concrete_group(kCards[0], 200);
  g.step(strain_paths(kStep)[1].deps);
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatConcrete2021(deviceGroupArrays(a, p, false), matConcrete2021Params(a.props, p.dt),
                          deviceUpdateContext(a, p, 60, h::kCount), Concrete2021Variant{}, p.ngp,
                          p.numPoints, stream);
  });
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 192u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 200 elements
  EXPECT_NE(g.stress[6 * (8 * 199) + 3], 0.0);
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatConcrete2021); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::concrete_2021::kernel in file "
                        "<cuda_src/kernel_mat_concrete_2021>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
