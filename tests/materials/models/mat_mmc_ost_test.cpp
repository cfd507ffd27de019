// MMC-Ost at one point against closed forms: the polynomial equation of
// state under hydrostatic compression, first yield at sig_c in uniaxial
// compression, the dilatancy limit and no mean tension once fully damaged,
// the filtered rates with d_dec = 0 and in the first cycle of a run,
// objectivity past first yield, and the card constants that are refused when
// not finite.
#include "materials/models/mat_mmc_ost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "materials/material_test_support.h"
#include "materials/cards/material_derivations.h"
#include "materials/models/curve_lookup.h"
#include "numerics.h"

namespace {

using namespace mmc_ost_slot;

constexpr double kG = 12e9, kBulk1 = 15e9, kBulk2 = 20e9, kBulk3 = 30e9, kSigC = 40e6;

struct Card {
  double viscosity = 0.0, filter = 0.0, rate_exponent = 0.0, volume_limit = 0.005;
  double failure_strain = 0.01, yield = 0.0, beta = 0.2;
};

Record mmc_ost_record(const Card& card) {
  Record r{};
  const double nu = (3.0 * kBulk1 - 2.0 * kG) / (6.0 * kBulk1 + 2.0 * kG);
  r[kDensity] = 2400.0;
  r[kYoungsModulus] = 2.0 * kG * (1.0 + nu);
  r[2] = nu;
  r[kShearModulus] = kG;
  r[kStrength] = kSigC, r[kStrengthX] = 100e6, r[kPressureX] = 50e6;
  r[kSlopeFailed] = 0.8, r[kFailureStrain] = card.failure_strain, r[kSoft] = 1.0;
  r[kK1] = kBulk1, r[kK2] = kBulk2, r[kK3] = kBulk3, r[kYield] = card.yield, r[kBeta] = card.beta;
  r[kVolumeLimit] = card.volume_limit, r[kRateExponent] = card.rate_exponent;
  r[kReferenceRate] = 1.0, r[kViscosity] = card.viscosity, r[kFilterTime] = card.filter;
  EXPECT_EQ(init_mat_mmc_ost_cmat_(r.data()), -1);
  return r;
}

// No curves in these records.
const TabulatedCurves kNoCurves{nullptr, nullptr};

struct OstRun {
  Record r;
  double dt = 1.0, time = 1.0, start = 0.0, bulk = 0.0, bfac = 0.0;
  void operator()(PointState& p, const double* deps) {
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    body(p, deps);
  }
  void body(PointState& p, const double* deps) {
    mat_mmc_ost_point(p.strain, deps, p.stress, p.hist.data(), r.data(), bulk, bfac, dt, time,
                      start, kNoCurves);
  }
};

double pressure(const PointState& p) {
  return -(p.stress[0] + p.stress[1] + p.stress[2]) / 3.0;
}

// Hydrostatic compression stays elastic on p = K1 mu + K2 mu^2 + K3 mu^3 with
// mu = exp(-tr eps) - 1, and hydrostatic tension on K1 mu; the bulk output is
// the tangent K1 + 2 K2 mu + 3 K3 mu^2.
TEST(MmcOstPoint, PolynomialEquationOfState) {
  for (double dv : {-1e-4, 1e-6}) {  // tension stays short of the apex
    OstRun run{mmc_ost_record(Card{})};
    PointState p(mmc_ost_hist::kCount);
    const double deps[6] = {dv / 3, dv / 3, dv / 3, 0, 0, 0};
    for (int k = 0; k < 500; ++k) {
      run.bulk = 0.0;
      run(p, deps);
      const double mu = std::exp(-(p.strain[0] + p.strain[1] + p.strain[2])) - 1.0;
      const double expected =
          mu > 0.0 ? kBulk1 * mu + kBulk2 * mu * mu + kBulk3 * mu * mu * mu : kBulk1 * mu;
      EXPECT_NEAR(pressure(p), expected, 1e-12 * std::fabs(expected) + 1e-6) << k;
      EXPECT_NEAR(run.bulk, kBulk1 + 2.0 * kBulk2 * mu + 3.0 * kBulk3 * mu * mu, 1e-12 * kBulk1);
      EXPECT_EQ(p.hist[mmc_ost_hist::kPlasticStrain], 0.0);
    }
  }
}

// Uniaxial compression: first yield at sig_c (the intact surface passes
// through the uniaxial strength); the volumetric plastic strain never passes
// epsv_max; once Dc = 1 the point carries no mean tension.
TEST(MmcOstPoint, UniaxialCompressionToFailure) {
  OstRun run{mmc_ost_record(Card{})};
  PointState p(mmc_ost_hist::kCount);
  double elastic = 0.0;
  int k = 0;
  for (; k < 100000 && p.hist[mmc_ost_hist::kPlasticStrain] == 0.0; ++k) {
    elastic = p.stress[0];
    uniaxial_stress_step(p, -2e-6, run);
  }
  EXPECT_NEAR(p.stress[0], -kSigC, 1e-6 * kSigC);
  EXPECT_GT(elastic, -kSigC);
  double largest = 0.0;
  for (; k < 200000 && p.hist[mmc_ost_hist::kDamageCompression] < 1.0; ++k) {
    uniaxial_stress_step(p, -2e-5, run);
    largest = std::max(largest, p.hist[mmc_ost_hist::kPlasticVolume]);
    EXPECT_LE(p.hist[mmc_ost_hist::kPlasticVolume], 0.005);
  }
  EXPECT_EQ(largest, 0.005);
  ASSERT_EQ(p.hist[mmc_ost_hist::kDamageCompression], 1.0);
  EXPECT_EQ(p.hist[mmc_ost_hist::kDamageLevel], 1.0);
  const double pull[6] = {1e-4, 1e-4, 1e-4, 0, 0, 0};
  for (int j = 0; j < 100; ++j) {
    run(p, pull);
    EXPECT_GE(pressure(p), 0.0);
  }
  EXPECT_GT(p.strain[0] + p.strain[1] + p.strain[2], 0.03);  // pulled into tension
}

// A tension limit factor caps the largest principal deviatoric stress: in
// uniaxial tension with yield = 1 (E_t = w / 3, s1 = 2 sigma / 3) the point
// yields at sigma = w(p = -sigma / 3) / 2; without dilatancy the return keeps p.
TEST(MmcOstPoint, TensionLimit) {
  Card card;
  card.yield = 1.0, card.beta = 0.0;
  OstRun run{mmc_ost_record(card)};
  PointState p(mmc_ost_hist::kCount);
  for (int k = 0; k < 100000 && p.hist[mmc_ost_hist::kPlasticStrain] == 0.0; ++k)
    uniaxial_stress_step(p, 2e-7, run);
  const double c1 = run.r[kC1], c2 = run.r[kC2];
  // sigma = (c2 - c1 sigma / 3) / 2 on the intact linear branch.
  const double expected = c2 / (2.0 + c1 / 3.0);
  EXPECT_NEAR(p.stress[0], expected, 1e-6 * expected);
}

// d_dec = 0: the relaxation factor is 0 and the filtered rates equal the
// strain rate; the first cycle of a run sets them to 0 without viscous stress.
TEST(MmcOstPoint, FilteredRates) {
  Card card;
  card.viscosity = 1e4;
  OstRun run{mmc_ost_record(card)};
  run.dt = 1e-6;
  const double deps[6] = {-1e-6, 2e-7, 3e-7, 4e-7, -2e-7, 1e-7};
  PointState first(mmc_ost_hist::kCount);
  for (int i = 0; i < 6; ++i) first.hist[mmc_ost_hist::kFiltered + i] = 3.0;
  for (int i = 0; i < 6; ++i) first.stress[i] = 3e4;  // the viscous stress of those rates
  run.time = run.start = 0.5;
  run.bfac = 7.0;
  run(first, deps);
  EXPECT_EQ(run.bfac, 0.0);
  PointState plain(mmc_ost_hist::kCount);
  Card no_d;
  OstRun elastic{mmc_ost_record(no_d)};
  elastic.dt = 1e-6;
  elastic(plain, deps);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(first.hist[mmc_ost_hist::kFiltered + i], 0.0);
    EXPECT_NEAR(first.stress[i], plain.stress[i], 1e-9 * std::fabs(plain.stress[0])) << i;
  }
  run.time = 0.75;
  PointState p(mmc_ost_hist::kCount);
  run(p, deps);
  EXPECT_EQ(run.bfac, 0.0);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(p.hist[mmc_ost_hist::kFiltered + i], (i < 3 ? 1.0 : 0.5) * deps[i] / 1e-6);
  Card filtered = card;
  filtered.filter = 2e-6;
  OstRun slow{mmc_ost_record(filtered)};
  slow.dt = 1e-6;
  PointState q(mmc_ost_hist::kCount);
  slow(q, deps);
  EXPECT_EQ(slow.bfac, std::exp(-0.5));
  EXPECT_DOUBLE_EQ(mmc_ost_damping(slow.r.data()),
                   1e4 / std::sqrt(2.0 * slow.r[kYoungsModulus] * 2400.0));
}

// Past first yield, rotated rigidly against held still.
TEST(MmcOstPoint, ObjectivityPastFirstYield) {
  Card card;
  card.viscosity = 1e3, card.filter = 3e-6, card.rate_exponent = 0.02, card.yield = 0.5;
  OstRun run{mmc_ost_record(card)};
  run.dt = 1e-6;
  auto update = [&](PointState& p, const double* deps) {
    run.time += run.dt;
    run.body(p, deps);
  };
  Driven d{PointState(mmc_ost_hist::kCount)};
  const double stretch[9] = {0.997, 0.0015, 0.0, 0.001, 1.002, 0.0, 0.0, 0.0, 1.001};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[mmc_ost_hist::kPlasticStrain], 1e-4);
  Driven still = d;
  const double time = run.time;
  for (int k = 0; k < 200; ++k) drive(still, stretch, update);
  run.time = time;
  double global0[6];
  transform_tensor3_(still.point.stress, still.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, stretch, update, turn);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(still.point.stress[i]));
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(d.point.stress[i], still.point.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < mmc_ost_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], still.point.hist[i], 1e-10 * std::fabs(still.point.hist[i]) + 1e-9)
        << i;
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

// Card constants that are not finite name the parameter behind them:
// p_x = sig_c / 3 (slot 8), sig_x = sig_c (slot 7), c1_f = 0 (slot 10).
TEST(MmcOstCard, ConstantsThatAreNotFiniteNameTheirParameter) {
  struct Case {
    double sig_c, sig_x, p_x, c1_f;
    int32_t slot;
  } cases[] = {{30.0, 100.0, 10.0, 0.8, 8},
               {30.0, 30.0, 10.0, 0.8, 8},
               {30.0, 30.0, 50.0, 0.8, 7},
               {30.0, 100.0, 50.0, 0.0, 10},
               {30.0, 100.0, 50.0, 0.8, -1}};
  for (const Case& c : cases) {
    Record r{};
    r[kStrength] = c.sig_c, r[kStrengthX] = c.sig_x, r[kPressureX] = c.p_x;
    r[kSlopeFailed] = c.c1_f;
    EXPECT_EQ(init_mat_mmc_ost_cmat_(r.data()), c.slot)
        << c.sig_c << " " << c.sig_x << " " << c.p_x << " " << c.c1_f;
    if (c.slot < 0)
      for (int s : {30, 31, 32, 33, 34, 35, 37}) EXPECT_TRUE(std::isfinite(r[s])) << s;
  }
}

}  // namespace
