// The strength and damage models of the Solid Nerivald-ALE material update
// on one particle along strain-rate paths with fixed steps, against closed
// forms: yield, hardening slope, rate and temperature factors, damage
// reaching 1 with its failure code, the damage types against the solid
// particles' criteria, the rigid rotation of a prestressed particle, and a
// launch equal to the body in a plain loop.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <vector>

#include "gpu/launch_fixture.h"
#include "solid_ale_material_bodies.h"
#include "solid_concrete_body.h"
#include "stress_bodies.h"
#include "vesk.h"
#include "vesk_solid_ale.h"

namespace {

namespace mp = vesk::ale::metal_plane;

constexpr double kG = 80e9, kA = 300e6, kB = 2e9, kRho0 = 7850, kCp = 450, kBeta = 0.9;
constexpr int kPlanes = 26, kStatePlane = 24;

template <class Real>
using V4 = vesk::Real4<Real>;

double rel(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-300); }

// One particle of part 1 with its arrays; no equation of state (slot 9 =
// 7) unless a test sets one, so the pressure stays as given.
template <class Real>
struct Particle {
  std::vector<Real> props = std::vector<Real>(61, Real(0));
  V4<Real> x{0, 0, 0, Real(0.01)}, v{0, 0, 0, Real(1e-3)};
  V4<Real> sd{}, so{}, fd{}, fo{}, rd{}, ro{}, ed{}, eo{};
  Real rho = Real(kRho0), V = Real(1e-3 / kRho0), u = 0, p = 0, c = 0, det = Real(1e15);
  std::vector<Real> history = std::vector<Real>(kPlanes, Real(0));
  std::vector<Real> planes = std::vector<Real>(kPlanes, Real(0));
  uint32_t status = 0, part = 1;
  std::vector<int32_t> curve_ints;
  std::vector<double> curve_values;
  SPHParamsBlock<Real> params{};
  Real time = 0;

  Particle() {
    params.history_count = kPlanes;
    params.state_slot = kStatePlane + 1;
    prop(0) = Real(kRho0);
    prop(1) = Real(160e9);
    prop(3) = Real(-1e15);
    prop(9) = Real(7);
    prop(33) = Real(kG);
  }
  Real& prop(int k) { return props[static_cast<size_t>(k)]; }
  Real& plane(int k) { return history[static_cast<size_t>(k)]; }
  Real state() const { return history[kStatePlane]; }
  double seq() const { return double(vesk::solid::equivalent_stress(sd, so)); }
  void rate(double xx, double yy, double zz, double xy = 0, double yz = 0, double xz = 0) {
    const double mean = (xx + yy + zz) / 3;
    rd = V4<Real>{Real(xx), Real(yy), Real(zz), Real(mean)};
    ro = V4<Real>{Real(xy), Real(yz), Real(xz), Real(0)};
  }
  vesk::ale::MaterialIo<Real> io() {
    return {&x,     &v,         &rho,        &V,     &sd,       &so,
            &u,     &p,         &c,          &fd,    &fo,       &rd,
            &ro,    &ed,        &eo,         planes.data(), history.data(), &det,
            &status, &part,     props.data(), 0,     1,         curve_ints.data(),
            curve_values.data()};
  }
  void step(double dt) {
    vesk::ale::ale_material_body<Real, 3>(0, io(), params, Real(dt), Real(dt), time);
    time += Real(dt);
  }
};

// Johnson-Cook with linear hardening (n = 1), no rate or thermal term.
template <class Real>
Particle<Real> linear_jc() {
  Particle<Real> q;
  q.prop(30) = 2;
  q.prop(34) = Real(kA);
  q.prop(35) = Real(kB);
  q.prop(36) = 1;
  q.prop(39) = 293;
  q.prop(40) = Real(1e9);
  q.prop(41) = 1;
  q.prop(42) = Real(kCp);
  q.prop(43) = Real(kBeta);
  q.plane(mp::kTemperature) = 293;
  return q;
}

// One plastic step: Δεp = (σvm − σy)/(3G + B) exactly, the stress on the
// hardened yield surface, heating β·σ·Δεp/(ρ0·Cp).
TEST(VeskSolidAleStrength, JohnsonCookLinearHardeningReturnIsExact) {
  Particle<double> q = linear_jc<double>();
  const double dt = 1e-6, r = 1.5 * kA / (3 * kG * dt);
  q.rate(r, -r / 2, -r / 2);
  q.step(dt);
  const double dep = (1.5 * kA - kA) / (3 * kG + kB);
  EXPECT_LT(rel(q.plane(mp::kPlasticStrain), dep), 1e-12);
  EXPECT_LT(rel(q.seq(), kA + kB * dep), 1e-12);
  EXPECT_LT(rel(q.plane(mp::kEquivalentStress), kA + kB * dep), 1e-12);
  EXPECT_LT(rel(q.plane(mp::kTemperature) - 293, kBeta * (kA + kB * dep) * dep / (kRho0 * kCp)),
            1e-10);
  // The smoothed effective rate: a tenth of the equivalent rate, the mean
  // (here 0) counted once more.
  EXPECT_LT(rel(q.plane(mp::kRate), 0.1 * r), 1e-12);
  EXPECT_LT(rel(q.sd.y, -q.sd.x / 2), 1e-12);
}

// Uniaxial strain: elastic until 2G·ε reaches σy, then the slope
// 2G·B/(3G + B) of σvm per unit strain; the heating stops at Tmelt.
TEST(VeskSolidAleStrength, UniaxialStrainYieldsAtTheClosedFormStrainAndHardensLinearly) {
  Particle<double> q = linear_jc<double>();
  q.prop(40) = 293.001;  // the melting temperature just above room
  const double dt = 1e-6, step = kA / (2 * kG) / 10.5;
  q.rate(step / dt, 0, 0);
  int first = 0;
  double previous = 0;
  for (int k = 1; k <= 20; ++k) {
    q.step(dt);
    if (first == 0 && q.plane(mp::kPlasticStrain) > 0) first = k;
    if (k == 19) previous = q.seq();
  }
  EXPECT_EQ(first, 11);
  EXPECT_LT(rel((q.seq() - previous) / step, 2 * kG * kB / (3 * kG + kB)), 1e-6);
  EXPECT_EQ(q.plane(mp::kTemperature), 293.001);
}

// Pure shear with B = 0: σvm = A after the return, only the shear left.
// A temperature below Troom keeps θ = 1 (m = 1 would otherwise raise it).
TEST(VeskSolidAleStrength, PerfectlyPlasticShearReturnsToA) {
  for (double t : {293.0, 200.0}) {
    Particle<double> q = linear_jc<double>();
    q.prop(35) = 0;
    q.prop(38) = 1;  // m
    q.plane(mp::kTemperature) = t;
    const double dt = 1e-6, g = 1.3 * kA / std::sqrt(3.0) / (2 * kG * dt);
    q.rate(0, 0, 0, g, 0, 0);
    q.step(dt);
    EXPECT_LT(rel(q.seq(), kA), 1e-12) << t;
    EXPECT_EQ(q.sd.x, 0.0);
    EXPECT_EQ(q.so.y, 0.0);
  }
}

// Hydrostatic compression leaves the deviator 0 and the particle elastic;
// the pressure is the equation of state's, c0²(ρ − ρ0) for type 0.
TEST(VeskSolidAleStrength, HydrostaticPathTakesThePressureOfTheEquationOfState) {
  Particle<double> q = linear_jc<double>();
  q.prop(9) = 0;
  q.rho = 1.01 * kRho0;
  q.rate(-100, -100, -100);
  q.step(1e-6);
  EXPECT_EQ(q.seq(), 0.0);
  EXPECT_EQ(q.plane(mp::kPlasticStrain), 0.0);
  EXPECT_LT(rel(q.p, 160e9 / kRho0 * 0.01 * kRho0), 1e-12);
}

// σvm just below 1.00001·σy stays elastic, just above it yields, in float
// and double.
template <class Real>
void yield_threshold() {
  for (double factor : {1.0, 1.000005, 1.00002}) {
    Particle<Real> q = linear_jc<Real>();
    q.sd = V4<Real>{Real(2e8), Real(-1e8), Real(-1e8), 0};
    q.prop(34) = Real(q.seq() / factor);
    q.step(1e-6);
    EXPECT_EQ(q.plane(mp::kPlasticStrain) > Real(0), factor > 1.00001) << factor;
  }
}
TEST(VeskSolidAleStrength, YieldsFromOnePointZeroZeroZeroOneTimesTheYieldStress) {
  yield_threshold<float>();
  yield_threshold<double>();
}

// Crate ≠ 0: σy = θ·(A + B·εp^n) + Crate·(ε̇eff/ε̇0)^C, perfectly plastic.
TEST(VeskSolidAleStrength, JohnsonCookAdditiveRateForm) {
  Particle<double> q = linear_jc<double>();
  q.prop(35) = 0;
  q.prop(37) = 0.5;    // C
  q.prop(45) = 1e7;    // Crate
  q.prop(41) = 100.0;  // ε̇0
  const double dt = 1e-6, g = 2 * kA / std::sqrt(3.0) / (2 * kG * dt);
  q.rate(0, 0, 0, g, 0, 0);
  q.step(dt);
  const double rate = q.plane(mp::kRate);
  EXPECT_LT(rel(rate, 0.1 * std::sqrt(2.0 / 3.0 * 2 * g * g)), 1e-12);
  EXPECT_LT(rel(q.seq(), kA + 1e7 * std::sqrt(rate / 100.0)), 1e-12);
}

// Damage type 1 with a constant fracture strain d1 (d2 = 0): D = εp/d1; at
// D = 1 the deviator is 0 and the code 222; the next update erodes the
// particle only when slot 47 is 1.
TEST(VeskSolidAleStrength, JohnsonCookDamageFailsAtTheFractureStrain) {
  for (int erode : {0, 1}) {
    Particle<double> q = linear_jc<double>();
    q.prop(46) = 1;
    q.prop(47) = erode;
    q.prop(48) = 0.01;  // d1
    q.prop(53) = 1;
    q.prop(55) = 1;
    const double dt = 1e-6, r = 3 * kA / (3 * kG * dt);
    q.rate(r, -r / 2, -r / 2);
    int steps = 0;
    while (q.plane(mp::kDamage) < 1 && steps < 1000) {
      const double before = q.plane(mp::kPlasticStrain);
      q.step(dt);
      ++steps;
      if (q.plane(mp::kDamage) < 1)
        EXPECT_LT(rel(q.plane(mp::kDamage), q.plane(mp::kPlasticStrain) / 0.01), 1e-9);
      else
        EXPECT_GE(q.plane(mp::kPlasticStrain), 0.01 * (1 - 1e-12)) << before;
    }
    EXPECT_EQ(q.plane(mp::kDamage), 1.0);
    EXPECT_EQ(q.state(), 222.0);
    EXPECT_EQ(q.seq(), 0.0);
    EXPECT_EQ(q.status, 0u);
    q.step(dt);
    EXPECT_EQ(q.seq(), 0.0);
    EXPECT_EQ(q.plane(mp::kEquivalentStress), 0.0);
    EXPECT_EQ(q.status, uint32_t(erode));
  }
}

// Damage type 5: a particle held at a constant strain keeps a constant
// damage, the largest ratio of its strains to their limits.
TEST(VeskSolidAleStrength, StrainCriterionDamageDoesNotGrowAtConstantStrain) {
  struct Case {
    int slot;
    double limit, damage;
  };
  // Accumulated strain diag (0.02, -0.01, -0.01), off-diagonal 0: the
  // equivalent strain √(2/3·6e-4) = 0.02, principal 0.02 and -0.01,
  // volumetric 0, deviatoric equivalent 0.02.
  for (const Case& k : {Case{48, 0.04, 0.5}, Case{49, 0.08, 0.25}, Case{50, -0.02, 0.5},
                        Case{51, 0.01, 0.0}, Case{52, 0.05, 0.4}}) {
    Particle<double> q = linear_jc<double>();
    q.prop(34) = 1e12;  // stays elastic
    q.prop(46) = 5;
    q.prop(k.slot) = k.limit;
    q.ed = V4<double>{0.02, -0.01, -0.01, 0};
    for (int s = 0; s < 3; ++s) {
      q.step(1e-6);
      EXPECT_NEAR(q.plane(mp::kDamage), k.damage, 1e-12) << k.slot << " step " << s;
    }
  }
}

// Damage types 2 and 12 equal the solid particles' criteria on the same
// return (their work or spall variable in plane 5).
TEST(VeskSolidAleStrength, CockcroftLathamAndHosfordCoulombEqualTheSolidCriteria) {
  for (int type : {2, 12}) {
    Particle<double> q = linear_jc<double>();
    q.prop(46) = type;
    const double values2[] = {1e8, 0, 0, 0, 0, 0, 1e6, 0, 0.3};
    const double values12[] = {1.5, 0.3, 0.05, 0.1, 0, 0, 1e9, 0, 0.2};
    for (int k = 0; k < 9; ++k) q.prop(48 + k) = type == 2 ? values2[k] : values12[k];
    q.p = -50e6;
    const double dt = 1e-6, r = 2 * kA / (3 * kG * dt);
    q.rate(r, -0.3 * r, -0.7 * r, 0.2 * r);
    // The same step by hand: the trial (mean rate 0), the return and the
    // criterion.
    vesk::solid::Point<double> t{q.rho, 0, q.p, 0, 0, 0, {}, {}};
    t.d = V4<double>{2 * dt * kG * r, 2 * dt * kG * (-0.3 * r), 2 * dt * kG * (-0.7 * r), 0};
    t.o = V4<double>{2 * dt * kG * 0.2 * r, 0, 0, 0};
    double seq = vesk::solid::equivalent_stress(t.d, t.o);
    const auto yield = [](double e) { return kA + kB * e; };
    const double dep = vesk::ale::sphvonMises_2_ale(t, seq, yield, 0.0, 3 * kG);
    q.step(dt);
    const double rate_now = q.plane(mp::kRate);
    double damage = 0, w = 0;
    const double heat = 293 + kBeta * dep * seq / (kRho0 * kCp);
    const vesk::solid::DamageInput<double> in{dep, rate_now, seq, -50e6, heat, dt};
    if (type == 2)
      vesk::solid::sphdamage_cl(q.props.data(), in, t, damage, w);
    else
      vesk::solid::sphdamage_hc(q.props.data(), in, t, damage, w);
    EXPECT_GT(damage + w, 0.0) << type;
    EXPECT_NEAR(q.plane(mp::kDamage), damage, 1e-12 * std::max(1.0, damage)) << type;
    EXPECT_NEAR(q.plane(mp::kSecondDamage), w, 1e-12 * std::max(1.0, w)) << type;
  }
}

// Model 3 with a hardening curve (A at 0, A + B at 1, last segment
// extended): rate-free loading follows the curve beyond its last point;
// the rate iteration converges to σvm = (1 + ε̇p/C)^P·σy on a flat curve.
Particle<double> curve_metal() {
  Particle<double> q;
  q.prop(30) = 3;
  q.prop(34) = 1;
  q.prop(40) = 293;
  q.prop(41) = 1e9;
  q.plane(mp::kTemperature) = 293;
  q.curve_ints = {0, 1, 2, 0, 0, 0, 0, 0, 0, 0};
  q.curve_values = {0, kA, 0.01, kA + 0.01 * kB};
  return q;
}

TEST(VeskSolidAleStrength, CurveMetalFollowsItsCurveAndExtendsTheLastSegment) {
  Particle<double> q = curve_metal();
  const double dt = 1e-6, r = 0.3 * kA / (2 * kG * dt);
  q.rate(r, 0, 0);
  for (int k = 0; k < 600; ++k) q.step(dt);
  const double ep = q.plane(mp::kPlasticStrain);
  EXPECT_GT(ep, 0.02);  // past the last point
  EXPECT_LT(rel(q.seq(), kA + kB * ep), 1e-9);
  EXPECT_LT(rel(q.plane(mp::kYield), kA + kB * ep), 1e-9);
}

TEST(VeskSolidAleStrength, CurveMetalRateIterationMeetsTheRateFactor) {
  for (double c_add : {0.0, 2e7}) {
    Particle<double> q = curve_metal();
    q.curve_values = {0, kA, 1, kA};
    q.prop(37) = 0.2;   // P
    q.prop(38) = 40.0;  // C
    q.prop(45) = c_add;
    const double dt = 1e-6, r = 0.5 * kA / (2 * kG * dt);
    q.rate(r, -r / 2, -r / 2);
    for (int k = 0; k < 30; ++k) q.step(dt);
    const double rate = q.plane(mp::kRate);
    EXPECT_GT(rate, 0.0);
    const double expected =
        c_add == 0 ? std::pow(1 + rate / 40.0, 0.2) * kA : kA + c_add * std::pow(rate / 40.0, 0.2);
    EXPECT_LT(rel(q.seq(), expected), 1e-3) << c_add;
  }
}

// Model 41 without hardening: below ε̇0 the flow stress is σ0 + C1·e^(−C3·T)
// (ln* = 0); above it the rate term C4·ln(ε̇p/ε̇0) raises it.
TEST(VeskSolidAleStrength, ZerilliArmstrongRateTermOnlyAboveTheReferenceRate) {
  for (double rate0 : {1e9, 10.0}) {
    Particle<double> q;
    q.prop(30) = 41;
    q.prop(34) = 200e6;  // σ0
    q.prop(38) = 1;      // n
    q.prop(39) = 100e6;  // C1
    q.prop(41) = rate0;
    q.prop(44) = 2e-3;  // C3
    q.prop(45) = 1e-4;  // C4
    q.plane(mp::kTemperature) = 300;
    q.plane(mp::kMelt) = 1e9;
    const double dt = 1e-6, r = 0.4 * 300e6 / (2 * kG * dt);
    q.rate(r, -r / 2, -r / 2);
    for (int k = 0; k < 20; ++k) q.step(dt);
    const double rate = q.plane(mp::kRate);
    const double ln = rate > rate0 ? std::log(rate / rate0) : 0.0;
    const double expected = 200e6 + 100e6 * std::exp(-300 * (2e-3 - 1e-4 * ln));
    EXPECT_GT(q.plane(mp::kPlasticStrain), 0.0);
    EXPECT_LT(rel(q.seq(), expected), 1e-3) << rate0;
  }
}

// Model 57: at η = 1 the melting temperature is Tm0 (a particle at Tm0
// fails with code 22); in tension G has no pressure term.
TEST(VeskSolidAleStrength, SteinbergGuinanMeltsAtTm0AndIgnoresTension) {
  const auto sg = [] {
    Particle<double> q;
    q.prop(30) = 57;
    q.prop(34) = kA;
    q.prop(36) = 1;
    q.prop(38) = 2.0;  // G'p
    q.prop(40) = 1e12;
    q.prop(41) = 1500;  // Tm0
    q.prop(42) = 2.0;
    q.prop(43) = 0.5;
    q.prop(44) = 300;
    q.plane(mp::kTemperature) = 300;
    return q;
  };
  Particle<double> hot = sg();
  hot.plane(mp::kTemperature) = 1500;
  hot.sd = V4<double>{1e8, -5e7, -5e7, 0};
  hot.step(1e-6);
  EXPECT_EQ(hot.seq(), 0.0);
  EXPECT_EQ(hot.state(), 22.0);
  Particle<double> below = sg();
  below.plane(mp::kTemperature) = 1499;
  below.step(1e-6);
  EXPECT_EQ(below.state(), 0.0);
  Particle<double> pulled = sg();
  pulled.p = -1e9;
  const double dt = 1e-6, r = 10.0;
  pulled.rate(r, -r / 2, -r / 2);
  pulled.step(dt);
  EXPECT_LT(rel(pulled.sd.x, 2 * kG * dt * r), 1e-12);
  Particle<double> pressed = sg();
  pressed.p = 1e9;
  pressed.rate(r, -r / 2, -r / 2);
  pressed.step(dt);
  EXPECT_LT(rel(pressed.sd.x, 2 * (kG + 2.0 * 1e9) * dt * r), 1e-12);
}

// Model 11 reads its yield stress A from plane 8: a perfectly plastic shear
// returns to it; a particle whose work indicator reached 1 fails (code 222)
// without erosion.
TEST(VeskSolidAleStrength, WorkMetalYieldsAtItsOwnYieldStress) {
  Particle<double> q;
  q.prop(30) = 11;
  q.prop(40) = 1e9;
  q.prop(47) = 1e15;
  q.plane(mp::kTriaxiality) = 250e6;
  const double dt = 1e-6, g = 2 * 250e6 / std::sqrt(3.0) / (2 * kG * dt);
  q.rate(0, 0, 0, g, 0, 0);
  q.step(dt);
  EXPECT_LT(rel(q.seq(), 250e6), 1e-12);
  EXPECT_EQ(q.plane(mp::kTriaxiality), 250e6);
  EXPECT_LT(rel(q.plane(mp::kYieldBeforeReturn), 250e6), 1e-12);
  q.plane(mp::kYield) = 1;
  q.step(dt);
  EXPECT_EQ(q.seq(), 0.0);
  EXPECT_EQ(q.state(), 222.0);
  EXPECT_EQ(q.plane(mp::kDamage), 1.0);
  EXPECT_EQ(q.status, 0u);
}

// A particle prestressed to (1, -0.5, -0.5; 0.3)·scale·1e8 turning rigidly
// at 100 rad/s, with half-step rotations about each update: σvm stays to
// O(Δt²) over 200 steps while the components turn.
void expect_rotation_keeps_the_equivalent_stress(Particle<double>& q, double scale, int model) {
  q.sd = V4<double>{1e8 * scale, -5e7 * scale, -5e7 * scale, 0};
  q.so = V4<double>{3e7 * scale, 0, 0, 0};
  const double before = q.seq();
  const double omega = 100.0, dt = 1e-5;
  const V4<double> spin{-omega, 0, 0, 0};
  const uint32_t status = 0;
  for (int k = 0; k < 200; ++k) {
    vesk::jaumann_body<double>(0, &q.sd, &q.so, &spin, dt / 2, &status, 1, 0);
    q.step(dt);
    vesk::jaumann_body<double>(0, &q.sd, &q.so, &spin, dt / 2, &status, 1, 0);
  }
  EXPECT_NEAR(q.seq(), before, before * 200 * (omega * dt) * (omega * dt)) << model;
  EXPECT_NE(q.sd.x, 1e8 * scale) << model;
}

// Every metal model keeps σvm of a prestressed elastic particle under a
// rigid rotation (half-step rotations about the update) to O(Δt²).
TEST(VeskSolidAleStrength, RigidRotationKeepsTheEquivalentStressOfEveryModel) {
  for (int model : {2, 3, 11, 41, 57}) {
    Particle<double> q = model == 3 ? curve_metal() : linear_jc<double>();
    q.prop(30) = model;
    q.prop(34) = model == 3 ? 1 : 1e12;
    q.prop(40) = 1e9;
    q.plane(mp::kTriaxiality) = 1e12;  // model 11's yield stress
    q.plane(mp::kMelt) = 1e9;
    if (model == 3) q.curve_values = {0, 1e12, 1, 1e12};
    if (model == 41) q.prop(39) = 0;
    if (model == 57) q.prop(41) = 1e9, q.prop(44) = 0;
    expect_rotation_keeps_the_equivalent_stress(q, 1.0, model);
  }
}

// Model 12: a Murnaghan solid ((1/V)^nM − 1)/(nM·κ) below the ignition
// pressure never burns; above it the fraction grows by Δt̄·Gb·p/p_ref (bp
// = 1, b1 = bF = 0), at most ΔFmax per update, to 1, where the pressure is
// the products' Aj·e^(−R1·V) + Bj·e^(−R2·V) + Cj/V^(ω+1), never below 0.
Particle<double> explosive(double compression) {
  Particle<double> q;
  q.prop(0) = 1800;
  q.prop(30) = 12;
  q.prop(33) = 3e9;
  q.prop(37) = 5e11, q.prop(38) = 1e10, q.prop(39) = 1e9;  // Aj, Bj, Cj
  q.prop(40) = 4.5, q.prop(41) = 1.2, q.prop(42) = 0.3;    // R1, R2, ω
  q.prop(44) = 100;                                        // floor speed
  q.prop(45) = 4, q.prop(46) = 1e-10;                      // nM, κ
  q.prop(47) = 1e9, q.prop(48) = 1e9;                      // p_ign, p_ref
  q.prop(50) = 0.3, q.prop(51) = 1e5, q.prop(53) = 1;      // ΔFmax, Gb, bp
  q.rho = 1800 * compression;
  return q;
}

TEST(VeskSolidAleStrength, ReactiveExplosiveBurnsOnlyAboveItsIgnitionPressure) {
  Particle<double> cold = explosive(1.01);
  for (int k = 0; k < 10; ++k) cold.step(1e-6);
  EXPECT_EQ(cold.plane(mp::kDamage), 0.0);
  EXPECT_LT(rel(cold.p, (std::pow(1.01, 4) - 1) / (4 * 1e-10)), 1e-12);
  EXPECT_LT(rel(cold.c, std::sqrt(std::pow(1.01, 3) / (1800 * 1e-10))), 1e-12);
  Particle<double> hot = explosive(1.1);
  const double ps = (std::pow(1.1, 4) - 1) / (4 * 1e-10);
  hot.step(1e-6);
  EXPECT_LT(rel(hot.plane(mp::kDamage), 1e-6 * 1e5 * ps / 1e9), 1e-12);
  double previous = 0;
  int steps = 1;
  while (hot.plane(mp::kDamage) < 1 && steps < 100) {
    previous = hot.plane(mp::kDamage);
    hot.step(1e-6);
    ++steps;
    EXPECT_LE(hot.plane(mp::kDamage) - previous, 0.3 + 1e-15);
    EXPECT_EQ(hot.plane(mp::kSecondDamage), hot.plane(mp::kDamage));
  }
  EXPECT_EQ(hot.plane(mp::kDamage), 1.0);
  hot.step(1e-6);
  const double V = 1 / 1.1;
  const double pg = 5e11 * std::exp(-4.5 * V) + 1e10 * std::exp(-1.2 * V) + 1e9 / std::pow(V, 1.3);
  EXPECT_LT(rel(hot.p, pg), 1e-12);
  EXPECT_EQ(hot.plane(mp::kRate), 0.0);
  // Products pulled apart far enough to go negative stay at 0.
  Particle<double> spent = explosive(0.05);
  spent.prop(39) = -1e9;  // products in tension: Cj/V^(ω+1) < 0
  spent.prop(3) = -1e12;
  spent.plane(mp::kDamage) = 1, spent.plane(mp::kSecondDamage) = 1;
  spent.step(1e-6);
  EXPECT_EQ(spent.p, 0.0);
}

// Model 34 is the solid particles' concrete body on the trial stress: the
// shear region returns to τ0 = k·(p − p_t).
TEST(VeskSolidAleStrength, ConcreteEqualsTheSolidParticlesBody) {
  Particle<double> q;
  q.prop(0) = 2400;
  q.prop(30) = 34;
  q.prop(33) = 1e10;
  q.prop(34) = 1e10, q.prop(35) = 1e10, q.prop(36) = 1e8, q.prop(37) = 1e8, q.prop(38) = 0.01;
  q.prop(44) = 1, q.prop(45) = 1, q.prop(48) = 1, q.prop(50) = -1e6, q.prop(51) = 1;
  q.rho = 2400;
  q.plane(8) = -1e-3;
  q.sd = V4<double>{2e7 * 2 / 3, -2e7 / 3, -2e7 / 3, 0};
  Particle<double> direct = q;
  q.step(1e-6);
  vesk::solid::Point<double> t{direct.rho, 0, 0, 0, direct.x.w, direct.det, direct.sd, direct.so};
  const vesk::solid::History<double> h{direct.history.data(), 1, 0, kStatePlane + 1};
  const vesk::solid::StepInput<double> in{{direct.rd, direct.ro}, 1e-6, 1e-6, 1e-6, nullptr,
                                          nullptr};
  vesk::solid::concrete(direct.props.data(), t, h, in, 0.0);
  EXPECT_LT(rel(q.seq(), 1.1e7), 1e-7);
  EXPECT_EQ(q.p, t.p);
  EXPECT_EQ(q.sd.x, t.d.x);
  for (int k = 0; k < kStatePlane; ++k) EXPECT_EQ(q.plane(k), direct.plane(k)) << k;
}

// Model 21 pressure paths against its closed forms: the elastic line
// Kel·μ, loading past μcrush along the crush pressure, unloading along
// K·(μ − μp) with K between Kel and K1 by the compaction, and the locked
// cubic once μp reaches μlock.
Particle<double> hjc(double mu, double mu_p) {
  Particle<double> q;
  q.prop(0) = 2440;
  q.prop(30) = 21;
  q.prop(33) = 14.86e9;
  const double values[] = {0.79, 1.6,  0.61, 0.0,  48e6, 4e6,    1.0,     0.01, 7.0,
                           16e6, 1e-3, 800e6, 0.1, 0.04, 1.0, 85e9, -171e9, 208e9};
  for (int k = 0; k < 18; ++k) q.prop(34 + k) = values[k];
  q.rho = 2440 * (1 + mu);
  q.plane(mp::kRate) = mu_p;
  return q;
}

TEST(VeskSolidAleStrength, HjcPressureFollowsItsCompactionPaths) {
  Particle<double> line = hjc(5e-4, 0);
  line.step(1e-6);
  EXPECT_LT(rel(line.p, 16e9 * 5e-4), 1e-12);
  EXPECT_EQ(line.plane(mp::kRate), 0.0);
  // Crushing: the pressure stays at the crush pressure of the compaction
  // reached, which grows.
  Particle<double> crush = hjc(0.02, 0);
  crush.step(1e-6);
  const double mu_p = crush.plane(mp::kRate);
  EXPECT_GT(mu_p, 0.0);
  const double f = mu_p / 0.1;
  EXPECT_LT(rel(crush.p, 16e6), 1e-12);
  // Unloading from that state runs along K·(μ − μp).
  Particle<double> back = hjc(mu_p + 2e-4, mu_p);
  back.step(1e-6);
  const double k = 85e9 * f + 16e9 * (1 - f);
  EXPECT_LT(rel(back.p, k * 2e-4), 1e-9);
  EXPECT_EQ(back.plane(mp::kRate), mu_p);
  Particle<double> locked = hjc(0.12, 0.1);
  locked.step(1e-6);
  const double m = 0.02;
  EXPECT_LT(rel(locked.p, 85e9 * m - 171e9 * m * m + 208e9 * m * m * m), 1e-12);
  EXPECT_LT(rel(locked.c, std::sqrt((85e9 - 2 * 171e9 * m + 3 * 208e9 * m * m) / 2440)), 1e-12);
}

// Models 20 and 200: a compressed particle below its strength keeps its
// deviator, with the pressure K1·μ and the sound speed √(K1·e^μ/ρ0); past
// it the deviator scales down, damage and bulking grow (ΔP in plane 4, the
// pressure p + ΔP for model 20); model 200 fails in tension at once. The 3-D
// update equals the shared body on the same σvm and rate.
Particle<double> ceramic_particle(int model, double mu, double seq) {
  Particle<double> q;
  q.prop(0) = 3700;
  q.prop(30) = model;
  q.prop(33) = 90.16e9;
  const double values[] = {0.93, 0.31, 0.0,    0.6, 0.6, 1.0, 0.2e9, 0.2,
                           2.79e9, 1.46e9, 1.0, 0.005, 1.0, 130.95e9, 0.0, 0.0};
  for (int k = 0; k < 16; ++k) q.prop(34 + k) = values[k];
  q.rho = 3700 * (1 + mu);
  q.sd = V4<double>{seq * 2 / 3, -seq / 3, -seq / 3, 0};
  return q;
}

TEST(VeskSolidAleStrength, CeramicsHoldBelowTheirStrengthAndBulkPastIt) {
  for (int model : {20, 200}) {
    Particle<double> calm = ceramic_particle(model, 0.01, 1e8);
    const auto sd = calm.sd;
    calm.step(1e-6);
    EXPECT_EQ(calm.sd.x, sd.x) << model;
    EXPECT_LT(rel(calm.p, 130.95e9 * 0.01), 1e-12) << model;
    EXPECT_LT(rel(calm.c, std::sqrt(130.95e9 * std::exp(0.01) / 3700)), 1e-12) << model;
    EXPECT_EQ(calm.plane(mp::kDamage), 0.0);
    Particle<double> hard = ceramic_particle(model, 0.01, 6e9);
    Particle<double> copy = hard;
    hard.step(1e-6);
    EXPECT_LT(hard.seq(), 6e9) << model;
    EXPECT_GT(hard.plane(mp::kDamage), 0.0) << model;
    EXPECT_GT(hard.plane(mp::kRate), 0.0) << model;  // ΔP
    vesk::ceramic::CeramicState<double> c{};
    c.seq = 6e9, c.rate = 0, c.mu = 0.01;
    const auto k = vesk::ceramic::ceramic_parameters(copy.props.data(), 90.16e9);
    if (model == 20)
      vesk::ceramic::ceramic_strength<false>(k, c);
    else
      vesk::ceramic::ceramic_strength<true>(k, c);
    // A particle damaged through carries no deviator (failure code 1).
    EXPECT_NEAR(hard.seq(), c.damage < 1 ? 6e9 * c.scale : 0.0, 1e-9 * 6e9) << model;
    EXPECT_NEAR(hard.plane(mp::kDamage), c.damage, 1e-9) << model;
    EXPECT_LT(rel(hard.plane(mp::kRate), c.bulking), 1e-9) << model;
    EXPECT_LT(rel(hard.p, c.pressure), 1e-9) << model;
    if (model == 20) EXPECT_LT(rel(hard.p, 130.95e9 * 0.01 + c.bulking), 1e-12);
  }
  Particle<double> pulled = ceramic_particle(200, -0.01, 1e8);
  pulled.step(1e-6);
  EXPECT_EQ(pulled.plane(mp::kDamage), 1.0);
  EXPECT_EQ(pulled.state(), 1.0);
  EXPECT_EQ(pulled.seq(), 0.0);
  EXPECT_EQ(pulled.p, 0.0);
}

// Model 27 (cap pressure 10 MPa, r = 0.5, shear strength Smax·x on the
// cone): a state inside the cone is unchanged; beyond it the deviator
// returns to Smax·x with Δεp = (σvm − qy)/(3G); a state past the cap
// returns onto the ellipse (σvm/q)² + ((p − a)/b)² = 1 within 1e-3, with
// volumetric plastic strain; tension with no tensile strength fails.
Particle<double> cap_particle(double p, double seq) {
  Particle<double> q;
  q.prop(30) = 27;
  q.prop(31) = 1e9, q.prop(32) = 0.25, q.prop(33) = 4e8;
  q.prop(34) = 1, q.prop(36) = 0.5, q.prop(37) = 1, q.prop(38) = 1e9;
  q.curve_ints = {0, 1, 2, 0, 0, 0, 0, 0, 0, 0};
  q.curve_values = {0, 1e7, 1, 1e7};
  q.p = p;
  q.sd = V4<double>{seq * 2 / 3, -seq / 3, -seq / 3, 0};
  return q;
}

TEST(VeskSolidAleStrength, GranularCapConeCapAndTension) {
  Particle<double> inside = cap_particle(3e6, 1e6);
  const auto sd = inside.sd;
  inside.step(1e-6);
  EXPECT_EQ(inside.sd.x, sd.x);
  EXPECT_EQ(inside.p, 3e6);
  EXPECT_EQ(inside.plane(6), 6e6);
  EXPECT_EQ(inside.plane(mp::kPlasticStrain), 0.0);
  Particle<double> cone = cap_particle(3e6, 8e6);
  cone.step(1e-6);
  EXPECT_LT(rel(cone.seq(), 6e6), 1e-12);
  EXPECT_LT(rel(cone.plane(mp::kPlasticStrain), 2e6 / 1.2e9), 1e-12);
  Particle<double> cap = cap_particle(2e7, 4e6);
  cap.step(1e-6);
  const double a = 5e6, b = 5e6, qs = 1e7;
  const double f = std::pow(cap.seq() / qs, 2) + std::pow((cap.p - a) / b, 2);
  EXPECT_NEAR(std::sqrt(f), 1.0, 1e-3);
  EXPECT_GT(cap.plane(5), 0.0);
  EXPECT_LT(rel(cap.p, 2e7 - 1e9 / 1.5 * cap.plane(5)), 1e-9);
  Particle<double> pulled = cap_particle(-1e5, 0);
  pulled.step(1e-6);
  EXPECT_EQ(pulled.plane(mp::kDamage), 1.0);
  EXPECT_EQ(pulled.p, 0.0);
}

// Model 22 on the element library's FOAM body (K 2 MPa, cap curve
// 0.1 MPa + 0.9 MPa·φ, tensile cut-off 10 kPa): a small hydrostatic
// compression gives p = −K·tr ε; a large one is capped at the curve at
// φ = 1 − e^(tr ε); a stretch stops at the cut-off; each equals the element
// body on the same strain.
TEST(VeskSolidAleStrength, FoamFollowsTheElementBody) {
  struct Case {
    double rate, expected;
  };
  const double dt = 1e-3;
  for (const Case& k : {Case{-0.1, 2e6 * 3e-4}, Case{-100, 1e5 + 9e5 * (1 - std::exp(-0.3))},
                        Case{10, -1e4}}) {
    Particle<double> q;
    q.prop(0) = 50, q.prop(30) = 22, q.prop(33) = 1e6, q.prop(34) = 2e6;
    q.prop(35) = 1, q.prop(36) = 1e4;
    q.curve_ints = {0, 1, 2, 0, 0, 0, 0, 0, 0, 0};
    q.curve_values = {0, 1e5, 1, 1e6};
    q.rate(k.rate, k.rate, k.rate);
    q.step(dt);
    EXPECT_LT(rel(q.p, k.expected), 1e-10) << k.rate;
    EXPECT_LT(q.seq(), 1e-9 * std::fabs(k.expected)) << k.rate;
    double cmat[mat_slot::kRecordWidth] = {};
    cmat[mat_slot::kDensity] = 50, cmat[mat_slot::kShearModulus] = 1e6;
    cmat[mat_slot::kBulkModulus] = 2e6, cmat[foam_slot::kCurve] = 1;
    cmat[foam_slot::kTensileCutoff] = 1e4;
    const double e = k.rate * dt;
    const double strain[6] = {e, e, e, 0, 0, 0}, deps[6] = {e, e, e, 0, 0, 0};
    double stress[6] = {}, state[foam_hist::kCount] = {};
    int32_t failed = 0;
    mat_foam_point(strain, deps, stress, 0.01, state, cmat, failed, dt,
                   TabulatedCurves{q.curve_ints.data(), q.curve_values.data()}, NoDamage{});
    EXPECT_LT(rel(q.p, -stress[0]), 1e-10) << k.rate;
    EXPECT_EQ(q.plane(7 + foam_hist::kCompaction), state[foam_hist::kCompaction]) << k.rate;
  }
}

// The pressure-dependent and reactive models keep σvm of a prestressed
// particle inside their strength under a rigid rotation.
TEST(VeskSolidAleStrength, RigidRotationKeepsTheEquivalentStressOfThePressureModels) {
  Particle<double> e = explosive(1.01);
  e.prop(34) = 1e9;
  expect_rotation_keeps_the_equivalent_stress(e, 1.0, 12);
  for (int model : {20, 200}) {
    Particle<double> c = ceramic_particle(model, 0.01, 0);
    expect_rotation_keeps_the_equivalent_stress(c, 1.0, model);
  }
  Particle<double> h = hjc(5e-4, 0);
  expect_rotation_keeps_the_equivalent_stress(h, 0.1, 21);
  Particle<double> g = cap_particle(3e6, 0);
  expect_rotation_keeps_the_equivalent_stress(g, 0.01, 27);
}

// The material launcher on the host device equals the body in a plain loop
// bit for bit, and float follows double within 1e-5, on a row of
// Johnson-Cook particles with damage along different strain rates.
TEST(VeskSolidAleStrength, MaterialLaunchEqualsTheBodyLoop) {
  constexpr uint32_t n = 7;
  const auto run = [&](auto real, bool launch) {
    using Real = decltype(real);
    Particle<Real> q = linear_jc<Real>();
    q.prop(46) = 1;
    q.prop(48) = Real(0.02);
    q.prop(49) = Real(0.1);
    q.prop(50) = Real(-1);
    q.prop(53) = 1;
    q.prop(55) = 1;
    std::vector<V4<Real>> x(n, q.x), v(n, q.v), sd(n), so(n), fd(n), fo(n), rd(n), ro(n), ed(n),
        eo(n);
    std::vector<Real> rho(n, q.rho), V(n, q.V), u(n), p(n, Real(-2e7)), c(n), det(n, Real(1e15));
    std::vector<Real> history(kPlanes * n), planes(kPlanes * n);
    std::vector<uint32_t> status(n), parts(n, 1);
    for (uint32_t i = 0; i < n; ++i) {
      const Real r = Real(2e4 * (i + 1));
      rd[i] = V4<Real>{r, Real(-0.5) * r, Real(-0.5) * r, 0};
      ro[i] = V4<Real>{Real(0.1) * r, 0, Real(0.05) * r, 0};
      history[mp::kTemperature * n + i] = 293;
    }
    const Real dt = Real(1e-6);
    for (int s = 0; s < 40; ++s) {
      if (launch) {
        DeviceArray<V4<Real>> dx(x), dv(v), dsd(sd), dso(so), dfd(fd), dfo(fo), drd(rd), dro(ro),
            ded(ed), deo(eo);
        DeviceArray<Real> drho(rho), dV(V), du(u), dp(p), dc(c), ddet(det), dh(history),
            dpl(planes), dprops(q.props);
        DeviceArray<uint32_t> dst(status), dparts(parts);
        DeviceArray<int32_t> dci(std::vector<int32_t>(10, 0));
        DeviceArray<double> dcv(std::vector<double>(2, 0.0));
        // The renormalisation launcher uploads the block the material
        // launcher reads (here over no particles).
        if constexpr (std::is_same_v<Real, double>) {
          kernelSPHRenormalizedSolidAle_d(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 3,
                                          0, 1, q.params, nullptr, 0, 1);
          kernelSPHAleMaterial_d(dx.get(), dv.get(), nullptr, drho.get(), dV.get(), dsd.get(),
                                 dso.get(), du.get(), dp.get(), dc.get(), dfd.get(), dfo.get(),
                                 drd.get(), dro.get(), ded.get(), deo.get(), dpl.get(), dh.get(),
                                 ddet.get(), dt, dt, Real(s) * dt, dst.get(), dparts.get(),
                                 dprops.get(), 3, n, n, dci.get(), dcv.get(), nullptr, 0);
        }
        EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
        sd = dsd.read(), so = dso.read(), ed = ded.read(), eo = deo.read();
        history = dh.read(), status = dst.read(), p = dp.read();
      } else {
        const vesk::ale::MaterialIo<Real> io{
            x.data(),  v.data(),      rho.data(),     V.data(),      sd.data(),  so.data(),
            u.data(),  p.data(),      c.data(),       fd.data(),     fo.data(),  rd.data(),
            ro.data(), ed.data(),     eo.data(),      planes.data(), history.data(), det.data(),
            status.data(), parts.data(), q.props.data(), 0,          n,          nullptr,
            nullptr};
        for (uint32_t i = 0; i < n; ++i)
          vesk::ale::ale_material_body<Real, 3>(i, io, q.params, dt, dt, Real(s) * dt);
      }
    }
    std::vector<double> out;
    for (uint32_t i = 0; i < n; ++i) {
      out.push_back(double(sd[i].x)), out.push_back(double(so[i].x));
      out.push_back(double(history[mp::kPlasticStrain * n + i]));
      out.push_back(double(history[mp::kDamage * n + i]));
    }
    return out;
  };
  const std::vector<double> body = run(double{}, false), launched = run(double{}, true);
  ASSERT_EQ(body.size(), launched.size());
  for (size_t k = 0; k < body.size(); ++k) EXPECT_EQ(body[k], launched[k]) << k;
  const std::vector<double> single = run(float{}, false);
  bool damaged = false;
  for (size_t k = 0; k < body.size(); ++k) {
    EXPECT_NEAR(single[k], body[k], 1e-5 * std::max(std::fabs(body[k]), k % 4 < 2 ? kA : 1.0))
        << k;
    if (k % 4 == 3 && body[k] > 0.1) damaged = true;
  }
  EXPECT_TRUE(damaged);
}

}  // namespace

namespace {

// Model 32 on the card of a visco-plastic steel: Voce hardening scaled by
// temperature and pressure, the nonlinear elastic branch and a viscous
// curve, at a fixed particle pressure (no equation of state).
Particle<double> visco_plastic(double yield) {
  Particle<double> q;
  const double e = 200e9, nu = 0.3;
  q.prop(30) = 32, q.prop(31) = e, q.prop(32) = nu, q.prop(33) = e / (2 * (1 + nu));
  const double card[10] = {yield, 100e6, 10, 50e6, 100, 1, 1e-5, 0.01, 0.1, 1};
  for (int k = 0; k < 10; ++k) q.prop(34 + k) = card[k];
  q.prop(44) = 293, q.prop(45) = 1700, q.prop(59) = kCp, q.prop(60) = kBeta;
  q.plane(mp::kTemperature) = 293;
  q.p = 1e8;
  q.curve_ints = {0, 1, 2, 0, 0, 0, 0, 0, 0, 0};
  q.curve_values = {0, 0, 1e4, 2e7};
  return q;
}

}  // namespace

// Model 32 equals the element visco-plastic body on the same parameters and
// strain path (1e-10), at the particle's pressure; with Johnson-Cook damage
// of a constant fracture strain D = εp/εf until it fails with code 222 and
// no deviator.
TEST(VeskSolidAleStrength, ViscoPlasticFollowsTheElementBody) {
  Particle<double> q = visco_plastic(300e6);
  const double eps_f = 0.01;
  q.prop(46) = 1, q.prop(48) = eps_f;
  double cmat[mat_slot::kRecordWidth] = {};
  cmat[mat_slot::kDensity] = kRho0, cmat[mat_slot::kYoungsModulus] = q.prop(31);
  cmat[mat_slot::kShearModulus] = q.prop(33);
  for (int k = 0; k < 10; ++k) cmat[visco_plastic_slot::kYield + k] = q.prop(34 + k);
  cmat[visco_plastic_slot::kRoomTemperature] = 293;
  cmat[visco_plastic_slot::kMeltTemperature] = 1700;
  cmat[visco_plastic_slot::kElasticExponent] = 2;
  cmat[mat_slot::kReferenceTemperature] = 293;
  cmat[mat_slot::kHeatCapacity] = kCp, cmat[mat_slot::kPlasticWorkConversion] = kBeta;
  double hist[visco_plastic_hist::kCount] = {}, strain[6] = {};
  hist[visco_plastic_hist::kTemperature] = 293;
  const double dt = 1e-7;
  const double rate[6] = {2e3, -1e3, -1e3, 600, 0, 200};  // tensor shears
  q.rate(rate[0], rate[1], rate[2], rate[3], rate[4], rate[5]);
  bool failed = false;
  for (int step = 0; step < 400 && !failed; ++step) {
    q.step(dt);
    double deps[6], stress[6] = {}, bfac = 0, shear = 0, xi = 0;
    for (int i = 0; i < 6; ++i) {
      deps[i] = (i < 3 ? 1.0 : 2.0) * rate[i] * dt;
      strain[i] += deps[i];
    }
    int32_t counter = 0;
    const double before = hist[visco_plastic_hist::kPlasticStrain];
    mat_visco_plastic_at_pressure_(strain, deps, q.p, -q.p, stress, counter, hist, cmat, bfac,
                                   shear, xi, dt,
                                   TabulatedCurves{q.curve_ints.data(), q.curve_values.data()},
                                   NoDamage{});
    const double eps_p = hist[visco_plastic_hist::kPlasticStrain];
    if (eps_p >= eps_f) {
      failed = true;
      EXPECT_EQ(q.state(), 222.0);
      EXPECT_EQ(q.plane(mp::kDamage), 1.0);
      EXPECT_EQ(q.seq(), 0.0);
      EXPECT_GT(before, 0.0);
      break;
    }
    const double mean = (stress[0] + stress[1] + stress[2]) / 3;
    const double dev[6] = {stress[0] - mean, stress[1] - mean, stress[2] - mean,
                           stress[3],        stress[4],        stress[5]};
    const double got[6] = {q.sd.x, q.sd.y, q.sd.z, q.so.x, q.so.y, q.so.z};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], dev[i], 1e-10 * 600e6) << step << " " << i;
    EXPECT_NEAR(q.plane(mp::kPlasticStrain), eps_p, 1e-12) << step;
    EXPECT_NEAR(q.plane(mp::kTemperature), hist[visco_plastic_hist::kTemperature], 1e-9) << step;
    EXPECT_NEAR(q.plane(mp::kDamage), eps_p / eps_f, 1e-12) << step;
  }
  EXPECT_TRUE(failed);
}

// Foam with the strain criterion (damage type 5, equivalent strain limit
// 0.5) under hydrostatic compression: D = √2·|ε|/0.5 at every update,
// code 222 once it reaches 1.
TEST(VeskSolidAleStrength, FoamTakesTheDamageTypeOfItsRecord) {
  Particle<double> q;
  q.prop(0) = 50, q.prop(30) = 22, q.prop(33) = 1e6, q.prop(34) = 2e6;
  q.prop(35) = 1, q.prop(36) = 1e4;
  q.prop(46) = 5, q.prop(48) = 0.5;
  q.curve_ints = {0, 1, 2, 0, 0, 0, 0, 0, 0, 0};
  q.curve_values = {0, 1e5, 1, 1e6};
  q.rate(-100, -100, -100);
  for (int k = 1; k <= 4; ++k) {
    q.step(1e-3);
    const double expected = std::sqrt(2.0) * 0.1 * k / 0.5;
    if (expected < 1) {
      EXPECT_NEAR(q.plane(mp::kDamage), expected, 1e-12) << k;
      EXPECT_EQ(q.state(), 0.0) << k;
    } else {
      EXPECT_EQ(q.state(), 222.0) << k;
    }
  }
}

// Model 32 keeps σvm of a prestressed elastic particle under a rigid
// rotation to O(Δt²).
TEST(VeskSolidAleStrength, RigidRotationKeepsTheEquivalentStressOfTheViscoPlasticModel) {
  Particle<double> q = visco_plastic(1e12);
  q.prop(41) = 0;  // no nonlinear elastic branch: the prestress is all elastic-plastic
  q.curve_values = {0, 0, 1e4, 0};
  expect_rotation_keeps_the_equivalent_stress(q, 1.0, 32);
}

// The material update's tensile damage of the Gruneisen form: an elastic
// particle stretched 1 % (p = −2.25e7 below p_min = −1e7) gains Δt̄/t of
// damage (planes 2 and 11) per update and keeps its pressure, until D = 1
// fails it in tension (code 2) at ρ0 without pressure or deviator.
TEST(VeskSolidAleStrength, GruneisenTensileDamageGrowsOverItsTime) {
  Particle<double> q;
  q.prop(0) = 1000, q.prop(1) = 1000.0 * 1500 * 1500, q.prop(3) = -1e7;
  q.prop(9) = 1, q.prop(10) = 1.5, q.prop(19) = 0.5, q.prop(20) = 2;
  q.prop(15) = std::ldexp(1.0, -20);  // the damage time: 8 updates of 2^-23 s
  q.prop(30) = 1, q.prop(34) = 2.25e9;
  q.rho = 990;
  q.sd = V4<double>{1e6, -5e5, -5e5, 0};
  const double dt = std::ldexp(1.0, -23);
  for (int k = 1; k <= 8; ++k) {
    q.step(dt);
    if (k < 8) {
      EXPECT_EQ(q.plane(2), 0.125 * k) << k;
      EXPECT_EQ(q.plane(11), 0.125 * k) << k;
      EXPECT_NEAR(q.p, -2.25e7, 1e-6 * 2.25e7) << k;
      EXPECT_EQ(q.state(), 0.0) << k;
    } else {
      EXPECT_EQ(q.state(), 2.0);
      EXPECT_EQ(q.p, 0.0);
      EXPECT_EQ(q.rho, 1000.0);
      EXPECT_EQ(q.seq(), 0.0);
    }
  }
}

namespace {

// Model 46 with an LX-17-like unreacted solid and products (SI), without
// strength and without reaction unless a test sets the rates.
Particle<double> lee_tarver(double compression, double fraction, double split) {
  Particle<double> q;
  q.prop(0) = 1900, q.prop(30) = 46, q.prop(31) = 3e9;
  const double products[6] = {6.5467e11, 7.1236e9, 4.5, 1.5, 0.5, 6.9e9};  // + reaction energy
  for (int k = 0; k < 6; ++k) q.prop(10 + k) = products[k];
  q.prop(41) = 1e6;  // Cv of the products per unit volume
  const double solid[5] = {7.781e13, -5.031e9, 11.3, 1.13, 0.8938};
  for (int k = 0; k < 5; ++k) q.prop(35 + k) = solid[k];
  q.prop(59) = 2.487e6;
  q.prop(52) = 0.02, q.prop(53) = 1, q.prop(54) = 0;  // ignition, growth limits
  q.rho = 1900 * compression;
  q.plane(mp::kTemperature) = 298;
  q.plane(mp::kDamage) = q.plane(mp::kSecondDamage) = fraction;
  q.plane(8) = split;
  return q;
}

double jwl_temperature(const double* c, double v, double t) {  // A, B, R1, R2, ω, Cv
  return c[0] * std::exp(-c[2] * v) + c[1] * std::exp(-c[3] * v) + c[4] * c[5] * t / v;
}

}  // namespace

// Model 46: the phases of a partly reacted particle meet at one pressure
// (1e-3) whatever the starting split, and the particle takes their mean;
// unreacted, it takes the solid's pressure at the mixture volume.
TEST(VeskSolidAleStrength, LeeTarverPhasesMeetAtOnePressure) {
  for (double compression : {1.0, 1.1, 1.3}) {
    for (double start : {0.2, 0.7, 0.95}) {
      Particle<double> q = lee_tarver(compression, 0.3, start);
      q.step(1e-8);
      const double x = q.plane(8), V = 1 / compression, t = q.plane(mp::kTemperature);
      const double s[6] = {q.prop(35), q.prop(36), q.prop(37), q.prop(38), q.prop(39), q.prop(59)};
      const double g[6] = {q.prop(10), q.prop(11), q.prop(12), q.prop(13), q.prop(14), q.prop(41)};
      const double ps = jwl_temperature(s, x * V / 0.7, t), pg = jwl_temperature(g, (1 - x) * V / 0.3, t);
      EXPECT_GT(x, 0.0);
      EXPECT_LT(x, 1.0);
      EXPECT_LE(std::fabs(ps - pg), 1e-3 * std::max(std::fabs(ps), std::fabs(pg)))
          << compression << " " << start;
      EXPECT_NEAR(q.p, 0.5 * (ps + pg), 1e-12 * std::fabs(ps)) << compression << " " << start;
      EXPECT_EQ(q.plane(mp::kDamage), 0.3);
      EXPECT_GT(q.c, 0.0);
    }
  }
  Particle<double> u = lee_tarver(1.1, 0, 0);
  u.step(1e-8);
  const double s[6] = {u.prop(35), u.prop(36), u.prop(37), u.prop(38), u.prop(39), u.prop(59)};
  EXPECT_NEAR(u.p, jwl_temperature(s, 1 / 1.1, 298), 1e-12 * u.p);
}

// Ignition of an unreacted particle compressed past a: F = Δt̄·I·(ρ/ρ0 − 1
// − a)^x; growth never raises F by more than 0.1 in one update and keeps
// it within [0, 1].
TEST(VeskSolidAleStrength, LeeTarverIgnitesAndGrowsAtMostATenthPerUpdate) {
  Particle<double> q = lee_tarver(1.2, 0, 0);
  q.prop(42) = 0.05, q.prop(48) = 4e5, q.prop(49) = 2;
  const double dt = 1e-7;
  q.step(dt);
  EXPECT_NEAR(q.plane(mp::kDamage), dt * 4e5 * std::pow(0.15, 2), 1e-15);
  EXPECT_EQ(q.plane(mp::kSecondDamage), q.plane(mp::kDamage));
  Particle<double> r = lee_tarver(1.2, 0.05, 0.9);
  r.prop(55) = 1e3, r.prop(50) = 1;  // G1·p: a huge growth rate
  double before = 0.05;
  for (int k = 0; k < 12; ++k) {
    r.step(dt);
    const double f = r.plane(mp::kDamage);
    EXPECT_LE(f - before, 0.1 + 1e-15) << k;
    EXPECT_GE(f, before) << k;
    EXPECT_LE(f, 1.0) << k;
    before = f;
  }
  EXPECT_EQ(before, 1.0);
  EXPECT_EQ(r.status, 0u);
}

// Phases whose pressures never cross (products without pressure at T = 0,
// a solid with A·e^(−R1·v) alone): the bracket has no sign change, the
// message is printed, the split keeps its previous value and the update
// continues.
TEST(VeskSolidAleStrength, LeeTarverWithoutASignChangeKeepsItsSplit) {
  Particle<double> q = lee_tarver(1.1, 0.4, 0.35);
  for (int k = 10; k < 15; ++k) q.prop(k) = 0;
  q.prop(36) = 0;
  q.plane(mp::kTemperature) = 0;
  testing::internal::CaptureStdout();
  q.step(1e-8);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("acv=bcv="), std::string::npos) << said;
  EXPECT_EQ(q.plane(8), 0.35);
  EXPECT_EQ(q.status, 0u);
  EXPECT_TRUE(std::isfinite(q.p));
}

// Model 46 keeps σvm of a prestressed unreacted particle within its
// strength under a rigid rotation to O(Δt²).
TEST(VeskSolidAleStrength, RigidRotationKeepsTheEquivalentStressOfTheLeeTarverModel) {
  Particle<double> q = lee_tarver(1.0, 0, 0);
  q.prop(32) = 1e12;
  expect_rotation_keeps_the_equivalent_stress(q, 1.0, 46);
}

namespace {

// Johnson-Cook with every term on: linear hardening, the logarithmic rate
// term, thermal softening and plastic heating.
Particle<double> full_jc(double n) {
  Particle<double> q = linear_jc<double>();
  q.prop(36) = n;
  q.prop(37) = 0.02;   // C
  q.prop(38) = 1.1;    // m
  q.prop(40) = 1700;   // Tmelt
  q.prop(41) = 1e-3;   // ε̇0
  q.plane(mp::kTemperature) = 400;
  return q;
}

double jc_yield(double eps, double n, double rate, double t) {
  const double theta = 1 - std::pow((t - 293) / (1700 - 293), 1.1);
  const double r = rate >= 1e-3 ? 1 + 0.02 * std::log(rate / 1e-3) : 1;
  return theta * r * (kA + kB * std::pow(eps, n));
}

}  // namespace

// Uniaxial strain at a constant rate with rate and temperature terms on:
// the smoothed rate is ε̇eq·(1 − 0.9^k) with ε̇eq = √(14/27)·ε̇ (the mean
// counted once more), σvm = 2G·ε while elastic, the first yield where 2G·ε
// passes σy of that rate and temperature, and with n = 1 each plastic step
// ends on σy(εp) of the temperature before it, heated by β·σ·Δεp/(ρ0·Cp).
TEST(VeskSolidAleStrength, JohnsonCookUniaxialStrainWithRateAndTemperature) {
  Particle<double> q = full_jc(1);
  const double dt = 1e-6, strain_step = kA / (2 * kG) / 12.3, r = strain_step / dt;
  const double eq = std::sqrt(14.0 / 27.0) * r;
  q.rate(r, 0, 0);
  int first = 0, plastic = 0;
  for (int k = 1; k <= 30; ++k) {
    const double t0 = q.plane(mp::kTemperature), e0 = q.plane(mp::kPlasticStrain);
    q.step(dt);
    const double smoothed = eq * (1 - std::pow(0.9, k));
    ASSERT_LT(rel(q.plane(mp::kRate), smoothed), 1e-12) << k;
    const double eps = q.plane(mp::kPlasticStrain);
    if (eps == 0) {
      EXPECT_LT(rel(q.seq(), 2 * kG * strain_step * k), 1e-12) << k;
      EXPECT_LT(2 * kG * strain_step * k, 1.00001 * jc_yield(0, 1, smoothed, t0)) << k;
      continue;
    }
    if (first == 0) {
      first = k;
      EXPECT_GE(2 * kG * strain_step * k, 1.00001 * jc_yield(0, 1, smoothed, t0)) << k;
    }
    ++plastic;
    EXPECT_LT(rel(q.seq(), jc_yield(eps, 1, smoothed, t0)), 1e-12) << k;
    EXPECT_LT(rel(q.plane(mp::kTemperature) - t0, kBeta * q.seq() * (eps - e0) / (kRho0 * kCp)),
              1e-9)
        << k;
  }
  EXPECT_GT(first, 10);
  EXPECT_GT(plastic, 10);
}

// n = 0.4: one secant step per update keeps σvm on σy(εp) to the error of
// the secant over an increment (2e-3 here once εp > 1e-3; the slope of
// εp^0.4 is unbounded at 0, so the first plastic updates miss it by up to
// 0.6 %); the temperature rise is the plastic work β·∫σ dεp/(ρ0·Cp).
TEST(VeskSolidAleStrength, JohnsonCookPowerHardeningStaysOnTheYieldSurface) {
  Particle<double> q = full_jc(0.4);
  const double dt = 1e-7, r = 2e3;
  q.rate(r, -r / 2, -r / 2);
  double work = 0;
  for (int k = 1; k <= 400; ++k) {
    const double e0 = q.plane(mp::kPlasticStrain), t0 = q.plane(mp::kTemperature);
    q.step(dt);
    const double eps = q.plane(mp::kPlasticStrain);
    work += q.seq() * (eps - e0);
    if (eps > 1e-3)
      EXPECT_LT(rel(q.seq(), jc_yield(eps, 0.4, q.plane(mp::kRate), t0)), 2e-3) << k;
  }
  EXPECT_GT(q.plane(mp::kPlasticStrain), 0.05);
  EXPECT_LT(rel(q.plane(mp::kTemperature) - 400, kBeta * work / (kRho0 * kCp)), 1e-9);
}

// Damage type 1 with every factor on: each plastic update adds Δεp/εf with
// εf = (d1 + d2·exp(|d3|·p/σvm))·(1 + d4·ln(ε̇/ε̇0))·(1 + d5·(T − Tr)/(Tm − Tr)),
// so D reaches 1 where the sum of Δεp/εf does, and the particle fails there.
TEST(VeskSolidAleStrength, JohnsonCookDamageWithEveryFactorFailsWhereTheSumReachesOne) {
  Particle<double> q = full_jc(1);
  const double d[8] = {0.05, 0.2, -1.5, 0.01, 0.6, 1.0, 293, 1700};  // slots 48-55
  q.prop(46) = 1;
  for (int k = 0; k < 8; ++k) q.prop(48 + k) = d[k];
  q.p = 2e8;  // held: no equation of state
  const double dt = 1e-6, r = 0.6 * kA / (kG * dt);
  q.rate(r, -r / 2, -r / 2);
  double sum = 0;
  int steps = 0;
  while (q.plane(mp::kDamage) < 1 && steps < 2000) {
    const double e0 = q.plane(mp::kPlasticStrain);
    q.step(dt);
    ++steps;
    const double dep = q.plane(mp::kPlasticStrain) - e0;
    if (q.plane(mp::kDamage) >= 1) break;
    const double seq = q.seq(), rate = q.plane(mp::kRate), t = q.plane(mp::kTemperature);
    const double ef = (d[0] + d[1] * std::exp(std::fabs(d[2]) * 2e8 / seq)) *
                      (1 + d[3] * std::log(rate / d[5])) * (1 + d[4] * (t - d[6]) / (d[7] - d[6]));
    sum += dep / std::max(ef, d[0]);
    ASSERT_LT(rel(q.plane(mp::kDamage), sum), 1e-9) << steps;
  }
  EXPECT_EQ(q.plane(mp::kDamage), 1.0);
  EXPECT_EQ(q.state(), 222.0);
  EXPECT_EQ(q.seq(), 0.0);
  EXPECT_GT(steps, 20);
}

// Equations of state of the material update on a uniformly compressed
// (or expanded) particle without deviator (model 8), against their forms:
// Mie-Grüneisen short and full forms and in tension, the polynomial, the
// γ form, Tillotson in compression, the Murnaghan solid on its cold
// isentrope (the internal energy of the cold curve: p = K0(v^−n − 1)/n at
// T = T0), and JWL burnt through (two-phase and programmed burn, F = 1).
TEST(VeskSolidAleStrength, EquationsOfStateOfAUniformlyCompressedParticle) {
  const double rho0 = 2700, K = 2700.0 * 5300 * 5300, c0 = 5300;
  struct Case {
    const char* name;
    int id;
    double eta, e;
    std::vector<double> slots;  // from slot 10
  };
  const Case cases[] = {
      {"gruneisen short", 1, 1.12, 3e5, {1.4, 2.0, 0, 0, 0}},
      {"gruneisen full", 1, 1.12, 3e5, {1.4, 2.0, 0.3, 0.1, 0.48}},
      {"gruneisen tension", 1, 0.95, 3e5, {1.4, 2.0, 0.3, 0.1, 0.48}},
      {"polynomial", 2, 1.08, 2e5, {4e10, 1.8, 0.7}},
      {"gamma form", 3, 1.08, 0, {7.15}},
      {"tillotson", 5, 1.1, 4e5, {0.5, 1.63, 7.52e10, 6.5e10, 5, 5, 5e6, 3e6, 1.4e7}},
      {"murnaghan cold", 6, 1.15, 0, {1e4, 2.0, 900, 7.6e10, 4.5, 1.2, 293}},
      // JWL behind the front (lit long ago: F = 1), TNT-like constants.
      {"two-phase burnt", 4, 1.1, 4e6, {3.712e11, 3.231e9, 4.15, 0.95, 0.3, 7e9, 6930}},
      {"programmed burnt", 40, 1.1, 4e6, {3.712e11, 3.231e9, 4.15, 0.95, 0.3, 7e9, 6930}},
  };
  for (const Case& c : cases) {
    Particle<double> q;
    q.prop(0) = rho0, q.prop(1) = K, q.prop(9) = c.id, q.prop(30) = 8;
    q.prop(19) = 0.5, q.prop(20) = 2;
    for (size_t k = 0; k < c.slots.size(); ++k) q.prop(10 + int(k)) = c.slots[k];
    if (c.id == 5) q.prop(19) = 0.5, q.prop(20) = 2;  // its density bounds
    q.rho = rho0 * c.eta;
    const double mu = c.eta - 1, v = 1 / c.eta, *s = c.slots.data();
    double e = c.e, expected = 0;
    switch (c.id) {
      case 1: {
        const double g0 = s[1], a = s[4];
        if (mu <= 0) {
          expected = rho0 * c0 * c0 * mu + rho0 * (g0 + a * mu) * e;
        } else {
          const double dn = 1 - (s[0] - 1) * mu - s[2] * mu * mu / (1 + mu) -
                            s[3] * mu * mu * mu / ((1 + mu) * (1 + mu));
          const double nn = mu * (1 + (1 - g0 / 2) * mu - a / 2 * mu * mu);
          expected = rho0 * (g0 + a * mu) * e + rho0 * c0 * c0 * nn / (dn * dn);
        }
        break;
      }
      case 2:
        expected = rho0 * c0 * c0 * mu + s[0] * mu * mu + e * q.rho * (s[1] + s[2] * mu) / (1 + mu);
        break;
      case 3:
        expected = rho0 * c0 * c0 * (std::pow(c.eta, s[0]) - 1) / s[0];
        break;
      case 5: {
        const double w = e / (s[6] * c.eta * c.eta) + 1;
        expected = (s[0] + s[1] / w) * q.rho * e + s[2] * mu + s[3] * mu * mu;
        break;
      }
      case 4:
      case 40: {
        const double x1 = std::exp(-s[2] * v), x2 = std::exp(-s[3] * v), w = s[4];
        expected = s[0] * (1 - w / (s[2] * v)) * x1 + s[1] * (1 - w / (s[3] * v)) * x2 +
                   w * rho0 * e / v;
        q.det = -1;
        break;
      }
      case 6: {
        const double g0 = s[1], cv = s[2], k0 = s[3], n = s[4], ginf = s[5], t0 = s[6];
        e = s[0] + k0 / (n * rho0) * ((std::pow(v, 1 - n) - 1) / (n - 1) + v - 1) +
            cv * t0 * ((g0 - ginf) * (v - 1) + ginf * std::log(v));
        expected = k0 * (std::pow(v, -n) - 1) / n;
        q.plane(mp::kMelt) = 5000;  // the melting cap of the set-up
        q.plane(mp::kTemperature) = t0;
        break;
      }
    }
    q.u = e;
    q.step(1e-7);
    EXPECT_LT(rel(q.p, expected), 1e-10) << c.name << " " << q.p << " against " << expected;
    EXPECT_EQ(q.rho, rho0 * c.eta) << c.name;
    EXPECT_EQ(q.state(), c.id == 5 ? 1.0 : 0.0) << c.name;
    if (c.id == 4 || c.id == 40) EXPECT_EQ(q.plane(mp::kDamage), 1.0) << c.name;
    EXPECT_GT(q.c, 0.0) << c.name;
    if (c.id == 6) EXPECT_LT(rel(q.plane(mp::kTemperature), s[6]), 1e-6) << c.name;
  }
}

// The Mie-Grüneisen sound speed: c0·√(dp/dμ/(ρ0c0²)) with the derivative
// of the pressure at fixed internal energy, against a central difference.
TEST(VeskSolidAleStrength, GruneisenSoundSpeedIsTheSlopeOfItsPressure) {
  const double rho0 = 8930, c0 = 3940;
  for (double a : {0.0, 0.47}) {
    for (double s2 : {0.0, 0.2}) {
      const auto run = [&](double eta) {
        Particle<double> q;
        q.prop(0) = rho0, q.prop(1) = rho0 * c0 * c0, q.prop(9) = 1, q.prop(30) = 8;
        q.prop(19) = 0.5, q.prop(20) = 2;
        q.prop(10) = 1.49, q.prop(11) = 2.02, q.prop(12) = s2, q.prop(14) = a;
        q.rho = rho0 * eta;
        q.u = 2e5;
        q.step(1e-7);
        return std::pair<double, double>{q.p, q.c};
      };
      const double h = 1e-5, mu = 0.1;
      const double slope = (run(1 + mu + h).first - run(1 + mu - h).first) / (2 * h);
      const double c = run(1 + mu).second;
      EXPECT_LT(rel(c, c0 * std::sqrt(slope / (rho0 * c0 * c0))), 1e-6)
          << "a " << a << " s2 " << s2;
    }
  }
}

// Damage type 2 on a perfectly plastic shear path (B = 0, p = 0): σ1 = A/√3
// and ξ = 0, so W grows by Δεp·σ1/(Wc·(1 − c_L)) and D = (Wc·W − W0)/(Wc − W0)
// once W passes W0/Wc; the particle fails at εp = Wc·(1 − c_L)·√3/A.
TEST(VeskSolidAleStrength, CockcroftLathamFailsAtTheWorkOfItsShearPath) {
  Particle<double> q = linear_jc<double>();
  q.prop(35) = 0;
  const double wc = 3e6, w0 = 1e6, cl = 0.3;
  q.prop(46) = 2, q.prop(48) = wc, q.prop(54) = w0, q.prop(56) = cl;
  const double dt = 1e-6, g = 0.05 * kA / std::sqrt(3.0) / (2 * kG * dt);
  q.rate(0, 0, 0, g, 0, 0);
  const double failure = wc * (1 - cl) * std::sqrt(3.0) / kA;
  int steps = 0;
  double last = 0;
  while (q.state() == 0 && steps < 5000) {
    last = q.plane(mp::kPlasticStrain);
    q.step(dt);
    ++steps;
    if (q.state() != 0) break;
    const double w = q.plane(mp::kPlasticStrain) * kA / std::sqrt(3.0) / (wc * (1 - cl));
    ASSERT_LT(rel(q.plane(mp::kSecondDamage), w), 1e-9) << steps;
    ASSERT_NEAR(q.plane(mp::kDamage), w > w0 / wc ? (wc * w - w0) / (wc - w0) : 0, 1e-9) << steps;
  }
  EXPECT_EQ(q.state(), 222.0);
  EXPECT_EQ(q.plane(mp::kDamage), 1.0);
  EXPECT_LT(last, failure);
  EXPECT_GE(q.plane(mp::kPlasticStrain), failure * (1 - 1e-9));
  EXPECT_GT(steps, 100);
}
