// TISSUE_DISPERSED at one point against closed forms: the undeformed state,
// the neo-Hookean matrix in uniaxial extension and simple shear, the
// volumetric term, one exponential fibre family along its axis, two
// symmetric families, the helical law at its two ends, the start-up of the
// axes and weights, the time-step moduli and objectivity.
#include "materials/models/mat_tissue_dispersed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "materials/material_test_support.h"
#include "numerics.h"
#include "materials/rubber_test_support.h"

namespace {

namespace s = tissue_slot;
constexpr double kMu = 2.0e3, kKappa = 5.0e5;

struct TissueCard {
  double zeta = 0.0, share = 0.0, law = 2.0, a = 0.0, b = 0.0, ef = 0.0, families = 1.0,
         theta = 0.0, stiffness = 1.0, texture = 0.0;
};

Record tissue_record(const TissueCard& k) {
  Record r{};
  r[mat_slot::kDensity] = 1000.0;
  r[s::kMu] = kMu;
  r[s::kZeta] = k.zeta;
  r[s::kInPlaneShare] = k.share;
  r[s::kKappa] = kKappa;
  r[s::kLaw] = k.law;
  r[s::kA] = k.a;
  r[s::kB] = k.b;
  r[s::kFibreModulus] = k.ef;
  r[s::kFamilies] = k.families;
  r[s::kTheta] = k.theta;
  r[s::kStiffness] = k.stiffness;
  r[s::kTexture] = k.texture;
  return r;
}

// Started point with direction vectors x and y.
std::array<double, tissue_hist::kCount> started(const Record& r) {
  std::array<double, tissue_hist::kCount> h{};
  h[0] = 1.0, h[4] = 1.0;
  EXPECT_TRUE(init_mat_tissue_dispersed_point(h.data(), r.data()));
  return h;
}

// Global Cauchy stress at deformation gradient f.
void stress_at(const Record& r, const double* f, double* global, double* gmax = nullptr,
               double* kmax = nullptr) {
  const auto h = started(r);
  double rot[9], u[6], u_inv[6], local[6];
  polar_decomposition_(f, rot, u, u_inv);
  double g = 0.0, k = 0.0;
  mat_tissue_dispersed_point(local, f, u, h.data(), r.data(), g, k);
  transform_tensor3_(local, rot, global, 0);
  if (gmax) *gmax = g;
  if (kmax) *kmax = k;
}

TEST(TissueDispersed, UndeformedStateCarriesNoStress) {
  TissueCard card;
  card.a = 100.0, card.b = 3.0, card.families = 2.0, card.theta = 0.5, card.zeta = 0.3;
  card.share = 0.4;
  const double f[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double sig[6];
  stress_at(tissue_record(card), f, sig);
  for (double v : sig) EXPECT_NEAR(v, 0.0, 1e-9);
}

// Uniaxial isochoric extension and compression along x, fibres off.
TEST(TissueDispersed, MatrixInIsochoricExtension) {
  const Record r = tissue_record(TissueCard{});
  for (double l : {0.6, 0.9, 1.0001, 1.3, 2.0}) {
    double f[9], sig[6];
    diagonal_f(l, 1.0 / std::sqrt(l), 1.0 / std::sqrt(l), f);
    stress_at(r, f, sig);
    const double expected = 2.0 * kMu * (l * l - 1.0 / l);
    EXPECT_NEAR(sig[kXX] - sig[kYY], expected, 1e-12 * kMu * std::max(1.0, l * l)) << l;
    EXPECT_NEAR(sig[kYY], sig[kZZ], 1e-12 * kMu) << l;
    EXPECT_NEAR(sig[kXY], 0.0, 1e-12 * kMu) << l;
  }
}

// Simple shear x += g y: neo-Hookean sigma_xy = 2 mu g,
// sigma_xx - sigma_yy = 2 mu g^2.
TEST(TissueDispersed, MatrixInSimpleShear) {
  const Record r = tissue_record(TissueCard{});
  for (double g : {0.01, 0.3, 1.0}) {
    const double f[9] = {1, 0, 0, g, 1, 0, 0, 0, 1};
    double sig[6];
    stress_at(r, f, sig);
    EXPECT_NEAR(sig[kXY], 2.0 * kMu * g, 1e-10 * kMu) << g;
    EXPECT_NEAR(sig[kXX] - sig[kYY], 2.0 * kMu * g * g, 1e-10 * kMu) << g;
    EXPECT_NEAR(sig[kYZ], 0.0, 1e-10 * kMu) << g;
  }
}

TEST(TissueDispersed, HydrostaticState) {
  TissueCard card;
  card.a = 50.0, card.b = 2.0;  // isotropic stretch leaves I4 = 1: no fibre stress
  const Record r = tissue_record(card);
  for (double l : {0.8, 0.95, 1.05, 1.2}) {
    double f[9], sig[6];
    diagonal_f(l, l, l, f);
    stress_at(r, f, sig);
    const double j = l * l * l;
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(sig[i], kKappa * (j - 1.0 / j), 1e-12 * kKappa) << l;
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(sig[i], 0.0, 1e-12 * kKappa) << l;
  }
}

// One exponential family along x with no dispersion: the fibre adds
// k1 l (exp(k2 (l^2 - 1)/2) - 1) to sigma_xx - sigma_yy.
TEST(TissueDispersed, ExponentialFibreAlongItsAxis) {
  TissueCard card;
  card.a = 300.0, card.b = 4.0;
  const Record r = tissue_record(card);
  for (double l : {0.9, 1.1, 1.25}) {
    double f[9], sig[6];
    diagonal_f(l, 1.0 / std::sqrt(l), 1.0 / std::sqrt(l), f);
    stress_at(r, f, sig);
    const double fibre = card.a * l * (std::exp(card.b * (l * l - 1.0) / 2.0) - 1.0);
    const double expected = 2.0 * kMu * (l * l - 1.0 / l) + fibre;
    EXPECT_NEAR(sig[kXX] - sig[kYY], expected, 1e-12 * std::fabs(expected) + 1e-9) << l;
  }
}

// Two families at +-theta about x, dispersed, pulled along x (and along y):
// no shear stress, equal lateral stresses only when pulled along x.
TEST(TissueDispersed, SymmetricFamiliesCarryNoShear) {
  for (double law : {1.0, 2.0}) {
    TissueCard card;
    card.law = law, card.families = 2.0, card.theta = 0.6, card.zeta = 0.4, card.share = 0.3;
    card.a = law == 1.0 ? 0.1 : 100.0, card.b = law == 1.0 ? 0.05 : 3.0, card.ef = 1e5;
    const Record r = tissue_record(card);
    for (int axis = 0; axis < 2; ++axis) {
      const double l = 1.15;
      double f[9], sig[6];
      if (axis == 0)
        diagonal_f(l, 1.0 / std::sqrt(l), 1.0 / std::sqrt(l), f);
      else
        diagonal_f(1.0 / std::sqrt(l), l, 1.0 / std::sqrt(l), f);
      stress_at(r, f, sig);
      const double scale = std::fabs(sig[kXX]) + std::fabs(sig[kYY]);
      for (int i = 3; i < 6; ++i) EXPECT_NEAR(sig[i], 0.0, 1e-13 * scale) << law << axis << i;
    }
  }
}

// The helical law: no fibre stress at fibre stretch 1, continuous at the
// straightening stretch lambda_c = K0 / a.
TEST(TissueDispersed, HelicalLawEnds) {
  TissueCard card;
  card.law = 1.0, card.a = 0.2, card.b = 0.03, card.ef = 2e5;
  const Record r = tissue_record(card);
  const tissue_detail::FibreFactors one = tissue_detail::fibre_factors(r.data(), 1.0, 1.0);
  EXPECT_EQ(one.psi1, 0.0);
  const double k0 = std::sqrt(std::pow(2.0 * M_PI * card.b, 2) + card.a * card.a);
  const double lc = k0 / card.a;
  const double below = tissue_detail::fibre_factors(r.data(), lc * lc * (1.0 - 1e-12), 1.0).psi1;
  const double above = tissue_detail::fibre_factors(r.data(), lc * lc * (1.0 + 1e-12), 1.0).psi1;
  EXPECT_GT(below, 0.0);
  EXPECT_NEAR(below, above, 1e-6 * above);
  // Straightened: the slope of the fibre stress psi lambda is Ef.
  const double l1 = lc * 1.1, l2 = lc * 1.2;
  const double p1 = tissue_detail::fibre_factors(r.data(), l1 * l1, 1.0).psi1;
  const double p2 = tissue_detail::fibre_factors(r.data(), l2 * l2, 1.0).psi1;
  EXPECT_NEAR((p2 * l2 - p1 * l1) / (l2 - l1), card.ef, 1e-9 * card.ef);
}

// Start-up: axes from the direction vectors, global axes when one is
// missing, weights from the lengths; two families at no angle refused.
TEST(TissueDispersed, StartupAxesAndWeights) {
  struct Case {
    double a[3], b[3];
    double axes[9];
    double weights[3];
  };
  const double r2 = std::sqrt(0.5);
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 1}},
      {{0.6, 0, 0}, {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.6, 0, 0.4}},
      {{0.5, 0.5, 0}, {0, 0.3, 0}, {r2, r2, 0, -r2, r2, 0, 0, 0, 1}, {r2, 0.3, 0.7 - r2}},
  };
  TissueCard card;
  card.texture = 1.0;
  const Record r = tissue_record(card);
  for (const Case& c : cases) {
    std::array<double, tissue_hist::kCount> h{};
    for (int i = 0; i < 3; ++i) h[i] = c.a[i], h[3 + i] = c.b[i];
    ASSERT_TRUE(init_mat_tissue_dispersed_point(h.data(), r.data()));
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(h[i], c.axes[i], 1e-15) << i;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(h[9 + i], c.weights[i], 1e-15) << i;
  }
  card.families = 2.0;
  std::array<double, tissue_hist::kCount> h{};
  EXPECT_FALSE(init_mat_tissue_dispersed_point(h.data(), tissue_record(card).data()));
  card.theta = 0.1;
  EXPECT_TRUE(init_mat_tissue_dispersed_point(h.data(), tissue_record(card).data()));
}

// Texture weights replace the dispersion: weights 0, 0, 1 put the whole
// fibre along c (z); pulled along x there is no fibre stress.
TEST(TissueDispersed, TextureWeightsFromTheVectors) {
  TissueCard card;
  card.texture = 1.0, card.a = 300.0, card.b = 4.0;
  const Record r = tissue_record(card);
  std::array<double, tissue_hist::kCount> h{};
  ASSERT_TRUE(init_mat_tissue_dispersed_point(h.data(), r.data()));
  const double l = 1.2;
  double f[9], rot[9], u[6], u_inv[6], sig[6], g = 0.0, k = 0.0;
  diagonal_f(1.0 / std::sqrt(l), 1.0 / std::sqrt(l), l, f);
  polar_decomposition_(f, rot, u, u_inv);
  mat_tissue_dispersed_point(sig, f, u, h.data(), r.data(), g, k);
  const double fibre = card.a * l * (std::exp(card.b * (l * l - 1.0) / 2.0) - 1.0);
  EXPECT_NEAR(sig[kZZ] - sig[kXX], 2.0 * kMu * (l * l - 1.0 / l) + fibre, 1e-9);
}

// Time-step moduli: from the fibre tangent (and kappa) with option 1; from
// the full tangent otherwise, at F = I its largest entry 8 mu / 3 + 2 kappa.
TEST(TissueDispersed, TimeStepModuli) {
  TissueCard card;
  card.a = 300.0, card.b = 4.0;
  const double l = 1.2;
  double f[9], sig[6], g, k;
  diagonal_f(l, 1.0 / std::sqrt(l), 1.0 / std::sqrt(l), f);
  stress_at(tissue_record(card), f, sig, &g, &k);
  EXPECT_NEAR(g, std::exp((l * l - 1.0) * card.b / 2.0) * l * card.b * card.a, 1e-9);
  EXPECT_EQ(k, kKappa);
  card.stiffness = 0.0;
  card.a = 0.0;
  diagonal_f(1, 1, 1, f);
  stress_at(tissue_record(card), f, sig, &g, &k);
  EXPECT_NEAR(g, 8.0 * kMu / 3.0 + 2.0 * kKappa, 1e-6);
  EXPECT_NEAR(k, 8.0 * kMu / 3.0 + 2.0 * kKappa, 1e-6);
  // Deformed, with fibres: the moduli bound the secant stiffness of a small
  // extra stretch along the fibre.
  card.a = 300.0;
  const Record r = tissue_record(card);
  diagonal_f(l, 1.0 / std::sqrt(l), 1.0 / std::sqrt(l), f);
  stress_at(r, f, sig, &g, &k);
  double f2[9], sig2[6];
  diagonal_f(l * (1.0 + 1e-6), 1.0 / std::sqrt(l), 1.0 / std::sqrt(l), f2);
  stress_at(r, f2, sig2);
  EXPECT_LE((sig2[kXX] - sig[kXX]) / 1e-6, g * (1.0 + 1e-6));
  EXPECT_GE(g, 2.0 * kKappa);
}

// Stretched with two dispersed exponential families, turned rigidly by 90
// degrees: co-rotated stress unchanged, global stress turned with the body.
TEST(TissueDispersed, ObjectiveUnderRigidRotation) {
  TissueCard card;
  card.a = 200.0, card.b = 2.0, card.families = 2.0, card.theta = 0.4, card.zeta = 0.3;
  card.share = 0.5, card.stiffness = 0.0;
  const Record r = tissue_record(card);
  const auto hist = started(r);
  Driven d(PointState(tissue_hist::kCount));
  double current[9];
  double g = 0.0, k = 0.0;
  auto step = [&](PointState& p, const double*) {
    mat_tissue_dispersed_point(p.stress, current, d.stretch, hist.data(), r.data(), g, k);
  };
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double stretch[9] = {1.3, 0.05, 0.0, 0.1, 0.9, 0.0, 0.0, 0.0, 0.87};
  drive_to(d, identity, stretch, 20, current, step);
  const PointState held = d.point;
  double global0[6];
  global_of(stretch, held.stress, global0);
  double turn[9];
  rotate_rigidly_f(d, stretch, current, step, turn);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(held.stress[i]));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  double global1[6], expected[6];
  global_of(current, d.point.stress, global1);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
