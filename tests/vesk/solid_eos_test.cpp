// The seven equations of state of the solid particles at hand-computed
// states, in both precisions: pressures and sound speeds against their
// closed forms, the density bounds, the burn of the explosive and the
// failure codes.
#include <gtest/gtest.h>

#include <cmath>

#include "solid_test_support.h"

namespace {

using namespace solid_test;
using vesk::solid::EosPass;
using vesk::solid::solid_eos;

template <class Real>
double tol() {
  return sizeof(Real) == 4 ? 1e-5 : 1e-6;
}

// Evaluates the equation of state of the particle's part in one pass.
template <EosPass Pass, class Real>
void eos(Particle<Real>& q, double dt = 1e-6, double dt_previous = 1e-6, double time = 0) {
  Point<Real> pt = q.point();
  solid_eos<Pass>(q.props.data(), pt, q.history(), q.block, Real(dt), Real(dt_previous),
                  Real(time));
  q.rho = pt.rho;
  q.e = pt.e;
  q.p = pt.p;
  q.c = pt.c;
  q.sd = pt.d;
  q.so = pt.o;
}

template <class Real>
Particle<Real> copper(double gamma0) {
  Particle<Real> q;
  q.prop(0) = Real(8930);
  q.prop(1) = Real(8930.0 * 3940.0 * 3940.0);
  q.prop(3) = Real(-1e15);
  q.prop(9) = Real(1);
  q.prop(10) = Real(1.49);
  q.prop(11) = Real(gamma0);
  q.hist[vesk::solid::slot::kMeltCap] = Real(1e9);
  return q;
}

template <class Real>
void mie_gruneisen_copper() {
  struct Case {
    double gamma0, mu, e, gpa;
  };
  const Case cases[] = {
      {2, 0.1, 0, 15.328}, {2, 0.1, 85.82e3, 16.861}, {0, 0.1, 0, 16.861}, {0, 0.2, 0, 40.892}};
  for (const Case& k : cases) {
    Particle<Real> q = copper<Real>(k.gamma0);
    q.rho = Real(8930 * (1 + k.mu));
    q.e = Real(k.e);
    eos<EosPass::kMaterial>(q);
    EXPECT_NEAR(double(q.p) / 1e9, k.gpa, 5e-4) << k.gamma0 << " " << k.mu;
    // Against the closed form to the precision of the kernel.
    const double rho0 = 8930, c0 = 3940, s = 1.49;
    const double d = 1 - (s - 1) * k.mu;
    const double exact =
        rho0 * c0 * c0 * k.mu * (1 + (1 - k.gamma0 / 2) * k.mu) / (d * d) + k.gamma0 * rho0 * k.e;
    EXPECT_LT(rel(q.p, exact), tol<Real>()) << k.gamma0 << " " << k.mu;
    EXPECT_EQ(q.hist[vesk::solid::slot::kDamage], Real(0));
  }
}

TEST(VeskSolidEos, MieGruneisenCopperMatchesTheClosedForm) {
  mie_gruneisen_copper<float>();
  mie_gruneisen_copper<double>();
}

// The general form with S2, S3 and a all non-zero.
template <class Real>
void mie_gruneisen_general() {
  const double rho0 = 7850, c0 = 4570, s1 = 1.49, g0 = 1.93, s2 = 0.3, s3 = 0.1, a = 0.47;
  Particle<Real> q;
  q.prop(0) = Real(rho0);
  q.prop(1) = Real(rho0 * c0 * c0);
  q.prop(3) = Real(-1e15);
  q.prop(9) = Real(1);
  q.prop(10) = Real(s1);
  q.prop(11) = Real(g0);
  q.prop(12) = Real(s2);
  q.prop(13) = Real(s3);
  q.prop(14) = Real(a);
  const double mu = 0.15, e = 2e5;
  q.rho = Real(rho0 * (1 + mu));
  q.e = Real(e);
  eos<EosPass::kMaterial>(q);
  const double d =
      1 - (s1 - 1) * mu - s2 * mu * mu / (mu + 1) - s3 * mu * mu * mu / ((mu + 1) * (mu + 1));
  const double exact = rho0 * c0 * c0 * mu * (1 + (1 - g0 / 2) * mu - a / 2 * mu * mu) / (d * d) +
                       (g0 + a * mu) * rho0 * e;
  EXPECT_LT(rel(q.p, exact), 10 * tol<Real>());
  // Compressed but with negative energy: the linear branch.
  q.rho = Real(rho0 * (1 + mu));
  q.e = Real(-100);
  eos<EosPass::kMaterial>(q);
  EXPECT_LT(rel(q.p, rho0 * c0 * c0 * mu), tol<Real>());
  EXPECT_LT(rel(q.c, c0), tol<Real>());
}

TEST(VeskSolidEos, MieGruneisenGeneralFormAndNegativeEnergyBranch) {
  mie_gruneisen_general<float>();
  mie_gruneisen_general<double>();
}

// Below p_min the particle fails once (D = 1, State 2) and carries no
// tension nor deviatoric stress afterwards.
template <class Real>
void mie_gruneisen_tension_fails_once() {
  Particle<Real> q = copper<Real>(2);
  q.prop(3) = Real(-1e9);
  q.prop(46) = Real(2);
  q.sd = v4<Real>(1e6, -5e5, -5e5, 0);
  q.so = v4<Real>(1e5, 0, 0, 0);
  q.rho = Real(8930 * 0.9);
  eos<EosPass::kMaterial>(q);
  EXPECT_EQ(q.p, Real(0));
  EXPECT_EQ(q.rho, Real(8930));
  EXPECT_LT(rel(q.c, 3940), tol<Real>());
  EXPECT_EQ(q.hist[vesk::solid::slot::kDamage], Real(1));
  EXPECT_EQ(q.hist[vesk::solid::slot::kAuxiliaryDamage], Real(1));
  EXPECT_EQ(q.state(), Real(2));
  EXPECT_EQ(q.sd.x, Real(0));
  EXPECT_EQ(q.so.x, Real(0));
  // Pulled again, less than p_min: still no tension, no stress.
  q.rho = Real(8930 * 0.99);
  q.sd = v4<Real>(1e6, -5e5, -5e5, 0);
  eos<EosPass::kMaterial>(q);
  EXPECT_EQ(q.p, Real(0));
  EXPECT_EQ(q.sd.x, Real(0));
  EXPECT_EQ(q.state(), Real(2));
  // Compressed again: pressure as before.
  q.rho = Real(8930 * 1.1);
  eos<EosPass::kMaterial>(q);
  EXPECT_NEAR(double(q.p) / 1e9, 15.328, 5e-4);
}

TEST(VeskSolidEos, MieGruneisenTensionFailsOnce) {
  mie_gruneisen_tension_fails_once<float>();
  mie_gruneisen_tension_fails_once<double>();
}

template <class Real>
Particle<Real> explosive() {
  Particle<Real> q;
  q.prop(0) = Real(1630);
  q.prop(1) = Real(1630.0 * 6930.0 * 6930.0);
  q.prop(3) = Real(-1e15);
  q.prop(9) = Real(4);
  q.prop(10) = Real(371.2e9);
  q.prop(11) = Real(3.231e9);
  q.prop(12) = Real(4.15);
  q.prop(13) = Real(0.95);
  q.prop(14) = Real(0.30);
  q.prop(15) = Real(7e9);
  q.prop(16) = Real(6930);
  q.e = Real(7e9 / 1630.0);
  q.t_light = Real(0);
  return q;
}

template <class Real>
void jwl_lit() {
  struct Case {
    double v, gpa;
  };
  for (const Case& k : {Case{1, 8.3837}, Case{2, 1.5459}}) {
    Particle<Real> q = explosive<Real>();
    q.rho = Real(1630 / k.v);
    eos<EosPass::kMaterial>(q, 1e-6, 1e-6, 1e-5);
    EXPECT_NEAR(double(q.p) / 1e9, k.gpa, 1e-4) << k.v;
    const double a = 371.2e9, b = 3.231e9, r1 = 4.15, r2 = 0.95, w = 0.3, e0 = 7e9, v = k.v;
    const double exact = a * (1 - w / (r1 * v)) * std::exp(-r1 * v) +
                         b * (1 - w / (r2 * v)) * std::exp(-r2 * v) + w * e0 / v;
    EXPECT_LT(rel(q.p, exact), 1e-5);
    EXPECT_EQ(q.hist[vesk::solid::slot::kDamage], Real(1));  // marked burnt
    EXPECT_GT(q.c, Real(1e3));
  }
}

TEST(VeskSolidEos, JwlLitMatchesTheClosedForm) {
  jwl_lit<float>();
  jwl_lit<double>();
}

// Exactly at the detonation time the explosive is not lit: linear pressure,
// energy reset to E0/ρ0, sound speed c0.
template <class Real>
void jwl_not_lit_at_the_detonation_time() {
  Particle<Real> q = explosive<Real>();
  q.t_light = Real(1.5);
  q.e = Real(123);
  q.rho = Real(1630 * 1.01);
  eos<EosPass::kMaterial>(q, 0.5, 0.5, 1.0);  // t + (Δt + Δt′)/2 = t_l
  EXPECT_LT(rel(q.p, 1630.0 * 6930.0 * 6930.0 * 0.01), 1e-4);
  EXPECT_LT(rel(q.e, 7e9 / 1630.0), tol<Real>());
  EXPECT_LT(rel(q.c, 6930), tol<Real>());
  EXPECT_EQ(q.hist[vesk::solid::slot::kDamage], Real(0));
  // The predictor's burn time is t + Δt′.
  Particle<Real> r = explosive<Real>();
  r.t_light = Real(1.5);
  r.rho = Real(1630);
  eos<EosPass::kPredictor>(r, 0.25, 0.5, 1.0);
  EXPECT_LT(rel(r.e, 7e9 / 1630.0), tol<Real>());
  eos<EosPass::kPredictor>(r, 0.25, 0.75, 1.0);  // lit now, but only the material pass marks it
  EXPECT_EQ(r.hist[vesk::solid::slot::kDamage], Real(0));
  EXPECT_GT(r.p, Real(0));
}

TEST(VeskSolidEos, JwlIsNotLitAtTheDetonationTime) {
  jwl_not_lit_at_the_detonation_time<float>();
  jwl_not_lit_at_the_detonation_time<double>();
}

template <class Real>
void linear_tait_polynomial() {
  const double rho0 = 2700, k = 7e10, c0 = std::sqrt(k / rho0);
  Particle<Real> q;
  q.prop(0) = Real(rho0);
  q.prop(1) = Real(k);
  // Linear with p_min > 0: at rest the particle carries p_min.
  q.prop(9) = Real(0);
  q.prop(3) = Real(1e5);
  q.rho = Real(rho0);
  eos<EosPass::kMaterial>(q);
  EXPECT_EQ(q.p, Real(1e5));
  EXPECT_LT(rel(q.c, c0), tol<Real>());
  q.rho = Real(rho0 * 1.01);
  eos<EosPass::kMaterial>(q);
  EXPECT_LT(rel(q.p, k * 0.01), 1e-4);
  // Tait at rest: no pressure, c0; compressed: the closed form.
  q.prop(9) = Real(3);
  q.prop(3) = Real(-1e15);
  q.prop(10) = Real(7);
  q.rho = Real(rho0);
  eos<EosPass::kMaterial>(q);
  EXPECT_EQ(q.p, Real(0));
  EXPECT_LT(rel(q.c, c0), tol<Real>());
  q.rho = Real(rho0 * 1.05);
  eos<EosPass::kMaterial>(q);
  EXPECT_LT(rel(q.p, k * (std::pow(1.05, 7) - 1) / 7), 1e-4);
  EXPECT_LT(rel(q.c, c0 * std::pow(1.05, 3)), 1e-5);
  // Polynomial at rest: c0.
  q.prop(9) = Real(2);
  q.prop(10) = Real(3e10);
  q.prop(11) = Real(1.5);
  q.prop(12) = Real(0.8);
  q.rho = Real(rho0);
  q.e = Real(0);
  eos<EosPass::kMaterial>(q);
  EXPECT_EQ(q.p, Real(0));
  EXPECT_LT(rel(q.c, c0), tol<Real>());
}

TEST(VeskSolidEos, LinearTaitAndPolynomialAtRest) {
  linear_tait_polynomial<float>();
  linear_tait_polynomial<double>();
}

// The polynomial sound speed is the isentropic one of its pressure:
// c² = ∂p/∂ρ + (p/ρ²)·∂p/∂e, checked by central differences.
TEST(VeskSolidEos, PolynomialSoundSpeedIsTheIsentropicDerivative) {
  const double rho0 = 2700, k = 7e10, a2 = 3e10, b0 = 1.5, b1 = 0.8;
  Particle<double> q;
  q.prop(0) = rho0;
  q.prop(1) = k;
  q.prop(3) = -1e15;
  q.prop(9) = 2;
  q.prop(10) = a2;
  q.prop(11) = b0;
  q.prop(12) = b1;
  auto pressure = [&](double rho, double e) {
    Particle<double> r = q;
    r.rho = rho;
    r.e = e;
    eos<EosPass::kMaterial>(r);
    return r.p;
  };
  for (double mu : {0.05, -0.05, 0.2}) {
    const double rho = rho0 * (1 + mu), e = 3e5;
    const double hr = rho * 1e-6, he = e * 1e-6;
    const double dpdr = (pressure(rho + hr, e) - pressure(rho - hr, e)) / (2 * hr);
    const double dpde = (pressure(rho, e + he) - pressure(rho, e - he)) / (2 * he);
    const double p = pressure(rho, e);
    Particle<double> r = q;
    r.rho = rho;
    r.e = e;
    eos<EosPass::kMaterial>(r);
    EXPECT_LT(rel(r.c * r.c, dpdr + p / (rho * rho) * dpde), 1e-6) << mu;
  }
}

template <class Real>
Particle<Real> tillotson() {
  Particle<Real> q;
  q.prop(0) = Real(2700);
  q.prop(1) = Real(7.52e10);
  q.prop(3) = Real(-1e15);
  q.prop(9) = Real(5);
  q.prop(10) = Real(0.5);      // a
  q.prop(11) = Real(1.63);     // b
  q.prop(12) = Real(7.52e10);  // A
  q.prop(13) = Real(6.5e10);   // B
  q.prop(14) = Real(5);        // α
  q.prop(15) = Real(5);        // β
  q.prop(16) = Real(5e6);      // E0
  q.prop(17) = Real(3e6);      // E_iv
  q.prop(18) = Real(1.39e7);   // E_cv
  q.prop(19) = Real(0.5);
  q.prop(20) = Real(2);
  return q;
}

template <class Real>
void tillotson_regions() {
  // V = 1: region 0, compressed form with B′ = B.
  Particle<Real> q = tillotson<Real>();
  const double a = 0.5, b = 1.63, A = 7.52e10, e0 = 5e6, eiv = 3e6, ecv = 1.39e7, al = 5, be = 5;
  q.rho = Real(2700);
  q.e = Real(1e6);
  q.sd = v4<Real>(1e6, 0, -1e6, 0);
  eos<EosPass::kMaterial>(q);
  const double w1 = 1e6 / e0 + 1;
  EXPECT_LT(rel(q.p, (a + b / w1) * 2700 * 1e6), tol<Real>());
  EXPECT_EQ(q.state(), Real(0));
  EXPECT_EQ(q.sd.x, Real(1e6));
  // Expanded, E between E_iv and E_cv: blend of the two forms; stress cleared.
  Particle<Real> r = tillotson<Real>();
  const double eta = 1 / 1.2, rho = 2700 * eta, mu = eta - 1, v = 1.2, e = 8e6;
  r.rho = Real(rho);
  r.e = Real(e);
  r.sd = v4<Real>(1e6, 0, -1e6, 0);
  eos<EosPass::kMaterial>(r);
  const double w = e / (e0 * eta * eta) + 1;
  const double pc = (a + b / w) * rho * e + A * mu;  // B′ = 0 in expansion
  const double pe = a * rho * e + (b * rho * e / w + A * mu * std::exp(-be * (v - 1))) *
                                      std::exp(-al * (v - 1) * (v - 1));
  const double blend = ((ecv - e) * pc + (e - eiv) * pe) / (ecv - eiv);
  EXPECT_LT(rel(r.p, blend), 10 * tol<Real>());
  EXPECT_EQ(r.state(), Real(3));
  EXPECT_EQ(r.sd.x, Real(0));
  EXPECT_GT(r.c, Real(0));
}

TEST(VeskSolidEos, TillotsonAtRestAndInTheBlendedRegion) {
  tillotson_regions<float>();
  tillotson_regions<double>();
}

template <class Real>
void murnaghan_at_reference_volume() {
  Particle<Real> q;
  const double rho0 = 8930, k = 1.4e11, e_ref = 1e4, g0 = 2.0, cv = 383, n = 4.8, ginf = 0.5,
               t0 = 293;
  q.prop(0) = Real(rho0);
  q.prop(1) = Real(k);
  q.prop(3) = Real(-1e15);
  q.prop(9) = Real(6);
  q.prop(10) = Real(e_ref);
  q.prop(11) = Real(g0);
  q.prop(12) = Real(cv);
  q.prop(13) = Real(k);
  q.prop(14) = Real(n);
  q.prop(15) = Real(ginf);
  q.prop(16) = Real(t0);
  q.slot(6) = Real(1356);  // melt cap
  q.rho = Real(rho0);
  q.e = Real(5e4);
  eos<EosPass::kMaterial>(q);
  const double eth = 5e4 - e_ref;
  EXPECT_LT(rel(q.p, rho0 * g0 * eth), tol<Real>());
  EXPECT_LT(rel(q.c, std::sqrt(k / rho0)), tol<Real>());
  EXPECT_LT(rel(q.slot(3), t0 + eth / cv), tol<Real>());
  EXPECT_EQ(q.state(), Real(0));
  // Hot beyond the cap: melted.
  q.e = Real(e_ref + cv * 2000);
  eos<EosPass::kMaterial>(q);
  EXPECT_EQ(q.state(), Real(22));
}

TEST(VeskSolidEos, MurnaghanAtTheReferenceVolume) {
  murnaghan_at_reference_volume<float>();
  murnaghan_at_reference_volume<double>();
}

// The predictor clamps the density ratio (types 1/5 by entries 19, 20 or
// the block's bounds; type 4 a quarter and four times them); the material
// pass clamps types 1 and 5 only.
template <class Real>
void density_bounds() {
  struct Case {
    int type;
    double e19, e20, ratio, expected_predictor, expected_material;
  };
  const Case cases[] = {
      {0, 0, 0, 3.0, 2.5, 3.0},   {0, 0, 0, 0.1, 0.4, 0.1},     {1, 0.8, 1.5, 2.0, 1.5, 1.5},
      {1, 0, 0, 3.0, 2.5, 2.5},   {4, 0, 0, 3.0, 3.0, 3.0},     {4, 0, 0, 12.0, 10.0, 12.0},
      {4, 0, 0, 0.05, 0.1, 0.05}, {5, 0.9, 1.1, 1.3, 1.1, 1.1}, {5, 0, 0, 0.2, 0.4, 0.4},
  };
  for (const Case& k : cases) {
    for (int pass = 0; pass < 2; ++pass) {
      Particle<Real> q;
      q.prop(0) = Real(1000);
      q.prop(1) = Real(1e9);
      q.prop(3) = Real(-1e15);
      q.prop(9) = Real(k.type);
      q.prop(19) = Real(k.e19);
      q.prop(20) = Real(k.e20);
      if (k.type == 4) {
        q.prop(10) = Real(1e9);
        q.prop(12) = Real(4);
        q.prop(13) = Real(1);
        q.prop(14) = Real(0.3);
      }
      if (k.type == 5) {
        q.prop(16) = Real(1e6);
        q.prop(17) = Real(1e6);
        q.prop(18) = Real(2e6);
      }
      q.rho = Real(1000 * k.ratio);
      if (pass == 0) {
        eos<EosPass::kPredictor>(q);
        EXPECT_LT(rel(q.rho, 1000 * k.expected_predictor), 1e-6) << k.type << " " << k.ratio;
      } else {
        eos<EosPass::kMaterial>(q);
        EXPECT_LT(rel(q.rho, 1000 * k.expected_material), 1e-6) << k.type << " " << k.ratio;
      }
    }
  }
}

TEST(VeskSolidEos, DensityRatioBounds) {
  density_bounds<float>();
  density_bounds<double>();
}

// A type outside 0-6 leaves pressure and sound speed as they are.
TEST(VeskSolidEos, OtherTypesLeavePressureAndSoundSpeed) {
  Particle<double> q;
  q.prop(0) = 1000;
  q.prop(1) = 1e9;
  q.prop(9) = 7;
  q.rho = 1100;
  q.p = 12.5;
  q.c = 3.25;
  eos<EosPass::kMaterial>(q);
  EXPECT_EQ(q.p, 12.5);
  EXPECT_EQ(q.c, 3.25);
  EXPECT_EQ(q.rho, 1100);
}

// Without a "State" slot the codes are neither read nor written.
TEST(VeskSolidEos, NoStateSlotLeavesTheHistoryAlone) {
  Particle<double> q = tillotson<double>();
  q.block.state_slot = 0;
  q.rho = 2700 / 1.2;
  q.e = 8e6;
  eos<EosPass::kMaterial>(q);
  EXPECT_EQ(q.state(), 0.0);
}

}  // namespace
