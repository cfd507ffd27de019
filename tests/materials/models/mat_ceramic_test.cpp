// MAT_CERAMIC at one point against closed forms: the pressure polynomial in
// mu = exp(-tr eps) - 1 and its tangent, the intact and failed strength lines
// with their caps, no pressure hardening in tension, the bulking limit, the
// spall strength handed to the damage step in a copy of the record, spall by
// the brittle-fracture model, the record defaults and objectivity.
#include "materials/models/mat_ceramic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "materials/material_test_support.h"
#include "materials/damage/damage_driver.h"
#include "numerics.h"

namespace {

constexpr double kG = 90e9;
constexpr double kBulk1 = 130e9, kBulk2 = 100e9, kBulk3 = 500e9;
constexpr double kDt = 1e-8;

struct CeramicCard {
  double a0 = 2.0e9, b0 = 1.0, af = 0.2e9, bf = 0.5, eps_fail = 0.1;
  double sig_spall = 0.3e9, t_spall = 0.0, alpha_spall = 0.0;
  double beta = 1.0, sig0_max = 1e20, sigf_max = 1e20, limit = 0.0;
  double failure_type = 1.0;
};

// The record as card processing and the start-up leave it.
Record ceramic_record(const CeramicCard& k) {
  using namespace ceramic_slot;
  Record r{};
  r[mat_slot::kDensity] = 3700.0;
  r[mat_slot::kShearModulus] = kG;
  r[mat_slot::kBulkModulus] = kBulk1;
  r[kA0] = k.a0, r[kB0] = k.b0, r[kAf] = k.af, r[kBf] = k.bf;
  r[kFailureStrain] = k.eps_fail, r[kSpallStrength] = k.sig_spall;
  r[12] = k.t_spall, r[13] = k.alpha_spall;
  r[kK1] = kBulk1, r[kK2] = kBulk2, r[kK3] = kBulk3;
  r[kBeta] = k.beta, r[18] = 1e20, r[kIntactCap] = k.sig0_max, r[kFailedCap] = k.sigf_max;
  r[kBulkingLimit] = k.limit, r[kFailureType] = k.failure_type;
  r[mat_slot::kDamageModel] = 8, r[mat_slot::kFailureMode] = k.failure_type;
  r[81] = k.a0, r[82] = r[18], r[83] = k.t_spall, r[84] = k.alpha_spall;
  init_mat_ceramic_cmat_(r.data());
  return r;
}

// The damage step of the damage driver, host-and-device.
struct DriverDamage {
  double dt;
  KESTROM_HD void operator()(const double* cmat, double& damage, double& second,
                             DamageInput& in) const {
    using namespace mat_slot;
    static constexpr double kNoDirections[9] = {};
    damage_1_(material_detail::rounded(cmat[kDamageModel]),
              material_detail::rounded(cmat[kFailureMode]), cmat + kDamageFieldFirst,
              cmat + kDamageParameterFirst, damage, second, in.deviator, in.effective_stress,
              in.pressure, in.strain, in.plastic_strain, in.plastic_increment, in.rate,
              in.temperature, in.volumetric_strain, kNoDirections, 0, 0.0, dt, nullptr);
  }
};

// A damage step that records the spall strength it was handed.
struct Recording {
  std::vector<double>* seen;
  void operator()(const double* cmat, double&, double&, DamageInput&) const {
    seen->push_back(cmat[mat_slot::kDamageParameterFirst]);
  }
};

struct Point {
  PointState p{ceramic_hist::kCount};
  double bulk = 0.0;
};

template <class Damage>
void update(const Record& r, Point& q, const double* deps, Damage&& damage) {
  for (int i = 0; i < 6; ++i) q.p.strain[i] += deps[i];
  q.bulk = 0.0;
  mat_ceramic_point(q.p.strain, deps, q.p.stress, q.p.hist.data(), r.data(), q.bulk, damage);
}
void update(const Record& r, Point& q, const double* deps) {
  update(r, q, deps, NoDamage{});
}

double pressure_of(const double* s) {
  return -(s[0] + s[1] + s[2]) / 3.0;
}
double effective(const double* stress) {
  const double m = (stress[0] + stress[1] + stress[2]) / 3.0;
  const double s[6] = {stress[0] - m, stress[1] - m, stress[2] - m,
                       stress[3],     stress[4],     stress[5]};
  return eff_mises_(s);
}
double polynomial(double mu) {
  return mu > 0.0 ? kBulk1 * mu + kBulk2 * mu * mu + kBulk3 * mu * mu * mu : kBulk1 * mu;
}

TEST(Ceramic, RecordDefaults) {
  struct Case {
    double beta, eps_fail, limit, beta_out, limit_out;
  };
  for (const Case& c : {Case{0.0, 0.05, 0.0, 1.0, 0.1}, Case{0.0, 0.3, 0.0, 1.0, 0.3},
                        Case{0.5, 0.3, 0.02, 0.5, 0.02}}) {
    Record r{};
    r[ceramic_slot::kBeta] = c.beta;
    r[ceramic_slot::kFailureStrain] = c.eps_fail;
    r[ceramic_slot::kBulkingLimit] = c.limit;
    init_mat_ceramic_cmat_(r.data());
    EXPECT_EQ(r[ceramic_slot::kBeta], c.beta_out);
    EXPECT_EQ(r[ceramic_slot::kBulkingLimit], c.limit_out);
  }
}

// Hydrostatic paths: the polynomial in compression, K1 mu in tension, the
// bulk accumulator at the tangent times e^mu, no deviator.
TEST(Ceramic, HydrostaticPressurePolynomial) {
  const Record r = ceramic_record({});
  for (double d : {-2e-3, 1e-5}) {
    Point q;
    for (int k = 0; k < 40; ++k) {
      const double deps[6] = {d, d, d, 0, 0, 0};
      update(r, q, deps);
      const double mu = std::exp(-(q.p.strain[0] + q.p.strain[1] + q.p.strain[2])) - 1.0;
      const double p = polynomial(mu);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(-q.p.stress[i], p, 1e-12 * std::fabs(p));
      const double tangent =
          mu > 0.0 ? (kBulk1 + 2.0 * kBulk2 * mu + 3.0 * kBulk3 * mu * mu) * std::exp(mu) : kBulk1;
      EXPECT_NEAR(q.bulk, tangent, 1e-12 * tangent);
      EXPECT_EQ(q.p.hist[ceramic_hist::kPlasticStrain], 0.0);
    }
  }
}

// A point squeezed to the volumetric strain `ev` and then sheared by
// `gamma` in `steps` cycles.
Point squeeze_and_shear(const Record& r, double ev, double gamma, int steps) {
  Point q;
  const double squeeze[6] = {ev / 3.0, ev / 3.0, ev / 3.0, 0, 0, 0};
  update(r, q, squeeze);
  const double shear[6] = {0, 0, 0, gamma / steps, 0, 0};
  for (int k = 0; k < steps; ++k) update(r, q, shear);
  return q;
}

// Without bulking (beta 0) and far from eps_fail the returned point lies on
// the intact line A0 + B0 p, in tension on A0 (no pressure hardening), and
// on sig0_max where the cap is lower; fully damaged points lie on the failed
// line Af + Bf p, capped by sigf_max, and carry no tension.
TEST(Ceramic, StrengthLinesAndCaps) {
  struct Case {
    double ev, eps_fail, sig0_max, sigf_max;
    bool failed;
  };
  for (const Case& c : {Case{-0.02, 10.0, 1e20, 1e20, false}, Case{-0.05, 10.0, 1e20, 1e20, false},
                        Case{5e-4, 10.0, 1e20, 1e20, false}, Case{-0.05, 10.0, 3.0e9, 1e20, false},
                        Case{-0.02, 0.01, 1e20, 1e20, true}, Case{-0.05, 0.01, 1e20, 1.0e9, true},
                        Case{5e-4, 0.01, 1e20, 1e20, true}}) {
    CeramicCard k;
    k.eps_fail = c.eps_fail;
    k.sig0_max = c.sig0_max;
    k.sigf_max = c.sigf_max;
    Record r = ceramic_record(k);
    r[ceramic_slot::kBeta] = 0.0;
    const Point q = squeeze_and_shear(r, c.ev, 0.2, 400);
    ASSERT_GT(q.p.hist[ceramic_hist::kPlasticStrain], 0.0);
    const double p = pressure_of(q.p.stress);
    const double d = q.p.hist[ceramic_hist::kDamage];
    EXPECT_EQ(q.p.hist[ceramic_hist::kBulkingStrain], 0.0);
    double expected;
    if (c.failed) {
      ASSERT_EQ(d, 1.0);
      EXPECT_GE(p, 0.0);
      expected = std::min(k.af + (p > 0.0 ? k.bf * p : 0.0), c.sigf_max);
      if (c.ev > 0.0) EXPECT_EQ(p, 0.0);
    } else {
      ASSERT_LT(d, 0.05);
      const double slope = p < 0.0 ? 0.0 : k.b0 * (1.0 - d) + k.bf * d;
      expected = std::min(k.a0 * (1.0 - d) + k.af * d + slope * p,
                          c.sig0_max * (1.0 - d) + c.sigf_max * d);
      if (c.ev > 0.0) EXPECT_LT(p, 0.0);
    }
    EXPECT_NEAR(effective(q.p.stress), expected, 1e-3 * expected)
        << c.ev << " " << c.eps_fail << " " << c.sig0_max;
    EXPECT_NEAR(q.p.hist[ceramic_hist::kDamageLevel], std::max(d, q.p.hist[ceramic_hist::kSpall]),
                0.0);
  }
}

// Bulking under compression and shear: beta_v grows with dbeta = S b W / K1
// and adds K1 beta_v to the pressure, and stops once it reaches the limit.
TEST(Ceramic, BulkingStopsAtTheLimit) {
  CeramicCard k;
  k.eps_fail = 1.0;
  k.limit = 2e-3;
  const Record r = ceramic_record(k);
  Point q;
  const double squeeze[6] = {-0.01, -0.01, -0.01, 0, 0, 0};
  update(r, q, squeeze);
  const double shear[6] = {0, 0, 0, 5e-4, 0, 0};
  double last = 0.0, largest_step = 0.0;
  bool reached = false;
  for (int s = 0; s < 4000; ++s) {
    update(r, q, shear);
    const double bv = q.p.hist[ceramic_hist::kBulkingStrain];
    if (reached) EXPECT_EQ(bv, last);
    largest_step = std::max(largest_step, bv - last);
    reached = reached || bv >= k.limit;
    last = bv;
  }
  ASSERT_TRUE(reached);
  EXPECT_LE(last, k.limit + largest_step);
  const double mu = std::exp(0.03) - 1.0;
  EXPECT_NEAR(pressure_of(q.p.stress), polynomial(mu) + kBulk1 * last, 1e-9 * polynomial(mu));
}

// The damage step sees the spall strength (1 - D) sig_spall of the step's
// plastic damage in its copy of the record; the record is unchanged. Once D
// is 1 the damage step is not called and the spall damage keeps its value.
TEST(Ceramic, SpallStrengthInACopyOfTheRecord) {
  CeramicCard k;
  k.eps_fail = 0.002;
  const Record r = ceramic_record(k);
  const Record before = r;
  std::vector<double> seen;
  Point q;
  q.p.hist[ceramic_hist::kSpall] = 0.25;
  const double squeeze[6] = {-0.01, -0.01, -0.01, 0, 0, 0};
  update(r, q, squeeze, Recording{&seen});
  const double shear[6] = {0, 0, 0, 2e-3, 0, 0};
  int calls_after_failure = 0;
  for (int s = 0; s < 200; ++s) {
    const size_t n = seen.size();
    update(r, q, shear, Recording{&seen});
    const double d = q.p.hist[ceramic_hist::kDamage];
    if (d < 1.0) {
      ASSERT_EQ(seen.size(), n + 1);
      EXPECT_DOUBLE_EQ(seen.back(), (1.0 - d) * k.sig_spall);
    } else {
      calls_after_failure += static_cast<int>(seen.size() - n);
    }
  }
  EXPECT_EQ(q.p.hist[ceramic_hist::kDamage], 1.0);
  EXPECT_EQ(calls_after_failure, 0);
  EXPECT_EQ(q.p.hist[ceramic_hist::kSpall], 0.25);
  EXPECT_EQ(q.p.hist[ceramic_hist::kDamageLevel], 1.0);
  for (int i = 0; i < mat_slot::kRecordWidth; ++i) EXPECT_EQ(r[i], before[i]) << i;
}

// Spall by the brittle-fracture model with t_spall = 0: the spall damage is
// the largest principal stress over the spall strength of the undamaged
// point, capped at 1.
TEST(Ceramic, SpallDamageInTension) {
  CeramicCard k;
  const Record r = ceramic_record(k);
  Point q;
  for (int s = 0; s < 30; ++s) {
    const double pull[6] = {1e-4, 0, 0, 0, 0, 0};
    update(r, q, pull, DriverDamage{kDt});
    const double s1 = q.p.stress[0];  // the largest principal stress
    const double expected = std::min(std::max(s1 / k.sig_spall, 0.0), 1.0);
    EXPECT_NEAR(q.p.hist[ceramic_hist::kSpall], expected, 1e-12) << s;
    EXPECT_EQ(q.p.hist[ceramic_hist::kDamageLevel], q.p.hist[ceramic_hist::kSpall]);
  }
  EXPECT_EQ(q.p.hist[ceramic_hist::kSpall], 1.0);
}

// Where the failed line lies above the intact one (B0 < Bf at high
// pressure) the return never takes plastic strain back: eps_p only grows.
TEST(Ceramic, CrossingLinesNeverTakePlasticStrainBack) {
  CeramicCard k;
  k.a0 = 0.5e9, k.b0 = 0.2, k.af = 0.2e9, k.bf = 0.5, k.eps_fail = 0.5;
  const Record r = ceramic_record(k);
  Point q;
  const double squeeze[6] = {-0.02, -0.02, -0.02, 0, 0, 0};
  update(r, q, squeeze);
  double last = 0.0;
  for (int s = 0; s < 300; ++s) {
    const double deps[6] = {0, 0, 0, s < 100 ? 5e-4 : 0.0, 0, 0};
    update(r, q, deps);
    EXPECT_GE(q.p.hist[ceramic_hist::kPlasticStrain], last) << s;
    last = q.p.hist[ceramic_hist::kPlasticStrain];
  }
  EXPECT_GT(last, 0.0);
}

// Objectivity past yield with bulking: a rigid rotation of 90 degrees in 200
// cycles gives the co-rotated stress and history of 200 cycles at rest.
TEST(Ceramic, RigidRotationAfterStretch) {
  CeramicCard k;
  k.eps_fail = 0.5;
  k.a0 = 0.5e9, k.b0 = 0.2, k.af = 0.1e9, k.bf = 0.1;
  const Record r = ceramic_record(k);
  Driven d(PointState{ceramic_hist::kCount});
  auto step = [&](PointState& p, const double* deps) {
    double bulk = 0.0;
    mat_ceramic_point(p.strain, deps, p.stress, p.hist.data(), r.data(), bulk, DriverDamage{kDt});
  };
  const double stretch[9] = {0.97, 0.02, 0.0, 0.025, 0.99, 0.0, 0.0, 0.0, 0.985};
  for (int s = 1; s <= 100; ++s) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + s * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, step);
  }
  ASSERT_GT(d.point.hist[ceramic_hist::kPlasticStrain], 1e-4);
  ASSERT_GT(d.point.hist[ceramic_hist::kBulkingStrain], 0.0);
  // The bulking return leaves the point a little above its strength, so it
  // keeps flowing at rest: the rotated point is compared with the same 200
  // cycles held without rotation.
  Driven still = d;
  for (int s = 0; s < 200; ++s) drive(still, stretch, step);
  const PointState held = still.point;
  rotate_rigidly(d, stretch, step);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(held.stress[i]));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < ceramic_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * std::fabs(held.hist[i])) << i;
}

}  // namespace
