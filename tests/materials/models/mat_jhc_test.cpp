// MAT_JH_CERAMIC at one point against closed forms: the pressure polynomial
// in mu = V0/V - 1 and its tangent, first yield under uniaxial strain at the
// intact strength of the point's pressure (sigma_HEL at p_HEL), the
// equivalent-stress filter, the fractured strength, failure and erosion,
// bulking, the record defaults and objectivity under a rigid rotation.
#include "materials/models/mat_jhc.h"

#include <gtest/gtest.h>

#include <cmath>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kG = 90e9;
constexpr double kBulk1 = 130e9, kBulk2 = 100e9, kBulk3 = 500e9;
constexpr double kDt = 1e-8;

struct JhCard {
  double a = 0.93, b = 0.31, c = 0.0, m = 0.6, n = 0.6, t = 0.2e9;
  double p_hel = 2.8e9, s_hel = 6.0e9;
  double beta = 1.0, d1 = 0.005, d2 = 1.0, erode = 0.0, y = 0.0;
};

Record jh_record(const JhCard& k) {
  using namespace jhc_slot;
  Record r{};
  r[mat_slot::kDensity] = 3800.0;
  r[mat_slot::kShearModulus] = kG;
  r[mat_slot::kBulkModulus] = kBulk1;
  r[kA] = k.a, r[kB] = k.b, r[kC] = k.c, r[kM] = k.m, r[kN] = k.n;
  r[kReferenceRate] = 1.0, r[kTensilePressure] = k.t;
  r[kHelPressure] = k.p_hel, r[kHelStrength] = k.s_hel;
  r[kHel] = k.p_hel + k.s_hel / 1.5;
  r[kBeta] = k.beta, r[kD1] = k.d1, r[kD2] = k.d2;
  r[kK1] = kBulk1, r[kK2] = kBulk2, r[kK3] = kBulk3;
  r[kErode] = k.erode, r[kFilterRate] = k.y;
  return r;
}

struct Point {
  PointState p{jhc_hist::kCount};
  double volume = 1.0;
  double bulk = 0.0;
  int32_t fail = 0;
  Point() { init_mat_jhc_point(p.hist.data()); }
};

void update(const Record& r, Point& q, const double* deps, double dt = kDt) {
  for (int i = 0; i < 6; ++i) q.p.strain[i] += deps[i];
  q.volume *= std::exp(deps[0] + deps[1] + deps[2]);
  q.bulk = 0.0;
  mat_jhc_point(deps, q.p.stress, q.fail, q.p.hist.data(), r.data(), q.volume, 1.0, q.bulk, dt);
}

double pressure_of(const double* s) {
  return -(s[0] + s[1] + s[2]) / 3.0;
}

// von Mises stress of a full stress tensor.
double effective(const double* stress) {
  const double m = (stress[0] + stress[1] + stress[2]) / 3.0;
  const double s[6] = {stress[0] - m, stress[1] - m, stress[2] - m,
                       stress[3],     stress[4],     stress[5]};
  return eff_mises_(s);
}

double polynomial(double mu) {
  return mu > 0.0 ? kBulk1 * mu + kBulk2 * mu * mu + kBulk3 * mu * mu * mu : kBulk1 * mu;
}

TEST(JhCeramic, RecordDefaultsAndStartValue) {
  Record r{};
  init_mat_jhc_cmat_(r.data());
  EXPECT_EQ(r[jhc_slot::kReferenceRate], 1.0);
  EXPECT_EQ(r[jhc_slot::kD1], 1e-10);
  r[jhc_slot::kReferenceRate] = 1e-3, r[jhc_slot::kD1] = 0.01;
  init_mat_jhc_cmat_(r.data());
  EXPECT_EQ(r[jhc_slot::kReferenceRate], 1e-3);
  EXPECT_EQ(r[jhc_slot::kD1], 0.01);
  Point q;
  EXPECT_EQ(q.p.hist[jhc_hist::kVolumeRatio], 1.0);
}

// Hydrostatic paths: p = K1 mu + K2 mu^2 + K3 mu^3 in compression, K1 mu in
// tension (above -T), no deviator, the bulk accumulator at the tangent times e^mu and
// history 5 = V0/V.
TEST(JhCeramic, HydrostaticPressurePolynomial) {
  const Record r = jh_record({});
  for (double sign : {-1.0, 1.0}) {
    Point q;
    for (int k = 0; k < 40; ++k) {
      const double d = sign > 0.0 ? 1e-5 : -1e-3;
      const double deps[6] = {d, d, d, 0, 0, 0};
      update(r, q, deps);
      const double mu = 1.0 / q.volume - 1.0;
      const double p = polynomial(mu);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(-q.p.stress[i], p, 1e-12 * std::fabs(p)) << k;
      for (int i = 3; i < 6; ++i) EXPECT_EQ(q.p.stress[i], 0.0);
      const double tangent =
          mu > 0.0 ? (kBulk1 + 2.0 * kBulk2 * mu + 3.0 * kBulk3 * mu * mu) * std::exp(mu) : kBulk1;
      EXPECT_NEAR(q.bulk, tangent, 1e-12 * tangent);
      EXPECT_NEAR(q.p.hist[jhc_hist::kVolumeRatio], 1.0 / q.volume, 1e-14);
      EXPECT_EQ(q.p.hist[jhc_hist::kPlasticStrain], 0.0);
    }
  }
}

// Intact strength A sigma_HEL (T* + P*)^n at the pressure of compression mu.
double intact(const JhCard& k, double mu) {
  return k.a * k.s_hel * std::pow(k.t / k.p_hel + polynomial(mu) / k.p_hel, k.n);
}

// Uniaxial strain: the deviator is 2G |ln(V/V0)|, so first yield comes at the
// compression mu* where 2G ln(1 + mu*) meets the intact strength; the first
// plastic step brackets mu*. With A (1 + T*)^n = 1 and sigma_HEL = 2G ln(1 +
// mu_H), p_HEL = p(mu_H), the point reaches sigma_HEL at p_HEL elastically.
TEST(JhCeramic, UniaxialStrainFirstYieldAtIntactStrength) {
  struct Case {
    double a, n, t;
    bool at_hel;
  };
  const double mu_h = 0.03;
  for (const Case& c :
       {Case{0.93, 0.6, 0.2e9, false}, Case{1.2, 0.4, 0.0, false}, Case{0.0, 0.6, 0.3e9, true}}) {
    JhCard k;
    k.n = c.n, k.t = c.t;
    if (c.at_hel) {
      k.p_hel = polynomial(mu_h);
      k.s_hel = 2.0 * kG * std::log(1.0 + mu_h);
      k.a = 1.0 / std::pow(1.0 + k.t / k.p_hel, k.n);
    } else {
      k.a = c.a;
    }
    const Record r = jh_record(k);
    // mu* by bisection.
    double lo = 0.0, hi = 0.5;
    for (int i = 0; i < 200; ++i) {
      const double mid = 0.5 * (lo + hi);
      (2.0 * kG * std::log(1.0 + mid) > intact(k, mid) ? hi : lo) = mid;
    }
    const double mu_star = lo;
    if (c.at_hel) EXPECT_NEAR(mu_star, mu_h, 1e-9);
    Point q;
    const int steps = 4000;
    const double d = -std::log(1.0 + 2.0 * mu_star) / steps;
    double mu_before = 0.0, mu_yield = -1.0;
    for (int s = 0; s < steps && mu_yield < 0.0; ++s) {
      const double deps[6] = {d, 0, 0, 0, 0, 0};
      const double before = 1.0 / q.volume - 1.0;
      update(r, q, deps);
      if (q.p.hist[jhc_hist::kPlasticStrain] > 0.0) {
        mu_before = before;
        mu_yield = 1.0 / q.volume - 1.0;
      } else {
        // Elastic: the equivalent stress 2G |ln(V/V0)|.
        const double se = effective(q.p.stress);
        EXPECT_NEAR(se, 2.0 * kG * std::log(q.volume) * -1.0, 1e-9 * se + 1.0);
      }
    }
    ASSERT_GT(mu_yield, 0.0);
    EXPECT_LE(mu_before, mu_star * (1.0 + 1e-9));
    EXPECT_GE(mu_yield, mu_star * (1.0 - 1e-9));
    if (c.at_hel) {
      // Just short of mu_H the point is elastic with sigma_e and p at
      // sigma_HEL and p_HEL (1e-6).
      Point e;
      const int n_el = 1000;
      for (int s = 0; s < n_el; ++s) {
        const double deps[6] = {-std::log(1.0 + mu_h * (1.0 - 1e-8)) / n_el, 0, 0, 0, 0, 0};
        update(r, e, deps);
      }
      EXPECT_EQ(e.p.hist[jhc_hist::kPlasticStrain], 0.0);
      EXPECT_NEAR(effective(e.p.stress), k.s_hel, 1e-6 * k.s_hel);
      EXPECT_NEAR(pressure_of(e.p.stress), k.p_hel, 1e-6 * k.p_hel);
    }
  }
}

// Pure shear at zero compression with the filter Y: the trial stress above
// the strength is held while the filtered stress follows
// sigma_e (1 - e^(-Y t)) (history 3), and the point yields once it passes the
// strength. Without the filter it yields at once.
TEST(JhCeramic, FilterDelaysYield) {
  for (double y : {0.0, 2e5}) {
    JhCard k;
    k.y = y;
    const Record r = jh_record(k);
    Point q;
    const double strength = intact(k, 0.0);
    const double gamma = 1.5 * strength / kG;  // sigma_e = sqrt(3) G gamma
    const double load[6] = {0, 0, 0, gamma, 0, 0};
    update(r, q, load);
    const double se = std::sqrt(3.0) * kG * gamma;
    if (y == 0.0) {
      EXPECT_GT(q.p.hist[jhc_hist::kPlasticStrain], 0.0);
      continue;
    }
    const double zero[6] = {};
    int yielded = 0;
    for (int s = 1; s <= 400 && yielded == 0; ++s) {
      const double expected = se * (1.0 - std::exp(-y * kDt * s));
      if (q.p.hist[jhc_hist::kPlasticStrain] > 0.0) {
        yielded = s;
        break;
      }
      EXPECT_NEAR(q.p.hist[jhc_hist::kFilteredStress], expected, 1e-12 * se) << s;
      EXPECT_NEAR(effective(q.p.stress), se, 1e-9 * se);
      update(r, q, zero);
    }
    // sigma_bar passes the strength at t = -ln(1 - strength/se) / Y.
    const double t_pass = -std::log(1.0 - strength / se) / y;
    ASSERT_GT(yielded, 0);
    EXPECT_NEAR(yielded * kDt, t_pass, 1.5 * kDt);
  }
}

// Shear at zero pressure to failure: damage grows by deps_p / eps_f with
// eps_f = D1 T*^D2; with "erode" 1 the failed point sets its state word,
// with "erode" 0 it stays and carries no tension; with "erode" 2 the
// fractured strength is the intact one, so the strength never drops and a
// failed point keeps its tension.
TEST(JhCeramic, FailureAndErodeSwitch) {
  for (double erode : {0.0, 1.0, 2.0}) {
    JhCard k;
    k.erode = erode;
    k.d1 = 1e-4;
    const Record r = jh_record(k);
    Point q;
    const double strength = intact(k, 0.0);
    const double eps_f = k.d1 * (k.t / k.p_hel);
    double last_se = 0.0;
    int s = 0;
    for (; s < 20000 && q.p.hist[jhc_hist::kDamage] < 1.0; ++s) {
      const double deps[6] = {0, 0, 0, 2e-5, 0, 0};
      update(r, q, deps);
      last_se = effective(q.p.stress);
      if (erode == 2.0 && q.p.hist[jhc_hist::kPlasticStrain] > 0.0)
        EXPECT_GE(last_se, strength * (1.0 - 1e-12));
    }
    ASSERT_EQ(q.p.hist[jhc_hist::kDamage], 1.0);
    EXPECT_GE(q.p.hist[jhc_hist::kPlasticStrain], eps_f * (1.0 - 1e-12));
    EXPECT_EQ(q.fail, erode == 1.0 ? 1 : 0);
    EXPECT_EQ(q.p.hist[jhc_hist::kBulkingPressure], 0.0);  // mu = 0: no bulking
    // Hydrostatic tension on the failed point.
    const double pull[6] = {1e-3, 1e-3, 1e-3, 0, 0, 0};
    update(r, q, pull);
    const double p = pressure_of(q.p.stress);
    if (erode == 2.0)
      EXPECT_NEAR(p, polynomial(1.0 / q.volume - 1.0), 1e-9 * kBulk1 * 3e-3);
    else
      EXPECT_EQ(p, 0.0);
  }
}

// Bulking: one plastic step of a compressed, partly damaged point adds
// dP = sqrt((dP_old + K1 mu)^2 + 2 beta K1 (sigma_y^2 - sigma_y'^2) / (6G))
//      - K1 mu; in expansion no bulking pressure is added.
TEST(JhCeramic, BulkingPressure) {
  JhCard k;
  k.d1 = 0.002;
  k.beta = 0.8;
  const Record r = jh_record(k);
  Point q;
  const double squeeze[6] = {-0.01, -0.01, -0.01, 0, 0, 0};
  update(r, q, squeeze);
  q.p.hist[jhc_hist::kDamage] = 0.3;
  q.p.hist[jhc_hist::kBulkingPressure] = 0.05e9;
  const double d_old = 0.3, dp_old = 0.05e9;
  Point before = q;
  const double shear[6] = {0, 0, 0, 0.08, 0, 0};
  update(r, q, shear);
  ASSERT_GT(q.p.hist[jhc_hist::kPlasticStrain], 0.0);
  const double mu = 1.0 / q.volume - 1.0;
  const double p_star = (polynomial(mu) + dp_old) / k.p_hel;
  const double x = k.t / k.p_hel + p_star;
  const double si = k.a * k.s_hel * std::pow(x, k.n);
  const double sf = k.b * k.s_hel * std::pow(p_star, k.m);
  const double eps_f = k.d1 * x;
  const double sy = si + d_old * (sf - si);
  const double d_new = std::min(1.0, d_old + q.p.hist[jhc_hist::kPlasticStrain] / eps_f);
  EXPECT_NEAR(q.p.hist[jhc_hist::kDamage], d_new, 1e-12);
  const double now = si + d_new * (sf - si);
  const double expected = std::sqrt(std::pow(dp_old + kBulk1 * mu, 2) +
                                    2.0 * k.beta * kBulk1 * (sy * sy - now * now) / (6.0 * kG)) -
                          kBulk1 * mu;
  EXPECT_GT(expected, dp_old);
  EXPECT_NEAR(q.p.hist[jhc_hist::kBulkingPressure], expected, 1e-9 * expected);
  EXPECT_NEAR(pressure_of(q.p.stress), polynomial(mu) + expected, 1e-9 * polynomial(mu));
  (void)before;

  // Expanded point: damage grows, the bulking pressure stays 0.
  Point t;
  const double pull[6] = {1e-4, 1e-4, 1e-4, 0, 0, 0};
  update(r, t, pull);
  for (int s = 0; s < 50; ++s) update(r, t, shear);
  EXPECT_GT(t.p.hist[jhc_hist::kDamage], 0.0);
  EXPECT_EQ(t.p.hist[jhc_hist::kBulkingPressure], 0.0);
}

// Shear at a constant rate: first yield where sqrt(3) G gamma passes the
// intact strength times 1 + C ln(rate/eps0) (rate = gamma step / (sqrt(3) dt)).
TEST(JhCeramic, RateRaisesStrength) {
  for (double c : {0.0, 0.01, 0.03}) {
    JhCard k;
    k.c = c;
    const Record r = jh_record(k);
    Point q;
    const double step = 1e-5;
    const double rate = step / std::sqrt(3.0) / kDt;
    const double raised = intact(k, 0.0) * (1.0 + c * std::log(rate));
    const double shear[6] = {0, 0, 0, step, 0, 0};
    int n = 0;
    while (q.p.hist[jhc_hist::kPlasticStrain] == 0.0 && n < 100000) {
      update(r, q, shear);
      ++n;
    }
    EXPECT_LE(std::sqrt(3.0) * kG * step * (n - 1), raised);
    EXPECT_GT(std::sqrt(3.0) * kG * step * n, raised);
  }
}

// Objectivity past yield: a rigid rotation of 90 degrees in 200 cycles
// leaves the co-rotated stress and the history unchanged.
TEST(JhCeramic, RigidRotationAfterStretch) {
  JhCard k;
  k.d1 = 0.05;
  k.a = 0.1, k.b = 0.05;
  const Record r = jh_record(k);
  Point q;
  Driven d(q.p);
  auto step = [&](PointState& p, const double* deps) {
    double bulk = 0.0;
    int32_t fail = 0;
    const double v = std::exp(p.strain[0] + p.strain[1] + p.strain[2]);
    mat_jhc_point(deps, p.stress, fail, p.hist.data(), r.data(), v, 1.0, bulk, kDt);
  };
  const double stretch[9] = {0.97, 0.01, 0.0, 0.012, 0.99, 0.0, 0.0, 0.0, 0.985};
  for (int s = 1; s <= 100; ++s) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + s * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, step);
  }
  ASSERT_GT(d.point.hist[jhc_hist::kPlasticStrain], 1e-4);
  ASSERT_GT(d.point.hist[jhc_hist::kBulkingPressure], 0.0);
  // One cycle at rest: history 3 then holds the equivalent stress of the
  // returned state instead of the last trial.
  drive(d, stretch, step);
  const PointState held = d.point;
  rotate_rigidly(d, stretch, step);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(held.stress[i]));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < jhc_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * std::fabs(held.hist[i])) << i;
}

}  // namespace
