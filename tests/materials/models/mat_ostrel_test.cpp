// Dislocation-density plasticity at one point against closed forms: the
// matrix density and flow stress under dynamic recovery alone, an elastic
// step, the floor and the 10 % limit of a density step, the particle term of
// the mean free path, the recrystallised start, complete recrystallisation
// in a step without plastic flow, heating, the temperature start-up and
// objectivity under a rigid rotation.
#include "materials/models/mat_ostrel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kE = 70e9, kNu = 0.33, kRho = 2700.0, kT = 600.0;
constexpr double kBurgers = 2.86e-10, kDensity0 = 1e12, kGrain0 = 50e-6, kRecovery = 10.0;
constexpr double kFriction = 20e6, kAlphaT = 0.3, kTaylorM = 3.06;

Record ostrel_record() {
  using namespace ostrel_slot;
  Record r = elastic_constants(kRho, kE, kNu);
  r[kSigma0] = kFriction;
  r[kAlpha] = kAlphaT;
  r[kTaylor] = kTaylorM;
  r[kR0] = kGrain0;
  r[kL0] = 1.0;
  r[kL1] = 1.0;
  r[kL2] = 1e20;
  r[kOmega] = kRecovery;
  r[kDm0] = 1e-5;
  r[kQm0] = 1.4e5;
  r[kQv] = 0.7e5;
  r[kRho0] = kDensity0;
  r[kRhoRec0] = 1e11;
  r[kBurgersCurve] = 1;
  r[kGammaGb] = 0.3;
  r[kCm] = 1.0;
  r[mat_slot::kReferenceTemperature] = kT;
  r[mat_slot::kPlasticWorkConversion] = 0.9;
  return r;
}

double mises(const double* s) {
  const double m = (s[0] + s[1] + s[2]) / 3.0;
  double j = 0.0;
  for (int i = 0; i < 3; ++i) j += (s[i] - m) * (s[i] - m);
  for (int i = 3; i < 6; ++i) j += 2.0 * s[i] * s[i];
  return std::sqrt(1.5 * j);
}

struct Ostrel {
  Record r = ostrel_record();
  // Record 1: a constant Burgers vector.
  std::vector<int32_t> idat{0, 1, 2, 0, 0, 0, 0, 0, 0, 0};
  std::vector<double> val{0.0, kBurgers, 2000.0, kBurgers};
  double dt = 1e-5;
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
  PointState start(double t = kT) const {
    PointState p(ostrel_hist::kCount);
    p.hist[ostrel_hist::kTemperature] = t;
    init_mat_ostrel_point(r.data(), p.hist.data());
    return p;
  }
  void update(PointState& p, const double* deps) const {
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    mat_ostrel_point(p.strain, deps, p.stress, p.hist.data(), r.data(), p.counter, dt, hook(),
                     NoDamage{});
  }
};

// Dynamic recovery alone (no static recovery, no particles, L2 = 1e20, no
// nucleation): rho_i = rho_s + (rho0 - rho_s) e^(-Omega eps_p) with
// rho_s = M/(L1 r0 b Omega), and the axial stress of uniaxial stress
// sigma_0 + a_T M G b sqrt(rho_i) (1e-3, steps of 1e-4).
TEST(OstrelDensity, DynamicRecoveryClosedForm) {
  namespace h = ostrel_hist;
  const Ostrel os;
  PointState p = os.start();
  const double g = kE / (2.0 * (1.0 + kNu));
  const double rho_s = kTaylorM / (kGrain0 * kBurgers * kRecovery);
  int checked = 0;
  for (int k = 0; k < 3000; ++k) {
    uniaxial_stress_step(p, 1e-4, [&](PointState& q, const double* d) { os.update(q, d); });
    const double eps = p.hist[h::kPlasticStrain];
    if (eps < 0.005) continue;
    const double rho = rho_s + (kDensity0 - rho_s) * std::exp(-kRecovery * eps);
    ASSERT_NEAR(p.hist[h::kRhoI], rho, 1e-3 * rho) << eps;
    const double sigma = kFriction + kAlphaT * kTaylorM * g * kBurgers * std::sqrt(rho);
    ASSERT_NEAR(p.stress[0], sigma, 1e-3 * sigma) << eps;
    ++checked;
  }
  EXPECT_GT(checked, 1000);
  EXPECT_GT(p.hist[h::kRhoI], 0.9 * rho_s);
  EXPECT_EQ(p.hist[h::kFraction], 0.0);
}

// A step without plastic flow leaves both densities, even with static
// recovery switched on.
TEST(OstrelDensity, ElasticStepLeavesTheDensities) {
  namespace h = ostrel_hist;
  Ostrel os;
  os.r[ostrel_slot::kM0] = 1e40;
  PointState p = os.start();
  p.hist[h::kRhoI] = 3e12;
  p.hist[h::kRhoR] = 2e12;
  const double d[6] = {0, 0, 0, 1e-4, 0, 0};
  os.update(p, d);
  EXPECT_EQ(p.hist[h::kPlasticStrain], 0.0);
  EXPECT_EQ(p.hist[h::kRhoI], 3e12);
  EXPECT_EQ(p.hist[h::kRhoAcc], kDensity0);
}

// Static recovery far beyond the density: the step is floored at 1 % of
// rho0 and never drops a density by more than 10 %.
TEST(OstrelDensity, FloorAndTenPercentLimit) {
  namespace h = ostrel_hist;
  struct Case {
    double rho, expected;
  };
  for (const Case& c : {Case{1e13, 0.9e13}, Case{1.05e10, 1e10}, Case{1.5e10, 1.35e10}}) {
    Ostrel os;
    os.r[ostrel_slot::kM0] = 1e40;
    PointState p = os.start();
    p.hist[h::kRhoI] = c.rho;
    const double d[6] = {0, 0, 0, 0.01, 0, 0};
    os.update(p, d);
    ASSERT_GT(p.hist[h::kPlasticStrain], 0.0);
    EXPECT_NEAR(p.hist[h::kRhoI], c.expected, 1e-12 * c.expected) << c.rho;
  }
  EXPECT_EQ(ostrel_limit_(-5.0, 100.0, 1.0), -5.0);
  EXPECT_EQ(ostrel_limit_(-20.0, 100.0, 1.0), -10.0);
  EXPECT_EQ(ostrel_limit_(-20.0, 100.0, 95.0), -5.0);
  EXPECT_EQ(ostrel_limit_(3.0, 100.0, 95.0), 3.0);
}

// The particle term of the mean free path: none while rp is at or below
// the first path 1/(1/(L1 r0) + sqrt(rho_i)/L2), else fp/(L0 rp) is added.
TEST(OstrelPaths, ParticleTerm) {
  namespace h = ostrel_hist;
  const double first = 1.0 / (1.0 / kGrain0 + std::sqrt(kDensity0) / 1e20);
  struct Case {
    double rp, expected;
  };
  for (const Case& c : {Case{0.8 * kGrain0, first}, Case{first, first},
                        Case{1.2 * kGrain0, 1.0 / (1.0 / kGrain0 + 0.01 / (1.2 * kGrain0))}}) {
    Ostrel os;
    os.r[ostrel_slot::kRp] = c.rp;
    os.r[ostrel_slot::kFp] = 0.01;
    PointState p = os.start();
    const double d[6] = {0, 0, 0, 1e-5, 0, 0};
    os.update(p, d);
    EXPECT_NEAR(p.hist[h::kGrainRadius], c.expected, 1e-14 * c.expected) << c.rp;
    EXPECT_NEAR(p.hist[h::kFreePath], c.expected, 1e-14 * c.expected) << c.rp;
  }
}

// Start-up: densities at rho0, equilibrium vacancies with the
// single-precision gas constant, radii r0; slot 36 = 1 starts fully
// recrystallised with 3/(4 pi r0^3) growing nuclei.
TEST(OstrelStartup, StateAndRecrystallisedStart) {
  namespace h = ostrel_hist;
  for (double start : {0.0, 1.0}) {
    Ostrel os;
    os.r[ostrel_slot::kRecrystallisedStart] = start;
    const PointState p = os.start(0.0);
    EXPECT_EQ(p.hist[h::kTemperature], kT);
    EXPECT_EQ(p.hist[h::kTemperatureOld], kT);
    for (int k : {h::kRhoI, h::kRhoR, h::kRhoAcc}) EXPECT_EQ(p.hist[k], kDensity0);
    const double c = std::exp(-0.7e5 / (8.314499855041504 * kT));
    EXPECT_EQ(p.hist[h::kVacancyI], c);
    EXPECT_EQ(p.hist[h::kVacancyR], c);
    EXPECT_EQ(p.hist[h::kMatrixRadius], kGrain0);
    EXPECT_EQ(p.hist[h::kGrainRadius], kGrain0);
    EXPECT_EQ(p.hist[h::kFraction], start);
    EXPECT_NEAR(p.hist[h::kGrowingNuclei], start * 3.0 / (4.0 * M_PI * kGrain0 * kGrain0 * kGrain0), 1e-3);
  }
  Ostrel os;
  os.r[mat_slot::kReferenceTemperature] = 0.0;
  std::vector<double> hist(ostrel_hist::kCount, 0.0);
  EXPECT_FALSE(init_mat_ostrel_point(os.r.data(), hist.data()));
}

// Complete recrystallisation in a step without plastic flow: the new grains
// become the matrix (the matrix radius update has no finite value there).
TEST(OstrelRecrystallisation, CompleteInAnElasticStep) {
  namespace h = ostrel_hist;
  const Ostrel os;
  PointState p = os.start();
  p.hist[h::kFraction] = 0.9995;
  p.hist[h::kRhoR] = 4e11;
  const double d[6] = {0, 0, 0, 1e-5, 0, 0};
  os.update(p, d);
  EXPECT_EQ(p.hist[h::kPlasticStrain], 0.0);
  for (int k = 0; k < h::kCount; ++k) EXPECT_TRUE(std::isfinite(p.hist[k])) << k;
  EXPECT_EQ(p.hist[h::kFraction], 0.0);
  EXPECT_EQ(p.hist[h::kGrowingNuclei], 0.0);
  EXPECT_EQ(p.hist[h::kNewNuclei], 0.0);
  EXPECT_EQ(p.hist[h::kRhoR], kDensity0);
  EXPECT_NEAR(p.hist[h::kRhoI], (1e11 * 0.0005 + 4e11) / 1.0005, 1e-3);
  EXPECT_EQ(p.hist[h::kMatrixRadius], kGrain0);
  // Started recrystallised: the first step resets the same way.
  Ostrel started;
  started.r[ostrel_slot::kRecrystallisedStart] = 1.0;
  PointState q = started.start();
  started.update(q, d);
  for (int k = 0; k < h::kCount; ++k) EXPECT_TRUE(std::isfinite(q.hist[k])) << k;
  EXPECT_EQ(q.hist[h::kFraction], 0.0);
  EXPECT_EQ(q.hist[h::kRhoI], kDensity0);
}

// Heating: T rises by beta sum(sigma_e d_eps_p)/(rho Cp) (1e-10); Cp = 0
// leaves T.
TEST(OstrelHeating, PlasticWorkHeatsThePoint) {
  for (double cp : {0.0, 900.0}) {
    Ostrel os;
    os.r[mat_slot::kHeatCapacity] = cp;
    PointState p = os.start();
    double work = 0.0;
    for (int k = 0; k < 200; ++k) {
      const double before = p.hist[ostrel_hist::kPlasticStrain];
      uniaxial_stress_step(p, 1e-4, [&](PointState& q, const double* d) { os.update(q, d); });
      work += mises(p.stress) * (p.hist[ostrel_hist::kPlasticStrain] - before);
    }
    ASSERT_GT(work, 0.0);
    const double rise = cp == 0.0 ? 0.0 : 0.9 * work / (kRho * cp);
    EXPECT_NEAR(p.hist[ostrel_hist::kTemperature] - kT, rise, 1e-10 * (kT + rise)) << cp;
  }
}

// Objectivity past yield, with vacancies and static recovery.
TEST(OstrelObjectivity, RigidRotationAfterStretch) {
  Ostrel os;
  os.r[ostrel_slot::kM0] = 1e3;
  os.r[ostrel_slot::kKv1] = 1e-3;
  os.r[ostrel_slot::kKv2] = 1.0;
  Driven d(os.start());
  auto update = [&](PointState& p, const double* deps) {
    mat_ostrel_point(p.strain, deps, p.stress, p.hist.data(), os.r.data(), p.counter, os.dt,
                     os.hook(), NoDamage{});
  };
  const double stretch[9] = {1.01, 0.002, 0.0, 0.003, 0.998, 0.0, 0.0, 0.0, 0.999};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[ostrel_hist::kPlasticStrain], 1e-3);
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
  for (int i = 0; i < ostrel_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], still.point.hist[i], 1e-10 * std::fabs(still.point.hist[i])) << i;
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
