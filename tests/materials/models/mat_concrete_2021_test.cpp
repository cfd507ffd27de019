// MAT_CONCRETE_2021 at one point against closed forms, with the record
// derived as the card processing derives it (p_s and eta from f_t and f_c):
// first yield at f_c in uniaxial compression and at f_t in uniaxial tension,
// pure shear on the meridian of theta = 30 degrees, hydrostatic compression
// elastic up to p_0, then along the hardening law of the cap until the
// locking strain and on K_L afterwards; the tension apex, tensile damage
// after hardening, the removal of the tensile mean at full tensile damage,
// the viscous stress, finite ends of capped searches, objectivity under a
// rigid rotation, and the failure-surface file.
#include "materials/models/mat_concrete_2021.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "materials/material_test_support.h"
#include "materials/cards/material_derivations.h"
#include "numerics.h"

namespace {

// Slow loading: the artificial bulk viscosity of the update stays negligible.
constexpr double kDt = 1.0;
constexpr double kShear = 12e9, kBulk0 = 14e9, kBulkL = 25e9;

struct Card {
  double p0 = 40e6, pl = 400e6, eps_l = 0.05, n = 0.0, ft = 3e6, fc = 40e6, e = 0.6;
  double xi = 0.0, bulking = 0.0, r = 0.0, s = 0.0, c_dev = 0.0, c_vol = 0.0, v = 0.0;
  double xi_ym = 1.0, eps_ut = 1e-4, eps_uc = 2e-3, g_t = 100.0, g_c = 1e4, eps_fc = 0.01;
  double split = 0.0, associated = 0.0;
};

Record concrete_record(const Card& k) {
  using namespace concrete21_slot;
  Record r{};
  const double nu = (3.0 * kBulk0 - 2.0 * kShear) / (6.0 * kBulk0 + 2.0 * kShear);
  r[mat_slot::kDensity] = 2400.0;
  r[mat_slot::kYoungsModulus] = 2.0 * kShear * (1.0 + nu);
  r[mat_slot::kPoissonsRatio] = nu;
  r[mat_slot::kShearModulus] = kShear;
  r[mat_slot::kBulkModulus] = kBulk0;
  r[kK0] = kBulk0, r[kKL] = kBulkL, r[kP0] = k.p0, r[kPL] = k.pl, r[kEpsL] = k.eps_l, r[kN] = k.n;
  r[kFt] = k.ft, r[kFc] = k.fc, r[kSmax] = 0.0, r[kEccentricity] = k.e, r[kXi] = k.xi;
  r[kBulking] = k.bulking, r[kRateR] = k.r, r[kRateS] = k.s;
  r[kCdev] = k.c_dev, r[kCvol] = k.c_vol, r[kViscousExponent] = k.v, r[kXiYm] = k.xi_ym;
  r[kEpsUt] = k.eps_ut, r[kEpsUc] = k.eps_uc, r[kGt] = k.g_t, r[kGc] = k.g_c;
  r[kEpsFc] = k.eps_fc, r[kSplit] = k.split, r[kAssociated] = k.associated;
  EXPECT_EQ(derive_concrete_2021(r.data(), 1.0), 0);
  return r;
}

PointState concrete_point(double length = 0.1) {
  PointState p(concrete21_hist::kCount);
  p.hist[concrete21_hist::kLength] = length;
  return p;
}

struct Clock {
  double time = 1e-3, start = 0.0;
};

void update(const Record& r, PointState& p, const double* deps, const Clock& c = {},
            double dt = kDt) {
  for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
  double bulk = 0.0, bfac = 1.0;
  mat_concrete_2021_point(p.strain, deps, p.stress, p.hist.data(), r.data(), bulk, bfac, dt,
                          c.time, c.start);
}

double pressure_of(const double* s) {
  return -(s[0] + s[1] + s[2]) / 3.0;
}
double effective_of(const double* s) {
  const double m = (s[0] + s[1] + s[2]) / 3.0;
  const double d[6] = {s[0] - m, s[1] - m, s[2] - m, s[3], s[4], s[5]};
  return eff_mises_(d);
}

// Uniaxial stress steps of `step` until the first plastic step; returns the
// axial stress of that step.
double first_yield_uniaxial(const Record& r, double step) {
  PointState p = concrete_point();
  for (int k = 0; k < 2000; ++k) {
    uniaxial_stress_step(p, step, [&](PointState& q, const double* d) { update(r, q, d); });
    if (p.hist[concrete21_hist::kPlasticStrain] > 0.0) return p.stress[0];
  }
  return 0.0;
}

TEST(Concrete2021, UniaxialFirstYieldAtTheStrengths) {
  for (const double e : {1.0, 0.6}) {
    Card k;
    k.e = e;
    const Record r = concrete_record(k);
    EXPECT_NEAR(first_yield_uniaxial(r, -2e-6), -k.fc, 1e-3 * k.fc) << "e " << e;
    EXPECT_NEAR(first_yield_uniaxial(r, 2e-7), k.ft, 1e-3 * k.ft) << "e " << e;
  }
}

TEST(Concrete2021, LodeFactorIsOneOnTheTensileMeridian) {
  const double tension[3] = {2.0, -1.0, -1.0}, compression[3] = {1.0, 1.0, -2.0};
  EXPECT_NEAR(concrete21_detail::lode_factor(tension, 0.4), 1.0, 1e-12);
  EXPECT_NEAR(concrete21_detail::lode_factor(compression, 0.4), 1.4, 1e-12);
  EXPECT_EQ(concrete21_detail::lode_factor(compression, 0.0), 1.0);
}

TEST(Concrete2021, PureShearYieldsOnTheMeridianOfThirtyDegrees) {
  using namespace concrete21_slot;
  const Record r = concrete_record(Card{});
  const double ps = r[kPs], eta = r[kEta], cap_start = r[kXi] * r[kP0];
  const double rp = -ps / (cap_start - ps);
  const double a = (1.0 - rp) * (1.0 - rp) * r[kEccentricity];
  const double expected = eta * (1.0 - a + a / std::cos(M_PI / 6.0)) * -ps;
  PointState p = concrete_point();
  const double d[6] = {0, 0, 0, 2e-6, 0, 0};
  int plastic = 0;
  for (int k = 0; k < 400; ++k) {
    const double before = p.hist[concrete21_hist::kPlasticStrain];
    const bool hardening = p.hist[concrete21_hist::kHardening] < 1.0;
    update(r, p, d);
    EXPECT_NEAR(pressure_of(p.stress), 0.0, 1e-6);
    if (!hardening) break;  // tensile damage from here on
    if (p.hist[concrete21_hist::kPlasticStrain] > before) {
      EXPECT_NEAR(effective_of(p.stress), expected, 1e-9 * expected) << k;
      ++plastic;
    } else {
      EXPECT_LT(effective_of(p.stress), expected * (1.0 + 1e-12)) << k;
    }
  }
  EXPECT_GT(plastic, 10);
}

// Hydrostatic compression: K0 up to p_0, then p on the cap pressure of the
// hardening law (n = 0 linear, n = 2 quadratic) at the point's compaction,
// K_L once compacted, and K_L when unloading from there.
TEST(Concrete2021, HydrostaticCompressionFollowsTheCap) {
  using namespace concrete21_slot;
  for (const double n : {0.0, 2.0}) {
    Card k;
    k.n = n;
    const Record r = concrete_record(k);
    PointState p = concrete_point();
    const double step = 5e-5;
    const double d[6] = {-step, -step, -step, 0, 0, 0};
    int elastic = 0, cap = 0, locked = 0;
    double p_prev = 0.0;
    for (int i = 0; i < 2000 && locked < 20; ++i) {
      update(r, p, d);
      const double pr = pressure_of(p.stress);
      EXPECT_LT(effective_of(p.stress), 1e-6 * pr);
      const double compaction = p.hist[concrete21_hist::kCompaction];
      const double ratio = std::fmin(compaction / k.eps_l, 1.0);
      if (compaction == 0.0) {
        EXPECT_NEAR(pr, kBulk0 * 3.0 * step * (i + 1), 1e-5 * pr) << i;  // q of a few Pa
        EXPECT_LE(pr, k.p0 * (1.0 + 1e-12));
        ++elastic;
      } else if (ratio < 1.0) {
        const double pc = concrete21_detail::cap_pressure(r.data(), ratio);
        EXPECT_NEAR(pr, pc, 1.5e-3 * pc) << "n " << n << " step " << i;
        ++cap;
      } else if (p.hist[concrete21_hist::kLargestVolumetric] > 0.0 && locked++ > 0) {
        EXPECT_NEAR(pr - p_prev, kBulkL * 3.0 * step, 1e-6 * kBulkL * 3.0 * step) << i;
      }
      p_prev = pr;
    }
    EXPECT_GT(elastic, 10);
    EXPECT_GT(cap, 50);
    EXPECT_EQ(locked, 20);
    // Unloading from the locked state runs on K_L in the shear branch.
    const double up[6] = {step, step, step, 0, 0, 0};
    update(r, p, up);
    EXPECT_NEAR(p_prev - pressure_of(p.stress), kBulkL * 3.0 * step, 1e-5 * kBulkL * 3.0 * step);
  }
}

// A point locked by the cap keeps the eps_vp that made its pressure
// continuous at the change to K_L: a later shear return does not pull it down
// to eps_L, so a step at rest after it leaves the pressure where it was.
TEST(Concrete2021, ShearReturnAfterLockingKeepsThePressure) {
  const Record r = concrete_record(Card{});
  PointState p = concrete_point();
  const double squeeze[6] = {-5e-5, -5e-5, -5e-5, 0, 0, 0};
  for (int k = 0; k < 2000 && p.hist[concrete21_hist::kCompaction] < 0.05; ++k)
    update(r, p, squeeze);
  update(r, p, squeeze);
  ASSERT_GT(p.hist[concrete21_hist::kVolumetricPlastic], 0.05);  // above eps_L
  const double locked = pressure_of(p.stress);
  const double plastic = p.hist[concrete21_hist::kPlasticStrain];
  const double shear[6] = {0, 0, 0, 4e-2, 0, 0};
  update(r, p, shear);
  ASSERT_GT(p.hist[concrete21_hist::kPlasticStrain], plastic);
  const double rest[6] = {};
  update(r, p, rest);
  EXPECT_NEAR(pressure_of(p.stress), locked, 1e-7 * locked);  // less the q of the squeeze
}

// The tension apex holds the pressure at p_s (split 0), or not at all
// (split 1).
TEST(Concrete2021, TensionApex) {
  using namespace concrete21_slot;
  for (const double split : {0.0, 1.0}) {
    Card k;
    k.split = split;
    const Record r = concrete_record(k);
    PointState p = concrete_point();
    const double d[6] = {1e-4, 1e-4, 1e-4, 0, 0, 0};
    update(r, p, d);
    const double expected = split == 0.0 ? r[kPs] : -kBulk0 * 3e-4;
    EXPECT_NEAR(pressure_of(p.stress), expected, 1e-9 * std::fabs(expected)) << split;
  }
}

// Tensile damage starts once h = 1; full tensile damage removes a tensile
// mean stress with split 0 and keeps it with split 1.
TEST(Concrete2021, TensileDamageAfterHardeningAndTheMeanRemoval) {
  using namespace concrete21_hist;
  const Record r = concrete_record(Card{});
  PointState p = concrete_point();
  bool saw_hardening = false;
  for (int k = 0; k < 2000; ++k) {
    uniaxial_stress_step(p, 2e-7, [&](PointState& q, const double* d) { update(r, q, d); });
    if (p.hist[kHardening] < 1.0) EXPECT_EQ(p.hist[kTensileDamage], 0.0) << k;
    saw_hardening = saw_hardening || (p.hist[kHardening] > 0.0 && p.hist[kHardening] < 1.0);
  }
  EXPECT_TRUE(saw_hardening);
  EXPECT_EQ(p.hist[kHardening], 1.0);
  EXPECT_GT(p.hist[kTensileDamage], 0.0);

  for (const double split : {0.0, 1.0}) {
    Card k;
    k.split = split;
    const Record rs = concrete_record(k);
    PointState q = concrete_point();
    q.hist[kHardening] = 1.0;
    q.hist[kTensileDamage] = 0.999;
    const double d[6] = {2e-4, 1e-4, 1e-4, 0, 0, 0};
    update(rs, q, d);
    EXPECT_EQ(q.hist[kTensileDamage], 1.0);
    const double mean = -pressure_of(q.stress);
    if (split == 0.0)
      EXPECT_LE(mean, 1e-9);
    else
      EXPECT_GT(mean, 1e3);
  }
}

// No viscous stress in the first cycle; afterwards c_dev and c_vol add one,
// kept in the history and taken off again before the next update.
TEST(Concrete2021, ViscousStressFromTheSecondCycle) {
  using namespace concrete21_hist;
  Card k;
  k.c_dev = 1e5, k.c_vol = 1e5, k.v = 0.5;
  const Record r = concrete_record(k);
  const Record plain = concrete_record(Card{});
  const double d[6] = {-1e-5, 2e-6, 0, 3e-6, 0, 0};
  PointState a = concrete_point(), b = concrete_point();
  update(r, a, d, Clock{0.0, 0.0});
  update(plain, b, d, Clock{0.0, 0.0});
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(a.stress[i], b.stress[i]) << i;
    EXPECT_EQ(a.hist[kViscousStress + i], 0.0) << i;
  }
  update(r, a, d);
  update(plain, b, d);
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(a.stress[i] - b.stress[i], a.hist[kViscousStress + i], 1e-6) << i;
  EXPECT_LT(a.hist[kViscousStress + 0], 0.0);
  EXPECT_GT(a.hist[kViscousStress + 3], 0.0);
  // A later cycle without motion carries no viscous stress.
  const double none[6] = {};
  update(r, a, none);
  update(plain, b, none);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(a.stress[i], b.stress[i], 1e-6) << i;
}

// With tensile damage beyond 1 (node splitting) the viscous stress still
// resists the motion: the intact fraction is taken as 0, never negative.
TEST(Concrete2021, ViscousStressWithFullTensileDamageIsNotReversed) {
  using namespace concrete21_hist;
  Card k;
  k.split = 1.0, k.c_dev = 1e5, k.c_vol = 1e5, k.v = 0.5, k.g_t = 0.0, k.g_c = 0.0;
  const Record r = concrete_record(k);
  PointState p = concrete_point();
  p.hist[kHardening] = 1.0;
  const double d[6] = {4e-4, -1e-4, -1e-4, 0, 0, 0};
  update(r, p, d);
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(std::isfinite(p.stress[i])) << i;
    EXPECT_EQ(p.hist[kViscousStress + i], 0.0) << i;
  }
  EXPECT_EQ(p.hist[kTensileDamage], 1.0);
}

// Searches that cannot meet their tolerance end after 100 iterations with
// finite values: a strong overstress in the shear branch, associated flow
// on the cap with a rate term.
TEST(Concrete2021, CappedSearchesEndFinite) {
  Card k;
  k.r = 1e12, k.s = 0.9, k.associated = 1.0;
  const Record r = concrete_record(k);
  const double shear[6] = {0, 0, 0, 1e-3, 0, 0};
  const double squeeze[6] = {-4e-3, -4e-3, -4e-3, 1e-3, 0, 0};
  for (const double* d : {shear, squeeze}) {
    PointState p = concrete_point();
    for (int s = 0; s < 3; ++s) update(r, p, d);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(std::isfinite(p.stress[i])) << i;
    for (double h : p.hist) EXPECT_TRUE(std::isfinite(h));
  }
}

// Compressed past yield under confinement, then turned rigidly by 90
// degrees: the co-rotated stress and the history stay as they were.
TEST(Concrete2021, RigidRotationLeavesTheStateUnchanged) {
  const Record r = concrete_record(Card{});
  Driven d(concrete_point());
  auto step = [&](PointState& p, const double* deps) { update(r, p, deps); };
  const double stretch[9] = {0.996, 0.0004, 0.0, 0.0004, 0.9992, 0.0, 0.0, 0.0, 0.9992};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, step);
  }
  for (int k = 0; k < 2; ++k) drive(d, stretch, step);  // at rest: no rate terms
  ASSERT_GT(d.point.hist[concrete21_hist::kTotalPlastic], 1e-4);
  const PointState held = d.point;
  rotate_rigidly(d, stretch, step);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::fmax(scale, std::fabs(held.stress[i]));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  // Stress-like entries (bulk viscosity, viscous stress, strength) against
  // the stress scale, the others against themselves.
  for (int i = 0; i < concrete21_hist::kCount; ++i) {
    using namespace concrete21_hist;
    const bool stress_like = i == kBulkViscosity || i == kStrength ||
                             (i >= kViscousStress && i < kViscousStress + 6);
    const double tol = 1e-10 * (stress_like ? scale : std::fabs(held.hist[i])) + 1e-300;
    EXPECT_NEAR(d.point.hist[i], held.hist[i], tol) << i;
  }
}

// The failure-surface file of a card worked by hand: f_c = 30, f_t = 3,
// e = 1 (no Lode term), p_0 = 20, xi = 0.75: eta = 3 (30 - 3) / 33 and
// p_s = -(90 / 33) 2 / eta = -20/9 (all in MPa, the file divides by 10^6).
TEST(Concrete2021, FailureSurfaceFile) {
  using namespace concrete21_slot;
  Record r{};
  r[kP0] = 20e6, r[kFc] = 30e6, r[kFt] = 3e6, r[kEccentricity] = 1.0, r[kXi] = 0.75;
  ASSERT_EQ(derive_concrete_2021(r.data(), 1.0), 0);
  EXPECT_NEAR(r[kEta], 81.0 / 33.0, 1e-12);
  EXPECT_NEAR(r[kPs], -20e6 / 9.0, 1e-6 * 3e6);  // the iteration's tolerance
  const std::string text = concrete_plot_text(r.data(), 60);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 3u + 211u);
  EXPECT_EQ(lines[0], "#.p");
  EXPECT_EQ(lines[1], "#!s1");
  EXPECT_EQ(lines[2], "#!s2");
  // p_s with zero strengths.
  EXPECT_EQ(lines[3], " -0.222222E+01 -0.000000E+00  0.000000E+00");
  // p = f_c/3 = 10: t = eta (10 + 20/9) = 30.
  EXPECT_EQ(lines[13], "  0.100000E+02 -0.300000E+02  0.300000E+02");
  // End of the curved part, p = xi p_0 = 15: t = eta (15 + 20/9 - 25/10) = 36.13636...
  EXPECT_EQ(lines[113], "  0.150000E+02 -0.361364E+02  0.361364E+02");
  // First cap row: c_1 = sqrt(1.00001 - 1e-4) = 0.9999549989874544.
  EXPECT_EQ(std::sqrt(1.00001 - 1e-4), 0.9999549989874544);
  EXPECT_EQ(lines[114], "  0.150500E+02 -0.361347E+02  0.361347E+02");
  // Last row: p = p_0, c = sqrt(1e-5).
  EXPECT_EQ(lines[213], "  0.200000E+02 -0.114273E+00  0.114273E+00");
  // Type 51 keeps other values there: no file.
  EXPECT_TRUE(concrete_plot_text(r.data(), 51).empty());
}

}  // namespace
