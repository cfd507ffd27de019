// Visco-plastic material at one point against closed forms: the Voce law
// with its pressure factor in uniaxial tension and compression, the thermal
// factor, the nonlinear elastic branch in simple shear, the viscous branch in
// uniaxial strain at a rate, hydrostatic compression, the start-up, failure
// through the damage hook and objectivity under a rigid rotation.
#include "materials/models/mat_visco_plastic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kDt = 1e-6;
constexpr double kE = 70e9, kNu = 0.33, kRho = 2700.0;

struct VpCard {
  double sigma0 = 100e6, q1 = 50e6, c1 = 20.0, q2 = 80e6, c2 = 3.0;
  double lcv = 0.0, cdec = 0.0, alpha = 0.0, beta = 0.0, m = 0.0, t0 = 293.0, tm = 900.0;
  double l = 0.0;
};

Record vp_record(const VpCard& k) {
  using namespace visco_plastic_slot;
  Record r = elastic_constants(kRho, kE, kNu);
  r[kYield] = k.sigma0;
  r[kQ1] = k.q1;
  r[kC1] = k.c1;
  r[kQ2] = k.q2;
  r[kC2] = k.c2;
  r[kViscousCurve] = k.lcv;
  r[kFilterTime] = k.cdec;
  r[kAlpha] = k.alpha;
  r[kBeta] = k.beta;
  r[kSoftening] = k.m;
  r[kRoomTemperature] = k.t0;
  r[kMeltTemperature] = k.tm;
  r[kElasticExponent] = k.l;
  r[mat_slot::kReferenceTemperature] = 293.0;
  init_mat_visco_plastic_cmat_point(r.data());
  return r;
}

double voce(const VpCard& k, double eps) {
  return k.sigma0 + k.q1 * (1.0 - std::exp(-k.c1 * eps)) + k.q2 * (1.0 - std::exp(-k.c2 * eps));
}

// One tabulated curve record (record 1).
struct TestCurve {
  std::vector<int32_t> idat = std::vector<int32_t>(10, 0);
  std::vector<double> val;
  explicit TestCurve(const std::vector<std::pair<double, double>>& pairs) {
    idat[1] = 1;
    idat[2] = static_cast<int32_t>(pairs.size());
    idat[3] = 1;
    for (const auto& [x, y] : pairs) val.push_back(x), val.push_back(y);
  }
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
};

struct Vp {
  Record r;
  TestCurve curve{{{0.0, 0.0}}};
  double dt = kDt;
  mutable double bfac = 0.0, shear = 0.0, xi = 0.0;
  PointState start(double temperature = 0.0) const {
    PointState p(visco_plastic_hist::kCount);
    p.hist[visco_plastic_hist::kTemperature] = temperature;
    init_mat_visco_plastic_point(r.data(), p.stress, p.hist.data());
    return p;
  }
  template <class Damage = NoDamage>
  void update(PointState& p, const double* deps, Damage damage = {}) const {
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    bfac = shear = xi = 0.0;
    mat_visco_plastic_point(p.strain, deps, p.stress, p.counter, p.hist.data(), r.data(), bfac,
                            shear, xi, dt, curve.hook(), damage);
  }
};

// Uniaxial stress: on the surface the axial stress is F_p V(eps_p) with
// F_p = 1 + beta p / sigma_0 of the point's pressure; the first yield is
// sigma_0 / (1 + beta/3) in tension and sigma_0 / (1 - beta/3) in
// compression.
class VpUniaxial : public ::testing::TestWithParam<std::pair<double, double>> {};

TEST_P(VpUniaxial, VoceLawWithPressureFactor) {
  const auto [sign, beta] = GetParam();
  VpCard card;
  card.beta = beta;
  const Vp vp{vp_record(card)};
  PointState p = vp.start();
  bool first = true;
  int plastic = 0;
  for (int k = 0; k < 4000; ++k) {
    uniaxial_stress_step(p, sign * 2e-5, [&](PointState& q, const double* d) { vp.update(q, d); });
    const double eps = p.hist[visco_plastic_hist::kPlasticStrain];
    if (eps == 0.0) continue;
    const double sxx = sign * p.stress[0];
    if (first) {
      EXPECT_NEAR(sxx, card.sigma0 / (1.0 + sign * beta / 3.0), 1e-3 * card.sigma0);
      first = false;
    }
    const double pressure = -p.stress[0] / 3.0;
    const double expected = (1.0 + beta * pressure / card.sigma0) * voce(card, eps);
    ASSERT_NEAR(sxx, expected, 1e-3 * expected) << "eps_p " << eps;
    ++plastic;
  }
  EXPECT_GT(plastic, 3000);
}

INSTANTIATE_TEST_SUITE_P(Paths, VpUniaxial,
                         ::testing::Values(std::pair{1.0, 0.0}, std::pair{-1.0, 0.0},
                                           std::pair{1.0, 0.3}, std::pair{-1.0, 0.3}));

// The thermal factor on the first yield in uniaxial stress: none below T0
// (also for a non-integer m), 1 - T*^m between, 0 at Tm.
TEST(VpThermal, FirstYieldScaledByTheThermalFactor) {
  struct Case {
    double m, t, factor;
  };
  const double half = std::sqrt((600.0 - 293.0) / (900.0 - 293.0));
  for (const Case& c : {Case{0.5, 200.0, 1.0}, Case{0.5, 293.0, 1.0}, Case{0.5, 600.0, 1.0 - half},
                        Case{2.0, 600.0, 1.0 - half * half * half * half}, Case{0.0, 600.0, 1.0}}) {
    VpCard card;
    card.m = c.m;
    const Vp vp{vp_record(card)};
    PointState p = vp.start(c.t);
    // One step far past yield: the return lands on the scaled yield stress.
    double sxx = 0.0;
    for (int k = 0; k < 400 && p.hist[visco_plastic_hist::kPlasticStrain] == 0.0; ++k) {
      uniaxial_stress_step(p, 1e-5, [&](PointState& q, const double* d) { vp.update(q, d); });
      sxx = p.stress[0];
    }
    EXPECT_NEAR(sxx, c.factor * card.sigma0, 1e-3 * card.sigma0) << c.m << " " << c.t;
  }
  VpCard card;
  card.m = 0.5;
  const Vp vp{vp_record(card)};
  PointState p = vp.start(950.0);
  uniaxial_stress_step(p, 1e-4, [&](PointState& q, const double* d) { vp.update(q, d); });
  EXPECT_NEAR(p.stress[0], 0.0, 1e-6);
}

// A pressure factor beyond [0.5, 1.5] is clipped: with beta = 10 the first
// yield is 0.5 sigma_0 in tension and 1.5 sigma_0 in compression.
TEST(VpPressure, FactorClipped) {
  for (double sign : {1.0, -1.0}) {
    VpCard card;
    card.beta = 10.0;
    const Vp vp{vp_record(card)};
    PointState p = vp.start();
    double sxx = 0.0;
    for (int k = 0; k < 1000 && p.hist[visco_plastic_hist::kPlasticStrain] == 0.0; ++k) {
      uniaxial_stress_step(p, sign * 5e-6,
                           [&](PointState& q, const double* d) { vp.update(q, d); });
      sxx = sign * p.stress[0];
    }
    EXPECT_NEAR(sxx, (sign > 0.0 ? 0.5 : 1.5) * card.sigma0, 1e-3 * card.sigma0) << sign;
  }
}

// Elastic simple shear with the nonlinear branch: tau = G gamma (1 + alpha
// (gamma / sqrt 3)^(l - 1)), l = 2 by default.
TEST(VpNonlinear, SimpleShear) {
  for (double l : {0.0, 3.0}) {
    VpCard card;
    card.alpha = 40.0;
    card.l = l;
    card.sigma0 = 1e12;
    const Vp vp{vp_record(card)};
    PointState p = vp.start();
    const double g = kE / (2.0 * (1.0 + kNu));
    const double exponent = l == 0.0 ? 2.0 : l;
    for (int k = 1; k <= 20; ++k) {
      const double d[6] = {0, 0, 0, 1e-3, 0, 0};
      vp.update(p, d);
      const double gamma = 1e-3 * k;
      const double expected =
          g * gamma * (1.0 + card.alpha * std::pow(gamma / std::sqrt(3.0), exponent - 1.0));
      ASSERT_NEAR(p.stress[3], expected, 1e-10 * expected) << k;
      EXPECT_NEAR(
          vp.shear,
          g * (1.0 + exponent * card.alpha * std::pow(gamma / std::sqrt(3.0), exponent - 1.0)),
          1e-10 * g);
    }
  }
}

// Uniaxial strain at a rate with lcv = eta Z and no filter: the axial stress
// gains eta times the strain rate over the same point without the branch;
// hydrostatic strain gives p = -K tr(eps).
TEST(VpViscous, UniaxialStrainAtRate) {
  const double eta = 2e3, rate = 500.0;
  VpCard card;
  card.sigma0 = 1e12;
  const Vp plain{vp_record(card)};
  card.lcv = 1;
  const Vp viscous{vp_record(card), TestCurve({{0.0, 0.0}, {1e6, eta * 1e6}})};
  PointState a = plain.start(), b = viscous.start();
  const double d[6] = {rate * kDt, 0, 0, 0, 0, 0};
  for (int k = 0; k < 10; ++k) {
    plain.update(a, d);
    viscous.update(b, d);
    EXPECT_NEAR(b.stress[0] - a.stress[0], eta * rate, 1e-10 * std::fabs(a.stress[0]));
    for (int i = 1; i < 3; ++i)
      EXPECT_NEAR(b.stress[i], a.stress[i], 1e-10 * std::fabs(a.stress[0]));
  }
  EXPECT_EQ(viscous.bfac, 0.0);
  EXPECT_NEAR(viscous.xi, eta / std::sqrt(2.0 * kE * kRho), 1e-12 * viscous.xi);
  PointState h = plain.start();
  const double v[6] = {-1e-4, -1e-4, -1e-4, 0, 0, 0};
  plain.update(h, v);
  const double k_mod = kE / (3.0 * (1.0 - 2.0 * kNu));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(h.stress[i], -3e-4 * k_mod, 1e-12 * 3e-4 * k_mod);
}

// Start-up: a zero temperature becomes T_ref; the normal stresses become the
// thermal pressure; the second damage variable starts as the first.
TEST(VpStartup, TemperatureAndThermalPressure) {
  Record r = vp_record(VpCard{});
  r[mat_slot::kHeatExpansion] = 3e-5;
  const Vp vp{r};
  EXPECT_EQ(r[visco_plastic_slot::kElasticExponent], 2.0);
  PointState zero = vp.start(0.0);
  EXPECT_EQ(zero.hist[visco_plastic_hist::kTemperature], 293.0);
  EXPECT_EQ(zero.stress[0], 0.0);
  PointState hot(visco_plastic_hist::kCount);
  hot.stress[0] = 5e6;
  hot.stress[3] = 1e6;
  hot.hist[visco_plastic_hist::kTemperature] = 393.0;
  hot.hist[visco_plastic_hist::kDamage] = 0.25;
  init_mat_visco_plastic_point(r.data(), hot.stress, hot.hist.data());
  const double k_mod = r[mat_slot::kBulkModulus];
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(hot.stress[i], -3e-5 * k_mod * 100.0, 1e-3);
  EXPECT_EQ(hot.stress[3], 1e6);
  EXPECT_EQ(hot.hist[visco_plastic_hist::kDamage2], 0.25);
}

struct DamageSetter {
  double value;
  void operator()(const double*, double& damage, double&, DamageInput&) const { damage = value; }
};

// A damage of 1: modes 0 and 1 keep only the pressure, mode 1 counts.
TEST(VpDamage, FailureModes) {
  for (int mode : {0, 1, 2}) {
    Record r = vp_record(VpCard{});
    r[mat_slot::kDamageModel] = 1;
    r[mat_slot::kFailureMode] = mode;
    const Vp vp{r};
    PointState p = vp.start();
    const double d[6] = {2e-3, -1e-3, -5e-4, 1e-3, 0, 0};
    vp.update(p, d, DamageSetter{1.0});
    const double pressure = -r[mat_slot::kBulkModulus] * 5e-4;
    if (mode < 2) {
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.stress[i], -pressure, 1e-9 * std::fabs(pressure));
      for (int i = 3; i < 6; ++i) EXPECT_EQ(p.stress[i], 0.0);
    } else {
      EXPECT_NE(p.stress[3], 0.0);
    }
    EXPECT_EQ(p.counter, mode == 1 ? 1 : 0);
  }
}

// Objectivity past yield with all three branches: a rigid rotation of 90
// degrees in 200 cycles gives the co-rotated stress and history of the same
// cycles held still, and the global stress R sigma R^T.
TEST(VpObjectivity, RigidRotationAfterStretch) {
  VpCard card;
  card.alpha = 5.0;
  card.lcv = 1;
  card.cdec = 3e-6;
  card.beta = 0.2;
  const Vp vp{vp_record(card), TestCurve({{0.0, 0.0}, {1e6, 1e9}})};
  Driven d(vp.start());
  auto update = [&](PointState& p, const double* deps) {
    double bfac = 0, shear = 0, xi = 0;
    mat_visco_plastic_point(p.strain, deps, p.stress, p.counter, p.hist.data(), vp.r.data(), bfac,
                            shear, xi, kDt, vp.curve.hook(), NoDamage{});
  };
  const double stretch[9] = {1.01, 0.002, 0.0, 0.003, 0.998, 0.0, 0.0, 0.0, 0.999};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[visco_plastic_hist::kPlasticStrain], 1e-3);
  Driven still = d;
  for (int k = 0; k < 200; ++k) drive(still, stretch, update);
  double global0[6];
  transform_tensor3_(still.point.stress, still.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, stretch, update, turn);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(still.point.stress[i]));
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(d.point.stress[i], still.point.stress[i], 1e-10 * scale) << i;
  // The filtered rates against the rate of the stretch (100 /s), the elastic
  // strains against their largest, the other values against themselves.
  double strain_size = 0.0;
  for (int i = 0; i < 6; ++i)
    strain_size =
        std::max(strain_size, std::fabs(still.point.hist[visco_plastic_hist::kElasticStrain + i]));
  for (int i = 0; i < visco_plastic_hist::kCount; ++i) {
    const bool rate = i >= visco_plastic_hist::kRate && i < visco_plastic_hist::kRate + 6;
    const bool strain = i >= visco_plastic_hist::kElasticStrain && i < visco_plastic_hist::kRate;
    const double size =
        rate ? 100.0 : (strain ? strain_size : std::max(std::fabs(still.point.hist[i]), 1e-12));
    EXPECT_NEAR(d.point.hist[i], still.point.hist[i], 1e-10 * size) << i;
  }
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
