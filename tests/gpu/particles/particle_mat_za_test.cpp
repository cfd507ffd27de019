// The ZA model of the device SPH particles: the constant block from the
// material row, one particle driven by prescribed strain increments and
// density changes against the flow formula, the heating, the start of the
// reference flow stress, the plastic test, the rate iteration, damage and
// erosion, and through the run function on the host device a range of
// particles under compression and under a rigid spin.
#if !defined(KESTROM_DEVICE_CUDA)

#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/gpu_api_test_support.h"
#include "gpu/kernel_test_support.h"
#include "gpu/particle_motion_bodies.h"
#include "gpu/particles/sph_model_support.h"
#include "materials/models/particle_device_za.h"
#include "numerics.h"

namespace {

using namespace sph_model_test;
using particles::SphMatZAParams;
using particles::SphPoint;
using SphMatZADevice = GpuLayerTest;

constexpr double kE = 200e9, kNu = 0.3;
constexpr double kG = kE / (2.0 * (1.0 + kNu)), kK = kE / (3.0 * (1.0 - 2.0 * kNu));

// A steel-like ZA row: flow C0 + C1 exp(-C3 T + C4 T ln r*) + C2 sqrt(e)
// exp(-C3' T + C4' T ln r*) + C5 e^n with G0 = G.
Row za_row() {
  Row r;
  r.set(1, 7800.0).set(2, kE).set(3, kNu);
  r.set(10, 300e6).set(11, 0.5).set(12, 1000e6).set(13, 500e6);
  r.set(15, 0.001).set(16, 0.0).set(17, 0.0025).set(18, 0.0).set(19, 1000.0);
  r.set(30, 50e6).set(43, kG);
  r.set(71, 0.0).set(72, 450.0).set(74, 0.9).set(75, 300.0);
  return r;
}

SphMatZAParams params_of(const Row& r, float dt) {
  return particles::sphMatZAParams(r.v.data(), dt);
}

double flow(const Row& r, double e, double T, double rate) {
  const auto& v = r.v;
  const double lr = std::log(std::max(1.0, rate / v[18]));
  return v[29] + v[11] * std::exp(-v[16] * T + v[17] * T * lr) +
         v[12] * std::sqrt(e) * std::exp(-v[14] * T + v[15] * T * lr) + v[9] * std::pow(e, v[10]);
}

// Deviatoric part of uniaxial straining: equivalent increment e.
void uniaxial(SphPoint& p, float e) {
  p.strain[0] = e;
  p.strain[1] = p.strain[2] = -0.5f * e;
  for (int i = 3; i < 6; ++i) p.strain[i] = 0.0f;
}

// A particle at temperature T0 with no flow stress yet.
SphPoint start_point(float T) {
  SphPoint p = rest_point();
  p.history[3] = T;
  return p;
}

TEST(SphMatZA, ConstantBlockTakesTheRowWordByWord) {
  Row r;
  for (int k = 1; k <= 200; ++k) r.set(k, 1000.0 + k);
  r.set(31, 2.6).set(32, 0.0).set(80, 2.4).set(81, 0.6);
  const SphMatZAParams p = params_of(r, 2.5e-7f);
  float words[39];
  std::memcpy(words, &p, sizeof(words));
  const int params[39] = {1,  2,  3,  7,  8,  9,  10, 11, 12, 13, 15, 16, 17,
                          18, 19, 30, 0,  0,  43, 44, 71, 72, 74, 75, 0,  0,
                          82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 0};
  for (int w = 0; w < 39; ++w)
    if (params[w] != 0) EXPECT_EQ(words[w], float(1000.0 + params[w])) << "word " << w + 1;
  EXPECT_EQ(p.curveE, 2);    // parameter 31 rounded, less 1
  EXPECT_EQ(p.curveNu, -1);  // 0: no curve
  EXPECT_EQ(p.damageModel, 2);
  EXPECT_EQ(p.erosion, 1);
  EXPECT_EQ(words[38], 2.5e-7f);
}

// The largest principal value of a deviator against the eigenvalues.
TEST(SphMatZA, LargestPrincipalValueOfTheDeviator) {
  const float rows[][6] = {
      {2.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f},   // uniaxial
      {0.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f},     // pure shear: +tau
      {-2.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},    // two equal largest values
      {1.5f, -0.5f, -1.0f, 0.7f, -0.3f, 0.9f},  // general
      {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const auto& s : rows) {
    const double d[6] = {s[0], s[1], s[2], s[3], s[4], s[5]};
    double ev[3];
    eigval_3x3_symm_(d, ev);
    EXPECT_NEAR(particles::sph_largest_principal(s), ev[0], 1e-6 * (1.0 + std::fabs(ev[0])));
  }
}

// Uniaxial straining at the reference rate: the equivalent stress follows
// the flow formula at the particle's plastic strain and temperature, and the
// temperature rises by beta times the plastic work over rho0 c_p.
TEST(SphMatZA, UniaxialAtTheReferenceRateFollowsTheFlowFormula) {
  struct Case {
    const char* name;
    double c3, c3p;  // thermal softening
  };
  const Case cases[] = {{"thermal softening", 0.0025, 0.001}, {"athermal", 0.0, 0.0}};
  for (const Case& c : cases) {
    Row r = za_row();
    r.set(17, c.c3).set(15, c.c3p);
    const float dt = 1e-8f;
    const SphMatZAParams P = params_of(r, dt);
    SphPoint p = start_point(300.0f);
    const float e = float(1000.0 * dt);  // equivalent rate 1000 = the reference rate
    double checked = 0.0;
    for (int step = 1; step <= 10000; ++step) {
      uniaxial(p, e);
      particles::sph_mat_za_point(P, TabulatedCurves{}, p);
      if (step % 2000 == 0 && p.history[0] > 0.002f) {
        const double ep = p.history[0], T = p.history[3];
        EXPECT_NEAR(p.history[1], flow(r, ep, T, 0.0), 0.01 * flow(r, ep, T, 0.0))
            << c.name << " step " << step;
        // The stress array holds the same deviator.
        EXPECT_NEAR(equivalent(p.stress), p.history[1], 1e-4 * p.history[1]) << c.name;
        EXPECT_NEAR(p.stress[0] + p.stress[1] + p.stress[2], 0.0, 1e-5 * p.history[1]) << c.name;
        ++checked;
      }
    }
    EXPECT_EQ(checked, 5) << c.name;
    EXPECT_GT(p.history[0], 0.09f) << c.name;
    if (c.c3 == 0.0) {
      // The flow stress does not depend on T: the plastic work in closed form.
      const double ep = p.history[0];
      const auto& v = r.v;
      const double work = (v[29] + v[11]) * ep + 2.0 / 3.0 * v[12] * std::pow(ep, 1.5) +
                          v[9] * std::pow(ep, v[10] + 1.0) / (v[10] + 1.0);
      const double rise = v[73] * work / (v[0] * v[71]);
      EXPECT_NEAR(p.history[3] - 300.0, rise, 0.01 * rise);
    } else {
      EXPECT_GT(p.history[3], 310.0f);  // the heating softens the other case
    }
  }
}

// Above the reference rate the flow stress carries the rate terms: shear at
// a steady rate settles on the flow formula at that rate.
TEST(SphMatZA, RateIterationSettlesOnTheFlowStressAtTheRate) {
  for (double ratio : {1.0, 10.0, 100.0}) {
    Row r = za_row();
    r.set(10, 0.0).set(13, 0.0).set(30, 0.0).set(72, 0.0);  // C1 term only, no heating
    r.set(18, 0.0005);                                      // C4
    const float dt = 1e-8f;
    const SphMatZAParams P = params_of(r, dt);
    SphPoint p = start_point(300.0f);
    const double rate = 1000.0 * ratio;
    for (int step = 0; step < 4000; ++step) {
      for (float& v : p.strain) v = 0.0f;
      p.strain[3] = float(0.5 * std::sqrt(3.0) * rate * dt);  // equivalent rate `rate`
      particles::sph_mat_za_point(P, TabulatedCurves{}, p);
    }
    const double expected = flow(r, 0.0, 300.0, rate);
    EXPECT_NEAR(p.history[1], expected, 0.01 * expected) << ratio;
    EXPECT_GT(p.history[0], 0.0f);
  }
}

// Every flow and thermal parameter non-zero: uniaxial straining at rates
// above the reference rate with compression, the heating softening the
// flow. The equivalent stress follows the flow formula at the particle's
// plastic strain, temperature and plastic strain rate, the pressure is
// -K (e9 - alpha (T - T0)), and T rises.
TEST(SphMatZA, UniaxialAboveTheReferenceRateWithEveryTerm) {
  for (double ratio : {5.0, 50.0}) {
    Row r = za_row();
    r.set(15, 0.0012).set(16, 0.0001).set(17, 0.0022).set(18, 0.0002);  // C3', C4', C3, C4
    r.set(71, 1.2e-5).set(75, 280.0);                                    // alpha, T0
    const float dt = 1e-8f;
    const SphMatZAParams P = params_of(r, dt);
    SphPoint p = start_point(310.0f);
    const float e = float(1000.0 * ratio * dt);
    const float delta = -2e-6f;
    int checked = 0;
    for (int step = 1; step <= 1500; ++step) {
      uniaxial(p, e);
      p.delta = delta;
      const float ep0 = p.history[0];
      particles::sph_mat_za_point(P, TabulatedCurves{}, p);
      const double rate = (double(p.history[0]) - ep0) / dt;
      if (step % 300 == 0) {
        const double ep = p.history[0], T = p.history[3];
        const double expected = flow(r, ep, T, rate);
        EXPECT_NEAR(rate, 1000.0 * ratio, 0.02 * 1000.0 * ratio) << ratio << " step " << step;
        EXPECT_NEAR(p.history[1], expected, 0.01 * expected) << ratio << " step " << step;
        ++checked;
      }
    }
    EXPECT_EQ(checked, 5);
    const double T = p.history[3], e9 = p.history[9];
    EXPECT_GT(T, 310.5) << ratio;
    EXPECT_NEAR(e9, 1500.0 * delta, 1e-3 * 1500.0 * std::fabs(delta));
    const double pr = -kK * (e9 - 1.2e-5 * (T - 280.0));
    EXPECT_NEAR(p.pressure, pr, 1e-4 * std::fabs(pr)) << ratio;
    // The rate terms raise the stress above the flow at the reference rate.
    EXPECT_GT(p.history[1], 1.001 * flow(r, p.history[0], T, 0.0)) << ratio;
  }
}

// The first step's start value of the reference flow stress (scaled by
// G/G0), with the whole trial booked as plastic strain and no reduction, and
// the plastic test at 1.00001 times the flow stress.
TEST(SphMatZA, FirstStepAndPlasticTest) {
  struct Case {
    const char* name;
    float sr;      // history 5 before the step
    double trial;  // trial equivalent stress over sr (or in Pa when sr = 0)
    bool plastic;
  };
  const Case cases[] = {
      {"first step", 0.0f, 3e6, true},
      {"just below 1.00001", 100e6f, 1.000004, false},
      {"above 1.00001", 100e6f, 1.0001, true},
  };
  Row r = za_row();
  r.set(10, 0.0).set(13, 0.0).set(43, 2.0 * kG);  // no hardening, G/G0 = 1/2
  const SphMatZAParams P = params_of(r, 1e-8f);
  for (const Case& c : cases) {
    SphPoint p = start_point(300.0f);
    p.history[4] = c.sr;
    const double seq = c.sr == 0.0f ? c.trial : c.trial * c.sr;
    p.strain[3] = float(seq / (2.0 * std::sqrt(3.0) * kG));
    particles::sph_mat_za_point(P, TabulatedCurves{}, p);
    const double dep0 = (seq - c.sr) / (3.0 * kG);
    EXPECT_EQ(p.history[0] > 0.0f, c.plastic) << c.name;
    if (c.sr == 0.0f) {
      EXPECT_NEAR(p.history[4], 1000e6 * std::exp(-0.75) + 0.5 * 50e6, 1e-5 * 1e9) << c.name;
      // The flow stress exceeds the trial in every pass: no reduction,
      // and the whole predicted increment.
      EXPECT_NEAR(p.history[1], seq, 1e-4 * seq) << c.name;
      EXPECT_NEAR(p.history[0], dep0, 1e-4 * dep0) << c.name;
    } else if (!c.plastic) {
      EXPECT_EQ(p.history[4], c.sr) << c.name;
      EXPECT_NEAR(p.history[1], seq, 1e-5 * seq) << c.name;
    }
  }
}

// Isotropy: one deviatoric strain increment applied as a shear and as the
// same shear turned by 45 degrees about z gives one equivalent stress.
TEST(SphMatZA, ShearAndTurnedShearGiveOneStress) {
  const Row r = za_row();
  const SphMatZAParams P = params_of(r, 1e-8f);
  SphPoint shear = start_point(300.0f), turned = start_point(300.0f);
  shear.history[4] = turned.history[4] = 1e9f;  // elastic
  shear.strain[3] = 1e-4f;
  turned.strain[0] = 1e-4f;
  turned.strain[1] = -1e-4f;
  particles::sph_mat_za_point(P, TabulatedCurves{}, shear);
  particles::sph_mat_za_point(P, TabulatedCurves{}, turned);
  const double expected = 2.0 * kG * 1e-4 * std::sqrt(3.0);
  EXPECT_NEAR(shear.history[1], expected, 1e-5 * expected);
  EXPECT_NEAR(turned.history[1], expected, 1e-5 * expected);
}

// Pressure from the summed density changes and the thermal expansion;
// elastic constants from temperature curves.
TEST(SphMatZA, PressureAndTemperatureCurves) {
  Curves curves;
  const int32_t e = curves.add({{0.0, 220e9}, {1000.0, 120e9}});
  const int32_t nu = curves.add({{0.0, 0.25}, {1000.0, 0.35}});
  struct Case {
    const char* name;
    bool useCurves;
    float T, e9, delta;
    double alpha;
  };
  const Case cases[] = {
      {"compression", false, 300.0f, -0.001f, -0.0005f, 0.0},
      {"expansion", false, 300.0f, 0.0f, 0.002f, 0.0},
      {"thermal expansion", false, 500.0f, 0.0f, 0.0f, 1e-5},
      {"curves of temperature", true, 500.0f, 0.0f, -0.001f, 0.0},
  };
  for (const Case& c : cases) {
    Row r = za_row();
    r.set(71, c.alpha);
    if (c.useCurves) r.set(31, e + 1).set(32, nu + 1);
    const SphMatZAParams P = params_of(r, 1e-8f);
    SphPoint p = start_point(c.T);
    p.history[4] = 1e9f;
    p.history[9] = c.e9;
    p.delta = c.delta;
    particles::sph_mat_za_point(P, curves.view(), p);
    const double E = c.useCurves ? 170e9 : kE, v = c.useCurves ? 0.3 : kNu;
    const double K = E / (3.0 * (1.0 - 2.0 * v));
    const double e9 = double(c.e9) + c.delta;
    const double expected = -K * (e9 - c.alpha * (c.T - 300.0));
    EXPECT_NEAR(p.pressure, expected, 1e-5 * std::fabs(expected) + 1.0) << c.name;
    EXPECT_FLOAT_EQ(p.history[9], float(e9)) << c.name;
    // The pressure goes to the pressure array only: no deviator without shear.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(p.stress[i], 0.0f, 1e-6 * std::fabs(expected) + 1.0);
  }
}

// Damage and failure: model 5 grows under compression, model 2 with the
// plastic work of the largest principal stress; D = 1 zeroes the stress,
// keeps no tension and, with the erosion switch, takes the particle out.
TEST(SphMatZA, DamageFailureAndErosion) {
  struct Case {
    const char* name;
    int model, erosion;
    float e9;
    bool fails;
  };
  const Case cases[] = {
      {"model 5 compressed, erosion", 5, 1, -0.02f, true},
      {"model 5 compressed, no erosion", 5, 0, -0.02f, true},
      {"model 5 half way", 5, 1, -0.005f, false},
      {"model 5 expanded", 5, 1, 0.02f, false},
  };
  for (const Case& c : cases) {
    Row r = za_row();
    r.set(80, c.model).set(81, c.erosion).set(85, 0.01);
    const SphMatZAParams P = params_of(r, 1e-8f);
    SphPoint p = start_point(300.0f);
    p.history[4] = 1e9f;
    p.history[9] = c.e9;
    p.strain[3] = 1e-4f;
    particles::sph_mat_za_point(P, TabulatedCurves{}, p);
    EXPECT_NEAR(p.history[2], c.fails ? 1.0f : std::max(0.0f, -c.e9 / 0.01f), 1e-6) << c.name;
    EXPECT_EQ(p.state, c.fails && c.erosion == 1 ? 1u : 0u) << c.name;
    if (c.fails) {
      for (float s : p.stress) EXPECT_EQ(s, 0.0f) << c.name;
      EXPECT_EQ(p.history[1], 0.0f) << c.name;
      EXPECT_NEAR(p.pressure, kK * 0.02, 1e-5 * kK * 0.02) << c.name;
    }
  }
  // Model 2 under shear at a constant flow stress: D = eps_p tau / W_c, and
  // the particle fails once eps_p passes W_c / tau.
  Row r = za_row();
  r.set(10, 0.0).set(13, 0.0).set(17, 0.0).set(72, 0.0);
  const double sy = 1050e6, tau = sy / std::sqrt(3.0), wc = 0.01 * tau;
  r.set(80, 2).set(81, 1).set(82, wc);
  const SphMatZAParams P = params_of(r, 1e-8f);
  SphPoint p = start_point(300.0f);
  p.history[4] = float(sy);
  p.stress[3] = float(tau);
  int steps = 0;
  while (p.state == 0 && steps < 100000) {
    const float ep = p.history[0];
    p.strain[3] = 2e-5f;
    particles::sph_mat_za_point(P, TabulatedCurves{}, p);
    ++steps;
    if (p.state == 0) {
      EXPECT_NEAR(p.history[5], p.history[0] * tau / wc, 1e-3) << steps;
    } else {
      EXPECT_LE(ep, 0.01f);
      EXPECT_GE(p.history[0], 0.0099f);
    }
  }
  EXPECT_EQ(p.state, 1u);
  EXPECT_EQ(p.history[2], 1.0f);
}

// Damage model 2 with both parts and a hydrostatic tension: under shear at
// the constant flow stress sqrt(3) tau the largest principal stress is
// sigma1 = tau - p; each plastic step adds deps sigma1 / W_c to D1 and
// (sigma1 / sigma_c)^k dt / t_c to D2; D = max(D1, D2) and the particle
// leaves when D reaches 1. Elastic steps add nothing. Model 5 takes e9 with
// this step's density change.
TEST(SphMatZA, WorkAndTimeDamageUnderShearAndTension) {
  Row r = za_row();
  r.set(10, 0.0).set(13, 0.0).set(17, 0.0).set(72, 0.0);  // flat flow C0 + C1
  const double sy = 1050e6, tau = sy / std::sqrt(3.0), dt = 1e-8;
  const double e9 = 1e-4, p = -kK * e9, s1 = tau - p;
  const double sc = 0.5 * s1, k = 1.5, tc = 1000.0 * std::pow(2.0, k) * dt;  // D2 = 1 at step 1000
  const double wc = 0.05 * s1;                                              // D1 = 1 at eps_p 0.05
  r.set(80, 2).set(81, 1).set(82, wc).set(84, sc).set(85, tc).set(86, k);
  const SphMatZAParams P = params_of(r, float(dt));
  SphPoint pt = start_point(300.0f);
  pt.history[4] = float(sy);
  pt.history[9] = float(e9);
  pt.stress[3] = float(tau);
  int steps = 0;
  while (pt.state == 0 && steps < 2000) {
    pt.strain[3] = 2e-5f;
    particles::sph_mat_za_point(P, TabulatedCurves{}, pt);
    ++steps;
    ASSERT_NEAR(pt.pressure, pt.state == 0 ? p : 0.0, 1e-4 * std::fabs(p)) << steps;
    const double d1 = pt.history[0] * s1 / wc, d2 = steps * std::pow(s1 / sc, k) * dt / tc;
    ASSERT_NEAR(pt.history[5], d1, 1e-3 * d1 + 1e-6) << steps;
    ASSERT_NEAR(pt.history[6], d2, 1e-3 * d2 + 1e-6) << steps;
    ASSERT_NEAR(pt.history[2], std::min(1.0, std::max(d1, d2)), 1e-3) << steps;
  }
  EXPECT_EQ(pt.state, 1u);
  EXPECT_NEAR(steps, 1000, 2);
  EXPECT_EQ(pt.pressure, 0.0f);  // no tension after failure

  // An elastic step above sigma_c adds no damage.
  SphPoint el = start_point(300.0f);
  el.history[4] = float(2.0 * sy);
  el.history[9] = float(e9);
  el.stress[3] = float(tau);
  particles::sph_mat_za_point(P, TabulatedCurves{}, el);
  EXPECT_EQ(el.history[0], 0.0f);
  EXPECT_EQ(el.history[5], 0.0f);
  EXPECT_EQ(el.history[6], 0.0f);
  EXPECT_EQ(el.history[2], 0.0f);

  // Model 5 sees this step's density change.
  Row r5 = za_row();
  r5.set(80, 5).set(81, 0).set(85, 0.01);
  SphPoint c5 = start_point(300.0f);
  c5.history[4] = 1e9f;
  c5.history[9] = -0.004f;
  c5.delta = -0.002f;
  particles::sph_mat_za_point(params_of(r5, float(dt)), TabulatedCurves{}, c5);
  EXPECT_NEAR(c5.history[2], 0.6f, 1e-5);
}

// A plastic step writes history 1-7 and 10 only: the values other kernels
// keep there (smoothing sum 12, separation flag 14, gap 17, ...) stay.
TEST(SphMatZA, WritesOnlyItsHistoryValues) {
  Row r = za_row();
  r.set(80, 2).set(82, 1e6);
  const SphMatZAParams P = params_of(r, 1e-8f);
  SphPoint p = start_point(300.0f);
  for (int k = 1; k <= 17; ++k) p.history[k - 1] = 1000.0f + float(k);
  const float own[] = {0.01f, 0.0f, 0.1f, 300.0f, 400e6f, 0.1f, 0.02f};
  for (int k = 1; k <= 7; ++k) p.history[k - 1] = own[k - 1];
  p.history[9] = -1e-4f;
  const float de[6] = {2e-3f, -1.5e-3f, -0.5e-3f, 1e-3f, -0.7e-3f, 0.4e-3f};
  for (int m = 0; m < 6; ++m) p.strain[m] = de[m];
  p.delta = -1e-5f;
  particles::sph_mat_za_point(P, TabulatedCurves{}, p);
  EXPECT_GT(p.history[0], 0.01f);  // plastic
  for (int k : {8, 9, 11, 12, 13, 14, 15, 16, 17})
    EXPECT_EQ(p.history[k - 1], 1000.0f + float(k)) << "history " << k;
}

// The SPH pair force of two ZA particles under hydrostatic compression
// carries their pressure once: the stress array holds the deviator, and the
// pressure term adds p. At h = 1, r = 0.75 and density 1 the force on each
// is 2 p m_i m_j |dW/dr| with dW/dr = -(48 / pi) 0.25^2.
TEST(SphMatZA, PairForceCarriesThePressureOnce) {
  const Row r = za_row();
  const SphMatZAParams P = params_of(r, 1e-8f);
  const float delta = -0.001f;
  std::vector<float> stress(12, 0.0f), pressure(2, 0.0f), history(17 * 2, 0.0f);
  for (uint64_t k = 0; k < 2; ++k) {
    SphPoint p = start_point(300.0f);
    p.history[4] = 1e9f;
    p.delta = delta;
    particles::sph_mat_za_point(P, TabulatedCurves{}, p);
    for (int m = 0; m < 6; ++m) stress[m * 2 + k] = p.stress[m];
    pressure[k] = p.pressure;
  }
  const double pr = -kK * delta;
  ASSERT_NEAR(pressure[0], pr, 1e-5 * pr);

  ParticlesParams pp{};
  pp.numSph = 2;
  pp.numSphParts = 1;
  pp.sph[0].h = 1.0f;
  pp.sph[0].density = 1.0f;
  pp.sph[0].tableDensity = 1.0f;
  pp.sph[0].shear = float(kG);
  const float mi = 2.0f, mj = 3.0f;
  const std::vector<float4> x = {float4{0.0f, 0.0f, 0.0f, 0.01f}, float4{0.75f, 0.0f, 0.0f, 0.01f}};
  const std::vector<float4> v = {float4{0.0f, 0.0f, 0.0f, mi}, float4{0.0f, 0.0f, 0.0f, mj}};
  const std::vector<int32_t> list = {1, 0, -1, -1};
  const particles::SphArrays H{pressure.data(), nullptr, pressure.data(), history.data(),
                               nullptr, nullptr};
  const double force = 2.0 * pr * mi * mj * 48.0 / M_PI * 0.0625;
  for (uint64_t i = 0; i < 2; ++i) {
    float pair[3] = {0.0f, 0.0f, 0.0f}, damping = 0.0f, weight = 0.0f;
    particles::sph_forces(pp, i, 2, 2, list.data(), x.data(), v.data(), H, stress.data(), 1e-8f,
                          pair, damping, weight);
    // The force on i is minus the pair sum: i = 0 is pushed to -x, 1 to +x.
    EXPECT_NEAR(-pair[0], i == 0 ? -force : force, 1e-4 * force) << i;
    EXPECT_EQ(pair[1], 0.0f);
    EXPECT_EQ(pair[2], 0.0f);
  }
}

// Through the run function: a range inside the SPH arrays under compression
// takes p = -K e9 and leaves the particles outside it and the inactive one
// alone.
TEST_F(SphMatZADevice, RunFunctionCompressesItsRange) {
  const Row r = za_row();
  SphArrays h(5);
  for (uint64_t k = 0; k < 5; ++k) {
    h.hist(k, 4) = 300.0f;
    h.hist(k, 5) = 1e9f;
    h.delta[k] = -0.001f * float(k + 1);
  }
  h.state[3] = 1;
  const SphArrays before = h;
  run_range(41, r, Curves{}, h, 1, 3, 1e-8f);
  for (uint64_t k = 0; k < 5; ++k) {
    const bool updated = k >= 1 && k <= 3 && k != 3;
    if (updated) {
      const double p = kK * 0.001 * double(k + 1);
      EXPECT_NEAR(h.pressure[k], p, 1e-5 * p) << k;
      EXPECT_FLOAT_EQ(h.hist(k, 10), -0.001f * float(k + 1)) << k;
      for (int m = 0; m < 6; ++m) EXPECT_NEAR(h.comp(h.stress, k, m), 0.0f, 1e-6 * p) << k;
    } else {
      EXPECT_EQ(h.pressure[k], before.pressure[k]) << k;
      for (int v = 1; v <= 17; ++v) EXPECT_EQ(h.hist(k, v), before.history[(v - 1) * 5 + k]) << k;
    }
  }
}

// A stressed ZA particle under a rigid spin: its deviator turns with it.
TEST_F(SphMatZADevice, KeepsItsInvariantsUnderARigidSpin) {
  const Row r = za_row();
  SphArrays h(3);
  const float p0 = 20e6f;
  const float s0[6] = {-120e6f, 35e6f, 85e6f, 45e6f, -25e6f, 80e6f};  // a deviator
  for (uint64_t k = 0; k < 3; ++k) {
    h.hist(k, 4) = 300.0f;
    h.hist(k, 5) = 1e9f;
    h.hist(k, 10) = float(-p0 / kK);
    h.pressure[k] = p0;
    for (int m = 0; m < 6; ++m) h.comp(h.stress, k, m) = s0[m];
  }
  for (const std::array<double, 3>& axis : kSpinAxes) {
    SphArrays spun = h;
    expect_rigid_spin(41, r, Curves{}, spun, axis);
    EXPECT_NEAR(spun.pressure[1], p0, 1e-5 * p0);
    EXPECT_EQ(spun.hist(1, 1), 0.0f);  // no plastic strain
  }
}

// A refused launch of the model kernel ends the run with the kernel report
// naming the kernel and its file, exit code 1.
class SphMatZAFault : public gpu_test::GpuLayerTest {
 protected:
  void stepWithLaunchFault(int after) {
    SphArrays h(2);
    h.hist(0, 4) = h.hist(1, 4) = 300.0f;
    hostdev::fail_next_launch(cudaErrorInvalidConfiguration, after);
    run_range(41, za_row(), Curves{}, h, 0, 2, 1e-8f);
  }
};

TEST_F(SphMatZAFault, LaunchFaultEndsTheRunNamingTheKernel) {
  expect_kernel_fault_ends_run([&](int after) { stepWithLaunchFault(after); }, 4, "kernel_mat_za",
                               "cuda_src/kernel_particles_mat_za");
}

}  // namespace

#endif
