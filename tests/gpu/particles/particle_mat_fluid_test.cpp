// Fluid model of the device SPH particles, one particle driven by
// prescribed density changes and strain increments: the linear form and
// its cavitation, the shock form against the integrated Hugoniot stiffness,
// the power law past its limit ratio, the extra pressure of the smoothing
// input, the artificial viscosity and the viscous deviator.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gpu/particles/sph_model_support.h"
#include "materials/models/particle_device_fluid.h"

namespace {

using particles::SphMatFluidParams;
using sph_model_test::OneParticle;

constexpr float kK = 2.0e9f, kRho = 1000.0f, kPmin = -1.0e5f, kDt = 1.0e-6f;

SphMatFluidParams fluid(float n = 0.0f, float gamma = 0.0f, float mu = 0.0f,
                        float smoothing = 0.0f) {
  return SphMatFluidParams{kRho, kK, mu, kPmin, smoothing, n, gamma, kDt};
}

// One step of the inviscid body (particle size 0: no artificial viscosity
// unless asked for).
void step(const SphMatFluidParams& P, OneParticle& q, float delta, float size = 0.0f) {
  particles::sph_mat_fluid_point<0>(P, delta, size, q.strain(), q.stress(), q.p, q.history());
}

TEST(SphFluid, ParametersComeFromTheirRowPlaces) {
  std::vector<double> row(200, 0.0);
  row[0] = 1000;
  row[1] = 2e9;
  row[2] = 1e-3;
  row[3] = -1e5;
  row[8] = 0.5;
  row[44] = 7;
  row[45] = 0.1;
  const SphMatFluidParams P = particles::sph_mat_fluid_params(row.data(), 1e-6f);
  EXPECT_EQ(P.rho0, 1000.0f);
  EXPECT_EQ(P.bulk, 2e9f);
  EXPECT_EQ(P.viscosity, 1e-3f);
  EXPECT_EQ(P.pmin, -1e5f);
  EXPECT_EQ(P.smoothing, 0.5f);
  EXPECT_EQ(P.n, 7.0f);
  EXPECT_EQ(P.gamma, 0.1f);
  EXPECT_EQ(P.dt, 1e-6f);
}

// Linear form, step by step: p = p_old − K·Δ; pulled below p_min the fluid
// cavitates (history 2 takes e9) and stays at p_min while e9 exceeds that
// value; compressed back past it, it follows the line again from p_min.
TEST(SphFluid, LinearFormAndCavitation) {
  struct Row {
    float delta, p, cavitated;
  };
  const Row rows[] = {
      {-1.0e-4f, 2.0e5f, 0.0f},      // compression
      {1.0e-4f, 0.0f, 0.0f},         // back to rest
      {3.0e-5f, -6.0e4f, 0.0f},      // tension above p_min
      {3.0e-5f, kPmin, 6.0e-5f},     // cavitates at e9 = 6e-5
      {1.0e-5f, kPmin, 6.0e-5f},     // held
      {-0.5e-5f, kPmin, 6.0e-5f},    // compressed, still beyond the mark
      {-1.0e-5f, -8.0e4f, 6.0e-5f},  // below the mark: the line from p_min
  };
  const SphMatFluidParams P = fluid();
  OneParticle q;
  float e9 = 0.0f;
  int line = 0;
  for (const Row& r : rows) {
    step(P, q, r.delta);
    e9 += r.delta;
    EXPECT_NEAR(q.p, r.p, 2e-4f * std::fabs(r.p) + 1.0f) << "row " << line;
    EXPECT_NEAR(q.H(2), r.cavitated, 1e-9f) << "row " << line;
    EXPECT_NEAR(q.H(10), e9, 1e-9f) << "row " << line;
    EXPECT_NEAR(q.H(11), 0.5f * q.p * q.p / kK, 1e-6f * q.H(11) + 1e-12f) << "row " << line;
    ++line;
  }
}

// Shock form with Γ → 0 integrated over small compressive steps follows
// p = K·μ/(1 − s·μ)², and a stretched fluid takes max(K·μ, p_min).
TEST(SphFluid, ShockFormFollowsTheHugoniot) {
  struct Row {
    float s, muEnd;
  };
  for (const Row& r : {Row{1.5f, 0.1f}, Row{1.0f, 0.2f}, Row{2.0f, 0.05f}}) {
    const SphMatFluidParams P = fluid(r.s, 1e-6f);
    OneParticle q;
    const int steps = 4000;
    double ratio = 1.0;
    for (int k = 1; k <= steps; ++k) {
      const double next = 1.0 + r.muEnd * k / steps;
      step(P, q, float(-std::log(next / ratio)));
      ratio = next;
    }
    const double mu = std::exp(-double(q.H(10))) - 1.0;
    const double expected = kK * mu / ((1.0 - r.s * mu) * (1.0 - r.s * mu));
    EXPECT_NEAR(q.p / expected, 1.0, 0.01) << "s " << r.s;
  }
  const SphMatFluidParams P = fluid(1.5f, 1e-6f);
  EXPECT_NEAR(0.1 / (0.85 * 0.85), 0.1384, 1e-4);
  OneParticle q;
  step(P, q, 1e-6f);
  EXPECT_NEAR(q.p, kK * (std::exp(-1e-6) - 1.0), 1.0);
  step(P, q, 1e-3f);
  EXPECT_EQ(q.p, kPmin);
  EXPECT_EQ(q.H(11), 0.0f);
}

// Power law p = (K/n)·(r^n − 1) up to r_max = 10^(1/n), then rising with
// slope 10·K: the pressure grows with compression on both sides.
TEST(SphFluid, PowerLawKeepsRisingPastItsLimit) {
  const float n = 7.0f;
  const SphMatFluidParams P = fluid(n);
  const double rmax = std::pow(10.0, 1.0 / n);
  const double atMax = (kK / n) * (10.0 - 1.0);
  struct Row {
    double r, p;
  };
  const Row rows[] = {
      {0.999, std::max(double(kPmin), (kK / n) * (std::pow(0.999, n) - 1.0))},
      {1.1, (kK / n) * (std::pow(1.1, n) - 1.0)},
      {1.3, (kK / n) * (std::pow(1.3, n) - 1.0)},
      {rmax + 0.05, atMax + 0.05 * 10.0 * kK},
      {rmax + 0.20, atMax + 0.20 * 10.0 * kK},
  };
  float last = -1e30f;
  for (const Row& r : rows) {
    OneParticle q;
    step(P, q, float(-std::log(r.r)));
    EXPECT_NEAR(q.p / r.p, 1.0, 1e-4) << "r " << r.r;
    EXPECT_GT(q.p, last) << "r " << r.r;
    last = q.p;
  }
}

// One smoothing input (history 12, weighted by parameter 9) becomes extra
// pressure; with no further input and Δ = 0 the pressure holds in every
// form instead of adding the extra pressure again each step.
TEST(SphFluid, ExtraPressureIsAddedOnce) {
  struct Row {
    const char* form;
    SphMatFluidParams P;
    float preload;  // compression before the input
  };
  const Row rows[] = {{"linear", fluid(0.0f, 0.0f, 0.0f, 0.5f), -1e-4f},
                      {"shock", fluid(1.5f, 0.5f, 0.0f, 0.5f), -1e-2f},
                      {"power", fluid(7.0f, 0.0f, 0.0f, 0.5f), -1e-2f}};
  for (const Row& r : rows) {
    OneParticle q;
    step(r.P, q, r.preload);
    const float loaded = q.p;
    q.H(12) = 4000.0f;
    step(r.P, q, 0.0f);
    EXPECT_NEAR(q.p, loaded + 2000.0f, 1e-6f * loaded + 1e-2f) << r.form;
    EXPECT_EQ(q.H(12), 0.0f) << r.form;
    EXPECT_NEAR(q.H(13), 2000.0f, 1e-3f) << r.form;
    for (int k = 0; k < 5; ++k) step(r.P, q, 0.0f);
    EXPECT_NEAR(q.p, loaded + 2000.0f, 1e-6f * loaded + 1e-2f) << r.form;
  }
}

// q = (Δ/dt)·0.12·sqrt(K·ρ0)·size leaves the pressure each step without
// piling up; history 5 holds −q and history 15 sums 0.5·Δ·(q + q_last).
TEST(SphFluid, ArtificialViscosity) {
  const SphMatFluidParams P = fluid();
  const float size = 0.01f;
  const float c = 0.12f * std::sqrt(kK * kRho) * size / kDt;
  OneParticle q;
  const float d1 = -1e-5f, d2 = -2e-5f, d3 = 1e-5f;
  step(P, q, d1, size);
  EXPECT_NEAR(q.p, -kK * d1 - c * d1, 1e-5f * std::fabs(c * d1));
  EXPECT_NEAR(q.H(5), -c * d1, 1e-5f * std::fabs(c * d1));
  step(P, q, d2, size);
  EXPECT_NEAR(q.p, -kK * (d1 + d2) - c * d2, 1e-5f * std::fabs(c * d2));
  step(P, q, d3, size);
  EXPECT_NEAR(q.p, -kK * (d1 + d2 + d3) - c * d3, 1e-5f * std::fabs(c * d2));
  const double w =
      0.5 * d1 * (c * d1) + 0.5 * d2 * (c * d2 + c * d1) + 0.5 * d3 * (c * d3 + c * d2);
  EXPECT_NEAR(q.H(15), w, 1e-5 * std::fabs(w));
}

// Template 1: s = 2μ·Δε/dt on all six components; template 0 leaves the
// stresses as they are.
TEST(SphFluid, ViscousDeviatorOnlyWithTemplateOne) {
  const float mu = 1e-3f;
  const SphMatFluidParams P = fluid(0.0f, 0.0f, mu);
  const float de[6] = {1e-6f, -2e-6f, 1e-6f, 3e-6f, -1e-6f, 5e-7f};
  OneParticle viscous, inviscid;
  for (int k = 0; k < 6; ++k) {
    viscous.de[k] = inviscid.de[k] = de[k];
    viscous.s[k] = inviscid.s[k] = 7.0f + k;
  }
  particles::sph_mat_fluid_point<1>(P, -1e-5f, 0.0f, viscous.strain(), viscous.stress(), viscous.p,
                                    viscous.history());
  particles::sph_mat_fluid_point<0>(P, -1e-5f, 0.0f, inviscid.strain(), inviscid.stress(),
                                    inviscid.p, inviscid.history());
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(viscous.s[k], 2.0f * mu * de[k] / kDt, 1e-6f) << k;
    EXPECT_EQ(inviscid.s[k], 7.0f + k) << k;
  }
  EXPECT_EQ(viscous.p, inviscid.p);
  EXPECT_NEAR(viscous.p, 2e4f, 1e-2f);
}

// A column-like history of one particle: compressed to μ ≈ 0.05, held,
// released, compressed again and released. No form gives back more work
// than it took (Σ ½(p_old + p)·Δ is the work the particle does), a held
// particle keeps its pressure, a repeated cycle reaches the same peak, and
// with viscosity the lost work is what history 15 books.
TEST(SphFluid, CompressHoldReleaseGainsNoEnergy) {
  struct Row {
    const char* form;
    float n, gamma, size;
  };
  const Row rows[] = {{"linear", 0.0f, 0.0f, 0.0f},       {"shock", 1.5f, 1e-6f, 0.0f},
                      {"shock with gamma", 1.5f, 0.5f, 0.0f}, {"stiff shock", 2.0f, 2.0f, 0.0f},
                      {"power", 7.0f, 0.0f, 0.0f},        {"linear viscous", 0.0f, 0.0f, 0.01f},
                      {"shock viscous", 1.5f, 0.5f, 0.01f}};
  for (const Row& r : rows) {
    const SphMatFluidParams P = fluid(r.n, r.gamma);
    OneParticle q;
    double work = 0.0, taken = 0.0;
    const auto go = [&](float delta, int steps) {
      for (int k = 0; k < steps; ++k) {
        const float before = q.p;
        step(P, q, delta, r.size);
        work += 0.5 * (double(before) + q.p) * delta;
        if (delta < 0.0f) taken -= 0.5 * (double(before) + q.p) * delta;
      }
    };
    const int steps = 250;
    const float d = 2e-4f;
    go(-d, steps);
    go(0.0f, 1);
    const float held = q.p;
    go(0.0f, 200);
    EXPECT_NEAR(q.p, held, 1e-6f * held) << r.form << ": held";
    go(d, steps);
    go(-d, steps);
    go(0.0f, 1);
    EXPECT_NEAR(q.p / held, 1.0, 1e-5) << r.form << ": second peak";
    go(d, steps);
    go(0.0f, 1);
    EXPECT_LE(work, 1e-6 * taken) << r.form << ": work given back over work taken "
                                  << work / taken;
    if (r.size > 0.0f) {
      EXPECT_GT(q.H(15), 0.0f) << r.form;
      if (r.n == 0.0f) EXPECT_NEAR(-work / q.H(15), 1.0, 1e-3) << r.form;
    }
  }
}

}  // namespace
