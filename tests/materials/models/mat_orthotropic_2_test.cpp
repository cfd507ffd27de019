// ORTHOTROPIC_2 at one point against closed forms: the fibre direction of the
// start-up on hexahedra and other families, the matrix alone following its
// hardening curve in uniaxial stress, the ductile damage, the fibre alone
// along its direction, the fibre break, the guarded return on a softening
// curve and objectivity under a rigid rotation.
#include "materials/models/mat_orthotropic_2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "materials/foam_fabric_support.h"
#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kYoung = 3e9, kNu = 0.35, kFibreE = 70e9;

struct O2Card {
  double eta = 0.0, wc = 0.0, sig_fail = 0.0, erode = 0.0, alpha = 0.0;
  double n[3] = {1.0, 0.0, 0.0}, x0[3] = {0.0, 0.0, 0.0};
  int32_t curve = 1;
};

Record o2_record(const O2Card& k) {
  using namespace ortho2_slot;
  Record r = elastic_constants(1200.0, kYoung, kNu);
  r[kFibreModulus] = kFibreE;
  for (int i = 0; i < 3; ++i) r[kOrigin + i] = k.x0[i], r[kDirection + i] = k.n[i];
  r[kAngle] = k.alpha, r[kCurve] = k.curve, r[kFraction] = k.eta, r[kDamageWork] = k.wc;
  r[kFibreStrength] = k.sig_fail, r[kErode] = k.erode;
  return r;
}

// Hardening curve 1: sigma_y = 60e6 + 200e6 eps_p; curve 2 softens steeply to
// zero at eps_p = 1e-3.
CurveTable curves() {
  CurveTable t;
  t.add({{0.0, 60e6}, {1.0, 260e6}});
  t.add({{0.0, 60e6}, {1e-3, 0.0}, {1.0, 0.0}});
  return t;
}

PointState o2_point(const double* a0) {
  PointState p(ortho2_hist::kCount);
  for (int i = 0; i < 3; ++i) p.hist[ortho2_hist::kFibre + i] = a0[i];
  return p;
}

// Corners of a box [0, lx] x [0, ly] x [0, lz] in the order of a hexahedron.
void box(double lx, double ly, double lz, double* x) {
  const double c[8][3] = {{0, 0, 0},  {lx, 0, 0},  {lx, ly, 0},  {0, ly, 0},
                          {0, 0, lz}, {lx, 0, lz}, {lx, ly, lz}, {0, ly, lz}};
  for (int k = 0; k < 8; ++k)
    for (int i = 0; i < 3; ++i) x[3 * k + i] = c[k][i];
}

TEST(Orthotropic2, StiffnessRecordTerms) {
  O2Card card;
  card.eta = 0.4;
  const Record r = o2_record(card);
  const double g = kYoung / (2 * (1 + kNu)), k = kYoung / (3 * (1 - 2 * kNu));
  EXPECT_DOUBLE_EQ(init_mat_orthotropic_2_shear(r.data()), g * 0.6 + 0.5 * kFibreE * 0.4);
  EXPECT_DOUBLE_EQ(init_mat_orthotropic_2_bulk(r.data()), k * 0.6 + kFibreE * 0.4 / 3.0);
}

// The fibre direction a0: in the largest face of a hexahedron (normal m away
// from x0), the projection of n turned by alpha towards n x m; always a unit
// vector; n along m gives n; other families take n.
struct FibreCase {
  const char* name;
  double box[3];
  double n[3];
  double x0[3];
  double alpha;
  bool hexahedron;
  double a0[3];
};

class O2Fibre : public ::testing::TestWithParam<FibreCase> {};

TEST_P(O2Fibre, InitialDirection) {
  const FibreCase c = GetParam();
  O2Card card;
  for (int i = 0; i < 3; ++i) card.n[i] = c.n[i], card.x0[i] = c.x0[i];
  card.alpha = c.alpha;
  const Record r = o2_record(card);
  double x[24], a0[3];
  box(c.box[0], c.box[1], c.box[2], x);
  orthotropic_2_fibre(r.data(), c.hexahedron ? x : nullptr, a0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a0[i], c.a0[i], 1e-12) << c.name << " " << i;
}
// The card's degree constant.
const double kS30 = std::sin(30 * kCardDegree), kC30 = std::cos(30 * kCardDegree);
const double kS90 = std::sin(90 * kCardDegree), kC90 = std::cos(90 * kCardDegree);
INSTANTIATE_TEST_SUITE_P(
    Faces, O2Fibre,
    ::testing::Values(
        // Flat box, largest faces normal to z; x0 above: m = -z, n x m = +y.
        FibreCase{"hex_0", {2, 2, 0.5}, {1, 0, 0}, {1, 1, 5}, 0.0, true, {1, 0, 0}},
        FibreCase{"hex_30", {2, 2, 0.5}, {1, 0, 0}, {1, 1, 5}, 30.0, true, {kC30, kS30, 0}},
        FibreCase{"hex_90", {2, 2, 0.5}, {1, 0, 0}, {1, 1, 5}, 90.0, true, {kC90, kS90, 0}},
        // x0 below: m = +z and the turn goes the other way.
        FibreCase{"hex_30_below", {2, 2, 0.5}, {1, 0, 0}, {1, 1, -5}, 30.0, true, {kC30, -kS30, 0}},
        // n out of the face plane: projected and normalised.
        FibreCase{"hex_out_of_plane", {2, 2, 0.5}, {3, 0, 4}, {1, 1, 5}, 0.0, true, {1, 0, 0}},
        // n along the face normal: a0 = n.
        FibreCase{"hex_along_normal", {2, 2, 0.5}, {0, 0, 2}, {1, 1, 5}, 30.0, true, {0, 0, 1}},
        // Thin in x: the largest faces are normal to x.
        FibreCase{"hex_thin_x",
                  {0.2, 2, 3},
                  {0, 1, 1},
                  {-5, 0, 0},
                  0.0,
                  true,
                  {0, 1 / std::sqrt(2.0), 1 / std::sqrt(2.0)}},
        // Other families: n normalised, whatever alpha.
        FibreCase{"tetrahedron", {2, 2, 0.5}, {0, 3, 4}, {0, 0, 0}, 30.0, false, {0, 0.6, 0.8}}),
    [](const auto& info) { return std::string(info.param.name); });

// Matrix alone (eta = 0) in uniaxial stress: the stress follows the curve of
// the plastic strain and eps_p = eps - sigma/E.
TEST(Orthotropic2, MatrixFollowsItsCurve) {
  const CurveTable t = curves();
  const Record r = o2_record(O2Card{});
  const double a0[3] = {1, 0, 0};
  PointState p = o2_point(a0);
  const double u[6] = {1, 1, 1, 0, 0, 0};
  auto update = [&](PointState& q, const double* deps) {
    for (int i = 0; i < 6; ++i) q.strain[i] += deps[i];
    mat_orthotropic_2_point(q.strain, deps, u, q.stress, q.counter, q.hist.data(), r.data(),
                            t.hook());
  };
  int plastic = 0;
  for (int k = 0; k < 400; ++k) {
    uniaxial_stress_step(p, 1e-4, update);
    const double eps_p = p.hist[ortho2_hist::kPlasticStrain];
    if (eps_p <= 0.0) continue;
    ++plastic;
    EXPECT_NEAR(p.stress[0], 60e6 + 200e6 * eps_p, 1e-3 * p.stress[0]) << k;
    EXPECT_NEAR(eps_p, p.strain[0] - p.stress[0] / kYoung, 1e-3 * eps_p + 1e-7) << k;
  }
  EXPECT_GT(plastic, 150);
  EXPECT_EQ(p.hist[ortho2_hist::kDamage], 0.0);  // Wc = 0: no damage
}

// Damage D += max(sigma_1, 0) d eps_p / Wc; at 1 the shears go, the point is
// counted with erode on, never without.
class O2Damage : public ::testing::TestWithParam<double> {};

TEST_P(O2Damage, GrowsWithPlasticWork) {
  const CurveTable t = curves();
  O2Card card;
  card.wc = 1e6, card.erode = GetParam();
  const Record r = o2_record(card);
  const double a0[3] = {1, 0, 0};
  PointState p = o2_point(a0);
  const double u[6] = {1, 1, 1, 0, 0, 0};
  auto update = [&](PointState& q, const double* deps) {
    for (int i = 0; i < 6; ++i) q.strain[i] += deps[i];
    mat_orthotropic_2_point(q.strain, deps, u, q.stress, q.counter, q.hist.data(), r.data(),
                            t.hook());
  };
  double expected = 0.0;
  int full = 0;
  for (int k = 0; k < 60; ++k) {
    const double before = p.hist[ortho2_hist::kPlasticStrain];
    PointState trial = p;
    const double deps[6] = {1e-3, -0.5e-3, -0.5e-3, 2e-4, 0, 0};
    update(trial, deps);
    const double d_eps_p = trial.hist[ortho2_hist::kPlasticStrain] - before;
    if (d_eps_p > 0.0 && expected < 1.0) {
      // Largest principal stress of the matrix stress.
      double values[3];
      eigval_3x3_symm_(trial.hist.data() + ortho2_hist::kMatrixStress, values);
      expected = std::min(1.0, expected + std::max(values[0], 0.0) * d_eps_p / card.wc);
    }
    EXPECT_NEAR(trial.hist[ortho2_hist::kDamage], expected, 1e-9) << k;
    if (expected >= 1.0) {
      ++full;
      for (int i = 3; i < 6; ++i) EXPECT_EQ(trial.stress[i], 0.0) << k;
    }
    p = trial;
  }
  EXPECT_GT(full, 0);
  EXPECT_EQ(p.counter, card.erode != 0.0 ? full : 0);
}
INSTANTIATE_TEST_SUITE_P(Erode, O2Damage, ::testing::Values(0.0, 1.0));

// Fibre alone (eta = 1) along a0 stretched by lambda: (lambda - 1) Ef along
// the fibre, in tension and compression; past sig_fail it breaks and never
// carries again.
TEST(Orthotropic2, FibreAloneAlongItsDirection) {
  const CurveTable t = curves();
  O2Card card;
  card.eta = 1.0, card.sig_fail = 700e6;  // breaks at lambda = 1.01
  const Record r = o2_record(card);
  const double c = std::cos(0.3), s = std::sin(0.3);
  const double a0[3] = {c, s, 0};
  Driven d(o2_point(a0));
  auto update = [&](PointState& q, const double* deps) {
    mat_orthotropic_2_point(q.strain, deps, d.stretch, q.stress, q.counter, q.hist.data(), r.data(),
                            t.hook());
  };
  // F = I + (lambda - 1) a0 a0: a pure stretch along the fibre.
  auto stretch_to = [&](double lambda) {
    double f[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) f[i + 3 * j] = (i == j) + (lambda - 1) * a0[i] * a0[j];
    drive(d, f, update);
  };
  for (double lambda : {0.995, 1.0, 1.004, 1.008, 1.0099}) {
    stretch_to(lambda);
    const double sf = (lambda - 1) * kFibreE;
    const double expected[6] = {sf * c * c, sf * s * s, 0, sf * c * s, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], expected[i], 1e-6 * 700e6) << i;
    EXPECT_EQ(d.point.hist[ortho2_hist::kFibreBroken], 0.0);
  }
  for (double lambda : {1.0101, 1.005, 1.0}) {
    stretch_to(lambda);
    EXPECT_EQ(d.point.hist[ortho2_hist::kFibreBroken], 1.0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d.point.stress[i], 0.0) << lambda << " " << i;
  }
}

// A steeply softening curve: the secant step is guarded, so the plastic
// strain never decreases and stays finite.
TEST(Orthotropic2, SofteningCurveReturnsForward) {
  const CurveTable t = curves();
  O2Card card;
  card.curve = 2;
  const Record r = o2_record(card);
  const double a0[3] = {1, 0, 0};
  PointState p = o2_point(a0);
  const double u[6] = {1, 1, 1, 0, 0, 0};
  double last = 0.0;
  for (int k = 0; k < 20; ++k) {
    const double deps[6] = {5e-3, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    mat_orthotropic_2_point(p.strain, deps, u, p.stress, p.counter, p.hist.data(), r.data(),
                            t.hook());
    const double eps_p = p.hist[ortho2_hist::kPlasticStrain];
    ASSERT_TRUE(std::isfinite(eps_p)) << k;
    EXPECT_GE(eps_p, last) << k;
    last = eps_p;
    for (double v : p.stress) EXPECT_TRUE(std::isfinite(v)) << k;
  }
  EXPECT_GT(last, 0.0);
}

// Yielded matrix with an intact fibre, turned rigidly by 90 degrees:
// co-rotated stress and history unchanged, the global stress turned with the
// body.
TEST(Orthotropic2, ObjectiveUnderRigidRotation) {
  const CurveTable t = curves();
  O2Card card;
  card.eta = 0.3, card.wc = 1e7;
  const Record r = o2_record(card);
  const double a0[3] = {0.6, 0.8, 0.0};
  Driven d(o2_point(a0));
  auto update = [&](PointState& q, const double* deps) {
    mat_orthotropic_2_point(q.strain, deps, d.stretch, q.stress, q.counter, q.hist.data(), r.data(),
                            t.hook());
  };
  const double stretch[9] = {1.03, 0.004, 0.0, 0.006, 0.99, 0.0, 0.0, 0.0, 0.985};
  const int steps = 100;
  for (int k = 1; k <= steps; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / steps;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[ortho2_hist::kPlasticStrain], 0.0);
  ASSERT_GT(d.point.hist[ortho2_hist::kDamage], 0.0);
  const PointState held = d.point;
  double global0[6];
  transform_tensor3_(held.stress, d.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, stretch, update, turn);
  const double scale = largest(held.stress);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < ortho2_hist::kMatrixStress; ++i)
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * std::max(1.0, std::fabs(held.hist[i]))) << i;
  for (int i = ortho2_hist::kMatrixStress; i < ortho2_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * scale) << i;
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
