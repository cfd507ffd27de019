// The legacy hot-forming model at one point against closed forms: the flow
// stress below and above the critical strain of dynamic recrystallisation at
// held plastic rates, the averaged rate, the creep threshold, the elastic
// constants of curves of the temperature, heating, the temperature start-up
// and objectivity under a rigid rotation.
#include "materials/models/mat_hot_forming_legacy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kE = 1.2e11, kNu = 0.3, kRho = 7800.0, kGas = 8.3144598;
constexpr double kT = 1200.0, kActivation = 3e5;

Record legacy_record() {
  using namespace hot_forming_legacy_slot;
  Record r = elastic_constants(kRho, kE, kNu);
  r[kC01] = 2e6;
  r[kC02] = 20e6;
  r[kCs1] = 5e6;
  r[kCs2] = 50e6;
  r[kCss1] = 3e6;
  r[kCss2] = 30e6;
  r[kCe1] = 0.01;
  r[kCe2] = 0.2;
  r[kA] = 5.0;
  r[kBExponent] = 1.5;
  r[kB] = 10.0;
  r[kQ] = kActivation;
  r[kRateMin] = 1.0;
  r[kTaylor] = 3.0;
  r[kAlpha] = 0.3;
  r[kGasConstant] = kGas;
  r[mat_slot::kReferenceTemperature] = kT;
  r[mat_slot::kPlasticWorkConversion] = 0.9;
  return r;
}

struct Stresses {
  double s0, ss, sss, eps_c;
};

Stresses stresses(double rate) {
  const double ln_z = std::log((1.0 + rate) * std::exp(kActivation / (kGas * kT)));
  return {2e6 * ln_z - 20e6, 5e6 * ln_z - 50e6, 3e6 * ln_z - 30e6, 0.01 * ln_z - 0.2};
}

// Flow stress at the plastic strain of the start of the step eps0, the
// strain after it eps1 and the rate: sigma_wh (1 - X) + sigma_ss X.
double flow(double eps0, double eps1, double rate, double* x_out = nullptr) {
  const Stresses s = stresses(rate);
  const double x = eps0 < s.eps_c ? 0.0 : 1.0 - std::exp(-5.0 * std::pow(eps0 - s.eps_c, 1.5));
  const double wh = std::sqrt(s.ss * s.ss - (s.ss * s.ss - s.s0 * s.s0) * std::exp(-20.0 * eps1));
  if (x_out) *x_out = x;
  return wh * (1.0 - x) + s.sss * x;
}

double mises(const double* s) {
  const double m = (s[0] + s[1] + s[2]) / 3.0;
  double j = 0.0;
  for (int i = 0; i < 3; ++i) j += (s[i] - m) * (s[i] - m);
  for (int i = 3; i < 6; ++i) j += 2.0 * s[i] * s[i];
  return std::sqrt(1.5 * j);
}

struct Legacy {
  Record r;
  std::vector<int32_t> idat = std::vector<int32_t>(20, 0);
  std::vector<double> val{0.0, 0.0};
  double dt = 1e-5;
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
  PointState start(double t = kT) const {
    PointState p(hot_forming_legacy_hist::kCount);
    p.hist[hot_forming_legacy_hist::kTemperature] = t;
    double shear = 0.0, bulk = 0.0;
    init_mat_hot_forming_legacy_point(r.data(), p.hist.data(), shear, bulk);
    return p;
  }
  void update(PointState& p, const double* deps) const {
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    mat_hot_forming_legacy_point(p.strain, deps, p.stress, p.hist.data(), r.data(), p.counter, dt,
                                 dt, hook(), NoDamage{});
  }
};

// Uniaxial stress at held plastic rates, t_avg = 0: below the critical
// strain the axial stress is sigma_wh, above it sigma_wh (1 - X) +
// sigma_ss X (1e-3 against the held rate); each return meets the flow
// stress of its own rate within 1e-6; the averaged rate is the return rate.
class LegacyRate : public ::testing::TestWithParam<double> {};

TEST_P(LegacyRate, UniaxialStressFollowsTheFlowStress) {
  namespace h = hot_forming_legacy_hist;
  const double rate = GetParam();
  const double step = 1e-4;
  Legacy lg{legacy_record()};
  lg.dt = step / rate;
  PointState p = lg.start();
  int below = 0, above = 0;
  for (int k = 0; k < 4000; ++k) {
    const double eps0 = p.hist[h::kPlasticStrain];
    uniaxial_stress_step(p, step, [&](PointState& q, const double* d) { lg.update(q, d); });
    const double eps1 = p.hist[h::kPlasticStrain];
    const double q = p.hist[h::kRate];
    if (q == 0.0) continue;
    ASSERT_EQ(p.hist[h::kAveragedRate], q);
    double x = 0.0;
    const double returned = flow(eps0, eps1, q, &x);
    ASSERT_NEAR(mises(p.stress), returned, 1.1e-6 * returned) << k;
    ASSERT_NEAR(p.hist[h::kRecrystallised], x, 1e-12) << k;
    if (eps1 < 0.01) continue;
    const double held = flow(eps0, eps1, rate);
    ASSERT_NEAR(p.stress[0], held, 1e-3 * held) << "eps " << eps1 << " rate " << q;
    (x == 0.0 ? below : above) += 1;
  }
  EXPECT_GT(below, 100);
  EXPECT_GT(above, 100);
  EXPECT_GT(p.hist[h::kRecrystallised], 0.3);
}

INSTANTIATE_TEST_SUITE_P(Rates, LegacyRate, ::testing::Values(0.1, 10.0));

// The averaged rate: with t_avg > 0 an elastic step keeps w times it, w =
// exp(-dt_mid / t_avg) over the mean of the last two steps.
TEST(LegacyAverage, ElasticStepDecaysTheAveragedRate) {
  namespace h = hot_forming_legacy_hist;
  Record r = legacy_record();
  r[hot_forming_legacy_slot::kAveragingTime] = 1e-4;
  const Legacy lg{r};
  PointState p = lg.start();
  p.hist[h::kAveragedRate] = 5.0;
  const double zero[6] = {};
  for (int i = 0; i < 6; ++i) p.strain[i] += zero[i];
  mat_hot_forming_legacy_point(p.strain, zero, p.stress, p.hist.data(), r.data(), p.counter, 2e-5,
                               4e-5, lg.hook(), NoDamage{});
  EXPECT_NEAR(p.hist[h::kAveragedRate], 5.0 * std::exp(-3e-5 / 1e-4), 1e-14);
  EXPECT_EQ(p.hist[h::kRate], 0.0);
}

// Creep at rest: with sigma_th = c_r1 Q/(RT) - c_r2 at or above sigma_eff
// no creep; below it the creep stress is sigma_eff - sigma_th and one step
// gives 64 s_c^2/(9 M^3 alpha^2 E^2) v_D e^(-U_0/RT) sinh(V_0 s_c/RT) dt
// (1e-12); a non-positive threshold creeps with sigma_eff.
TEST(LegacyCreep, ThresholdStress) {
  using namespace hot_forming_legacy_slot;
  const double g = kE / (2.0 * (1.0 + kNu));
  const double gamma = 1e-4, s = std::sqrt(3.0) * g * gamma;
  const double rt = kGas * kT;
  struct Case {
    double c_r1, c_r2;
  };
  for (const Case& c : {Case{0.0, -1.0}, Case{0.0, -2.0 * s}, Case{0.0, -1.01 * s},
                        Case{s * rt / kActivation, 0.5 * s}, Case{0.0, 0.5 * s}}) {
    Record r = legacy_record();
    r[kVD] = 1e13;
    r[kU0] = 2e5;
    r[kV0] = 1e-4;
    r[kCr1] = c.c_r1;
    r[kCr2] = c.c_r2;
    const Legacy lg{r};
    PointState p = lg.start();
    p.stress[3] = g * gamma;
    const double zero[6] = {};
    lg.update(p, zero);
    const double th = c.c_r1 * kActivation / rt - c.c_r2;
    const double s_c = th > 0.0 ? s - th : s;
    double d_c = 0.0;
    if (s_c > 0.0)
      d_c = 64.0 * s_c * s_c / (9.0 * 27.0 * 0.09 * kE * kE) * 1e13 * std::exp(-2e5 / rt) *
            std::sinh(1e-4 * s_c / rt) * lg.dt;
    EXPECT_NEAR(p.hist[hot_forming_legacy_hist::kPlasticStrain], d_c, 1e-12 * d_c + 1e-300)
        << th;
    EXPECT_NEAR(p.stress[3], g * gamma * (1.0 - 3.0 * g * d_c / s), 1e-12 * g * gamma) << th;
    if (th >= s) EXPECT_EQ(p.hist[hot_forming_legacy_hist::kPlasticStrain], 0.0);
  }
}

// Curves E(T), nu(T): the record start-up takes them at 293; G and K at the
// point's temperature along simple shear and hydrostatic compression.
TEST(LegacyElastic, ConstantsOfTheTemperatureCurves) {
  using namespace hot_forming_legacy_slot;
  Legacy lg{legacy_record()};
  lg.r[kYoungCurve] = 1;
  lg.r[kPoissonCurve] = 2;
  lg.val = {0.0, 2.1e11, 1500.0, 0.6e11, 0.0, 0.28, 1500.0, 0.38};
  lg.idat[1] = 1, lg.idat[2] = 2, lg.idat[11] = 3, lg.idat[12] = 4;
  init_mat_hot_forming_legacy_cmat_point(lg.r.data(), lg.hook());
  const double e293 = 2.1e11 - 1.5e11 * 293.0 / 1500.0, nu293 = 0.28 + 0.1 * 293.0 / 1500.0;
  EXPECT_NEAR(lg.r[mat_slot::kYoungsModulus], e293, 1e-12 * e293);
  EXPECT_NEAR(lg.r[mat_slot::kPoissonsRatio], nu293, 1e-14);
  EXPECT_NEAR(lg.r[mat_slot::kShearModulus], e293 / (2.0 * (1.0 + nu293)), 1e-12 * e293);
  const double e_t = 2.1e11 - 1.5e11 * kT / 1500.0, nu_t = 0.28 + 0.1 * kT / 1500.0;
  const double g_t = e_t / (2.0 * (1.0 + nu_t)), k_t = e_t / (3.0 * (1.0 - 2.0 * nu_t));
  PointState p = lg.start();
  const double d[6] = {-1e-3, -1e-3, -1e-3, 1e-5, 0, 0};
  lg.update(p, d);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.stress[i], -3e-3 * k_t, 1e-10 * 3e-3 * k_t);
  EXPECT_NEAR(p.stress[3], g_t * 1e-5, 1e-10 * g_t * 1e-5);
}

// Heating: T rises by beta sum(sigma_e d_eps_p)/(rho Cp) (1e-10); Cp = 0
// leaves T.
TEST(LegacyHeating, PlasticWorkHeatsThePoint) {
  for (double cp : {0.0, 600.0}) {
    Record r = legacy_record();
    r[mat_slot::kHeatCapacity] = cp;
    const Legacy lg{r};
    PointState p = lg.start();
    double work = 0.0;
    for (int k = 0; k < 200; ++k) {
      const double before = p.hist[hot_forming_legacy_hist::kPlasticStrain];
      uniaxial_stress_step(p, 1e-4, [&](PointState& q, const double* d) { lg.update(q, d); });
      work += mises(p.stress) * (p.hist[hot_forming_legacy_hist::kPlasticStrain] - before);
    }
    ASSERT_GT(work, 0.0);
    const double rise = cp == 0.0 ? 0.0 : 0.9 * work / (kRho * cp);
    EXPECT_NEAR(p.hist[hot_forming_legacy_hist::kTemperature] - kT, rise, 1e-10 * (kT + rise));
  }
}

// Start-up: slot 2 cleared, a temperature of 0 becomes T_ref, and with T_ref
// 0 too the point is reported.
TEST(LegacyStartup, TemperatureOfZero) {
  namespace h = hot_forming_legacy_hist;
  Record r = legacy_record();
  double shear = 0.0, bulk = 0.0;
  std::vector<double> hist(h::kCount, 0.0);
  hist[h::kCleared] = 3.0;
  EXPECT_TRUE(init_mat_hot_forming_legacy_point(r.data(), hist.data(), shear, bulk));
  EXPECT_EQ(hist[h::kCleared], 0.0);
  EXPECT_EQ(hist[h::kTemperature], kT);
  EXPECT_EQ(shear, r[mat_slot::kShearModulus]);
  EXPECT_EQ(bulk, r[mat_slot::kBulkModulus]);
  r[mat_slot::kReferenceTemperature] = 0.0;
  hist.assign(h::kCount, 0.0);
  EXPECT_FALSE(init_mat_hot_forming_legacy_point(r.data(), hist.data(), shear, bulk));
}

// Objectivity past yield with an averaged rate and heating.
TEST(LegacyObjectivity, RigidRotationAfterStretch) {
  Record r = legacy_record();
  r[mat_slot::kHeatCapacity] = 600.0;
  r[hot_forming_legacy_slot::kAveragingTime] = 3e-5;
  const Legacy lg{r};
  Driven d(lg.start());
  auto update = [&](PointState& p, const double* deps) {
    mat_hot_forming_legacy_point(p.strain, deps, p.stress, p.hist.data(), r.data(), p.counter,
                                 lg.dt, lg.dt, lg.hook(), NoDamage{});
  };
  const double stretch[9] = {1.01, 0.002, 0.0, 0.003, 0.998, 0.0, 0.0, 0.0, 0.999};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[hot_forming_legacy_hist::kPlasticStrain], 1e-3);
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
  // The rates are compared against the stretch rate (10 /s): the rotation's
  // round-off increments give rates of 1e-12 /s where the still point has 0.
  for (int i = 0; i < hot_forming_legacy_hist::kCount; ++i) {
    const bool rate = i == hot_forming_legacy_hist::kAveragedRate || i == hot_forming_legacy_hist::kRate;
    EXPECT_NEAR(d.point.hist[i], still.point.hist[i],
                1e-10 * (rate ? 10.0 : std::fabs(still.point.hist[i])))
        << i;
  }
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
