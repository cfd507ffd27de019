// FUNCTION_HYPER point tests with a Mooney-Rivlin energy
// W = c10 (I1bar - 3) + c01 (I2bar - 3) + D (J - 1)^2 through an energy hook
// with the closed-form W: the start-up shear modulus, isochoric uniaxial
// stretch, simple shear, hydrostatic stretch (2 D (J - 1), the central
// difference exact on it), the undeformed state free of stress also with a
// volumetric term, and a neo-Hookean energy without
// volumetric stiffness; objectivity under a rigid rotation.
#include "materials/models/mat_function_hyper.h"

#include <gtest/gtest.h>

#include <cmath>

#include "materials/material_test_support.h"
#include "numerics.h"
#include "materials/rubber_test_support.h"

namespace {

struct MooneyEnergy {
  double c10, c01, d;
  double operator()(int32_t index, double i1, double i2, double j) const {
    EXPECT_EQ(index, 3);
    return c10 * (i1 - 3.0) + c01 * (i2 - 3.0) + d * (j - 1.0) * (j - 1.0);
  }
};

Record hyper_record() {
  Record r{};
  r[mat_slot::kDensity] = 1100.0;
  r[function_hyper_slot::kEnergyFunction] = 3.0;
  return r;
}

void stress_of(const double* f, const MooneyEnergy& w, double* s) {
  const Record r = hyper_record();
  mat_function_hyper_point(f, s, r.data(), w);
}

TEST(FunctionHyper, StartupShearModulus) {
  const Record r = hyper_record();
  for (const MooneyEnergy& w : {MooneyEnergy{0.3e6, 0.1e6, 0.0}, MooneyEnergy{1.0e6, 0.0, 5e8},
                                MooneyEnergy{0.0, 2e5, 1e7}}) {
    double g = 0.0, k = 0.0;
    init_mat_function_hyper_point(r.data(), g, k, w);
    EXPECT_NEAR(g, 2.0 * (w.c10 + w.c01), 1e-6 * 2.0 * (w.c10 + w.c01)) << w.c10 << " " << w.c01;
    EXPECT_GT(k, 0.0);
  }
}

TEST(FunctionHyper, IsochoricUniaxialStretch) {
  const MooneyEnergy w{0.3e6, 0.1e6, 1e8};
  for (double l : {0.6, 0.9, 1.1, 1.5, 2.5}) {
    double f[9], s[6];
    diagonal_f(l, 1.0 / std::sqrt(l), 1.0 / std::sqrt(l), f);
    stress_of(f, w, s);
    const double expected = 2.0 * (l * l - 1.0 / l) * (w.c10 + w.c01 / l);
    EXPECT_NEAR(s[kXX] - s[kYY], expected, 1e-6 * std::fabs(expected)) << l;
    EXPECT_NEAR(s[kYY], s[kZZ], 1e-9 * std::fabs(expected)) << l;
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(s[i], 0.0, 1e-9 * std::fabs(expected));
  }
}

TEST(FunctionHyper, SimpleShearGlobalStress) {
  const MooneyEnergy w{0.3e6, 0.1e6, 1e8};
  for (double gamma : {0.01, 0.2, 0.8}) {
    const double f[9] = {1, 0, 0, gamma, 1, 0, 0, 0, 1};
    double s[6], g[6];
    stress_of(f, w, s);
    global_of(f, s, g);
    const double expected = 2.0 * (w.c10 + w.c01) * gamma;
    EXPECT_NEAR(g[kXY], expected, 1e-6 * expected) << gamma;
  }
}

TEST(FunctionHyper, HydrostaticStretchMeanStress) {
  const MooneyEnergy w{0.3e6, 0.1e6, 5e8};
  for (double l : {0.9, 0.97, 1.02, 1.1}) {
    double f[9], s[6];
    diagonal_f(l, l, l, f);
    stress_of(f, w, s);
    const double j = l * l * l;
    const double expected = 2.0 * w.d * (j - 1.0);
    const double mean = (s[kXX] + s[kYY] + s[kZZ]) / 3.0;
    EXPECT_NEAR(mean, expected, 1e-9 * std::fabs(expected)) << l;
    EXPECT_NEAR(s[kXX], s[kYY], 1e-9 * std::fabs(expected));
  }
}

// W,J = 0 at J = 1: no stress at F = I, with or without a volumetric term
// (a forward difference would leave D 1e-6 of pressure).
TEST(FunctionHyper, UndeformedIsFree) {
  for (double d : {0.0, 5e8, 2e10}) {
    const MooneyEnergy w{0.3e6, 0.1e6, d};
    const double f[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double s[6];
    stress_of(f, w, s);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(s[i], 0.0, 1e-9 * w.c10) << d << " " << i;
  }
}

// W = c (I1bar - 3): a volume change alone carries no stress.
TEST(FunctionHyper, NeoHookeanHasNoVolumetricStiffness) {
  const MooneyEnergy w{0.5e6, 0.0, 0.0};
  for (double l : {0.8, 1.25}) {
    double f[9], s[6];
    diagonal_f(l, l, l, f);
    stress_of(f, w, s);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(s[i], 0.0, 1e-9 * w.c10) << l << " " << i;
  }
  // Its shear modulus is 2c.
  double f[9], s[6];
  diagonal_f(1.2, 1.0 / std::sqrt(1.2), 1.0 / std::sqrt(1.2), f);
  stress_of(f, w, s);
  EXPECT_NEAR(s[kXX] - s[kYY], 2.0 * w.c10 * (1.44 - 1.0 / 1.2), 1e-6 * w.c10);
}

// Stretched, then turned rigidly by 90 degrees: co-rotated stress unchanged,
// the global stress turned with the body.
TEST(FunctionHyper, ObjectiveUnderRigidRotation) {
  const MooneyEnergy w{0.3e6, 0.1e6, 5e7};
  const Record r = hyper_record();
  Driven d(PointState(20));
  double current[9];
  auto step = [&](PointState& p, const double*) {
    mat_function_hyper_point(current, p.stress, r.data(), w);
  };
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double stretch[9] = {1.4, 0.05, 0.0, 0.1, 0.85, 0.0, 0.0, 0.0, 0.87};
  drive_to(d, identity, stretch, 50, current, step);
  const PointState held = d.point;
  double global0[6];
  global_of(stretch, held.stress, global0);
  double turn[9];
  rotate_rigidly_f(d, stretch, current, step, turn);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(held.stress[i]));
  ASSERT_GT(scale, 1e5);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  double global1[6], expected[6];
  global_of(current, d.point.stress, global1);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
