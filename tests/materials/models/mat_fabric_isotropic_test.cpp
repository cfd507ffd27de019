// FABRIC_ISOTROPIC at one point through the deformation-gradient driver:
// the linear law for xi = 1 (isochoric uniaxial stretch: sigma11 - sigma22 =
// 3G ln lambda), the four toe ranges and their continuity, the logarithmic
// bulk law, the viscous stress with and without memory, none at t = 0, and
// objectivity.
#include "materials/models/mat_fabric_isotropic.h"

#include <gtest/gtest.h>

#include <cmath>

#include "materials/foam_fabric_support.h"

namespace {

constexpr double kDt = 1e-6;

struct FabricIso {
  Record r;
  FabricIso(double xi, double eps_lt, double eps_lc, double c = 0.0, double cdec = 0.0)
      : r(elastic_constants(1000.0, 1e7, 0.3)) {
    r[fabric_iso_slot::kXi] = xi;
    r[fabric_iso_slot::kTensionLocking] = eps_lt;
    r[fabric_iso_slot::kCompressionLocking] = eps_lc;
    r[fabric_iso_slot::kViscosity] = c;
    r[fabric_iso_slot::kRelaxationTime] = cdec;
    init_mat_fabric_isotropic_cmat(r.data());
  }
  auto update(const Driven& d, double t = 1.0, double* bfac = nullptr) const {
    return [this, &d, t, bfac](PointState& p, const double* deps) {
      double b = 0.0;
      mat_fabric_isotropic_point(deps, p.stress, p.hist.data(), r.data(), d.stretch, 1e-6, b, kDt,
                                 t);
      if (bfac) *bfac = b;
    };
  }
};

TEST(FabricIsotropic, CompressiveLockingStrainIsStoredNegative) {
  EXPECT_EQ(FabricIso(0.5, 0.1, 0.0).r[fabric_iso_slot::kCompressionLocking], -1e20);
  EXPECT_EQ(FabricIso(0.5, 0.1, 0.05).r[fabric_iso_slot::kCompressionLocking], -0.05);
  EXPECT_EQ(FabricIso(0.5, 0.1, -0.05).r[fabric_iso_slot::kCompressionLocking], -0.05);
}

// Isochoric uniaxial stretch F = diag(l, l^-1/2, l^-1/2): with xi = 1 the
// principal stresses are 2G e_i, so sigma11 - sigma22 = 3G ln l in every
// range.
TEST(FabricIsotropic, LinearLawForXiOne) {
  for (const double lam : {1.3, 1.05, 0.97, 0.7}) {
    const FabricIso fab(1.0, 0.02, 0.03);
    Driven d{PointState(fabric_iso_hist::kCount)};
    const double s = 1.0 / std::sqrt(lam);
    const double f[9] = {lam, 0, 0, 0, s, 0, 0, 0, s};
    load_to(d, f, 20, fab.update(d));
    const double g = shear_of(fab.r);
    EXPECT_NEAR(d.point.stress[0] - d.point.stress[1], 3.0 * g * std::log(lam),
                1e-12 * g * std::fabs(std::log(lam)))
        << lam;
    EXPECT_NEAR(d.point.stress[0] + 2.0 * d.point.stress[1], 0.0, 1e-12 * g);
  }
}

// The toe law against its closed forms in the four ranges; value and slope
// continuous at eps_lc, 0 and eps_lt.
TEST(FabricIsotropic, ToeRangesAndTheirJoints) {
  const double two_g = 2.0, xi = 0.2, lt = 0.04, lc = -0.03;
  struct Case {
    double e, expected;
  };
  const Case cases[] = {
      {-0.05, two_g * (-0.05 + (xi - 1.0) * lc / 2.0)},
      {-0.01, two_g * (xi * -0.01 + (1.0 - xi) * 0.0001 / (2.0 * lc))},
      {0.01, two_g * (xi * 0.01 + (1.0 - xi) * 0.0001 / (2.0 * lt))},
      {0.07, two_g * (0.07 + (xi - 1.0) * lt / 2.0)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(fabric_toe_stress(c.e, two_g, xi, lt, lc), c.expected, 1e-15) << c.e;
  const double h = 1e-7;
  for (const double at : {lc, 0.0, lt}) {
    const double lo = fabric_toe_stress(at - h, two_g, xi, lt, lc);
    const double hi = fabric_toe_stress(at + h, two_g, xi, lt, lc);
    EXPECT_NEAR(hi - lo, (at == 0.0 ? xi : 1.0) * two_g * 2.0 * h, 1e-12) << at;
  }
  // Through the body: isochoric stretch in the toe, both principal values.
  const FabricIso fab(xi, lt, lc);
  Driven d{PointState(fabric_iso_hist::kCount)};
  const double lam = 1.02, s = 1.0 / std::sqrt(lam);
  const double f[9] = {lam, 0, 0, 0, s, 0, 0, 0, s};
  load_to(d, f, 10, fab.update(d));
  const double g2 = 2.0 * shear_of(fab.r);
  const double a1 = fabric_toe_stress(std::log(lam), g2, xi, lt, lc);
  const double a2 = fabric_toe_stress(-0.5 * std::log(lam), g2, xi, lt, lc);
  EXPECT_NEAR(d.point.stress[0], a1, 1e-12 * g2);
  EXPECT_NEAR(d.point.stress[1], a2, 1e-12 * g2);
}

TEST(FabricIsotropic, UniformStretchGivesKLnJ) {
  for (const double lam : {0.9, 1.1}) {
    const FabricIso fab(0.3, 0.02, 0.03);
    Driven d{PointState(fabric_iso_hist::kCount)};
    const double f[9] = {lam, 0, 0, 0, lam, 0, 0, 0, lam};
    load_to(d, f, 10, fab.update(d));
    const double k = bulk_of(fab.r), expected = k * 3.0 * std::log(lam);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(d.point.stress[i], expected, 1e-12 * std::fabs(expected));
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], 0.0, 1e-12 * std::fabs(expected));
  }
}

// Viscous stress 2c dev(deps)/dt without memory (cdec <= 0), g sv + 2(1 -
// g) c dev(deps)/dt with it; none at t = 0.
TEST(FabricIsotropic, ViscousStress) {
  const double c = 50.0;
  const double deps[6] = {3e-6, -1e-6, 0.0, 4e-6, 0.0, -2e-6};
  const double mean = 2e-6 / 3.0;
  const double dev[6] = {3e-6 - mean, -1e-6 - mean, -mean, 2e-6, 0.0, -1e-6};
  const double u[6] = {1, 1, 1, 0, 0, 0};
  for (const double cdec : {0.0, -1.0, 4e-6}) {
    const FabricIso fab(1.0, 0.02, 0.03, c, cdec);
    const double g = cdec > 0.0 ? std::exp(-kDt / cdec) : 0.0;
    PointState p(fabric_iso_hist::kCount);
    double bfac = -1.0;
    double expected[6] = {};
    for (int step = 0; step < 3; ++step) {
      mat_fabric_isotropic_point(deps, p.stress, p.hist.data(), fab.r.data(), u, 1e-6, bfac, kDt,
                                 1e-3);
      for (int i = 0; i < 6; ++i) {
        expected[i] = g * expected[i] + 2.0 * (1.0 - g) * c * dev[i] / kDt;
        EXPECT_NEAR(p.hist[fabric_iso_hist::kViscous + i], expected[i], 1e-12 * c) << i;
        EXPECT_NEAR(p.stress[i], expected[i], 1e-12 * c) << i;
      }
    }
    EXPECT_EQ(bfac, g);
    EXPECT_GT(p.hist[fabric_iso_hist::kEnergy], 0.0);
  }
  // First step: nothing, and bfac untouched.
  const FabricIso fab(1.0, 0.02, 0.03, c, 4e-6);
  PointState p(fabric_iso_hist::kCount);
  double bfac = -1.0;
  mat_fabric_isotropic_point(deps, p.stress, p.hist.data(), fab.r.data(), u, 1e-6, bfac, kDt, 0.0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.stress[i], 0.0);
  EXPECT_EQ(bfac, -1.0);
  EXPECT_EQ(p.hist[fabric_iso_hist::kEnergy], 0.0);
}

TEST(FabricIsotropic, StretchedFabricTurnsWithTheBody) {
  const FabricIso fab(0.2, 0.05, 0.03);
  Driven d{PointState(fabric_iso_hist::kCount)};
  const auto update = fab.update(d);
  const double stretch[9] = {1.15, 0.04, 0.0, 0.02, 0.95, 0.0, 0.0, 0.0, 0.97};
  load_to(d, stretch, 100, update);
  expect_objective(d, stretch, update);
}

}  // namespace
