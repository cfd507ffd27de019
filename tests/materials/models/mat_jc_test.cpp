// Johnson-Cook plasticity at one point: uniaxial stress (mixed control) and
// uniaxial strain against the hardening curve, the exact return of linear
// hardening, plastic work and heating, rate and thermal factors, the welded
// start and the start-up.
#include <gtest/gtest.h>

#include <cmath>

#include "globals.h"
#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kIncrement = 1e-4;

double curve(const JcCard& c, double eps_p) {
  return c.a + c.b * std::pow(eps_p, c.n);
}

double young(const Record& r) {
  return r[mat_slot::kYoungsModulus];
}

void pull_stress(PointState& p, const Record& r, double dt) {
  uniaxial_stress_step(p, kIncrement,
                       [&](PointState& q, const double* d) { jc_update(q, d, r, dt); });
}

void pull_strain(PointState& p, const Record& r, double dt) {
  const double d[6] = {kIncrement, 0, 0, 0, 0, 0};
  jc_update(p, d, r, dt);
}

double plastic_strain(const PointState& p) {
  return p.hist[hist_slot::kJcPlasticStrain];
}

// Effective stress of the stored stress.
double effective(const PointState& p) {
  const double mean = (p.stress[0] + p.stress[1] + p.stress[2]) / 3.0;
  const double s[6] = {p.stress[0] - mean, p.stress[1] - mean, p.stress[2] - mean,
                       p.stress[3],        p.stress[4],        p.stress[5]};
  return eff_mises_(s);
}

enum class Loading { kStress, kStrain };

class JcElasticRange : public ::testing::TestWithParam<Loading> {};

// No plastic strain while the trial effective stress stays at or below
// 1.00001 A; yield on the first step beyond it.
TEST_P(JcElasticRange, ElasticUpToA) {
  JcCard card;
  const Record r = jc_record(card);
  const double g = shear_of(r);
  PointState p = jc_point(r);
  bool yielded = false;
  for (int step = 0; step < 40; ++step) {
    // Trial effective stress of this step: E eps (uniaxial stress) or 2G eps
    // (uniaxial strain) at the new total strain, while elastic.
    const double eps = p.strain[0] + kIncrement;
    const double trial = GetParam() == Loading::kStress ? young(r) * eps : 2.0 * g * eps;
    if (GetParam() == Loading::kStress) {
      pull_stress(p, r, 1e-6);
      EXPECT_LT(std::fabs(p.stress[1]), 1e-10 * std::fabs(p.stress[0]));
    } else {
      pull_strain(p, r, 1e-6);
    }
    if (!yielded && trial <= 1.00001 * card.a) {
      EXPECT_EQ(plastic_strain(p), 0.0) << "step " << step;
      EXPECT_NEAR(effective(p), trial, 1e-9 * card.a);
    }
    if (plastic_strain(p) > 0.0 && !yielded) {
      yielded = true;
      EXPECT_GT(trial, 1.00001 * card.a);
    }
  }
  EXPECT_TRUE(yielded);
}
INSTANTIATE_TEST_SUITE_P(Loadings, JcElasticRange,
                         ::testing::Values(Loading::kStress, Loading::kStrain));

class JcCurve : public ::testing::TestWithParam<double> {};

// sigma = A + B eps_p^n with eps_p = eps - sigma/E in uniaxial stress.
TEST_P(JcCurve, UniaxialStressFollowsHardening) {
  JcCard card;
  card.n = GetParam();
  const Record r = jc_record(card);
  PointState p = jc_point(r);
  for (int step = 0; step < 1000; ++step) {
    pull_stress(p, r, 1e-6);
    EXPECT_LT(std::fabs(p.stress[1]), 1e-10 * p.stress[0]);
    EXPECT_LT(std::fabs(p.stress[2]), 1e-10 * p.stress[0]);
    const double eps_p = p.strain[0] - p.stress[0] / young(r);
    if (eps_p >= 1e-3) {
      EXPECT_NEAR(p.stress[0], curve(card, eps_p), 1e-3 * curve(card, eps_p)) << "step " << step;
      EXPECT_NEAR(plastic_strain(p), eps_p, 1e-3 * eps_p);
    }
  }
}
INSTANTIATE_TEST_SUITE_P(Exponents, JcCurve, ::testing::Values(0.36, 1.0, 0.1, 0.8));

// With n = 1 the secant return is exact: every return lands on A + B eps_p
// with deps_p = (sigma_e,trial - sigma_y) / (3G + B).
TEST(JcLinearHardening, ReturnsLandOnTheLine) {
  JcCard card;
  card.n = 1.0;
  const Record r = jc_record(card);
  const double g = shear_of(r);
  PointState p = jc_point(r);
  int plastic_steps = 0;
  for (int step = 0; step < 300; ++step) {
    double trial[6];
    const double deps[6] = {kIncrement, 0, 0, 0, 0, 0};
    const double mean = (p.stress[0] + p.stress[1] + p.stress[2]) / 3.0;
    for (int i = 0; i < 3; ++i)
      trial[i] = p.stress[i] - mean + 2.0 * g * (deps[i] - kIncrement / 3.0);
    for (int i = 3; i < 6; ++i) trial[i] = p.stress[i];
    const double sigma_trial = eff_mises_(trial);
    const double eps_p0 = plastic_strain(p);
    const double yield0 = curve(card, eps_p0);
    pull_strain(p, r, 1e-6);
    const double eps_p = plastic_strain(p);
    if (eps_p > eps_p0) {
      ++plastic_steps;
      EXPECT_NEAR(effective(p), curve(card, eps_p), 1e-12 * yield0);
      const double expected = (sigma_trial - yield0) / (3.0 * g + card.b);
      EXPECT_NEAR(eps_p - eps_p0, expected, 1e-9 * expected + 1e-18);
    }
  }
  EXPECT_GT(plastic_steps, 200);
}

struct HeatingCase {
  double n;
  double tm;
};

class JcHeating : public ::testing::TestWithParam<HeatingCase> {};

// Plastic work sum sigma_e deps_p = A eps_p + B eps_p^(n+1)/(n+1), and the
// temperature rises by k W / (rho Cp), never above Tm.
TEST_P(JcHeating, PlasticWorkAndTemperature) {
  JcCard card;
  card.n = GetParam().n;
  card.tm = GetParam().tm;
  card.cp = 477.0;
  const Record r = jc_record(card);
  PointState p = jc_point(r);
  ASSERT_EQ(p.hist[hist_slot::kJcTemperature], card.t0);
  double work = 0.0;
  for (int step = 0; step < 1000; ++step) {
    const double eps_p0 = plastic_strain(p);
    pull_stress(p, r, 1e-6);
    work += effective(p) * (plastic_strain(p) - eps_p0);
    const double t = p.hist[hist_slot::kJcTemperature];
    EXPECT_LE(t, card.tm);
  }
  const double eps_p = plastic_strain(p);
  const double expected = card.a * eps_p + card.b * std::pow(eps_p, card.n + 1.0) / (card.n + 1.0);
  EXPECT_NEAR(work, expected, 1e-3 * expected);
  const double rise = card.k * work / (7850.0 * card.cp);
  const double t = p.hist[hist_slot::kJcTemperature];
  EXPECT_NEAR(t, std::min(card.t0 + rise, card.tm), 1e-3 * rise);
}
INSTANTIATE_TEST_SUITE_P(Cases, JcHeating,
                         ::testing::Values(HeatingCase{0.36, 1793.0}, HeatingCase{1.0, 1793.0},
                                           HeatingCase{0.36, 300.0}));

struct RateCase {
  double rate;  // axial strain rate of the uniaxial strain
  double c;
};

class JcRate : public ::testing::TestWithParam<RateCase> {};

// In uniaxial strain at rate r the filtered rate settles to 2r/3 and the flow
// stress to (A + B eps_p^n)(1 + C ln(2r/(3 eps0))), factor 1 at or below eps0.
TEST_P(JcRate, FlowStressSettlesToRateFactor) {
  const RateCase c = GetParam();
  JcCard card;
  card.c = c.c;
  card.eps0 = 1.0;
  const Record r = jc_record(card);
  PointState p = jc_point(r);
  const double dt = kIncrement / c.rate;
  for (int step = 0; step < 400; ++step) pull_strain(p, r, dt);
  const double filtered = 2.0 * c.rate / 3.0;
  EXPECT_NEAR(p.hist[hist_slot::kJcRate], filtered, 1e-6 * filtered);
  const double factor = filtered > card.eps0 ? 1.0 + c.c * std::log(filtered / card.eps0) : 1.0;
  const double flow = curve(card, plastic_strain(p)) * factor;
  EXPECT_NEAR(effective(p), flow, 1e-3 * flow);
  // The stored yield stress is the one without the rate factor.
  EXPECT_NEAR(p.hist[hist_slot::kJcYield] * factor, flow, 1e-3 * flow);
}
INSTANTIATE_TEST_SUITE_P(Cases, JcRate,
                         ::testing::Values(RateCase{1e3, 0.022}, RateCase{15.0, 0.05},
                                           RateCase{1.5, 0.05}, RateCase{0.1, 0.05}));

// Without a rate coefficient the rate is still filtered (the damage step and
// the sensors read it): from any start it settles to 2r/3, and the flow
// stress carries no rate factor.
TEST(JcRate, NoRateCoefficientStillFiltersTheRate) {
  const JcCard card;
  const Record r = jc_record(card);
  PointState p = jc_point(r);
  p.hist[hist_slot::kJcRate] = 123.0;
  const double rate = 1e3;
  for (int step = 0; step < 400; ++step) pull_strain(p, r, kIncrement / rate);
  const double filtered = 2.0 * rate / 3.0;
  EXPECT_NEAR(p.hist[hist_slot::kJcRate], filtered, 1e-6 * filtered);
  const double flow = curve(card, plastic_strain(p));
  EXPECT_NEAR(effective(p), flow, 1e-3 * flow);
}

struct ThermalCase {
  double temperature;
  double m;
  double limit;
  double factor;
};

class JcThermal : public ::testing::TestWithParam<ThermalCase> {};

// At a held temperature the flow stress is scaled by 1 - T*^m (d = e = 1 by
// default), at Tm by the softening limit, and not at all at or below T0.
TEST_P(JcThermal, HeldTemperatureScalesFlowStress) {
  const ThermalCase c = GetParam();
  JcCard card;
  card.m = c.m;
  card.limit = c.limit;
  const Record r = jc_record(card);
  PointState p = jc_point(r);
  p.hist[hist_slot::kJcTemperature] = c.temperature;
  for (int step = 0; step < 400; ++step) pull_strain(p, r, 1e-6);
  EXPECT_EQ(p.hist[hist_slot::kJcTemperature], c.temperature);
  const double flow = curve(card, plastic_strain(p)) * c.factor;
  EXPECT_NEAR(effective(p), flow, 1e-3 * flow);
}
INSTANTIATE_TEST_SUITE_P(Cases, JcThermal,
                         ::testing::Values(ThermalCase{893.0, 1.0, 0.0, 0.6},
                                           ThermalCase{893.0, 0.5, 0.0, 1.0 - std::sqrt(0.4)},
                                           ThermalCase{1793.0, 1.0, 0.05, 0.05},
                                           ThermalCase{250.0, 1.0, 0.0, 1.0},
                                           ThermalCase{893.0, 0.0, 0.0, 1.0}));

// A yield stress taken over from a welding simulation below A starts the
// curve there and meets the card's curve at the transition strain.
TEST(JcWeld, WeldedStartMeetsCardCurveAtTransition) {
  JcCard card;
  card.eps_t = 0.05;
  const Record r = jc_record(card);
  PointState p(hist_slot::kJcCount);
  const double weld = 200e6;
  p.hist[hist_slot::kJcWeldYield] = weld;
  init_mat_jc_point(r.data(), p.stress, p.hist.data());
  EXPECT_EQ(p.hist[hist_slot::kJcWeldYield], weld);
  const double b_weld = card.b + (card.a - weld) / std::pow(card.eps_t, card.n);
  bool yielded = false;
  for (int step = 0; step < 1500; ++step) {
    pull_stress(p, r, 1e-6);
    const double eps_p = plastic_strain(p);
    if (eps_p > 0.0 && !yielded) {
      yielded = true;
      EXPECT_LT(p.stress[0], 1.01 * (weld + b_weld * std::pow(eps_p, card.n)));
    }
    if (eps_p < 1e-3) continue;
    const double expected =
        eps_p < card.eps_t ? weld + b_weld * std::pow(eps_p, card.n) : curve(card, eps_p);
    EXPECT_NEAR(p.stress[0], expected, 1e-3 * expected) << "eps_p " << eps_p;
  }
  EXPECT_GT(plastic_strain(p), 2.0 * card.eps_t);
}

TEST(JcStartUp, TemperatureThermalStressAndYieldSlots) {
  JcCard card;
  Record r = jc_record(card);
  r[mat_slot::kHeatExpansion] = 3.6e-5;
  r[mat_slot::kReferenceTemperature] = 280.0;
  PointState p(hist_slot::kJcCount);
  init_mat_jc_(r.data(), p.stress, p.hist.data());
  EXPECT_EQ(p.hist[hist_slot::kJcTemperature], card.t0);
  const double sigma = -bulk_of(r) * 3.6e-5 * (card.t0 - 280.0);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(p.stress[i], sigma);
  EXPECT_EQ(p.hist[hist_slot::kJcWeldYield], card.a);
  EXPECT_EQ(p.hist[hist_slot::kJcYield], card.a);

  // T0 = 0 takes the reference temperature; a stressed point keeps its stress.
  r[mat_slot::kJcRoomTemperature] = 0.0;
  PointState q(hist_slot::kJcCount);
  q.stress[3] = 5e6;
  init_mat_jc_(r.data(), q.stress, q.hist.data());
  EXPECT_EQ(q.hist[hist_slot::kJcTemperature], 280.0);
  EXPECT_EQ(q.stress[0], 0.0);
  EXPECT_EQ(q.stress[3], 5e6);
}

TEST(JcStartUp, RecordDefaults) {
  using namespace mat_slot;
  Record r{};
  r[kJcReferenceRate] = 0.0;
  r[kJcRoomTemperature] = 293.0;
  r[kJcMeltTemperature] = 1700.0;
  r[kJcHeatCapacity] = 450.0;
  r[kJcHeatFraction] = 0.85;
  r[kThermalModel] = 1.0;
  r[kDamageModel] = 1.0;
  r[kJcDamageRoomTemperature] = 250.0;
  init_mat_jc_cmat_(r.data());
  EXPECT_EQ(r[kJcSofteningD], 1.0);
  EXPECT_EQ(r[kJcSofteningE], 1.0);
  EXPECT_EQ(r[kJcTransitionStrain], 1.0);
  EXPECT_EQ(r[kHeatCapacity], 450.0);
  EXPECT_EQ(r[kPlasticWorkConversion], 0.85);
  EXPECT_EQ(r[kJcDamageReferenceRate], 1.0);
  EXPECT_EQ(r[kJcDamageRoomTemperature], 250.0);
  EXPECT_EQ(r[kJcDamageMeltTemperature], 1700.0);

  // Given values stay; without a thermal property or damage model 1 those
  // blocks are not touched.
  Record s{};
  s[kJcSofteningD] = 0.8;
  s[kJcHeatCapacity] = 450.0;
  s[kDamageModel] = 2.0;
  init_mat_jc_cmat_(s.data());
  EXPECT_EQ(s[kJcSofteningD], 0.8);
  EXPECT_EQ(s[kHeatCapacity], 0.0);
  EXPECT_EQ(s[kJcDamageReferenceRate], 0.0);
}

// The CPU routine reads the time step from the global record.
TEST(JcCpuRoutine, MatchesTheBodyWithTheGlobalStep) {
  JcCard card;
  card.c = 0.03;
  const Record r = jc_record(card);
  PointState a = jc_point(r), b = jc_point(r);
  rg(kTimeStep) = 2e-7;
  for (int step = 0; step < 30; ++step) {
    const double d[6] = {kIncrement, -0.3 * kIncrement, 0, 1e-5, 0, 0};
    for (int i = 0; i < 6; ++i) a.strain[i] += d[i];
    mat_jc_(a.strain, d, a.stress, a.counter, a.hist.data(), r.data());
    jc_update(b, d, r, 2e-7);
  }
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a.stress[i], b.stress[i]);
  EXPECT_EQ(a.hist, b.hist);
  EXPECT_GT(plastic_strain(a), 0.0);
}

}  // namespace

// The hardening power near a known one: the series for small steps and pow
// beyond them agree with (eps + d)^n to a few units in the last place, on
// both sides of the series limit and for shrinking strains; the linear
// exponent stays exact.
struct PowerNear {
  double eps, step, n;
};
class JcHardeningPowerNear : public ::testing::TestWithParam<PowerNear> {};

TEST_P(JcHardeningPowerNear, MatchesThePowerOfTheNewStrain) {
  const PowerNear c = GetParam();
  const double e = c.eps + c.step;
  const double near = jc_hardening_power_near(e, c.eps, std::pow(c.eps, c.n), c.n);
  const double exact = std::pow(e, c.n);
  EXPECT_NEAR(near, exact, 4e-16 * exact);
  EXPECT_EQ(jc_hardening_power_near(e, c.eps, c.eps, 1.0), e);
}
INSTANTIATE_TEST_SUITE_P(Steps, JcHardeningPowerNear,
                         ::testing::Values(PowerNear{0.05, 4.9e-5, 0.36},
                                           PowerNear{0.05, -4.9e-5, 0.36},
                                           PowerNear{0.05, 5.1e-5, 0.36},
                                           PowerNear{1e-6, 1e-6, 0.36}, PowerNear{0.3, 1e-7, 0.1},
                                           PowerNear{2.0, 1e-3, 0.8}, PowerNear{0.01, 9.99e-6, 2.5},
                                           PowerNear{0.0, 1e-4, 0.36}));
