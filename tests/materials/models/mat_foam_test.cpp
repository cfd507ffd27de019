// FOAM at one point through the deformation-gradient driver: the cap on the
// principal stresses against the compaction curve in hydrostatic and
// uniaxial-strain compression, the compaction kept on unloading, the tension
// cut-off, the damping stress from the tensor strain rate (the same for a
// shear and for that shear seen along its principal axes), the failed point
// dropping its largest principal stress, and objectivity.
#include "materials/models/mat_foam.h"

#include <gtest/gtest.h>

#include <cmath>

#include "materials/foam_fabric_support.h"

namespace {

constexpr double kDt = 1e-6;
constexpr double kSize = 0.01;

struct Foam {
  Record r;
  CurveTable curves;
  Foam(double e_mod, double nu, const std::vector<std::pair<double, double>>& cap,
       double cutoff = 1e20, double beta = 0.0)
      : r(elastic_constants(100.0, e_mod, nu)) {
    r[foam_slot::kCurve] = curves.add(cap);
    r[foam_slot::kTensileCutoff] = cutoff;
    r[foam_slot::kDamping] = beta;
  }
  PointState point() const {
    PointState p(foam_hist::kCount);
    init_mat_foam_point(p.hist.data());
    return p;
  }
  template <class Damage = NoDamage>
  auto update(Damage damage = {}) const {
    return [this, damage](PointState& p, const double* deps) {
      mat_foam_point(p.strain, deps, p.stress, kSize, p.hist.data(), r.data(), p.counter, kDt,
                     curves.hook(), damage);
    };
  }
};

double diag_stretch(double l1, double l2, double l3, double* f) {
  for (int i = 0; i < 9; ++i) f[i] = 0.0;
  f[0] = l1, f[4] = l2, f[8] = l3;
  return l1 * l2 * l3;
}

TEST(Foam, HydrostaticCompressionFollowsTheLinearCap) {
  const double s_slope = 2e4;  // sigma_c = S phi
  const Foam foam(1e6, 0.3, {{0.0, 0.0}, {1.0, s_slope}});
  Driven d(foam.point());
  const auto update = foam.update();
  int capped = 0;
  for (int k = 1; k <= 200; ++k) {
    double f[9];
    diag_stretch(1.0 - 0.001 * k, 1.0 - 0.001 * k, 1.0 - 0.001 * k, f);
    drive(d, f, update);
    const double tr = d.point.strain[0] + d.point.strain[1] + d.point.strain[2];
    const double expected = -s_slope * (1.0 - std::exp(tr));
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(d.point.stress[i], expected, 1e-10 * std::fabs(expected)) << k;
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], 0.0, 1e-10 * std::fabs(expected));
    EXPECT_DOUBLE_EQ(d.point.hist[foam_hist::kCompaction], 1.0 - std::exp(tr));
    ++capped;
  }
  EXPECT_EQ(capped, 200);
  EXPECT_GT(d.point.hist[foam_hist::kPlasticStrain], 0.0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d.point.hist[foam_hist::kDamping + i], 0.0);
}

// nu = 0: no lateral stress in uniaxial strain; the axial stress is the
// curve at phi = 1 - exp(eps_xx) once capped, and stays at the densest
// level on unloading.
TEST(Foam, UniaxialStrainRunsAlongThePlateauAndKeepsItsCompaction) {
  const std::vector<std::pair<double, double>> cap = {{0.0, 1e4}, {0.5, 1e4}, {0.9, 1e5}};
  const Foam foam(1e6, 0.0, cap);
  const TabulatedCurves lookup = foam.curves.hook();
  Driven d(foam.point());
  const auto update = foam.update();
  int on_curve = 0;
  for (int k = 1; k <= 700; ++k) {
    double f[9];
    diag_stretch(1.0 - 0.001 * k, 1.0, 1.0, f);
    drive(d, f, update);
    const double phi = 1.0 - std::exp(d.point.strain[0]);
    const double sigma_c = lookup.value(1, phi);
    const double axial = d.point.stress[0];
    EXPECT_NEAR(d.point.stress[1], 0.0, 1e-10 * std::fabs(axial));
    EXPECT_NEAR(d.point.stress[2], 0.0, 1e-10 * std::fabs(axial));
    if (1e6 * 0.001 * k > 1.01 * sigma_c) {
      EXPECT_NEAR(axial, -sigma_c, 1e-10 * sigma_c) << k;
      ++on_curve;
    }
  }
  EXPECT_GT(on_curve, 680);
  // Unloading: phi kept, the stress comes back elastically (E = 1e6).
  const double phi_max = d.point.hist[foam_hist::kCompaction];
  const double axial_max = d.point.stress[0];
  const double strain_max = d.point.strain[0];
  for (int k = 1; k <= 5; ++k) {
    double f[9];
    diag_stretch(0.3 + 0.001 * k, 1.0, 1.0, f);
    drive(d, f, update);
    EXPECT_EQ(d.point.hist[foam_hist::kCompaction], phi_max);
    EXPECT_NEAR(d.point.stress[0], axial_max + 1e6 * (d.point.strain[0] - strain_max),
                1e-9 * std::fabs(axial_max));
  }
}

TEST(Foam, TensionAboveTheCutoffDropsToItWithoutPlasticStrain) {
  const double cutoff = 300.0;
  const Foam foam(1e6, 0.0, {{0.0, 1e5}, {1.0, 1e5}}, cutoff);
  Driven d(foam.point());
  const auto update = foam.update();
  for (int k = 1; k <= 20; ++k) {
    double f[9];
    diag_stretch(1.0 + 0.0001 * k, 1.0, 1.0, f);
    drive(d, f, update);
    EXPECT_NEAR(d.point.stress[0], std::min(cutoff, 1e6 * d.point.strain[0]), 1e-9 * cutoff) << k;
  }
  EXPECT_EQ(d.point.stress[0], cutoff);
  EXPECT_EQ(d.point.hist[foam_hist::kPlasticStrain], 0.0);
  EXPECT_EQ(d.point.hist[foam_hist::kCompaction], 0.0);
}

// Damping stress eta * (tensor rate): eta = c beta h rho with rho = rho0/J
// and c = sqrt((4/3 G + K) / rho). A shear increment meets the damping of its
// principal stretches.
TEST(Foam, DampingIsEtaTimesTheTensorRate) {
  const double beta = 0.4;
  const Foam foam(1e6, 0.25, {{0.0, 1e9}, {1.0, 1e9}}, 1e20, beta);
  struct Case {
    double deps[6];
  };
  const Case cases[] = {{{-2e-4, 1e-4, 0.0, 0.0, 0.0, 0.0}},
                        {{0.0, 0.0, 0.0, 3e-4, 0.0, 0.0}},
                        {{0.0, 0.0, 0.0, 0.0, -1e-4, 2e-4}}};
  for (const Case& c : cases) {
    PointState p = foam.point();
    for (int i = 0; i < 6; ++i) p.strain[i] = c.deps[i];
    foam.update()(p, c.deps);
    const double jac = std::exp(p.strain[0] + p.strain[1] + p.strain[2]);
    const double rho = 100.0 / jac;
    const double g = shear_of(foam.r), k = bulk_of(foam.r);
    const double eta = std::sqrt((4.0 / 3.0 * g + k) / rho) * beta * kSize * rho;
    for (int i = 0; i < 6; ++i) {
      const double rate = (i < 3 ? c.deps[i] : 0.5 * c.deps[i]) / kDt;
      EXPECT_NEAR(p.hist[foam_hist::kDamping + i], eta * rate, 1e-12 * eta * 3e-4 / kDt) << i;
    }
  }
  // The shear gamma_xy and its principal stretches +-gamma/2 at 45 degrees:
  // the same principal damping stresses.
  const double gamma = 3e-4;
  PointState shear = foam.point(), turned = foam.point();
  const double d_shear[6] = {0.0, 0.0, 0.0, gamma, 0.0, 0.0};
  const double d_turned[6] = {gamma / 2, -gamma / 2, 0.0, 0.0, 0.0, 0.0};
  foam.update()(shear, d_shear);
  foam.update()(turned, d_turned);
  double a[3], b[3];
  eigval_3x3_symm_(shear.hist.data() + foam_hist::kDamping, a);
  eigval_3x3_symm_(turned.hist.data() + foam_hist::kDamping, b);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-12 * std::fabs(b[0]));
}

// A damage of 1 with failure type 1 drops the largest principal stress and
// any equal to it, and counts the point; with failure type 0 the point is
// not counted.
TEST(Foam, FailedPointDropsItsLargestPrincipalStress) {
  struct Case {
    double f[3];
    int mode;
    bool keeps_axial;  // the compressive axial stress survives
  };
  const Case cases[] = {{{0.999, 1.0, 1.0}, 1, true},
                        {{0.999, 1.0, 1.0}, 0, true},
                        {{0.999, 0.999, 0.999}, 1, false}};
  for (const Case& c : cases) {
    Foam foam(1e6, 0.0, {{0.0, 1e5}, {1.0, 1e5}});
    foam.r[mat_slot::kDamageModel] = 1.0;
    foam.r[mat_slot::kFailureMode] = c.mode;
    Driven d(foam.point());
    double f[9];
    diag_stretch(c.f[0], c.f[1], c.f[2], f);
    drive(d, f, foam.update(SetDamage{1.0}));
    EXPECT_EQ(d.point.hist[foam_hist::kDamage], 1.0);
    EXPECT_EQ(d.point.counter, c.mode == 1 ? 1 : 0);
    if (c.keeps_axial) {
      EXPECT_NEAR(d.point.stress[0], 1e6 * d.point.strain[0], 1e-9 * 1e3);
      EXPECT_LT(d.point.stress[0], -900.0);
    } else {
      EXPECT_EQ(d.point.stress[0], 0.0);
    }
    EXPECT_NEAR(d.point.stress[1], 0.0, 1e-9);
    EXPECT_NEAR(d.point.stress[2], 0.0, 1e-9);
  }
  // Tension on one axis, compression on another: the tensile one goes.
  Foam foam(1e6, 0.0, {{0.0, 1e5}, {1.0, 1e5}});
  foam.r[mat_slot::kDamageModel] = 1.0;
  foam.r[mat_slot::kFailureMode] = 1.0;
  Driven d(foam.point());
  double f[9];
  diag_stretch(1.001, 0.998, 1.0, f);
  drive(d, f, foam.update(SetDamage{1.0}));
  double values[3];
  eigval_3x3_symm_(d.point.stress, values);
  EXPECT_NEAR(values[0], 0.0, 1e-9);
  EXPECT_LT(values[1], -1000.0);
}

TEST(Foam, CrushedFoamTurnsWithTheBody) {
  const Foam foam(1e6, 0.3, {{0.0, 1e4}, {0.5, 2e4}, {1.0, 1e5}}, 50.0);
  Driven d(foam.point());
  const auto update = foam.update();
  const double stretch[9] = {0.8, 0.01, 0.0, 0.02, 0.9, 0.0, 0.0, 0.0, 0.95};
  load_to(d, stretch, 100, update);
  ASSERT_GT(d.point.hist[foam_hist::kCompaction], 0.2);
  expect_objective(d, stretch, update);
}

}  // namespace
