// METAL at one point against closed forms: simple shear and uniaxial stress
// with flat and linear hardening curves, mixed kinematic hardening on
// reversal, the Tresca surfaces, rate hardening, thermal softening and
// heating, thermal expansion, damage softening with void opening, the
// plastic strain limit, the state a function curve reads, the start-up and
// objectivity under a rigid rotation.
#include "materials/models/mat_metal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kDt = 1e-6;
constexpr double kE = 200e9, kNu = 0.3, kRho = 7850.0;

// One tabulated curve record (record 1) over its pairs.
struct TestCurve {
  std::vector<int32_t> idat;
  std::vector<double> val;
  explicit TestCurve(const std::vector<std::pair<double, double>>& pairs) : idat(10, 0) {
    idat[1] = 1;
    idat[2] = static_cast<int32_t>(pairs.size());
    idat[3] = 1;
    for (const auto& [x, y] : pairs) val.push_back(x), val.push_back(y);
  }
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
};

// sigma_y0 + h eps over a wide range.
TestCurve linear_curve(double sigma_y0, double h) {
  return TestCurve({{0.0, sigma_y0}, {10.0, sigma_y0 + 10.0 * h}});
}

struct MetalCard {
  double xi = 0.0, tresca = 0.0, c = 0.0, eps0 = 1.0, m = 0.0, t0 = 0.0, tm = 1e20;
  double s0 = 1e20, s1 = 0.0, evoid = 0.0, d_add = 0.0, limit = 0.0, eps_limit = 1e20;
};

Record metal_record(const MetalCard& k) {
  using namespace metal_slot;
  Record r = elastic_constants(kRho, kE, kNu);
  r[kCurve] = 1;
  r[kKinematic] = k.xi;
  r[kTresca] = k.tresca;
  r[kRateExponent] = k.c;
  r[kReferenceRate] = k.eps0;
  r[kSofteningExponent] = k.m;
  r[kSofteningStart] = k.t0;
  r[kMeltTemperature] = k.tm;
  r[kDamageStart] = k.s0;
  r[kDamageStrength] = k.s1;
  r[kVoidStrain] = k.evoid;
  r[kAdditiveRate] = k.d_add;
  r[kSofteningLimit] = k.limit;
  r[kPlasticStrainLimit] = k.eps_limit;
  return r;
}

struct Metal {
  Record r;
  TestCurve curve;
  double dt = kDt;
  PointState start() const {
    PointState p(metal_hist::kCount);
    init_mat_metal_point(r.data(), p.stress, p.hist.data(), nullptr, 0, curve.hook());
    return p;
  }
  void update(PointState& p, const double* deps) const {
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    mat_metal_point(p.strain, deps, p.stress, p.counter, p.hist.data(), r.data(), 1.0, nullptr, 0,
                    dt, curve.hook(), NoDamage{});
  }
  void pull(PointState& p, double axial) const {
    uniaxial_stress_step(p, axial, [&](PointState& q, const double* d) { update(q, d); });
  }
};

double effective(const double* stress) {
  const double mean = (stress[0] + stress[1] + stress[2]) / 3.0;
  const double s[6] = {stress[0] - mean, stress[1] - mean, stress[2] - mean,
                       stress[3],        stress[4],        stress[5]};
  return eff_mises_(s);
}

double shear_modulus() {
  return kE / (2.0 * (1.0 + kNu));
}

// Simple shear with a flat curve: tau = G gamma up to sigma_y / sqrt(3),
// then held there.
TEST(MetalShear, FlatCurveGivesElasticThenYieldOverRootThree) {
  const double sy = 300e6;
  const Metal m{metal_record({}), TestCurve({{0.0, sy}, {1.0, sy}})};
  PointState p = m.start();
  const double g = shear_modulus();
  const double step = 2e-5;  // engineering shear
  for (int k = 1; k <= 200; ++k) {
    const double tau_before = p.stress[kXY];
    const double d[6] = {0, 0, 0, step, 0, 0};
    m.update(p, d);
    if (tau_before + g * step <= sy / std::sqrt(3.0) * (1.0 - 1e-9))
      EXPECT_NEAR(p.stress[kXY], g * step * k, 1e-9 * sy) << k;
    else
      EXPECT_NEAR(p.stress[kXY], sy / std::sqrt(3.0), 1e-9 * sy) << k;
    for (int i : {0, 1, 2, 4, 5}) EXPECT_NEAR(p.stress[i], 0.0, 1e-6) << k;
  }
  EXPECT_GT(p.hist[metal_hist::kPlasticStrain], 1e-3);
}

// Linear hardening: every return lands on the curve with the closed-form
// increment (sigma_e - sigma_y) / (3G + H), for the von Mises surface and
// for "tresca" 2.
TEST(MetalReturn, LinearCurveExactIncrement) {
  const double sy = 250e6, h = 1e9, g = shear_modulus();
  for (double tresca : {0.0, 2.0}) {
    MetalCard card;
    card.tresca = tresca;
    const Metal m{metal_record(card), linear_curve(sy, h)};
    PointState p = m.start();
    const double d[6] = {4e-4, -1e-4, -1.5e-4, 2e-4, -1e-4, 5e-5};
    int plastic = 0;
    for (int k = 0; k < 30; ++k) {
      const PointState before = p;
      double trial[6];
      metal_trial_deviator_(before.stress, d, g, trial);
      const double sigma_e = eff_mises_(trial);
      const double sigma_y = before.hist[metal_hist::kIsoYield];
      m.update(p, d);
      const double deps_p =
          p.hist[metal_hist::kPlasticStrain] - before.hist[metal_hist::kPlasticStrain];
      if (sigma_e <= 1.00001 * sigma_y) continue;
      ++plastic;
      EXPECT_NEAR(deps_p, (sigma_e - sigma_y) / (3.0 * g + h),
                  (tresca == 0.0 ? 1e-12 : 1e-9) * deps_p)
          << k;
      EXPECT_NEAR(effective(p.stress), sy + h * p.hist[metal_hist::kPlasticStrain],
                  (tresca == 0.0 ? 1e-12 : 1e-9) * sy)
          << k;
    }
    EXPECT_GT(plastic, 20) << tresca;
  }
}

// "tresca" 2 is the von Mises surface through the Tresca path, with
// isotropic and with mixed kinematic hardening; 1 is 16.
class MetalTresca : public ::testing::TestWithParam<double> {};

TEST_P(MetalTresca, Exponents) {
  const double sy = 250e6, h = 3e8, xi = GetParam();
  auto run = [&](double tresca) {
    MetalCard card;
    card.tresca = tresca;
    card.xi = xi;
    // Slopes that change along the curve: the kinematic search must find the
    // segment of the equivalent stress of the surface.
    const Metal m{metal_record(card), TestCurve({{0.0, sy},
                                                 {0.001, sy + 2e9 * 0.001},
                                                 {0.003, sy + 2e9 * 0.001 + 0.5e9 * 0.002},
                                                 {1.0, sy + 3e6 + h * 0.997}})};
    PointState p = m.start();
    const double d[6] = {3e-4, -1e-4, -0.5e-4, 2e-4, 1e-4, -1e-4};
    for (int k = 0; k < 20; ++k) m.update(p, d);
    return p;
  };
  const PointState mises = run(0.0), two = run(2.0), one = run(1.0), sixteen = run(16.0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(two.stress[i], mises.stress[i], 1e-10 * sy) << i;
  EXPECT_NEAR(two.hist[0], mises.hist[0], 1e-10 * mises.hist[0]);
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(two.hist[metal_hist::kBackStress + i], mises.hist[metal_hist::kBackStress + i],
                1e-10 * sy)
        << i;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(one.stress[i], sixteen.stress[i]) << i;
  EXPECT_EQ(one.hist[0], sixteen.hist[0]);
  // The generalised Tresca surface with m = 16 differs from von Mises.
  EXPECT_GT(std::fabs(sixteen.hist[0] - mises.hist[0]), 1e-6 * mises.hist[0]);
}
INSTANTIATE_TEST_SUITE_P(Kinematic, MetalTresca, ::testing::Values(0.0, 0.5, 1.0));

// Uniaxial tension past yield, then compression: the reverse yield stress
// is sigma_max - 2 (sigma_y0 + (1 - xi) H eps_p) (within H times the plastic
// increment of the first reverse step).
struct ReversalCase {
  double xi;
};
class MetalReversal : public ::testing::TestWithParam<ReversalCase> {};

TEST_P(MetalReversal, ReverseYieldOfMixedHardening) {
  const double sy = 200e6, h = 2e9, xi = GetParam().xi;
  MetalCard card;
  card.xi = xi;
  const Metal m{metal_record(card), linear_curve(sy, h)};
  PointState p = m.start();
  const double step = 2e-5;
  for (int k = 0; k < 150; ++k) m.pull(p, step);
  const double sigma_max = p.stress[0];
  const double eps_p = p.hist[metal_hist::kPlasticStrain];
  ASSERT_GT(eps_p, 1e-3);
  EXPECT_NEAR(sigma_max, sy + h * eps_p, 1e-6 * sy);
  const double expected = sigma_max - 2.0 * (sy + (1.0 - xi) * h * eps_p);
  for (int k = 0; k < 400; ++k) {
    const double before = p.hist[metal_hist::kPlasticStrain];
    m.pull(p, -step);
    const double deps_p = p.hist[metal_hist::kPlasticStrain] - before;
    if (deps_p > 0.0) {
      EXPECT_NEAR(p.stress[0], expected, h * deps_p + 1e-4 * sy) << k;
      return;
    }
  }
  ADD_FAILURE() << "no reverse yield";
}
INSTANTIATE_TEST_SUITE_P(Xi, MetalReversal,
                         ::testing::Values(ReversalCase{1.0}, ReversalCase{0.5},
                                           ReversalCase{0.0}));

// Rate hardening in steady simple shear: the flow stress is
// sigma_y (1 + rate/eps0)^C, or sigma_y + D (rate/eps0)^C with the additive
// coefficient; a zero time step takes the rate-free return.
struct RateCase {
  double c, d_add;
};
class MetalRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(MetalRate, SteadyFlowStress) {
  const double sy = 300e6;
  MetalCard card;
  card.c = GetParam().c;
  card.d_add = GetParam().d_add;
  card.eps0 = 10.0;
  Metal m{metal_record(card), TestCurve({{0.0, sy}, {1.0, sy}})};
  m.dt = 1e-6;
  PointState p = m.start();
  const double d[6] = {0, 0, 0, 2e-5, 0, 0};  // shear rate 20 /s
  for (int k = 0; k < 400; ++k) m.update(p, d);
  const double rate = p.hist[metal_hist::kRate];
  ASSERT_GT(rate, 1.0);
  const double flow = card.d_add == 0.0 ? sy * std::pow(1.0 + rate / card.eps0, card.c)
                                        : sy + card.d_add * std::pow(rate / card.eps0, card.c);
  EXPECT_NEAR(effective(p.stress), flow, 1e-3 * flow);
  EXPECT_GT(effective(p.stress), 1.01 * sy);

  // Zero time step: as without rate hardening.
  Metal zero = m;
  zero.dt = 0.0;
  MetalCard plain;
  const Metal rate_free{metal_record(plain), m.curve};
  PointState a = zero.start(), b = rate_free.start();
  for (int k = 0; k < 100; ++k) zero.update(a, d), rate_free.update(b, d);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a.stress[i], b.stress[i]) << i;
}
INSTANTIATE_TEST_SUITE_P(Forms, MetalRate,
                         ::testing::Values(RateCase{0.05, 0.0}, RateCase{0.2, 0.0},
                                           RateCase{0.5, 50e6}));

// Thermal factor: 1 - min(T*, 0.9999)^m, never below the limit.
struct ThermalCase {
  double t, m, limit, factor;
};
class MetalThermal : public ::testing::TestWithParam<ThermalCase> {};

TEST_P(MetalThermal, YieldStressFactor) {
  const ThermalCase c = GetParam();
  MetalCard card;
  card.m = c.m;
  card.t0 = 300.0;
  card.tm = 1300.0;
  card.limit = c.limit;
  const double sy = 300e6;
  const Metal m{metal_record(card), TestCurve({{0.0, sy}, {1.0, sy}})};
  PointState p(metal_hist::kCount);
  p.hist[metal_hist::kTemperature] = c.t;
  init_mat_metal_point(m.r.data(), p.stress, p.hist.data(), nullptr, 0, m.curve.hook());
  const double d[6] = {1e-6, 0, 0, 0, 0, 0};
  m.update(p, d);
  EXPECT_NEAR(p.hist[metal_hist::kYield], sy * c.factor, 1e-12 * sy);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, MetalThermal,
    ::testing::Values(ThermalCase{200.0, 1.0, 0.0, 1.0}, ThermalCase{800.0, 1.0, 0.0, 0.5},
                      ThermalCase{800.0, 2.0, 0.0, 0.75}, ThermalCase{800.0, 1.0, 0.6, 0.6},
                      ThermalCase{1300.0, 1.0, 0.0, 1.0 - 0.9999},
                      ThermalCase{2000.0, 2.0, 0.0, 1.0 - 0.9999 * 0.9999},
                      ThermalCase{2000.0, 2.0, 0.1, 0.1}, ThermalCase{2000.0, 0.0, 0.0, 1.0}));

// Adiabatic heating: T - T0 = beta sum(sigma_e d eps_p) / (rho Cp).
TEST(MetalHeat, PlasticWorkHeats) {
  const double sy = 300e6, h = 1e9, cp = 450.0, beta = 0.9;
  Record r = metal_record({});
  r[mat_slot::kHeatCapacity] = cp;
  r[mat_slot::kPlasticWorkConversion] = beta;
  r[mat_slot::kReferenceTemperature] = 293.0;
  const Metal m{r, linear_curve(sy, h)};
  PointState p = m.start();
  EXPECT_EQ(p.hist[metal_hist::kTemperature], 293.0);
  double work = 0.0;
  const double d[6] = {0, 0, 0, 3e-5, 1e-5, 0};
  for (int k = 0; k < 100; ++k) {
    const double before = p.hist[metal_hist::kPlasticStrain];
    m.update(p, d);
    work += effective(p.stress) * (p.hist[metal_hist::kPlasticStrain] - before);
  }
  ASSERT_GT(work, 0.0);
  EXPECT_NEAR(p.hist[metal_hist::kTemperature] - 293.0, beta * work / (kRho * cp),
              1e-10 * beta * work / (kRho * cp));
}

// A heat expansion curve f (linear thermal strain) and the volumetric
// coefficient 3 a give the same pressure for f linear with slope a.
TEST(MetalExpansion, CurveAndCoefficientAgree) {
  const double a = 1.2e-5, t_ref = 293.0, t = 700.0;
  Record coef = metal_record({});
  coef[mat_slot::kReferenceTemperature] = t_ref;
  coef[mat_slot::kHeatExpansion] = 3.0 * a;
  Record by_curve = coef;
  by_curve[mat_slot::kHeatExpansion] = 0.0;
  by_curve[metal_slot::kExpansionCurve] = 2;
  // Record 1 the hardening curve, record 2 the expansion curve.
  TestCurve curves({{0.0, 300e6}, {1.0, 300e6}, {0.0, 0.0}, {1000.0, 1000.0 * a}});
  curves.idat[2] = 2;
  curves.idat.resize(20, 0);
  curves.idat[11] = 3, curves.idat[12] = 4, curves.idat[13] = 1;
  double pressure[2];
  int k = 0;
  for (const Record* r : {&coef, &by_curve}) {
    PointState p(metal_hist::kCount);
    p.hist[metal_hist::kTemperature] = t;
    init_mat_metal_point(r->data(), p.stress, p.hist.data(), nullptr, 0, curves.hook());
    const double d[6] = {1e-4, 1e-4, 1e-4, 0, 0, 0};
    for (int i = 0; i < 6; ++i) p.strain[i] += d[i];
    mat_metal_point(p.strain, d, p.stress, p.counter, p.hist.data(), r->data(), 1.0, nullptr, 0,
                    kDt, curves.hook(), NoDamage{});
    pressure[k++] = -(p.stress[0] + p.stress[1] + p.stress[2]) / 3.0;
  }
  const double k_mod = bulk_of(coef);
  EXPECT_NEAR(pressure[0], -k_mod * (3e-4 - 3.0 * a * (t - t_ref)), 1e-6 * k_mod * 3e-4);
  EXPECT_NEAR(pressure[1], pressure[0], 1e-9 * std::fabs(pressure[0]));
}

// Damage above s0 scales the yield stress by 1 + (s1 - 1) S and opens a
// void along a positive largest principal stress; S is stored even when no
// void opens.
struct DamageSetter {
  double value;
  void operator()(const double*, double& damage, double&, DamageInput&) const { damage = value; }
};

TEST(MetalDamage, SofteningAndVoidOpening) {
  const double sy = 3e12;  // stays elastic
  MetalCard card;
  card.s0 = 0.2;
  card.s1 = 0.4;
  card.evoid = 0.01;
  Record r = metal_record(card);
  r[mat_slot::kDamageModel] = 1;
  r[mat_slot::kFailureMode] = 2;  // the point keeps its stress
  const TestCurve flat({{0.0, sy}, {1.0, sy}});
  auto run = [&](double sxx, double* stress_out, PointState& p) {
    p = PointState(metal_hist::kCount);
    init_mat_metal_point(r.data(), p.stress, p.hist.data(), nullptr, 0, flat.hook());
    p.stress[0] = sxx, p.stress[1] = p.stress[2] = 0.5 * sxx;
    p.hist[metal_hist::kDamage] = 0.6;  // S = 0.5
    const double d[6] = {0, 0, 0, 0, 0, 0};
    mat_metal_point(p.strain, d, p.stress, p.counter, p.hist.data(), r.data(), 1.0, nullptr, 0, kDt,
                    flat.hook(), DamageSetter{0.6});
    for (int i = 0; i < 6; ++i) stress_out[i] = p.stress[i];
  };
  PointState p(metal_hist::kCount);
  double s[6];
  // Tension: the void opens along x.
  run(100e6, s, p);
  EXPECT_NEAR(p.hist[metal_hist::kYield], sy * (1.0 + (0.4 - 1.0) * 0.5), 1e-12 * sy);
  EXPECT_DOUBLE_EQ(p.hist[metal_hist::kPreviousDamageRatio], 0.5);
  EXPECT_DOUBLE_EQ(p.hist[metal_hist::kVoidStrain], 0.5 * 0.01);
  const double k_mod = bulk_of(r), g = shear_modulus();
  EXPECT_NEAR(-(s[0] + s[1] + s[2]) / 3.0, -k_mod * (-0.005), 1e-6 * k_mod * 0.005);
  // The deviatoric change is -2G dev(R x x).
  const double r_void = 0.005;
  EXPECT_NEAR((s[0] - s[1]) - 50e6, -2.0 * g * r_void, 1e-6 * g * r_void);
  // Compression: no void, S still stored.
  run(-100e6, s, p);
  EXPECT_EQ(p.hist[metal_hist::kVoidStrain], 0.0);
  EXPECT_DOUBLE_EQ(p.hist[metal_hist::kPreviousDamageRatio], 0.5);
}

// A void opening along a skew principal direction changes the deviator
// coaxially with v v^T (shear components included).
TEST(MetalDamage, VoidAlongSkewDirection) {
  MetalCard card;
  card.s0 = 0.0;
  card.s1 = 1.0;
  card.evoid = 0.002;
  const Record r = metal_record(card);
  const TestCurve flat({{0.0, 1e12}, {1.0, 1e12}});
  PointState p(metal_hist::kCount);
  init_mat_metal_point(r.data(), p.stress, p.hist.data(), nullptr, 0, flat.hook());
  // Uniaxial tension along v = (1, 1, 0)/sqrt2.
  const double t = 100e6;
  const double stress[6] = {0.5 * t, 0.5 * t, 0.0, 0.5 * t, 0.0, 0.0};
  for (int i = 0; i < 6; ++i) p.stress[i] = stress[i];
  p.hist[metal_hist::kDamage] = 0.5;
  const double d[6] = {};
  mat_metal_point(p.strain, d, p.stress, p.counter, p.hist.data(), r.data(), 1.0, nullptr, 0, kDt,
                  flat.hook(), NoDamage{});
  const double g = shear_modulus(), rv = 0.5 * 0.002;
  const double mean0 = t / 3.0;
  // Deviator change -2G (R v v^T - R/3 I): xx, yy by -2G R (1/2 - 1/3), zz by
  // +2G R/3, xy by -2G R/2.
  const double k_mod = bulk_of(r);
  const double mean1 = k_mod * (-rv);
  EXPECT_NEAR(p.stress[0] - mean1, 0.5 * t - mean0 - 2.0 * g * rv / 6.0, 1e-6 * g * rv);
  EXPECT_NEAR(p.stress[2] - mean1, -mean0 + 2.0 * g * rv / 3.0, 1e-6 * g * rv);
  EXPECT_NEAR(p.stress[3], 0.5 * t - g * rv, 1e-6 * g * rv);
}

// Past the plastic strain limit: no further flow, the deviator is cleared,
// the pressure stays and D becomes 1; failure type 1 counts the point.
TEST(MetalLimit, PlasticStrainLimitFailsThePoint) {
  MetalCard card;
  card.eps_limit = 0.01;
  for (double mode : {0.0, 1.0}) {
    Record r = metal_record(card);
    r[mat_slot::kFailureMode] = mode;
    const Metal m{r, linear_curve(200e6, 1e9)};
    PointState p = m.start();
    p.hist[metal_hist::kPlasticStrain] = 0.02;
    const double d[6] = {1e-4, 2e-4, -1e-4, 1e-4, 0, 0};
    m.update(p, d);
    EXPECT_EQ(p.hist[metal_hist::kPlasticStrain], 0.02);
    EXPECT_GE(p.hist[metal_hist::kDamage], 1.0);
    EXPECT_EQ(p.stress[0], p.stress[1]);
    EXPECT_EQ(p.stress[1], p.stress[2]);
    EXPECT_EQ(p.stress[3], 0.0);
    EXPECT_NEAR(p.stress[0], bulk_of(r) * 2e-4, 1e-6 * bulk_of(r) * 2e-4);
    EXPECT_EQ(p.counter, mode == 1.0 ? 1 : 0);
  }
}

// A hardening function of the plastic strain and the temperature: the body
// hands each point its own state (points in parallel at distinct
// temperatures).
struct StateCurve {
  KESTROM_HD double value(int32_t, double x, const CurveState* s) const {
    const double t = s ? s->temperature : 0.0;
    return 200e6 + 1e9 * (s ? s->plastic_strain : x) - 1e5 * t;
  }
  KESTROM_HD void inverse(int32_t, double, double&, double&, double, const CurveState*) const {}
};

TEST(MetalFunction, CurveReadsThePointsOwnState) {
  const Record r = metal_record({});
  const int n = 64;
  std::vector<PointState> points(n, PointState(metal_hist::kCount));
  for (int k = 0; k < n; ++k) {
    points[k].hist[metal_hist::kTemperature] = 10.0 * k;
    init_mat_metal_point(r.data(), points[k].stress, points[k].hist.data(), nullptr, 0,
                         StateCurve{});
    EXPECT_EQ(points[k].hist[metal_hist::kIsoYield], 200e6 - 1e6 * k);
  }
#pragma omp parallel for num_threads(4)
  for (int k = 0; k < n; ++k) {
    const double d[6] = {0, 0, 0, 1e-4, 0, 0};
    for (int s = 0; s < 40; ++s) {
      for (int i = 0; i < 6; ++i) points[k].strain[i] += d[i];
      mat_metal_point(points[k].strain, d, points[k].stress, points[k].counter,
                      points[k].hist.data(), r.data(), 1.0, nullptr, 0, kDt, StateCurve{},
                      NoDamage{});
    }
  }
  // Each point on its own curve: sigma = sigma_y0 - 1e5 T + H eps_p.
  for (int k = 0; k < n; ++k) {
    const double eps_p = points[k].hist[metal_hist::kPlasticStrain];
    ASSERT_GT(eps_p, 0.0);
    EXPECT_NEAR(effective(points[k].stress), 200e6 - 1e6 * k + 1e9 * eps_p, 1e-9 * 200e6) << k;
  }
}

// Start-up cases.
TEST(MetalStartup, YieldStressTextureAndTemperature) {
  const TestCurve from_zero({{0.0, 0.0}, {0.01, 50e6}, {1.0, 500e6}});
  const TestCurve plain({{0.0, 300e6}, {1.0, 400e6}});
  struct Case {
    double xi;
    const TestCurve* curve;
    double eps_p, weld, expected;
  };
  const Case cases[] = {
      {0.0, &plain, 0.0, 0.0, 300e6},            // the curve at 0
      {0.0, &plain, 0.5, 0.0, 350e6},            // at the given plastic strain
      {0.5, &plain, 0.5, 0.0, 300e6},            // kinematic: at 0
      {0.5, &from_zero, 0.0, 0.0, 1e-4 * 50e6},  // zero start: 1e-4 curve(0.01)
      {0.4, &from_zero, 0.0, 0.0, 0.0},          // below 0.5 the zero stays
      {0.0, &plain, 0.0, 123e6, 123e6},          // slot 25 given
  };
  for (const Case& c : cases) {
    MetalCard card;
    card.xi = c.xi;
    const Record r = metal_record(card);
    PointState p(metal_hist::kCount);
    p.hist[metal_hist::kPlasticStrain] = c.eps_p;
    p.hist[metal_hist::kInitialYield] = c.weld;
    p.hist[metal_hist::kDamage] = 0.25;
    p.hist[metal_hist::kDamagePressure] = 5.0;
    init_mat_metal_point(r.data(), p.stress, p.hist.data(), nullptr, 0, c.curve->hook());
    EXPECT_DOUBLE_EQ(p.hist[metal_hist::kIsoYield], c.expected) << c.xi << " " << c.eps_p;
    EXPECT_DOUBLE_EQ(p.hist[metal_hist::kInitialYield], c.expected);
    EXPECT_DOUBLE_EQ(p.hist[metal_hist::kYield], c.expected);
    EXPECT_EQ(p.hist[metal_hist::kDamage2], 0.25);
    EXPECT_EQ(p.hist[metal_hist::kDamagePressure], 0.0);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(p.hist[metal_hist::kTexture + i], identity[i]);
  }
  // A given texture stays; the temperature starts at T_ref; a thermal strain
  // with T_ref = 0 goes into the offset.
  Record r = metal_record({});
  r[mat_slot::kReferenceTemperature] = 293.0;
  PointState p(metal_hist::kCount);
  const double texture[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) p.hist[metal_hist::kTexture + i] = texture[i];
  init_mat_metal_point(r.data(), p.stress, p.hist.data(), nullptr, 0, plain.hook());
  for (int i = 0; i < 9; ++i) EXPECT_EQ(p.hist[metal_hist::kTexture + i], texture[i]);
  EXPECT_EQ(p.hist[metal_hist::kTemperature], 293.0);
  Record cold = metal_record({});
  cold[mat_slot::kHeatExpansion] = 3e-5;
  PointState q(metal_hist::kCount);
  q.hist[metal_hist::kTemperature] = 100.0;
  init_mat_metal_point(cold.data(), q.stress, q.hist.data(), nullptr, 0, plain.hook());
  EXPECT_DOUBLE_EQ(q.hist[metal_hist::kVolumeOffset], 3e-3);
  EXPECT_DOUBLE_EQ(q.stress[0], 0.0);  // K (e_off - e_th) = 0
  // A deviatoric initial stress stays.
  PointState s(metal_hist::kCount);
  s.stress[3] = 10e6;
  init_mat_metal_point(r.data(), s.stress, s.hist.data(), nullptr, 0, plain.hook());
  EXPECT_EQ(s.stress[3], 10e6);
  EXPECT_EQ(s.stress[0], 0.0);
}

// Objectivity: past yield with xi = 0.5, a rigid rotation of 90 degrees in
// 200 cycles leaves the co-rotated stress, eps_p, T and the back stress
// unchanged and turns the global stress into R sigma0 R^T.
TEST(MetalObjectivity, RigidRotationAfterStretch) {
  MetalCard card;
  card.xi = 0.5;
  Record r = metal_record(card);
  r[mat_slot::kHeatCapacity] = 450.0;
  r[mat_slot::kPlasticWorkConversion] = 0.9;
  r[mat_slot::kReferenceTemperature] = 293.0;
  const Metal m{r, linear_curve(300e6, 1e9)};
  Driven d(m.start());
  auto update = [&](PointState& p, const double* deps) {
    mat_metal_point(p.strain, deps, p.stress, p.counter, p.hist.data(), r.data(), 1.0, nullptr, 0,
                    kDt, m.curve.hook(), NoDamage{});
  };
  const double stretch[9] = {1.01, 0.002, 0.0, 0.003, 0.998, 0.0, 0.0, 0.0, 0.999};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[metal_hist::kPlasticStrain], 1e-3);
  const PointState held = d.point;
  double global0[6];
  transform_tensor3_(d.point.stress, d.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, stretch, update, turn);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(held.stress[i]));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  for (int i : {metal_hist::kPlasticStrain, metal_hist::kTemperature})
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * std::fabs(held.hist[i])) << i;
  double back = 0.0;
  for (int i = 0; i < 6; ++i)
    back = std::max(back, std::fabs(held.hist[metal_hist::kBackStress + i]));
  ASSERT_GT(back, 1e6);
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(d.point.hist[metal_hist::kBackStress + i], held.hist[metal_hist::kBackStress + i],
                1e-10 * back)
        << i;
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
