// The damage models and the driver body against values worked by hand from
// their formulas, on single points in uniaxial, shear and hydrostatic states.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "materials/damage/damage_driver.h"

namespace {

// Relative tolerance, applied by expect_rel. Checks that pass through acos or rounded constants
// use wider ones of their own.
constexpr double kTol = 1e-12;
constexpr double kDt = 1e-6;
// In uniaxial tension the triaxiality is 1/3, so D3 = -1.5 gives the exponent -0.5.
const double kE05 = std::exp(-0.5);

// Deviator and pressure of a uniaxial stress sigma along x.
struct Uniaxial {
  // Normal components come first, then the shears, with xy at index 3.
  double s[6];
  // Pressure is positive in compression, so a stress component is s - p. For sigma = 300, s is
  // (200, -100, -100) and p is -100, which gives back 300 along x.
  double p;
  explicit Uniaxial(double sigma)
      : s{2.0 * sigma / 3.0, -sigma / 3.0, -sigma / 3.0, 0.0, 0.0, 0.0}, p(-sigma / 3.0) {}
};

// The expected value comes first. If it is zero the tolerance is zero too, and the match must be
// exact.
void expect_rel(double expected, double actual) {
  EXPECT_NEAR(actual, expected, kTol * std::fabs(expected)) << "expected " << expected;
}

struct JcCase {
  double d3, d4, rate, d5, temperature, expected_eps_f;
};

TEST(DamageJc, FailureStrainOfUniaxialTension) {
  // eps0 1, T0 300, Tm 1300: rate factor 1 + D4 ln(rate), temperature
  // factor 1 + D5 (T - 300) / 1000; D3 of either sign.
  const JcCase cases[] = {
      {-1.5, 0.0, 0.0, 0.0, 300.0, 0.05 + 0.2 * kE05},
      {1.5, 0.0, 0.0, 0.0, 300.0, 0.05 + 0.2 * kE05},
      {-1.5, 0.1, 100.0, 0.0, 300.0, (1.0 + 0.1 * std::log(100.0)) * (0.05 + 0.2 * kE05)},
      {-1.5, 0.1, 0.5, 0.0, 300.0, 0.05 + 0.2 * kE05},  // below eps0: no rate factor
      {-1.5, 0.0, 0.0, 0.5, 800.0, 1.25 * (0.05 + 0.2 * kE05)},
  };
  for (const JcCase& c : cases) {
    // D1 to D5, then eps0, T0 and Tm; index 8 is the floor of the failure strain, zero here.
    const double p[12] = {0.05, 0.2, c.d3, c.d4, c.d5, 1.0, 300.0, 1300.0, 0.0};
    const Uniaxial u(300e6);
    // The effective stress and the rate are passed by reference. Starting them at zero asks the
    // model to work them out itself, which the checks below rely on.
    double d = 0.1, eff = 0.0, rate = c.rate;
    damage_jc_(p, d, u.s, eff, u.p, 0.01, rate, c.temperature, kDt);
    expect_rel(0.1 + 0.01 / c.expected_eps_f, d);
    expect_rel(300e6, eff);
    // A zero rate is replaced by the plastic increment over the time step, 0.01 / 1e-6 = 1e4. The
    // cases that start from zero have D4 = 0, so this does not change their failure strain.
    if (c.rate == 0.0) expect_rel(0.01 / kDt, rate);
  }
}

// Without a deviator there is no effective stress to form a triaxiality with, so damage stays at
// 0.3 although the plastic increment is 0.01.
TEST(DamageJc, ZeroDeviatorLeavesDamage) {
  const double p[12] = {0.05, 0.2, -1.5, 0, 0, 1.0};
  const double s[6] = {};
  double d = 0.3, eff = 0.0, rate = 0.0;
  damage_jc_(p, d, s, eff, 1e6, 0.01, rate, 0.0, kDt);
  EXPECT_EQ(d, 0.3);
  EXPECT_EQ(eff, 0.0);
}

// The formula alone gives 0.05 + 0.2 * exp(-0.5) = 0.171, which the floor 0.5 at index 8 raises,
// so damage is 0.01 / 0.5 = 0.02.
TEST(DamageJc, FailureStrainFloor) {
  const double p[12] = {0.05, 0.2, -1.5, 0, 0, 1.0, 0, 0, 0.5};
  const Uniaxial u(300e6);
  double d = 0.0, eff = 0.0, rate = 0.0;
  damage_jc_(p, d, u.s, eff, u.p, 0.01, rate, 0.0, kDt);
  expect_rel(0.02, d);
}

struct ClCase {
  int32_t regularise;
  // p8 and p9 count from 1 and go to indices 7 and 8: the exponent and the reference rate of the
  // rate factor.
  double volume, rate, p8, p9, expected;
};

// For V = 1e-3 the edge is 0.1 and 8e6 / 0.1 = 80e6 lies below Wc, so damage is 3e6 / 80e6 =
// 0.0375. A zero volume must fall back to Wc instead of dividing by zero.
TEST(DamageCl, CriticalWorkAndRateFactor) {
  // Wc 100e6, GI 8e6: with the switch and V = 1e-3, W = min(Wc, 8e6 / 0.1).
  const ClCase cases[] = {
      {0, 1e-3, 0.0, 0.0, 0.0, 300e6 * 0.01 / 100e6},
      {1, 1e-3, 0.0, 0.0, 0.0, 300e6 * 0.01 / 80e6},
      {1, 1e-9, 0.0, 0.0, 0.0, 300e6 * 0.01 / 100e6},  // GI / V^(1/3) above Wc
      {1, 0.0, 0.0, 0.0, 0.0, 300e6 * 0.01 / 100e6},
      {0, 0.0, 30.0, 0.5, 10.0, 300e6 * 0.01 / (100e6 * 2.0)},  // (30/10 + 1)^0.5 = 2
  };
  for (const ClCase& c : cases) {
    double p[12] = {100e6, 8e6};
    p[7] = c.p8;
    p[8] = c.p9;
    const Uniaxial u(300e6);
    double d = 0.0, second = 0.0;
    damage_cl_(p, d, second, u.s, 300e6, u.p, 0.01, c.rate, c.regularise, c.volume, kDt);
    expect_rel(c.expected, d);
    EXPECT_EQ(second, 0.0);
  }
}

// The largest principal stress is tau and the critical work is halved, so damage is 1e6 / 50e6 =
// 0.02.
TEST(DamageCl, LodeWeightInShear) {
  // Pure shear: xi = 0, weight 0, u = 1 - p7.
  double p[12] = {100e6};
  p[6] = 0.5;
  const double tau = 100e6;
  const double s[6] = {0, 0, 0, tau, 0, 0};
  double d = 0.0, second = 0.0;
  damage_cl_(p, d, second, s, std::sqrt(3.0) * tau, 0.0, 0.01, 0.0, 0, 0.0, kDt);
  expect_rel(tau * 0.01 / (100e6 * 0.5), d);
}

TEST(DamageCl, TensileDamage) {
  const Uniaxial u(300e6);
  {  // ts = 0: S jumps to 1 and stays there.
    const double p[12] = {100e6, 0.0, 200e6};
    double d = 0.0, second = 0.2;
    damage_cl_(p, d, second, u.s, 300e6, u.p, 0.0, 0.0, 0, 0.0, kDt);
    // 300e6 exceeds sigs = 200e6 at index 2, and with ts = 0 the jump takes a single call. The
    // plastic increment is zero, so D must not move with S.
    EXPECT_EQ(second, 1.0);
    EXPECT_EQ(d, 0.0);
    second = 1.0;
    const Uniaxial low(100e6);
    damage_cl_(p, d, second, low.s, 100e6, low.p, 0.0, 0.0, 0, 0.0, kDt);
    // 100e6 is below sigs, yet S keeps its value: unloading does not undo tensile damage.
    EXPECT_EQ(second, 1.0);
  }
  {  // ts 1e-3, as 2: S += dt / ts (1.5)^2.
    const double p[12] = {100e6, 0.0, 200e6, 1e-3, 2.0};
    double d = 0.0, second = 0.0;
    damage_cl_(p, d, second, u.s, 300e6, u.p, 0.0, 0.0, 0, 0.0, kDt);
    // The overstress ratio is 300 / 200 = 1.5 and its exponent 2, so one step adds 1e-3 * 2.25.
    expect_rel(kDt / 1e-3 * 2.25, second);
  }
  {  // sigs = 0 and no increment: nothing changes.
    const double p[12] = {100e6};
    double d = 0.25, second = 0.5;
    damage_cl_(p, d, second, u.s, 300e6, u.p, 0.0, 0.0, 0, 0.0, kDt);
    EXPECT_EQ(d, 0.25);
    EXPECT_EQ(second, 0.5);
  }
}

TEST(DamageZek, IsotropicAndGeneral) {
  const Uniaxial u(300.0);
  {
    const double p[12] = {2.0, 100.0, 1000.0};
    double d = 0.0, second = 1.0;
    damage_zek_iso_(p, d, second, u.s, u.p, 0.1, 0.01);
    // The second variable gathers work from the increment, 1 + 2 * 300 * 0.01 = 7. Damage then
    // uses the total plastic strain 0.1: (3000 + 7) / 1000 = 3.007.
    expect_rel(1.0 + 2.0 * 300.0 * 0.01, second);
    expect_rel((100.0 * 300.0 * 0.1 + second) / 1000.0, d);
  }
  {  // stress diag(300, 50, 20), strain diag(0.01, 0, 0), Czek 10: k = (0, 0.1, 0.1);
     // T = diag(B eps_p, 5 + B eps_p, 2 + B eps_p), largest 15.
    const double mean = 370.0 / 3.0;
    // The mean is taken out here and passed as pressure -mean, so the model recovers 300, 50 and
    // 20.
    const double s[6] = {300.0 - mean, 50.0 - mean, 20.0 - mean, 0, 0, 0};
    const double strain[6] = {0.01, 0, 0, 0, 0, 0};
    const double p[12] = {0.0, 100.0, 10.0, 30.0};
    double d = 0.0, second = 3.0;
    // A return value of 0 means the point was evaluated. The second variable is not accumulated in
    // this model: the 3.0 put in comes back as zero.
    EXPECT_EQ(damage_zek_general_(p, d, second, s, -mean, strain, 0.1, 0.01), 0);
    EXPECT_EQ(second, 0.0);
    expect_rel(0.5, d);
    // Even a shear strain of 1e-6 makes the model return 1, so the test for shear has no tolerance
    // at this size.
    const double sheared[6] = {0.01, 0, 0, 0, 1e-6, 0};
    EXPECT_EQ(damage_zek_general_(p, d, second, s, -mean, sheared, 0.1, 0.01), 1);
  }
}

// The first five parameters are limits, in order, on the equivalent strain of the full tensor, the
// largest and the smallest principal strain, the volume strain and the equivalent deviatoric
// strain. A zero limit switches its criterion off.
TEST(DamageStrain, EachCriterionAndSecond) {
  const double strain[6] = {0.01, -0.004, 0.002, 0.0, 0.0, 0.0};
  const double m = 0.008 / 3.0;
  const double dev = std::sqrt(
      2.0 / 3.0 *
      ((0.01 - m) * (0.01 - m) + (-0.004 - m) * (-0.004 - m) + (0.002 - m) * (0.002 - m)));
  const double geo = std::sqrt(2.0 / 3.0 * (1e-4 + 16e-6 + 4e-6));
  struct Case {
    double p[12];
    double expected;
  } cases[] = {
      {{0.1}, geo / 0.1},
      {{0, 0.02}, 0.5},
      {{0, 0, -0.002}, 2.0},
      {{0, 0, 0, 0.016}, 0.5},
      {{0, 0, 0, 0, 0.1}, dev / 0.1},
      {{0.1, 0.05}, 0.2},  // the larger of the two
  };
  for (const Case& c : cases) {
    // Damage is computed afresh from the current strain, so the 7.0 must vanish. The second
    // variable, 0.25 in the repeat call, is added on top.
    double d = 7.0;
    damage_strain_(c.p, d, 0.0, strain, 0.008);
    expect_rel(c.expected, d);
    damage_strain_(c.p, d, 0.25, strain, 0.008);
    expect_rel(c.expected + 0.25, d);
  }
  // Engineering shear: eps_xy = 0.01 has principal strains +-0.005.
  const double shear[6] = {0, 0, 0, 0.01, 0, 0};
  // Only the limit on the largest principal strain is set, giving 0.005 / 0.01 = 0.5. Taking the
  // shear as a tensor component would give 1.
  const double p[12] = {0, 0.01};
  double d = 0.0;
  damage_strain_(p, d, 0.0, shear, 0.0);
  expect_rel(0.5, d);
}

// Compression beyond the threshold counts: 1 + 10 * (0.02 - 0.005) = 1.15, and the weight acts
// from both sides, so 200 becomes 200 * 1.15^2 = 264.5.
TEST(DamageZek, CompressedDirectionsWeighTheStress) {
  // Strain diag(0.01, -0.02, 0), n 10, threshold 0.005: M = diag(1, 1.15, 1);
  // stress diag(100, 200, 0) seen as diag(100, 264.5, 0).
  const double strain[6] = {0.01, -0.02, 0, 0, 0, 0};
  const double mean = 100.0;
  const double s[6] = {0.0, 100.0, -100.0, 0, 0, 0};
  const double p[12] = {1000.0, 10.0, 0.005};
  double d = 0.0;
  damage_zek_(p, d, s, -mean, strain, 0.01);
  expect_rel(264.5 * 0.01 / 1000.0, d);
  double still = 0.4;
  damage_zek_(p, still, s, -mean, strain, 0.0);  // no plastic increment (an elastic point)
  EXPECT_EQ(still, 0.4);
}

TEST(DamageMtsb, AtMostOnePerCall) {
  // The tiny failure strain would give an increment of about 1e28. The model limits the increment
  // to 1, not the total, hence 1.5.
  const double tiny[12] = {1e-30};
  double d = 0.5;
  damage_mtsb_(tiny, d, 0.0, 0.01, kDt);
  EXPECT_EQ(d, 1.5);
  const double p[12] = {0.1, 1e-9, 1e-5, 0.0};
  d = 0.0;
  damage_mtsb_(p, d, 1e8, 0.001, kDt);  // eps_f = 0.1 + 0.1 + 1e-5 * 1000
  expect_rel(0.001 / 0.21, d);
}

// Strength falls with damage: 100 * (1 - 0.5) = 50, and 60 / 50 = 1.2. Without damage the ratio is
// 0.6, and since no time constant is set the second variable follows it down.
TEST(DamageBrittle, StrengthHalvedAtHalfDamage) {
  const Uniaxial u(60.0);
  const double p[12] = {100.0, 1e20, 0.0, 0.0, 0.0};
  double second = 0.0;
  damage_brittle_fracture_(p, 0.5, second, u.s, u.p, kDt);
  expect_rel(1.2, second);
  damage_brittle_fracture_(p, 0.0, second, u.s, u.p, kDt);
  expect_rel(0.6, second);
  const double relaxed[12] = {50.0, 1e20, 1e-3, 2.0, 0.0};
  second = 0.0;
  damage_brittle_fracture_(relaxed, 0.0, second, u.s, u.p, kDt);
  // With a time constant the variable accumulates instead: dt / ts times (60 / 50)^2.
  expect_rel(kDt / 1e-3 * 1.44, second);
}

TEST(DamageCl0_45_90, DirectionInThePlane) {
  const double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Critical work at 0, 45 and 90 degrees from the first axis, interpolated linearly between
  // neighbouring angles.
  const double p[12] = {100.0, 200.0, 300.0};
  const Uniaxial along_x(300.0);
  double d = 0.0;
  damage_cl_0_45_90_(p, d, along_x.s, along_x.p, 0.01, axes);
  expect_rel(300.0 * 0.01 / 100.0, d);
  // Along z: normal to the plane of the first two axes, no damage.
  const double s_z[6] = {-100.0, -100.0, 200.0, 0, 0, 0};
  d = 0.0;
  damage_cl_0_45_90_(p, d, s_z, -100.0, 0.01, axes);
  EXPECT_EQ(d, 0.0);
  // Along y: theta = pi/2, phi = (pi/2 - 0.785398) / 0.785398.
  const double s_y[6] = {-100.0, 200.0, -100.0, 0, 0, 0};
  d = 0.0;
  damage_cl_0_45_90_(p, d, s_y, -100.0, 0.01, axes);
  // The constant 0.785398 is slightly less than pi/4, so phi comes out just above 1 and the
  // expected work is not exactly 300.
  const double phi = (std::numbers::pi / 2 - 0.785398) / 0.785398;
  EXPECT_NEAR(d, 300.0 * 0.01 / ((1.0 - phi) * 200.0 + phi * 300.0), 1e-9 * d);
}

TEST(DamageHc, LimitsOfXi) {
  // a 1, b 0.5, c 0.1, n 1; xi clipped at 1 (tension) and -1 (compression).
  const double p[12] = {1.0, 0.5, 0.1, 1.0};
  // The a values are differences between the stress functions in pairs. f3 is stored without its
  // minus sign, which is why it is subtracted below.
  struct Case {
    double s[6];
    double p;
    double a12, a23, a13, f1, f3;
  } cases[] = {
      {{2, -1, -1, 0, 0, 0},
       -2.9 / 3.0,
       1.000002827630609,
       4.241448911923573e-6,
       0.9999985861816971,
       2.0 / 3.0,
       0.33333191951503044},
      {{1, 1, -2, 0, 0, 0},
       2.9 / 3.0,
       0.000759332929066936,
       0.9996187034981209,
       1.000378036427188,
       0.33371151390675347,
       0.6666665225204343},
  };
  for (const Case& c : cases) {
    double d = 0.0, second = 0.0;
    // The deviators have a von Mises stress of 3, but 2.9 is passed. That puts xi = 27/2 * J3 /
    // eff^3 at about 1.107 in size, so the clip is really needed.
    damage_hc_(p, d, second, 0.0, c.s, 2.9, c.p, 0.01, 0.0, kDt);
    const double eta = -c.p / 2.9;
    const double h = 0.5 * (c.a12 + c.a23 + c.a13);
    const double b = h + 0.1 * (c.f1 + 2.0 * eta - c.f3);
    // In the first case b is about 1.1, so the failure strain is 0.5 and damage about 0.02. In the
    // second b is about 0.9 and damage about 0.0164.
    EXPECT_NEAR(d, 0.01 / (0.5 * 1.1 / b), 1e-9 * d);
  }
}

TEST(DamageHc, TensileDamageNeverFallsBelowWholePart) {
  double p[12] = {1.0, 0.5, 0.1, 1.0};
  p[6] = 100.0;                      // sigs
  p[7] = 1e-3;                       // ts
  p[8] = 1.0;                        // as
  const double hydrostatic[6] = {};  // sigma1 = -50
  double d = 0.0, second = 1.3;
  damage_hc_(p, d, second, 0.0, hydrostatic, 0.0, 50.0, 0.0, 0.0, kDt);
  // Under compression the second variable drops to its whole part: 1.3 becomes 1 and, below, 0.7
  // becomes 0.
  EXPECT_EQ(second, 1.0);
  second = 0.7;
  damage_hc_(p, d, second, 0.0, hydrostatic, 0.0, 50.0, 0.0, 0.0, kDt);
  EXPECT_EQ(second, 0.0);
  const Uniaxial tension(50.0);
  second = 0.2;
  damage_hc_(p, d, second, 0.0, tension.s, 50.0, tension.p, 0.0, 0.0, kDt);
  const double beta = std::exp(-kDt / 1e-3);
  // Below sigs the variable relaxes towards the stress ratio 50 / 100 = 0.5 with time constant ts,
  // moving from 0.2 to about 0.2003 in this step.
  expect_rel(beta * 0.2 + (1.0 - beta) * 0.5, second);
  p[7] = 0.0;
  const Uniaxial over(150.0);
  second = 0.2;
  damage_hc_(p, d, second, 0.0, over.s, 150.0, over.p, 0.0, 0.0, kDt);
  EXPECT_EQ(second, 1.0);
}

TEST(DamageXw, LodeBranches) {
  const double p[12] = {1.0, 0.5, 0.4, 0.2, 2.0};
  const Uniaxial u(300.0);  // L = 1: eps_f = A
  double d = 0.0;
  damage_xw_(p, d, u.s, 300.0, u.p, 0.01);
  // At L = 1 the Lode term drops out, leaving A = 1.0 * exp(-0.5 * 1/3) from the first two
  // parameters.
  EXPECT_NEAR(d, 0.01 / std::exp(-0.5 / 3.0), 1e-9 * d);
  const Uniaxial c(-300.0);  // L = -0.99874...: (1 + |L|^(1/2))^2
  d = 0.0;
  damage_xw_(p, d, c.s, 300.0, c.p, 0.01);
  const double a = std::exp(0.5 / 3.0), b = 0.4 * std::exp(0.2 / 3.0);
  const double root = std::sqrt(0.9987440780668981);
  EXPECT_NEAR(d, 0.01 / (a - (a - b) * (1.0 + root) * (1.0 + root)), 1e-7 * std::fabs(d));
}

TEST(DamageGoldthorpe, Constant) {
  const double p[12] = {0.5, 0.2, 0.0};
  const Uniaxial u(300.0);
  const double strain[6] = {0.01, -0.005, -0.005, 0, 0, 0};
  double d = 0.0, second = 0.1;
  damage_goldthorpe_(p, d, second, 300.0, u.p, strain, 0.01);
  // The growth depends on triaxiality 1/3: the exponent is 1.5 * 1/3 less a term in (1/3)^-1.5,
  // which is written as 3^1.5.
  const double grow = 0.67 * std::exp(0.5 - 0.03999999910593033 * std::pow(3.0, 1.5)) * 0.01 / 0.5;
  expect_rel(0.1 + grow, second);
  // The shear part uses half the spread of the principal strains, 0.5 * (0.01 + 0.005), times 0.2
  // / 0.5. It enters damage only and is not stored in the second variable.
  expect_rel(second + 0.2 / 0.5 * 0.5 * 0.015, d);
}

TEST(DamageRegularised, SizeFactorFromDmg0On) {
  // Size vectors (2,0,0), (0,1,0), (0,0,1); tension along x: l = 2, ratio0 1, c 2.
  const double sizes[9] = {2, 0, 0, 0, 1, 0, 0, 0, 1};
  const Uniaxial u(300.0);
  // Critical work, ratio0, dmg0 and c. Once damage has reached dmg0 the increment is multiplied by
  // (l / ratio0)^c = 4; the bound is inclusive, as the start at exactly 0.5 shows.
  const double p14[12] = {1000.0, 1.0, 0.5, 2.0};
  double below = 0.4, above = 0.5;
  damage_cl_regularize_(p14, below, u.s, u.p, 0.01, sizes);
  damage_cl_regularize_(p14, above, u.s, u.p, 0.01, sizes);
  expect_rel(0.4 + 300.0 * 0.01 / 1000.0, below);
  expect_rel(0.5 + 4.0 * 300.0 * 0.01 / 1000.0, above);

  // Model 16 (D1 0.5, D2 = D3 = 0: eps_f 0.5) at triaxiality -1/3, 0, 1/6, 1/3.
  double p16[12] = {0.5, 0.0, 0.0, 0.0, 0.0, 1.0};
  p16[9] = 1.0;   // ratio0
  p16[10] = 0.5;  // dmg0
  p16[11] = 2.0;  // c
  // The size factor is blended by triaxiality: 1 up to zero, the full 4 at 1/3 and linear between,
  // so 1/6 gives 1 + 3 * 0.5 = 2.5.
  struct Case {
    double pressure, factor;
  } cases[] = {{100.0, 1.0}, {0.0, 1.0}, {-50.0, 2.5}, {-100.0, 4.0}};
  for (const Case& c : cases) {
    double d = 0.5, eff = 300.0, rate = 1.0;
    damage_jc_regularize_(p16, d, u.s, eff, c.pressure, 0.01, rate, 0.0, sizes, kDt);
    expect_rel(0.5 + c.factor * 0.01 / 0.5, d);
    double early = 0.4;
    damage_jc_regularize_(p16, early, u.s, eff, c.pressure, 0.01, rate, 0.0, sizes, kDt);
    expect_rel(0.4 + 0.01 / 0.5, early);
  }
}

TEST(DamageClExtended, PhiZeroAndOne) {
  // Uniaxial 300: sigma1 300, sigma3 0; Wc 1000, gamma 2.
  const Uniaxial u(300.0);
  const double sizes[9] = {2, 0, 0, 0, 1, 0, 0, 0, 1};
  // base is the stress ratio that gets raised to gamma = 2. The work term is 0.003, so phi = 1
  // gives 0.003 and phi = 0 gives 0.012.
  struct Case {
    double phi, base;
  } cases[] = {{1.0, 1.0}, {0.0, 2.0}};
  for (const Case& c : cases) {
    const double p18[12] = {1000.0, c.phi, 2.0};
    double d = 0.0;
    damage_cl_extended_(p18, d, u.s, 300.0, u.p, 0.01);
    expect_rel(300.0 * 0.01 / 1000.0 * c.base * c.base, d);
    // ratio0 is 1, dmg0 0 and c 1, so the size factor 2 / 1 applies from the first increment.
    const double p19[12] = {1000.0, c.phi, 2.0, 1.0, 0.0, 1.0};  // full factor 2
    d = 0.0;
    damage_cl_extended_regularize_(p19, d, u.s, 300.0, u.p, 0.01, sizes);
    expect_rel(2.0 * 300.0 * 0.01 / 1000.0 * c.base * c.base, d);
  }
}

TEST(DamageShearBand, RelaxesAndGrows) {
  // The last two values are the relaxation time and the upper limit of the damage handed back.
  const double p[12] = {2.0, 1.0, 3.0, 0.1, 1e-4, 0.8};
  const Uniaxial u(300.0);  // L = 1, eta = 1/3
  double d = 0.0, second = 0.5;
  damage_adiabatic_shear_band_(p, d, second, u.s, 300.0, u.p, 0.01, kDt);
  const double b = 2.0 * std::exp(-1.0) * (1.0 + std::erf(3.0 * (1.0 / 3.0 - 0.1))) * 0.01;
  // L is 1 to the rounding of acos near 1 (about 1e-8).
  EXPECT_NEAR(second, std::exp(-kDt / 1e-4) * 0.5 + b, 1e-7 * second);
  EXPECT_EQ(d, second);
  second = 5.0;
  damage_adiabatic_shear_band_(p, d, second, u.s, 300.0, u.p, 0.0, kDt);
  // Without plastic strain 5.0 relaxes only to about 4.95, so damage is cut to the limit 0.8.
  EXPECT_EQ(d, 0.8);
}

TEST(LodeParameter, UniaxialShearCompression) {
  const Uniaxial t(300.0), c(-300.0);
  const double shear[6] = {0, 0, 0, 100.0, 0, 0};
  EXPECT_NEAR(lode_parameter_(t.s), 1.0, 1e-7);
  EXPECT_NEAR(lode_parameter_(shear), 1.0 - 0.63622 * std::numbers::pi / 2, 1e-7);
  // L is 1 - 0.63622 * acos(xi). In shear acos is pi/2, which leaves 0.000628 instead of zero; in
  // compression it is pi, giving -0.998744.
  EXPECT_NEAR(lode_parameter_(shear), 0.000628, 1e-6);
  EXPECT_NEAR(lode_parameter_(c.s), -0.9987440780668981, 1e-7);
}

// ---- Driver body ----------------------------------------------------------------

double drive(int32_t model, int32_t failure_type, double damage, const double* p,
             const double* fields = nullptr, const double* point_fields = nullptr) {
  // Stands in when no field numbers are given: a zero entry keeps the parameter as passed.
  static constexpr double kNone[12] = {};
  static constexpr double kAxes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const Uniaxial u(300.0);
  const double strain[6] = {0.01, -0.005, -0.005, 0, 0, 0};
  double second = 0.0, eff = 300.0, rate = 1.0;
  damage_1_(model, failure_type, fields ? fields : kNone, p, damage, second, u.s, eff, u.p, strain,
            0.1, 0.01, rate, 0.0, 0.0, kAxes, 0, 0.0, kDt, point_fields);
  return damage;
}

TEST(DamageDriver, PassThroughCapAndNaN) {
  const double none[12] = {};
  // Models 0 and 20 add no damage, so these calls show the cap alone. It holds for failure types 0
  // and 1, while type 2 lets damage pass 1.
  EXPECT_EQ(drive(0, 1, 0.3, none), 0.3);
  EXPECT_EQ(drive(20, 1, 0.3, none), 0.3);
  EXPECT_EQ(drive(0, 1, 1.5, none), 1.0);
  EXPECT_EQ(drive(20, 0, 1.5, none), 1.0);
  EXPECT_EQ(drive(0, 2, 1.5, none), 1.5);
  const double tiny[12] = {1e-30};
  EXPECT_EQ(drive(7, 2, 0.9, tiny), 1.9);  // node splitting: not capped
  EXPECT_EQ(drive(7, 1, 0.9, tiny), 1.0);
  // Comparisons with NaN are false, so a plain "greater than 1" test would let it through. The
  // driver has to turn it into full damage.
  EXPECT_EQ(drive(0, 1, std::numeric_limits<double>::quiet_NaN(), none), 1.0);
  const double zero_wc[12] = {0.0};
  EXPECT_EQ(drive(14, 1, 0.0, zero_wc), 1.0);  // infinite increment
}

TEST(DamageDriver, Models10And17Alike) {
  const double p[12] = {100.0, 200.0, 300.0, 1.0, 0.0, 1.0};
  EXPECT_EQ(drive(10, 1, 0.0, p), drive(17, 1, 0.0, p));
  expect_rel(300.0 * 0.01 / 100.0, drive(10, 1, 0.0, p));
}

TEST(DamageDriver, FieldSubstitution) {
  // Model 1 with D1 from field 3 of the point: 0.5 (D2 0).
  const double p[12] = {0.0, 0.0, 0.0, 0.0, 0.0, 1.0};
  // An entry is the number, counted from 1, of the point field that replaces the parameter. Here 3
  // picks 0.5; the 9.0 entries would show a wrong pick.
  double fields[12] = {3.0};
  const double point_fields[4] = {9.0, 9.0, 0.5, 9.0};
  expect_rel(0.01 / 0.5, drive(1, 1, 0.0, p, fields, point_fields));
  // Model 3 with Wzek (parameter 3) from field 2 of the point: 500.
  const double p3[12] = {0.0, 100.0, 1e9};
  double f3[12] = {};
  f3[2] = 2.0;
  const double wzek[2] = {9.0, 500.0};
  // The expected value is 6, so failure type 2 is needed to keep it from being cut to 1.
  expect_rel(100.0 * 300.0 * 0.1 / 500.0, drive(3, 2, 0.0, p3, f3, wzek));
  // Parameter 10 (ratio0 of model 16) is never taken from a field.
  double p16[12] = {0.5, 0.0, 0.0, 0.0, 0.0, 1.0};
  p16[9] = 0.5, p16[10] = 0.0, p16[11] = 2.0;  // size factor (1 / 0.5)^2 = 4
  double f16[12] = {};
  // If this entry were honoured, ratio0 would become 1e6 and the size factor would almost vanish
  // instead of being 4.
  f16[9] = 1.0;
  const double huge_field[1] = {1e6};
  expect_rel(4.0 * 0.01 / 0.5, drive(16, 2, 0.0, p16, f16, huge_field));
}

// This calls damage_1_ directly because drive() returns only the damage and its strain has no
// shear. The 0.001 shear makes model 4 stop, and the driver must pass that on in its return value.
TEST(DamageDriver, Model4ShearNotFinished) {
  const double p[12] = {0.0, 1.0, 1.0, 1.0};
  const double none[12] = {};
  const Uniaxial u(300.0);
  const double strain[6] = {0.01, 0, 0, 0, 0, 0.001};
  double d = 0.0, second = 0.0, eff = 300.0, rate = 0.0;
  EXPECT_EQ(damage_1_(4, 1, none, p, d, second, u.s, eff, u.p, strain, 0.1, 0.01, rate, 0.0, 0.0,
                      none, 0, 0.0, kDt, nullptr),
            kDamageNotFinished);
}

}  // namespace
