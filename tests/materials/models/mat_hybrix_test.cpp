// Hybrix sandwich sheet at one point against closed forms: isotropic
// elasticity in the sheet, the gap-closing core stress and its crush damage
// through the thickness, the sheet damage with its floor and dissipation,
// turned axes, the start-ups and objectivity of a damaged point in turned
// axes.
#include "materials/models/mat_hybrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kSheetE = 70e9, kSheetNu = 0.3;

struct HybrixCard {
  double kg = 0.0, eps_gap = 0.1, beta = 2.0, buckling = 0.0;
  double t0 = 0.01, t_max = 0.05, s0 = 0.4, s_max = 0.2;
};

Record hybrix_record(const HybrixCard& card) {
  using namespace hybrix_slot;
  Record r = elastic_constants(7800.0, kSheetE, kSheetNu);
  r[kGlueStiffness] = card.kg;
  r[kGapStrain] = card.eps_gap;
  r[kBeta] = card.beta;
  r[kBuckling] = card.buckling;
  r[kDamageOnset] = card.t0;
  r[kDamageFull] = card.t_max;
  r[kCoreDamageMax] = card.s0;
  r[kCoreCrush] = card.s_max;
  init_mat_hybrix_cmat_point(r.data());
  return r;
}

// A started point with the axes a and b (global axes when both are 0).
PointState hybrix_point(const Record& r, const double* a = nullptr, const double* b = nullptr) {
  PointState p(hybrix_hist::kCount);
  for (int i = 0; i < 3 && a != nullptr; ++i) p.hist[i] = a[i], p.hist[3 + i] = b[i];
  double shear = 0.0, bulk = 0.0;
  init_mat_hybrix_point(r.data(), p.hist.data(), shear, bulk);
  return p;
}

void strain_to(PointState& p, const Record& r, const double* strain, double volume = 1.0) {
  for (int i = 0; i < 6; ++i) p.strain[i] = strain[i];
  mat_hybrix_point(p.strain, p.stress, p.hist.data(), r.data(), volume);
}

// Isotropic elastic stress of a strain (engineering shears).
void elastic(const Record& r, const double* eps, double* sigma) {
  const double g = shear_of(r), k = bulk_of(r);
  const double v = eps[0] + eps[1] + eps[2];
  for (int i = 0; i < 3; ++i) sigma[i] = 2 * g * (eps[i] - v / 3) + k * v;
  for (int i = 3; i < 6; ++i) sigma[i] = g * eps[i];
}

TEST(HybrixStartup, RecordDefaultsAxesAndStiffness) {
  HybrixCard card;
  card.kg = 1e9;
  card.buckling = 0.5;
  card.t_max = 0.0;
  card.s_max = 0.0;
  const Record r = hybrix_record(card);
  EXPECT_DOUBLE_EQ(r[hybrix_slot::kGap], -std::log(0.9));
  EXPECT_EQ(r[hybrix_slot::kDamageFull], 1e20);
  EXPECT_EQ(r[hybrix_slot::kCoreCrush], 1e20);
  PointState none(hybrix_hist::kCount);
  double shear = 0.0, bulk = 0.0;
  init_mat_hybrix_point(r.data(), none.hist.data(), shear, bulk);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(none.hist[i], i % 4 == 0 ? 1.0 : 0.0) << i;
  EXPECT_DOUBLE_EQ(shear, 1.5 * shear_of(r) + 1e9);
  EXPECT_DOUBLE_EQ(bulk, bulk_of(r) + 1e9);
  const double a[3] = {0, 1, 0}, b[3] = {0, 0, 1};
  const PointState given = hybrix_point(r, a, b);
  EXPECT_EQ(given.hist[6], 1.0);  // c = a x b = x
  EXPECT_EQ(given.hist[7], 0.0);
  EXPECT_EQ(given.hist[8], 0.0);
}

// In the sheet below t_0 (no stiffening, no core): isotropic elasticity.
TEST(HybrixPaths, InPlaneBelowOnsetIsIsotropicElastic) {
  const Record r = hybrix_record(HybrixCard{});
  const double strains[][6] = {{0.004, 0, 0, 0, 0, 0},
                               {0.003, -0.002, 0.001, 0, 0, 0},
                               {0, 0, 0, 0.006, 0, 0},
                               {0.002, 0.001, 0.0, 0.003, -0.002, 0.001}};
  for (const auto& eps : strains) {
    PointState p = hybrix_point(r);
    strain_to(p, r, eps);
    double expected[6];
    elastic(r, eps, expected);
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(p.stress[i], expected[i], 1e-12 * std::fabs(kSheetE) * 0.01) << i;
    EXPECT_EQ(p.hist[hybrix_hist::kDamage], 0.0);
    EXPECT_EQ(p.hist[hybrix_hist::kDissipation], 0.0);
  }
}

// Uniaxial strain through the thickness: the constrained modulus plus the
// core law, continuous at the gap; the crush damage kept on unloading.
TEST(HybrixPaths, ThroughThicknessCompressionFollowsTheCoreLaw) {
  HybrixCard card;
  card.kg = 2e9;
  const Record r = hybrix_record(card);
  const double g = r[hybrix_slot::kGap], kg = card.kg;
  const double m = bulk_of(r) + 4.0 * shear_of(r) / 3.0;
  auto f = [&](double c) {
    return c < g ? std::pow(c, card.beta + 1) / ((card.beta + 1) * std::pow(g, card.beta))
                 : c - g * card.beta / (card.beta + 1);
  };
  PointState p = hybrix_point(r);
  const double path[] = {0.02, 0.05, g, 0.15, 0.3, 0.1, 0.02};
  double dc_max = 0.0;
  for (double c : path) {
    const double eps[6] = {0, 0, -c, 0, 0, 0};
    strain_to(p, r, eps);
    dc_max = std::max(dc_max, std::min(card.s0, card.s0 * c / card.s_max));
    EXPECT_NEAR(p.hist[hybrix_hist::kCoreDamage], dc_max, 1e-15) << c;
    const double expected = -m * c - (1 - dc_max) * kg * f(c);
    EXPECT_NEAR(p.stress[2], expected, 1e-12 * std::fabs(expected)) << c;
    EXPECT_EQ(p.hist[hybrix_hist::kDamage], 0.0);
  }
  // The law is continuous at g and has slope 1 beyond it.
  const double h = 1e-7;
  EXPECT_NEAR(f(g - h), f(g), 2 * h);
  EXPECT_NEAR((f(0.3) - f(0.2)) / 0.1, 1.0, 1e-12);
  EXPECT_NEAR(hybrix_core_law(g * (1 - 1e-12), g, card.beta), hybrix_core_law(g, g, card.beta),
              1e-12 * g);
}

// In-plane tension past t_0, then unloading: D from the largest strain,
// kept on unloading, the stiffness factor floored at 1 %, the dissipation
// growing only with D.
TEST(HybrixPaths, SheetDamageGrowsWithTheLargestStrainAndIsKept) {
  const HybrixCard card;
  const Record r = hybrix_record(card);
  PointState p = hybrix_point(r);
  const double path[] = {0.005, 0.02, 0.03, 0.015, 0.0, 0.04, 0.06, 0.08, 0.01};
  double d = 0.0, work = 0.0;
  for (double e : path) {
    const double eps[6] = {e, 0, 0, 0, 0, 0};
    const double volume = 2e-6;
    strain_to(p, r, eps, volume);
    const double grown = std::min(std::max(d, (e - card.t0) / (card.t_max - card.t0)), 1.0);
    const double s = std::max(1 - grown * grown, 0.01);
    double sigma[6];
    elastic(r, eps, sigma);
    if (grown > d) work += volume * (grown - d) * 0.5 * s * sigma[0] * e;
    d = grown;
    EXPECT_NEAR(p.hist[hybrix_hist::kDamage], d, 1e-15) << e;
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(p.stress[i], s * sigma[i], 1e-12 * kSheetE * 0.1) << e << " " << i;
    EXPECT_NEAR(p.hist[hybrix_hist::kDissipation], work, 1e-12 * work) << e;
  }
  EXPECT_EQ(d, 1.0);
}

// Axes a = y, b = -x: loading along y equals the unturned model along x.
TEST(HybrixPaths, AxesTurnedAboutTheNormal) {
  HybrixCard card;
  card.kg = 1e9;
  card.buckling = 2.0;
  const Record r = hybrix_record(card);
  const double a[3] = {0, 1, 0}, b[3] = {-1, 0, 0};
  PointState plain = hybrix_point(r), turned = hybrix_point(r, a, b);
  const double steps[] = {0.01, 0.03, 0.02};
  for (double e : steps) {
    const double along_x[6] = {e, -0.3 * e, -0.02, 0.004, 0, 0};
    const double along_y[6] = {-0.3 * e, e, -0.02, -0.004, 0, 0};
    strain_to(plain, r, along_x);
    strain_to(turned, r, along_y);
    EXPECT_NEAR(turned.stress[1], plain.stress[0], 1e-12 * std::fabs(plain.stress[0]));
    EXPECT_NEAR(turned.stress[0], plain.stress[1], 1e-12 * std::fabs(plain.stress[0]));
    EXPECT_NEAR(turned.stress[2], plain.stress[2], 1e-12 * std::fabs(plain.stress[0]));
    EXPECT_NEAR(turned.stress[3], -plain.stress[3], 1e-12 * std::fabs(plain.stress[0]));
    EXPECT_EQ(turned.hist[hybrix_hist::kDamage], plain.hist[hybrix_hist::kDamage]);
  }
  EXPECT_GT(plain.hist[hybrix_hist::kDamage], 0.0);
}

// Objectivity of a damaged point with axes at 30 degrees about z.
TEST(HybrixObjectivity, RigidRotationDamagedInTurnedAxes) {
  HybrixCard card;
  card.kg = 1e9;
  card.buckling = 1.0;
  const Record r = hybrix_record(card);
  const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
  const double a[3] = {c30, s30, 0}, b[3] = {-s30, c30, 0};
  Driven d(hybrix_point(r, a, b));
  auto update = [&](PointState& p, const double* deps) {
    mat_hybrix_point(p.strain, p.stress, p.hist.data(), r.data(), 1e-6);
  };
  const double stretch[9] = {1.03, 0.004, 0.0, 0.002, 0.995, 0.0, 0.0, 0.0, 0.97};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[hybrix_hist::kDamage], 0.1);
  ASSERT_GT(d.point.hist[hybrix_hist::kCoreDamage], 0.0);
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
  for (int i = 0; i < hybrix_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], still.point.hist[i],
                1e-10 * std::fabs(still.point.hist[i]) + 1e-15)
        << i;
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
