// The metal model of the device SPH particles: the constant block, the curve
// lookup, one particle driven by prescribed strain increments and density
// changes (pure shear on the hardening curve from the first step, heating,
// the three rate options, thermal and damage softening, both equations of
// state with the viscosity, damage 2 and 5, failure and erosion), and through
// the run function on the host device a range under compression, a rigid
// spin and a refused launch of the model kernel.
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
#include "gpu/particles/sph_model_support.h"
#include "materials/models/particle_device_metal.h"

namespace {

using namespace sph_model_test;
using particles::SphMatMetalParams;
using particles::SphPoint;
using SphMatMetalDevice = GpuLayerTest;

constexpr double kG = 80e9, kK = 160e9, kRho = 7800.0;

// The hardening curve: 300 MPa rising to 400 MPa at 0.1, then 500 MPa at 1.
const std::vector<std::pair<double, double>> kHardening = {
    {0.0, 300e6}, {0.1, 400e6}, {1.0, 500e6}};

double hardening(double e) {
  return e <= 0.1 ? 300e6 + 1e9 * e : 400e6 + (e - 0.1) * 100e6 / 0.9;
}
// Its integral from 0 to e (the plastic work per volume).
double hardening_work(double e) {
  if (e <= 0.1) return 300e6 * e + 0.5e9 * e * e;
  const double d = e - 0.1;
  return 300e6 * 0.1 + 0.5e9 * 0.01 + 400e6 * d + 0.5 * d * d * 100e6 / 0.9;
}

struct Model {
  Curves curves;
  Row row;
  Model() {
    const int32_t c = curves.add(kHardening);
    row.set(1, kRho).set(7, c + 1).set(13, 293.0).set(14, 1800.0);
    row.set(43, kG).set(44, kK).set(47, -1e9);
    row.set(72, 460.0).set(74, 0.9);
  }
  SphMatMetalParams params(float dt) const {
    return particles::sphMatMetalParams(row.v.data(), dt);
  }
};

SphPoint room_point() {
  SphPoint p = rest_point();
  p.history[3] = 293.0f;
  return p;
}

// Pure shear of tensor increment d: equivalent plastic increment 2d/sqrt(3).
void shear(SphPoint& p, float d) {
  for (float& v : p.strain) v = 0.0f;
  p.strain[3] = d;
}

TEST(SphMatMetal, ConstantBlockTakesTheRowWordByWord) {
  Row r;
  for (int k = 1; k <= 200; ++k) r.set(k, 1000.0 + k);
  r.set(7, 3.4).set(80, 5.0).set(81, 1.2);
  const SphMatMetalParams p = particles::sphMatMetalParams(r.v.data(), 3e-7f);
  float words[27];
  std::memcpy(words, &p, sizeof(words));
  const int params[27] = {1,  0,  10, 11, 12, 13, 14, 15, 16, 18, 21, 43, 44, 45,
                          46, 47, 72, 74, 75, 0,  0,  82, 83, 84, 85, 86, 0};
  for (int w = 0; w < 27; ++w)
    if (params[w] != 0) EXPECT_EQ(words[w], float(1000.0 + params[w])) << "word " << w + 1;
  EXPECT_EQ(p.curve, 2);
  EXPECT_EQ(p.damageModel, 5);
  EXPECT_EQ(p.erosion, 1);
  EXPECT_EQ(words[26], 3e-7f);
}

// The lookup: the first segment below the second point, the segment ending
// at the first point not below x, t = 1 over equal abscissae, the last
// segment beyond the last point.
TEST(SphMatMetal, CurveLookupRows) {
  Curves c;
  const int32_t plain = c.add({{0.0, 1.0}, {1.0, 3.0}, {3.0, 4.0}});
  const int32_t step_end = c.add({{0.0, 0.0}, {1.0, 1.0}, {1.0, 3.0}});
  const int32_t step_start = c.add({{0.0, 0.0}, {0.0, 4.0}, {1.0, 5.0}});
  struct Case {
    const char* name;
    int32_t curve;
    float x, y;
  };
  const Case cases[] = {
      {"below the first point", plain, -1.0f, -1.0f},
      {"at the first point", plain, 0.0f, 1.0f},
      {"first segment", plain, 0.5f, 2.0f},
      {"at an inner point", plain, 1.0f, 3.0f},
      {"second segment", plain, 2.0f, 3.5f},
      {"beyond the last point", plain, 5.0f, 5.0f},
      {"equal x at the end", step_end, 2.0f, 3.0f},
      {"equal x at the start", step_start, -1.0f, 4.0f},
  };
  for (const Case& k : cases)
    EXPECT_FLOAT_EQ(particles::sph_curve(c.view(), k.curve, k.x), k.y) << k.name;
}

// Curve index -1 (no curve) answers 0 without reading the words before the
// table: here they hold a record that would give 7.
TEST(SphMatMetal, NoCurveReadsNothingBeforeTheTable) {
  Curves c;
  c.add({{0.0, 7.0}, {1.0, 7.0}});  // record 0 of the full table
  c.add({{0.0, 1.0}, {1.0, 2.0}});
  const TabulatedCurves shifted{c.ints.data() + 10, c.values.data()};
  EXPECT_FLOAT_EQ(particles::sph_curve(shifted, 0, 0.5f), 1.5f);
  EXPECT_EQ(particles::sph_curve(shifted, -1, 0.5f), 0.0f);
}

// Pure shear from a particle with no curve flow stress: the particle yields
// on the curve from its first step, and its equivalent stress follows
// curve(eps_p); the temperature rises by beta times the plastic work.
TEST(SphMatMetal, PureShearFollowsTheHardeningCurveFromTheFirstStep) {
  struct Case {
    const char* name;
    float ep0;  // plastic strain before the first step (history 5 is 0)
    double s1;  // 0: linear equation of state
    bool uniaxial;
  };
  const Case cases[] = {{"fresh, linear", 0.0f, 0.0, false},
                        {"pre-strained", 0.05f, 0.0, false},
                        {"fresh, shock form", 0.0f, 1.5, false},
                        {"uniaxial, pre-strained", 0.05f, 0.0, true}};
  for (const Case& c : cases) {
    Model m;
    m.row.set(45, c.s1);
    const SphMatMetalParams P = m.params(1e-8f);
    SphPoint p = room_point();
    p.history[0] = c.ep0;
    const float d = 5e-5f;
    bool yielded = false;
    for (int step = 1; step <= 3000; ++step) {
      if (c.uniaxial) {
        // Deviatoric uniaxial increment of the same equivalent size.
        const float e = float(2.0 / std::sqrt(3.0)) * d;
        for (float& v : p.strain) v = 0.0f;
        p.strain[0] = e;
        p.strain[1] = p.strain[2] = -0.5f * e;
      } else {
        shear(p, d);
      }
      const float before = p.history[0];
      particles::sph_mat_metal_point(P, m.curves.view(), p);
      if (step == 1) {
        EXPECT_NEAR(p.history[4], hardening(c.ep0), 1e-5 * hardening(c.ep0)) << c.name;
        EXPECT_EQ(p.history[0], c.ep0) << c.name;  // elastic, not yielding at 0
      }
      if (p.history[0] > before) {
        yielded = true;
        const double expected = hardening(p.history[0]);
        ASSERT_NEAR(p.history[1], expected, 0.01 * expected) << c.name << " step " << step;
        ASSERT_NEAR(equivalent(p.stress), p.history[1], 1e-4 * expected) << c.name;
      } else {
        ASSERT_FALSE(yielded) << c.name << " unloaded at step " << step;
      }
    }
    EXPECT_GT(p.history[0], c.ep0 + 0.1f) << c.name;
    const double work = hardening_work(p.history[0]) - hardening_work(c.ep0);
    EXPECT_NEAR(p.history[14], work, 0.01 * work) << c.name;
    // Linear: T += beta sigma deps / (c_p rho0); shock form: T = T_room +
    // (W_p + e) / (c_p rho0) with no volume change (e = 0).
    const double rise = (c.s1 == 0.0 ? 0.9 : 1.0) * work / (460.0 * kRho);
    EXPECT_NEAR(p.history[3] - 293.0, rise, 0.01 * rise) << c.name;
  }
}

// The rate options, under shear at a steady equivalent rate on a flat curve:
// the additive stress S_r (r/C_r)^p_r, the factor (1 + r/C_r)^p_r, and the
// rate-independent return that smooths history 6.
TEST(SphMatMetal, RateOptions) {
  struct Case {
    const char* name;
    double sr, pr, rate;
  };
  const Case cases[] = {
      {"additive", 50e6, 0.5, 1e4},
      {"additive, slow", 50e6, 0.5, 1e3},
      {"additive, p_r 0", 50e6, 0.0, 1e4},
      {"multiplicative", 0.0, 0.1, 1e4},
      {"multiplicative, slow", 0.0, 0.1, 1e3},
  };
  for (const Case& c : cases) {
    Curves curves;
    const int32_t flat = curves.add({{0.0, 300e6}, {1.0, 300e6}});
    Row r = Model().row;
    r.set(7, flat + 1).set(10, c.pr).set(11, 1000.0).set(18, c.sr).set(72, 0.0);
    const float dt = 1e-8f;
    const SphMatMetalParams P = particles::sphMatMetalParams(r.v.data(), dt);
    SphPoint p = room_point();
    const float d = float(0.5 * std::sqrt(3.0) * c.rate * dt);
    for (int step = 0; step < 3000; ++step) {
      shear(p, d);
      particles::sph_mat_metal_point(P, curves.view(), p);
    }
    const double ratio = c.rate / 1000.0;
    const double expected = c.sr != 0.0 ? 300e6 + c.sr * (c.pr != 0.0 ? std::pow(ratio, c.pr) : 1.0)
                                        : 300e6 * std::pow(1.0 + ratio, c.pr);
    EXPECT_NEAR(p.history[1], expected, 0.01 * expected) << c.name;
    if (c.pr != 0.0) EXPECT_NEAR(p.history[5], c.rate, 0.05 * c.rate) << c.name;
  }
  // No rate dependence: one plastic step, the rate smoothed 0.99 / 0.01.
  Model m;
  const SphMatMetalParams P = m.params(1e-8f);
  SphPoint p = room_point();
  p.history[4] = 300e6f;
  p.history[5] = 500.0f;
  p.stress[3] = float(300e6 / std::sqrt(3.0));
  shear(p, 1e-4f);
  particles::sph_mat_metal_point(P, m.curves.view(), p);
  const float dep = p.history[0];
  EXPECT_GT(dep, 0.0f);
  EXPECT_FLOAT_EQ(p.history[5], 0.99f * 500.0f + 0.01f * dep / 1e-8f);
}

// Softening factor phi = max(0.01, theta) delta, read from history 7 (the
// current yield stress phi sigma_r) of an elastic step.
TEST(SphMatMetal, ThermalAndDamageSoftening) {
  struct Case {
    const char* name;
    double m, thetaMin, dc, rd;
    float T, D;
    double phi;
  };
  const double capped = 1.0 - std::pow(double(0.9999f), 200.0);  // x capped at 0.9999, not 1
  const Case cases[] = {
      {"room temperature", 1.0, 0.0, 0.5, 0.2, 293.0f, 0.0f, 1.0},
      {"m = 0", 0.0, 0.0, 0.5, 0.2, 1500.0f, 0.0f, 1.0},
      {"half way to melting", 1.0, 0.0, 0.5, 0.2, 1046.5f, 0.0f, 0.5},
      {"melted, x capped", 200.0, 0.0, 0.5, 0.2, 3000.0f, 0.0f, capped},
      {"melted, floor 0.01", 1.0, 0.0, 0.5, 0.2, 3000.0f, 0.0f, 0.01},
      {"melted, parameter 21", 1.0, 0.3, 0.5, 0.2, 3000.0f, 0.0f, 0.3},
      {"damage at D_c", 0.0, 0.0, 0.5, 0.2, 293.0f, 0.5f, 1.0},
      {"damage half way", 0.0, 0.0, 0.5, 0.2, 293.0f, 0.75f, 0.6},
      {"damage 1", 0.0, 0.0, 0.5, 0.2, 293.0f, 1.0f, 0.2},
      {"damage 1 and melted", 1.0, 0.0, 0.5, 0.2, 3000.0f, 1.0f, 0.002},
  };
  for (const Case& c : cases) {
    Model mod;
    mod.row.set(12, c.m).set(21, c.thetaMin).set(15, c.dc).set(16, c.rd).set(72, 0.0);
    const SphMatMetalParams P = mod.params(1e-8f);
    SphPoint p = room_point();
    p.history[3] = c.T;
    p.history[2] = c.D;
    p.history[4] = 100e6f;
    particles::sph_mat_metal_point(P, mod.curves.view(), p);
    EXPECT_NEAR(p.history[6], c.phi * 100e6, 1e-4 * c.phi * 100e6) << c.name;
    EXPECT_EQ(p.history[3], std::min(c.T, 1800.0f)) << c.name;  // stored at most T_melt
  }
}

// Equations of state: linear p = p_old - K delta with the viscosity q taken
// out of p_old at the next step; the shock form under slow compression gives
// K mu / (1 - s mu)^2, and p = max(K mu, p_min) in expansion.
TEST(SphMatMetal, EquationsOfState) {
  Model m;
  m.row.set(72, 0.0);
  const float dt = 1e-7f, size = 0.002f;
  {
    const SphMatMetalParams P = m.params(dt);
    SphPoint p = room_point();
    p.history[4] = 300e6f;
    p.size = size;
    p.delta = -1e-3f;
    particles::sph_mat_metal_point(P, m.curves.view(), p);
    const double q = (-1e-3 / dt) * 0.12 * std::sqrt(kK * kRho) * size;
    EXPECT_NEAR(p.pressure, kK * 1e-3 - q, 1e-5 * kK * 1e-3);
    EXPECT_NEAR(p.history[15], -q, 1e-5 * std::fabs(q));
    EXPECT_NEAR(p.history[10], 0.5 * (kK * 1e-3) * (kK * 1e-3) / kK, 1e-4 * 0.5 * kK * 1e-6);
    EXPECT_EQ(p.history[3], 293.0f);  // c_p = 0: no heating
    p.delta = 0.0f;
    particles::sph_mat_metal_point(P, m.curves.view(), p);
    EXPECT_NEAR(p.pressure, kK * 1e-3, 1e-5 * kK * 1e-3);  // the viscous part is not kept
  }
  for (double gamma : {0.0, 1e-6}) {
    Model s;
    s.row.set(45, 1.5).set(46, gamma).set(72, 0.0);
    const SphMatMetalParams P = s.params(dt);
    SphPoint p = room_point();
    p.history[4] = 300e6f;
    const int steps = 2000;
    const double target = std::log(1.1);  // mu = 0.1
    for (int k = 0; k < steps; ++k) {
      p.delta = float(-target / steps);
      particles::sph_mat_metal_point(P, s.curves.view(), p);
    }
    const double mu = std::exp(-double(p.history[9])) - 1.0;
    EXPECT_NEAR(mu, 0.1, 1e-4);
    const double expected = kK * mu / ((1.0 - 1.5 * mu) * (1.0 - 1.5 * mu));
    EXPECT_NEAR(p.pressure, expected, 0.01 * expected) << gamma;
    EXPECT_NEAR(expected / kK, 0.1384, 2e-4);
  }
  Model s;
  s.row.set(45, 1.5).set(47, -5e7);
  const SphMatMetalParams P = s.params(dt);
  for (float e9 : {0.0001f, 0.01f}) {
    SphPoint p = room_point();
    p.history[4] = 300e6f;
    p.history[9] = e9;
    particles::sph_mat_metal_point(P, s.curves.view(), p);
    EXPECT_NEAR(p.pressure, std::max(kK * (std::exp(-double(e9)) - 1.0), -5e7), 1e-3 * 5e7) << e9;
  }
}

// D = 1 zeroes the deviator and the tension and, with the erosion switch,
// takes the particle out; damage models 5 and 2.
TEST(SphMatMetal, DamageFailureAndErosion) {
  struct Case {
    const char* name;
    int model, erosion;
    double p85, p86;
    float D, e9, ep, delta;
    float damage;  // expected
  };
  const Case cases[] = {
      {"D = 1, erosion", 0, 1, 0.0, 0.0, 1.0f, 0.0f, 0.0f, 0.002f, 1.0f},
      {"D = 1, no erosion", 0, 0, 0.0, 0.0, 1.0f, 0.0f, 0.0f, -0.002f, 1.0f},
      {"model 5: e9 before this step", 5, 1, 0.01, 0.0, 0.0f, 0.005f, 0.0f, 0.01f, 0.5f},
      {"model 5: negative limit as its size", 5, 1, -0.01, 0.0, 0.0f, 0.005f, 0.0f, 0.0f, 0.5f},
      {"model 5: compression", 5, 1, 0.01, 0.0, 0.0f, -0.005f, 0.0f, 0.0f, 0.0f},
      {"model 5: plastic strain", 5, 1, 0.0, 0.2, 0.0f, 0.0f, 0.3f, 0.0f, 1.0f},
      {"model 5: plastic strain, no erosion", 5, 0, 0.0, 0.2, 0.0f, 0.0f, 0.1f, 0.0f, 0.5f},
  };
  for (const Case& c : cases) {
    Model m;
    m.row.set(80, c.model).set(81, c.erosion).set(85, c.p85).set(86, c.p86).set(72, 0.0);
    const SphMatMetalParams P = m.params(1e-7f);
    SphPoint p = room_point();
    p.history[0] = c.ep;
    p.history[2] = c.D;
    p.history[4] = 1e9f;
    p.history[9] = c.e9;
    p.stress[0] = 2e6f;
    p.stress[1] = p.stress[2] = -1e6f;
    p.stress[3] = 5e5f;
    p.delta = c.delta;
    particles::sph_mat_metal_point(P, m.curves.view(), p);
    EXPECT_NEAR(p.history[2], c.damage, 1e-6) << c.name;
    const bool failed = c.damage >= 1.0f;
    EXPECT_EQ(p.state, failed && c.erosion == 1 ? 1u : 0u) << c.name;
    if (failed) {
      for (float s : p.stress) EXPECT_EQ(s, 0.0f) << c.name;
      EXPECT_EQ(p.history[1], 0.0f) << c.name;
      EXPECT_NEAR(p.pressure, std::max(0.0, -kK * double(c.delta)), 1e-5 * kK * 0.002) << c.name;
    }
  }
  // Model 2 under shear on a flat curve: D1 = eps_p tau / W_c, failure when
  // eps_p passes W_c / tau; the time damage grows by (tau/sigma_c)^k dt/t_c
  // in every plastic step.
  for (bool time : {false, true}) {
    Curves curves;
    const int32_t flat = curves.add({{0.0, 300e6}, {1.0, 300e6}});
    const double tau = 300e6 / std::sqrt(3.0), dt = 1e-8;
    Row r = Model().row;
    r.set(7, flat + 1).set(72, 0.0).set(80, 2).set(81, 1).set(15, 1.0);  // no softening
    if (time)
      r.set(84, 0.5 * tau).set(85, 4000 * 4 * dt).set(86, 2.0);  // 4000 plastic steps
    else
      r.set(82, 0.01 * tau);
    const SphMatMetalParams P = particles::sphMatMetalParams(r.v.data(), float(dt));
    SphPoint p = room_point();
    p.history[4] = 300e6f;
    p.stress[3] = float(tau);
    int steps = 0;
    float last = 0.0f;
    while (p.state == 0 && steps < 10000) {
      last = p.history[0];
      shear(p, 2e-5f);
      particles::sph_mat_metal_point(P, curves.view(), p);
      ++steps;
      if (p.state == 0 && !time) EXPECT_NEAR(p.history[7], p.history[0] * tau / (0.01 * tau), 1e-3);
    }
    EXPECT_EQ(p.state, 1u) << time;
    if (time) {
      EXPECT_NEAR(steps, 4000, 2) << time;
    } else {
      EXPECT_LE(last, 0.01f);
      EXPECT_GE(p.history[0], 0.0099f);
    }
  }
}

// Damage model 2 with both parts under shear and a tension p_old = -20 MPa
// (the stored pressure less the last step's viscous part, history 16):
// sigma1 = tau - p_old, D1 = eps_p sigma1 / W_c, D2 = n (sigma1 / sigma_c)^k
// dt / t_c after n plastic steps, D = max(D1, D2).
TEST(SphMatMetal, WorkAndTimeDamageWithTheOldPressure) {
  Curves curves;
  const int32_t flat = curves.add({{0.0, 300e6}, {1.0, 300e6}});
  const double tau = 300e6 / std::sqrt(3.0), dt = 1e-8, pOld = -20e6, q0 = 50e6;
  const double s1 = tau - pOld, sc = 0.8 * s1, k = 3.0;
  const double tc = 2000.0 * std::pow(s1 / sc, k) * dt;  // D2 = 1 at step 2000
  const double wc = 0.03 * s1;                           // D1 = 1 at eps_p 0.03
  Row r = Model().row;
  r.set(7, flat + 1).set(72, 0.0).set(15, 1.0).set(80, 2).set(81, 0);
  r.set(82, wc).set(84, sc).set(85, tc).set(86, k);
  const SphMatMetalParams P = particles::sphMatMetalParams(r.v.data(), float(dt));
  SphPoint p = room_point();
  p.history[4] = 300e6f;
  p.stress[3] = float(tau);
  p.pressure = float(pOld + q0);
  p.history[15] = float(q0);
  for (int step = 1; step <= 300; ++step) {
    shear(p, 2e-5f);
    particles::sph_mat_metal_point(P, curves.view(), p);
    ASSERT_NEAR(p.pressure, pOld, 1e-5 * std::fabs(pOld)) << step;
    const double d1 = p.history[0] * s1 / wc, d2 = step * std::pow(s1 / sc, k) * dt / tc;
    ASSERT_NEAR(p.history[7], d1, 1e-3 * d1) << step;
    ASSERT_NEAR(p.history[8], d2, 1e-3 * d2) << step;
    ASSERT_NEAR(p.history[2], std::max(d1, d2), 1e-3 * std::max(d1, d2)) << step;
  }
  EXPECT_GT(p.history[7], p.history[8]);  // the work part leads here
}

// A plastic step writes history 1-11, 15 and 16 only: the values other
// kernels keep there (smoothing sum 12, separation flag 14, gap 17) stay.
TEST(SphMatMetal, WritesOnlyItsHistoryValues) {
  Model m;
  m.row.set(45, 1.5).set(46, 1.2).set(80, 2).set(82, 1e6);
  const SphMatMetalParams P = m.params(1e-8f);
  SphPoint p = room_point();
  for (int k = 1; k <= 17; ++k) p.history[k - 1] = 1000.0f + float(k);
  const float own[] = {0.01f, 0.0f, 0.1f, 300.0f, 310e6f, 10.0f, 0.0f, 0.1f, 0.0f, -1e-4f, 0.0f};
  for (int k = 1; k <= 11; ++k) p.history[k - 1] = own[k - 1];
  p.history[14] = 1e6f;
  p.history[15] = 0.0f;
  p.size = 0.001f;
  const float de[6] = {2e-3f, -1.5e-3f, -0.5e-3f, 1e-3f, -0.7e-3f, 0.4e-3f};
  for (int k = 0; k < 6; ++k) p.strain[k] = de[k];
  p.delta = -1e-5f;
  particles::sph_mat_metal_point(P, m.curves.view(), p);
  EXPECT_GT(p.history[0], 0.01f);  // plastic
  for (int k : {12, 13, 14, 17}) EXPECT_EQ(p.history[k - 1], 1000.0f + float(k)) << "history " << k;
}

// Through the run function: the range's particles take p = -K delta - q
// with q from their own sizes; the inactive one and those outside keep
// their values.
TEST_F(SphMatMetalDevice, RunFunctionCompressesItsRange) {
  Model m;
  SphArrays h(5);
  const float dt = 1e-7f;
  for (uint64_t k = 0; k < 5; ++k) {
    h.hist(k, 4) = 293.0f;
    h.hist(k, 5) = 300e6f;
    h.delta[k] = -0.001f * float(k + 1);
    h.position[k].w = 0.001f * float(k + 1);
  }
  h.state[2] = 1;
  const SphArrays before = h;
  run_range(3, m.row, m.curves, h, 1, 3, dt);
  for (uint64_t k = 0; k < 5; ++k) {
    if (k == 1 || k == 3) {
      const double delta = -0.001 * double(k + 1);
      const double q = (delta / dt) * 0.12 * std::sqrt(kK * kRho) * 0.001 * double(k + 1);
      const double expected = -kK * delta - q;
      EXPECT_NEAR(h.pressure[k], expected, 1e-5 * std::fabs(expected)) << k;
      EXPECT_NEAR(h.hist(k, 16), -q, 1e-5 * std::fabs(q)) << k;
    } else {
      EXPECT_EQ(h.pressure[k], before.pressure[k]) << k;
      for (int v = 1; v <= 17; ++v) EXPECT_EQ(h.hist(k, v), before.history[(v - 1) * 5 + k]) << k;
    }
  }
}

// A stressed metal particle under a rigid spin: the deviator turns with it.
TEST_F(SphMatMetalDevice, KeepsItsInvariantsUnderARigidSpin) {
  Model m;
  SphArrays h(3);
  const float s0[6] = {-120e6f, 35e6f, 85e6f, 45e6f, -25e6f, 80e6f};
  for (uint64_t k = 0; k < 3; ++k) {
    h.hist(k, 4) = 293.0f;
    h.hist(k, 5) = 1e9f;
    h.pressure[k] = 50e6f;
    for (int mm = 0; mm < 6; ++mm) h.comp(h.stress, k, mm) = s0[mm];
  }
  for (const std::array<double, 3>& axis : kSpinAxes) {
    SphArrays spun = h;
    expect_rigid_spin(3, m.row, m.curves, spun, axis);
    EXPECT_FLOAT_EQ(spun.pressure[1], 50e6f);
    EXPECT_EQ(spun.hist(1, 1), 0.0f);
  }
}

// A refused launch of the model kernel ends the run with the kernel report
// naming the kernel and its file, exit code 1.
class SphMatMetalFault : public gpu_test::GpuLayerTest {
 protected:
  void stepWithLaunchFault(int after) {
    Model m;
    SphArrays h(2);
    h.hist(0, 5) = h.hist(1, 5) = 300e6f;
    hostdev::fail_next_launch(cudaErrorInvalidConfiguration, after);
    run_range(3, m.row, m.curves, h, 0, 2, 1e-7f);
  }
};

TEST_F(SphMatMetalFault, LaunchFaultEndsTheRunNamingTheKernel) {
  expect_kernel_fault_ends_run([&](int after) { stepWithLaunchFault(after); }, 4,
                               "kernel_mat_metal", "cuda_src/kernel_particles_mat_metal");
}

}  // namespace

#endif
