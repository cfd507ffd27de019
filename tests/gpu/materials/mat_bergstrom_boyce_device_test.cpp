// The BERGSTROM_BOYCE model (type 40) on the host device: its kernel runs
// the CPU stage's element body over a group, so with the CPU arithmetic it
// gives the CPU stage's stresses, history, stiffness words, status and
// energies bit for bit along uniaxial, shear and hydrostatic paths and a
// turned increment, loaded and unloaded, with either flow law of network B,
// the dashpot without it, the volume fraction and both failures; the device
// variant stops the flow search at 20 evaluations; a uniaxial stretch
// carries the eight-chain stress of network A.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gpu/materials/eight_chain.h"
#include "gpu/kernel_mat_bergstrom_boyce.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/models/mat_bergstrom_boyce.h"

namespace {

constexpr double kMu = 1e6, kLock = 3.0, kK = 5e7;

// The CPU stage's type-40 point call, with the variant's switch.
struct CpuBergstromBoyce {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  BbVariant variant{};
  void operator()(PointCall& c) const {
    mat_bergstrom_boyce_point(c.strain, c.deps, c.stress, c.fmat, c.history, c.record, *c.volume,
                              c.acc[3], *c.counter, c.dt, variant);
  }
};

// The second network of a group and its options.
enum class Network { kLaw1, kLaw2, kDashpot, kNone };
struct BblCase {
  const char* name;
  Network network = Network::kLaw2;
  double vf_max = 0.0;    // volume fraction reached (0: none)
  double lam_fail = 0.0;  // failure stretch of network A (0: none)
  double work = 0.0;      // critical work (0: none)
};

// A started type-40 group, eroding its element on failure.
MatGroup bbl_group(const BblCase& k, int32_t elements = 1) {
  using namespace mat_slot;
  namespace s = bbl_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = 1100.0;
  r[kBulkModulus] = kK;
  r[s::kYoung] = 3.0 * kMu;
  r[kShearModulus] = kMu;
  r[s::kMu] = kMu;
  r[s::kLock] = kLock;
  r[s::kA0] = 0.5;
  r[s::kA1] = 1.0;
  r[s::kVfMax] = k.vf_max;
  r[s::kRate0] = 1.0;
  r[s::kXi] = 0.05;
  r[s::kB] = -0.5;
  r[s::kTau0] = 1e4;
  r[s::kQ] = 5e3;
  r[s::kC] = 10.0;
  r[s::kDecay] = 1e-5;
  r[s::kWorkCritical] = k.work;
  r[s::kLamFail] = k.lam_fail;
  r[s::kErode] = 1.0;
  if (k.network != Network::kNone) r[s::kM] = 2.0;
  if (k.network == Network::kLaw1) r[s::kB0] = 1e3, r[s::kB1] = 1.0, r[s::kB2] = 0.5;
  if (k.network == Network::kLaw1 || k.network == Network::kLaw2) r[s::kMuB] = 2e6;
  bergstrom_boyce_material_constants(r.data());
  MatGroup g(40, bbl_hist::kCount, r, kHexl, elements);
  g.fmat.assign(9 * g.points(), 0.0);
  for (size_t q = 0; q < g.points(); ++q) {
    for (int i = 0; i < 3; ++i) g.fmat[9 * q + 4 * i] = 1.0;
    double* stiff = g.stiffness.data() + 6 * (q / g.nip);
    init_mat_bergstrom_boyce_point(g.record.data(), g.hist(q), stiff[0], stiff[1], stiff[3]);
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

TEST_F(HostDeviceTest, BergstromBoyceCpuArithmeticGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  const BblCase cases[] = {{"flow law 1", Network::kLaw1},
                           {"flow law 2"},
                           {"dashpot", Network::kDashpot},
                           {"volume fraction", Network::kLaw2, 0.3},
                           {"stretch failure", Network::kLaw2, 0.0, 1.000004},
                           {"work failure", Network::kDashpot, 0.0, 0.0, 5.0}};
  for (const BblCase& k : cases) {
    for (const StrainPath& path : strain_paths(kStep)) {
      SCOPED_TRACE(std::string(k.name) + ", " + path.name);
      MatGroup cpu = bbl_group(k, 2), dev = bbl_group(k, 2);
      for (int c = 0; c < kCycles && !HasFailure(); ++c) {
        std::vector<double> d(path.deps, path.deps + 6);
        if (c >= kUnload)
          for (double& v : d) v = -v;
        for (MatGroup* g : {&cpu, &dev}) {
          g->step(d.data());
          follow_deformation(*g);
        }
        cpu_cycle(cpu, CpuBergstromBoyce{});
        device_cycle(dev, runMatBergstromBoyce);
        expect_same_group(cpu, dev, path.name);
        for (size_t q = 0; q < dev.points(); ++q) {
          ASSERT_EQ(dev.plastic_out[q], static_cast<float>(dev.hist(q)[bbl_hist::kViscousStrain]));
          ASSERT_EQ(dev.damage_out[q], static_cast<float>(dev.hist(q)[bbl_hist::kDamage]));
        }
      }
      const std::string name = path.name;
      if (name != "hydrostatic")
        EXPECT_GT(dev.hist(0)[bbl_hist::kViscousStrain], 0.0) << "network B flows";
      if (k.vf_max > 0.0 && name != "hydrostatic")
        EXPECT_GT(dev.hist(0)[bbl_hist::kVolumeFraction], 0.0);
      if (k.network == Network::kDashpot)
        EXPECT_EQ(dev.stiffness[3], std::exp(-dev.dt / 1e-5)) << "relaxation factor";
      if (k.lam_fail > 0.0 && name == "uniaxial")
        EXPECT_EQ(dev.status,
                  (std::vector<int32_t>{kErosionMaterialFailure, kErosionMaterialFailure}));
      if (k.work > 0.0 && name == "uniaxial") EXPECT_GT(dev.hist(0)[bbl_hist::kDamage], 0.0);
    }
  }
}

// The device variant bounds the flow search at 20 evaluations: where the
// search needs more (a flow law steep in the rate, so that the secant
// points creep up on the root), the device gives the host body's bits with
// that bound and other stresses than the CPU arithmetic; a search that ends
// sooner is the same in both.
TEST_F(HostDeviceTest, BergstromBoyceDeviceVariantStopsTheSearchAtTwentyEvaluations) {
  use_cpu_arithmetic(false);
  for (double b2 : {2.0, 0.5}) {
    MatGroup host = bbl_group({"law 1", Network::kLaw1}),
             dev = bbl_group({"law 1", Network::kLaw1}), cpu = bbl_group({"law 1", Network::kLaw1});
    for (MatGroup* g : {&host, &dev, &cpu}) {
      g->record[bbl_slot::kB0] = 100.0;
      g->record[bbl_slot::kB2] = b2;
    }
    const double d[6] = {b2 > 1.0 ? 0.01 : kStep, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (int c = 0; c < 3 && !HasFailure(); ++c) {
      for (MatGroup* g : {&host, &dev, &cpu}) {
        g->step(d);
        follow_deformation(*g);
      }
      cpu_cycle(host, CpuBergstromBoyce{BbVariant{kBbDeviceSearchEvaluations}});
      cpu_cycle(cpu, CpuBergstromBoyce{});
      device_cycle(dev, runMatBergstromBoyce);
      expect_same_group(host, dev, "device variant");
      EXPECT_EQ(same_bits(cpu.stress, dev.stress), b2 < 1.0) << b2 << " " << c;
    }
  }
}

// A uniaxial stretch F = diag(l, 1, 1) without a second network carries the
// eight-chain stress of network A.
TEST_F(HostDeviceTest, BergstromBoyceUniaxialStretchCarriesTheEightChainStress) {
  use_cpu_arithmetic(false);
  for (double l : {1.2, 1.8, 2.6}) {
    MatGroup g = bbl_group({"network A", Network::kNone});
    for (size_t q = 0; q < g.points(); ++q) {
      g.strain[6 * q] = std::log(l);
      g.fmat[9 * q] = l;
    }
    device_cycle(g, runMatBergstromBoyce);
    expect_eight_chain_uniaxial(g, l, kMu, kLock, kK, bbl_hist::kChainStretch);
  }
}

// The record copies the card slots and rounds the option.
TEST(BergstromBoyceRecord, CopiesTheCardSlots) {
  MatGroup g = bbl_group({"flow law 1", Network::kLaw1});
  const MatBergstromBoyceParams p = matBergstromBoyceParams(g.record.data(), 2e-6, 3);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(p.cards[k], g.record[6 + k]) << k;
  EXPECT_EQ(p.beta0, g.record[bbl_slot::kBeta0]);
  EXPECT_EQ(p.w1, g.record[bbl_slot::kW1]);
  EXPECT_EQ(p.bulkModulus, kK);
  EXPECT_EQ(p.failureOption, 1);
  EXPECT_EQ(p.dt, 2e-6);
  EXPECT_EQ(p.moduleSwitch, 3);
  double record[kBergstromBoyceRecordWords];
  bergstromBoyceRecord(p, record);
  for (int s = 6; s < kBergstromBoyceRecordWords; ++s)
    if (s != mat_slot::kShearModulus) EXPECT_EQ(record[s], g.record[s]) << s;
  for (double option : {1.4, 0.6}) {
    g.record[mat_slot::kFailureMode] = option;
    EXPECT_EQ(matBergstromBoyceParams(g.record.data(), 1e-6, 0).failureOption, 1);
  }
}

// The kernel runs one thread an element preferring L1, its block by the
// group's size (the rule both Bergstrom-Boyce kernels share), and its launch
// check names it and its source.
class BergstromBoyceLaunch : public GpuLaunchFixture {};

// The grid limit the launches of a case see.
uint64_t launch_max_grid = 0;

TEST_F(BergstromBoyceLaunch, BlockFollowsTheGroupAndTheCheckNamesTheKernel) {
  struct Case {
    int32_t elements;
    uint64_t max_grid;
    uint32_t block, grid;
  };
  const Case cases[] = {{200, 2147483647, 64, 4}, {64, 1, 128, 1}, {300, 2, 256, 2}};
  for (const Case& k : cases) {
    MatGroup g = bbl_group({"flow law 2"}, k.elements);
    g.step(strain_paths(kStep)[1].deps);
    follow_deformation(g);
    launch_max_grid = k.max_grid;
    device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
      kernelMatBergstromBoyce(deviceGroupArrays(a, p, false),
                              matBergstromBoyceParams(a.props, p.dt, 0),
                              deviceUpdateContext(a, p, 40, bbl_hist::kCount), BbVariant{}, p.ngp,
                              launch_max_grid, p.numPoints, stream);
    });
    const hostdev::LaunchRecord kernel = hostdev::last_launch();
    EXPECT_EQ(kernel.block.x, k.block) << k.elements << " " << k.max_grid;
    EXPECT_EQ(kernel.grid.x, k.grid) << k.elements << " " << k.max_grid;
    EXPECT_EQ(hostdev::function_cache_config(kernel.kernel), cudaFuncCachePreferL1);
    EXPECT_NE(g.stress[6 * (8 * (k.elements - 1)) + 3], 0.0);  // the last element too
  }
  MatGroup g = bbl_group({"flow law 2"});
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatBergstromBoyce, 0, 0); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::bergstrom::kernel in file "
                        "<cuda_src/kernel_mat_bergstrom_boyce>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

TEST(BergstromBoyceRegistry, RunsOnTheDevice) {
  EXPECT_EQ(material.checkSupportedMaterialModel(40), 1);
  const MatProperties p = material.getProperties(40);
  EXPECT_FALSE(p.thermal);
  EXPECT_TRUE(p.variableStiffness);
  EXPECT_EQ(p.temperatureSlot, 0);
}

}  // namespace
