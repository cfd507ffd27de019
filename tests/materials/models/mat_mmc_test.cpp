// MMC at one point against closed forms: the start-up strength curve, the
// linear and cap strengths, the rate factor, the principal-stress limit, the
// fully damaged point, failure in one plastic step, the compression and
// tension damages, the filtered rate with its viscous stress and the first
// cycle, and objectivity past yield.
#include "materials/models/mat_mmc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

using namespace mmc_slot;

constexpr double kG = 3e9, kK = 2e9, kSigC = 50e6, kSigX = 150e6, kPx = 100e6, kDt = 1e-6;

struct Card {
  double cap = 0.0, alpha = 0.5, epsp_f = 100.0, yield = 0.0, beta = 0.0, epsv_max = 0.0;
  double c = 0.0, eps0 = 0.0, psi = 0.0, d = 0.0, relax = 0.0;
};

Record mmc_record(const Card& card) {
  Record r{};
  r[kDensity] = 2500.0;
  const double e = 9 * kK * kG / (3 * kK + kG);
  r[kYoungsModulus] = e;
  r[2] = (3 * kK - 2 * kG) / (2 * (3 * kK + kG));
  r[kShearModulus] = kG;
  r[kSigmaC] = kSigC, r[kSigmaX] = kSigX, r[kPressureX] = kPx, r[kCap] = card.cap;
  r[kAlpha] = card.alpha, r[kFailureStrain] = card.epsp_f, r[kYieldLimit] = card.yield;
  r[kBulkModulus] = kK, r[kBeta] = card.beta, r[kVolumetricLimit] = card.epsv_max;
  r[kRateExponent] = card.c, r[kReferenceRate] = card.eps0, r[kPsi] = card.psi;
  r[kViscosity] = card.d, r[kRelaxation] = card.relax;
  init_mat_mmc_record(r.data());
  return r;
}

constexpr double kA = (kSigC - kSigX) / (kSigC / 3 - kPx);
constexpr double kC = (1 - kA / 3) * kSigC;

// A point at the total volumetric strain whose logarithmic pressure is p.
PointState point_at(double p) {
  PointState s(mmc_hist::kCount);
  const double e = -std::log(1 + p / kK) / 3;
  for (int i = 0; i < 3; ++i) s.strain[i] = e;
  return s;
}

struct Result {
  double bulk = -1.0, bfac = 7.0;
};

Result step(PointState& s, const Record& r, const double* deps, bool first = false) {
  Result out;
  for (int i = 0; i < 6; ++i) s.strain[i] += deps[i];
  mat_mmc_point(s.strain, deps, s.stress, s.hist.data(), r.data(), out.bulk, out.bfac, kDt, first);
  return out;
}

double pressure(const PointState& s) {
  return -(s.stress[0] + s.stress[1] + s.stress[2]) / 3.0;
}

double effective(const PointState& s) {
  const double m = pressure(s);
  const double dev[6] = {s.stress[0] + m, s.stress[1] + m, s.stress[2] + m,
                         s.stress[3],     s.stress[4],     s.stress[5]};
  return eff_mises_(dev);
}

// Shear far past yield at the pressure p: the deviator ends on the strength.
double sheared_strength(const Record& r, PointState& s, double gamma = 0.2) {
  const double deps[6] = {0, 0, 0, 0, 0, gamma};
  step(s, r, deps);
  return effective(s);
}

TEST(MmcStartup, StrengthCurveContinuousInValueAndSlope) {
  for (double cap : {0.0, 1e8, 3e8, 1e9}) {
    Card card;
    card.cap = cap;
    const Record r = mmc_record(card);
    const double expected_cap = cap <= std::max(kSigC, kSigX) ? 1e15 : cap;
    EXPECT_EQ(r[kCap], expected_cap);
    EXPECT_DOUBLE_EQ(r[kSlope], kA);
    EXPECT_DOUBLE_EQ(r[kIntercept], kC);
    const double h = r[kExponent], k = r[kExponentConstant];
    const double value = expected_cap * -std::expm1(k - h * kPx);
    const double slope = expected_cap * h * std::exp(k - h * kPx);
    const double tol = expected_cap > 1e14 ? 1e-6 : 1e-12;
    EXPECT_NEAR(value, kA * kPx + kC, tol * (kA * kPx + kC)) << cap;
    EXPECT_NEAR(slope, kA, tol * kA) << cap;
  }
  // The history part: the initial damage joins both damages and D.
  Card card;
  card.d = 1e4;
  const Record r = mmc_record(card);
  PointState s(mmc_hist::kCount);
  s.hist[mmc_hist::kInitialDamage] = 0.2;
  double xi = 0.0;
  init_mat_mmc_point(r.data(), s.hist.data(), xi);
  EXPECT_EQ(s.hist[mmc_hist::kInitialDamage], 0.0);
  EXPECT_EQ(s.hist[mmc_hist::kCompressionDamage], 0.2);
  EXPECT_EQ(s.hist[mmc_hist::kTensionDamage], 0.2);
  EXPECT_EQ(s.hist[mmc_hist::kDamage], 0.2);
  EXPECT_DOUBLE_EQ(xi, 1e4 / std::sqrt(2 * r[kYoungsModulus] * 2500.0));
}

// Linear a R F (p - p_t) below p_g, cap R F (1 - e^(k - h (p - p_s))) above.
TEST(MmcStrength, LinearAndCapBranches) {
  struct Case {
    double cap, p;
  } cases[] = {{0.0, 10e6}, {0.0, 80e6}, {0.0, 300e6}, {3e8, 50e6}, {3e8, 150e6}, {3e8, 400e6}};
  for (const Case& c : cases) {
    Card card;
    card.cap = c.cap;
    const Record r = mmc_record(card);
    PointState s = point_at(c.p);
    const double y = sheared_strength(r, s);
    const double expected = c.p >= kPx
                                ? r[kCap] * -std::expm1(r[kExponentConstant] - r[kExponent] * c.p)
                                : kA * c.p + kC;
    EXPECT_NEAR(pressure(s), c.p, 1e-6 * c.p);
    EXPECT_NEAR(y, expected, 1e-9 * expected) << c.cap << " " << c.p;
    EXPECT_GT(s.hist[mmc_hist::kPlasticStrain], 0.0);
  }
}

// F = (e_dot / eps0 + 1)^c only when both are positive; the cut-off moves
// with psi (F - 1).
TEST(MmcStrength, RateFactor) {
  struct Case {
    double c, eps0;
    bool used;
  } cases[] = {{0.05, 1.0, true}, {0.0, 1.0, false}, {0.05, 0.0, false}, {-0.05, 1.0, false}};
  const double gamma = 0.05, p = 10e6, psi = 0.5;
  for (const Case& c : cases) {
    Card card;
    card.c = c.c, card.eps0 = c.eps0, card.psi = psi;
    const Record r = mmc_record(card);
    PointState s = point_at(p);
    const double y = sheared_strength(r, s, gamma);
    const double rate = gamma / (std::sqrt(3.0) * kDt);
    const double f = c.used ? std::pow(rate / c.eps0 + 1, c.c) : 1.0;
    const double p_t = -(1 + psi * (f - 1)) * kC / kA;
    EXPECT_NEAR(y, kA * f * (p - p_t), 1e-9 * kA * f * (p - p_t)) << c.c << " " << c.eps0;
  }
}

// The principal limit L = (2 - min(yield, 1) (1 - D)) / 3 Y below the largest
// principal deviator: in pure shear the strength becomes sqrt(3) L.
TEST(MmcStrength, PrincipalLimit) {
  for (double limit : {0.0, 0.5, 1.0, 3.0}) {
    Card card;
    card.yield = limit;
    const Record r = mmc_record(card);
    PointState s = point_at(10e6);
    const double y0 = kA * 10e6 + kC;
    const double l = (2 - std::min(limit, 1.0)) / 3 * y0;
    const double expected = limit > 0 ? std::min(y0, std::sqrt(3.0) * l) : y0;
    EXPECT_NEAR(sheared_strength(r, s), expected, 1e-9 * y0) << limit;
  }
}

// At D = 1: alpha times the intact strength with the cut-off at 0, and no
// tensile pressure from the volumetric law.
TEST(MmcDamage, FullyDamagedPoint) {
  Card card;
  card.alpha = 0.3;
  const Record r = mmc_record(card);
  PointState s = point_at(20e6);
  s.hist[mmc_hist::kCompressionDamage] = s.hist[mmc_hist::kDamage] = 1.0;
  EXPECT_NEAR(sheared_strength(r, s), 0.3 * kA * 20e6, 1e-9 * kA * 20e6);
  PointState t = point_at(-20e6);
  t.hist[mmc_hist::kCompressionDamage] = t.hist[mmc_hist::kDamage] = 1.0;
  EXPECT_EQ(sheared_strength(r, t), 0.0);
  EXPECT_EQ(pressure(t), 0.0);
}

// epsp_f = 0 is taken as 1e-12: one plastic step fails the point. The
// damage goes into D_c for p > 0 and into D_t otherwise.
TEST(MmcDamage, CompressionAndTensionDamage) {
  struct Case {
    double p, epsp_f;
  } cases[] = {{20e6, 0.0}, {20e6, 0.5}, {-5e6, 0.5}, {-5e6, 0.0}};
  for (const Case& c : cases) {
    Card card;
    card.epsp_f = c.epsp_f;
    const Record r = mmc_record(card);
    PointState s = point_at(c.p);
    sheared_strength(r, s, 0.05);
    const double dep = s.hist[mmc_hist::kPlasticStrain];
    ASSERT_GT(dep, 0.0);
    const double d = std::min(1.0, dep / std::max(c.epsp_f, 1e-12));
    EXPECT_NEAR(s.hist[mmc_hist::kCompressionDamage], c.p > 0 ? d : 0.0, 1e-12) << c.p;
    EXPECT_NEAR(s.hist[mmc_hist::kTensionDamage], c.p > 0 ? 0.0 : d, 1e-12) << c.p;
    EXPECT_NEAR(s.hist[mmc_hist::kDamage], d, 1e-12);
  }
}

// Dilatancy: the ordinary case moves the pressure by
// dp = beta m f / (m^2 beta + 1) into eps_vp, limited by epsv_max.
TEST(MmcFlow, DilatancyRaisesThePressure) {
  for (double limit : {0.0, 1e-5}) {
    Card card;
    card.beta = 0.3, card.epsv_max = limit, card.epsp_f = 1e12;  // no damage
    const Record r = mmc_record(card);
    PointState s = point_at(10e6);
    const double se = std::sqrt(3.0) * kG * 0.01;
    const double y = kA * 10e6 + kC, f = se - y;
    const double p_y = se / kA - kC / kA, m = f / (p_y - 10e6);
    const double dp = 0.3 * m * f / (m * m * 0.3 + 1);
    sheared_strength(r, s, 0.01);
    const double evp = s.hist[mmc_hist::kVolumetricPlastic];
    EXPECT_NEAR(evp, limit > 0 ? std::min(dp / kK, limit) : dp / kK, 1e-15);
    EXPECT_NEAR(pressure(s), 10e6 + dp, 1e-6 * dp);
    EXPECT_NEAR(s.hist[mmc_hist::kPlasticStrain], (f - m * dp) / (3 * kG), 1e-15);
    // The next step takes the pressure from the total strain and eps_vp
    // (with eps_vp at its limit the pressure falls back and flow resumes).
    if (limit > 0) continue;
    const double none[6] = {};
    step(s, r, none);
    EXPECT_NEAR(pressure(s), 10e6 + kK * evp, 1e-6 * dp);
    EXPECT_NEAR(effective(s), kA * pressure(s) + kC, 1e-9 * effective(s));
  }
}

// The first cycle sets r = 0 and leaves bfac; later cycles filter the rate
// with w = exp(-dt / tau), add d r and report bfac = w and bulk = K.
TEST(MmcViscosity, FilteredRateAndViscousStress) {
  Card card;
  card.d = 1e5, card.relax = 3e-6;
  const Record r = mmc_record(card);
  const double deps[6] = {1e-6, -1e-6, 0, 0, 0, 2e-6};
  // A stored rate is zeroed in the first cycle, its viscous stress removed.
  PointState stored(mmc_hist::kCount);
  for (int i = 0; i < 6; ++i) stored.hist[mmc_hist::kRate + i] = 1.0;
  Result first = step(stored, r, deps, true);
  EXPECT_EQ(first.bfac, 7.0);
  EXPECT_EQ(first.bulk, kK);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(stored.hist[mmc_hist::kRate + i], 0.0);
  EXPECT_NEAR(stored.stress[5], kG * 2e-6 - 1e5, 1e-9);
  PointState s(mmc_hist::kCount);
  step(s, r, deps, true);
  EXPECT_NEAR(s.stress[5], kG * 2e-6, 1e-9);
  const double w = std::exp(-kDt / 3e-6);
  double rate[6] = {};
  for (int n = 2; n <= 4; ++n) {
    Result out = step(s, r, deps);
    EXPECT_DOUBLE_EQ(out.bfac, w);
    for (int i = 0; i < 6; ++i)
      rate[i] = w * rate[i] + (i < 3 ? 1.0 : 0.5) * (1 - w) * deps[i] / kDt;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(s.hist[mmc_hist::kRate + i], rate[i], 1e-12);
    // Elastic stress of the total strain plus the viscous stress of this step.
    EXPECT_NEAR(s.stress[5], kG * 2e-6 * n + 1e5 * rate[5], 1e-6);
    EXPECT_NEAR(s.stress[0] - s.stress[1], 2 * kG * 2e-6 * n + 1e5 * (rate[0] - rate[1]), 1e-6);
  }
  // Without a relaxation time the rate is the step's own.
  Card plain;
  plain.d = 1e5;
  const Record r0 = mmc_record(plain);
  PointState q(mmc_hist::kCount);
  step(q, r0, deps, true);
  Result out = step(q, r0, deps);
  EXPECT_EQ(out.bfac, 0.0);
  EXPECT_DOUBLE_EQ(q.hist[mmc_hist::kRate + 5], 0.5 * deps[5] / kDt);
}

TEST(MmcObjectivity, RigidRotationPastYield) {
  Card card;
  card.beta = 0.2, card.yield = 0.5;
  const Record r = mmc_record(card);
  auto update = [&](PointState& p, const double* deps) {
    double bulk = 0, bfac = 0;
    mat_mmc_point(p.strain, deps, p.stress, p.hist.data(), r.data(), bulk, bfac, kDt, false);
  };
  Driven d{PointState(mmc_hist::kCount)};
  const double stretch[9] = {0.97, 0.01, 0.0, 0.012, 1.01, 0.0, 0.0, 0.0, 1.0};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[mmc_hist::kPlasticStrain], 1e-4);
  Driven still = d;
  for (int k = 0; k < 200; ++k) drive(still, stretch, update);
  rotate_rigidly(d, stretch, update);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(still.point.stress[i]));
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(d.point.stress[i], still.point.stress[i], 1e-10 * scale) << i;
  // The filtered rates of the held stretch are rounding over dt: measured
  // against the rate of the loading (0.03 / (100 dt)).
  const double rate_scale = 0.03 / (100 * kDt);
  for (int i = 0; i < mmc_hist::kCount; ++i) {
    const bool rate = i >= mmc_hist::kRate && i < mmc_hist::kRate + 6;
    EXPECT_NEAR(d.point.hist[i], still.point.hist[i],
                1e-10 * (rate ? rate_scale : std::fabs(still.point.hist[i])) + 1e-15)
        << i;
  }
}

}  // namespace
