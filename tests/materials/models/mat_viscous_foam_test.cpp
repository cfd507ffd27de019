// VISCOUS_FOAM at one point through the deformation-gradient driver (no
// added matrix): zero stress undeformed; uniaxial-strain compression on the
// loading curve with no lateral stress and unloading scaled by
// (Jmin/J)^gamma; the solid response past the compaction limit; the tensile
// cap with its damage; the viscous stress of a linear rate curve without
// memory; objectivity.
#include "materials/models/mat_viscous_foam.h"

#include <gtest/gtest.h>

#include <cmath>

#include "materials/foam_fabric_support.h"

namespace {

constexpr double kDt = 1e-6;
constexpr double kE = 1e6;

struct ViscousFoam {
  Record r;
  CurveTable curves;
  ViscousFoam(double eta, double gamma, double cap = 0.0, double range = 0.0, double c = 0.0,
              double cdec = 0.0)
      : r(elastic_constants(50.0, kE, 0.2)) {
    namespace s = viscous_foam_slot;
    r[s::kEta] = eta;
    // Loading curve: steep start, plateau, stiffening (slopes below E).
    r[s::kLoadCurve] = curves.add({{0.0, 0.0}, {0.02, 1e4}, {0.6, 2e4}, {0.9, 2e5}});
    if (c != 0.0) r[s::kRateCurve] = curves.add({{0.0, 0.0}, {1e6, c * 1e6}});
    r[s::kRelaxation] = cdec;
    r[s::kTensileCap] = cap;
    r[s::kGamma] = gamma;
    r[s::kDamageRange] = range;
    init_mat_viscous_foam_cmat(r.data(), curves.hook());
  }
  PointState point() const {
    PointState p(viscous_foam_hist::kCount);
    double a, b, c;
    init_mat_viscous_foam_point(r.data(), p.hist.data(), 0.0, a, b, c);
    return p;
  }
  auto update(const Driven& d) const {
    return [this, &d](PointState& p, const double* deps) {
      double bfac = 0.0;
      mat_viscous_foam_point(deps, d.stretch, p.stress, p.hist.data(), r.data(), 1e-6, bfac, kDt,
                             curves.hook());
    };
  }
  double lc_e(double x) const { return curves.hook().value(1, x); }
};

double diag(double l1, double l2, double l3, double* f) {
  for (int i = 0; i < 9; ++i) f[i] = 0.0;
  f[0] = l1, f[4] = l2, f[8] = l3;
  return l1 * l2 * l3;
}

TEST(ViscousFoam, StartUpAndUndeformedState) {
  const ViscousFoam foam(0.9, 1.0);
  EXPECT_EQ(foam.r[viscous_foam_slot::kTensileCap], 1e20);
  EXPECT_DOUBLE_EQ(foam.r[viscous_foam_slot::kCurveAtEta], 2e5);
  PointState p = foam.point();
  EXPECT_EQ(p.hist[viscous_foam_hist::kJmin], 1.0);
  const double u[6] = {1, 1, 1, 0, 0, 0}, deps[6] = {};
  double bfac = 0.0;
  mat_viscous_foam_point(deps, u, p.stress, p.hist.data(), foam.r.data(), 1e-6, bfac, kDt,
                         foam.curves.hook());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.stress[i], 0.0);
}

// lambda1 = 1 - e above 1 - eta: axial -lc_e(e), no lateral stress; on
// unloading the stress at the current stretch scaled by (Jmin/J)^gamma.
TEST(ViscousFoam, UniaxialStrainOnTheCurveAndUnloading) {
  const double gamma = 2.0;
  const ViscousFoam foam(0.9, gamma);
  Driven d(foam.point());
  const auto update = foam.update(d);
  double f[9];
  for (int k = 1; k <= 80; ++k) {
    const double e = 0.01 * k;
    diag(1.0 - e, 1.0, 1.0, f);
    drive(d, f, update);
    const double axial = -foam.lc_e(e);
    EXPECT_NEAR(d.point.stress[0], axial, 1e-10 * std::fabs(axial)) << e;
    EXPECT_NEAR(d.point.stress[1], 0.0, 1e-10 * std::fabs(axial));
    EXPECT_NEAR(d.point.stress[2], 0.0, 1e-10 * std::fabs(axial));
  }
  const double jmin = 0.2;
  EXPECT_NEAR(d.point.hist[viscous_foam_hist::kJmin], jmin, 1e-12);
  for (const double e : {0.7, 0.5, 0.2}) {
    diag(1.0 - e, 1.0, 1.0, f);
    drive(d, f, update);
    const double expected = -foam.lc_e(e) * std::pow(jmin / (1.0 - e), gamma);
    EXPECT_NEAR(d.point.stress[0], expected, 1e-10 * std::fabs(expected)) << e;
    EXPECT_NEAR(d.point.hist[viscous_foam_hist::kJmin], jmin, 1e-12);
    EXPECT_NEAR(d.point.hist[viscous_foam_hist::kCrush], e, 1e-12);
  }
}

// Past J = 1 - eta every principal stress gains -K |ln(J/(1 - eta))|. Once
// no gas is left to compress (J <= (1 - eta)^(4/3)) the foam part is the
// linear E e at the limit stretch (1 - eta)^(1/3), so the principal stresses
// are -E (1 - (1 - eta)^(1/3)) - K |ln(J/(1 - eta))|.
TEST(ViscousFoam, HydrostaticCompressionPastTheLimitAddsTheBulkResponse) {
  const double eta = 0.6;
  const ViscousFoam foam(eta, 1.0);
  const double k = bulk_of(foam.r);
  const double foam_part = kE * (1.0 - std::cbrt(1.0 - eta));
  for (const double jac : {0.29, 0.25, 0.2}) {
    Driven d(foam.point());
    const double l = std::cbrt(jac);
    double f[9];
    diag(l, l, l, f);
    load_to(d, f, 20, foam.update(d));
    const double expected = -foam_part - k * std::fabs(std::log(jac / (1.0 - eta)));
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(d.point.stress[i], expected, 1e-10 * std::fabs(expected)) << jac;
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], 0.0, 1e-10 * std::fabs(expected));
  }
}

// Tension on the extended loading curve: with a range of 0 the damage is 1
// as soon as the cap is passed (the cap stress carried that step, nothing
// after); with a range the damage grows with the stretch past the first
// capped one.
TEST(ViscousFoam, TensileCapAndDamage) {
  const double cap = 3e3;
  for (const double range : {0.0, 0.05}) {
    const ViscousFoam foam(0.9, 1.0, cap, range);
    Driven d(foam.point());
    const auto update = foam.update(d);
    double f[9], first = 0.0;
    for (int k = 1; k <= 30; ++k) {
      const double lam = 1.0 + 0.001 * k;
      diag(lam, 1.0, 1.0, f);
      const double damage_before = d.point.hist[viscous_foam_hist::kDamage];
      drive(d, f, update);
      const double free = -foam.lc_e(1.0 - lam);  // tensile, positive
      const double dmg = d.point.hist[viscous_foam_hist::kDamage];
      if (first == 0.0 && free * (1.0 - damage_before) <= cap) {
        EXPECT_NEAR(d.point.stress[0], free, 1e-10 * free) << lam;
        EXPECT_EQ(dmg, 0.0);
        continue;
      }
      if (first == 0.0) first = lam;
      EXPECT_NEAR(d.point.hist[viscous_foam_hist::kCapStretch], first, 1e-12);
      if (range == 0.0) {
        EXPECT_EQ(dmg, 1.0);
        EXPECT_NEAR(d.point.stress[0], lam == first ? cap : 0.0, 1e-9 * cap) << lam;
      } else {
        EXPECT_NEAR(dmg, std::min(1.0, (lam - first) / range), 1e-9) << lam;
      }
    }
    EXPECT_GT(first, 1.0);
  }
  // No cap given: the tensile stress follows the curve.
  const ViscousFoam open(0.9, 1.0);
  Driven d(open.point());
  double f[9];
  diag(1.05, 1.0, 1.0, f);
  drive(d, f, open.update(d));
  EXPECT_NEAR(d.point.stress[0], -open.lc_e(-0.05), 1e-9 * 1e4);
  EXPECT_EQ(d.point.hist[viscous_foam_hist::kDamage], 0.0);
}

// lc_v = c r and no (or a negative) relaxation time: sigma_v = c * rate
// (tensor shears), the relaxation factor 0; with one, sigma_v relaxes towards
// it by exp(-dt/cdec).
TEST(ViscousFoam, ViscousStressFollowsTheRateCurve) {
  const double c = 40.0;
  const double deps[6] = {2e-7, -1e-7, 0.0, 3e-7, 0.0, 1e-7};
  const double u[6] = {1, 1, 1, 0, 0, 0};
  // A negative relaxation time keeps no memory either (exp(+dt/|cdec|) would
  // grow the viscous stress every step).
  for (const double cdec : {0.0, -5e-6, 5e-6}) {
    const ViscousFoam foam(0.9, 1.0, 0.0, 0.0, c, cdec);
    const double g = cdec > 0.0 ? std::exp(-kDt / cdec) : 0.0;
    PointState p = foam.point();
    double expected[6] = {};
    for (int step = 0; step < 3; ++step) {
      double bfac = -1.0;
      mat_viscous_foam_point(deps, u, p.stress, p.hist.data(), foam.r.data(), 1e-6, bfac, kDt,
                             foam.curves.hook());
      EXPECT_EQ(bfac, g);
      for (int i = 0; i < 6; ++i) {
        const double rate = (i < 3 ? deps[i] : 0.5 * deps[i]) / kDt;
        expected[i] = g * expected[i] + (1.0 - g) * c * rate;
        EXPECT_NEAR(p.hist[viscous_foam_hist::kViscous + i], expected[i], 1e-12 * c) << i;
        EXPECT_NEAR(p.stress[i], expected[i], 1e-12 * c) << i;
      }
    }
    EXPECT_GT(p.hist[viscous_foam_hist::kEnergy], 0.0);
  }
}

// The added matrix: the deviator grows by 2 Gm dev(deps) and is held at
// the yield stress (no foam stress at U = I).
TEST(ViscousFoam, AddedMatrixYields) {
  ViscousFoam foam(0.9, 1.0);
  const double gm = 1e5, yield = 300.0;
  foam.r[viscous_foam_slot::kMatrixShear] = gm;
  foam.r[viscous_foam_slot::kMatrixYield] = yield;
  PointState p = foam.point();
  const double u[6] = {1, 1, 1, 0, 0, 0}, deps[6] = {0, 0, 0, 2e-4, 0, 0};
  double gamma = 0.0;
  for (int k = 1; k <= 20; ++k) {
    double bfac = 0.0;
    mat_viscous_foam_point(deps, u, p.stress, p.hist.data(), foam.r.data(), 1e-6, bfac, kDt,
                           foam.curves.hook());
    gamma += deps[3];
    const double expected = std::min(gm * gamma, yield / std::sqrt(3.0));
    EXPECT_NEAR(p.stress[3], expected, 1e-9 * yield) << k;
    EXPECT_EQ(p.hist[viscous_foam_hist::kMatrix + 3], p.stress[3]);
  }
  EXPECT_NEAR(p.stress[3], yield / std::sqrt(3.0), 1e-9 * yield);
}

TEST(ViscousFoam, CrushedFoamTurnsWithTheBody) {
  const ViscousFoam foam(0.7, 1.0);
  Driven d(foam.point());
  const auto update = foam.update(d);
  const double stretch[9] = {0.6, 0.02, 0.0, 0.01, 0.9, 0.0, 0.0, 0.0, 0.95};
  load_to(d, stretch, 100, update);
  expect_objective(d, stretch, update);
}

}  // namespace
