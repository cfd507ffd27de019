// Derived stress and strain values of one tensor.
#include "materials/stress_values.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct StressCase {
  const char* name;
  // Normal components xx, yy, zz, then the shear xy; the last two shears are 0 in every case.
  float tensor[6];
  // Pressure (minus the mean stress), von Mises, three principal stresses in descending order,
  // their three deviators, maximum shear, triaxiality, Lode parameter and Lode angle in degrees.
  // Tension 3: mean 1, so pressure -1, deviators 2, -1, -1 and triaxiality 1/3.
  float expected[12];
};

class StressValues : public ::testing::TestWithParam<StressCase> {};

TEST_P(StressValues, TwelveMeasures) {
  const StressCase& c = GetParam();
  float values[12];
  stress_values_(c.tensor, values);
  for (int i = 0; i < 12; ++i)
    EXPECT_NEAR(values[i], c.expected[i], 1e-6f * (1.0f + std::fabs(c.expected[i])))
        << c.name << " value " << i + 1;
}

constexpr float kThird = 1.0f / 3.0f;

// The first two rows have von Mises stress 0, where triaxiality and the Lode values are undefined;
// they are expected as 0, not NaN.
INSTANTIATE_TEST_SUITE_P(
    Cases, StressValues,
    ::testing::Values(
        StressCase{"zero", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        StressCase{"hydrostatic", {-5, -5, -5, 0, 0, 0}, {5, 0, -5, -5, -5, 0, 0, 0, 0, 0, 0, 0}},
        StressCase{"tension", {0, 0, 3, 0, 0, 0}, {-1, 3, 3, 0, 0, 2, -1, -1, 1.5f, kThird, 1, 30}},
        StressCase{
            "compression", {0, -3, 0, 0, 0, 0}, {1, 3, 0, 0, -3, 1, 1, -2, 1.5f, -kThird, -1, -30}},
        StressCase{
            "pure shear", {0, 0, 0, 2, 0, 0}, {0, 2 * 1.7320508f, 2, 0, -2, 2, 0, -2, 2, 0, 0, 0}}),
    [](const auto& info) {
      std::string n = info.param.name;
      // GoogleTest does not allow spaces in parameterized test names, so "pure shear" becomes
      // "pure_shear".
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST(StressValues, RotatedTensionKeepsItsMeasures) {
  // Uniaxial tension 4 along (1, 1, 0)/sqrt(2).
  const float t[6] = {2, 2, 0, 2, 0, 0};
  float v[12];
  stress_values_(t, v);
  // The xy term counts three times: sqrt(4 + 3 * 2 * 2) = 4.
  EXPECT_NEAR(v[1], 4.0f, 1e-5f);
  EXPECT_NEAR(v[2], 4.0f, 1e-5f);
  EXPECT_NEAR(v[9], kThird, 1e-6f);
  EXPECT_NEAR(v[11], 30.0f, 1e-3f);
}

struct StrainCase {
  float tensor[6];
  float volumetric;
  // sqrt(2/3 e:e): for 0.02, -0.01, -0.01 the sum of squares is 6e-4, giving 0.02.
  float effective;
};

class StrainValues : public ::testing::TestWithParam<StrainCase> {};

TEST_P(StrainValues, VolumetricAndEffective) {
  const StrainCase& c = GetParam();
  float v[2];
  strain_values_(c.tensor, v);
  EXPECT_NEAR(v[0], c.volumetric, 1e-7f);
  // The effective strain is never negative, so the tolerance needs no fabs.
  EXPECT_NEAR(v[1], c.effective, 1e-6f * (1.0f + c.effective));
}

INSTANTIATE_TEST_SUITE_P(Cases, StrainValues,
                         ::testing::Values(StrainCase{{0, 0, 0, 0, 0, 0}, 0, 0},
                                           StrainCase{{0.01f, 0.01f, 0.01f, 0, 0, 0}, 0.03f, 0},
                                           // Isochoric uniaxial (1, -1/2, -1/2) e: effective e.
                                           StrainCase{{0.02f, -0.01f, -0.01f, 0, 0, 0}, 0, 0.02f},
                                           // Tensor shear e_xy: effective 2 e_xy / sqrt(3).
                                           StrainCase{{0, 0, 0, 0.03f, 0, 0}, 0, 0.034641016f}));

}  // namespace
