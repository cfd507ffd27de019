// The cable model on the host device: its kernel runs the CPU stage's element
// body over a group, so it gives the CPU stage's stresses, history, stiffness
// words, status and energies bit for bit along uniaxial, shear and
// hydrostatic paths and a turned increment, through fibre damage and
// failure; the failed points erode their element whatever the failure
// switch; and a stretched fibre carries the matrix stress plus
// Ef e + Ef2 e^2 of its logarithmic strain.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gpu/kernel_mat_cable.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "materials/models/mat_cable.h"

namespace {

constexpr double kG = 4e7, kK = 9e7;
constexpr double kEf = 1e9, kEf2 = 1e11, kE3 = 3e9;
constexpr double kSigmaMax = 2.6e7, kFailureStrain = 0.016;

// The CPU stage's cable point call.
struct CpuCable {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_cable_point(c.strain, c.umat, c.stress, *c.counter, c.history, c.record, c.acc[0],
                    c.acc[1]);
  }
};

// A started cable group: transition at 1 % strain (2e7 Pa), cap at 1.2 %,
// failure at 1.6 %; the failure switch as given (the cable ignores it).
MatGroup cable_group(int32_t elements = 2, double failure_switch = 0.0) {
  using namespace mat_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = 1100.0;
  r[kShearModulus] = kG;
  r[kBulkModulus] = kK;
  r[cable_slot::kFibreModulus] = kEf;
  r[cable_slot::kQuadratic] = kEf2;
  r[cable_slot::kTangent] = kE3;
  r[cable_slot::kFailureStrain] = kFailureStrain;
  r[cable_slot::kLargestStress] = kSigmaMax;
  r[kFailureMode] = failure_switch;
  init_mat_cable_cmat(r.data());
  MatGroup g(35, cable_hist::kCount, r, kHexl, elements);
  g.umat.assign(6 * g.points(), 0.0);
  for (size_t q = 0; q < g.points(); ++q)
    for (int i = 0; i < 3; ++i) g.umat[6 * q + i] = 1.0;
  for (int32_t e = 0; e < elements; ++e)
    init_mat_cable_point(g.record.data(), g.stiffness[6 * e], g.stiffness[6 * e + 1]);
  return g;
}

// The stretch tensor of each point follows its strain: U = I + eps (tensor
// shears), a small-strain stretch.
void follow_stretch(MatGroup& g) {
  for (size_t q = 0; q < g.points(); ++q) {
    for (int i = 0; i < 3; ++i) g.umat[6 * q + i] = 1.0 + g.strain[6 * q + i];
    for (int i = 3; i < 6; ++i) g.umat[6 * q + i] = 0.5 * g.strain[6 * q + i];
  }
}

constexpr int kCycles = 70;
constexpr double kStep = 3e-4;

TEST_F(HostDeviceTest, CableGivesTheCpuStageBitForBit) {
  for (const StrainPath& path : strain_paths(kStep)) {
    MatGroup cpu = cable_group(), dev = cable_group();
    for (int k = 0; k < kCycles && !HasFailure(); ++k) {
      for (MatGroup* g : {&cpu, &dev}) {
        g->step(path.deps);
        follow_stretch(*g);
      }
      cpu_cycle(cpu, CpuCable{});
      device_cycle(dev, runMatCable);
      expect_same_group(cpu, dev, path.name);
      for (size_t q = 0; q < dev.points(); ++q)
        ASSERT_EQ(dev.plastic_out[q], static_cast<float>(dev.hist(q)[cable_hist::kExcess]));
    }
    const std::string name = path.name;
    if (name == "hydrostatic") {
      // No fibre is stretched: no damage, the element's stiffness is G + Ef/2.
      EXPECT_EQ(dev.hist(0)[cable_hist::kDamage], 0.0);
      EXPECT_EQ(dev.stiffness[0], kG + kEf / 2.0);
      EXPECT_EQ(dev.status[0], 0);
    } else if (name == "uniaxial") {
      // The most stretched points of each element pass the failure strain
      // first and erode it; the others keep their damage below 1.
      EXPECT_EQ(dev.hist(7)[cable_hist::kDamage], 1.0);
      EXPECT_GT(dev.hist(0)[cable_hist::kDamage], 0.0);
      EXPECT_LT(dev.hist(0)[cable_hist::kDamage], 1.0);
      EXPECT_GT(dev.plastic_out[0], 0.0f);
      EXPECT_EQ(dev.status,
                (std::vector<int32_t>{kErosionMaterialFailure, kErosionMaterialFailure}));
    }
  }
}

// The cable erodes its element through the failed points with any failure
// switch: a quarter of the points past the failure strain erode it.
TEST_F(HostDeviceTest, CableFailedPointsErodeTheirElementWhateverTheSwitch) {
  for (double failure_switch : {0.0, -1.0, 1.0}) {
    MatGroup dev = cable_group(1, failure_switch);
    // Two of the eight points (a quarter) stretched past the failure strain,
    // the others below the cap.
    for (size_t q = 0; q < dev.points(); ++q) {
      const double e = q < 2 ? 0.02 : 0.005;
      dev.strain[6 * q] = dev.deps[6 * q] = e;
    }
    follow_stretch(dev);
    device_cycle(dev, runMatCable);
    EXPECT_EQ(dev.status[0], kErosionMaterialFailure) << failure_switch;
    EXPECT_EQ(dev.hist(0)[cable_hist::kDamage], 1.0);
    EXPECT_EQ(dev.hist(2)[cable_hist::kDamage], 0.0);
  }
  MatGroup one = cable_group(1);
  one.strain[0] = one.deps[0] = 0.02;  // one point of eight: the element stays
  follow_stretch(one);
  device_cycle(one, runMatCable);
  EXPECT_EQ(one.status[0], 0);
  EXPECT_EQ(one.hist(0)[cable_hist::kDamage], 1.0);
}

// Uniaxial stretch below the transition: the fibre adds Ef e + Ef2 e^2 of
// e = ln(lambda) along the stretch to the matrix stress; across it only the
// matrix; the element's shear stiffness is G + Ef/2 + Ef2 e.
TEST_F(HostDeviceTest, CableFibreStressOfAStretch) {
  const double strain = 0.005;
  MatGroup dev = cable_group(1);
  for (size_t q = 0; q < dev.points(); ++q) dev.strain[6 * q] = dev.deps[6 * q] = strain;
  follow_stretch(dev);
  device_cycle(dev, runMatCable);
  const double e = std::log(1.0 + strain);
  const double fibre = kEf * e + kEf2 * e * e;
  EXPECT_NEAR(dev.stress[0], (kK + 4.0 / 3.0 * kG) * strain + fibre, 1e-9 * fibre);
  EXPECT_NEAR(dev.stress[1], (kK - 2.0 / 3.0 * kG) * strain, 1e-6);
  EXPECT_NEAR(dev.stress[2], (kK - 2.0 / 3.0 * kG) * strain, 1e-6);
  EXPECT_NEAR(dev.stress[3], 0.0, 1e-6);
  EXPECT_NEAR(dev.stiffness[0], kG + kEf / 2.0 + kEf2 * e, 1e-6 * kG);
  EXPECT_NEAR(dev.stiffness[1], kK + kEf / 3.0 + kEf2 * e, 1e-6 * kK);
  EXPECT_EQ(dev.hist(0)[cable_hist::kDamage], 0.0);
}

// Past the cap strain the fibre stress is capped at sigma_max and damage
// grows as (e - eps_s) / (eps_f - eps_s).
TEST_F(HostDeviceTest, CableDamagePastTheCap) {
  const double strain = 0.0145;
  MatGroup dev = cable_group(1);
  for (size_t q = 0; q < dev.points(); ++q) dev.strain[6 * q] = dev.deps[6 * q] = strain;
  follow_stretch(dev);
  device_cycle(dev, runMatCable);
  const double e = std::log(1.0 + strain);
  const double eps_s = dev.record[cable_slot::kCapStrain];
  EXPECT_NEAR(eps_s, 0.012, 1e-12);
  EXPECT_NEAR(dev.hist(0)[cable_hist::kDamage], (e - eps_s) / (kFailureStrain - eps_s), 1e-12);
  EXPECT_NEAR(dev.hist(0)[cable_hist::kExcess], e - eps_s, 1e-15);
  EXPECT_NEAR(dev.stress[0], (kK + 4.0 / 3.0 * kG) * strain + kSigmaMax, 1e-9 * kSigmaMax);
  EXPECT_EQ(dev.status[0], 0);
}

// The kernel runs one thread an element in blocks of 128, and its launch
// check names it and its source.
class CableLaunch : public GpuLaunchFixture {};

TEST_F(CableLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = cable_group(300);
  g.step(strain_paths(kStep)[0].deps);
  follow_stretch(g);
  const double before = g.stress[6 * (8 * 299)];  // the last element's first point
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatCable(deviceGroupArrays(a, p, false), matCableParams(a.props, p.dt),
                   deviceUpdateContext(a, p, 35, cable_hist::kCount), p.ngp, p.numPoints, stream);
  });
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 128u);
  EXPECT_EQ(kernel.grid.x, 3u);  // 300 elements
  EXPECT_NE(g.stress[6 * (8 * 299)], before);
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatCable); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::cable::kernel in file "
                        "<cuda_src/kernel_mat_cable>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
