// The MM concrete model on the host device: its first kernel gives each
// point the bulk viscosity of its step and its second runs the CPU stage's
// element body over a group with the MM concrete point body, so with the
// CPU arithmetic the two give the CPU stage's stresses, history, stiffness
// words, status and energies bit for bit along uniaxial, shear and
// hydrostatic paths and a turned increment, without strength-increase
// curves, with the compression curve, viscosity and bulking, and with both
// curves and a strength scatter; the instance of the second kernel follows
// the two curve fields; both run in blocks of 128, each with its launch
// check.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_mm_concrete.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "materials/cards/material_derivations.h"
#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_mm_concrete.h"

namespace {

namespace h = mm_concrete_hist;

struct CpuMmConcrete {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_mm_concrete_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], c.acc[3], c.dt,
                          c.time, c.start_time, CpuCurves(c.lc_idat, c.lc_val));
  }
};

constexpr double kP0 = 40e6, kPL = 400e6, kEpsL = 0.05;

struct Card {
  const char* name;
  bool compression = false, tension = false;  // the strength-increase curves
  double viscosity = 0.0, bulking = 0.0, scatter = 0.0, gamma = 0.0, xi_y = 1.0;
};

// A started group of 40 MPa concrete (K_0 15 GPa to K_L 30 GPa, G 12 GPa)
// with its compaction curve (record 1) and, as the card asks, the
// compression (record 2) and tension (record 3) strength increases, the
// record derived as the card processing derives it; each point started with
// its own draw of the scatter.
MatGroup mm_group(const Card& k, int32_t elements = 2) {
  using namespace mm_concrete_slot;
  std::vector<double> r(mat_slot::kRecordWidth, 0.0);
  r[kDensity] = 2400.0;
  r[kModulusCard] = 30e9;
  r[kShearModulus] = 12e9;
  r[kBulk0] = 15e9, r[kBulkLocked] = 30e9;
  r[kTensile] = 3e6, r[kCompressive] = 40e6, r[kCapFactor] = 0.5, r[kShape] = 0.5;
  r[kLode] = k.gamma, r[kInitialYield] = k.xi_y, r[kResidualSlope] = 0.5;
  r[kHardenStrain] = 1e-3, r[kSoftenStrain] = 5e-3;
  r[kBulking] = k.bulking, r[kBulkingCap] = 0.01;
  r[kViscosity] = k.viscosity, r[kScatter] = k.scatter;
  MatGroup g(61, h::kCount, r, kHexl, elements);
  g.record[kCompactionCurve] = g.add_curve({{0.0, kP0}, {0.01, 100e6}, {kEpsL, kPL}, {1.0, kPL}});
  const int32_t compression = g.add_curve({{0.0, 0.0}, {1e4, 1e8}});
  const int32_t tension = g.add_curve({{0.0, 0.0}, {1e4, 2e7}});
  g.record[kRateCompression] = k.compression ? compression : 0;
  g.record[kRateTension] = k.tension ? tension : 0;
  EXPECT_EQ(derive_mm_concrete(g.record.data(), CompactionCurve{kP0, kPL, kEpsL}), 0);
  for (size_t q = 0; q < g.points(); ++q) {
    double damping = 0.0;
    init_mat_mm_concrete_point(g.record.data(), g.hist(q), 8.0 * g.volume[q],
                               0.05 + 0.06 * static_cast<double>(q), damping);
  }
  return g;
}

constexpr int kCycles = 30;
constexpr double kStep = 5e-4;

const Card kCards[] = {
    {"no strength-increase curves"},
    {"compression curve, viscosity, bulking", true, false, 1e3, 0.5},
    {"both curves, scatter, Lode factor, hardening", true, true, 0.0, 0.0, 0.1, 0.5, 0.6},
};

TEST_F(HostDeviceTest, MmConcreteGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  const gpu_material::global::HistoryLayout layout = gpu_material::global::history_layout(61);
  for (const Card& card : kCards) {
    for (const StrainPath& path : strain_paths(kStep)) {
      const std::string where = std::string(card.name) + ", " + path.name;
      MatGroup cpu = mm_group(card), dev = mm_group(card);
      double rate = 0.0;  // the largest plastic rate of the overstress search
      for (int k = 0; k < kCycles && !HasFailure(); ++k) {
        cpu.step(path.deps);
        dev.step(path.deps);
        cpu_cycle(cpu, CpuMmConcrete{});
        device_cycle(dev, runMatMMConcrete);
        expect_same_group(cpu, dev, where.c_str());
        rate = std::max(rate, dev.hist(0)[h::kRate]);
      }
      EXPECT_EQ(dev.plastic_out[3], static_cast<float>(dev.hist(3)[layout.plastic])) << where;
      EXPECT_EQ(dev.damage_out[3], static_cast<float>(dev.hist(3)[layout.split])) << where;
      EXPECT_GT(dev.stiffness[1], 0.0) << where;  // the bulk modulus
      const std::string name = path.name;
      if (name == "hydrostatic") {
        EXPECT_GT(dev.hist(0)[h::kCompaction], 0.0) << where;
        EXPECT_GT(dev.hist(0)[h::kBulkViscosity], 0.0) << where;
      } else {
        EXPECT_GT(dev.hist(0)[h::kPlasticStrain], 0.0) << where;
      }
      if (name == "uniaxial") EXPECT_GT(dev.hist(0)[h::kDamageTension], 0.0) << where;
      if (card.compression && name != "uniaxial" && name != "hydrostatic")
        EXPECT_GT(rate, 0.0) << where;  // the overstress search ran
    }
  }
}

// The device arithmetic is the CPU body's too (the model has no variant):
// the evaluated bulk viscosity is the body's own.
TEST_F(HostDeviceTest, MmConcreteDeviceArithmeticIsTheCpuBody) {
  use_cpu_arithmetic(false);
  for (const Card& card : kCards) {
    MatGroup cpu = mm_group(card), dev = mm_group(card);
    const StrainPath path = strain_paths(kStep)[3];
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      cpu.step(path.deps);
      dev.step(path.deps);
      cpu_cycle(cpu, CpuMmConcrete{});
      device_cycle(dev, runMatMMConcrete);
      expect_same_group(cpu, dev, card.name);
    }
  }
  const MatProperties m = getPropertiesMatMMConcrete();
  EXPECT_FALSE(m.thermal);
  EXPECT_TRUE(m.variableStiffness);
  EXPECT_EQ(m.temperatureSlot, 0);
}

// An element eroded by another code (status 3) beside an active one: the
// first kernel leaves its points alone and the element body treats it as the
// CPU stage does, the active element updated as there.
TEST_F(HostDeviceTest, MmConcreteErodedElementAsOnTheCpu) {
  use_cpu_arithmetic(true);
  MatGroup cpu = mm_group(kCards[1]), dev = mm_group(kCards[1]);
  cpu.status[1] = dev.status[1] = 3;
  const StrainPath path = strain_paths(kStep)[2];
  for (int k = 0; k < kCycles && !HasFailure(); ++k) {
    cpu.step(path.deps);
    dev.step(path.deps);
    cpu_cycle(cpu, CpuMmConcrete{});
    device_cycle(dev, runMatMMConcrete);
    expect_same_group(cpu, dev, "eroded element");
  }
  EXPECT_EQ(dev.status[1], 3);
  EXPECT_EQ(dev.hist(8)[h::kBulkViscosity], 0.0);
  EXPECT_GT(dev.hist(0)[h::kBulkViscosity], 0.0);
}

class MmConcreteLaunch : public GpuLaunchFixture {};

// The instance of the second kernel by the record's two curve fields: with
// either "cid_src" or "cid_srt" the one with the strength-increase curves,
// without both the one without them; the first kernel runs before it, both
// on 128-thread blocks.
TEST_F(MmConcreteLaunch, InstanceByItsCurveFields) {
  struct Case {
    bool compression, tension;
    int32_t instance;
  };
  const Case cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}, {true, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.compression) + std::to_string(c.tension));
    Card card{""};
    card.compression = c.compression, card.tension = c.tension;
    MatGroup g = mm_group(card, 200);
    const MatMMConcreteParams p = matMMConcreteParams(g.record.data(), g.dt, g.dt);
    EXPECT_EQ(mmConcreteRateCurves(p), c.instance == 1);
    EXPECT_EQ(p.compactionCurve, 0);
    EXPECT_EQ(p.rateCurves[0], c.compression ? 1 : -1);
    EXPECT_EQ(p.rateCurves[1], c.tension ? 2 : -1);
    g.step(strain_paths(kStep)[2].deps);
    const uint64_t launches = hostdev::last_launch().count;
    device_cycle(g, [](MatArray a, MatParam q, cudaStream_t stream) {
      kernelMatMMConcrete(deviceGroupArrays(a, q, false), a.strainRate,
                          matMMConcreteParams(a.props, q.dtPrev, q.dt),
                          deviceUpdateContext(a, q, 61, h::kCount), q.ngp, q.numPoints, stream);
    });
    const hostdev::LaunchRecord kernel = hostdev::last_launch();
    EXPECT_EQ(kernel.count, launches + 2);
    EXPECT_EQ(kernel.kernel, mmConcreteKernel(c.instance));
    EXPECT_NE(kernel.kernel, mmConcreteKernel(1 - c.instance));
    EXPECT_EQ(kernel.block.x, 128u);
    EXPECT_EQ(kernel.grid.x, 2u);  // 200 elements
    EXPECT_NE(g.stress[6 * (8 * 199)], 0.0);
  }
}

// Each kernel's launch check names it: a failed first launch names
// kernel_eval, a failed second one the main kernel.
TEST_F(MmConcreteLaunch, EachLaunchCheckNamesItsKernel) {
  const char* names[] = {"material::mm_concrete::kernel_eval", "material::mm_concrete::kernel"};
  for (int after = 0; after < 2; ++after) {
    MatGroup g = mm_group(kCards[0], 4);
    g.step(strain_paths(kStep)[1].deps);
    const std::string errors = stderr_of([&] {
      hostdev::fail_next_launch(cudaErrorLaunchOutOfResources, after);
      device_cycle(g, runMatMMConcrete);
    });
    EXPECT_NE(errors.find(std::string(" CUDA error [device 0]: ") + names[after] +
                          " in file <cuda_src/kernel_mat_mm_concrete>, line "),
              std::string::npos)
        << errors;
    EXPECT_TRUE(getPendingTermination());
    clear();
  }
}

}  // namespace
