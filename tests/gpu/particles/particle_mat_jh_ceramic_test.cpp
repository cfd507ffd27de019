// JH ceramic model of the device SPH particles, one particle driven by
// prescribed density changes and strain increments: the intact strength
// with its rate factor, the fractured strength of a failed particle without
// tension, the damage with its bulking pressure.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gpu/particles/sph_model_support.h"
#include "materials/models/particle_device_jh_ceramic.h"

namespace {

using particles::SphMatJHCeramicParams;
using sph_model_test::OneParticle;

SphMatJHCeramicParams ceramic(float D1 = 0.48f, float C = 0.0f, float dt = 1.0f) {
  SphMatJHCeramicParams P{};
  P.A = 0.96f;
  P.B = 0.35f;
  P.C = C;
  P.M = 1.0f;
  P.N = 0.65f;
  P.rate0 = 1.0f;
  P.T = 0.37e9f;
  P.pHel = 1.46e9f;
  P.beta = 1.0f;
  P.D1 = D1;
  P.D2 = 0.48f;
  P.K1 = 204.785e9f;
  P.sHel = 2.0e9f;
  P.G = 193e9f;
  P.dt = dt;
  return P;
}

// One step from the particle's state to compression μ (μ = exp(−e9) − 1)
// with a shear strain increment γ (tensor component xy).
void step(const SphMatJHCeramicParams& P, OneParticle& q, double mu, float gamma) {
  q.de[3] = gamma;
  const float delta = float(-std::log1p(mu) - double(q.h[9]));
  particles::sph_mat_jh_ceramic_point(P, q.strain(), q.stress(), q.p, delta, q.history());
}

TEST(SphJHCeramic, ParametersComeFromTheirRowPlaces) {
  std::vector<double> row(200, 0.0);
  for (int k = 7; k <= 25; ++k) row[k - 1] = 100.0 + k;
  row[42] = 143;
  const SphMatJHCeramicParams P = particles::sph_mat_jh_ceramic_params(row.data(), 0.25f);
  EXPECT_EQ(P.A, 107.0f);
  EXPECT_EQ(P.T, 113.0f);
  EXPECT_EQ(P.pHel, 116.0f);
  EXPECT_EQ(P.K3, 122.0f);
  EXPECT_EQ(P.unused24, 124.0f);
  EXPECT_EQ(P.sHel, 125.0f);
  EXPECT_EQ(P.G, 143.0f);
  EXPECT_EQ(P.dt, 0.25f);
}

// Intact (D = 0, a failure strain so large that the damage stays 0): a
// trial above the strength returns to σ_HEL·R·A·(p* + T*)^N, p = K1·μ, with
// R = 1 + C·ln(ε̇/ε̇0) above the reference rate.
TEST(SphJHCeramic, IntactStrength) {
  struct Row {
    double mu;
    float C, dt;
  };
  const Row rows[] = {{0.0, 0.0f, 1.0f},
                      {0.005, 0.0f, 1.0f},
                      {0.01, 0.0f, 1.0f},
                      {0.01, 0.1f, 1e-3f},
                      {-0.0005, 0.0f, 1.0f}};
  for (const Row& r : rows) {
    const SphMatJHCeramicParams P = ceramic(1e6f, r.C, r.dt);
    OneParticle q;
    const float gamma = 0.01f;
    step(P, q, r.mu, gamma);
    const double p = P.K1 * r.mu;
    const double rate = std::sqrt(2.0 / 3.0 * 2.0 * gamma * gamma) / r.dt;
    const double R = 1.0 + r.C * std::log(std::max(1.0, rate / P.rate0));
    const double strength =
        P.sHel * R * P.A * std::pow(std::max(0.0, (p + P.T) / P.pHel), double(P.N));
    EXPECT_NEAR(sph_model_test::seq_of(q.s) / strength, 1.0, 1e-5) << "mu " << r.mu << " C " << r.C;
    EXPECT_NEAR(q.H(2) / (std::sqrt(3.0) * 2.0 * P.G * gamma), 1.0, 1e-6);
    EXPECT_LT(q.H(3), 1e-6f);
    EXPECT_NEAR(q.p, p, 1e-4 * std::fabs(p) + 1e4) << "mu " << r.mu;
  }
}

// A failed particle (D = 1) returns to the fractured strength
// σ_HEL·B·(p*)^M and keeps no tension: stretched, its deviator and pressure
// are 0.
TEST(SphJHCeramic, FailedParticleUsesTheFracturedStrength) {
  const SphMatJHCeramicParams P = ceramic();
  struct Row {
    double mu;
  };
  for (const Row& r : {Row{0.01}, Row{0.02}, Row{-0.001}}) {
    OneParticle q;
    q.H(3) = 1.0f;
    step(P, q, r.mu, 0.01f);
    const double p = std::max(0.0, P.K1 * r.mu);
    const double fractured = P.sHel * P.B * std::pow(p / P.pHel, double(P.M));
    if (r.mu > 0) {
      EXPECT_NEAR(sph_model_test::seq_of(q.s) / fractured, 1.0, 1e-5) << r.mu;
      EXPECT_NEAR(q.p / p, 1.0, 1e-4) << r.mu;
    } else {
      EXPECT_EQ(sph_model_test::seq_of(q.s), 0.0f);
      EXPECT_EQ(q.p, 0.0f);
    }
    EXPECT_EQ(q.H(4), 0.0f) << "no strength drop, no bulking";
    EXPECT_EQ(q.H(3), 1.0f);
  }
}

// Damage grows by the plastic strain over ε_f = D1·(p* + T*)^D2, and the
// energy of the strength drop bulks: ΔP = sqrt((K1·μ)² + 2·β·K1·ΔU) − K1·μ,
// ΔU = (σ_y² − σ_y'²)/(6G); with β = 0 nothing bulks.
TEST(SphJHCeramic, DamageAndBulking) {
  for (float beta : {1.0f, 0.0f}) {
    SphMatJHCeramicParams P = ceramic(0.005f);
    P.beta = beta;
    OneParticle q;
    const double mu = 0.01;
    step(P, q, mu, 0.005f);
    const double k1mu = P.K1 * mu;
    const double ps = k1mu / P.pHel, ts = P.T / P.pHel;
    const double si = P.sHel * P.A * std::pow(ps + ts, double(P.N));
    const double sf = P.sHel * P.B * std::pow(ps, double(P.M));
    const double D = q.H(3);
    EXPECT_GT(D, 0.0);
    EXPECT_LT(D, 1.0);
    EXPECT_NEAR(D, q.H(1) / (P.D1 * std::pow(ps + ts, double(P.D2))), 1e-5 * D);
    const double syNew = si + D * (sf - si);
    EXPECT_NEAR(sph_model_test::seq_of(q.s) / syNew, 1.0, 1e-4) << "returned onto the blended strength";
    const double dU = (si * si - syNew * syNew) / (6.0 * P.G);
    const double bulk = std::sqrt(k1mu * k1mu + 2.0 * beta * P.K1 * dU) - k1mu;
    EXPECT_NEAR(q.H(4), bulk, 1e-4 * bulk + 1e3) << beta;
    EXPECT_NEAR(q.p, k1mu + bulk, 1e-6 * k1mu + 1e3) << beta;
  }
}

// Without a strength drop the bulking pressure stays as it is, in tension as
// in compression (no sign change of the pressure of a stretched particle).
TEST(SphJHCeramic, BulkingPressureHoldsWithoutDamageGrowth) {
  const SphMatJHCeramicParams P = ceramic();
  struct Row {
    double mu;
    float bulk;
  };
  for (const Row& r : {Row{-1e-4, 0.0f}, Row{-1e-4, 5e6f}, Row{1e-3, 5e6f}}) {
    OneParticle q;
    q.H(3) = 0.5f;
    q.H(4) = r.bulk;
    step(P, q, r.mu, 0.0f);
    EXPECT_EQ(q.H(4), r.bulk) << r.mu;
    EXPECT_NEAR(q.p, P.K1 * r.mu + r.bulk, 1e-4 * std::fabs(P.K1 * r.mu)) << r.mu;
    EXPECT_EQ(q.H(3), 0.5f);
  }
}

// Stretched past the tensile limit (p* + T* ≤ 0) the particle has neither
// strength nor failure strain: it fails at once, without tension, and
// nothing becomes NaN.
TEST(SphJHCeramic, PastTheTensileLimitTheParticleFails) {
  const SphMatJHCeramicParams P = ceramic();
  OneParticle q;
  step(P, q, -0.002, 1e-4f);
  EXPECT_EQ(q.H(3), 1.0f);
  EXPECT_EQ(sph_model_test::seq_of(q.s), 0.0f);
  EXPECT_EQ(q.p, 0.0f);
  EXPECT_TRUE(std::isfinite(q.H(1)));
  EXPECT_GT(q.H(1), 0.0f);
}

// One damaging step with every term at work (K2, K3, a rate above the
// reference rate, a damage and a bulking pressure carried in, β < 1): the
// return lands on the strength σ_i + D'·(σ_f − σ_i) of the new damage, the
// damage grows by the plastic strain over ε_f, and the bulking pressure by
// the root of (K1·μ + ΔP')² = (K1·μ + ΔP)² + 2·β·K1·(σ_y² − σ_y'²)/(6G).
TEST(SphJHCeramic, DamagingStepWithEveryTerm) {
  SphMatJHCeramicParams P = ceramic(0.02f, 0.05f, 1e-5f);
  P.K2 = -160e9f;
  P.K3 = 2774e9f;
  P.beta = 0.6f;
  struct Row {
    double mu, d0, bulk0;
    float gamma;
  };
  const Row rows[] = {{0.01, 0.0, 0.0, 7e-3f}, {0.02, 0.3, 2e7, 9e-3f}, {0.004, 0.6, 5e7, 3e-3f}};
  for (const Row& r : rows) {
    OneParticle q;
    q.H(3) = float(r.d0);
    q.H(4) = float(r.bulk0);
    q.H(10) = float(-std::log1p(r.mu));
    q.de[3] = r.gamma;
    particles::sph_mat_jh_ceramic_point(P, q.strain(), q.stress(), q.p, 0.0f, q.history());
    const double eos = P.K1 * r.mu + P.K2 * r.mu * r.mu + double(P.K3) * r.mu * r.mu * r.mu;
    const double p = eos + r.bulk0, ps = p / P.pHel, ts = P.T / P.pHel;
    const double R = 1.0 + P.C * std::log(2.0 * r.gamma / std::sqrt(3.0) / P.dt / P.rate0);
    const double si = P.sHel * R * P.A * std::pow(ps + ts, double(P.N));
    const double sf = P.sHel * R * P.B * std::pow(ps, double(P.M));
    const double ef = P.D1 * std::pow(ps + ts, double(P.D2));
    const double sy = si + r.d0 * (sf - si);
    const double trial = std::sqrt(3.0) * 2.0 * P.G * r.gamma;
    ASSERT_GT(trial, sy) << r.mu;
    const double D = q.H(3);
    ASSERT_LT(D, 1.0) << r.mu;
    const double syNew = si + D * (sf - si);
    EXPECT_NEAR(sph_model_test::seq_of(q.s) / syNew, 1.0, 2e-4) << r.mu;
    EXPECT_NEAR((D - r.d0) * ef, (trial - sph_model_test::seq_of(q.s)) / (3.0 * P.G), 1e-4 * ef) << r.mu;
    EXPECT_NEAR(q.H(1), (trial - sph_model_test::seq_of(q.s)) / (3.0 * P.G), 1e-6 * q.H(1)) << r.mu;
    const double base = P.K1 * r.mu + r.bulk0;
    const double bulk =
        std::sqrt(base * base + 2.0 * P.beta * P.K1 * (sy * sy - syNew * syNew) / (6.0 * P.G)) -
        P.K1 * r.mu;
    EXPECT_GT(bulk, r.bulk0) << r.mu;
    EXPECT_NEAR(q.H(4) / bulk, 1.0, 1e-3) << r.mu;
    EXPECT_NEAR(q.p / (eos + bulk), 1.0, 1e-5) << r.mu;
  }
}

}  // namespace
