// MULTILAYER_ORTHOTROPIC at one point against closed forms: uniaxial stress
// and shear in layer axes, layer axes turned about z, the fibre directions of
// the failure index, the failed states of the erosion switch, the strain
// increment check, the viscous stress, the record start-up and objectivity
// under a rigid rotation.
#include "materials/models/mat_ml_orthotropic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "materials/material_test_support.h"
#include "numerics.h"
#include "materials/rubber_test_support.h"

namespace {

// Layer constants (moduli along axes a = 1, b = 2, c = 3).
constexpr double kEa = 140e9, kEb = 10e9, kEc = 9e9;
constexpr double kGab = 5e9, kGac = 4.5e9;
constexpr double kNuab = 0.3, kNuac = 0.28, kNubc = 0.4;
constexpr double kRho = 1550.0;
constexpr double kDegree = 0.017453292519943295;

struct MlCard {
  double eps_t = 0.0, eps_c = 0.0, erode = 0.0, c = 0.0;
  std::vector<double> directions;  // degrees
};

Record ml_record(const MlCard& k) {
  using namespace ml_slot;
  Record r{};
  r[mat_slot::kDensity] = kRho;
  r[ml_slot::kE1] = kEa, r[ml_slot::kE2] = kEb, r[ml_slot::kE3] = kEc;
  r[ml_slot::kG12] = kGab, r[ml_slot::kG13] = kGac, r[8] = 3.6e9;
  r[ml_slot::kPr12] = kNuab, r[ml_slot::kPr13] = kNuac, r[ml_slot::kPr23] = kNubc;
  r[kTensileStrain] = std::fabs(k.eps_t);
  r[kCompressiveStrain] = -std::fabs(k.eps_c);
  r[kErode] = k.erode;
  r[kDirections] = static_cast<double>(k.directions.size());
  for (size_t i = 0; i < k.directions.size(); ++i) r[kDirection + i] = k.directions[i] * kDegree;
  r[kViscosity] = k.c;
  init_mat_ml_orthotropic_cmat_(r.data());
  return r;
}

// A point whose layer axes are turned by angle (radians) about z.
PointState ml_point(double angle = 0.0) {
  PointState p(ml_hist::kCount);
  const double c = std::cos(angle), s = std::sin(angle);
  const double q[9] = {c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0};
  for (int i = 0; i < 9; ++i) p.hist[ml_hist::kOrientation + i] = q[i];
  return p;
}

// Sets the total strain (engineering shears) with that increment and updates.
void strain_to(PointState& p, const Record& r, const double* strain, double dt_mean = 1e-6) {
  double deps[6];
  for (int i = 0; i < 6; ++i) deps[i] = strain[i] - p.strain[i], p.strain[i] = strain[i];
  mat_ml_orthotropic_point(p.strain, deps, p.stress, p.counter, p.hist.data(), r.data(), dt_mean);
}

TEST(MlOrthotropic, RecordStartup) {
  const Record r = ml_record(MlCard{});
  EXPECT_EQ(r[ml_slot::kTensileStrain], 1e20);
  EXPECT_EQ(r[ml_slot::kCompressiveStrain], -1e20);
  // C S = I with the compliance of the card.
  const double s[3][3] = {{1 / kEa, -kNuab / kEa, -kNuac / kEa},
                          {-kNuab / kEa, 1 / kEb, -kNubc / kEb},
                          {-kNuac / kEa, -kNubc / kEb, 1 / kEc}};
  const double* c = r.data() + ml_slot::kStiffness;
  const double cm[3][3] = {{c[0], c[3], c[5]}, {c[3], c[1], c[4]}, {c[5], c[4], c[2]}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 3; ++k) sum += cm[i][k] * s[k][j];
      EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-14) << i << j;
    }
  EXPECT_EQ(r[ml_slot::kShear], 2.0 * kGab);
  EXPECT_EQ(r[ml_slot::kShear + 1], kEb / (1.0 + kNubc));
  EXPECT_EQ(r[ml_slot::kShear + 2], 2.0 * kGac);
  MlCard viscous;
  viscous.c = 2e4;
  EXPECT_DOUBLE_EQ(init_mat_ml_orthotropic_xi(ml_record(viscous).data()),
                   2e4 / std::sqrt(2.0 * kRho * kEc));
  EXPECT_FALSE(ml_orthotropic_oriented(PointState(ml_hist::kCount).hist.data()));
  EXPECT_TRUE(ml_orthotropic_oriented(ml_point().hist.data()));
}

// Uniaxial stress along layer axis k: the strains of the compliance column
// give sigma_kk = E_k eps_kk and no other stress.
TEST(MlOrthotropic, UniaxialStressAlongEachLayerAxis) {
  const Record r = ml_record(MlCard{});
  const double eps = 2e-3;
  const double strains[3][6] = {{eps, -kNuab * eps, -kNuac * eps, 0, 0, 0},
                                {-kNuab / kEa * kEb * eps, eps, -kNubc * eps, 0, 0, 0},
                                {-kNuac / kEa * kEc * eps, -kNubc / kEb * kEc * eps, eps, 0, 0, 0}};
  const double moduli[3] = {kEa, kEb, kEc};
  for (int k = 0; k < 3; ++k) {
    PointState p = ml_point();
    strain_to(p, r, strains[k]);
    const double sigma = moduli[k] * eps;
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(p.stress[i], i == k ? sigma : 0.0, 1e-10 * sigma) << k << " " << i;
    EXPECT_NEAR(p.hist[ml_hist::kEnergy], 0.5 * sigma * eps, 1e-10 * sigma * eps);
  }
}

// Shear in layer axes: sigma12 = 2 G12 e12, sigma23 = E2/(1 + pr23) e23,
// sigma13 = 2 G13 e13 (tensor shears e = gamma / 2).
TEST(MlOrthotropic, ShearInLayerAxes) {
  const Record r = ml_record(MlCard{});
  const double gamma = 1e-3;
  PointState p = ml_point();
  const double strain[6] = {0, 0, 0, gamma, 2 * gamma, 3 * gamma};
  strain_to(p, r, strain);
  EXPECT_NEAR(p.stress[kXY], 2 * kGab * 0.5 * gamma, 1e-10 * kGab * gamma);
  EXPECT_NEAR(p.stress[kYZ], kEb / (1 + kNubc) * gamma, 1e-10 * kGab * gamma);
  EXPECT_NEAR(p.stress[kXZ], 2 * kGac * 1.5 * gamma, 1e-10 * kGab * gamma);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p.stress[i], 0.0) << i;
}

// Layer axes turned 30 degrees about z: the global stress is the layer
// stress of the layer strain turned with the axes.
TEST(MlOrthotropic, LayerAxesTurnedAboutZ) {
  const Record r = ml_record(MlCard{});
  const double angle = 30.0 * kDegree;
  PointState turned = ml_point(angle);
  PointState aligned = ml_point();
  // A general layer strain, tensor shears, and its global form Q e Q^T.
  const double layer[6] = {1.5e-3, -0.7e-3, 0.4e-3, 0.3e-3, -0.2e-3, 0.25e-3};
  const double* q = turned.hist.data() + ml_hist::kOrientation;
  double global[6];
  transform_tensor3_(layer, q, global, 0);
  double engineering[6] = {global[0],     global[1],     global[2],
                           2 * global[3], 2 * global[4], 2 * global[5]};
  strain_to(turned, r, engineering);
  double layer_engineering[6] = {layer[0],     layer[1],     layer[2],
                                 2 * layer[3], 2 * layer[4], 2 * layer[5]};
  strain_to(aligned, r, layer_engineering);
  double expected[6];
  transform_tensor3_(aligned.stress, q, expected, 0);
  double scale = 0.0;
  for (double v : aligned.stress) scale = std::max(scale, std::fabs(v));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(turned.stress[i], expected[i], 1e-12 * scale) << i;
  EXPECT_NEAR(turned.hist[ml_hist::kEnergy], aligned.hist[ml_hist::kEnergy],
              1e-12 * aligned.hist[ml_hist::kEnergy]);
}

// The failure index of one fibre: 0 degrees reads e11, 90 degrees e22, 45
// degrees (e11 + e22)/2 + e12; tension against eps_t, compression against
// eps_c; V never decreases and stops at 1.
struct FibreCase {
  double angle;
  double strain[6];
  double expected;  // V
};

class MlFibre : public ::testing::TestWithParam<FibreCase> {};

TEST_P(MlFibre, FailureIndex) {
  const FibreCase c = GetParam();
  MlCard card;
  card.eps_t = 0.01, card.eps_c = 0.02;
  card.directions = {c.angle};
  const Record r = ml_record(card);
  PointState p = ml_point();
  strain_to(p, r, c.strain);
  EXPECT_NEAR(p.hist[ml_hist::kFailure], c.expected, 1e-14);
}
INSTANTIATE_TEST_SUITE_P(Angles, MlFibre,
                         ::testing::Values(FibreCase{0.0, {4e-3, 6e-3, 0, 0, 0, 0}, 0.4},
                                           FibreCase{90.0, {4e-3, 6e-3, 0, 0, 0, 0}, 0.6},
                                           FibreCase{0.0, {-5e-3, 6e-3, 0, 0, 0, 0}, 0.25},
                                           FibreCase{90.0, {6e-3, -5e-3, 0, 0, 0, 0}, 0.25},
                                           FibreCase{45.0, {2e-3, 1e-3, 0, 4e-3, 0, 0}, 0.35},
                                           FibreCase{0.0, {1.5e-2, 0, 0, 0, 0, 0}, 1.0},
                                           FibreCase{90.0, {0, -4e-2, 0, 0, 0, 0}, 1.0}));

TEST(MlOrthotropic, WithoutFibresOnlyTheIncrementCheckFails) {
  MlCard card;
  card.eps_t = 1e-4;
  const Record r = ml_record(card);
  PointState p = ml_point();
  const double strain[6] = {0.5, 0.0, 0.0, 0.0, 0.0, 0.0};
  strain_to(p, r, strain);
  EXPECT_EQ(p.hist[ml_hist::kFailure], 0.0);
  EXPECT_NEAR(p.stress[0], r[ml_slot::kStiffness] * 0.5, 1e-6);
}

// Failed points by the erosion switch: 0 and 1 carry the hydrostatic stress
// min(C11, C22, C33) tr(e)/3 (1 counting the point in every step), 2 keeps
// the orthotropic stress.
class MlErode : public ::testing::TestWithParam<int> {};

TEST_P(MlErode, FailedPointStress) {
  const int erode = GetParam();
  MlCard card;
  card.eps_t = 2e-3;
  card.erode = erode;
  card.directions = {0.0};
  const Record r = ml_record(card);
  const double* c = r.data() + ml_slot::kStiffness;
  const double smallest = std::min({c[0], c[1], c[2]});
  PointState p = ml_point();
  PointState intact = ml_point();
  const Record plain = ml_record(MlCard{});
  double strain[6] = {0, 0, 0, 0, 0, 0};
  int failed_steps = 0;
  for (int k = 1; k <= 6; ++k) {
    strain[0] = 1e-3 * k;
    strain[1] = -0.2e-3 * k;
    strain[3] = 0.1e-3 * k;
    strain_to(p, r, strain);
    strain_to(intact, plain, strain);
    if (1e-3 * k >= 2e-3) ++failed_steps;
    EXPECT_EQ(p.hist[ml_hist::kFailure], std::min(1.0, 1e-3 * k / 2e-3)) << k;
    if (1e-3 * k < 2e-3 || erode == 2) {
      for (int i = 0; i < 6; ++i) EXPECT_EQ(p.stress[i], intact.stress[i]) << k << " " << i;
    } else {
      const double hydro = smallest * (strain[0] + strain[1] + strain[2]) / 3.0;
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.stress[i], hydro, 1e-12 * std::fabs(hydro)) << k;
      for (int i = 3; i < 6; ++i) EXPECT_NEAR(p.stress[i], 0.0, 1e-12 * std::fabs(hydro)) << k;
    }
  }
  EXPECT_EQ(p.counter, erode == 1 ? failed_steps : 0);
}
INSTANTIATE_TEST_SUITE_P(Switches, MlErode, ::testing::Values(0, 1, 2));

// An increment component of exactly 1 passes; above 1 the point fails with
// zero stress (counted with erode 1).
TEST(MlOrthotropic, StrainIncrementCheck) {
  MlCard card;
  card.erode = 1;
  const Record r = ml_record(card);
  PointState p = ml_point();
  const double one[6] = {0, 0, 0, 0, -1.0, 0};
  strain_to(p, r, one);
  EXPECT_EQ(p.hist[ml_hist::kFailure], 0.0);
  EXPECT_EQ(p.counter, 0);
  EXPECT_NE(p.stress[kYZ], 0.0);
  const double above[6] = {0, 0, 0, 0, -1.0, std::nextafter(1.0, 2.0)};
  strain_to(p, r, above);
  EXPECT_EQ(p.hist[ml_hist::kFailure], 1.0);
  EXPECT_EQ(p.counter, 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.stress[i], 0.0) << i;
}

// Viscous stress c deps / dt_mean on every component (engineering shears),
// none at a mean step not above 1e-20.
TEST(MlOrthotropic, ViscousStress) {
  MlCard card;
  card.c = 3e4;
  const Record r = ml_record(card);
  const Record plain = ml_record(MlCard{});
  const double strain[6] = {1e-4, -2e-4, 0.5e-4, 3e-4, -1e-4, 2e-4};
  for (double dt_mean : {1e-6, 1e-20}) {
    PointState p = ml_point(0.3), q = ml_point(0.3);
    strain_to(p, r, strain, dt_mean);
    strain_to(q, plain, strain, dt_mean);
    for (int i = 0; i < 6; ++i) {
      const double viscous = dt_mean > 1e-20 ? card.c * strain[i] / dt_mean : 0.0;
      EXPECT_NEAR(p.stress[i], q.stress[i] + viscous, 1e-12 * std::fabs(q.stress[i] + viscous))
          << i;
    }
  }
}

// Stretched 0.5 % and turned rigidly by 90 degrees: co-rotated stress and
// history unchanged, the global stress turned with the body.
TEST(MlOrthotropic, ObjectiveUnderRigidRotation) {
  MlCard card;
  card.eps_t = 0.05, card.directions = {0.0, 45.0};
  const Record r = ml_record(card);
  Driven d(ml_point(20.0 * kDegree));
  auto update = [&](PointState& p, const double* deps) {
    mat_ml_orthotropic_point(p.strain, deps, p.stress, p.counter, p.hist.data(), r.data(), 1e-6);
  };
  const double stretch[9] = {1.005, 0.001, 0.0, 0.002, 0.998, 0.0, 0.0, 0.0, 0.999};
  const int steps = 50;
  for (int k = 1; k <= steps; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / steps;
    drive(d, f, update);
  }
  const PointState held = d.point;
  double global0[6];
  transform_tensor3_(held.stress, d.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, stretch, update, turn);
  double scale = 0.0;
  for (double v : held.stress) scale = std::max(scale, std::fabs(v));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < ml_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * std::fabs(held.hist[i])) << i;
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
