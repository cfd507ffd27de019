// FABRIC at one point through the deformation-gradient driver: one family
// along the first axis in uniaxial strain through the toe, the damage range
// and the break; compression without fibre stress for xi = 0; the fibre
// compaction pressure; the failed point once every family is broken; the
// matrix damage switched off by W_c = 0; a family in the second slot alone
// carries its stress; the viscous stress after the start; objectivity.
#include "materials/models/mat_fabric.h"

#include <gtest/gtest.h>

#include <cmath>

#include "materials/foam_fabric_support.h"

namespace {

constexpr double kDt = 1e-6;

struct FabricCard {
  double ef = 1e9, eps_l = 0.02, eps_f0 = 0.05, eps_f1 = 0.08, erode = 0.1, sig_y = 1e20;
  double pc = 0.0, nc = 1.0, xi = 0.3, mu = 0.0, wc = 0.0;
  double ang[4] = {0.0, 0.0, 0.0, 0.0};
  double vf[4] = {0.5, 0.0, 0.0, 0.0};
};

struct Fabric {
  Record r;
  explicit Fabric(const FabricCard& c) : r(elastic_constants(1200.0, 1e7, 0.3)) {
    namespace s = fabric_slot;
    r[s::kFibreModulus] = c.ef;
    r[s::kToeEnd] = c.eps_l;
    r[s::kDamageOnset] = c.eps_f0;
    r[s::kFailure] = c.eps_f1;
    r[s::kErosion] = c.erode;
    r[s::kYield] = c.sig_y;
    r[s::kCompaction] = c.pc;
    r[s::kCompactionExponent] = c.nc;
    r[s::kViscosity] = c.mu;
    r[s::kXi] = c.xi;
    r[s::kCriticalWork] = c.wc;
    for (int k = 0; k < 4; ++k) r[s::kAngles + k] = c.ang[k], r[s::kFractions + k] = c.vf[k];
    init_mat_fabric_cmat(r.data());
  }
  // A point started with the material axes x, y, z.
  PointState point() const {
    PointState p(fabric_hist::kCount);
    const double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) p.hist[fabric_hist::kDirections + i] = axes[i];
    double a, b, c;
    init_mat_fabric_point(r.data(), p.hist.data(), a, b, c);
    return p;
  }
  auto update(const Driven& d, double t = 1.0) const {
    return [this, &d, t](PointState& p, const double* deps) {
      mat_fabric_point(p.strain, deps, p.stress, p.hist.data(), 1e-6, r.data(), d.stretch,
                       p.counter, kDt, t, 0.0);
    };
  }
  double matrix(double e) const { return (bulk_of(r) + 4.0 / 3.0 * shear_of(r)) * e; }
};

// The toe law, its damage factor 1 - d^2 and the break, for M = vf Ef.
double family_stress(const FabricCard& c, double e, double& d) {
  if (e > c.eps_f1) d = 1.0;
  if (d >= 1.0) return 0.0;
  if (e > c.eps_f0) d = std::max(d, (e - c.eps_f0) / (c.eps_f1 - c.eps_f0));
  const double m = c.vf[0] * c.ef * (1.0 - d * d);
  if (e <= 0.0) return c.xi * m * e;
  if (e < c.eps_l) return (c.xi + (1.0 - c.xi) * e / (2.0 * c.eps_l)) * m * e;
  return m * (e + (c.xi - 1.0) * c.eps_l / 2.0);
}

double diag(double l1, double l2, double l3, double* f) {
  for (int i = 0; i < 9; ++i) f[i] = 0.0;
  f[0] = l1, f[4] = l2, f[8] = l3;
  return l1 * l2 * l3;
}

TEST(Fabric, StartUpWritesFamilyDirectionsAndRecordDefaults) {
  FabricCard card;
  card.ang[1] = M_PI / 2.0;
  card.vf[1] = 0.25;
  const Fabric fab(card);
  EXPECT_EQ(fab.r[fabric_slot::kCompressionFailure], -1e20);
  EXPECT_EQ(fab.r[fabric_slot::kReferenceRate], 1.0);
  EXPECT_EQ(fab.r[fabric_slot::kFamilies], 2.0);
  // Axes a = y, b = -x: family 2 at 90 degrees lies along -x.
  PointState p(fabric_hist::kCount);
  const double axes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) p.hist[fabric_hist::kDirections + i] = axes[i];
  double a, b, c;
  init_mat_fabric_point(fab.r.data(), p.hist.data(), a, b, c);
  const double* d1 = p.hist.data() + fabric_hist::kDirections;
  const double* d2 = d1 + 3;
  EXPECT_NEAR(d1[1], 1.0, 1e-15);
  EXPECT_NEAR(d2[0], -1.0, 1e-15);
  EXPECT_NEAR(d2[1], 0.0, 1e-15);
  EXPECT_EQ(p.hist[fabric_hist::kNormal + 2], 1.0);
  EXPECT_DOUBLE_EQ(a, shear_of(fab.r) + 0.5e9);
  EXPECT_DOUBLE_EQ(b, bulk_of(fab.r) + 1e9 / 3.0);
  // No axes given: the global ones.
  PointState q(fabric_hist::kCount);
  init_mat_fabric_point(fab.r.data(), q.hist.data(), a, b, c);
  EXPECT_EQ(q.hist[fabric_hist::kDirections], 1.0);
  EXPECT_NEAR(q.hist[fabric_hist::kDirections + 4], 1.0, 1e-15);
}

// Uniaxial strain along the family: matrix (K + 4G/3) eps plus the toe law
// of ln(lambda), the damage factor past eps_f0, nothing past eps_f1 (also
// when stretched back).
TEST(Fabric, OneFamilyThroughToeDamageAndBreak) {
  for (const double slot : {0.0, 1.0}) {
    FabricCard card;
    if (slot == 1.0) {  // the same family given in the second slot alone
      card.vf[0] = 0.0;
      card.vf[1] = 0.5;
    }
    const Fabric fab(card);
    FabricCard law = card;
    law.vf[0] = 0.5;
    Driven d(fab.point());
    const auto update = fab.update(d);
    double dk = 0.0, f[9];
    int toe = 0, damaged = 0, broken = 0;
    for (int k = 1; k <= 100; ++k) {
      const double lam = k <= 90 ? 1.0 + 0.001 * k : 1.09 - 0.005 * (k - 90);
      diag(lam, 1.0, 1.0, f);
      drive(d, f, update);
      const double e = std::log(lam);
      const double expected = fab.matrix(d.point.strain[0]) + family_stress(law, e, dk);
      EXPECT_NEAR(d.point.stress[0], expected, 1e-10 * std::fabs(expected)) << k;
      EXPECT_NEAR(d.point.hist[fabric_hist::kFibreDamage + (slot == 1.0 ? 1 : 0)], dk, 1e-12);
      toe += e < card.eps_l;
      damaged += dk > 0.0 && dk < 1.0;
      broken += dk == 1.0;
    }
    EXPECT_GT(toe, 10);
    EXPECT_GT(damaged, 10);
    EXPECT_GT(broken, 10);
    EXPECT_EQ(d.point.counter, 0);  // eps_erode 0.1 never reached
  }
}

TEST(Fabric, CompressionAndCompaction) {
  // xi = 0: a compressed family carries nothing.
  FabricCard card;
  card.xi = 0.0;
  const Fabric fab(card);
  Driven d(fab.point());
  double f[9];
  diag(0.97, 1.0, 1.0, f);
  load_to(d, f, 10, fab.update(d));
  EXPECT_NEAR(d.point.stress[0], fab.matrix(d.point.strain[0]), 1e-10 * 1e6);
  // Compaction: hydrostatic compression adds sum(vf) pc |eps_v|^nc.
  FabricCard packed;
  packed.xi = 0.0;
  packed.pc = 3e8;
  packed.nc = 2.0;
  packed.vf[1] = 0.25;
  packed.ang[1] = M_PI / 2.0;
  const Fabric pack(packed);
  Driven h(pack.point());
  diag(0.98, 0.98, 0.98, f);
  load_to(h, f, 10, pack.update(h));
  const double ev = h.point.strain[0] + h.point.strain[1] + h.point.strain[2];
  const double expected = bulk_of(pack.r) * ev - 0.75 * 3e8 * ev * ev;
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(h.point.stress[i], expected, 1e-10 * std::fabs(expected)) << i;
}

// Two families along x and y pulled biaxially past eps_f1: the point counts
// as failed every step once eps_max reaches eps_erode, not before; one
// family left whole keeps it alive.
TEST(Fabric, FailedPointOnceEveryFamilyIsBroken) {
  for (const bool both : {true, false}) {
    FabricCard card;
    card.vf[1] = 0.25;
    card.ang[1] = M_PI / 2.0;
    const Fabric fab(card);
    Driven d(fab.point());
    const auto update = fab.update(d);
    double f[9];
    int counted = 0;
    for (int k = 1; k <= 120; ++k) {
      const double lam = 1.0 + 0.001 * k;
      diag(lam, both ? lam : 1.0, 1.0, f);
      const int before = d.point.counter;
      drive(d, f, update);
      const bool expect = both && std::log(lam) > card.eps_f1 && std::log(lam) >= card.erode;
      EXPECT_EQ(d.point.counter - before, expect ? 1 : 0) << k;
      counted += d.point.counter - before;
    }
    if (both) EXPECT_GT(counted, 10);
  }
}

// Plastic flow of the matrix: W_c = 0 leaves D at 0; with W_c, D grows by
// the plastic strain increment times the largest tensile principal stress
// over W_c.
TEST(Fabric, MatrixDamageNeedsCriticalWork) {
  for (const double wc : {0.0, 2e3}) {
    FabricCard card;
    card.sig_y = 1e4;
    card.wc = wc;
    card.vf[0] = 0.0;
    card.vf[1] = 0.1;
    card.ang[1] = M_PI / 2.0;  // along y, not stretched
    const Fabric fab(card);
    Driven d(fab.point());
    const auto update = fab.update(d);
    double f[9], expected = 0.0;
    for (int k = 1; k <= 20; ++k) {
      const double eps_p = d.point.hist[fabric_hist::kPlasticStrain];
      diag(1.0 + 0.001 * k, 1.0, 1.0, f);
      drive(d, f, update);
      double values[3];
      eigval_3x3_symm_(d.point.stress, values);
      const double grown = d.point.hist[fabric_hist::kPlasticStrain] - eps_p;
      if (wc != 0.0) expected = std::min(1.0, expected + grown * std::max(values[0], 0.0) / wc);
    }
    EXPECT_GT(d.point.hist[fabric_hist::kPlasticStrain], 1e-3);
    EXPECT_NEAR(d.point.hist[fabric_hist::kDamage], expected, 1e-12);
    if (wc != 0.0) EXPECT_GT(expected, 0.0);
  }
}

// Rate factor r = (|d eps|/dt/eps_0 + 1)^c on the thresholds: a fibre
// strained at the rate that makes r = 2 starts to damage at 2 eps_f0.
TEST(Fabric, StrainRateRaisesTheThresholds) {
  FabricCard card;
  const Fabric base(card);
  Record r = base.r;
  r[fabric_slot::kRateExponent] = 1.0;
  r[fabric_slot::kReferenceRate] = 1000.0;  // 1e-3 per 1e-6 s: r = 2
  PointState p = base.point();
  const double deps[6] = {};
  double lam_prev = 1.0;
  for (int k = 1; k <= 180; ++k) {
    const double e = 1e-3 * k, lam = std::exp(e);
    const double u[6] = {lam, 1, 1, 0, 0, 0};
    mat_fabric_point(p.strain, deps, p.stress, p.hist.data(), 1e-6, r.data(), u, p.counter, kDt,
                     1.0, 0.0);
    const double dk = p.hist[fabric_hist::kFibreDamage];
    if (e <= 2.0 * card.eps_f0 + 1e-9)
      EXPECT_EQ(dk, 0.0) << e;
    else if (e < 2.0 * card.eps_f1 - 1e-9)
      EXPECT_NEAR(dk, (e - 0.1) / (0.16 - 0.1), 1e-6) << e;
    lam_prev = lam;
  }
  EXPECT_EQ(p.hist[fabric_hist::kFibreDamage], 1.0);
  EXPECT_GT(lam_prev, 1.0);
}

TEST(Fabric, ViscousStressAfterTheStart) {
  FabricCard card;
  card.mu = 30.0;
  const Fabric fab(card);
  const double deps[6] = {1e-7, -2e-7, 0.0, 4e-7, 0.0, 0.0};
  const double mean = -1e-7 / 3.0;
  const double u[6] = {1, 1, 1, 0, 0, 0};
  for (const double t : {0.0, 1e-3}) {
    PointState p = fab.point();
    mat_fabric_point(p.strain, deps, p.stress, p.hist.data(), 1e-6, fab.r.data(), u, p.counter, kDt,
                     t, 0.0);
    const double dev[6] = {1e-7 - mean, -2e-7 - mean, -mean, 2e-7, 0.0, 0.0};
    for (int i = 0; i < 6; ++i) {
      const double sv = t > 0.0 ? 2.0 * card.mu * dev[i] / kDt : 0.0;
      EXPECT_NEAR(p.hist[fabric_hist::kViscous + i], sv, 1e-9) << i;
    }
  }
}

TEST(Fabric, StretchedFabricTurnsWithTheBody) {
  FabricCard card;
  card.vf[1] = 0.3;
  card.ang[1] = M_PI / 3.0;
  const Fabric fab(card);
  Driven d(fab.point());
  const auto update = fab.update(d);
  const double stretch[9] = {1.03, 0.01, 0.0, 0.02, 1.01, 0.0, 0.0, 0.0, 0.99};
  load_to(d, stretch, 100, update);
  expect_objective(d, stretch, update);
}

}  // namespace
