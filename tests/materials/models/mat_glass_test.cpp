// Glass at one point against closed forms: elasticity from the total strain,
// the principal-stress and flaw fatigue damage, the flaw geometry factor and
// stress intensity, the viscous deviatoric stress and its relaxation factor,
// and objectivity of a point with a flaw.
#include "materials/models/mat_glass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kGlassE = 70e9, kGlassNu = 0.22, kDt = 1e-7;

struct GlassCard {
  double c = 0.0, tau = 0.0, sigma_c = 50e6, kc = 0.75e6, tc = 1e-4, n = 16.0;
};

Record glass_record(const GlassCard& card) {
  using namespace glass_slot;
  Record r = elastic_constants(2500.0, kGlassE, kGlassNu);
  r[kViscosity] = card.c;
  r[kFilterTime] = card.tau;
  r[kCriticalStress] = card.sigma_c;
  r[kToughness] = card.kc;
  r[kFailureTime] = card.tc;
  r[kExponent] = card.n;
  return r;
}

// A started point with a flaw of depth a, normal nf and aspect ratio ratio.
PointState glass_point(const Record& r, double a = 0.0, const double* nf = nullptr,
                       double ratio = 1.0) {
  PointState p(glass_hist::kCount);
  p.hist[glass_hist::kFlawDepth] = a;
  for (int i = 0; i < 3 && nf != nullptr; ++i) p.hist[glass_hist::kFlawNormal + i] = nf[i];
  p.hist[glass_hist::kFlawFactor] = ratio;
  double shear = 0, bulk = 0, damping = 0;
  init_mat_glass_point(r.data(), p.hist.data(), shear, bulk, damping);
  return p;
}

double step(PointState& p, const Record& r, const double* deps, double dt = kDt) {
  double bfac = 1.0;
  for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
  mat_glass_point(p.strain, deps, p.stress, p.hist.data(), r.data(), bfac, dt);
  return bfac;
}

TEST(GlassStartup, StiffnessDampingAndFlawFactor) {
  GlassCard card;
  card.c = 1e3;
  const Record r = glass_record(card);
  PointState p(glass_hist::kCount);
  p.hist[glass_hist::kFlawDepth] = 1e-5;
  p.hist[glass_hist::kFlawFactor] = 1.0;
  double shear = 0, bulk = 0, damping = 0;
  init_mat_glass_point(r.data(), p.hist.data(), shear, bulk, damping);
  EXPECT_EQ(shear, shear_of(r));
  EXPECT_EQ(bulk, bulk_of(r));
  EXPECT_DOUBLE_EQ(damping, 1e3 / std::sqrt(2 * kGlassE * 2500.0));
  EXPECT_NEAR(p.hist[glass_hist::kFlawFactor], 0.72879, 1e-4);
  // The maximum over the angles: at r = 0.5 no angle beats the closed form
  // at its own maximum by more than the 1-degree sampling allows.
  const double y = glass_flaw_factor(0.5);
  double best = 0.0;
  for (int k = 0; k <= 9000; ++k) {
    const double phi = k * M_PI / 18000.0, s = std::sin(phi), c = std::cos(phi);
    best = std::max(best, (1 + 0.1 * (1 - s) * (1 - s)) * (1.13 - 0.045) *
                              std::pow(0.25 * c * c + s * s, 0.25) /
                              std::sqrt(1 + 1.464 * std::pow(0.5, 1.65)));
  }
  EXPECT_LE(y, best * (1 + 1e-12));
  EXPECT_GE(y, best * (1 - 1e-3));
  PointState none = glass_point(r, 0.0, nullptr, 0.7);
  EXPECT_EQ(none.hist[glass_hist::kFlawFactor], 0.0);
}

TEST(GlassPaths, ElasticFromTheTotalStrain) {
  const Record r = glass_record(GlassCard{});
  const double strains[][6] = {{1e-4, 0, 0, 0, 0, 0},
                               {-2e-4, 1e-4, 3e-5, 0, 0, 0},
                               {0, 0, 0, 2e-4, -1e-4, 5e-5},
                               {3e-5, -2e-5, 1e-5, 4e-5, 2e-5, -3e-5}};
  const double g = shear_of(r), k = bulk_of(r);
  for (const auto& eps : strains) {
    PointState p = glass_point(r);
    // Two increments: the stress depends on their sum only.
    double half[6];
    for (int i = 0; i < 6; ++i) half[i] = 0.5 * eps[i];
    step(p, r, half);
    step(p, r, half);
    const double v = eps[0] + eps[1] + eps[2];
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(p.stress[i], 2 * g * (eps[i] - v / 3) + k * v, 1e-12 * kGlassE * 1e-4) << i;
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(p.stress[i], g * eps[i], 1e-12 * kGlassE * 1e-4) << i;
    EXPECT_EQ(p.hist[glass_hist::kDamage], 0.0);
  }
}

// sigma_1 held above sigma_c: D reaches 1 at tc (sigma_c / sigma_1)^n; with
// tc = 0 one update gives D = 1.
TEST(GlassDamage, PrincipalStressFatigue) {
  struct Case {
    double tc, sigma1;
  } cases[] = {{1e-4, 55e6}, {2e-5, 60e6}, {0.0, 51e6}};
  for (const Case& c : cases) {
    GlassCard card;
    card.tc = c.tc;
    const Record r = glass_record(card);
    PointState p = glass_point(r);
    const double eps[6] = {c.sigma1 / kGlassE,
                           -kGlassNu * c.sigma1 / kGlassE,
                           -kGlassNu * c.sigma1 / kGlassE,
                           0,
                           0,
                           0};
    step(p, r, eps);
    if (c.tc == 0.0) {
      EXPECT_EQ(p.hist[glass_hist::kDamage], 1.0);
      continue;
    }
    const double sigma1 = p.stress[0];
    const double rate = std::pow(sigma1 / card.sigma_c, card.n) / c.tc;
    const double zero[6] = {};
    int updates = 1;
    while (p.hist[glass_hist::kDamage] < 1.0) {
      step(p, r, zero);
      ++updates;
    }
    const double t_fail = 1.0 / rate;
    EXPECT_NEAR(updates * kDt, t_fail, kDt * (1 + 1e-9)) << c.tc;
    EXPECT_NEAR(p.hist[glass_hist::kDamage], updates * kDt * rate, 1e-12 * updates) << c.tc;
  }
}

// A flaw of r = 1: KI = sigma_n Y sqrt(pi a); 0 when its normal is
// perpendicular to sigma_1 or the normal stress compresses it.
TEST(GlassDamage, FlawStressIntensity) {
  GlassCard card;
  card.sigma_c = 1e12;
  card.kc = 1e12;
  const Record r = glass_record(card);
  const double a = 2e-5;
  const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  const double skew[3] = {0.6, 0.8, 0.0};
  struct Case {
    const double* nf;
    double sign;
  } cases[] = {{x, 1.0}, {y, 1.0}, {skew, 1.0}, {x, -1.0}};
  for (const Case& c : cases) {
    PointState p = glass_point(r, a, c.nf, 1.0);
    const double e = c.sign * 1e-3;
    const double eps[6] = {e, 0, 0, 0, 0, 0};
    step(p, r, eps);
    const double* s = p.stress;
    const double t[3] = {s[0] * c.nf[0] + s[3] * c.nf[1], s[3] * c.nf[0] + s[1] * c.nf[1], 0};
    const double sigma_n = t[0] * c.nf[0] + t[1] * c.nf[1];
    const double expected = std::max(sigma_n * 0.72879 * std::sqrt(M_PI * a), 0.0);
    const double ki = p.hist[glass_hist::kStressIntensity];
    EXPECT_NEAR(ki, expected, 1e-4 * std::fabs(expected) + 1e-9);
    EXPECT_NEAR(ki, std::max(sigma_n * p.hist[glass_hist::kFlawFactor] * std::sqrt(M_PI * a), 0.0),
                1e-12 * std::fabs(expected));
  }
  // Normal perpendicular to sigma_1 under uniaxial stress: no intensity.
  PointState q = glass_point(r, a, y, 1.0);
  const double uniaxial[6] = {1e-3, -kGlassNu * 1e-3, -kGlassNu * 1e-3, 0, 0, 0};
  step(q, r, uniaxial);
  EXPECT_NEAR(q.hist[glass_hist::kStressIntensity], 0.0, 1e-12 * kGlassE * 1e-3);
  // A flaw past K_c with tc = 0 breaks in one update.
  GlassCard weak = card;
  weak.kc = 0.3e6;
  weak.tc = 0.0;
  const Record rw = glass_record(weak);
  PointState w = glass_point(rw, a, x, 1.0);
  step(w, rw, uniaxial);
  EXPECT_GT(w.hist[glass_hist::kStressIntensity], 0.3e6);
  EXPECT_EQ(w.hist[glass_hist::kDamage], 1.0);
}

// tau = 0: the viscous stress is 2 c (rate - mean rate I) (half the
// engineering shear rate) and bfac 0; c = 0 leaves bfac alone.
TEST(GlassViscous, StressOfTheStrainRate) {
  GlassCard card;
  card.c = 2e3;
  card.sigma_c = card.kc = 1e12;
  const Record r = glass_record(card);
  PointState p = glass_point(r);
  const double deps[6] = {3e-6, -1e-6, 4e-6, 2e-6, -6e-6, 1e-6};
  const double bfac = step(p, r, deps);
  EXPECT_EQ(bfac, 0.0);
  const double g = shear_of(r), k = bulk_of(r);
  const double v = deps[0] + deps[1] + deps[2];
  for (int i = 0; i < 3; ++i) {
    const double viscous = 2 * card.c * (deps[i] - v / 3) / kDt;
    EXPECT_NEAR(p.stress[i], 2 * g * (deps[i] - v / 3) + k * v + viscous, 1e-12 * 1e6) << i;
    EXPECT_NEAR(p.hist[glass_hist::kViscous + i], viscous, 1e-12 * std::fabs(viscous)) << i;
  }
  for (int i = 3; i < 6; ++i) {
    const double viscous = card.c * deps[i] / kDt;
    EXPECT_NEAR(p.stress[i], g * deps[i] + viscous, 1e-12 * 1e6) << i;
  }
  // With a filter time the factor is exp(-dt / tau).
  GlassCard filtered = card;
  filtered.tau = 5e-7;
  const Record rf = glass_record(filtered);
  PointState f = glass_point(rf);
  EXPECT_DOUBLE_EQ(step(f, rf, deps), std::exp(-kDt / 5e-7));
  // No viscosity: no viscous stress, bfac not written.
  const Record r0 = glass_record(GlassCard{});
  PointState z = glass_point(r0);
  EXPECT_EQ(step(z, r0, deps), 1.0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(z.hist[glass_hist::kViscous + i], 0.0);
}

// Objectivity of a point with a flaw: the flaw normal turns with the body
// (it is stored in the co-rotated frame here), so the stress and KI match.
TEST(GlassObjectivity, RigidRotationWithAFlaw) {
  GlassCard card;
  card.c = 1e3;
  card.tau = 1e-6;
  card.tc = 1.0;
  const Record r = glass_record(card);
  const double nf[3] = {0.6, 0.0, 0.8};
  Driven d(glass_point(r, 1e-5, nf, 0.8));
  auto update = [&](PointState& p, const double* deps) {
    double bfac = 1.0;
    mat_glass_point(p.strain, deps, p.stress, p.hist.data(), r.data(), bfac, kDt);
  };
  const double stretch[9] = {1.002, 0.0004, 0.0, 0.0003, 0.9995, 0.0, 0.0, 0.0, 1.001};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[glass_hist::kStressIntensity], 0.0);
  ASSERT_GT(d.point.hist[glass_hist::kDamage], 0.0);
  Driven still = d;
  for (int k = 0; k < 200; ++k) drive(still, stretch, update);
  double global0[6];
  transform_tensor3_(still.point.stress, still.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, stretch, update, turn);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(still.point.stress[i]));
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(d.point.stress[i], still.point.stress[i], 1e-10 * scale) << i;
  for (int i : {glass_hist::kDamage, glass_hist::kStressIntensity})
    EXPECT_NEAR(d.point.hist[i], still.point.hist[i], 1e-10 * std::fabs(still.point.hist[i])) << i;
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
