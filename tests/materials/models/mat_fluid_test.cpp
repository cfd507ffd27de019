// FLUID point tests: p = -K ln J under F = lambda I, the pressure cut-off, an
// initial pressure kept by the start-up offset, the viscous stress of a
// constant rate, the artificial shear of one step, a purely hydrostatic fluid
// without viscosity, and objectivity under a rigid rotation.
#include "materials/models/mat_fluid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kK = 2.2e9;

// Slots not named here stay zero from the value-initialisation. The modulus goes into both the
// Young's and the bulk slot. With the default alpha = 0 the reference temperature has no thermal
// strain to act on.
Record fluid_record(double mu, double cutoff, double gs, double alpha = 0.0, double t_ref = 0.0) {
  Record r{};
  r[mat_slot::kDensity] = 1000.0;
  r[mat_slot::kYoungsModulus] = kK;
  r[mat_slot::kBulkModulus] = kK;
  r[fluid_slot::kViscosity] = mu;
  r[fluid_slot::kPressureCutoff] = cutoff;
  r[fluid_slot::kArtificialShear] = gs;
  r[mat_slot::kHeatExpansion] = alpha;
  r[mat_slot::kReferenceTemperature] = t_ref;
  return r;
}

// Positive in compression, the opposite sign to the stress components.
double pressure(const double* s) {
  return -(s[kXX] + s[kYY] + s[kZZ]) / 3.0;
}

// Three equal log strains sum to ln J, so l = 0.8 gives ln 0.512 = -0.669 and a pressure of about
// 1.47e9. The tolerance scales with kK rather than with the result because l = 1 expects exactly
// zero.
TEST(Fluid, PressureOfAVolumeChange) {
  const Record r = fluid_record(0.0, -1e20, 0.0);
  for (double l : {0.8, 0.95, 1.0, 1.05, 1.3}) {
    const double e = std::log(l);
    const double strain[6] = {e, e, e, 0, 0, 0}, deps[6] = {};
    double stress[6] = {}, hist[fluid_hist::kCount] = {};
    mat_fluid_point(strain, deps, stress, hist, r.data(), 1e-6);
    const double expected = -kK * std::log(l * l * l);
    EXPECT_NEAR(pressure(stress), expected, 1e-12 * kK) << l;
    EXPECT_EQ(stress[kXX], stress[kYY]);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(stress[i], 0.0);
  }
}

TEST(Fluid, TensionHeldAtTheCutoff) {
  const double pc = -1e6;
  const Record r = fluid_record(0.0, pc, 0.0);
  // The values straddle the cut-off: e = 1e-4 gives -6.6e5, still above -1e6, while 1e-3 would
  // give -6.6e6 and is held at -1e6.
  for (double e : {1e-4, 1e-3, 0.1}) {
    const double strain[6] = {e, e, e, 0, 0, 0}, deps[6] = {};
    double stress[6] = {}, hist[fluid_hist::kCount] = {};
    mat_fluid_point(strain, deps, stress, hist, r.data(), 1e-6);
    EXPECT_NEAR(pressure(stress), std::max(-kK * 3.0 * e, pc), 1e-12 * kK) << e;
  }
  // A strain that is not a number leaves the pressure at the cut-off.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Every ordered comparison with NaN is false, so the outcome depends on which way round the
  // clamp is written. This pins the form that falls back to the cut-off instead of passing NaN on
  // into the stress.
  const double strain[6] = {nan, 0, 0, 0, 0, 0}, deps[6] = {};
  double stress[6] = {}, hist[fluid_hist::kCount] = {};
  mat_fluid_point(strain, deps, stress, hist, r.data(), 1e-6);
  EXPECT_EQ(pressure(stress), pc);
}

TEST(Fluid, InitialPressureSurvivesTheFirstStep) {
  for (double alpha : {0.0, 2e-4}) {
    const Record r = fluid_record(0.0, -1e20, 0.0, alpha, 293.0);
    double stress[6] = {-5e6, -5e6, -5e6, 0, 0, 0};
    double hist[fluid_hist::kCount] = {};
    // Stress and temperature must be in place before the start-up call, which derives the offset
    // from them. At alpha = 2e-4 the 27 degrees above reference make a linear expansion of 5.4e-3,
    // so the offset has to cover that as well as the 5e6.
    hist[fluid_hist::kTemperature] = 320.0;
    init_mat_fluid_point(r.data(), stress, hist, 8e-6);
    // The length is the cube root of the volume: 0.02^3 = 8e-6.
    EXPECT_NEAR(hist[fluid_hist::kLength], 0.02, 1e-15);
    // At zero strain the bulk law alone gives no pressure, so the 5e6 can only come from the
    // stored offset.
    const double strain[6] = {}, deps[6] = {};
    mat_fluid_point(strain, deps, stress, hist, r.data(), 1e-6);
    EXPECT_NEAR(pressure(stress), 5e6, 1e-9 * 5e6) << alpha;
  }
}

TEST(Fluid, ViscousStressOfAConstantRate) {
  const double mu = 1e-3, dt = 1e-6;
  const Record r = fluid_record(mu, -1e20, 0.0);
  const double rate[6] = {100.0, -40.0, 10.0, 300.0, -50.0, 20.0};
  double strain[6] = {}, stress[6] = {}, hist[fluid_hist::kCount] = {};
  for (int n = 0; n < 5; ++n) {
    double deps[6];
    // The total strain already includes the current increment when the point is updated.
    for (int i = 0; i < 6; ++i) deps[i] = rate[i] * dt, strain[i] += deps[i];
    mat_fluid_point(strain, deps, stress, hist, r.data(), dt);
    // Newtonian: 2 mu dev(D) on the normals, mu gamma-dot on the shears (the
    // shear rates are engineering rates), the mean stress the bulk law's.
    const double p = -kK * (strain[0] + strain[1] + strain[2]);
    const double mean = (rate[0] + rate[1] + rate[2]) / 3.0;
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(stress[i], 2.0 * mu * (rate[i] - mean) - p, 1e-9 * std::fabs(p));
    // The same stress array goes through all five steps, so a viscous part added to the old stress
    // instead of replacing it would show from the second step.
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(stress[i], mu * rate[i], 1e-12 * mu * 300.0);
    EXPECT_NEAR(pressure(stress), p, 1e-9 * std::fabs(p));
  }
}

TEST(Fluid, ArtificialShearActsInItsStepOnly) {
  const double gs = 1e6;
  const Record r = fluid_record(0.0, -1e20, gs);
  const double deps[6] = {2e-4, -1e-4, 5e-5, 3e-4, 0.0, -2e-4};
  double strain[6], stress[6] = {}, hist[fluid_hist::kCount] = {};
  for (int i = 0; i < 6; ++i) strain[i] = deps[i];
  mat_fluid_point(strain, deps, stress, hist, r.data(), 1e-6);
  const double mean = (deps[0] + deps[1] + deps[2]) / 3.0;
  // The trace is 1.5e-4, so p = -3.3e5, while the artificial part of the first normal stress is
  // 2e6 * 1.5e-4 = 300.
  const double p = -kK * 3.0 * mean;
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(stress[i], 2.0 * gs * (deps[i] - mean) - p, 1e-9 * std::fabs(p));
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(stress[i], gs * deps[i], 1e-12 * gs);
  // The next step without deformation: the pressure alone.
  const double none[6] = {};
  // The strain is unchanged and the stress array still holds the last step's shear, so the exact
  // zeros below show that nothing is carried over.
  mat_fluid_point(strain, none, stress, hist, r.data(), 1e-6);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(stress[i], -p, 1e-12 * std::fabs(p));
  for (int i = 3; i < 6; ++i) EXPECT_EQ(stress[i], 0.0);
}

TEST(Fluid, WithoutViscosityPurelyHydrostatic) {
  const Record r = fluid_record(0.0, -1e20, 0.0);
  const double deps[6] = {2e-4, -1e-4, 5e-5, 3e-4, 1e-4, -2e-4};
  double stress[6] = {}, hist[fluid_hist::kCount] = {};
  // The increment doubles as the total strain. It is clearly distorted, yet the normal stresses
  // must match exactly.
  mat_fluid_point(deps, deps, stress, hist, r.data(), 1e-6);
  EXPECT_EQ(stress[kXX], stress[kYY]);
  EXPECT_EQ(stress[kYY], stress[kZZ]);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(stress[i], 0.0);
}

// Compressed with some distortion, then turned rigidly by 90 degrees: the
// co-rotated stress stays, the global stress turns with the body.
TEST(Fluid, ObjectiveUnderRigidRotation) {
  const Record r = fluid_record(0.0, -1e20, 0.0);
  Driven d(PointState(fluid_hist::kCount));
  auto update = [&](PointState& p, const double* deps) {
    mat_fluid_point(p.strain, deps, p.stress, p.hist.data(), r.data(), 1e-6);
  };
  const double stretch[9] = {0.97, 0.002, 0.0, 0.003, 0.99, 0.0, 0.0, 0.0, 0.985};
  for (int k = 1; k <= 50; ++k) {
    double f[9];
    // Indices 0, 4 and 8 are the diagonal, so f runs linearly from the identity to the full
    // stretch at k = 50.
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 50;
    drive(d, f, update);
  }
  // A copy, since the rotation below goes on updating d.point.
  const PointState held = d.point;
  double global0[6];
  // Taken before the turn, while d.rot still belongs to the unrotated state.
  transform_tensor3_(held.stress, d.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, stretch, update, turn);
  const double scale = std::fabs(held.stress[kXX]);
  // Guards the relative tolerances: ln J is about -0.056, so the stress should be near 1.2e8.
  ASSERT_GT(scale, 1e7);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < fluid_hist::kCount; ++i) EXPECT_EQ(d.point.hist[i], held.hist[i]);
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
