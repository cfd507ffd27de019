// COMPOSITE and COMPOSITE_WOVEN at one point against closed forms: the
// undamaged stiffness and its stability, the rate-raised moduli, the
// softening of a fibre in tension past its strength, the damage limits, the
// element failure rules, the woven fibre directions and objectivity under a
// rigid rotation.
#include "materials/models/mat_composite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "materials/material_test_support.h"
#include "materials/models/mat_composite_woven.h"
#include "numerics.h"

namespace {

struct CompositeCard {
  double ea = 50e9, eb = 20e9, ec = 10e9;
  double nuba = 0.1, nuca = 0.05, nucb = 0.2;
  double gab = 5e9, gbc = 3e9, gca = 4e9;
  double sat = 0, sac = 0, sbt = 0, sbc = 0, sfc = 0, sfs = 0, sab = 0, sffc = 0;
  double elim = 0, omax = 1, erch = 0, eexp = 0, cral = 0, eref = 0;
  double am[4] = {2, 2, 2, 2};
  double cra2 = 0, cra3 = 0, cra4 = 0, phic = 0, erode = 0;
};

Record composite_record(const CompositeCard& k) {
  using namespace composite_slot;
  Record r{};
  r[mat_slot::kDensity] = 1600.0;
  r[kEa] = k.ea, r[kEb] = k.eb, r[kEc] = k.ec;
  r[kNuba] = k.nuba, r[kNuca] = k.nuca, r[kNucb] = k.nucb;
  r[kGab] = k.gab, r[kGbc] = k.gbc, r[kGca] = k.gca;
  r[kSat] = k.sat, r[kSac] = k.sac, r[kSbt] = k.sbt, r[kSbc] = k.sbc, r[kSfc] = k.sfc;
  r[kSfs] = k.sfs, r[kSab] = k.sab, r[kSffc] = k.sffc;
  r[kElim] = k.elim, r[kOmax] = k.omax, r[kErch] = k.erch, r[kEexp] = k.eexp;
  r[kCral] = k.cral, r[kEref] = k.eref;
  for (int i = 0; i < 4; ++i) r[kAm1 + i] = k.am[i];
  r[kCra2] = k.cra2, r[kCra3] = k.cra3, r[kCra4] = k.cra4, r[kPhic] = k.phic, r[kErode] = k.erode;
  init_mat_composite_cmat_(r.data());
  return r;
}

// A started point with axes turned by angle about z.
PointState composite_point(const Record& r, double angle = 0.0) {
  PointState p(composite_hist::kCount);
  const double c = std::cos(angle), s = std::sin(angle);
  const double q[9] = {c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0};
  for (int i = 0; i < 9; ++i) p.hist[composite_hist::kAxes + i] = q[i];
  double a, b, c3[3];
  init_mat_composite_point(r.data(), p.hist.data(), a, b, c3);
  return p;
}

struct Result {
  int32_t fail = 0;
  bool stable = true;
  double c3[3] = {0, 0, 0};
};

// Sets the total strain with that increment and updates; woven or not.
Result strain_to(PointState& p, const Record& r, const double* strain, bool woven = false,
                 double dt = 1e-6, double volume = 1.0) {
  double deps[6];
  for (int i = 0; i < 6; ++i) deps[i] = strain[i] - p.strain[i], p.strain[i] = strain[i];
  Result out;
  if (woven)
    out.stable = mat_composite_woven_point(p.strain, deps, p.stress, out.fail, p.hist.data(),
                                           r.data(), volume, 1.0, dt, out.c3);
  else
    mat_composite_point(p.strain, deps, p.stress, out.fail, p.hist.data(), r.data(), volume, 1.0,
                        dt);
  return out;
}

// The card's compliance (engineering shears).
void compliance(const CompositeCard& k, const double* s, double* e) {
  e[0] = s[0] / k.ea - k.nuba / k.eb * s[1] - k.nuca / k.ec * s[2];
  e[1] = -k.nuba / k.eb * s[0] + s[1] / k.eb - k.nucb / k.ec * s[2];
  e[2] = -k.nuca / k.ec * s[0] - k.nucb / k.ec * s[1] + s[2] / k.ec;
  e[3] = s[3] / k.gab, e[4] = s[4] / k.gbc, e[5] = s[5] / k.gca;
}

TEST(Composite, StartupStiffnessAndIndices) {
  const CompositeCard k;
  const Record r = composite_record(k);
  for (int s = composite_slot::kSat; s <= composite_slot::kSab; ++s) EXPECT_EQ(r[s], 1e20) << s;
  PointState p(composite_hist::kCount);
  double shear, bulk, c3[3];
  ASSERT_TRUE(init_mat_composite_point(r.data(), p.hist.data(), shear, bulk, c3));
  EXPECT_EQ(shear, k.gab);
  EXPECT_DOUBLE_EQ(bulk, k.ea * 0.333 / (1.0 - 2.0 * k.nucb));
  for (int i = 13; i < 20; ++i) EXPECT_EQ(p.hist[i], 1.0) << i;
  const double* c = p.hist.data() + composite_hist::kStiffness;
  const double cm[3][3] = {{c[0], c[3], c[5]}, {c[3], c[1], c[4]}, {c[5], c[4], c[2]}};
  const double s[3][3] = {{1 / k.ea, -k.nuba / k.eb, -k.nuca / k.ec},
                          {-k.nuba / k.eb, 1 / k.eb, -k.nucb / k.ec},
                          {-k.nuca / k.ec, -k.nucb / k.ec, 1 / k.ec}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0.0;
      for (int m = 0; m < 3; ++m) sum += cm[i][m] * s[m][j];
      EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-12) << i << j;
    }
  EXPECT_EQ(p.hist[composite_hist::kShear + 1], k.gbc);
  // Unstable: a shear modulus of 0, or Poisson's ratios that make C33 < 0.
  CompositeCard soft;
  soft.gca = 0.0;
  EXPECT_FALSE(
      init_mat_composite_point(composite_record(soft).data(), p.hist.data(), shear, bulk, c3));
  CompositeCard bad;
  bad.nucb = 0.8, bad.nuca = 0.7;
  EXPECT_FALSE(
      init_mat_composite_point(composite_record(bad).data(), p.hist.data(), shear, bulk, c3));
  EXPECT_LT(std::min({c3[0], c3[1], c3[2]}), 0.0);
}

// Undamaged: one stress component in material axes from the strains of the
// compliance, axes turned 30 degrees about z, for both bodies.
class CompositeElastic : public ::testing::TestWithParam<int> {};

TEST_P(CompositeElastic, StressOfTheCompliance) {
  const CompositeCard k;
  const Record r = composite_record(k);
  const double angle = 0.5235987755982988;
  for (bool woven : {false, true}) {
    double local[6] = {0, 0, 0, 0, 0, 0};
    local[GetParam()] = 20e6;
    double e[6];
    compliance(k, local, e);
    double et[6] = {e[0], e[1], e[2], 0.5 * e[3], 0.5 * e[4], 0.5 * e[5]}, eg[6], sg[6];
    PointState p = composite_point(r, angle);
    const double* q = p.hist.data() + composite_hist::kAxes;
    transform_tensor3_(et, q, eg, 0);
    transform_tensor3_(local, q, sg, 0);
    const double strain[6] = {eg[0], eg[1], eg[2], 2 * eg[3], 2 * eg[4], 2 * eg[5]};
    strain_to(p, r, strain, woven);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(p.stress[i], sg[i], 1e-10 * 20e6) << woven << i;
  }
}
INSTANTIATE_TEST_SUITE_P(Components, CompositeElastic, ::testing::Range(0, 6));

// Rates at or below eref leave Ea; 10 eref gives (1 + cra2 ln 10) Ea; no
// reference rate, no rate terms.
TEST(Composite, RateRaisedModulus) {
  struct Case {
    double eref, rate, factor;
  };
  const double cra2 = 0.05;
  for (const Case c : {Case{100.0, 50.0, 1.0}, Case{100.0, 100.0, 1.0},
                       Case{100.0, 1000.0, 1.0 + cra2 * std::log(10.0)}, Case{0.0, 1000.0, 1.0}}) {
    CompositeCard k;
    k.nuba = k.nuca = k.nucb = 0.0;
    k.eref = c.eref, k.cra2 = cra2;
    const Record r = composite_record(k);
    PointState p = composite_point(r);
    const double dt = 1e-6;
    const double strain[6] = {c.rate * dt, 0, 0, 0, 0, 0};
    strain_to(p, r, strain, false, dt);
    EXPECT_NEAR(p.hist[composite_hist::kStiffness], c.factor * k.ea, 1e-12 * k.ea) << c.rate;
    EXPECT_NEAR(p.stress[0], c.factor * k.ea * strain[0], 1e-12 * k.ea * strain[0]);
    for (double v : p.stress) EXPECT_TRUE(std::isfinite(v));
  }
}

// Tension along a past Sat: sigma = Ea eps exp((1 - r^m)/m) with r = Ea eps /
// Sat of the previous increment (the index reads the old stress), and 1 - 1/r
// for m = 0; the peak is Sat.
class CompositeSoftening : public ::testing::TestWithParam<double> {};

TEST_P(CompositeSoftening, FibreTension) {
  const double m = GetParam();
  for (bool woven : {false, true}) {
    CompositeCard k;
    k.nuba = k.nuca = k.nucb = 0.0;
    k.sat = 500e6;
    k.am[0] = m;
    const Record r = composite_record(k);
    PointState p = composite_point(r);
    double peak = 0.0, previous = 0.0, r_max = 1.0;
    for (int n = 1; n <= 4000; ++n) {
      const double eps = 1e-5 * n;
      const double strain[6] = {eps, 0, 0, 0, 0, 0};
      strain_to(p, r, strain, woven);
      r_max = std::max(r_max, k.ea * previous / k.sat);
      const double factor = m == 0.0 ? 1.0 / r_max : std::exp((1.0 - std::pow(r_max, m)) / m);
      const double expected = k.ea * eps * std::max(factor, 1e-6);
      ASSERT_NEAR(p.stress[0], expected, 1e-10 * k.ea * eps) << woven << " " << n;
      peak = std::max(peak, p.stress[0]);
      previous = eps;
    }
    // One increment of lag: the peak passes Sat by at most Ea times an increment.
    EXPECT_NEAR(peak, k.sat, 1e-3 * k.sat + k.ea * 1e-5) << woven;
  }
}
INSTANTIATE_TEST_SUITE_P(Exponents, CompositeSoftening, ::testing::Values(2.0, 0.5, 0.0));

// omax = 1 caps the damage short of 1: finite stress; a smaller omax caps it.
TEST(Composite, DamageCaps) {
  for (double omax : {1.0, 1.5, 0.6}) {
    CompositeCard k;
    k.sat = 100e6, k.omax = omax;
    const Record r = composite_record(k);
    PointState p = composite_point(r);
    for (double eps : {0.05, 0.1}) {
      const double strain[6] = {eps, 0, 0, 0, 0, 0};
      strain_to(p, r, strain);
    }
    const double cap = std::min(omax, 1.0 - 1e-6);
    EXPECT_EQ(p.hist[composite_hist::kDamage], cap) << omax;
    for (double v : p.stress) EXPECT_TRUE(std::isfinite(v)) << omax;
    for (double v : p.hist) EXPECT_TRUE(std::isfinite(v)) << omax;
  }
}

// Fibre compression: the damage of the mode is held to 1 - Sffc/r2 while
// the fibres are compressed (the residual strength term).
TEST(Composite, ResidualFibreCompressionLimitsTheDamage) {
  CompositeCard k;
  k.nuba = k.nuca = k.nucb = 0.0;
  k.sac = 100e6, k.sffc = 1.2;
  const Record r = composite_record(k);
  PointState p = composite_point(r);
  const double strain[6] = {-4e-3, 0, 0, 0, 0, 0};
  strain_to(p, r, strain);
  strain_to(p, r, strain);  // the index reads the stress of the first update
  const double r2 = k.ea * 4e-3 / k.sac;
  EXPECT_NEAR(p.hist[composite_hist::kIndex + 1], r2, 1e-12);
  EXPECT_LT(1.0 - k.sffc / r2, 1.0 - std::exp((1.0 - r2 * r2) / 2.0));
  EXPECT_NEAR(p.hist[composite_hist::kDamage], 1.0 - k.sffc / r2, 1e-12);
  EXPECT_NEAR(p.stress[0], (k.sffc / r2) * k.ea * -4e-3, 1e-9 * k.ea * 4e-3);
}

// The matrix index in transverse tension with phi = 0 stays finite: the
// shear over the a-b strength, as the in-plane term.
TEST(Composite, MatrixIndexInTransverseTension) {
  CompositeCard k;
  k.nuba = k.nuca = k.nucb = 0.0;
  k.sbt = 100e6, k.sab = 60e6;
  const Record r = composite_record(k);
  PointState p = composite_point(r);
  const double eb = 6e-3, gbc = 4e-3;
  strain_to(p, r, std::array<double, 6>{0, eb, 0, 0, gbc, 0}.data());
  strain_to(p, r, std::array<double, 6>{0, eb, 0, 0, gbc, 0}.data());
  const double q1 = k.eb * eb / k.sbt, q2 = k.gbc * gbc / k.sab;
  EXPECT_NEAR(p.hist[composite_hist::kIndex + 4], std::sqrt(q1 * q1 + q2 * q2), 1e-12);
}

// Element failure: V/V0 below erch, above eexp (eexp = 0 off), the fibre
// strain past elim once wa reached omax (only with omax > 0).
struct FailCase {
  const char* name;
  double erch, eexp, omax, elim, sat, strain, volume;
  int32_t expected;
};

class CompositeFail : public ::testing::TestWithParam<FailCase> {};

TEST_P(CompositeFail, Rules) {
  const FailCase c = GetParam();
  for (bool woven : {false, true}) {
    CompositeCard k;
    k.erch = c.erch, k.eexp = c.eexp, k.omax = c.omax, k.elim = c.elim, k.sat = c.sat;
    k.sbt = c.sat;
    const Record r = composite_record(k);
    PointState p = composite_point(r);
    int32_t fail = 0;
    for (int n = 1; n <= 3; ++n) {
      // Woven: both fibre directions pulled alike.
      const double strain[6] = {c.strain * n / 3, woven ? c.strain * n / 3 : 0.0, 0, 0, 0, 0};
      fail = std::max(fail, strain_to(p, r, strain, woven, 1e-6, c.volume).fail);
    }
    EXPECT_EQ(fail, c.expected) << c.name << " woven " << woven;
  }
}
INSTANTIATE_TEST_SUITE_P(
    Cases, CompositeFail,
    ::testing::Values(FailCase{"intact", 0.5, 1.5, 1.0, 0.01, 0, 1e-3, 1.0, 0},
                      FailCase{"below_erch", 0.5, 1.5, 1.0, 0.01, 0, 1e-3, 0.4, 1},
                      FailCase{"above_eexp", 0.5, 1.5, 1.0, 0.01, 0, 1e-3, 1.6, 1},
                      FailCase{"eexp_off", 0.0, 0.0, 1.0, 0.01, 0, 1e-3, 1.6, 0},
                      FailCase{"fibre_exhausted", 0.0, 0.0, 0.5, 0.01, 100e6, 0.06, 1.0, 1},
                      FailCase{"below_elim", 0.0, 0.0, 0.5, 0.5, 100e6, 0.06, 1.0, 0},
                      FailCase{"omax_zero", 0.0, 0.0, 0.0, 0.0, 100e6, 0.06, 1.0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Woven: biaxial tension damages both fibre directions; uniaxial tension
// exhausts only a and does not fail the element, until b goes too.
TEST(CompositeWoven, BothFibreDirections) {
  CompositeCard k;
  k.nuba = k.nuca = k.nucb = 0.0;
  k.sat = 200e6, k.sbt = 150e6, k.omax = 0.9, k.elim = 0.01;
  const Record r = composite_record(k);
  PointState bi = composite_point(r), uni = composite_point(r);
  int32_t fail_uni = 0;
  for (int n = 1; n <= 50; ++n) {
    const double eps = 1e-3 * n;
    strain_to(bi, r, std::array<double, 6>{eps, eps, 0, 0, 0, 0}.data(), true);
    fail_uni |= strain_to(uni, r, std::array<double, 6>{eps, 0, 0, 0, 0, 0}.data(), true).fail;
  }
  const double* wb = bi.hist.data() + composite_hist::kDamage;
  const double* wu = uni.hist.data() + composite_hist::kDamage;
  EXPECT_EQ(wb[0], 0.9);
  EXPECT_EQ(wb[1], 0.9);
  EXPECT_EQ(wu[0], 0.9);
  EXPECT_EQ(wu[1], 0.0);
  EXPECT_EQ(fail_uni, 0);
  // Now b as well: the element fails.
  const Result last = strain_to(uni, r, std::array<double, 6>{0.05, 0.05, 0, 0, 0, 0}.data(), true);
  strain_to(uni, r, std::array<double, 6>{0.051, 0.051, 0, 0, 0, 0}.data(), true);
  EXPECT_EQ(
      std::max(
          last.fail,
          strain_to(uni, r, std::array<double, 6>{0.052, 0.052, 0, 0, 0, 0}.data(), true).fail),
      1);
}

// Woven in-plane shear alone damages only wab (r6 against S_ab).
TEST(CompositeWoven, InPlaneShearDamagesOnlyTheShear) {
  CompositeCard k;
  k.sab = 50e6;
  const Record r = composite_record(k);
  PointState p = composite_point(r);
  for (int n = 1; n <= 40; ++n)
    strain_to(p, r, std::array<double, 6>{0, 0, 0, 1e-3 * n, 0, 0}.data(), true);
  const double* w = p.hist.data() + composite_hist::kDamage;
  EXPECT_GT(w[3], 0.5);
  for (int i : {0, 1, 2, 4, 5}) EXPECT_EQ(w[i], 0.0) << i;
}

// Woven stability in every update: a rate term that turns Ea' negative is
// reported with C11, C22, C33.
TEST(CompositeWoven, UnstableUpdateIsReported) {
  CompositeCard k;
  k.eref = 1.0, k.cra2 = -0.5;
  const Record r = composite_record(k);
  PointState p = composite_point(r);
  const Result slow = strain_to(p, r, std::array<double, 6>{1e-7, 0, 0, 0, 0, 0}.data(), true);
  EXPECT_TRUE(slow.stable);
  // A rate of 1e4 eref: 1 - 0.5 ln(1e4) < 0.
  const Result fast = strain_to(p, r, std::array<double, 6>{1e-2, 0, 0, 0, 0, 0}.data(), true);
  EXPECT_FALSE(fast.stable);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(fast.c3[i], p.hist[composite_hist::kStiffness + i]);
}

// Damaged, then turned rigidly by 90 degrees: co-rotated stress and history
// unchanged, the global stress turned with the body.
class CompositeObjective : public ::testing::TestWithParam<bool> {};

TEST_P(CompositeObjective, RigidRotation) {
  const bool woven = GetParam();
  CompositeCard k;
  k.sat = 100e6, k.sbt = 60e6, k.sab = 40e6, k.sfs = 150e6, k.omax = 0.8;
  const Record r = composite_record(k);
  Driven d(composite_point(r, 0.4));
  auto update = [&](PointState& q, const double* deps) {
    int32_t fail = 0;
    double c3[3];
    if (woven)
      mat_composite_woven_point(q.strain, deps, q.stress, fail, q.hist.data(), r.data(), 1.0, 1.0,
                                1e-6, c3);
    else
      mat_composite_point(q.strain, deps, q.stress, fail, q.hist.data(), r.data(), 1.0, 1.0, 1e-6);
  };
  const double stretch[9] = {1.004, 0.001, 0.0, 0.002, 1.003, 0.0, 0.0, 0.0, 0.999};
  const int steps = 50;
  for (int n = 1; n <= steps; ++n) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + n * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / steps;
    drive(d, f, update);
  }
  // The indices read the old stress: one more cycle at the stretch settles them.
  for (int n = 0; n < 3; ++n) drive(d, stretch, update);
  ASSERT_GT(d.point.hist[composite_hist::kDamage], 0.0);
  const PointState held = d.point;
  double global0[6];
  transform_tensor3_(held.stress, d.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, stretch, update, turn);
  double scale = 0.0;
  for (double v : held.stress) scale = std::max(scale, std::fabs(v));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < composite_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * std::max(1.0, std::fabs(held.hist[i]))) << i;
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}
INSTANTIATE_TEST_SUITE_P(Bodies, CompositeObjective, ::testing::Values(false, true));

}  // namespace
