// Johnson–Cook and the von Mises return of the solid particles on strain-
// rate paths with closed forms (uniaxial strain, pure shear, hydrostatic,
// rigid rotation), heating, the three damage models against hand sums, and
// the other metal models (tabulated, Zerilli–Armstrong, Steinberg–Guinan).
#include <gtest/gtest.h>

#include <cmath>

#include "materials/damage/damage_models.h"
#include "solid_test_support.h"
#include "stress_bodies.h"

namespace {

using namespace solid_test;
namespace slot = vesk::solid::slot;

constexpr double kG = 80e9, kA = 300e6, kB = 2e9, kRho0 = 7850, kCp = 450, kBeta = 0.9;

// Johnson–Cook with linear hardening (n = 1) and no rate or thermal term;
// no equation of state, so the pressure stays as set.
template <class Real>
Particle<Real> linear_jc() {
  Particle<Real> q;
  q.prop(0) = Real(kRho0);
  q.prop(1) = Real(160e9);
  q.prop(3) = Real(-1e15);
  q.prop(9) = Real(7);
  q.prop(30) = Real(2);
  q.prop(33) = Real(kG);
  q.prop(34) = Real(kA);
  q.prop(35) = Real(kB);
  q.prop(36) = Real(1);
  q.prop(39) = Real(293);
  q.prop(40) = Real(1e9);
  q.prop(41) = Real(1);
  q.prop(42) = Real(kCp);
  q.prop(43) = Real(kBeta);
  q.rho = Real(kRho0);
  q.slot(slot::kTemperature) = Real(293);
  return q;
}

// One plastic step: Δε_p = (σ_eq − σ_y)/(3G + B) exactly, the returned
// stress on the hardened yield surface, heating by β·σ_eq·Δε_p/(ρ0·c_p),
// and the smoothed strain rate stored even with C = 0.
TEST(VeskSolidMetal, JohnsonCookLinearHardeningReturnIsExact) {
  Particle<double> q = linear_jc<double>();
  const double dt = 1e-6, r = 1.5 * kA / (3 * kG * dt);
  q.rate(r, -r / 2, -r / 2);
  ASSERT_TRUE(q.step(dt));
  const double trial = 1.5 * kA;
  const double dep = (trial - kA) / (3 * kG + kB);
  EXPECT_LT(rel(q.slot(slot::kPlasticStrain), dep), 1e-12);
  EXPECT_LT(rel(q.seq(), kA + kB * dep), 1e-12);
  EXPECT_LT(rel(q.slot(slot::kEquivalentStress), kA + kB * dep), 1e-12);
  EXPECT_LT(rel(q.slot(slot::kTemperature) - 293, kBeta * (kA + kB * dep) * dep / (kRho0 * kCp)),
            1e-10);
  EXPECT_LT(rel(q.slot(slot::kStrainRate), 0.1 * r), 1e-12);
  // The deviator keeps its direction.
  EXPECT_LT(rel(q.sd.y, -q.sd.x / 2), 1e-12);
}

template <class Real>
void yield_threshold() {
  struct Case {
    double factor;  // σ_eq / σ_y
    bool yields;
  };
  for (const Case& k : {Case{1.0, false}, Case{1.000005, false}, Case{1.00002, true}}) {
    Particle<Real> q = linear_jc<Real>();
    q.sd = v4<Real>(2e8, -1e8, -1e8, 0);
    const double seq = q.seq();
    q.prop(34) = Real(seq / k.factor);
    if (k.factor == 1.0) q.prop(34) = vesk::solid::equivalent_stress(q.sd, q.so);
    q.step(1e-6);
    EXPECT_EQ(q.slot(slot::kPlasticStrain) > Real(0), k.yields) << k.factor;
  }
}

TEST(VeskSolidMetal, YieldsFromOnePointZeroZeroZeroOneTimesTheYieldStress) {
  yield_threshold<float>();
  yield_threshold<double>();
}

// Uniaxial strain: elastic until 2G·ε reaches σ_y, then σ_eq hardens with
// slope 2G·B/(3G + B) per unit strain.
TEST(VeskSolidMetal, UniaxialStrainYieldsAtTheClosedFormStrainAndHardensLinearly) {
  Particle<double> q = linear_jc<double>();
  const double dt = 1e-6, step_strain = kA / (2 * kG) / 10.5;
  q.rate(step_strain / dt, 0, 0);
  int first_plastic = 0;
  double previous = 0;
  for (int k = 1; k <= 20; ++k) {
    q.step(dt);
    if (first_plastic == 0 && q.slot(slot::kPlasticStrain) > 0) first_plastic = k;
    if (k == 19) previous = q.seq();
  }
  EXPECT_EQ(first_plastic, 11);
  const double slope = 2 * kG * kB / (3 * kG + kB);
  EXPECT_LT(rel((q.seq() - previous) / step_strain, slope), 1e-6);
}

// Pure shear: yield at sxy = σ_y/√3; after the return σ_eq = A + B·ε_p and
// only the shear component is non-zero.
TEST(VeskSolidMetal, PureShearReturnsToTheHardenedYield) {
  Particle<double> q = linear_jc<double>();
  const double dt = 1e-6, g = 0.6 * kA / std::sqrt(3.0) / (2 * kG * dt);
  q.rate(0, 0, 0, g, 0, 0);
  q.step(dt);
  EXPECT_EQ(q.slot(slot::kPlasticStrain), 0.0);
  q.step(dt);
  const double ep = q.slot(slot::kPlasticStrain);
  EXPECT_GT(ep, 0.0);
  EXPECT_LT(rel(q.seq(), kA + kB * ep), 1e-12);
  EXPECT_EQ(q.sd.x, 0.0);
  EXPECT_EQ(q.so.y, 0.0);
  EXPECT_EQ(q.so.z, 0.0);
}

// Johnson–Cook, the tabulated metal and Steinberg–Guinan set up with the
// same linear hardening σ_y = A + B·ε_p.
Particle<double> linear_hardening(int code) {
  Particle<double> q = linear_jc<double>();
  q.prop(30) = code;
  if (code == 3) {
    for (int k = 34; k < 46; ++k) q.prop(k) = 0;
    q.prop(34) = 1;
    q.prop(40) = 293;
    q.prop(41) = 1e9;
    q.curve_ints = {0, 1, 3, 0, 0, 0, 0, 0, 0, 0};
    q.curve_values = {0, kA, 1, kA + kB, 2, kA + 2 * kB};
    q.slot(slot::kYield) = kA;
  }
  if (code == 57) {
    for (int k = 34; k < 46; ++k) q.prop(k) = 0;
    q.prop(34) = kA;       // Y0
    q.prop(35) = kB / kA;  // β_h
    q.prop(36) = 1;        // n_h
    q.prop(40) = 1e12;     // Y_max
    q.prop(41) = 1e9;      // T_m0
    q.prop(44) = 293;      // T0
  }
  return q;
}

// Uniaxial strain: elastic until 2G·ε reaches σ_y, then σ_eq hardens with
// slope 2G·B/(3G + B); pure shear returns onto A + B·ε_p.
TEST(VeskSolidMetal, LinearHardeningPathsOfEachMetalModel) {
  for (int code : {2, 3, 57}) {
    Particle<double> q = linear_hardening(code);
    const double dt = 1e-6, step_strain = kA / (2 * kG) / 10.5;
    q.rate(step_strain / dt, 0, 0);
    int first_plastic = 0;
    double previous = 0;
    for (int k = 1; k <= 20; ++k) {
      q.step(dt);
      if (first_plastic == 0 && q.slot(slot::kPlasticStrain) > 0) first_plastic = k;
      if (k == 19) previous = q.seq();
    }
    EXPECT_EQ(first_plastic, 11) << code;
    EXPECT_LT(rel((q.seq() - previous) / step_strain, 2 * kG * kB / (3 * kG + kB)), 1e-6) << code;
    Particle<double> s = linear_hardening(code);
    const double g = 0.6 * kA / std::sqrt(3.0) / (2 * kG * dt);
    s.rate(0, 0, 0, g, 0, 0);
    s.step(dt);
    s.step(dt);
    const double ep = s.slot(slot::kPlasticStrain);
    EXPECT_GT(ep, 0.0) << code;
    EXPECT_LT(rel(s.seq(), kA + kB * ep), 1e-9) << code;
    EXPECT_EQ(s.sd.x, 0.0) << code;
  }
}

// A hydrostatic rate leaves the deviator zero whatever the model.
TEST(VeskSolidMetal, HydrostaticPathLeavesTheDeviatorZero) {
  for (int code : {1, 2, 3, 41, 57}) {
    Particle<double> q = linear_jc<double>();
    q.prop(30) = code;
    q.prop(34) = 1;  // curve 1 of code 3
    q.curve_ints = {0, 1, 3, 0, 0, 0, 0, 0, 0, 0};
    q.curve_values = {0, kA, 1, kA + kB, 2, kA + 2 * kB};
    q.slot(slot::kYield) = kA;
    q.slot(slot::kMeltCap) = 1e9;
    q.prop(41) = (code == 57 || code == 3) ? 1e9 : 1;
    q.rate(1e4, 1e4, 1e4);
    for (int k = 0; k < 5; ++k) q.step(1e-6);
    EXPECT_EQ(q.seq(), 0.0) << code;
    EXPECT_EQ(q.slot(slot::kPlasticStrain), 0.0) << code;
  }
}

// A prestressed particle turned rigidly (Jaumann, material, Jaumann) keeps
// its equivalent stress to second order in the turn of the step.
TEST(VeskSolidMetal, RigidRotationKeepsTheEquivalentStress) {
  for (int code : {1, 2, 3, 41, 57}) {
    auto error = [code](double angle) {
      Particle<double> q = linear_jc<double>();
      q.prop(30) = code;
      q.prop(34) = code == 3 ? 1 : 4e8;  // code 3: hardening curve 1
      q.prop(41) = code == 2 ? 1 : 1e9;  // melt temperature of codes 3 and 57
      q.curve_ints = {0, 1, 3, 0, 0, 0, 0, 0, 0, 0};
      q.curve_values = {0, 4e8, 1, 4e8 + kB, 2, 4e8 + 2 * kB};
      q.slot(slot::kYield) = 4e8;
      q.slot(slot::kMeltCap) = 1e9;
      q.sd = v4<double>(2e8, -1.2e8, -0.8e8, 0);
      q.so = v4<double>(0.5e8, 0.3e8, -0.2e8, 0);
      const double before = q.seq();
      const double dt = 1e-6, omega = angle / dt;
      const double4 spin{omega, 0.3 * omega, -0.2 * omega, 0};
      const uint32_t status = 0;
      vesk::jaumann_body(0, &q.sd, &q.so, &spin, dt, &status, 1, 0);
      q.step(dt);
      vesk::jaumann_body(0, &q.sd, &q.so, &spin, dt, &status, 1, 0);
      EXPECT_EQ(q.slot(slot::kPlasticStrain), 0.0) << code;
      return std::fabs(q.seq() - before) / before;
    };
    const double coarse = error(0.01), fine = error(0.005);
    EXPECT_LT(coarse, 1e-3) << code;
    EXPECT_GT(coarse / fine, 3.5) << code;
    EXPECT_LT(coarse / fine, 4.5) << code;
  }
}

// The fluid model drops the deviator whatever the trial; a code without a
// model keeps the elastic trial.
TEST(VeskSolidMetal, FluidDropsTheDeviatorUnlistedCodesKeepTheTrial) {
  for (int code : {8, 99}) {
    Particle<double> q = linear_jc<double>();
    q.prop(30) = code;
    const double dt = 1e-6, r = 1e4;
    q.rate(r, -r / 2, -r / 2);
    q.step(dt);
    EXPECT_LT(rel(q.seq(), code == 8 ? 0.0 : 3 * kG * dt * r, 1.0), 1e-12) << code;
  }
}

// Damage model 1 against the hand sum: rate and temperature terms and the
// pressure term all non-zero.
TEST(VeskSolidMetal, JohnsonCookDamageMatchesTheHandSum) {
  Particle<double> q = linear_jc<double>();
  const double d1 = 0.05, d2 = 3.44, d3 = -2.12, d4 = 0.002, d5 = 0.61, rate0 = 1, tr = 293,
               tm = 1356;
  q.prop(46) = 1;
  q.prop(48) = d1;
  q.prop(49) = d2;
  q.prop(50) = d3;
  q.prop(51) = d4;
  q.prop(52) = d5;
  q.prop(53) = rate0;
  q.prop(54) = tr;
  q.prop(55) = tm;
  q.p = 1e8;
  q.slot(slot::kStrainRate) = 5000;
  const double dt = 1e-6, r = 1.5 * kA / (3 * kG * dt);
  q.rate(r, -r / 2, -r / 2);
  q.step(dt);
  const double dep = (1.5 * kA - kA) / (3 * kG + kB);
  const double seq = kA + kB * dep;
  const double t = 293 + kBeta * seq * dep / (kRho0 * kCp);
  const double rate = 0.9 * 5000 + 0.1 * r;
  const double ef = (1 + d4 * std::log(rate / rate0)) * (1 + d5 * (t - tr) / (tm - tr)) *
                    (d1 + d2 * std::exp(std::fabs(d3) * 1e8 / seq));
  EXPECT_LT(rel(q.slot(slot::kDamage), dep / ef), 1e-10);
}

// Damage model 2: W grows by Δε_p·max(σ_max, 0)/W_c, σ_max the largest
// principal value of s − p·I; with W_0 = 0, D = W.
TEST(VeskSolidMetal, CockcroftLathamDamageMatchesTheHandSum) {
  Particle<double> q = linear_jc<double>();
  q.prop(46) = 2;
  q.prop(48) = 1e8;
  q.p = -5e7;
  const double dt = 1e-6, r = 1.5 * kA / (3 * kG * dt);
  q.rate(r, -r / 2, -r / 2);
  q.step(dt);
  const double dep = (1.5 * kA - kA) / (3 * kG + kB);
  const double seq = kA + kB * dep;
  const double w = dep * (2.0 / 3.0 * seq + 5e7) / 1e8;
  EXPECT_LT(rel(q.slot(slot::kAuxiliaryDamage), w), 1e-10);
  EXPECT_LT(rel(q.slot(slot::kDamage), w), 1e-10);
}

// Damage model 12 gives the element library's Hosford–Coulomb fracture
// strain for triaxialities up to 1, on uniaxial, shear and biaxial states.
TEST(VeskSolidMetal, HosfordCoulombEqualsTheElementModel) {
  const double a = 1.4, b = 0.9, c = 0.03, nf = 0.1, t0 = 293, ts = 900;
  struct State {
    double s[6];
  };
  const State states[] = {{{2, -1, -1, 0, 0, 0}},
                          {{0, 0, 0, 1, 0, 0}},
                          {{1, 1, -2, 0, 0, 0}},
                          {{1.2, -0.3, -0.9, 0.4, -0.2, 0.1}}};
  for (const State& st : states) {
    for (double eta : {-0.5, 0.0, 0.33, 0.6, 1.0}) {
      Point<double> pt{};
      pt.d = v4<double>(1e8 * st.s[0], 1e8 * st.s[1], 1e8 * st.s[2], 0);
      pt.o = v4<double>(1e8 * st.s[3], 1e8 * st.s[4], 1e8 * st.s[5], 0);
      const double seq = vesk::solid::equivalent_stress(pt.d, pt.o);
      const double p = -eta * seq, inc = 1e-3, t = 500;
      std::vector<double> pr(61, 0.0);
      pr[46] = 12;
      pr[48] = a;
      pr[49] = b;
      pr[50] = c;
      pr[51] = nf;
      pr[52] = t0;
      pr[53] = ts;
      double damage = 0, w = 0;
      const vesk::solid::DamageInput<double> in{inc, 0, seq, p, t, 1e-6};
      vesk::solid::sphdamage_hc(pr.data(), in, pt, damage, w);
      const double params[11] = {a, b, c, nf, t0, ts, 0, 0, 0, 0, 0};
      const double s6[6] = {pt.d.x, pt.d.y, pt.d.z, pt.o.x, pt.o.y, pt.o.z};
      double element = 0, second = 0;
      damage_hc_(params, element, second, 0.0, s6, seq, p, inc, t, 1e-6);
      EXPECT_GT(damage, 0.0);
      EXPECT_LT(rel(damage, element), 1e-12) << eta;
    }
  }
}

// A particle damaged through loses its deviator (State 222) and, with the
// erosion flag, is removed at its next update; then only pressure and
// stress are cleared.
template <class Real>
void damage_through_erodes() {
  Particle<Real> q = linear_jc<Real>();
  q.prop(9) = Real(0);
  q.prop(46) = Real(1);
  q.prop(47) = Real(1.7);  // rounded toward zero: 1
  q.prop(48) = Real(1e-6);
  q.slot(slot::kDamage) = Real(0.5);
  const double dt = 1e-6, r = 1.5 * kA / (3 * kG * dt);
  q.rate(r, -r / 2, -r / 2);
  q.step(dt);
  EXPECT_GE(q.slot(slot::kDamage), Real(1));
  EXPECT_EQ(q.state(), Real(222));
  EXPECT_EQ(q.seq(), 0.0);
  EXPECT_EQ(q.slot(slot::kEquivalentStress), Real(0));
  EXPECT_EQ(q.status, 0u);
  q.step(dt);
  EXPECT_EQ(q.status, 1u);
  EXPECT_EQ(q.seq(), 0.0);
  q.p = Real(5);
  q.sd.x = Real(3);
  q.step(dt);
  EXPECT_EQ(q.p, Real(0));
  EXPECT_EQ(q.sd.x, Real(0));
}

TEST(VeskSolidMetal, DamagedThroughLosesTheDeviatorAndErodesAtTheNextUpdate) {
  damage_through_erodes<float>();
  damage_through_erodes<double>();
}

// Without the erosion flag a damaged particle stays, with zero deviator and
// slot 0 every step; a melted one is marked 22.
TEST(VeskSolidMetal, DamagedOrMeltedWithoutErosionStays) {
  Particle<double> q = linear_jc<double>();
  q.slot(slot::kDamage) = 1;
  q.rate(1e3, -5e2, -5e2);
  for (int k = 0; k < 3; ++k) {
    q.step(1e-6);
    EXPECT_EQ(q.status, 0u);
    EXPECT_EQ(q.seq(), 0.0);
    EXPECT_EQ(q.slot(slot::kEquivalentStress), 0.0);
  }
  Particle<double> m = linear_jc<double>();
  m.slot(slot::kTemperature) = 1e9;
  m.step(1e-6);
  EXPECT_EQ(m.state(), 22.0);
}

// Code 3 without rate dependence: the current yield in slot 8 follows the
// hardening curve as plastic strain accumulates.
template <class Real>
void tabulated_follows_the_curve() {
  Particle<Real> q = linear_jc<Real>();
  q.prop(30) = Real(3);
  q.prop(34) = Real(2);  // curve 2
  q.prop(40) = Real(293);
  q.prop(41) = Real(1e9);
  q.curve_ints = {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 5, 0, 0, 0, 0, 0, 0, 0};
  q.curve_values = {0, 0, 0, kA, 0.001, kA + 0.001 * kB, 0.01, kA + 0.01 * kB, 1, kA + 1 * kB};
  q.slot(slot::kYield) = Real(kA);
  const double dt = 1e-6, r = 0.3 * kA / (3 * kG * dt);
  q.rate(r, -r / 2, -r / 2);
  for (int k = 0; k < 40; ++k) q.step(dt);
  const double ep = q.slot(slot::kPlasticStrain);
  EXPECT_GT(ep, 0.001);
  EXPECT_LT(rel(q.slot(slot::kYield), kA + kB * ep), 10 * (sizeof(Real) == 4 ? 1e-6 : 1e-12));
}

TEST(VeskSolidMetal, TabulatedMetalYieldFollowsTheCurve) {
  tabulated_follows_the_curve<float>();
  tabulated_follows_the_curve<double>();
}

// Code 3 with the rate factor (1 + ε̇/C)^p: the returned stress lies above
// the static yield and the stored rate is the plastic strain rate.
TEST(VeskSolidMetal, TabulatedMetalWithRateHardensAboveTheStaticYield) {
  Particle<double> q = linear_jc<double>();
  q.prop(30) = 3;
  q.prop(34) = 1;
  q.prop(37) = 0.2;  // p
  q.prop(38) = 40;   // C
  q.prop(41) = 1e9;
  q.curve_ints = {0, 1, 3, 0, 0, 0, 0, 0, 0, 0};
  q.curve_values = {0, kA, 1, kA + kB, 2, kA + 2 * kB};
  q.slot(slot::kYield) = kA;
  const double dt = 1e-6, r = 1.5 * kA / (3 * kG * dt);
  q.rate(r, -r / 2, -r / 2);
  q.step(dt);
  const double ep = q.slot(slot::kPlasticStrain), rate = q.slot(slot::kStrainRate);
  EXPECT_GT(ep, 0.0);
  EXPECT_LT(rel(rate, ep / dt), 1e-2);
  const double dynamic = q.slot(slot::kYield) * std::pow(1 + rate / 40, 0.2);
  EXPECT_LT(rel(q.seq(), dynamic), 0.01);
  EXPECT_GT(q.seq(), kA + kB * ep);
}

// Codes 3 and 41 with no yield stress stored yet (slot 8 starts at 0) take
// it from the curve or the rate-free flow stress: a trial just below it
// stays elastic, one above it returns onto it.
TEST(VeskSolidMetal, UnsetYieldStressStartsFromTheModel) {
  for (int code : {3, 41}) {
    for (double factor : {0.99, 1.5}) {
      Particle<double> q = linear_jc<double>();
      q.prop(30) = code;
      double yield = kA;
      if (code == 3) {
        q.prop(34) = 1, q.prop(41) = 1e9;
        q.curve_ints = {0, 1, 2, 0, 0, 0, 0, 0, 0, 0};
        q.curve_values = {0, kA, 1, kA + kB};
      } else {
        for (int k = 34; k <= 45; ++k) q.prop(k) = 0;
        q.prop(34) = kA, q.prop(41) = 1;  // σ0 alone, the reference rate
        q.slot(slot::kMeltCap) = 1e9;  // melting temperature
      }
      q.sd = v4<double>(2.0 / 3.0 * yield * factor, -yield * factor / 3, -yield * factor / 3, 0);
      q.step(1e-9);
      if (factor < 1) {
        EXPECT_EQ(q.slot(slot::kPlasticStrain), 0.0) << code;
        EXPECT_NEAR(q.seq(), yield * factor, 1e-6 * yield) << code;
      } else {
        EXPECT_GT(q.slot(slot::kPlasticStrain), 0.0) << code;
        EXPECT_LT(q.seq(), 1.01 * (yield + kB * q.slot(slot::kPlasticStrain))) << code;
        EXPECT_GT(q.seq(), 0.99 * yield) << code;
      }
    }
  }
}

// Code 41: the flow stress does not fall below its value at ε̇0, and a
// plastic step returns onto it.
TEST(VeskSolidMetal, ZerilliArmstrongBelowTheReferenceRateAndItsReturn) {
  const vesk::solid::ZerilliArmstrong<double> za{2e8,    1e8, 5e8, 0.005, 0.0003, 0.003,
                                                 0.0002, 3e8, 0.5, 1.0,   400};
  EXPECT_EQ(za(0.1, 0.5), za(0.1, 1.0));
  EXPECT_EQ(za(0.1, 0.0), za(0.1, 1.0));
  EXPECT_GT(za(0.1, 1e3), za(0.1, 1.0));
  Particle<double> q = linear_jc<double>();
  q.prop(30) = 41;
  q.prop(34) = 1.5e8;   // C0
  q.prop(35) = 1e4;     // k
  q.prop(36) = 1e-4;    // d
  q.prop(37) = 3e8;     // C5
  q.prop(38) = 0.5;     // n
  q.prop(39) = 1e8;     // C1
  q.prop(40) = 5e8;     // C2
  q.prop(41) = 1;       // ε̇0
  q.prop(42) = 0.003;   // C3′
  q.prop(43) = 0.0002;  // C4′
  q.prop(44) = 0.005;   // C3
  q.prop(45) = 0.0003;  // C4
  q.prop(59) = kCp;
  q.prop(60) = kBeta;
  q.slot(slot::kMeltCap) = 1e9;
  const vesk::solid::ZerilliArmstrong<double> flow{
      1.5e8 + 1e4 / std::sqrt(1e-4), 1e8, 5e8, 0.005, 0.0003, 0.003, 0.0002, 3e8, 0.5, 1.0, 293};
  q.slot(slot::kYield) = flow(0, 1);
  const double dt = 1e-6, r = 1.6 * flow(0, 1) / (3 * kG * dt);
  q.rate(r, -r / 2, -r / 2);
  q.step(dt);
  const double ep = q.slot(slot::kPlasticStrain), rate = q.slot(slot::kStrainRate);
  EXPECT_GT(ep, 0.0);
  // Converged radial return: σ = σ_trial − 3G·Δε_p, above the flow stress
  // at the start strain and the converged rate.
  EXPECT_LT(rel(q.seq(), 1.6 * flow(0, 1) - 3 * kG * ep), 2e-3);
  EXPECT_GT(q.seq(), 0.999 * flow(0, rate));
  EXPECT_GT(q.slot(slot::kTemperature), 293.0);
  // A zero melt temperature counts as melted.
  Particle<double> m = q;
  m.slot(slot::kMeltCap) = 0;
  m.step(dt);
  EXPECT_EQ(m.state(), 22.0);
  EXPECT_EQ(m.seq(), 0.0);
}

// Code 41 where the secant rate grows with the trial rate (the √ε term at
// small plastic strain, a current yield above the flow law): the return
// still converges onto σ = σ_trial − 3G·Δε_p.
TEST(VeskSolidMetal, ZerilliArmstrongConvergesWhereTheSecantRateGrowsWithTheRate) {
  struct Case {
    double trial_factor, yield;
  };
  for (const Case& k : {Case{4.0, 2.03e8}, Case{4.0, 3e8}, Case{1.5, 3e8}}) {
    Particle<double> q = linear_jc<double>();
    const double v[][2] = {{34, 1.5e8}, {35, 1e4},    {36, 1e-4}, {37, 3e8},   {38, 0.5},
                           {39, 1e8},   {40, 5e8},    {41, 1},    {42, 0.003}, {43, 0.0002},
                           {44, 0.005}, {45, 0.0003}, {59, kCp},  {60, kBeta}};
    for (const auto& e : v) q.prop(static_cast<int>(e[0])) = e[1];
    q.prop(30) = 41;
    q.slot(slot::kMeltCap) = 1e9;
    q.slot(slot::kYield) = k.yield;
    const double dt = 1e-6, r = k.trial_factor * k.yield / (3 * kG * dt);
    q.rate(r, -r / 2, -r / 2);
    q.step(dt);
    const double ep = q.slot(slot::kPlasticStrain);
    EXPECT_LT(rel(q.seq(), k.trial_factor * k.yield - 3 * kG * ep), 1e-3) << k.trial_factor;
  }
}

// Code 57: its own elastic trial with G_s; the pressure term only in
// compression; the melt temperature T_m0 at η = 1.
TEST(VeskSolidMetal, SteinbergGuinanShearModulusAndMeltTemperature) {
  auto particle = []() {
    Particle<double> q = linear_jc<double>();
    q.prop(30) = 57;
    q.prop(34) = 4e8;    // Y0
    q.prop(35) = 36;     // β_h
    q.prop(36) = 0.45;   // n_h
    q.prop(37) = 0.01;   // ε_i
    q.prop(38) = 1.8;    // G′_p
    q.prop(39) = -2e7;   // G′_T
    q.prop(40) = 6.8e8;  // Y_max
    q.prop(41) = 1790;   // T_m0
    q.prop(42) = 1.67;   // γ0
    q.prop(43) = 1.5;    // a
    q.prop(44) = 293;    // T0
    return q;
  };
  const double dt = 1e-6, r = 100;
  for (double p : {-2e9, 3e9}) {
    Particle<double> q = particle();
    q.p = p;
    q.rate(r, -r / 2, -r / 2);
    q.step(dt);
    const double gs = kG + (p > 0 ? 1.8 * p : 0.0);
    EXPECT_LT(rel(q.sd.x, 2 * gs * dt * r), 1e-12) << p;
  }
  Particle<double> cold = particle();
  cold.slot(slot::kTemperature) = 1789;
  cold.step(dt);
  EXPECT_EQ(cold.state(), 0.0);
  Particle<double> hot = particle();
  hot.slot(slot::kTemperature) = 1790;
  hot.step(dt);
  EXPECT_EQ(hot.state(), 22.0);
}

}  // namespace
