// The BB model (the classic Bergstrom-Boyce model) on the host device: its
// kernel runs the CPU stage's element body over a group, so with the CPU
// arithmetic it gives the CPU stage's stresses, history, stiffness words,
// status and energies bit for bit along uniaxial, shear and hydrostatic
// paths and a turned increment, loaded and unloaded, with a yield curve,
// softening, both failures and an equation of state; the device variant
// stops the flow search at 20 evaluations; a uniaxial stretch carries the
// eight-chain stress of network A; the block follows the group's size.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gpu/materials/eight_chain.h"
#include "gpu/kernel_mat_bergstrom_boyce_classic.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/models/mat_bb.h"
#include "materials/models/mat_metal_cpu.h"

namespace {

constexpr double kMuA = 1e6, kLock = 3.0, kK = 5e7, kMuB = 2e6;

// The CPU stage's BB point call, with the variant's switch.
struct CpuBb {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  BbVariant variant{};
  void operator()(PointCall& c) const {
    mat_bb_point(c.strain, c.deps, c.stress, c.fmat, c.history, c.record, *c.volume, *c.counter,
                 c.dt, CpuCurves(c.lc_idat, c.lc_val), variant);
  }
};

// The options of a group on top of a viscous network B.
struct BbCase {
  const char* name;
  bool yield_curve = false;
  double r = 0.0;         // softening (0: none)
  double lam_fail = 0.0;  // failure stretch of network A (0: none)
  double work = 0.0;      // critical work of network B (0: none)
  double b2 = 0.5;        // rate exponent of the flow law
};

// A started BB group: network A, network B flowing from a yield stress of
// 1e4 Pa, eroding its element on failure.
MatGroup bb_group(const BbCase& k, int32_t elements = 1) {
  using namespace mat_slot;
  namespace s = bb_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = 1100.0;
  r[kYoungsModulus] = 3.0 * kMuA;
  r[kBulkModulus] = kK;
  r[s::kMuA] = kMuA;
  r[s::kLock] = kLock;
  r[s::kR] = k.r;
  r[s::kM] = 0.1;
  r[s::kQ] = 0.5;
  r[s::kMuB] = kMuB;
  r[s::kB0] = 1e3;
  r[s::kB1] = 1.0;
  r[s::kB2] = k.b2;
  r[s::kXi] = 0.05;
  r[s::kYield] = 1e4;
  r[s::kRate0] = 1.0;
  r[s::kWorkCritical] = k.work;
  r[s::kLamFail] = k.lam_fail;
  r[s::kErode] = 1.0;
  bb_material_constants(r.data());
  MatGroup g(63, bb_hist::kCount, r, kHexl, elements);
  if (k.yield_curve) g.record[s::kYieldCurve] = g.add_curve({{0.0, 1e4}, {0.01, 3e5}, {1.0, 4e5}});
  g.fmat.assign(9 * g.points(), 0.0);
  for (size_t q = 0; q < g.points(); ++q) {
    for (int i = 0; i < 3; ++i) g.fmat[9 * q + 4 * i] = 1.0;
    double shear = 0.0, bulk = 0.0;
    init_mat_bb_point(g.record.data(), g.hist(q), shear, bulk);
    g.stiffness[6 * (q / g.nip)] = shear;
    g.stiffness[6 * (q / g.nip) + 1] = bulk;
  }
  return g;
}

// The deformation gradient of each point follows its strain: F = I + eps
// (tensor shears, columns), and the volumes follow too.
void follow_deformation(MatGroup& g) {
  follow_strain(g);
  for (size_t q = 0; q < g.points(); ++q) {
    const double* e = g.strain.data() + 6 * q;
    double* f = g.fmat.data() + 9 * q;
    const double t[3][3] = {{e[0], 0.5 * e[3], 0.5 * e[5]},
                            {0.5 * e[3], e[1], 0.5 * e[4]},
                            {0.5 * e[5], 0.5 * e[4], e[2]}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) f[i + 3 * j] = (i == j ? 1.0 : 0.0) + t[i][j];
  }
}

constexpr int kCycles = 30;
constexpr int kUnload = 20;  // cycles of loading before the path turns back
constexpr double kStep = 3e-4;

// The increment of cycle k along a path: loading, then unloading.
std::vector<double> increment(const StrainPath& path, int k) {
  const double sign = k < kUnload ? 1.0 : -1.0;
  std::vector<double> d(6);
  for (int i = 0; i < 6; ++i) d[i] = sign * path.deps[i];
  return d;
}

TEST_F(HostDeviceTest, BbCpuArithmeticGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  const BbCase cases[] = {{"viscous"},
                          {"yield curve", true},
                          {"softening", false, 2.0},
                          {"stretch failure", false, 0.0, 1.000004},
                          {"work failure", false, 0.0, 0.0, 50.0}};
  for (const BbCase& k : cases) {
    for (const StrainPath& path : strain_paths(kStep)) {
      SCOPED_TRACE(std::string(k.name) + ", " + path.name);
      MatGroup cpu = bb_group(k, 2), dev = bb_group(k, 2);
      for (int c = 0; c < kCycles && !HasFailure(); ++c) {
        const std::vector<double> d = increment(path, c);
        for (MatGroup* g : {&cpu, &dev}) {
          g->step(d.data());
          follow_deformation(*g);
        }
        cpu_cycle(cpu, CpuBb{});
        device_cycle(dev, runMatBergstromBoyceClassic);
        expect_same_group(cpu, dev, path.name);
        for (size_t q = 0; q < dev.points(); ++q)
          ASSERT_EQ(dev.plastic_out[q], static_cast<float>(dev.hist(q)[bb_hist::kViscousStrain]));
      }
      const std::string name = path.name;
      if (name != "hydrostatic")
        EXPECT_GT(dev.hist(0)[bb_hist::kViscousStrain], 0.0) << "network B flows";
      if (k.r > 0.0 && name != "hydrostatic")
        EXPECT_GT(dev.hist(0)[bb_hist::kSoftening], 0.0) << "unloading softens";
      if (k.lam_fail > 0.0 && name == "uniaxial")
        EXPECT_EQ(dev.status,
                  (std::vector<int32_t>{kErosionMaterialFailure, kErosionMaterialFailure}));
      if (k.work > 0.0 && name == "uniaxial") EXPECT_GT(dev.hist(0)[bb_hist::kDamage], 0.0);
    }
  }
}

// The part's Mie-Grueneisen state after the routine, as the CPU stage
// applies it.
TEST_F(HostDeviceTest, BbEquationOfStateAfterTheRoutine) {
  expect_state_after_routine([] { return bb_group({"viscous"}); }, CpuBb{},
                             runMatBergstromBoyceClassic, 20, kStep);
}

// The device variant bounds the flow search at 20 evaluations: where the
// search needs more (a flow law steep in the rate, so that the secant
// points creep up on the root), the device gives the host body's bits with
// that bound and other stresses than the CPU arithmetic.
TEST_F(HostDeviceTest, BbDeviceVariantStopsTheSearchAtTwentyEvaluations) {
  use_cpu_arithmetic(false);
  BbCase k{"steep flow law"};
  k.b2 = 2.0;
  MatGroup host = bb_group(k), dev = bb_group(k), cpu = bb_group(k);
  for (MatGroup* g : {&host, &dev, &cpu}) {
    g->record[bb_slot::kB0] = 100.0;
    g->record[bb_slot::kYield] = 0.0;
  }
  const double d[6] = {0.01, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (int c = 0; c < 3 && !HasFailure(); ++c) {
    for (MatGroup* g : {&host, &dev, &cpu}) {
      g->step(d);
      follow_deformation(*g);
    }
    cpu_cycle(host, CpuBb{BbVariant{kBbDeviceSearchEvaluations}});
    cpu_cycle(cpu, CpuBb{});
    device_cycle(dev, runMatBergstromBoyceClassic);
    expect_same_group(host, dev, "device variant");
    EXPECT_FALSE(same_bits(cpu.stress, dev.stress)) << c;
  }
  // A search that ends within 20 evaluations is the same in both.
  MatGroup easy_dev = bb_group({"viscous"}), easy_cpu = bb_group({"viscous"});
  for (MatGroup* g : {&easy_dev, &easy_cpu}) {
    g->step(strain_paths(kStep)[0].deps);
    follow_deformation(*g);
  }
  cpu_cycle(easy_cpu, CpuBb{});
  device_cycle(easy_dev, runMatBergstromBoyceClassic);
  expect_same_group(easy_cpu, easy_dev, "short search");
}

// A uniaxial stretch F = diag(l, 1, 1) without network B (mu_B = 0) carries
// the eight-chain stress of network A.
TEST_F(HostDeviceTest, BbUniaxialStretchCarriesTheEightChainStress) {
  use_cpu_arithmetic(false);
  for (double l : {1.2, 1.8, 2.6}) {
    MatGroup g = bb_group({"viscous"});
    g.record[bb_slot::kMuB] = 0.0;
    for (size_t q = 0; q < g.points(); ++q) {
      g.strain[6 * q] = std::log(l);
      g.fmat[9 * q] = l;
    }
    device_cycle(g, runMatBergstromBoyceClassic);
    expect_eight_chain_uniaxial(g, l, kMuA, kLock, kK, bb_hist::kChainStretch);
  }
}

// The record copies the card slots: the curve 0-based, the option rounded.
TEST(BbRecord, CopiesTheCardSlots) {
  MatGroup g = bb_group({"yield curve", true});
  const MatBergstromBoyceClassicParams p = matBergstromBoyceClassicParams(g.record.data(), 2e-6, 3);
  EXPECT_EQ(p.networkA[0], kMuA);
  EXPECT_EQ(p.networkA[1], kLock);
  EXPECT_EQ(p.networkA[4], 0.5);
  EXPECT_EQ(p.networkB[0], kMuB);
  EXPECT_EQ(p.networkB[5], 1e4);
  EXPECT_EQ(p.networkB[6], 1.0);
  EXPECT_EQ(p.failure[2], 0.99);  // the cap start-up put in
  EXPECT_EQ(p.yieldCurve, 0);
  EXPECT_EQ(p.beta0, g.record[bb_slot::kBeta0]);
  EXPECT_EQ(p.w1, g.record[bb_slot::kW1]);
  EXPECT_EQ(p.bulkModulus, kK);
  EXPECT_EQ(p.failureOption, 1);
  EXPECT_EQ(p.dt, 2e-6);
  EXPECT_EQ(p.moduleSwitch, 3);
  EXPECT_EQ(p.density, 1100.0);
  EXPECT_EQ(p.youngModulus, 3.0 * kMuA);
  double record[kBergstromBoyceClassicRecordWords];
  bergstromBoyceClassicRecord(p, record);
  for (int s = 0; s < kBergstromBoyceClassicRecordWords; ++s)
    EXPECT_EQ(record[s], g.record[s]) << s;
  MatGroup number = bb_group({"yield number"});
  EXPECT_EQ(matBergstromBoyceClassicParams(number.record.data(), 1e-6, 0).yieldCurve, -1);
  for (double option : {1.4, 0.6}) {
    number.record[mat_slot::kFailureMode] = option;
    EXPECT_EQ(matBergstromBoyceClassicParams(number.record.data(), 1e-6, 0).failureOption, 1);
  }
}

// The kernel runs one thread an element preferring L1, 64 a block while 64
// blocks a grid line hold the group, 128 from there (a group of 64 M
// elements on a grid of M blocks), and its launch check names it and its
// source.
class BbLaunch : public GpuLaunchFixture {};

// The grid limit the launches of a case see.
uint64_t launch_max_grid = 0;

TEST_F(BbLaunch, BlockFollowsTheGroupAndTheCheckNamesTheKernel) {
  struct Case {
    int32_t elements;
    uint64_t max_grid;
    uint32_t block, grid;
  };
  const Case cases[] = {{200, 2147483647, 64, 4},
                        {64, 1, 128, 1},
                        {200, 2, 128, 2},
                        {63, 1, 64, 1},
                        {300, 2, 256, 2}};
  for (const Case& k : cases) {
    MatGroup g = bb_group({"viscous"}, k.elements);
    g.step(strain_paths(kStep)[1].deps);
    follow_deformation(g);
    launch_max_grid = k.max_grid;
    device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
      p.maxGridSize = launch_max_grid;
      runMatBergstromBoyceClassic(a, p, stream);
    });
    // The extraction kernels launch after the model's: take the model's own.
    device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
      kernelMatBergstromBoyceClassic(deviceGroupArrays(a, p, false),
                                     matBergstromBoyceClassicParams(a.props, p.dt, 0),
                                     deviceUpdateContext(a, p, 63, bb_hist::kCount), DeviceEos{},
                                     BbVariant{}, p.ngp, launch_max_grid, p.numPoints, stream);
    });
    const hostdev::LaunchRecord kernel = hostdev::last_launch();
    EXPECT_EQ(kernel.block.x, k.block) << k.elements << " " << k.max_grid;
    EXPECT_EQ(kernel.grid.x, k.grid) << k.elements << " " << k.max_grid;
    EXPECT_EQ(hostdev::function_cache_config(kernel.kernel), cudaFuncCachePreferL1);
    EXPECT_NE(g.stress[6 * (8 * (k.elements - 1)) + 3], 0.0);  // the last element too
  }
  EXPECT_EQ(bergstromBoyceBlock(64 * 5 - 1, 5), 64u);
  EXPECT_EQ(bergstromBoyceBlock(64 * 5, 5), 128u);
  EXPECT_EQ(bergstromBoyceBlock(128 * 5 - 1, 5), 128u);
  EXPECT_EQ(bergstromBoyceBlock(128 * 5, 5), 256u);
  MatGroup g = bb_group({"viscous"});
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatBergstromBoyceClassic, 0, 0); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::bergstrom_classic::kernel in file "
                        "<cuda_src/kernel_mat_bergstrom_boyce_classic>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

TEST(BbRegistry, RunsOnTheDevice) {
  EXPECT_EQ(material.checkSupportedMaterialModel(63), 1);
  const MatProperties p = material.getProperties(63);
  EXPECT_FALSE(p.thermal);
  EXPECT_TRUE(p.variableStiffness);
  EXPECT_EQ(p.temperatureSlot, 0);
}

}  // namespace
