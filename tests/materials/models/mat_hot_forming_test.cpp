// Hot forming at one point against closed forms: the static yield stress,
// the Zener-Hollomon flow stress at held plastic rates in uniaxial stress,
// one creep step and its limit, the unrecrystallised share without
// recrystallisation, the temperature decrement, curves of the elastic
// constants, heating, the temperature start-up and objectivity under a rigid
// rotation.
#include "materials/models/mat_hot_forming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kE = 1.2e11, kNu = 0.3, kRho = 7800.0, kGas = 8.3144598;
constexpr double kT = 1200.0;

struct Card {
  double c01 = 2e6, c02 = 20e6, cs1 = 5e6, cs2 = 50e6, b = 10.0, q = 3e5, off = 0.1;
};

Record hf_record(const Card& c = Card{}) {
  using namespace hot_forming_slot;
  Record r = elastic_constants(kRho, kE, kNu);
  r[kC01] = c.c01;
  r[kC02] = c.c02;
  r[kCs1] = c.cs1;
  r[kCs2] = c.cs2;
  r[kB] = c.b;
  r[kQ] = c.q;
  r[kRateOffset] = c.off;
  r[kGasConstant] = kGas;
  r[kTaylor] = 3.0;
  r[kAlpha] = 0.3;
  r[mat_slot::kReferenceTemperature] = kT;
  r[mat_slot::kPlasticWorkConversion] = 0.9;
  return r;
}

double ln_z(const Card& c, double rate, double t = kT) {
  return std::log((rate + c.off) * std::exp(c.q / (kGas * t)));
}

// Flow stress at hardening strain eps and plastic rate q.
double flow(const Card& c, double eps, double q) {
  const double s0 = c.c01 * ln_z(c, q) - c.c02, ss = c.cs1 * ln_z(c, q) - c.cs2;
  return std::sqrt(ss * ss - (ss * ss - s0 * s0) * std::exp(-2.0 * c.b * eps));
}

double mises(const double* s) {
  const double m = (s[0] + s[1] + s[2]) / 3.0;
  double j = 0.0;
  for (int i = 0; i < 3; ++i) j += (s[i] - m) * (s[i] - m);
  for (int i = 3; i < 6; ++i) j += 2.0 * s[i] * s[i];
  return std::sqrt(1.5 * j);
}

// One tabulated curve record (record 1), or two (records 1 and 2).
struct TestCurves {
  std::vector<int32_t> idat = std::vector<int32_t>(20, 0);
  std::vector<double> val;
  explicit TestCurves(const std::vector<std::vector<std::pair<double, double>>>& curves) {
    int32_t start = 1;
    for (size_t k = 0; k < curves.size(); ++k) {
      const auto n = static_cast<int32_t>(curves[k].size());
      idat[10 * k + 1] = start;  // first and last pair
      idat[10 * k + 2] = start + n - 1;
      for (const auto& [x, y] : curves[k]) val.push_back(x), val.push_back(y);
      start += n;
    }
  }
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
};

struct HotForming {
  Record r;
  TestCurves curves{{{{0.0, 0.0}}}};
  double dt = 1e-5;
  PointState start(double t = kT) const {
    PointState p(hot_forming_hist::kCount);
    p.hist[hot_forming_hist::kTemperature] = t;
    double shear = 0.0, bulk = 0.0;
    init_mat_hot_forming_point(r.data(), p.hist.data(), shear, bulk);
    return p;
  }
  void update(PointState& p, const double* deps) const {
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    mat_hot_forming_point(p.strain, deps, p.stress, p.hist.data(), r.data(), p.counter, dt,
                          curves.hook(), NoDamage{});
  }
};

// Below c_01 ln(edot_off e^(Q/RT)) - c_02 a step is elastic: shear G gamma,
// no plastic strain.
TEST(HotFormingStatic, ElasticBelowTheStaticYieldStress) {
  const Card card;
  const HotForming hf{hf_record(card)};
  const double yield = card.c01 * ln_z(card, 0.0) - card.c02;
  const double g = kE / (2.0 * (1.0 + kNu));
  for (double fraction : {0.5, 0.99}) {
    PointState p = hf.start();
    const double gamma = fraction * yield / (std::sqrt(3.0) * g);
    const double d[6] = {0, 0, 0, gamma, 0, 0};
    hf.update(p, d);
    EXPECT_NEAR(p.stress[3], g * gamma, 1e-12 * g * gamma);
    EXPECT_EQ(p.hist[hot_forming_hist::kPlasticStrain], 0.0);
  }
  PointState p = hf.start();
  const double gamma = 1.01 * yield / (std::sqrt(3.0) * g);
  const double d[6] = {0, 0, 0, gamma, 0, 0};
  hf.update(p, d);
  EXPECT_GT(p.hist[hot_forming_hist::kPlasticStrain], 0.0);
}

// Uniaxial stress at held plastic rates: the axial stress is the flow
// stress at Z = (rate + edot_off) e^(Q/RT) and the hardening strain (1e-3),
// and each return meets its flow stress within 1e-6.
class HotFormingRate : public ::testing::TestWithParam<double> {};

TEST_P(HotFormingRate, UniaxialStressFollowsTheFlowStress) {
  const double rate = GetParam();
  const Card card;
  const double step = 1e-4;
  HotForming hf{hf_record(card)};
  hf.dt = step / rate;
  PointState p = hf.start();
  int checked = 0;
  for (int k = 0; k < 1500; ++k) {
    uniaxial_stress_step(p, step, [&](PointState& q, const double* d) { hf.update(q, d); });
    const double eps = p.hist[hot_forming_hist::kHardeningStrain];
    const double q = p.hist[hot_forming_hist::kRate];
    if (q == 0.0) continue;
    const double returned = flow(card, eps, q);
    ASSERT_NEAR(mises(p.stress), returned, 1.1e-6 * returned) << k;
    if (eps < 0.01) continue;
    const double held = flow(card, eps, rate);
    ASSERT_NEAR(p.stress[0], held, 1e-3 * held) << "eps " << eps << " rate " << q;
    ++checked;
  }
  EXPECT_GT(checked, 100);
  EXPECT_EQ(p.hist[hot_forming_hist::kTemperature], kT);  // no heat capacity: T held
}

INSTANTIATE_TEST_SUITE_P(Rates, HotFormingRate, ::testing::Values(0.01, 1.0, 100.0));

// One creep step at rest: d_c = 64 s^2/(27 M^3 alpha^2 G E) v_D
// e^(-U_0/RT) sinh(V_0 s/RT) dt, added to the plastic strain, and the
// deviator scaled by 1 - 3 G d_c / s (1e-12). A creep increment beyond the
// elastic strain relaxes the deviator to zero and never reverses it.
TEST(HotFormingCreep, OneStepAndItsLimit) {
  using namespace hot_forming_slot;
  const double g = kE / (2.0 * (1.0 + kNu));
  for (double v_d : {1e12, 1e30}) {
    Record r = hf_record();
    r[kVD] = v_d;
    r[kU0] = 2e5;
    r[kV0] = 1e-4;
    const HotForming hf{r};
    PointState p = hf.start();
    const double gamma = 1e-4;  // tau = G gamma, below the static yield stress
    p.stress[3] = g * gamma;
    const double s = std::sqrt(3.0) * g * gamma;
    const double zero[6] = {};
    hf.update(p, zero);
    const double rt = kGas * kT;
    const double d_c = std::min(64.0 * s * s / (27.0 * 27.0 * 0.09 * g * kE) * v_d *
                                    std::exp(-2e5 / rt) * std::sinh(1e-4 * s / rt) * hf.dt,
                                s / (3.0 * g));
    EXPECT_NEAR(p.hist[hot_forming_hist::kPlasticStrain], d_c, 1e-12 * d_c) << v_d;
    const double expected = g * gamma * (1.0 - 3.0 * g * d_c / s);
    EXPECT_NEAR(p.stress[3], expected, 1e-12 * g * gamma) << v_d;
    EXPECT_GE(p.stress[3], 0.0) << v_d;
  }
}

// Without recrystallisation and grain-size model: H grows with d_4 and the
// plastic increment while X and the grain sizes stay; the stored
// temperature falls by Delta_T every step, also at rest.
TEST(HotFormingState, UnrecrystallisedShareAndTemperatureDecrement) {
  using namespace hot_forming_slot;
  namespace h = hot_forming_hist;
  Record r = hf_record();
  r[kD4] = 2.0;
  r[kLini] = 5e-5;
  r[kDeltaT] = 0.25;
  const HotForming hf{r};
  PointState p = hf.start();
  EXPECT_EQ(p.hist[h::kGrainSize], 5e-5);
  EXPECT_EQ(p.hist[h::kRecrystallisedGrainSize], 5e-5);
  EXPECT_EQ(p.hist[h::kMeanGrainSize], 5e-5);
  p.hist[h::kRecrystallised] = 0.5;  // H = 0.5
  p.hist[h::kRecrystallisation] = 0.2;
  const double d[6] = {0, 0, 0, 4e-3, 0, 0};
  hf.update(p, d);
  const double deps = p.hist[h::kPlasticStrain];
  ASSERT_GT(deps, 0.0);
  EXPECT_NEAR(p.hist[h::kRecrystallised], 1.0 - (0.5 + 0.5 * 2.0 * deps), 1e-15);
  EXPECT_EQ(p.hist[h::kRecrystallisation], 0.2);
  EXPECT_EQ(p.hist[h::kGrainSize], 5e-5);
  EXPECT_EQ(p.hist[h::kRecrystallisedGrainSize], 5e-5);
  EXPECT_EQ(p.hist[h::kRecrystallisationRate], 0.0);
  EXPECT_EQ(p.hist[h::kTemperature], kT - 0.25);
  const double zero[6] = {};
  for (int k = 0; k < 4; ++k) hf.update(p, zero);
  EXPECT_NEAR(p.hist[h::kTemperature], kT - 5 * 0.25, 1e-12);
}

// Curves E(T) and nu(T): G and K at the point's temperature along simple
// shear and hydrostatic compression; the record start-up takes E, nu at 293
// and sets n_p 0 to 0.5.
TEST(HotFormingElastic, ConstantsOfTheTemperatureCurves) {
  using namespace hot_forming_slot;
  Record r = hf_record();
  r[kYoungCurve] = 1;
  r[kPoissonCurve] = 2;
  HotForming hf{r, TestCurves({{{0.0, 2.1e11}, {1500.0, 0.6e11}}, {{0.0, 0.28}, {1500.0, 0.38}}})};
  init_mat_hot_forming_cmat_point(hf.r.data(), hf.curves.hook());
  const double e293 = 2.1e11 - 1.5e11 * 293.0 / 1500.0, nu293 = 0.28 + 0.1 * 293.0 / 1500.0;
  EXPECT_NEAR(hf.r[mat_slot::kYoungsModulus], e293, 1e-12 * e293);
  EXPECT_NEAR(hf.r[kRecordYoung], e293, 1e-12 * e293);
  EXPECT_NEAR(hf.r[mat_slot::kShearModulus], e293 / (2.0 * (1.0 + nu293)), 1e-12 * e293);
  EXPECT_NEAR(hf.r[mat_slot::kBulkModulus], e293 / (3.0 * (1.0 - 2.0 * nu293)), 1e-12 * e293);
  EXPECT_EQ(hf.r[kNp], 0.5);
  const double e_t = 2.1e11 - 1.5e11 * kT / 1500.0, nu_t = 0.28 + 0.1 * kT / 1500.0;
  const double g_t = e_t / (2.0 * (1.0 + nu_t)), k_t = e_t / (3.0 * (1.0 - 2.0 * nu_t));
  {
    PointState p = hf.start();
    const double d[6] = {0, 0, 0, 1e-5, 0, 0};
    hf.update(p, d);
    EXPECT_NEAR(p.stress[3], g_t * 1e-5, 1e-10 * g_t * 1e-5);
  }
  {
    PointState p = hf.start();
    const double d[6] = {-1e-3, -1e-3, -1e-3, 0, 0, 0};
    hf.update(p, d);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.stress[i], -3e-3 * k_t, 1e-10 * 3e-3 * k_t);
    EXPECT_EQ(p.hist[hot_forming_hist::kPlasticStrain], 0.0);
  }
}

// Heating: T rises by beta sum(sigma_e d_eps_p)/(rho Cp) (1e-10); Cp = 0
// leaves T.
TEST(HotFormingHeating, PlasticWorkHeatsThePoint) {
  for (double cp : {0.0, 600.0}) {
    Record r = hf_record();
    r[mat_slot::kHeatCapacity] = cp;
    const HotForming hf{r};
    PointState p = hf.start();
    double work = 0.0;
    for (int k = 0; k < 200; ++k) {
      const double before = p.hist[hot_forming_hist::kPlasticStrain];
      uniaxial_stress_step(p, 1e-4, [&](PointState& q, const double* d) { hf.update(q, d); });
      work += mises(p.stress) * (p.hist[hot_forming_hist::kPlasticStrain] - before);
    }
    ASSERT_GT(work, 0.0);
    const double rise = cp == 0.0 ? 0.0 : 0.9 * work / (kRho * cp);
    EXPECT_NEAR(p.hist[hot_forming_hist::kTemperature] - kT, rise, 1e-10 * (kT + rise)) << cp;
  }
}

// Start-up: a temperature of 0 becomes T_ref; with T_ref 0 too the point is
// reported (the Arrhenius terms need an absolute temperature above 0).
TEST(HotFormingStartup, TemperatureOfZero) {
  Record r = hf_record();
  double shear = 0.0, bulk = 0.0;
  std::vector<double> hist(hot_forming_hist::kCount, 0.0);
  EXPECT_TRUE(init_mat_hot_forming_point(r.data(), hist.data(), shear, bulk));
  EXPECT_EQ(hist[hot_forming_hist::kTemperature], kT);
  EXPECT_EQ(shear, r[mat_slot::kShearModulus]);
  EXPECT_EQ(bulk, r[mat_slot::kBulkModulus]);
  hist.assign(hot_forming_hist::kCount, 0.0);
  hist[hot_forming_hist::kTemperature] = 900.0;
  EXPECT_TRUE(init_mat_hot_forming_point(r.data(), hist.data(), shear, bulk));
  EXPECT_EQ(hist[hot_forming_hist::kTemperature], 900.0);
  r[mat_slot::kReferenceTemperature] = 0.0;
  hist.assign(hot_forming_hist::kCount, 0.0);
  EXPECT_FALSE(init_mat_hot_forming_point(r.data(), hist.data(), shear, bulk));
}

struct DamageSetter {
  double value;
  void operator()(const double*, double& damage, double&, DamageInput&) const { damage = value; }
};

// A damage of 1: failure types 0 and 1 clear the deviator and keep the
// pressure, type 1 counts the point, type 2 leaves the stress.
TEST(HotFormingDamage, FailureTypes) {
  for (int mode : {0, 1, 2}) {
    Record r = hf_record();
    r[mat_slot::kDamageModel] = 1;
    r[mat_slot::kFailureMode] = mode;
    const HotForming hf{r};
    PointState p = hf.start();
    const double d[6] = {2e-4, -1e-4, -5e-5, 1e-4, 0, 0};
    for (int i = 0; i < 6; ++i) p.strain[i] += d[i];
    mat_hot_forming_point(p.strain, d, p.stress, p.hist.data(), r.data(), p.counter, hf.dt,
                          hf.curves.hook(), DamageSetter{1.0});
    const double pressure = -kE / (3.0 * (1.0 - 2.0 * kNu)) * 5e-5;
    if (mode < 2) {
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.stress[i], -pressure, 1e-9 * std::fabs(pressure));
      EXPECT_EQ(p.stress[3], 0.0);
    } else {
      EXPECT_NE(p.stress[3], 0.0);
    }
    EXPECT_EQ(p.counter, mode == 1 ? 1 : 0);
  }
}

// Objectivity past yield, with creep and heating: a rigid rotation of 90
// degrees in 200 cycles gives the co-rotated stress and history of the same
// cycles held still, and the global stress R sigma R^T.
TEST(HotFormingObjectivity, RigidRotationAfterStretch) {
  using namespace hot_forming_slot;
  Record r = hf_record();
  r[mat_slot::kHeatCapacity] = 600.0;
  r[kVD] = 1e12;
  r[kU0] = 2e5;
  r[kV0] = 1e-4;
  const HotForming hf{r};
  Driven d(hf.start());
  auto update = [&](PointState& p, const double* deps) {
    mat_hot_forming_point(p.strain, deps, p.stress, p.hist.data(), r.data(), p.counter, hf.dt,
                          hf.curves.hook(), NoDamage{});
  };
  const double stretch[9] = {1.01, 0.002, 0.0, 0.003, 0.998, 0.0, 0.0, 0.0, 0.999};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[hot_forming_hist::kPlasticStrain], 1e-3);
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
  for (int i = 0; i < hot_forming_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], still.point.hist[i], 1e-10 * std::fabs(still.point.hist[i])) << i;
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
