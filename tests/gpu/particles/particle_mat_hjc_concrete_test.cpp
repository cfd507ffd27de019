// HJC concrete model of the device SPH particles, one particle driven by
// prescribed density changes and strain increments: the hydrostat (elastic
// line, crush envelope, locked cubic, the loading modulus above the crush
// strain), the first-step crush, the strength with its damage, and the
// split damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gpu/particles/sph_model_support.h"
#include "materials/models/particle_device_hjc_concrete.h"

namespace {

using particles::SphMatHJCConcreteParams;
using sph_model_test::OneParticle;

SphMatHJCConcreteParams concrete(float kLoad = 0.0f, float split = 0.0f) {
  SphMatHJCConcreteParams P{};
  P.A = 0.79f;
  P.B = 1.6f;
  P.N = 0.61f;
  P.C = 0.007f;
  P.fc = 48e6f;
  P.T = 4e6f;
  P.rate0 = 1.0f;
  P.efMin = 0.01f;
  P.sMax = 7.0f;
  P.pCrush = 16e6f;
  P.muCrush = 0.001f;
  P.pLock = 800e6f;
  P.muLock = 0.1f;
  P.D1 = 0.04f;
  P.D2 = 1.0f;
  P.K1 = 85e9f;
  P.K2 = -171e9f;
  P.K3 = 208e9f;
  P.kLoad = kLoad;
  P.split = split;
  P.G = 14.86e9f;
  P.dt = 1.0f;  // strain rates below the reference rate: R = 1
  return P;
}

// The Δ that takes the particle from its current μ to `mu` (μ = 1 − exp(e9)).
float delta_to(const OneParticle& q, double mu) {
  return float(std::log(1.0 - mu) - double(q.h[9]));
}

void step(const SphMatHJCConcreteParams& P, OneParticle& q, float delta) {
  particles::sph_mat_hjc_concrete_point(P, q.strain(), q.stress(), q.p, delta, q.history());
}

double unloading_modulus(const SphMatHJCConcreteParams& P, double F) {
  return double(P.pCrush / P.muCrush) * (1.0 - F) + double(P.K1) * F;
}

TEST(SphHJCConcrete, ParametersComeFromTheirRowPlaces) {
  std::vector<double> row(200, 0.0);
  for (int k = 7; k <= 24; ++k) row[k - 1] = 100.0 + k;
  row[25] = 126;
  row[26] = 127;
  row[42] = 143;
  const SphMatHJCConcreteParams P = particles::sph_mat_hjc_concrete_params(row.data(), 0.5f);
  EXPECT_EQ(P.A, 107.0f);
  EXPECT_EQ(P.fc, 111.0f);
  EXPECT_EQ(P.pCrush, 116.0f);
  EXPECT_EQ(P.K3, 124.0f);
  // Parameter 26 is the pressure curve, not a modulus; 27 the compaction
  // slope, the loading modulus; no input holds the split-damage switch.
  EXPECT_EQ(P.kLoad, 127.0f);
  EXPECT_EQ(P.split, 0.0f);
  EXPECT_EQ(P.G, 143.0f);
  EXPECT_EQ(P.dt, 0.5f);
}

// Below the crush strain p = K_el·μ on loading and unloading; past the lock
// (F = 1) the cubic in μ − μ_lock.
TEST(SphHJCConcrete, ElasticLineAndLockedCubic) {
  const SphMatHJCConcreteParams P = concrete();
  const double kEl = P.pCrush / P.muCrush;
  struct Row {
    double mu, muP, p;
  };
  const double m = 0.05;
  const Row rows[] = {
      {0.0005, 0.0, kEl * 0.0005},
      {0.001, 0.0, kEl * 0.001},
      {-0.0001, 0.0, kEl * -0.0001},
      {0.1 + m, 0.1, P.K1 * m + P.K2 * m * m + P.K3 * m * m * m},
      {0.1 + 2 * m, 0.1, P.K1 * 2 * m + P.K2 * 4 * m * m + P.K3 * 8 * m * m * m},
  };
  for (const Row& r : rows) {
    OneParticle q;
    q.H(8) = float(r.muP);
    step(P, q, delta_to(q, r.mu));
    EXPECT_NEAR(q.p / r.p, 1.0, 1e-5) << "mu " << r.mu;
    EXPECT_FLOAT_EQ(q.H(8), float(r.muP)) << "mu " << r.mu;
  }
}

// Past the crush strain in one step the particle compacts onto the crush
// line: p = P_crush (F = 0 at the start) and μ_p puts the unloading line
// K_u(F)·(μ − μ_p) through it.
TEST(SphHJCConcrete, FirstStepCrush) {
  const SphMatHJCConcreteParams P = concrete();
  for (double mu : {0.002, 0.01, 0.03}) {
    OneParticle q;
    step(P, q, delta_to(q, mu));
    EXPECT_FLOAT_EQ(q.p, P.pCrush) << mu;
    const double F = q.H(8) / P.muLock;
    EXPECT_GT(F, 0.0);
    EXPECT_NEAR(unloading_modulus(P, F) * (mu - q.H(8)) / P.pCrush, 1.0, 1e-5) << mu;
    EXPECT_GT(q.H(15), 0.0f) << "compaction work";
  }
}

// Loading in small steps follows the crush envelope
// p = P_crush·(1 − F) + P_lock·F with μ = μ_lock·F + p/K_u(F), into the
// locked cubic once F reaches 1.
TEST(SphHJCConcrete, CrushEnvelope) {
  const SphMatHJCConcreteParams P = concrete();
  OneParticle q;
  const int steps = 40000;
  const double muEnd = 0.2;
  for (int k = 1; k <= steps; ++k) {
    const double mu = muEnd * k / steps;
    step(P, q, delta_to(q, mu));
    if (k % 1000 != 0) continue;
    if (q.H(8) < P.muLock) {
      if (mu <= P.muCrush) continue;
      const double F = (double(q.p) - P.pCrush) / (double(P.pLock) - P.pCrush);
      const double muEnvelope = P.muLock * F + q.p / unloading_modulus(P, F);
      EXPECT_NEAR(muEnvelope, mu, 1e-5) << "mu " << mu;
    } else {
      const double m = mu - P.muLock;
      const double p = P.K1 * m + P.K2 * m * m + P.K3 * m * m * m;
      EXPECT_NEAR(q.p / p, 1.0, 1e-5) << "mu " << mu;
    }
  }
  EXPECT_GE(q.H(8), P.muLock) << "the path reaches the lock";
}

// Above the crush strain a loading modulus stiffer than the unloading one
// takes its place: unloading runs along K_load, and a particle held at its
// strain keeps its pressure.
TEST(SphHJCConcrete, LoadingModulusAboveTheCrushStrain) {
  const float kLoad = 40e9f;
  const SphMatHJCConcreteParams P = concrete(kLoad);
  OneParticle q;
  for (int k = 1; k <= 100; ++k) step(P, q, delta_to(q, 0.005 * k / 100));
  const float crushed = q.p;
  EXPECT_GT(crushed, P.pCrush);
  for (int k = 0; k < 20; ++k) step(P, q, 0.0f);
  EXPECT_NEAR(q.p / crushed, 1.0, 1e-5) << "held strain";
  step(P, q, delta_to(q, 0.0045));
  EXPECT_NEAR((crushed - q.p) / (kLoad * 0.0005), 1.0, 1e-3) << "unloading slope";
  for (int k = 0; k < 20; ++k) step(P, q, 0.0f);
  EXPECT_NEAR((crushed - q.p) / (kLoad * 0.0005), 1.0, 1e-3) << "held after unloading";
}

// Deviatoric strength at p = 0: σ_y = f_c·A·(1 − D); a trial above it books
// ΔD = (σ_eq − σ_y)/(3G·ε_f − f_c·A) and returns to f_c·A·(1 − D).
TEST(SphHJCConcrete, ShearReturnAndDamage) {
  const SphMatHJCConcreteParams P = concrete();
  const double ef = std::max(double(P.efMin), double(P.D1 * (P.T / P.fc)));
  for (float gamma : {2e-3f, 4e-3f}) {
    OneParticle q;
    q.de[3] = gamma;
    step(P, q, 0.0f);
    const double trial = std::sqrt(3.0) * 2.0 * P.G * gamma;
    const double sy = P.fc * P.A;
    const double D = (trial - sy) / (3.0 * P.G * ef - P.fc * P.A);
    EXPECT_NEAR(q.H(3), D, 1e-5 * D) << gamma;
    EXPECT_NEAR(sph_model_test::seq_of(q.s) / (sy * (1.0 - D)), 1.0, 1e-5) << gamma;
    EXPECT_NEAR(q.H(2) / trial, 1.0, 1e-6) << gamma;
    EXPECT_NEAR(q.H(1), (trial - sph_model_test::seq_of(q.s)) / (3.0 * P.G), 1e-9) << gamma;
    EXPECT_EQ(q.p, 0.0f);
  }
}

// The cap: a trial above S_max·f_c is scaled down to it first, and the cut
// counts as plastic strain and damage.
TEST(SphHJCConcrete, StrengthCap) {
  SphMatHJCConcreteParams P = concrete();
  P.sMax = 0.5f;  // below f_c·A at p = 0
  OneParticle q;
  q.de[0] = 1e-3f;
  q.de[1] = -1e-3f;
  step(P, q, 0.0f);
  EXPECT_NEAR(q.H(2) / (P.sMax * P.fc), 1.0, 1e-6);
  EXPECT_NEAR(sph_model_test::seq_of(q.s) / (P.sMax * P.fc), 1.0, 1e-6) << "below the yield stress";
  const double trial = std::sqrt(1.5 * 2.0) * 2.0 * P.G * 1e-3;
  EXPECT_NEAR(q.H(1), (trial - P.sMax * P.fc) / (3.0 * P.G), 1e-9);
  EXPECT_GT(q.H(3), 0.0f);
  // A cap of 0 (as in the element and CPU laws) takes the whole deviator,
  // booked as plastic strain and damage; a negative cap acts as 0.
  for (float sMax : {0.0f, -1.0f}) {
    P.sMax = sMax;
    OneParticle r;
    r.de[0] = 1e-3f;
    r.de[1] = -1e-3f;
    step(P, r, 0.0f);
    EXPECT_EQ(r.H(2), 0.0f) << sMax;
    EXPECT_EQ(sph_model_test::seq_of(r.s), 0.0f) << sMax;
    EXPECT_NEAR(r.H(1), trial / (3.0 * P.G), 1e-9) << sMax;
    EXPECT_GT(r.H(3), 0.0f) << sMax;
    EXPECT_TRUE(std::isfinite(r.H(15))) << sMax;
  }
}

// With parameter 27 positive the shear and compaction damage are held apart
// and the reported damage is their maximum; without it both go into D.
TEST(SphHJCConcrete, SplitDamageReportsTheMaximum) {
  struct Row {
    float split;
  };
  float combined = 0.0f;
  for (const Row& r : {Row{0.0f}, Row{1.0f}}) {
    const SphMatHJCConcreteParams P = concrete(0.0f, r.split);
    OneParticle q;
    for (int k = 1; k <= 10; ++k) {
      q.de[3] = 1.5e-3f;
      step(P, q, delta_to(q, 0.003 * k));
    }
    if (r.split > 0.0f) {
      EXPECT_GT(q.H(6), 0.0f);
      EXPECT_GT(q.H(7), 0.0f);
      EXPECT_EQ(q.H(3), std::max(q.H(6), q.H(7)));
      EXPECT_LE(q.H(3), combined) << "the parts stay below the combined damage";
    } else {
      EXPECT_EQ(q.H(6), 0.0f);
      EXPECT_EQ(q.H(7), 0.0f);
      combined = q.H(3);
      EXPECT_GT(combined, 0.0f);
    }
  }
}

// Fully damaged, the particle keeps no tension.
TEST(SphHJCConcrete, NoTensionOnceFullyDamaged) {
  const SphMatHJCConcreteParams P = concrete();
  OneParticle q;
  q.H(3) = 1.0f;
  step(P, q, delta_to(q, -1e-4));
  EXPECT_EQ(q.p, 0.0f);
  EXPECT_EQ(q.H(3), 1.0f);
}

// Steps that do not crush leave the crush envelope where it was: a
// particle paused on the envelope (held, or unloaded above the crush strain
// and reloaded) and then loaded on ends where an unpaused one ends, with
// and without a loading modulus; held and reloaded, it keeps its pressure.
TEST(SphHJCConcrete, PausesLeaveTheCrushEnvelopeInPlace) {
  struct Row {
    const char* pause;
    float kLoad;
    double low;  // unloaded to this μ and reloaded; 0: held
  };
  const Row rows[] = {{"held", 40e9f, 0.0},          {"held", 0.0f, 0.0},
                      {"unloaded", 40e9f, 0.004},    {"unloaded", 0.0f, 0.004},
                      {"unloaded deep", 40e9f, 0.0015}};
  const auto load = [](const SphMatHJCConcreteParams& P, OneParticle& q, double mu, int steps) {
    const double from = -std::expm1(double(q.H(10)));
    for (int k = 1; k <= steps; ++k) step(P, q, delta_to(q, from + (mu - from) * k / steps));
  };
  for (const Row& r : rows) {
    const SphMatHJCConcreteParams P = concrete(r.kLoad);
    OneParticle plain, paused;
    load(P, plain, 0.005, 100);
    load(P, plain, 0.008, 200);
    load(P, paused, 0.005, 100);
    const float onEnvelope = paused.p;
    if (r.low == 0.0) {
      for (int k = 0; k < 2000; ++k) step(P, paused, 0.0f);
    } else {
      load(P, paused, r.low, 50);
      load(P, paused, 0.005, 50);
    }
    if (r.low != 0.0015) EXPECT_NEAR(paused.p / onEnvelope, 1.0, 1e-5) << r.pause << " " << r.kLoad;
    load(P, paused, 0.008, 200);
    EXPECT_NEAR(paused.p / plain.p, 1.0, 1e-4) << r.pause << " " << r.kLoad;
    EXPECT_NEAR(paused.H(8) / plain.H(8), 1.0, 1e-3) << r.pause << " " << r.kLoad;
  }
}

// Pulled past the tension limit the particle dilates plastically by
// Δμ = (p_t − p_trial)/K_el at p = p_t: its plastic work grows by Δμ·|p_t|
// (dissipation is never negative), on the crush line and fully compacted.
TEST(SphHJCConcrete, TensionCutDissipates) {
  const SphMatHJCConcreteParams P = concrete();
  const double kEl = P.pCrush / P.muCrush;
  struct Row {
    double muP, mu;
  };
  for (const Row& r : {Row{0.0, -0.001}, Row{0.0, -0.004}, Row{P.muLock, P.muLock - 0.0012}}) {
    OneParticle q;
    q.H(8) = float(r.muP);
    q.H(15) = 5.0f;
    step(P, q, delta_to(q, r.mu));
    const double pT = -P.T;
    double trial;
    if (r.muP < double(P.muLock)) {
      trial = kEl * r.mu;
    } else {
      const double m = r.mu - P.muLock;
      trial = P.K1 * m + P.K2 * m * m + P.K3 * m * m * m;
    }
    const double dMu = (pT - trial) / kEl;
    EXPECT_NEAR(q.p / pT, 1.0, 1e-6) << r.mu;
    EXPECT_NEAR(q.H(8), r.muP - dMu, 1e-6) << r.mu;
    EXPECT_LT(q.H(3), 1.0f) << r.mu;
    EXPECT_NEAR((q.H(15) - 5.0) / (dMu * P.T), 1.0, 1e-4) << r.mu;
  }
}

// The strength with every term at work: pressure above and below 0, a
// strain rate above the reference rate, a damage carried in. A shear trial
// above σ_y = f_c·(R·B·p*^N + (1 − D)·R·A) (p* > 0) or f_c·(1 − D)·(p/T + 1)·R·A
// (p* ≤ 0) books ΔD = (σ_eq − σ_y)/(3G·ε_f − R·f_c·A) and returns to
// f_c·((1 − D')·a + b); the pressure stays on the elastic line.
TEST(SphHJCConcrete, StrengthWithPressureRateAndDamage) {
  SphMatHJCConcreteParams P = concrete();
  P.dt = 1e-4f;
  const double kEl = P.pCrush / P.muCrush;
  struct Row {
    double mu, d0;
    float gamma;
  };
  const Row rows[] = {{0.0005, 0.0, 2e-3f}, {0.0008, 0.2, 1.5e-3f}, {-0.000125, 0.0, 2e-3f},
                      {-0.0002, 0.1, 1e-3f}};
  for (const Row& r : rows) {
    OneParticle q;
    q.H(3) = float(r.d0);
    q.H(10) = float(std::log(1.0 - r.mu));
    q.p = float(kEl * r.mu);
    q.de[3] = r.gamma;
    step(P, q, 0.0f);
    const double p = kEl * r.mu, ps = p / P.fc;
    const double rate = 2.0 * r.gamma / std::sqrt(3.0) / P.dt;
    const double R = 1.0 + P.C * std::log(rate / P.rate0);
    const double a = ps > 0 ? R * P.A : (p / P.T + 1.0) * R * P.A;
    const double b = ps > 0 ? R * P.B * std::pow(ps, double(P.N)) : 0.0;
    const double ef =
        std::max(double(P.efMin), P.D1 * std::pow(std::max(1e-20, ps + P.T / P.fc), double(P.D2)));
    const double trial = std::sqrt(3.0) * 2.0 * P.G * r.gamma;
    const double sy = P.fc * (b + (1.0 - r.d0) * a);
    ASSERT_GT(trial, sy) << r.mu;
    const double D = r.d0 + (trial - sy) / (3.0 * P.G * ef - R * P.fc * P.A);
    const double returned = P.fc * ((1.0 - D) * a + b);
    EXPECT_NEAR(q.H(3) / D, 1.0, 1e-5) << r.mu;
    EXPECT_NEAR(sph_model_test::seq_of(q.s) / returned, 1.0, 1e-5) << r.mu;
    EXPECT_NEAR(q.H(1), (trial - returned) / (3.0 * P.G), 1e-6 * q.H(1)) << r.mu;
    EXPECT_NEAR(q.H(15), returned * (trial - returned) / (3.0 * P.G), 1e-5 * q.H(15)) << r.mu;
    EXPECT_NEAR(q.p / p, 1.0, 1e-5) << r.mu;
  }
}

// In split mode the yield test reads the compaction damage of this step and
// the return the damage of the start of the step; when the compaction
// damage has just grown past that one, a trial between the two strengths
// is not scaled up.
TEST(SphHJCConcrete, SplitReturnNeverRaisesTheStress) {
  const SphMatHJCConcreteParams P = concrete(0.0f, 1.0f);
  OneParticle q;
  q.H(3) = q.H(6) = q.H(7) = 0.3f;
  const double tau = 63e6 / std::sqrt(3.0);
  q.s[3] = float(tau);
  step(P, q, delta_to(q, 0.003));  // first-step crush: p = P_crush
  EXPECT_FLOAT_EQ(q.p, P.pCrush);
  EXPECT_GT(q.H(7), 0.4f) << "compaction damage grew past the damage of the start";
  EXPECT_NEAR(sph_model_test::seq_of(q.s) / 63e6, 1.0, 1e-6);
  EXPECT_EQ(q.H(1), 0.0f);
  EXPECT_GT(q.H(6), 0.3f) << "the yield test still books shear damage";
  EXPECT_EQ(q.H(3), std::max(q.H(6), q.H(7)));
}

}  // namespace
