// CABLE at one point through the deformation-gradient driver: the matrix
// from the total strain plus the tension-only fibre law (quadratic, linear
// past the transition, capped) along the principal stretches in uniaxial
// strain; the derived constants; damage past eps_s and failure past eps_f;
// the time-step moduli; objectivity.
#include "materials/models/mat_cable.h"

#include <gtest/gtest.h>

#include <cmath>

#include "materials/foam_fabric_support.h"

namespace {

struct Cable {
  Record r;
  Cable(double ef, double ef2, double e3, double eps_f, double smax)
      : r(elastic_constants(1000.0, 1e6, 0.3)) {
    r[cable_slot::kFibreModulus] = ef;
    r[cable_slot::kQuadratic] = ef2;
    r[cable_slot::kTangent] = e3;
    r[cable_slot::kFailureStrain] = eps_f;
    r[cable_slot::kLargestStress] = smax;
    init_mat_cable_cmat(r.data());
  }
  double fibre(double e) const {
    if (e <= 0.0) return 0.0;
    const double et = r[cable_slot::kTransitionStrain], st = r[cable_slot::kTransitionStress];
    const double s = e > et ? st + r[cable_slot::kTangent] * (e - et)
                            : r[cable_slot::kFibreModulus] * e + r[cable_slot::kQuadratic] * e * e;
    return std::min(s, r[cable_slot::kLargestStress]);
  }
  auto update(double& gmax, double& kmax, const Driven& d) const {
    return [this, &gmax, &kmax, &d](PointState& p, const double*) {
      gmax = kmax = 0.0;
      mat_cable_point(p.strain, d.stretch, p.stress, p.counter, p.hist.data(), r.data(), gmax,
                      kmax);
    };
  }
};

TEST(Cable, DerivedConstants) {
  struct Case {
    double ef, ef2, e3, smax, eps_t, sig_t, eps_s;
  };
  const Case cases[] = {
      // Quadratic to eps_t = 0.1 (slope E3 = 2e9), then linear to sigma_max.
      {1e9, 5e9, 2e9, 3e8, 0.1, 1.5e8, 0.175},
      // Ef2 = 0: linear up to sigma_max.
      {1e9, 0.0, 2e9, 3e8, 1e20, 1e20, 0.3},
      // sigma_max below sigma_t: the root of Ef e + Ef2 e^2 = sigma_max.
      {1e9, 5e9, 2e9, 1e8, 0.1, 1.5e8, std::sqrt(0.03) - 0.1},
  };
  for (const Case& c : cases) {
    const Cable cable(c.ef, c.ef2, c.e3, 0.0, c.smax);
    EXPECT_DOUBLE_EQ(cable.r[cable_slot::kTransitionStrain], c.eps_t);
    EXPECT_DOUBLE_EQ(cable.r[cable_slot::kTransitionStress], c.sig_t);
    EXPECT_NEAR(cable.r[cable_slot::kCapStrain], c.eps_s, 1e-12);
    EXPECT_EQ(cable.r[cable_slot::kFailureStrain], 1e20);
  }
  // sigma_max left 0: no cap.
  const Cable open(1e9, 0.0, 0.0, 0.0, 0.0);
  EXPECT_EQ(open.r[cable_slot::kLargestStress], 1e20);
  EXPECT_DOUBLE_EQ(open.r[cable_slot::kCapStrain], 1e20 / 1e9);
}

// Uniaxial strain along x: matrix (K + 4G/3) eps_xx (lateral (K - 2G/3)
// eps_xx) plus the fibre law at ln(lambda); compression carries no fibre
// stress.
TEST(Cable, UniaxialStrainFollowsTheFibreLaw) {
  for (const double sign : {1.0, -1.0}) {
    const Cable cable(1e9, 5e9, 2e9, 0.0, 3e8);
    Driven d{PointState(cable_hist::kCount)};
    double gmax = 0, kmax = 0;
    const auto update = cable.update(gmax, kmax, d);
    const double g = shear_of(cable.r), k = bulk_of(cable.r);
    int past_cap = 0;
    for (int step = 1; step <= 240; ++step) {
      const double f[9] = {1.0 + sign * 0.001 * step, 0, 0, 0, 1, 0, 0, 0, 1};
      drive(d, f, update);
      const double e = d.point.strain[0];
      const double fibre = cable.fibre(std::log(f[0]));
      const double axial = (k + 4.0 * g / 3.0) * e + fibre;
      EXPECT_NEAR(d.point.stress[0], axial, 1e-12 * std::fabs(axial)) << step;
      EXPECT_NEAR(d.point.stress[1], (k - 2.0 * g / 3.0) * e, 1e-12 * std::fabs(axial));
      if (sign < 0) EXPECT_EQ(fibre, 0.0);
      const double eps_max = std::max(0.0, std::log(f[0]));
      EXPECT_DOUBLE_EQ(gmax, g + 0.5e9 + 5e9 * std::min(eps_max, 0.1));
      EXPECT_DOUBLE_EQ(kmax, k + 1e9 / 3.0 + 5e9 * std::min(eps_max, 0.1));
      if (fibre == 3e8) ++past_cap;
    }
    if (sign > 0) EXPECT_GT(past_cap, 10);
    EXPECT_EQ(d.point.counter, 0);
  }
}

// Damage grows past eps_s without softening; past eps_f (or at D = 1) the
// fibres carry nothing and the point counts as failed every step.
TEST(Cable, DamagePastTheCapAndFailurePastEpsF) {
  const Cable cable(1e9, 0.0, 0.0, 0.4, 3e8);  // eps_s = 0.3
  Driven d{PointState(cable_hist::kCount)};
  double gmax = 0, kmax = 0;
  const auto update = cable.update(gmax, kmax, d);
  const double lam = std::exp(0.35);
  double f[9] = {lam, 0, 0, 0, 1, 0, 0, 0, 1};
  drive(d, f, update);
  EXPECT_NEAR(d.point.hist[cable_hist::kDamage], 0.5, 1e-12);
  EXPECT_NEAR(d.point.hist[cable_hist::kExcess], 0.05, 1e-12);
  EXPECT_EQ(d.point.counter, 0);
  const double g = shear_of(cable.r), k = bulk_of(cable.r);
  EXPECT_NEAR(d.point.stress[0], (k + 4 * g / 3) * d.point.strain[0] + 3e8, 1e-6);
  // Back below eps_s: D stays.
  f[0] = 1.1;
  drive(d, f, update);
  EXPECT_NEAR(d.point.hist[cable_hist::kDamage], 0.5, 1e-12);
  // Past eps_f: failed at once.
  f[0] = std::exp(0.41);
  drive(d, f, update);
  EXPECT_EQ(d.point.hist[cable_hist::kDamage], 1.0);
  EXPECT_EQ(d.point.counter, 1);
  EXPECT_NEAR(d.point.stress[0], (k + 4 * g / 3) * d.point.strain[0], 1e-9);
  // Still failed on the next step, counted again.
  drive(d, f, update);
  EXPECT_EQ(d.point.counter, 2);
}

TEST(Cable, StretchedCableTurnsWithTheBody) {
  const Cable cable(1e9, 5e9, 2e9, 0.0, 3e8);
  Driven d{PointState(cable_hist::kCount)};
  double gmax = 0, kmax = 0;
  const auto update = cable.update(gmax, kmax, d);
  const double stretch[9] = {1.15, 0.01, 0.0, 0.02, 1.05, 0.0, 0.0, 0.0, 0.97};
  load_to(d, stretch, 100, update);
  expect_objective(d, stretch, update);
}

}  // namespace
