// MAT_MHJC at one point against closed forms: the Willam-Warnke ratio on
// the two meridians, the strength under pure shear at zero pressure and at
// first yield in uniaxial compression and tension, the tension limit with
// growing volumetric damage, the combined damage, the tolerance of every
// return, a return whose strength base turns negative, and objectivity
// under a rigid rotation.
#include "materials/models/mat_mhjc_concrete.h"

#include <gtest/gtest.h>

#include <cmath>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kDt = 1.0;
constexpr double kShear = 12e9;

struct Card {
  double b = 2.5, n = 0.8, c = 0.0, smax = 10.0, fc = 40e6, ft = 4e6, edot0 = 1.0, e0 = 0.6;
  double alpha = 0.04, beta = 1.0, epsf_min = 0.01, pc = 16e6, mu_c = 0.001, pl = 800e6;
  double mu_l = 0.1, k1 = 85e9, k2 = -171e9, k3 = 208e9;
};

Record mhjc_record(const Card& k) {
  using namespace mhjc_slot;
  Record r{};
  r[mat_slot::kDensity] = 2400.0;
  r[mat_slot::kShearModulus] = kShear;
  r[kB] = k.b, r[kN] = k.n, r[kC] = k.c, r[kSmax] = k.smax, r[kFc] = k.fc, r[kFt] = k.ft;
  r[kEdot0] = k.edot0, r[kE0] = k.e0, r[kAlpha] = k.alpha, r[kBeta] = k.beta;
  r[kEpsfMin] = k.epsf_min, r[kPc] = k.pc, r[kMuC] = k.mu_c, r[kPl] = k.pl, r[kMuL] = k.mu_l;
  r[kK1] = k.k1, r[kK2] = k.k2, r[kK3] = k.k3;
  r[kCompactionSlope] = (k.pl - k.pc) / (k.mu_l - k.mu_c);
  return r;
}

void update(const Record& r, PointState& p, const double* deps, double dt = kDt) {
  for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
  double bulk = 0.0;
  mat_mhjc_concrete_point(p.strain, deps, p.stress, p.hist.data(), r.data(), bulk, dt);
}

double pressure_of(const double* s) {
  return -(s[0] + s[1] + s[2]) / 3.0;
}
double effective_of(const double* s) {
  const double m = (s[0] + s[1] + s[2]) / 3.0;
  const double d[6] = {s[0] - m, s[1] - m, s[2] - m, s[3], s[4], s[5]};
  return eff_mises_(d);
}

TEST(MhjcConcrete, MeridianRatio) {
  for (const double e : {0.5, 0.6, 0.8, 1.0}) {
    EXPECT_NEAR(mhjc_detail::willam_warnke(e, 1.0, 1.0), e, 1e-12) << e;
    EXPECT_NEAR(mhjc_detail::willam_warnke(e, 0.5000000000000001, 0.2500000000000001), 1.0, 1e-12)
        << e;
  }
}

// Pure shear at zero pressure with no damage (a huge fracture strain): the
// return ends on B f_c r_L(30 degrees) T*^N, the meridian ratio at zero
// pressure being e0.
TEST(MhjcConcrete, PureShearAtZeroPressure) {
  Card k;
  k.epsf_min = 1e12;
  const Record r = mhjc_record(k);
  const double c = std::cos(M_PI / 6.0);
  const double r_l = mhjc_detail::willam_warnke(k.e0, c, c * c);
  const double expected = k.b * k.fc * r_l * std::pow(k.ft / k.fc, k.n);
  PointState p(mhjc_hist::kCount);
  const double d[6] = {0, 0, 0, 1e-3, 0, 0};
  update(r, p, d);
  ASSERT_GT(p.hist[mhjc_hist::kPlasticStrain], 0.0);
  EXPECT_EQ(pressure_of(p.stress), 0.0);
  EXPECT_NEAR(effective_of(p.stress), expected, 2e-5 * expected);
}

// First yield under uniaxial stress on B f_c r_L (P* + T*)^N: r_L = 1 in
// compression, e (the ratio of the point's pressure) in tension.
TEST(MhjcConcrete, UniaxialFirstYield) {
  Card k;
  k.epsf_min = 1e12;
  k.pc = 100e6, k.mu_c = 0.005;  // no crushing before yield
  const Record r = mhjc_record(k);
  for (const double step : {-2e-6, 2e-7}) {
    PointState p(mhjc_hist::kCount);
    int k_step = 0;
    for (; k_step < 3000; ++k_step) {
      uniaxial_stress_step(p, step, [&](PointState& q, const double* d) { update(r, q, d); });
      if (p.hist[mhjc_hist::kPlasticStrain] > 0.0) break;
    }
    ASSERT_LT(k_step, 3000);
    const double ps = pressure_of(p.stress) / k.fc;
    const double e = k.e0 + (1.0 - k.e0) * std::fmin(std::fmax(ps / 10.0, 0.0), 1.0);
    const double r_l = step < 0.0 ? 1.0 : e;
    const double expected = k.b * k.fc * r_l * std::pow(ps + k.ft / k.fc, k.n);
    EXPECT_NEAR(effective_of(p.stress), expected, 1e-4 * expected) << step;
  }
}

// Below the tension limit the pressure is held at -(1 - D) f_t of the old
// damage while the volumetric damage grows with the tensile volumetric
// strain.
TEST(MhjcConcrete, TensionLimitAndVolumetricDamage) {
  const Card k;
  const Record r = mhjc_record(k);
  PointState p(mhjc_hist::kCount);
  p.hist[mhjc_hist::kDeviatoricDamage] = 0.19;  // D = 1 - sqrt(0.81) = 0.1
  const double d[6] = {1e-3, 1e-3, 1e-3, 0, 0, 0};
  update(r, p, d);
  EXPECT_NEAR(pressure_of(p.stress), -0.9 * k.ft, 1e-9 * k.ft);
  const double k_e = k.pc / k.mu_c;
  const double mu = 1.0 - std::exp(3e-3);
  const double d_mu_p = (-0.9 * k.ft - k_e * mu) / k_e;
  EXPECT_NEAR(p.hist[mhjc_hist::kVolumetricDamage], d_mu_p / k.mu_l, 1e-12);
  EXPECT_NEAR(p.hist[mhjc_hist::kDamage],
              1.0 - std::sqrt(0.81 * (1.0 - p.hist[mhjc_hist::kVolumetricDamage])), 1e-15);
}

TEST(MhjcConcrete, CombinedDamageReachesOneOnlyWithAPartAtOne) {
  struct Case {
    double d_s, d_v;
    bool full;
  };
  const Case cases[] = {{0.99, 0.99, false}, {1.0, 0.3, true}, {0.2, 1.0, true},
                        {0.999999, 0.0, false}, {1.5, 0.0, true}};
  for (const Case& c : cases) {
    const double d = mhjc_detail::combined(c.d_s, c.d_v);
    EXPECT_EQ(d == 1.0, c.full) << c.d_s << " " << c.d_v;
    EXPECT_LE(d, 1.0);
  }
}

// Every plastic return ends within 1e-5 of the strength of the returned
// state, relative to the trial stress.
TEST(MhjcConcrete, ReturnsMeetTheirTolerance) {
  const Card k;
  const Record r = mhjc_record(k);
  const double paths[][6] = {{-2e-4, 1e-4, 1e-4, 5e-5, 0, 0},
                             {-6e-4, -6e-4, -6e-4, 2e-4, 1e-4, 0},
                             {2e-5, -1e-5, -1e-5, 3e-5, 0, 1e-5}};
  int returns = 0;
  for (const auto& d : paths) {
    PointState p(mhjc_hist::kCount);
    for (int cycle = 0; cycle < 60; ++cycle) {
      const PointState before = p;
      update(r, p, d);
      if (p.hist[mhjc_hist::kPlasticStrain] == before.hist[mhjc_hist::kPlasticStrain]) continue;
      // Trial deviator of the step.
      const double m0 = -pressure_of(before.stress), dv = (d[0] + d[1] + d[2]) / 3.0;
      double trial[6];
      for (int i = 0; i < 6; ++i)
        trial[i] = before.stress[i] - (i < 3 ? m0 : 0.0) +
                   2.0 * kShear * (i < 3 ? d[i] - dv : 0.5 * d[i]);
      // Strength of the returned state.
      const double ps = pressure_of(p.stress) / k.fc;
      double s[6];
      const double m = -pressure_of(p.stress);
      for (int i = 0; i < 6; ++i) s[i] = p.stress[i] - (i < 3 ? m : 0.0);
      const double se = eff_mises_(s);
      const double x = 13.5 * det_symm_(s) / (se * se * se);
      const double c = x >= 1.0 ? 1.0 : x <= -1.0 ? 0.5 : std::cos(std::acos(x) / 3.0);
      const double e = k.e0 + (1.0 - k.e0) * std::fmin(std::fmax(ps / 10.0, 0.0), 1.0);
      const double r_l = mhjc_detail::willam_warnke(e, c, c * c);
      const double base = (1.0 - p.hist[mhjc_hist::kDamage]) * k.ft / k.fc + ps;
      const double strength =
          std::fmin(k.b * k.fc * r_l * std::pow(std::fmax(base, 0.0), k.n), k.smax * k.fc);
      EXPECT_NEAR(se, strength, 1e-5 * eff_mises_(trial) * (1.0 + 1e-9)) << cycle;
      ++returns;
    }
  }
  EXPECT_GT(returns, 20);
}

// A return whose damaged strength base (1 - D') T* + P* turns negative (a
// point at the tension limit) has no strength there instead of a NaN.
TEST(MhjcConcrete, NegativeStrengthBaseIsFinite) {
  const Record r = mhjc_record(Card{});
  PointState p(mhjc_hist::kCount);
  const double d[6] = {2e-3, 1e-3, 1e-3, 4e-3, 0, 0};
  for (int s = 0; s < 3; ++s) update(r, p, d);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(std::isfinite(p.stress[i])) << i;
  for (double h : p.hist) EXPECT_TRUE(std::isfinite(h));
  EXPECT_GT(p.hist[mhjc_hist::kDeviatoricDamage], 0.0);
}

// A point on its surface keeps returning at rest (each return stops up to
// 1e-5 above the strength), so the rotated point is compared with a twin
// held at rest for the same cycles.
TEST(MhjcConcrete, RigidRotationLeavesTheStateUnchanged) {
  const Record r = mhjc_record(Card{});
  Driven d(PointState(mhjc_hist::kCount));
  auto step = [&](PointState& p, const double* deps) { update(r, p, deps); };
  const double stretch[9] = {0.994, 0.0004, 0.0, 0.0004, 1.001, 0.0, 0.0, 0.0, 1.001};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, step);
  }
  ASSERT_GT(d.point.hist[mhjc_hist::kPlasticStrain], 1e-5);
  Driven twin = d;
  for (int k = 0; k < 200; ++k) drive(twin, stretch, step);
  const PointState& held = twin.point;
  rotate_rigidly(d, stretch, step);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::fmax(scale, std::fabs(held.stress[i]));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < mhjc_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * std::fabs(held.hist[i])) << i;
}

}  // namespace
