// Steps shared by the solid SPH particle models: the deviatoric trial
// stress, the equivalent stress of simple states, the equivalent strain
// rate and the rate factor.
#include <gtest/gtest.h>

#include <cmath>

#include "materials/models/particle_device_common.h"

namespace {

using namespace particles;

TEST(SphModelSteps, TrialDeviatorDropsTheMeanStress) {
  const float sOld[6] = {1.0f, 2.0f, 3.0f, 0.5f, 0.0f, 0.0f};
  const float de[6] = {1e-3f, 1e-3f, 1e-3f, 0.0f, 2e-3f, 0.0f};
  float s[6];
  sph_trial_deviator(sOld, de, 1000.0f, s);
  EXPECT_FLOAT_EQ(s[0], -1.0f);
  EXPECT_FLOAT_EQ(s[1], 0.0f);
  EXPECT_FLOAT_EQ(s[2], 1.0f);
  EXPECT_FLOAT_EQ(s[3], 0.5f);
  EXPECT_FLOAT_EQ(s[4], 4.0f);
  EXPECT_FLOAT_EQ(s[5], 0.0f);
}

// Uniaxial σ (deviator ⅔σ, −⅓σ, −⅓σ) gives |σ|; pure shear τ gives √3·τ.
TEST(SphModelSteps, EquivalentStressOfSimpleStates) {
  struct Row {
    float s[6];
    float expected;
  };
  const Row rows[] = {{{200.0f / 3, -100.0f / 3, -100.0f / 3, 0, 0, 0}, 100.0f},
                      {{-200.0f / 3, 100.0f / 3, 100.0f / 3, 0, 0, 0}, 100.0f},
                      {{0, 0, 0, 10.0f, 0, 0}, 10.0f * std::sqrt(3.0f)},
                      {{0, 0, 0, 0, 0, -10.0f}, 10.0f * std::sqrt(3.0f)},
                      {{0, 0, 0, 0, 0, 0}, 0.0f}};
  for (const Row& r : rows) EXPECT_NEAR(sph_equivalent_stress(r.s), r.expected, 1e-4f);
}

// ε̇ = sqrt(⅔·Σ Δε_ij²)/dt with the shear components counted twice: an
// incompressible uniaxial increment (e, −e/2, −e/2) gives e/dt, a tensor
// shear γ gives 2γ/√3 per dt.
TEST(SphModelSteps, EquivalentRateAndRateFactor) {
  const float uni[6] = {2e-3f, -1e-3f, -1e-3f, 0, 0, 0};
  EXPECT_NEAR(sph_equivalent_rate(uni, 1e-3f), 2.0f, 1e-5f);
  const float shear[6] = {0, 0, 0, 0, 3e-3f, 0};
  EXPECT_NEAR(sph_equivalent_rate(shear, 1e-3f), 2.0f * 3.0f / std::sqrt(3.0f), 1e-5f);
  EXPECT_EQ(sph_equivalent_rate(shear, 0.0f), 0.0f);
  struct Row {
    float C, rate, rate0, expected;
  };
  const Row rows[] = {{0.1f, 100.0f, 1.0f, 1.0f + 0.1f * std::log(100.0f)},
                      {0.1f, 0.5f, 1.0f, 1.0f},    // below the reference rate
                      {0.1f, 100.0f, 0.0f, 1.0f},  // no reference rate: no rate effect
                      {0.0f, 1e6f, 1.0f, 1.0f}};
  for (const Row& r : rows)
    EXPECT_NEAR(sph_rate_factor(r.C, r.rate, r.rate0), r.expected, 1e-6f) << r.rate0;
}

}  // namespace
