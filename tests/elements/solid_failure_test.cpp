// Inverted and failed elements in the element stages, the CPU fallback of the
// GPU switch, and the energy updates of the material stage.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "solid_mesh.h"

namespace {

using namespace solid_test;

class SolidFailure : public SolidMesh {
 protected:
  // Turns the element inside out: the mirror image x -> -x.
  void invert() {
    move_nodes([](const Vec3& X) { return Vec3{-X[0], X[1], X[2]}; });
  }
};

// Every class erodes an inverted element exactly once per pass with the
// topology-changed word set; pril keeps it with tiny volumes instead.
TEST_F(SolidFailure, InvertedElementsEachClass) {
  for (int32_t cls = 1; cls <= 9; ++cls) box_element(cls, 0.5, {0.0, 2.0 * cls, 0.0});
  build();
  std::vector<std::vector<double>> volumes(10);
  for (int32_t cls = 1; cls <= 9; ++cls) {
    const SolidArrays a = solid_arrays_(cls);
    volumes[cls].assign(a.volume, a.volume + kClassPoints[cls]);
  }
  invert();
  ig(kErosionFlag) = 0;
  rg(kCurrentTime) = 1e-6;  // past the start time
  compute_dxi_dx_();
  EXPECT_EQ(ig(kErosionFlag), 1);
  for (int32_t cls = 1; cls <= 9; ++cls) {
    const SolidArrays a = solid_arrays_(cls);
    EXPECT_EQ(a.fail[0], cls == kPril ? 0 : 1) << "class " << cls;
    const int nq = kClassPoints[cls], ni = kSolidInverseEntries[cls];
    for (int q = 0; q < nq; ++q) {
      if (cls == kTetl) {
        // Nothing of the element is written.
        EXPECT_EQ(a.volume[q], volumes[cls][q]);
        continue;
      }
      if (cls == kHexc && q > 0) break;  // hexc stops at its first bad point
      for (int i = 0; i < ni; ++i) EXPECT_EQ(a.dxi_dx[ni * q + i], 0.0) << "class " << cls;
      if (cls == kTetc || cls == kPriq || cls == kPric) {
        EXPECT_EQ(a.volume[q], volumes[cls][q]) << "class " << cls;  // volume kept
      } else if (cls == kTetq) {
        EXPECT_GT(a.volume[q], 0.0);
      } else {
        EXPECT_DOUBLE_EQ(a.volume[q], 1e-12 * volumes[cls][q]) << "class " << cls;
      }
    }
  }
}

// A NaN determinant counts as inverted (tetl).
TEST_F(SolidFailure, NanDeterminantErodes) {
  box_element(kTetl, 1.0);
  build();
  coord()[3 * 3] = std::numeric_limits<double>::quiet_NaN();
  compute_dxi_dx_();
  EXPECT_EQ(solid_arrays_(kTetl).fail[0], 1);
}

// tetq with one collapsed point: eroded once; the point keeps 0.001 times its
// previous volume and the four volumes are rescaled so that they add up to
// the signed total of the computed ones.
TEST_F(SolidFailure, TetqCollapsedPointKeepsAShare) {
  box_element(kTetq, 1.0);
  build();
  SolidArrays a = solid_arrays_(kTetq);
  const double previous = a.volume[3];
  const int64_t n = a.node[9] - 1;  // edge node of 1-4, pulled across
  coord()[3 * n] = 0.3;
  coord()[3 * n + 1] = 0.3;
  compute_dxi_dx_();
  a = solid_arrays_(kTetq);
  EXPECT_EQ(a.fail[0], 1);
  double stored = 0.0;
  for (int q = 0; q < 4; ++q) {
    EXPECT_GT(a.volume[q], 0.0);
    stored += a.volume[q];
  }
  const double threshold = 0.001 * previous;
  const double scale = a.volume[3] / threshold;
  EXPECT_LT(scale, 1.0);
  // Computed volumes: the three valid ones unscaled; the fourth from the total.
  const double valid = stored / scale - threshold;
  EXPECT_LT(stored - valid, 0.0);
  for (int q = 0; q < 3; ++q) EXPECT_GT(a.volume[q] / scale, threshold);
}

// An inverted hexc element is not eroded at the start time, but later.
TEST_F(SolidFailure, HexcSparedAtStartTime) {
  box_element(kHexc, 1.0);
  build();
  invert();
  compute_dxi_dx_();
  EXPECT_EQ(solid_arrays_(kHexc).fail[0], 0);
  rg(kCurrentTime) = 1e-6;
  compute_dxi_dx_();
  EXPECT_EQ(solid_arrays_(kHexc).fail[0], 1);
}

// Failed elements (any non-zero flag, such as 7 after a NaN stress) add no
// forces in any class, tetl and pril included; rigid elements add none in
// tetl, hexl, hexq, hexc and do in the other classes.
TEST_F(SolidFailure, FailedAndRigidElementsAddNoForces) {
  for (int32_t cls = 1; cls <= 9; ++cls) box_element(cls, 0.5, {0.0, 2.0 * cls, 0.0});
  build();
  compute_dxi_dx_();
  compute_strain_();
  set_stress({1e6, 2e6, 0, 0, 0, 0});
  for (int32_t cls = 1; cls <= 9; ++cls) solid_arrays_(cls).fail[0] = 7;
  compute_internal_forces_();
  for (int64_t i = 0; i < 3 * node_count(); ++i) EXPECT_EQ(force()[i], 0.0);
  for (int32_t cls = 1; cls <= 9; ++cls) {
    solid_arrays_(cls).fail[0] = 0;
    const_cast<int32_t*>(solid_arrays_(cls).pid)[0] = 2;  // rigid material
  }
  compute_internal_forces_();
  for (int32_t cls = 1; cls <= 9; ++cls) {
    const SolidArrays a = solid_arrays_(cls);
    double sum = 0.0;
    for (int k = 0; k < kClassNodes[cls]; ++k) sum += std::abs(force()[3 * (a.node[k] - 1)]);
    const bool skipped = cls == kTetl || is_hexahedron(cls);
    if (skipped) {
      EXPECT_EQ(sum, 0.0) << "class " << cls;
    } else {
      EXPECT_GT(sum, 0.0) << "class " << cls;
    }
  }
}

// A failed element's strain is left alone in every class (hexc zeroes its
// increments).
TEST_F(SolidFailure, FailedElementsKeepTheirStrain) {
  for (int32_t cls = 1; cls <= 9; ++cls) box_element(cls, 0.5, {0.0, 2.0 * cls, 0.0});
  build();
  for (int32_t cls = 1; cls <= 9; ++cls) solid_arrays_(cls).fail[0] = 7;
  move_nodes([](const Vec3& X) { return Vec3{1.1 * X[0], X[1], X[2]}; });
  for (int32_t cls = 1; cls <= 9; ++cls) {
    const SolidArrays a = solid_arrays_(cls);
    for (int i = 0; i < 6 * kClassPoints[cls]; ++i) a.deps[i] = 0.25;
  }
  compute_dxi_dx_();
  compute_strain_();
  for (int32_t cls = 1; cls <= 9; ++cls) {
    const SolidArrays a = solid_arrays_(cls);
    for (int i = 0; i < 6 * kClassPoints[cls]; ++i) {
      EXPECT_EQ(a.strain[i], 0.0) << "class " << cls;
      EXPECT_EQ(a.deps[i], cls == kHexc ? 0.0 : 0.25) << "class " << cls;
    }
  }
}

// With the GPU switch set but no GPU element module the CPU path runs.
TEST_F(SolidFailure, GpuSwitchWithoutModuleRunsOnTheCpu) {
  box_element(kHexl, 1.0);
  build();
  ig(kGpuElementProcessing) = 1;
  move_nodes([](const Vec3& X) { return Vec3{1.01 * X[0], X[1], X[2]}; });
  compute_dxi_dx_();
  compute_strain_();
  EXPECT_GT(solid_arrays_(kHexl).strain[0], 0.009);
  set_stress({1.0, 0, 0, 0, 0, 0});
  compute_internal_forces_();
  double sum = 0.0;
  for (int64_t i = 0; i < 3 * node_count(); ++i) sum += std::abs(force()[i]);
  EXPECT_GT(sum, 1.0);
}

// ---- Energies -----------------------------------------------------------------------

TEST(SolidEnergy, TrapezoidalInternalEnergy) {
  const double old_stress[6] = {1e6, -2e6, 3e5, 4e5, -1e5, 2e5};
  const double new_stress[6] = {2e6, -1e6, 5e5, 3e5, 1e5, 1e5};
  const double deps[6] = {1e-4, 2e-4, -3e-5, 5e-5, 1e-5, -2e-5};
  const double volume = 2.5e-3;
  float eint = 10.0f;
  double part = 1.0;
  update_internal_energy_(old_stress, deps, &volume, &eint, part, 1);
  update_internal_energy_(new_stress, deps, &volume, &eint, part, 1);
  double expected = 0.0;
  for (int i = 0; i < 6; ++i) expected += 0.5 * (old_stress[i] + new_stress[i]) * deps[i] * volume;
  EXPECT_NEAR(part - 1.0, expected, 1e-12 * std::abs(expected));
  EXPECT_NEAR(eint, 10.0 + expected, 1e-5);
}

// A point with a non-finite component anywhere adds nothing.
TEST(SolidEnergy, NonFinitePointsArePassedOver) {
  for (int bad = 0; bad < 12; ++bad) {
    double stress[12] = {1, 2, 3, 4, 5, 6, 1, 1, 1, 1, 1, 1};
    double deps[12] = {1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
    const double volume[2] = {1.0, 2.0};
    float eint[2] = {0.0f, 0.0f};
    double part = 0.0;
    (bad % 2 == 0 ? stress : deps)[bad / 2] = std::numeric_limits<double>::quiet_NaN();
    update_internal_energy_(stress, deps, volume, eint, part, 2);
    EXPECT_EQ(eint[0], 0.0f);
    EXPECT_DOUBLE_EQ(part, 0.5 * 1.0 * 2.0);  // the second point only
    EXPECT_FALSE(std::isnan(part));
  }
}

// Many points (several summing blocks): the part energy is the same to the
// bit at any thread count, and each point gets its own share.
TEST(SolidEnergy, PartEnergyOfManyPointsIsThreadCountInvariant) {
  constexpr int32_t n = 20000;
  std::vector<double> stress(6 * n), deps(6 * n), volume(n);
  for (int32_t k = 0; k < n; ++k) {
    for (int i = 0; i < 6; ++i) {
      stress[6 * k + i] = 1e6 * std::sin(0.37 * k + i);
      deps[6 * k + i] = 1e-4 * std::cos(0.11 * k - i);
    }
    volume[k] = 1e-9 * (1.0 + 0.5 * std::sin(0.05 * k));
  }
  const int threads = omp_get_max_threads();
  double parts[2];
  std::vector<float> eint[2];
  for (int run = 0; run < 2; ++run) {
    omp_set_num_threads(run == 0 ? 1 : std::max(4, threads));
    eint[run].assign(n, 0.0f);
    parts[run] = 0.0;
    update_internal_energy_(stress.data(), deps.data(), volume.data(), eint[run].data(), parts[run],
                            n);
  }
  omp_set_num_threads(threads);
  EXPECT_EQ(parts[0], parts[1]);
  EXPECT_EQ(eint[0], eint[1]);
  double expected = 0.0, magnitude = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    double power = 0.0;
    for (int i = 0; i < 6; ++i) power += stress[6 * k + i] * deps[6 * k + i];
    expected += 0.5 * power * volume[k];
    magnitude += std::abs(0.5 * power * volume[k]);
  }
  EXPECT_NEAR(parts[0], expected, 1e-12 * magnitude);
}

TEST_F(SolidMesh, EosEnergyOnlyWithAnEquationOfState) {
  const double deps[12] = {1e-3, 1e-3, 1e-3, 0, 0, 0, 1e-3, -1e-3, 0, 5e-4, 0, 0};
  const double volume[2] = {2.0, 3.0};
  double eos[4] = {1e6, 2e6, 7.0, 9.0};
  ig(kEquationOfStatePresent) = 0;
  update_eos_data_(deps, volume, eos, 2);
  EXPECT_EQ(eos[2], 7.0);
  EXPECT_EQ(eos[3], 9.0);
  ig(kEquationOfStatePresent) = 1;
  update_eos_data_(deps, volume, eos, 2);
  EXPECT_DOUBLE_EQ(eos[2], 7.0 - 0.5 * 1e6 * 3e-3 * 2.0);
  EXPECT_EQ(eos[3], 9.0);  // deviatoric increment: no pressure work
}

}  // namespace
