// Zerilli-Armstrong at one point against closed forms: the rate-dependent
// flow stress in uniaxial stress at two rates, the elastic constants of a
// curve of the temperature along uniaxial, shear and hydrostatic paths, the
// start-up, failure through the damage hook and objectivity under a rigid
// rotation.
#include "materials/models/mat_za.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kDt = 1e-6;
constexpr double kE = 130e9, kNu = 0.34, kRho = 8960.0;

struct ZaCard {
  double sigma_g = 40e6, k_h = 0.2e6, l = 1e-4, k = 100e6, n = 0.5;
  double b = 200e6, b0 = 800e6, alpha0 = 0.003, alpha1 = 0.0001, beta0 = 0.004, beta1 = 0.0002;
  double e0 = 1.0;
};

Record za_record(const ZaCard& c) {
  using namespace za_slot;
  Record r = elastic_constants(kRho, kE, kNu);
  r[kSigmaG] = c.sigma_g;
  r[kHallPetch] = c.k_h;
  r[kGrainSize] = c.l;
  r[kHardening] = c.k;
  r[kExponent] = c.n;
  r[kB] = c.b;
  r[kB0] = c.b0;
  r[kAlpha0] = c.alpha0;
  r[kAlpha1] = c.alpha1;
  r[kBeta0] = c.beta0;
  r[kBeta1] = c.beta1;
  r[kReferenceRate] = c.e0;
  r[kAthermal] = c.sigma_g + c.k_h / std::sqrt(c.l);
  r[mat_slot::kHeatCapacity] = 1e20;
  r[mat_slot::kPlasticWorkConversion] = 0.9;
  r[mat_slot::kReferenceTemperature] = 293.0;
  return r;
}

// The flow stress of the card at plastic strain eps, plastic rate q, T.
double flow_stress(const ZaCard& c, double eps, double q, double t) {
  const double l = q / c.e0 > 1.0 ? std::log(q / c.e0) : 0.0;
  return c.sigma_g + c.k_h / std::sqrt(c.l) + c.b * std::exp(-t * (c.beta0 - c.beta1 * l)) +
         c.b0 * std::sqrt(eps) * std::exp(-t * (c.alpha0 - c.alpha1 * l)) +
         c.k * std::pow(eps, c.n);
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

struct Za {
  Record r;
  TestCurve curve{{{0.0, 0.0}}};
  double dt = kDt;
  PointState start(double temperature) const {
    PointState p(za_hist::kCount);
    p.hist[za_hist::kTemperature] = temperature;
    double shear = 0.0, bulk = 0.0;
    init_mat_za_point(r.data(), p.hist.data(), shear, bulk);
    return p;
  }
  template <class Damage = NoDamage>
  void update(PointState& p, const double* deps, Damage damage = {}) const {
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    mat_za_point(p.strain, deps, p.stress, p.hist.data(), r.data(), p.counter, dt, curve.hook(),
                 damage);
  }
};

// Uniaxial stress at a plastic rate above and below e0: past the first
// percent of plastic strain the axial stress is the flow stress at the
// point's plastic strain and plastic strain rate (1 %).
class ZaRate : public ::testing::TestWithParam<double> {};

TEST_P(ZaRate, UniaxialStressFollowsTheFlowStress) {
  const double rate = GetParam();
  const ZaCard card;
  const double step = 4e-5;
  const Za za{za_record(card), TestCurve({{0.0, 0.0}}), step / rate};
  PointState p = za.start(293.0);
  int checked = 0;
  for (int k = 0; k < 2000; ++k) {
    const double before = p.hist[za_hist::kPlasticStrain];
    uniaxial_stress_step(p, step, [&](PointState& q, const double* d) { za.update(q, d); });
    const double eps = p.hist[za_hist::kPlasticStrain];
    if (eps < 0.01) continue;
    const double q = (eps - before) / za.dt;
    const double expected = flow_stress(card, eps, q, 293.0);
    ASSERT_NEAR(p.stress[0], expected, 0.01 * expected) << "eps_p " << eps << " rate " << q;
    ++checked;
  }
  EXPECT_GT(checked, 10);
  EXPECT_EQ(p.hist[za_hist::kTemperature], 293.0 + 0.0);  // a heat capacity of 1e20 holds T
}

INSTANTIATE_TEST_SUITE_P(Rates, ZaRate, ::testing::Values(0.5, 1e3, 2e4));

// With a curve E(T) the elastic constants follow the point's temperature:
// uniaxial stress gives E(T), simple shear G(T), hydrostatic strain -K(T).
TEST(ZaElastic, ConstantsOfTheTemperatureCurve) {
  Record r = za_record(ZaCard{});
  r[za_slot::kYoungCurve] = 1;
  Za za{r, TestCurve({{0.0, 140e9}, {1000.0, 100e9}})};
  init_mat_za_cmat_point(za.r.data(), za.curve.hook());
  const double e293 = 140e9 - 40e9 * 0.293;
  EXPECT_NEAR(za.r[mat_slot::kYoungsModulus], e293, 1e-12 * e293);
  EXPECT_NEAR(za.r[mat_slot::kShearModulus], e293 / (2.0 * (1.0 + kNu)), 1e-12 * e293);
  const double t = 500.0, e_t = 120e9;
  const double g_t = e_t / (2.0 * (1.0 + kNu)), k_t = e_t / (3.0 * (1.0 - 2.0 * kNu));
  {
    PointState p = za.start(t);
    uniaxial_stress_step(p, 1e-4, [&](PointState& q, const double* d) { za.update(q, d); });
    EXPECT_NEAR(p.stress[0] / p.strain[0], e_t, 1e-10 * e_t);
  }
  {
    PointState p = za.start(t);
    const double d[6] = {0, 0, 0, 2e-4, 0, 0};
    za.update(p, d);
    EXPECT_NEAR(p.stress[3], g_t * 2e-4, 1e-10 * g_t * 2e-4);
  }
  {
    PointState p = za.start(t);
    const double d[6] = {-1e-3, -1e-3, -1e-3, 0, 0, 0};
    za.update(p, d);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.stress[i], -3e-3 * k_t, 1e-10 * 3e-3 * k_t);
  }
}

// Start-up: a zero temperature becomes the reference temperature, a given
// one is kept; the stored yield stress is sigma_a + B exp(-beta0 T).
TEST(ZaStartup, TemperatureAndYieldStress) {
  const ZaCard card;
  const Za za{za_record(card)};
  for (double t : {0.0, 600.0}) {
    const PointState p = za.start(t);
    const double expected_t = t == 0.0 ? 293.0 : t;
    EXPECT_EQ(p.hist[za_hist::kTemperature], expected_t);
    EXPECT_NEAR(
        p.hist[za_hist::kYield],
        card.sigma_g + card.k_h / std::sqrt(card.l) + card.b * std::exp(-card.beta0 * expected_t),
        1e-6);
  }
}

struct DamageSetter {
  double value;
  void operator()(const double*, double& damage, double&, DamageInput&) const { damage = value; }
};

// A damage of 1: mode 0 clears the deviator and keeps the pressure, mode 1
// also counts the point, mode 2 leaves the stress to node splitting.
TEST(ZaDamage, FailureModes) {
  for (int mode : {0, 1, 2}) {
    Record r = za_record(ZaCard{});
    r[mat_slot::kDamageModel] = 1;
    r[mat_slot::kFailureMode] = mode;
    const Za za{r};
    PointState p = za.start(293.0);
    const double d[6] = {2e-3, -1e-3, -5e-4, 1e-3, 0, 0};
    za.update(p, d, DamageSetter{1.0});
    const double k_mod = kE / (3.0 * (1.0 - 2.0 * kNu));
    const double pressure = -k_mod * 5e-4;
    if (mode < 2) {
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.stress[i], -pressure, 1e-9 * std::fabs(pressure));
      for (int i = 3; i < 6; ++i) EXPECT_EQ(p.stress[i], 0.0);
    } else {
      EXPECT_NE(p.stress[3], 0.0);
    }
    EXPECT_EQ(p.counter, mode == 1 ? 1 : 0);
    EXPECT_EQ(p.hist[za_hist::kDamage], 1.0);
  }
}

// Objectivity past yield: a rigid rotation of 90 degrees in 200 cycles gives
// the co-rotated stress and history of the same cycles held still, and the
// global stress R sigma R^T.
TEST(ZaObjectivity, RigidRotationAfterStretch) {
  Record r = za_record(ZaCard{});
  r[mat_slot::kHeatCapacity] = 385.0;
  const Za za{r};
  Driven d(za.start(293.0));
  auto update = [&](PointState& p, const double* deps) {
    mat_za_point(p.strain, deps, p.stress, p.hist.data(), r.data(), p.counter, kDt, za.curve.hook(),
                 NoDamage{});
  };
  const double stretch[9] = {1.01, 0.002, 0.0, 0.003, 0.998, 0.0, 0.0, 0.0, 0.999};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[za_hist::kPlasticStrain], 1e-3);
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
  for (int i = 0; i < za_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], still.point.hist[i], 1e-10 * std::fabs(still.point.hist[i])) << i;
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
