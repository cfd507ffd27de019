// The ceramic models 20 and 200 in the 2-D module's material update:
// hydrostatic pressure and sound speed against the closed form, uniaxial
// strain past the elastic limit onto the intact strength, damage growth to
// the fractured strength, failure in tension, a rigid rotation that keeps
// the invariants (the launcher is checked with the other models).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sph2d_material_bodies.h"
#include "sph2d_one_particle.h"
#include "sph2d_stress_bodies.h"
#include "vesk_test_support.h"

namespace {

using namespace vesk_test;

class Vesk2dCeramic : public GpuLaunchFixture {};

constexpr double kRho0 = 3700, kG = 90e9, kA = 0.93, kB = 0.31, kM = 0.6, kN = 0.6;
constexpr double kT = 0.2e9, kHel = 4e9, kPhel = 2e9, kK1 = 130e9, kK2 = 100e9, kK3 = 500e9;
constexpr double kSigmaHel = 1.5 * (kHel - kPhel), kTStar = kT / kPhel;

// A ceramic row (no equation of state of its own: the model writes the
// pressure); β bulking, D1 the failure-strain factor, cap the fractured cap.
std::vector<float> ceramic_row(int model, double beta, double d1, double cap) {
  std::vector<float> m(vesk::kMaterial2DValues, 0.0f);
  m[0] = float(kRho0), m[1] = float(kK1), m[3] = -1e15f, m[9] = 123.0f;
  m[30] = float(model), m[33] = float(kG);
  const double v[16] = {kA,   kB,    0.0, kM, kN,  1.0, kT,  cap,
                        kHel, kPhel, beta, d1, 1.0, kK1, kK2, kK3};
  for (int k = 0; k < 16; ++k) m[34 + k] = float(v[k]);
  return m;
}

double polynomial(double mu) { return kK1 * mu + kK2 * mu * mu + kK3 * mu * mu * mu; }
double intact(double p_star) { return kA * kSigmaHel * std::pow(p_star + kTStar, kN); }
double fractured(double p_star) { return kB * kSigmaHel * std::pow(p_star, kM); }
double rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

TEST_F(Vesk2dCeramic, HydrostaticPressureAndSoundSpeedFollowThePolynomial) {
  struct Case {
    int model;
    double mu;
  };
  for (const Case c : {Case{20, 0.005}, Case{20, 0.05}, Case{20, 0.12}, Case{200, 0.005},
                       Case{200, 0.05}, Case{200, 0.12}, Case{20, -0.001}, Case{200, -0.001}}) {
    One p;
    p.table = ceramic_row(c.model, 1.0, 0.005, 10.0);
    p.rho = float(kRho0 * (1 + c.mu));
    p.run();
    const double mu = double(p.rho) / kRho0 - 1;  // the float density's own strain
    const double want = mu > 0 ? polynomial(mu) : (c.model == 20 ? kK1 * mu : 0.0);
    const double stiff = mu > 0 ? (kK1 + 2 * kK2 * mu + 3 * kK3 * mu * mu) * std::exp(mu) : kK1;
    if (want != 0.0)
      EXPECT_LT(rel(p.pressure, want), 1e-5) << c.model << " " << c.mu;
    else
      EXPECT_EQ(p.pressure, 0.0f) << c.model << " " << c.mu;
    EXPECT_LT(rel(p.sound, std::sqrt(stiff / kRho0)), 1e-5) << c.model << " " << c.mu;
    EXPECT_EQ(p.seq, 0.0f);
    EXPECT_EQ(p.plastic, 0.0f);
    EXPECT_EQ(p.history.z, 0.0f);  // no damage
    EXPECT_EQ(p.flag, 0u);
  }
}

// Uniaxial strain along x at 1,000 /s from rest: the strain rates
// (ε̇, 0, 0, mean ε̇/3) and the density ρ0/(1 + ε) at each step.
struct Uniaxial {
  One p;
  double strain = 0;
  void step(double rate = -1e3, float dt = 1e-7f) {
    strain += rate * double(dt);
    p.rho = float(kRho0 / (1 + strain));
    p.strain_d = float4{float(rate), 0, 0, float(rate / 3)};
    p.run(dt);
  }
};

TEST_F(Vesk2dCeramic, UniaxialStrainPastTheElasticLimitFollowsTheIntactStrength) {
  // A failure strain far out of reach and no bulking: the particle stays
  // intact, so past yield its von Mises stress lies on A·σHEL·(P* + T*)^N
  // with P* from its own pressure.
  for (int model : {20, 200}) {
    Uniaxial u;
    u.p.table = ceramic_row(model, 0.0, 1e6, 10.0);
    bool yielded = false;
    float previous = 0.0f;
    for (int k = 0; k < 1200; ++k) {
      u.step();
      const double on_curve = intact(u.p.pressure / kPhel);
      if (u.p.plastic == 0.0f) {
        // Elastic: below the curve and growing.
        EXPECT_FALSE(yielded) << model << " " << k;
        EXPECT_LE(u.p.seq, on_curve) << model << " " << k;
        EXPECT_GT(u.p.seq, previous) << model << " " << k;
      } else {
        yielded = true;
        EXPECT_LT(rel(u.p.seq, on_curve), 1e-2) << model << " " << k;
      }
      previous = u.p.seq;
    }
    EXPECT_TRUE(yielded) << model;
    // Past the elastic limit: the axial stress exceeds the HEL.
    EXPECT_GT(u.p.pressure - u.p.diag.x, kHel) << model;
    EXPECT_LT(u.p.history.z, 1e-3f) << model;
    EXPECT_EQ(u.p.flag, 0u) << model;
  }
}

TEST_F(Vesk2dCeramic, DamageGrowsToOneAndLeavesTheFracturedStrength) {
  struct Case {
    int model;
    double cap;  // fractured-strength cap in units of σHEL (model 200)
  };
  for (const Case c : {Case{20, 10.0}, Case{200, 10.0}, Case{200, 0.2}}) {
    Uniaxial u;
    u.p.table = ceramic_row(c.model, 0.0, 0.005, c.cap);
    float damage = 0.0f;
    int full = -1;
    for (int k = 0; k < 3000 && full < 0; ++k) {
      u.step();
      EXPECT_GE(u.p.history.z, damage) << c.model << " " << k;  // damage only grows
      damage = u.p.history.z;
      if (damage == 1.0f) full = k;
    }
    ASSERT_GE(full, 0) << c.model;
    // Reloaded until it flows again (model 20 may drop below the fractured
    // strength in the step that damages it through).
    bool flowing = false;
    for (int k = 0; k < 1000 && !flowing; ++k) {
      const float before = u.p.plastic;
      u.step();
      flowing = u.p.plastic > before;
    }
    ASSERT_TRUE(flowing) << c.model;
    EXPECT_EQ(u.p.history.z, 1.0f);
    EXPECT_EQ(u.p.flag, 1u) << c.model;
    double sf = fractured(u.p.pressure / kPhel);
    if (c.model == 200 && sf > c.cap * kSigmaHel) sf = c.cap * kSigmaHel;
    EXPECT_LT(rel(u.p.seq, sf), 1e-3) << c.model << " " << c.cap;
    EXPECT_LT(u.p.seq, intact(u.p.pressure / kPhel)) << c.model;
  }
  // Bulking: a damaging particle carries ΔP > 0, which model 20 adds to
  // the polynomial pressure.
  Uniaxial b;
  b.p.table = ceramic_row(20, 1.0, 0.005, 10.0);
  for (int k = 0; k < 600; ++k) b.step();
  ASSERT_GT(b.p.history.z, 0.0f);
  EXPECT_GT(b.p.history.x, 0.0f);
  const double mu = double(b.p.rho) / kRho0 - 1;
  EXPECT_LT(rel(b.p.pressure, polynomial(mu) + b.p.history.x), 1e-5);
}

TEST_F(Vesk2dCeramic, Model200FailsInTensionAtOnce) {
  // T* + K1·μ/P_HEL < 0: D = 1 in one update, no deviator, no pressure;
  // a later update keeps it so.
  One p;
  p.table = ceramic_row(200, 1.0, 0.005, 10.0);
  p.rho = float(kRho0 * (1 - 0.003));
  p.shear = float4{1e8f, 0, 0, 0};
  p.diag = float4{5e7f, -5e7f, 0, 0};
  p.run();
  EXPECT_EQ(p.history.z, 1.0f);
  EXPECT_NE(p.flag, 0u);
  EXPECT_EQ(p.seq, 0.0f);
  EXPECT_EQ(p.shear.x, 0.0f);
  EXPECT_EQ(p.diag.x, 0.0f);
  EXPECT_EQ(p.pressure, 0.0f);
  // Slightly stretched model 20 stays intact with p = K1·μ.
  One q;
  q.table = ceramic_row(20, 1.0, 0.005, 10.0);
  q.rho = float(kRho0 * (1 - 0.001));
  q.run();
  EXPECT_EQ(q.history.z, 0.0f);
  EXPECT_LT(rel(q.pressure, kK1 * (double(q.rho) / kRho0 - 1)), 1e-5);
}

TEST_F(Vesk2dCeramic, RigidQuarterTurnSwapsTheNormalStressesAndKeepsTheInvariants) {
  // A compressed elastic particle turned by 90 degrees in 2,000 steps of
  // Jaumann rotation and material update (no strain rate).
  for (int model : {20, 200}) {
    One p;
    p.table = ceramic_row(model, 1.0, 0.005, 10.0);
    p.rho = float(kRho0 * 1.05);
    p.diag = float4{2e8f, -1e8f, 0, 0};
    const float seq0 = vesk::von_mises_2d(p.diag, p.shear);
    const int steps = 2000;
    const float dt = 1e-7f;
    const float4 spin{float(M_PI / 2.0) / (steps * dt), 0, 0, 0};
    p.run(dt);
    const float p0 = p.pressure;
    for (int k = 0; k < steps; ++k) {
      vesk::jaumann_2d_body(0, &p.diag, &p.shear, &spin, dt, &p.status);
      p.run(dt);
    }
    EXPECT_NEAR(p.diag.x, -1e8f, 0.01f * 2e8f) << model;
    EXPECT_NEAR(p.diag.y, 2e8f, 0.01f * 2e8f) << model;
    EXPECT_NEAR(p.seq, seq0, 0.01f * seq0) << model;
    EXPECT_EQ(p.pressure, p0) << model;
    EXPECT_EQ(p.history.z, 0.0f) << model;
    EXPECT_EQ(p.plastic, 0.0f) << model;
  }
}

}  // namespace
