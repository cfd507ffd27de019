// Brittle and granular models of the solid particles: the ceramic in
// tension and under bulking, the concrete pressure paths (unloading line,
// crush curve, locked cubic), the granular cap and the concrete's shear,
// cap and smoothed-rate branches.
#include <gtest/gtest.h>

#include <cmath>

#include "solid_test_support.h"

namespace {

using namespace solid_test;
namespace slot = vesk::solid::slot;

template <class Real>
Particle<Real> ceramic(int code) {
  Particle<Real> q;
  q.prop(0) = Real(3700);
  q.prop(1) = Real(130.95e9);
  q.prop(9) = Real(7);  // no equation of state: the model's pressure stands
  q.prop(30) = Real(code);
  q.prop(33) = Real(90.16e9);
  const double values[] = {0.93,   0.31,   0.007, 0.6,   0.64, 1.0,      0.2e9, 0.2,
                           2.79e9, 1.46e9, 1.0,   0.005, 1.0,  130.95e9, 0,     0};
  for (int k = 0; k < 16; ++k) q.prop(34 + k) = Real(values[k]);
  q.rho = Real(3700);
  return q;
}

// Code 20 in tension without bulking: p = K1·μ < 0; once fully damaged the
// pressure is clipped at 0 and State is 1.
TEST(VeskSolidBrittle, CeramicTensionAndFullyDamagedClip) {
  Particle<double> q = ceramic<double>(20);
  q.rho = 3700 * 0.999;
  q.step(1e-6);
  EXPECT_LT(rel(q.p, 130.95e9 * (0.999 - 1)), 1e-9);
  EXPECT_LT(rel(q.c, std::sqrt(130.95e9 / 3700)), 1e-12);
  Particle<double> d = ceramic<double>(20);
  d.rho = 3700 * 0.999;
  d.slot(slot::kDamage) = 1;
  d.step(1e-6);
  EXPECT_EQ(d.p, 0.0);
  EXPECT_EQ(d.state(), 1.0);
}

// Code 20 in compression with flow: damage grows by Δε_p/ε_f and the
// bulking pressure takes the lost elastic energy: (Δp′ + K1·μ)² −
// (Δp + K1·μ)² = 2β·K1·(σ_D(D)² − σ_D(D′)²)/(6G).
TEST(VeskSolidBrittle, CeramicBulkingTakesTheLostElasticEnergy) {
  Particle<double> q = ceramic<double>(20);
  const double mu = 0.02, k1 = 130.95e9, g = 90.16e9, hel = 2.79e9, phel = 1.46e9;
  q.rho = 3700 * (1 + mu);
  q.sd = v4<double>(2e9, -1e9, -1e9, 0);
  q.rate(0, 0, 0);
  q.step(1e-6);
  const double ps = k1 * mu / phel, ts = 0.2e9 / phel, sh = 1.5 * (hel - phel);
  const double si = 0.93 * sh * std::pow(ps + ts, 0.64), sf = 0.31 * sh * std::pow(ps, 0.6);
  const double d = q.slot(slot::kDamage);
  const double ef = 0.005 * (ps + ts);
  EXPECT_GT(d, 0.0);
  EXPECT_LT(rel(d, q.slot(slot::kPlasticStrain) / ef), 1e-9) << d << " " << q.slot(1) << " " << ef;
  const double bulk = q.slot(4);
  const double before = si, after = si + d * (sf - si);
  const double lhs = (bulk + k1 * mu) * (bulk + k1 * mu) - (k1 * mu) * (k1 * mu);
  EXPECT_LT(rel(lhs, 2 * 1.0 * k1 * (before * before - after * after) / (6 * g)), 1e-9);
  EXPECT_LT(rel(q.p, k1 * mu + bulk), 1e-12);
  EXPECT_EQ(q.slot(5), 3e9);  // trial equivalent stress
}

// Code 200: pulled beyond the tensile strength it fails at once (D = 1,
// State 1) and carries no pressure.
template <class Real>
void ceramic_cutoff_fails_at_once() {
  Particle<Real> q = ceramic<Real>(200);
  q.rho = Real(3700 * 0.99);
  q.step(1e-6);
  EXPECT_EQ(q.slot(slot::kDamage), Real(1));
  EXPECT_EQ(q.state(), Real(1));
  EXPECT_EQ(q.p, Real(0));
  EXPECT_EQ(q.seq(), 0.0);
}

TEST(VeskSolidBrittle, CeramicWithCutoffFailsAtOnceInTension) {
  ceramic_cutoff_fails_at_once<float>();
  ceramic_cutoff_fails_at_once<double>();
}

template <class Real>
Particle<Real> hjc() {
  Particle<Real> q;
  q.prop(0) = Real(2440);
  q.prop(1) = Real(16e9);
  q.prop(9) = Real(7);
  q.prop(30) = Real(21);
  q.prop(33) = Real(14.86e9);
  const double values[] = {0.79, 1.6,   0.61,  0.007, 48e6, 4e6, 1.0,  0.01,   7.0,
                           16e6, 0.001, 0.8e9, 0.1,   0.04, 1.0, 85e9, -171e9, 208e9};
  for (int k = 0; k < 18; ++k) q.prop(34 + k) = Real(values[k]);
  q.rho = Real(2440);
  return q;
}

// Code 21: below the crush curve the pressure follows the unloading line
// K_u·(μ − μ_p); on the crush curve it is p_c; fully compacted material
// follows the cubic in μ − μ_lock.
TEST(VeskSolidBrittle, ConcretePressurePaths) {
  const double ke = 16e6 / 0.001, k1 = 85e9;
  {
    Particle<double> q = hjc<double>();
    q.slot(4) = 0.01;  // μ_p, λ = 0.1
    q.rho = 2440 * 1.012;
    q.step(1e-6);
    const double ku = k1 * 0.1 + ke * 0.9;
    EXPECT_LT(rel(q.p, ku * (0.012 - 0.01)), 1e-9);
    EXPECT_EQ(q.slot(4), 0.01);
    EXPECT_LT(rel(q.c, std::sqrt(ku / 2440)), 1e-9);
  }
  {
    Particle<double> q = hjc<double>();
    q.slot(4) = 0.01;
    q.rho = 2440 * 1.02;
    q.step(1e-6);
    EXPECT_LT(rel(q.p, 0.8e9 * 0.1 + 16e6 * 0.9), 1e-9);
    EXPECT_GT(q.slot(4), 0.01);
  }
  {
    Particle<double> q = hjc<double>();
    q.slot(4) = 0.12;
    q.rho = 2440 * 1.15;
    q.step(1e-6);
    const double m = 0.05;
    EXPECT_LT(rel(q.p, k1 * m - 171e9 * m * m + 208e9 * m * m * m), 1e-9);
  }
}

template <class Real>
Particle<Real> granular() {
  Particle<Real> q;
  q.prop(0) = Real(1800);
  q.prop(9) = Real(7);
  q.prop(30) = Real(27);
  q.prop(31) = Real(1e8);
  q.prop(32) = Real(0.3);
  q.prop(33) = Real(3.8e7);
  q.prop(34) = Real(1);  // cap pressure curve
  q.prop(36) = Real(0.5);
  q.prop(37) = Real(0.8);
  q.prop(38) = Real(1e7);
  q.curve_ints = {0, 1, 2, 0, 0, 0, 0, 0, 0, 0};
  q.curve_values = {0, 1e6, 1, 1e6};
  q.rho = Real(1800);
  return q;
}

// Code 27: inside the cap ellipse nothing changes; outside, the return
// lands on it.
TEST(VeskSolidBrittle, GranularCapInsideUnchangedOutsideOnTheEllipse) {
  Particle<double> q = granular<double>();
  q.p = 0.7e6;
  q.sd = v4<double>(2e5 / 3, -1e5 / 3, -1e5 / 3, 0);
  const auto sd = q.sd;
  q.step(1e-6);
  EXPECT_EQ(q.p, 0.7e6);
  EXPECT_EQ(q.sd.x, sd.x);
  EXPECT_EQ(q.sd.y, sd.y);
  EXPECT_EQ(q.slot(6), 0.8e6);  // the cap's shear axis b = k·X
  Particle<double> o = granular<double>();
  o.p = 1.0e6;
  o.sd = v4<double>(4e5, -2e5, -2e5, 0);
  o.step(1e-6);
  const double f = std::pow(o.seq() / 0.8e6, 2) + std::pow((o.p - 0.5e6) / 0.5e6, 2);
  EXPECT_LT(std::fabs(std::sqrt(f) - 1), 1.5e-3);
  EXPECT_LT(o.p, 1.0e6);
  EXPECT_GT(o.slot(5), 0.0);
}

template <class Real>
Particle<Real> concrete(double phi) {
  Particle<Real> q;
  q.prop(0) = Real(2400);
  q.prop(9) = Real(7);
  q.prop(30) = Real(34);
  q.prop(33) = Real(1e10);
  q.prop(34) = Real(1e10);
  q.prop(35) = Real(1e10);
  q.prop(36) = Real(1e8);
  q.prop(37) = Real(1e8);
  q.prop(38) = Real(0.01);
  q.prop(44) = Real(1);
  q.prop(45) = Real(1);
  q.prop(48) = Real(phi);
  q.prop(50) = Real(-1e6);
  q.prop(51) = Real(1);
  q.rho = Real(2400);
  return q;
}

// Code 34 shear region without rate or dilatancy: the deviator returns to
// τ_0 = k·(p − p_t) and the shear plastic strain grows by (σ_q − τ_0)/(3G).
TEST(VeskSolidBrittle, ConcreteShearRegionReturnsToTheShearStrength) {
  Particle<double> q = concrete<double>(1.0);
  q.slot(8) = -1e-3;  // p = K·1e-3 = 1e7
  q.sd = v4<double>(2e7 * 2 / 3, -2e7 / 3, -2e7 / 3, 0);
  q.step(1e-6);
  EXPECT_LT(rel(q.p, 1e7), 1e-12);
  // The Lode factor's constant 2.598076 sits 8e-8 below 3√3/2, so a
  // uniaxial deviator sees r = 1 + 9e-9.
  EXPECT_LT(rel(q.seq(), 1.1e7), 1e-7);
  EXPECT_LT(rel(q.slot(4), 0.9e7 / 3e10), 1e-7);
  EXPECT_LT(rel(q.slot(22), 1.1e7), 1e-7);
}

// Code 34 cap region: inside the cap nothing flows; outside, with equal
// strengths and no rate terms, the return scales p − p_cap by 1/√F.
TEST(VeskSolidBrittle, ConcreteCapRegion) {
  Particle<double> in = concrete<double>(0.5);
  in.slot(8) = -6e-3;  // p = 6e7 ≥ p_cap = 5e7
  in.sd = v4<double>(1e6 * 2 / 3, -1e6 / 3, -1e6 / 3, 0);
  const auto sd = in.sd;
  in.step(1e-6);
  EXPECT_LT(rel(in.p, 6e7), 1e-12);
  EXPECT_LT(rel(in.sd.x, sd.x), 1e-12);
  EXPECT_LT(rel(in.slot(22), 5.1e7), 1e-7);
  Particle<double> out = concrete<double>(0.5);
  out.slot(8) = -12e-3;  // p = 1.2e8, F = 1.96
  out.step(1e-6);
  EXPECT_LT(rel(out.p, 1e8), 1e-9);
  EXPECT_LT(rel(out.slot(5), 7e7 * (1 - 1 / 1.4) / 1e10), 1e-9);
  EXPECT_LT(rel(out.slot(8), -0.01), 1e-9);
}

// Code 34 smoothed strain rate: ω·old + (1 − ω)·rate with ω = exp(−Δt/τ_v),
// only once time has started.
TEST(VeskSolidBrittle, ConcreteSmoothedStrainRate) {
  Particle<double> q = concrete<double>(1.0);
  q.prop(47) = 1e-5;
  q.slot(8) = -1e-3;
  q.rate(1, -0.5, -0.5, 0.25, 0.125, -0.125);
  q.step(1e-6, 1e-6, 0.0);
  for (int k = 16; k < 22; ++k) EXPECT_EQ(q.slot(k), 0.0);
  q.step(1e-6, 1e-6, 1e-6);
  const double w = std::exp(-0.1);
  const double expected[6] = {1, -0.5, -0.5, 0.25, 0.125, -0.125};
  for (int k = 0; k < 6; ++k) EXPECT_LT(rel(q.slot(16 + k), (1 - w) * expected[k]), 1e-12);
}

}  // namespace
