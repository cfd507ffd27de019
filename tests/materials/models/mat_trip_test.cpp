// TRIP at one point on plain arrays (the type itself waits for heat
// transfer): the mixture flow stress above M_s, martensite on cooling with
// and without latent heat, the pole of the transformation rate, the
// transformation plasticity below the yield stress, the start-up and
// objectivity under a rigid rotation.
#include "materials/models/mat_trip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kE = 200e9, kNu = 0.3, kRho = 7850.0;
constexpr double kMsTemperature = 650.0;

// Driving curve g(T) of record 1: 0 at M_s, rising linearly below it.
struct Curves {
  std::vector<int32_t> idat = std::vector<int32_t>(10, 0);
  std::vector<double> val = {0.0, 6.5, kMsTemperature, 0.0, 2000.0, 0.0};
  Curves() { idat[1] = 1, idat[2] = 3; }
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
};

double g_of(double t) {
  return t >= kMsTemperature ? 0.0 : 6.5 * (kMsTemperature - t) / kMsTemperature;
}

// Phase card values with flow stress sigma0 rising to sigma_s at rate k,
// independent of the temperature: a = 0, b = ln(sinh(sigma alpha)).
void phase(double* c, double sigma0, double sigma_s, double alpha, double k) {
  c[0] = 0.0, c[1] = std::log(std::sinh(sigma0 * alpha)), c[2] = alpha;
  c[3] = 0.0, c[4] = std::log(std::sinh(sigma_s * alpha)), c[5] = alpha;
  c[6] = k, c[7] = 0.0;
}

struct TripCard {
  double s01 = 200e6, ss1 = 400e6, s02 = 800e6, ss2 = 1200e6;
  double x0 = 0.2, latent = 0.0, cmpdff = 0.0, a_g = 1.0, b_g = 2.0;
  double alpha1 = 2.2e-5, alpha2 = 1.2e-5;
  bool curve = true;
};

Record trip_record(const TripCard& k) {
  using namespace trip_slot;
  Record r = elastic_constants(kRho, kE, kNu);
  phase(r.data() + kPhase1, k.s01, k.ss1, 1e-8, 20.0);
  phase(r.data() + kPhase2, k.s02, k.ss2, 1e-9, 30.0);
  r[kMs] = kMsTemperature;
  r[kCmpdff] = k.cmpdff;
  r[kAg] = k.a_g;
  r[kBg] = k.b_g;
  r[kDrivingCurve] = k.curve ? 1 : 0;
  r[kLatentHeat] = k.latent;
  r[kInitialMartensite] = k.x0;
  r[kThermal1] = k.alpha1, r[kThermal1 + 1] = 450.0, r[kThermal1 + 4] = 293.0;
  r[kThermal2] = k.alpha2, r[kThermal2 + 1] = 500.0, r[kThermal2 + 4] = 293.0;
  return r;
}

struct Trip {
  Record r;
  Curves curves;
  double shear = 0.0, bulk = 0.0;
  PointState start(double temperature, const double* stress = nullptr) {
    PointState p(trip_hist::kCount);
    p.hist[trip_hist::kTemperature] = temperature;
    if (stress)
      for (int i = 0; i < 6; ++i) p.stress[i] = stress[i];
    init_mat_trip_point(r.data(), p.stress, p.hist.data(), shear, bulk, curves.hook());
    return p;
  }
  void update(PointState& p, const double* deps) {
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    mat_trip_point(p.strain, deps, p.stress, p.hist.data(), r.data(), shear, bulk, curves.hook());
  }
  void cool_to(PointState& p, double t) {
    p.hist[trip_hist::kTemperature] = t;
    const double zero[6] = {};
    update(p, zero);
  }
};

double saturating(double s0, double ss, double k, double eps) {
  return std::sqrt(ss * ss - (ss * ss - s0 * s0) * std::exp(-k * eps));
}

// Above M_s the uniaxial flow stress is the mixture of the two phases at the
// common plastic strain.
TEST(TripFlow, MixtureAboveMs) {
  TripCard card;
  card.alpha1 = card.alpha2 = 0.0;  // no thermal stress at 900 K
  Trip m{trip_record(card)};
  PointState p = m.start(900.0);
  EXPECT_DOUBLE_EQ(p.hist[trip_hist::kMartensite], 0.2);
  int checked = 0;
  for (int k = 0; k < 300; ++k) {
    uniaxial_stress_step(p, 1e-4, [&](PointState& q, const double* d) { m.update(q, d); });
    const double eps = p.hist[trip_hist::kPlastic1];
    EXPECT_NEAR(p.hist[trip_hist::kPlastic2], eps, 1e-12);
    if (eps < 2e-3) continue;
    ++checked;
    const double expected = 0.8 * saturating(card.s01, card.ss1, 20.0, eps) +
                            0.2 * saturating(card.s02, card.ss2, 30.0, eps);
    EXPECT_NEAR(p.stress[0], expected, 0.01 * expected) << k;
  }
  EXPECT_GT(checked, 200);
  EXPECT_EQ(p.hist[trip_hist::kMartensite], 0.2);
  EXPECT_EQ(m.shear, kE / 2.6);
}

// Without latent heat the fraction follows f_eq(T) = 1/(1 + a_g g^-b_g) on
// cooling, clamped to [1e-4, 0.9999]; nothing forms above M_s, nor after a
// rewarming until the temperature falls below its lowest value. A start
// fraction above f_eq just below M_s stays (no pole).
TEST(TripTransformation, EquilibriumFractionOnCooling) {
  TripCard card;
  card.x0 = 0.0;
  Trip m{trip_record(card)};
  PointState p = m.start(800.0);
  EXPECT_EQ(p.hist[trip_hist::kMartensite], 1e-4);
  EXPECT_EQ(p.hist[trip_hist::kAustenite], 0.9999);
  auto f_eq = [&](double t) {
    const double g = g_of(t);
    return g == 0.0 ? 0.0 : 1.0 / (1.0 + card.a_g * std::pow(g, -card.b_g));
  };
  double previous = 1e-4;
  for (double t = 790.0; t >= 100.0; t -= 10.0) {
    m.cool_to(p, t);
    const double f = p.hist[trip_hist::kMartensite];
    ASSERT_FALSE(std::isnan(f)) << t;
    EXPECT_GE(f, 1e-4);
    EXPECT_LE(f, 0.9999);
    const double expected = std::min(std::max(f_eq(t), previous), 0.9999);
    EXPECT_NEAR(f, expected, 1e-12) << t;
    EXPECT_NEAR(p.hist[trip_hist::kAustenite], 1.0 - f, 1e-12) << t;
    EXPECT_EQ(p.hist[trip_hist::kLowestTemperature], t);
    previous = f;
    if (t == 400.0) {
      // Warm up and cool back above the lowest temperature: no change.
      for (const double back : {500.0, 450.0, 410.0}) {
        m.cool_to(p, back);
        EXPECT_EQ(p.hist[trip_hist::kMartensite], f) << back;
        EXPECT_EQ(p.hist[trip_hist::kLowestTemperature], 400.0);
      }
    }
  }
  // Just below M_s the floored start fraction lies above f_eq: it stays, the
  // lowest temperature follows.
  Trip fresh{trip_record(card)};
  PointState q0 = fresh.start(700.0);
  fresh.cool_to(q0, 649.9);
  EXPECT_EQ(q0.hist[trip_hist::kMartensite], 1e-4);
  EXPECT_EQ(q0.hist[trip_hist::kLowestTemperature], 649.9);
  // An equilibrium above 0.9999 is clamped.
  TripCard strong = card;
  strong.a_g = 1e-6;
  Trip high{trip_record(strong)};
  PointState h = high.start(700.0);
  high.cool_to(h, 600.0);
  EXPECT_EQ(h.hist[trip_hist::kMartensite], 0.9999);
  EXPECT_EQ(h.hist[trip_hist::kAustenite], 0.00009999999999998899);
  // Without a driving curve no martensite forms.
  card.curve = false;
  Trip none{trip_record(card)};
  PointState q = none.start(700.0);
  none.cool_to(q, 200.0);
  EXPECT_EQ(q.hist[trip_hist::kMartensite], 1e-4);
}

// Latent heat: one cooling step warms the point by L df / (rho c) with the
// mixture heat capacity, and the new fraction lies between the old one and
// the equilibrium.
TEST(TripTransformation, LatentHeatOfOneStep) {
  TripCard card;
  card.latent = 6e8;
  Trip m{trip_record(card)};
  PointState p = m.start(700.0);
  m.cool_to(p, 660.0);
  const double f0 = p.hist[trip_hist::kMartensite];
  const double c0 = 0.8 * 450.0 + 0.2 * 500.0;
  m.cool_to(p, 500.0);
  const double f1 = p.hist[trip_hist::kMartensite];
  const double g = g_of(500.0), eq = 1.0 / (1.0 + std::pow(g, -2.0));
  EXPECT_GT(f1, f0);
  EXPECT_LT(f1, eq);
  const double rise = 6e8 * (f1 - f0) / (kRho * c0);
  EXPECT_NEAR(p.hist[trip_hist::kTemperature], 500.0 + rise, 1e-12 * 500.0);
  EXPECT_GT(rise, 1.0);
  EXPECT_NEAR(p.hist[trip_hist::kHeatCapacity], (1.0 - f1) * 450.0 + f1 * 500.0, 1e-9);
}

// Transformation plasticity: a small held shear stress on a point cooling
// through the transformation (constant phase-1 flow stress, equal
// expansions) gives eps_tp = 2 cmpdff (sigma/sigma_1) delta[f (1 - ln f)].
TEST(TripTransformation, TransformationPlasticity) {
  TripCard card;
  card.ss1 = card.s01;  // constant phase-1 flow stress
  card.alpha2 = card.alpha1;
  card.cmpdff = 1e-6;
  card.x0 = 0.01;
  Trip m{trip_record(card)};
  const double tau = 20e6;
  const double stress[6] = {0, 0, 0, tau, 0, 0};
  PointState p = m.start(700.0, stress);
  const double sigma = std::sqrt(3.0) * tau;
  double eps_tp = 0.0, sum = 0.0;
  double f_prev = p.hist[trip_hist::kMartensite];
  for (double t = 690.0; t >= 450.0; t -= 5.0) {
    m.cool_to(p, t);
    const double f = p.hist[trip_hist::kMartensite];
    eps_tp += p.hist[trip_hist::kPlasticIncrement] * (1.0 - f);
    sum += f * (1.0 - std::log(f)) - f_prev * (1.0 - std::log(f_prev));
    f_prev = f;
  }
  ASSERT_GT(f_prev, 0.3);
  const double expected = 2.0 * card.cmpdff * sigma / card.s01 * sum;
  EXPECT_NEAR(eps_tp, expected, 0.01 * expected);
  EXPECT_NEAR(p.stress[kXY], tau, 0.01 * tau);
  EXPECT_LT(p.stress[kXY], tau);
}

// Start-up: a zero temperature becomes phase 1's reference temperature; the
// stored stress gives the elastic strain and the volume offset; the yield
// stress and the moduli outputs.
TEST(TripStartup, StateFromCardAndStress) {
  const TripCard card;
  Trip m{trip_record(card)};
  const double stress[6] = {120e6, 60e6, 30e6, 10e6, 0, 0};
  PointState p = m.start(0.0, stress);
  const double g = kE / 2.6, k = kE / (3.0 * 0.4);
  EXPECT_EQ(p.hist[trip_hist::kTemperature], 293.0);
  EXPECT_EQ(p.hist[trip_hist::kLowestTemperature], 293.0);
  EXPECT_NEAR(p.hist[trip_hist::kElastic], 50e6 / (2.0 * g), 1e-18);
  EXPECT_NEAR(p.hist[trip_hist::kElastic + 3], 10e6 / (2.0 * g), 1e-18);
  EXPECT_NEAR(p.hist[trip_hist::kVolumeOffset], 70e6 / k, 1e-18);
  EXPECT_NEAR(p.hist[trip_hist::kYield], 0.8 * card.s01 + 0.2 * card.s02, 1e-6 * card.s01);
  EXPECT_EQ(p.hist[trip_hist::kTransformationStrain], 0.0);
  EXPECT_NEAR(m.shear, g, 1e-6);
  EXPECT_NEAR(m.bulk, k, 1e-6);
  // The first update with no strain keeps the stress.
  const double zero[6] = {};
  m.update(p, zero);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(p.stress[i], stress[i], 1e-6) << i;
}

// Objectivity past yield above M_s.
TEST(TripObjectivity, RigidRotationAfterStretch) {
  TripCard card;
  card.alpha1 = card.alpha2 = 0.0;
  Trip m{trip_record(card)};
  Driven d(m.start(900.0));
  auto update = [&](PointState& p, const double* deps) { m.update(p, deps); };
  const double stretch[9] = {1.01, 0.002, 0.0, 0.003, 0.998, 0.0, 0.0, 0.0, 0.999};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[trip_hist::kPlastic1], 1e-3);
  Driven still = d;
  for (int k = 0; k < 200; ++k) drive(still, stretch, update);
  const PointState held = still.point;
  double global0[6];
  transform_tensor3_(held.stress, still.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, stretch, update, turn);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(held.stress[i]));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
