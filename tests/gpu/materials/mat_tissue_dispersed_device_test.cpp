// The dispersed-fibre tissue model on the host device: its kernel runs the
// CPU stage's element body over a group, so with the CPU arithmetic it gives
// the CPU stage's stresses, stiffness words, status and energies bit for bit
// along uniaxial, shear and hydrostatic paths and a turned increment, for
// both fibre laws, one and two families and both time-step options; a
// record with three families runs as one on the device; two families at no
// angle are reported through the pending stop without a launch and without
// ending the process; a uniaxial stretch carries the matrix and fibre
// stresses of the model's energy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gpu/kernel_mat_tissue_dispersed.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/models/mat_tissue_dispersed.h"

namespace {

constexpr double kMu = 5e4, kKappa = 2e6;

// The CPU stage's tissue point call (without the check the start-up makes).
struct CpuTissue {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_tissue_dispersed_point(c.stress, c.fmat, c.umat, c.history, c.record, c.acc[0], c.acc[1]);
  }
};

struct TissueCase {
  const char* name;
  int32_t law = 2;  // 1 helical, 2 exponential
  int32_t families = 1;
  double theta = 0.0;
  int32_t stiffness = 0;  // 1: time-step moduli from the fibre tangent
  double zeta = 0.3;
};

// A started tissue group: axes along x and y, fibres dispersed by zeta.
MatGroup tissue_group(const TissueCase& k, int32_t elements = 1) {
  namespace s = tissue_slot;
  std::vector<double> r(mat_slot::kRecordWidth, 0.0);
  r[mat_slot::kDensity] = 1000.0;
  r[s::kMu] = kMu;
  r[s::kZeta] = k.zeta;
  r[s::kInPlaneShare] = 0.6;
  r[s::kKappa] = kKappa;
  r[s::kLaw] = k.law;
  r[s::kA] = k.law == 1 ? 8.0 : 2e4;    // helical a, or k1
  r[s::kB] = k.law == 1 ? 0.12 : 20.0;  // helical b, or k2
  r[s::kFibreModulus] = k.law == 1 ? 5e6 : 0.0;
  r[s::kFamilies] = k.families;
  r[s::kTheta] = k.theta;
  r[s::kStiffness] = k.stiffness;
  MatGroup g(30, tissue_hist::kCount, r, kHexl, elements);
  g.umat.assign(6 * g.points(), 0.0);
  // The axes and weights do not depend on the families (start-up refuses
  // a record of two at no angle before it gets there).
  std::vector<double> one = r;
  one[s::kFamilies] = 1.0;
  for (size_t q = 0; q < g.points(); ++q) {
    for (int i = 0; i < 3; ++i) g.umat[6 * q + i] = 1.0;
    double* h = g.hist(q);
    h[tissue_hist::kAxisA] = 1.0;
    h[tissue_hist::kAxisB + 1] = 1.0;
    EXPECT_TRUE(init_mat_tissue_dispersed_point(h, one.data()));
  }
  return g;
}

// The stretch tensor of each point follows its strain: U = I + eps (tensor
// shears).
void follow_stretch(MatGroup& g) {
  for (size_t q = 0; q < g.points(); ++q) {
    for (int i = 0; i < 3; ++i) g.umat[6 * q + i] = 1.0 + g.strain[6 * q + i];
    for (int i = 3; i < 6; ++i) g.umat[6 * q + i] = 0.5 * g.strain[6 * q + i];
  }
}

constexpr int kCycles = 30;
constexpr double kStep = 3e-3;

TEST_F(HostDeviceTest, TissueCpuArithmeticGivesTheCpuStageBitForBit) {
  use_cpu_arithmetic(true);
  const TissueCase cases[] = {{"exponential"},
                              {"helical", 1},
                              {"two exponential families", 2, 2, 0.6},
                              {"two helical families", 1, 2, 0.6},
                              {"fibre tangent", 2, 2, 0.6, 1},
                              {"three families", 2, 3, 0.6}};
  for (const TissueCase& k : cases) {
    for (const StrainPath& path : strain_paths(kStep)) {
      SCOPED_TRACE(std::string(k.name) + ", " + path.name);
      MatGroup cpu = tissue_group(k, 2), dev = tissue_group(k, 2);
      const std::vector<double> history = dev.history;
      for (int c = 0; c < kCycles && !HasFailure(); ++c) {
        for (MatGroup* g : {&cpu, &dev}) {
          g->step(path.deps);
          follow_stretch(*g);
        }
        cpu_cycle(cpu, CpuTissue{});
        device_cycle(dev, runMatTissueDispersed);
        expect_same_group(cpu, dev, path.name);
      }
      EXPECT_EQ(dev.history, history) << "the history is read only";
      EXPECT_GT(dev.stiffness[0], 0.0);
      EXPECT_GE(dev.stiffness[1], kKappa);
    }
  }
}

// A record of three families runs as one family on the device (as any
// count other than 1 and 2 does), two on the CPU; the fibre law selects the
// instance.
TEST_F(HostDeviceTest, TissueThreeFamiliesRunAsOneOnTheDevice) {
  use_cpu_arithmetic(false);
  const TissueCase three{"three", 2, 3, 0.6}, one{"one", 2, 1, 0.6}, two{"two", 2, 2, 0.6};
  MatGroup dev = tissue_group(three), host_one = tissue_group(one), host_two = tissue_group(two);
  const StrainPath path = strain_paths(kStep)[3];
  for (int c = 0; c < 10 && !HasFailure(); ++c) {
    for (MatGroup* g : {&dev, &host_one, &host_two}) {
      g->step(path.deps);
      follow_stretch(*g);
    }
    device_cycle(dev, runMatTissueDispersed);
    cpu_cycle(host_one, CpuTissue{});
    cpu_cycle(host_two, CpuTissue{});
    expect_same_group(host_one, dev, "three families");
    EXPECT_FALSE(same_bits(host_two.stress, dev.stress));
  }
  struct Case {
    int32_t count;
    int32_t device, cpu;
  };
  for (const Case& k : {Case{1, 1, 1}, Case{2, 2, 2}, Case{3, 1, 2}, Case{0, 1, 1}, Case{-1, 1, 1},
                        Case{7, 1, 2}}) {
    EXPECT_EQ(tissueFamilies(k.count, false), k.device) << k.count;
    EXPECT_EQ(tissueFamilies(k.count, true), k.cpu) << k.count;
  }
}

// Uniaxial stretch F = U = diag(l, 1, 1), one family along x with no
// dispersion (zeta 0: H = a a): J = l, C = diag(l^2, 1, 1), I4 = J^-2/3 l^2;
// the exponential fibre factor psi = k1 (exp(k2 (I4 - 1) / 2) - 1) / sqrt(I4)
// adds J^-2/3 psi (H - l^2 / 3 C^-1) to the matrix's second Piola-Kirchhoff
// stress 2 mu J^-2/3 (I - I1 / 3 C^-1) + kappa (J^2 - 1) C^-1; the Cauchy
// stress is U S U / J.
TEST_F(HostDeviceTest, TissueUniaxialStretchCarriesMatrixAndFibreStress) {
  use_cpu_arithmetic(false);
  for (double k1 : {0.0, 2e4}) {
    for (double l : {1.05, 1.2}) {
      TissueCase k{"one family", 2, 1, 0.0, 0, 0.0};
      MatGroup g = tissue_group(k);
      g.record[tissue_slot::kA] = k1;
      for (size_t q = 0; q < g.points(); ++q) g.umat[6 * q] = l;
      device_cycle(g, runMatTissueDispersed);
      const double j = l, jh = 1.0 / std::cbrt(j * j), i1 = l * l + 2.0;
      const double i4 = jh * l * l, k2 = 20.0;
      const double psi = k1 * (std::exp(k2 * (i4 - 1.0) / 2.0) - 1.0) / std::sqrt(i4);
      const double vol = kKappa * (j * j - 1.0);
      const double sxx = 2.0 * kMu * jh * (1.0 - i1 / 3.0 / (l * l)) + vol / (l * l) +
                         jh * psi * (1.0 - 1.0 / 3.0);
      const double syy = 2.0 * kMu * jh * (1.0 - i1 / 3.0) + vol - jh * psi * l * l / 3.0;
      for (size_t q = 0; q < g.points(); ++q) {
        EXPECT_NEAR(g.stress[6 * q], l * l * sxx / j, 1e-9 * std::fabs(l * l * sxx / j)) << l;
        EXPECT_NEAR(g.stress[6 * q + 1], syy / j, 1e-9 * std::fabs(syy / j)) << l;
        EXPECT_NEAR(g.stress[6 * q + 2], syy / j, 1e-9 * std::fabs(syy / j)) << l;
        for (int i = 3; i < 6; ++i) EXPECT_EQ(g.stress[6 * q + i], 0.0);
      }
    }
  }
}

// Two families at no angle: start-up refuses the card; the launcher reports
// it through the pending stop (standard output and the GPU log), launches
// nothing and returns, so that no worker thread ends the process. With
// three families the device runs one, which needs no angle.
class TissueLaunch : public GpuLaunchFixture {};

TEST_F(TissueLaunch, TwoFamiliesAtNoAngleStopThroughThePendingError) {
  use_cpu_arithmetic(false);
  const std::string log = "gpu.info";  // in the process's own working folder
  std::remove(log.c_str());
  setGPUFilePath(log);
  MatGroup g = tissue_group({"two at no angle", 2, 2, 0.0});
  g.step(strain_paths(kStep)[0].deps);
  follow_stretch(g);
  const std::vector<double> stress = g.stress;
  const uint64_t launches = hostdev::last_launch().count;
  testing::internal::CaptureStdout();
  device_cycle(g, runMatTissueDispersed);
  device_cycle(g, runMatTissueDispersed);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, std::string(kTissueZeroSeparation) + "\n");  // reported once
  EXPECT_TRUE(getPendingTermination());
  EXPECT_EQ(hostdev::last_launch().count, launches);
  EXPECT_EQ(g.stress, stress);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("[ GPU ERROR ]\n\n" + std::string(kTissueZeroSeparation) + "\n"),
            std::string::npos)
      << text.str();

  setPendingTermination(false);
  MatGroup three = tissue_group({"three at no angle", 2, 3, 0.0});
  three.step(strain_paths(kStep)[0].deps);
  follow_stretch(three);
  testing::internal::CaptureStdout();
  device_cycle(three, runMatTissueDispersed);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(getPendingTermination());
  EXPECT_NE(three.stress[0], 0.0);
}

// The kernel runs one thread an element, 256 a block, waits for the device,
// and its launch check names it by "kernel_mat_tissue_disp".
TEST_F(TissueLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = tissue_group({"exponential"}, 300);
  g.step(strain_paths(kStep)[0].deps);
  follow_stretch(g);
  device_cycle(g, runMatTissueDispersed);
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 256u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 300 elements
  EXPECT_NE(g.stress[6 * (8 * 299)], 0.0);
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatTissueDispersed); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: kernel_mat_tissue_disp in file "
                        "<cuda_src/kernel_mat_tissue_dispersed>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

// A kernel that faults while it runs launches cleanly: the launcher's own
// wait for the device reports it, with the launcher's source. (The group's
// run by hand: the fixture's cycle would wait for the device itself.)
TEST_F(TissueLaunch, WaitForTheDeviceReportsAFaultingKernel) {
  MatGroup g = tissue_group({"exponential"});
  g.step(strain_paths(kStep)[0].deps);
  follow_stretch(g);
  hostdev::fail_next_launch(cudaErrorIllegalAddress);
  const std::string errors = stderr_of([&] {
    DeviceArray<double> stress(g.stress), strain(g.strain), deps(g.deps), volume(g.volume),
        volume0(g.volume0), history(g.history), size(g.size), stiffness(g.stiffness), umat(g.umat);
    DeviceArray<int32_t> status(g.status);
    MatArray a;
    a.props = g.record.data();
    a.elementStatus = status.get();
    a.strain = strain.get();
    a.strainIncrement = deps.get();
    a.stress = stress.get();
    a.volumeInitial = volume0.get();
    a.volume = volume.get();
    a.history = history.get();
    a.strainTotal = umat.get();
    a.elementSize = size.get();
    a.elementStiffness = stiffness.get();
    MatParam p;
    p.ngp = g.nip;
    p.numElements = 1;
    p.elementType = g.cls;
    p.numPoints = g.points();
    p.numPointsTotal = g.points();
    p.dt = g.dt;
    p.incrementLimit = 0.5;
    p.stressRange = 1e22;
    runMatTissueDispersed(a, p, nullptr);
  });
  EXPECT_NE(errors.find(" CUDA error in file [cuda_src/kernel_mat_tissue_dispersed], line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

// The record copies the card slots: the options rounded, the angle's sines
// and cosines, the fibre coefficients twice.
TEST(TissueRecord, CopiesTheCardSlots) {
  MatGroup g = tissue_group({"helical", 1, 2, 0.6, 1});
  g.record[tissue_slot::kFamilies] = 2.3;
  const MatTissueDispersedParams p = matTissueDispersedParams(g.record.data());
  EXPECT_EQ(p.shearModulus, kMu);
  EXPECT_EQ(p.zeta, 0.3);
  EXPECT_EQ(p.inPlaneShare, 0.6);
  EXPECT_EQ(p.kappa, kKappa);
  EXPECT_EQ(p.fibreModel, 1);
  EXPECT_EQ(p.a, 8.0);
  EXPECT_EQ(p.k1, 8.0);
  EXPECT_EQ(p.b, 0.12);
  EXPECT_EQ(p.k2, 0.12);
  EXPECT_EQ(p.fibreModulus, 5e6);
  EXPECT_EQ(p.fibreFamilies, 2);
  EXPECT_EQ(p.separationAngle, 0.6);
  EXPECT_EQ(p.sinTheta, std::sin(0.6));
  EXPECT_EQ(p.cosTheta, std::cos(0.6));
  EXPECT_EQ(p.sinMinusTheta, -std::sin(0.6));
  EXPECT_EQ(p.cosMinusTheta, std::cos(0.6));
  EXPECT_EQ(p.stiffnessOption, 1);
  EXPECT_EQ(p.texture, 0);
  for (double u : p.unused) EXPECT_EQ(u, 0.0);
}

TEST(TissueRegistry, RunsOnTheDevice) {
  EXPECT_EQ(material.checkSupportedMaterialModel(30), 1);
  const MatProperties p = material.getProperties(30);
  EXPECT_FALSE(p.thermal);
  EXPECT_TRUE(p.variableStiffness);
  EXPECT_EQ(p.temperatureSlot, 0);
}

}  // namespace
