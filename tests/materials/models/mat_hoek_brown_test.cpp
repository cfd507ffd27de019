// Hoek-Brown rock at one point against closed forms: the rock-mass constants
// of the start-up, the return onto the criterion under confinement, the
// dilation factor over the confinement, the strength floor in hydrostatic
// tension, the kept principal order and objectivity past yield.
#include "materials/models/mat_hoek_brown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

using namespace hoek_brown_slot;

constexpr double kSigCi = 50e6, kIntactMi = 10.0;

Record hb_record(double gsi, double d, double psi_max = 0.0, double sig_psi = 0.0) {
  Record r = elastic_constants(2600.0, 20e9, 0.25);
  r[kSigmaCi] = kSigCi;
  r[kMi] = kIntactMi;
  r[kGsi] = gsi;
  r[kD] = d;
  r[kPsiMax] = psi_max;
  r[kSigmaPsi] = sig_psi;
  init_mat_hoek_brown_record(r.data());
  return r;
}

// A point under the hydrostatic compression s3, its strain consistent.
PointState confined_point(const Record& r, double s3) {
  PointState p(hoek_brown_hist::kCount);
  for (int i = 0; i < 3; ++i) {
    p.stress[i] = -s3;
    p.strain[i] = -s3 / (3.0 * bulk_of(r));
  }
  return p;
}

void step(PointState& p, const Record& r, const double* deps) {
  for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
  mat_hoek_brown_point(p.strain, deps, p.stress, p.hist.data(), r.data());
}

// Compression-positive principal values, largest first.
void principal(const double* s, double& s1, double& s2, double& s3) {
  double v[3];
  eigval_3x3_symm_(s, v);
  s1 = -v[1], s2 = -v[2], s3 = -v[0];
}

double criterion(const Record& r, double s3) {
  return kSigCi * std::pow(std::max(r[kMb] * s3 / kSigCi + r[kS], 1e-6), r[kA]);
}

TEST(HoekBrownStartup, RockMassConstants) {
  const Record intact = hb_record(100.0, 0.0);
  EXPECT_EQ(intact[kMb], kIntactMi);
  EXPECT_EQ(intact[kS], 1.0);
  EXPECT_EQ(intact[kA], 0.5);
  EXPECT_EQ(intact[kSigmaT], kSigCi / kIntactMi);
  struct Case {
    double gsi, d;
  } cases[] = {{50.0, 0.5}, {75.0, 0.0}, {20.0, 1.0}};
  for (const Case& c : cases) {
    const Record r = hb_record(c.gsi, c.d);
    const double mb = kIntactMi * std::exp((c.gsi - 100.0) / (28.0 - 14.0 * c.d));
    const double s = std::exp((c.gsi - 100.0) / (9.0 - 3.0 * c.d));
    const double a = 0.5 + (std::exp(-c.gsi / 15.0) - std::exp(-20.0 / 3.0)) / 6.0;
    EXPECT_NEAR(r[kMb], mb, 1e-15 * mb) << c.gsi;
    EXPECT_NEAR(r[kS], s, 1e-15 * s) << c.gsi;
    EXPECT_NEAR(r[kA], a, 1e-15 * a) << c.gsi;
    EXPECT_NEAR(r[kSigmaT], kSigCi * s / mb, 1e-15 * kSigCi * s / mb) << c.gsi;
  }
}

// One uniaxial-stress step from a confined state far past the criterion
// returns onto it within the bisection tolerance, the order of the principal
// stresses kept.
TEST(HoekBrownReturn, ConfinedCompressionEndsOnTheCriterion) {
  struct Case {
    double gsi, d, s3, delta;
  } cases[] = {{100, 0, 0.0, 1e-3},
               {100, 0, 5e6, 1.5e-3},
               {100, 0, 20e6, 2.5e-3},
               {50, 0.5, 2e6, 5e-4},
               {70, 0.2, 10e6, 1e-3}};
  for (const Case& c : cases) {
    const Record r = hb_record(c.gsi, c.d);
    PointState p = confined_point(r, c.s3);
    // nu = 0.25: the lateral stresses stay at -s3 in the trial.
    const double deps[6] = {-4 * c.delta, c.delta, c.delta, 0, 0, 0};
    step(p, r, deps);
    double s1, s2, s3;
    principal(p.stress, s1, s2, s3);
    const double q = criterion(r, s3);
    EXPECT_NEAR(s1 - s3, q, 1e-3 * q) << c.gsi << " " << c.s3;
    EXPECT_GE(s1, s2);
    EXPECT_GE(s2, s3);
    EXPECT_GT(p.hist[hoek_brown_hist::kPlasticStrain], 0.0);
  }
}

// Above sig_psi the flow keeps the volume: the mean stress of the trial
// stands and history 2 keeps its elastic value 0 (a shear step in the x-z
// plane under 100 MPa, the middle value not reached by the return).
TEST(HoekBrownReturn, NonDilatantAboveSigPsi) {
  const Record r = hb_record(100.0, 0.0, 30.0, 5e6);
  PointState p = confined_point(r, 100e6);
  const double deps[6] = {-5e-3, 0, 5e-3, 0, 0, 0};
  step(p, r, deps);
  double s1, s2, s3;
  principal(p.stress, s1, s2, s3);
  ASSERT_GT(s3, 5e6);
  ASSERT_GT(s2, s3 + 1e6);
  ASSERT_GT(p.hist[hoek_brown_hist::kPlasticStrain], 0.0);
  const double mean = (p.stress[0] + p.stress[1] + p.stress[2]) / 3.0;
  EXPECT_NEAR(mean, -100e6, 1e-9 * 100e6);
  EXPECT_NEAR(p.hist[hoek_brown_hist::kVolumetric], 0.0, 1e-12);
  const double q = criterion(r, s3);
  EXPECT_NEAR(s1 - s3, q, 1e-3 * q);
}

// Below sig_psi the flow dilates: held by the strain step, the rock gains
// compression and history 2 (less the plastic volumetric strain, tension
// positive) turns negative.
TEST(HoekBrownReturn, DilatantBelowSigPsi) {
  const Record r = hb_record(100.0, 0.0, 30.0, 200e6);
  PointState p = confined_point(r, 100e6);
  const double deps[6] = {-5e-3, 0, 5e-3, 0, 0, 0};
  step(p, r, deps);
  ASSERT_GT(p.hist[hoek_brown_hist::kPlasticStrain], 0.0);
  const double mean = (p.stress[0] + p.stress[1] + p.stress[2]) / 3.0;
  EXPECT_LT(mean, -100e6 - 1e5);
  EXPECT_LT(p.hist[hoek_brown_hist::kVolumetric], -1e-6);
  EXPECT_NEAR(p.hist[hoek_brown_hist::kVolumetric], (mean + 100e6) / bulk_of(r), 1e-15);
  double s1, s2, s3;
  principal(p.stress, s1, s2, s3);
  const double q = criterion(r, s3);
  EXPECT_NEAR(s1 - s3, q, 1e-3 * q);
}

TEST(HoekBrownDilation, FactorOverTheConfinement) {
  const Record r = hb_record(100.0, 0.0, 30.0, 20e6);
  const double sig_t = r[kSigmaT];
  auto factor = [](double psi) {
    const double s = std::sin(psi * 0.017453);
    return (1.0 + s) / (1.0 - s);
  };
  struct Case {
    double s3, expected;
  } cases[] = {
      {25e6, 1.0},
      {20e6 + 1.0, 1.0},
      {20e6, factor(0.0)},
      {10e6, factor(15.0)},
      {1.0, factor(30.0 * (20e6 - 1.0) / 20e6)},
      {0.0, factor(30.0)},
      {-0.5 * sig_t, factor(30.0 + 0.5 * 60.0)},
      {-sig_t, factor(90.0)},
      {-1.01 * sig_t, 5771172808.222006},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(hoek_brown_detail::dilation_factor(r.data(), c.s3), c.expected, 1e-12 * c.expected)
        << c.s3;
}

// Hydrostatic tension past sig_t: the strength term sits at its floor and a
// hydrostatic state stays elastic.
TEST(HoekBrownStrength, FloorInHydrostaticTension) {
  const Record r = hb_record(100.0, 0.0);
  const double floor = kSigCi * std::pow(1e-6, 0.5);
  EXPECT_DOUBLE_EQ(hoek_brown_detail::strength(r.data(), -2.0 * r[kSigmaT]), floor);
  EXPECT_DOUBLE_EQ(hoek_brown_detail::strength(r.data(), -r[kSigmaT]), floor);
  PointState p(hoek_brown_hist::kCount);
  const double deps[6] = {1e-3, 1e-3, 1e-3, 0, 0, 0};
  step(p, r, deps);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(p.stress[i], 3e-3 * bulk_of(r));
  EXPECT_EQ(p.hist[hoek_brown_hist::kPlasticStrain], 0.0);
}

// Three distinct trial principal values in turned axes: the returned values
// sit on the trial eigenvectors in the same order.
TEST(HoekBrownReturn, PrincipalOrderAndAxesKept) {
  const Record r = hb_record(60.0, 0.3, 20.0, 10e6);
  PointState p = confined_point(r, 4e6);
  const double deps[6] = {-4e-3, -1e-3, 5e-4, 2e-3, -1e-3, 1.5e-3};
  double trial[6];
  for (int i = 0; i < 6; ++i) trial[i] = p.stress[i];
  const double dv = deps[0] + deps[1] + deps[2];
  for (int i = 0; i < 3; ++i) trial[i] += bulk_of(r) * dv + 2 * shear_of(r) * (deps[i] - dv / 3);
  for (int i = 3; i < 6; ++i) trial[i] += shear_of(r) * deps[i];
  double values[3], vectors[9];
  eigen_3x3_symm_(trial, values, vectors);
  step(p, r, deps);
  double on[3];
  for (int m = 0; m < 3; ++m) {
    const double* v = vectors + 3 * m;
    double sv[3] = {p.stress[0] * v[0] + p.stress[3] * v[1] + p.stress[5] * v[2],
                    p.stress[3] * v[0] + p.stress[1] * v[1] + p.stress[4] * v[2],
                    p.stress[5] * v[0] + p.stress[4] * v[1] + p.stress[2] * v[2]};
    on[m] = sv[0] * v[0] + sv[1] * v[1] + sv[2] * v[2];
    // v is still an eigenvector of the returned stress.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(sv[i], on[m] * v[i], 1e-6 * kSigCi);
  }
  EXPECT_GE(on[0], on[2]);  // largest (tension positive) >= middle >= smallest
  EXPECT_GE(on[2], on[1]);
  const double q = criterion(r, -on[0]);
  EXPECT_NEAR(-on[1] + on[0], q, 1e-3 * q);
}

TEST(HoekBrownObjectivity, RigidRotationPastYield) {
  const Record r = hb_record(70.0, 0.2, 20.0, 10e6);
  Driven d(confined_point(r, 5e6));
  auto update = [&](PointState& p, const double* deps) {
    mat_hoek_brown_point(p.strain, deps, p.stress, p.hist.data(), r.data());
  };
  const double stretch[9] = {0.994, 0.002, 0.0, 0.003, 0.999, 0.0, 0.0, 0.0, 0.9995};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[hoek_brown_hist::kPlasticStrain], 1e-4);
  Driven still = d;
  for (int k = 0; k < 200; ++k) drive(still, stretch, update);
  rotate_rigidly(d, stretch, update);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(still.point.stress[i]));
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(d.point.stress[i], still.point.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < hoek_brown_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], still.point.hist[i],
                1e-10 * std::fabs(still.point.hist[i]) + 1e-15)
        << i;
}

}  // namespace
