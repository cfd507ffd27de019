// The MMC-OST model of the device SPH particles: one particle driven by
// prescribed strain increments and density changes through the point body
// (hydrostat, the two strength branches and their blending, rate factor,
// failure strain, dilatancy and its cap), and ranges through the run
// function on the host device (hydrostat, rigid spin, launch fault).
#if !defined(KESTROM_DEVICE_CUDA)

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <string>

#include "gpu/gpu_api_test_support.h"
#include "gpu/gpu_error.h"
#include "materials/models/particle_device_mmc_ost.h"
#include "gpu/particles/sph_model_support.h"

namespace {

using namespace sph_model_test;

constexpr double kK1 = 1e10, kK2 = 2e10, kK3 = 3e10, kG = 5e9;
constexpr double kAi = 1e8, kAr = 5e7, kB = 1e-8, kKi = 0.5, kY0 = 4.5e6, kFailStrain = 0.01;
constexpr float kDt = 1e-6f;

struct Material {
  Material() : row(200, 0.0) {
    row[6] = 3e7;  // f_c: intact transition pressure f_c/3 = 1e7
    row[9] = kAi;
    row[10] = 0.5;  // k_r
    row[11] = kAr;
    row[12] = kFailStrain;
    row[13] = 1.0;  // n_D
    row[14] = kK1;
    row[15] = kK2;
    row[16] = kK3;
    row[21] = 1.0;  // reference rate
    row[30] = kKi;
    row[31] = kY0;  // T0 = Y0/k_i = 9e6
    row[32] = kB;   // B_i
    row[34] = kB;   // B_r
    row[42] = kG;
  }
  particles::SphMatMMCOSTParams params() const {
    return particles::sphMatMMCOSTParams(row.data(), kDt);
  }
  std::vector<double> row;  // parameter k at row[k - 1]
  Curves curves;
};

double eos(double mu) {
  return mu > 0.0 ? kK1 * mu + kK2 * mu * mu + kK3 * mu * mu * mu : kK1 * mu;
}
// The density change of a step from e9 = 0 to the compression μ.
float delta_for(double mu) { return float(-std::log1p(mu)); }
// The pressure the body forms for that step (μ from the float exponential).
double eos_of_step(float delta) {
  const float mu = std::exp(-delta) - 1.0f;
  return eos(mu);
}

void step(const Material& m, Point& pt, const std::array<float, 6>& de, float delta) {
  particles::sph_mmc_ost_point(m.params(), m.curves.view(), de.data(), delta, pt.stressRow(),
                               pt.pressure, pt.historyRow());
}

// Shear increment γ on xy: trial s_xy = 2G·γ, σ_eq = √3·2G·γ.
std::array<float, 6> shear_for(double seq) {
  return {0.0f, 0.0f, 0.0f, float(seq / (std::sqrt(3.0) * 2.0 * kG)), 0.0f, 0.0f};
}
double seq_of(const Point& p) {
  double n = 0.0, s = 0.0;
  for (int k = 0; k < 3; ++k) n += double(p.stress[k]) * p.stress[k];
  for (int k = 3; k < 6; ++k) s += double(p.stress[k]) * p.stress[k];
  return std::sqrt(1.5 * n + 3.0 * s);
}
double rel(double got, double want) {
  return std::fabs(got - want) / std::max(std::fabs(want), 1e-30);
}

TEST(SphMMCOSTBlock, FilledFromTheRowWithTheFailureCurveIndexFromZero) {
  Material m;
  m.row[29] = 2.0;
  m.row[37] = -4e6;
  const particles::SphMatMMCOSTParams b = particles::sphMatMMCOSTParams(m.row.data(), 3e-7f);
  EXPECT_EQ(b.failCurve, 1);
  EXPECT_EQ(b.fc, 3e7f);
  EXPECT_EQ(b.K3, 3e10f);
  EXPECT_EQ(b.Y0, 4.5e6f);
  EXPECT_EQ(b.pResidual, -4e6f);
  EXPECT_EQ(b.G, 5e9f);
  EXPECT_EQ(b.dt, 3e-7f);
  m.row[29] = 0.0;
  EXPECT_EQ(particles::sphMatMMCOSTParams(m.row.data(), 3e-7f).failCurve, -1);
}

// Hydrostatic steps: p = K1·μ + K2·μ² + K3·μ³ in compression, K1·μ in
// tension, no tension at D = 1, raised by K1·κ_v.
TEST(SphMMCOSTPoint, HydrostatIsThePolynomial) {
  struct Case {
    double mu;
    float damage, kappaV;
    double want;  // beyond the polynomial of the step
  };
  const std::vector<Case> cases = {
      {0.2, 0.0f, 0.0f, 0.0},   {0.05, 0.0f, 0.0f, 0.0},      {1e-3, 0.0f, 0.0f, 0.0},
      {-0.05, 0.0f, 0.0f, 0.0}, {-0.05, 1.0f, 0.0f, -1.0},    // -1: max(0, p) = 0
      {0.05, 0.0f, 1e-4f, kK1 * double(1e-4f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mu);
    Material m;
    Point pt;
    pt.hist(3) = c.damage;
    pt.hist(9) = c.kappaV;
    const float delta = delta_for(c.mu);
    step(m, pt, {}, delta);
    const double want = c.want < 0.0 ? 0.0 : eos_of_step(delta) + c.want;
    EXPECT_NEAR(pt.pressure, want, 4e-7 * std::fabs(want)) << c.damage;
    EXPECT_LT(rel(pt.pressure, c.want < 0.0 ? 0.0 : eos(c.mu) + c.want), 1e-4);
    EXPECT_EQ(pt.hist(10), delta);
    EXPECT_NEAR(pt.hist(11), 0.5 * want * want / kK1, 1e-6 * std::max(1.0, 0.5 * want * want / kK1));
    EXPECT_EQ(pt.hist(2), 0.0f);
    EXPECT_EQ(pt.hist(9), c.kappaV);
    for (float s : pt.stress) EXPECT_EQ(s, 0.0f);
  }
}

// One step of one particle from a prepared state.
struct Row {
  const char* name;
  std::function<void(Material&)> material;
  float damage;
  double mu;     // compression of the step from e9 = 0
  double trial;  // trial σ_eq by a shear increment
  std::function<void(const Point& after, double p, double trial)> check;
};

// The plastic step of a radial return to Y: σ_eq = Y, Δεp = (trial - Y)/(3G),
// D grows by Δεp/ε_f, the pressure stays.
void expect_radial(const Point& a, double p, double trial, double y, float damage0,
                   double failStrain = kFailStrain) {
  const double dep = (trial - y) / (3.0 * kG);
  EXPECT_LT(rel(seq_of(a), y), 2e-5);
  EXPECT_LT(rel(a.hist(2), trial), 1e-6);
  EXPECT_LT(rel(a.hist(1), dep), 1e-4);
  EXPECT_LT(rel(a.hist(15), y * dep), 1e-4);
  EXPECT_LT(rel(a.hist(3), std::min(1.0, damage0 + dep / failStrain)), 1e-4);
  EXPECT_LT(rel(a.pressure, p), 1e-6);
}

// The dilatant return with β_d = 0.5 and κ_max = 0 from strength y at the
// pressure p: the slope m = X/(p_s - p) to the pressure p_s at which the
// strength reaches the trial, the shift Δp = β_d·m·X/(1 + β_d·m²), the
// excess left X - m·Δp.
void expect_dilatant(const Point& a, double p, double trial, double y, double ps) {
  const double x = trial - y;
  const double slope = x / std::max(0.01 * x, ps - p);
  const double dp = 0.5 * slope * x / (1.0 + 0.5 * slope * slope);
  const double xr = x - slope * dp;
  EXPECT_GT(dp, 0.01 * x);
  EXPECT_LT(rel(a.pressure, p + dp), 1e-4);
  EXPECT_EQ(a.hist(9), 0.0f);
  EXPECT_LT(rel(seq_of(a), trial - xr), 1e-4);
  EXPECT_LT(rel(a.hist(1), xr / (3.0 * kG)), 1e-4);
}

TEST(SphMMCOSTPoint, StrengthAndReturnAgainstClosedForms) {
  const double muHigh = 0.002, muLow = 2e-4;
  const auto expo = [](double a, double p) { return a * (1.0 - std::exp(-kB * p)); };
  const std::vector<Row> rows = {
      {"intact exponential branch", [](Material&) {}, 0.0f, muHigh, 3e7,
       [&](const Point& a, double p, double t) { expect_radial(a, p, t, expo(kAi, p), 0.0f); }},
      {"blended by D^n_D at D = 0.5", [](Material&) {}, 0.5f, muHigh, 3e7,
       [&](const Point& a, double p, double t) {
         expect_radial(a, p, t, expo(0.5 * kAi + 0.5 * kAr, p), 0.5f);
       }},
      {"n_D = 0 keeps the intact constants below D = 1",
       [](Material& m) { m.row[13] = 0.0; }, 0.5f, muHigh, 3e7,
       [&](const Point& a, double p, double t) { expect_radial(a, p, t, expo(kAi, p), 0.5f); }},
      {"n_D = 0 switches to the residual constants at D = 1",
       [](Material& m) { m.row[13] = 0.0; }, 1.0f, muHigh, 3e7,
       [&](const Point& a, double p, double t) { expect_radial(a, p, t, expo(kAr, p), 1.0f); }},
      {"linear branch below the transition pressure", [](Material&) {}, 0.0f, muLow, 3e7,
       [&](const Point& a, double p, double t) {
         expect_radial(a, p, t, (p + kY0 / kKi) * kKi, 0.0f);
       }},
      {"linear branch in tension", [](Material&) {}, 0.0f, -1e-4, 3e7,
       [&](const Point& a, double p, double t) {
         expect_radial(a, p, t, (p + kY0 / kKi) * kKi, 0.0f);
       }},
      {"failure strain from the curve at the pressure",
       [](Material& m) { m.row[29] = m.curves.param({{0.0, 0.01}, {1e8, 0.11}}); }, 0.0f, muHigh,
       3e7,
       [&](const Point& a, double p, double t) {
         expect_radial(a, p, t, expo(kAi, p), 0.0f, 0.01 + 0.1 * p / 1e8);
       }},
      {"rate factor (1 + rate/reference)^exponent",
       [](Material& m) {
         m.row[20] = 1.0;
         m.row[21] = 1e4;
       },
       0.0f, muHigh, 3e7,
       [&](const Point& a, double p, double t) {
         const double gamma = t / (std::sqrt(3.0) * 2.0 * kG);
         const double rate = std::sqrt(2.0 / 3.0 * 2.0 * gamma * gamma) / kDt;
         expect_radial(a, p, t, (1.0 + rate / 1e4) * expo(kAi, p), 0.0f);
       }},
      {"a trial at or above R·A returns radially with no pressure shift",
       [](Material& m) {
         m.row[18] = 0.5;
         m.row[19] = 1.0;
       },
       0.0f, muHigh, 1.2e8,
       [&](const Point& a, double p, double t) {
         expect_radial(a, p, t, expo(kAi, p), 0.0f);
         EXPECT_EQ(a.hist(9), 0.0f);
       }},
      {"exponential branch below zero strength: held at 0, no reversed deviator",
       // D = 0.5 blends the transition pressure to 0.5·(-4e7) + 0.5·1e7; at
       // p = -1e6 the exponential form gives A·(1 - e^0.01) < 0.
       [](Material& m) { m.row[37] = -4e7; }, 0.5f, -1e-4, 1e5,
       [&](const Point& a, double p, double t) {
         expect_radial(a, p, t, 0.0, 0.5f);
         EXPECT_EQ(a.hist(15), 0.0f);  // no work gained
       }},
      {"dilatancy with kappa_max = 0 shifts this step's pressure, kappa_v stays 0",
       [](Material& m) { m.row[18] = 0.5; }, 0.0f, muHigh, 3e7,
       [&](const Point& a, double p, double t) {
         expect_dilatant(a, p, t, expo(kAi, p), -std::log(1.0 - t / kAi) / kB);
       }},
      {"dilatancy on the linear branch: the strength reaches the trial below p_i",
       [](Material& m) { m.row[18] = 0.5; }, 0.0f, muLow, 8e6,
       [&](const Point& a, double p, double t) {
         const double ps = t / kKi - kY0 / kKi;  // 7e6, below p_i = 1e7
         expect_dilatant(a, p, t, (p + kY0 / kKi) * kKi, ps);
       }},
      {"dilatancy on the linear branch: beyond p_i the exponential inverse",
       [](Material& m) { m.row[18] = 0.5; }, 0.0f, muLow, 1.5e7,
       [&](const Point& a, double p, double t) {
         expect_dilatant(a, p, t, (p + kY0 / kKi) * kKi, -std::log(1.0 - t / kAi) / kB);
       }},
      {"dilatancy stores kappa_v = dp/K1 up to kappa_max",
       [](Material& m) {
         m.row[18] = 0.5;
         m.row[19] = 1.0;
       },
       0.0f, muHigh, 3e7,
       [&](const Point& a, double p, double) {
         EXPECT_GT(a.hist(9), 0.0f);
         EXPECT_LT(rel(a.hist(9), (a.pressure - p) / kK1), 1e-4);
       }},
      {"dilatancy of a failed particle under pressure (kappa_max set)",
       [](Material& m) {
         m.row[18] = 0.5;
         m.row[19] = 1.0;
       },
       1.0f, muHigh, 3e7,
       [&](const Point& a, double p, double t) {
         const double y = expo(kAr, p), x = t - y;  // D = 1: residual constants
         const double ps = -std::log(1.0 - t / kAr) / kB;
         const double m = x / std::max(0.01 * x, ps - p);
         const double g3 = 3.0 * kG, den = g3 + m * m * kK1;
         const double b = (g3 * p + m * kK1 * y) / den;
         const double z = -b + std::sqrt(kK1 * (t * t - y * y) / den + b * b);
         const double am = (x - m * z) * m;
         const double dp = am * std::max(0.0, std::min(0.5, z / am));
         EXPECT_LT(rel(a.pressure, p + dp), 1e-3);
         EXPECT_LT(rel(seq_of(a), t - (x - m * dp)), 1e-3);
         EXPECT_EQ(a.hist(3), 1.0f);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Material m;
    r.material(m);
    Point pt;
    pt.hist(3) = r.damage;
    const float delta = delta_for(r.mu);
    step(m, pt, shear_for(r.trial), delta);
    r.check(pt, eos_of_step(delta), r.trial);
  }
}

// Every parameter and history value non-zero: one plastic step against the
// step written out in double from its formulas (equation of state with the
// stored dilatancy, rate factors, failure strain from its curve, blending
// by D^n_D, exponential strength, the dilatant slope and shift, the
// return), below D = 1 (the shift β_d·m·X/(1 + β_d·m²)) and at D = 1
// (the shift of a failed particle under pressure, κ_v capped at κ_max).
TEST(SphMMCOSTPoint, EveryTermOfAPlasticStep) {
  Material m;
  const auto set = [&](int k, double v) { m.row[k - 1] = v; };
  set(7, 3e7), set(8, 7.0), set(9, 1.2e7), set(10, 1e8), set(11, 0.6), set(12, 5e7);
  set(13, 0.02), set(14, 2.0), set(15, kK1), set(16, kK2), set(17, kK3), set(18, 9.0);
  set(19, 0.3), set(20, 2.05e-5), set(21, 0.05), set(22, 10.0), set(23, 0.5), set(24, 1.0);
  set(25, 2.0), set(31, 0.8), set(32, 4e6), set(33, 1.1e-8), set(34, 0.02), set(35, 0.9e-8);
  set(36, 0.01), set(38, 5e6), set(43, kG);
  set(30, m.curves.param({{0.0, 0.01}, {1e8, 0.11}}));
  const double fc = 3e7, p9 = 1.2e7, ai = 1e8, kr = 0.6, ar = 5e7, nD = 2.0, betaD = 0.3;
  const double kMax = 2.05e-5, rn = 0.05, r0 = 10.0, rw = 0.5, ki = 0.8, y0 = 4e6;
  const double bi = 1.1e-8, ci = 0.02, br = 0.9e-8, cr = 0.01, p38 = 5e6;

  const std::array<float, 6> sOld{2e6f, -1.5e6f, -0.5e6f, 1e6f, -0.7e6f, 0.4e6f};
  const std::array<float, 6> de{4e-4f, -1e-4f, -3e-4f, 1.4e-3f, 0.5e-3f, -0.3e-3f};
  const float delta = -1e-3f;
  for (const float damage : {0.3f, 1.0f}) {
    SCOPED_TRACE(damage);
    Point pt;
    pt.stress = sOld;
    pt.hist(1) = 1e-3f, pt.hist(3) = damage, pt.hist(9) = 2e-5f;
    pt.hist(10) = -1e-3f, pt.hist(15) = 50.0f;
    step(m, pt, de, delta);

    // Trial deviator and σ_eq.
    double s[6];
    for (int k = 0; k < 6; ++k) s[k] = double(sOld[k]) + 2.0 * kG * de[k];
    const double mean = (s[0] + s[1] + s[2]) / 3.0;
    for (int k = 0; k < 3; ++k) s[k] -= mean;
    const auto eq = [](const double* v) {
      return std::sqrt(1.5 * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) +
                       3.0 * (v[3] * v[3] + v[4] * v[4] + v[5] * v[5]));
    };
    const double seq = eq(s);
    // Equation of state, raised by K1·κ_v.
    const double e9 = -1e-3 + double(delta), mu = std::exp(-e9) - 1.0;
    const double p = kK1 * mu + kK2 * mu * mu + kK3 * mu * mu * mu + kK1 * double(2e-5f);
    // Rate factors.
    const double sum = double(de[0]) * de[0] + double(de[1]) * de[1] + double(de[2]) * de[2] +
                       2.0 * (double(de[3]) * de[3] + double(de[4]) * de[4] +
                              double(de[5]) * de[5]);
    const double rate = std::sqrt(2.0 / 3.0 * sum) / double(kDt);
    const double R = std::pow(1.0 + rate / r0, rn), Rt = 1.0 + rw * (R - 1.0);
    const double ef = 0.01 + 0.1 * p / 1e8;
    // Blending.
    const double D = damage, phi = std::pow(D, nD);
    const double T0 = (1.0 - D) * (1.0 - phi) * y0 / ki, shift = (1.0 - Rt) * T0;
    const double pi = std::max(fc / 3.0, p9) + shift;
    const double P = phi * p38 + (1.0 - phi) * pi;
    const double A = (1.0 - phi) * ai + phi * ar, B = (1.0 - phi) * bi + phi * br;
    const double C = (1.0 - phi) * ci + phi * cr;
    ASSERT_GT(p, P);  // the exponential branch
    const double Y = R * A * (1.0 - std::exp(C - B * (p - shift)));
    ASSERT_GT(seq, Y);
    ASSERT_LT(seq, R * A);
    // The dilatant return.
    double X = seq - Y;
    ASSERT_GT(p, pi);
    const double ps = shift - (std::log(1.0 - seq / (R * A)) - C) / B;
    const double slope = X / std::max(0.01 * X, ps - p);
    double dp;
    if (damage < 1.0f) {
      dp = betaD * slope * X / (1.0 + betaD * slope * slope);
    } else {
      const double den = 3.0 * kG + slope * slope * kK1;
      const double b = (3.0 * kG * p + slope * kK1 * Y) / den;
      const double z = -b + std::sqrt(kK1 * (seq * seq - Y * Y) / den + b * b);
      const double am = (X - slope * z) * slope;
      dp = am * std::max(0.0, std::min(betaD, z / am));
    }
    X -= slope * dp;
    const double dep = X / (3.0 * kG), scale = 1.0 - X / seq;
    const double kv = std::min(kMax, double(2e-5f) + dp / kK1);
    const double pEnd = p + dp;

    EXPECT_GT(dp, 1e3);
    EXPECT_LT(rel(pt.pressure, pEnd), 1e-5);
    for (int k = 0; k < 6; ++k)
      EXPECT_NEAR(pt.stress[k], scale * s[k], 2e-5 * seq) << k;
    EXPECT_LT(rel(pt.hist(1), 1e-3 + dep), 1e-4);
    EXPECT_LT(rel(pt.hist(2), seq), 1e-5);
    EXPECT_LT(rel(pt.hist(3), std::min(1.0, D + dep / ef)), 1e-4);
    EXPECT_LT(rel(pt.hist(9), kv), 1e-4);
    EXPECT_LT(rel(pt.hist(10), e9), 1e-6);
    EXPECT_LT(rel(pt.hist(11), 0.5 * pEnd * pEnd / kK1), 1e-4);
    EXPECT_LT(rel(pt.hist(15), 50.0 + scale * seq * dep), 1e-4);
    if (damage >= 1.0f) EXPECT_EQ(pt.hist(9), float(kMax));  // capped
  }
}

// Uniaxial strain along x, 1e-5 a step (no dilatancy, no rate factor):
// elastic σ_xx - σ_yy = 2G·ε until the strength is reached, then every
// step ends on the strength of the pressure and damage it started with,
// the damage grows by Δεp/ε_f and the plastic work only grows.
TEST(SphMMCOSTPoint, UniaxialStrainPath) {
  Material m;
  Point pt;
  const float e = 1e-5f;
  const std::array<float, 6> de{-2.0f * e / 3.0f, e / 3.0f, e / 3.0f, 0.0f, 0.0f, 0.0f};
  const auto strength = [](double p, double D) {
    const double T0 = (1.0 - D) * (1.0 - D) * kY0 / kKi, P = (1.0 - D) * 1e7;
    const double A = (1.0 - D) * kAi + D * kAr, k = (1.0 - D) * kKi + D * 0.5;
    return p < P ? std::max(0.0, (p + T0) * k) : A * (1.0 - std::exp(-kB * p));
  };
  int plastic = 0;
  for (int i = 1; i <= 300; ++i) {
    SCOPED_TRACE(i);
    const Point before = pt;
    step(m, pt, de, -e);
    // μ as the body forms it, from the float e9 (history 10).
    const float mu = std::exp(-pt.hist(10)) - 1.0f;
    EXPECT_LT(rel(pt.hist(10), -double(e) * i), 1e-4);
    EXPECT_LT(rel(pt.pressure, eos(mu)), 1e-5);
    if (pt.hist(1) == 0.0f) {
      EXPECT_LT(rel(pt.stress[0] - pt.stress[1], -2.0 * kG * double(e) * i), 1e-4);
      EXPECT_LT(seq_of(pt), strength(pt.pressure, 0.0));
      continue;
    }
    ++plastic;
    const double D0 = before.hist(3);
    EXPECT_LT(rel(seq_of(pt), strength(pt.pressure, D0)), 1e-4);
    EXPECT_LT(rel(pt.hist(3) - D0, (pt.hist(1) - before.hist(1)) / kFailStrain), 1e-3);
    EXPECT_GE(pt.hist(15), before.hist(15));
    EXPECT_LT(pt.stress[0], pt.stress[1]);  // the deviator keeps its sign
  }
  EXPECT_GT(plastic, 100);
}

// A step with zero increments after a dilatant one: the pressure keeps the
// K1·κ_v of the stored dilatancy.
TEST(SphMMCOSTPoint, StoredDilatancyRaisesLaterPressures) {
  Material m;
  m.row[18] = 0.5;
  m.row[19] = 1.0;
  Point pt;
  const float delta = delta_for(0.002);
  step(m, pt, shear_for(3e7), delta);
  const float kv = pt.hist(9);
  ASSERT_GT(kv, 0.0f);
  pt.stress = {};
  step(m, pt, {}, 0.0f);
  EXPECT_LT(rel(pt.pressure, eos_of_step(delta) + kK1 * kv), 1e-5);
  EXPECT_EQ(pt.hist(9), kv);
}

// ---- Through the run function ----------------------------------------------------------

class SphMMCOSTRun : public gpu_test::GpuLayerTest {
 protected:
  static Range range(uint64_t numSph, uint64_t first, uint64_t count) {
    Range r(numSph, first, count);
    r.params = Material().row;
    return r;
  }
};

// Particle 1 of three alone in its range: the hydrostat; its neighbours in
// the arrays keep their values.
TEST_F(SphMMCOSTRun, HydrostatOfARange) {
  Range r = range(3, 1, 1);
  for (uint64_t k = 0; k < 3; ++k) r.delta[k] = delta_for(0.05);
  r.run(runParticlesMatMMCOST, kDt);
  EXPECT_NEAR(r.pressure[1], eos_of_step(r.delta[1]), 4e-7 * eos(0.05));
  EXPECT_EQ(r.hist(10, 1), r.delta[1]);
  for (uint64_t k : {0u, 2u}) {
    EXPECT_EQ(r.pressure[k], 0.0f) << k;
    EXPECT_EQ(r.hist(10, k), 0.0f) << k;
  }
}

// A rigid spin of 0.1 rad in 2000 steps turns an elastic particle's
// deviator with the body, keeps its invariants and its pressure.
TEST_F(SphMMCOSTRun, RigidSpinKeepsTheInvariants) {
  Range r = range(1, 0, 1);
  const double norm = std::sqrt(0.09 + 0.25 + 0.64);
  const std::array<double, 3> n{0.3 / norm, 0.5 / norm, 0.8 / norm};
  const double rate = 20.0, angle = 0.1;
  const int steps = 2000;
  const Voigt s0{-1.2e6, 0.35e6, 0.85e6, 0.45e6, -0.25e6, 0.8e6};  // deviatoric
  r.set_stress(0, s0);
  r.hist(10, 0) = delta_for(0.002);  // Y ≈ 1.8e7 at p ≈ 2e7
  r.set_gradient(0, spin_halves(n, rate));
  r.run(runParticlesMatMMCOST, float(angle / rate / steps), steps);

  const Voigt want = rotated(rotation(n, angle), s0);
  const Voigt got = r.stress_of(0);
  for (int m = 0; m < 6; ++m) EXPECT_NEAR(got[m], want[m], 0.01 * 1.2e6) << m;
  const auto i0 = invariants(s0), i1 = invariants(got);
  EXPECT_NEAR(i1[0], 0.0, 1e-5 * 1.2e6);
  EXPECT_NEAR(i1[1], i0[1], 1e-5 * i0[1]);
  EXPECT_NEAR(i1[2], i0[2], 1e-5 * std::pow(i0[1], 1.5));
  EXPECT_EQ(r.hist(1, 0), 0.0f);
  EXPECT_LT(rel(r.pressure[0], eos(0.002)), 1e-4);
}

// Materials the return cannot run with: nothing is launched, the stress is
// kept and the stop is pending with the parameter named.
// A rigid spin of 0.1 rad in 2000 steps about each coordinate axis turns a
// stressed elastic particle's stress with the body and keeps its
// invariants and pressure.
TEST_F(SphMMCOSTRun, RigidSpinAboutEachAxis) {
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    Range r = range(1, 0, 1);
    r.hist(10, 0) = delta_for(0.002);  // Y ≈ 1.8e7 at p ≈ 2e7
    std::array<double, 3> n{0.0, 0.0, 0.0};
    n[axis] = 1.0;
    // The half-step rotations are first order in the angle: over 4000 of
    // them J2 drifts by about 1e-5 of itself, float rounding included.
    expect_range_spin(r, runParticlesMatMMCOST, n, 3e-5);
    EXPECT_LT(rel(r.pressure[0], eos(0.002)), 1e-4);
  }
}

TEST_F(SphMMCOSTRun, RefusedMaterialsLaunchNothingAndTheStopIsPending) {
  struct Case {
    const char* what;
    int index;  // row index of the parameter (parameter index + 1)
    double value;
    const char* message;
  };
  const Case cases[] = {
      {"G = 0", 42, 0.0, "shear modulus (parameter 43)"},
      {"G < 0", 42, -1e9, "shear modulus (parameter 43)"},
      {"K1 = 0", 14, 0.0, "bulk modulus K1 (parameter 15)"},
      {"rate exponent without a reference rate", 21, 0.0, "reference rate (parameter 22)"},
      {"intact slope 0 with a strength at zero pressure", 30, 0.0, "intact slope (parameter 31)"},
      {"negative intact slope", 30, -0.5, "intact slope (parameter 31)"},
      {"negative damage exponent", 13, -1.0, "damage exponent (parameter 14)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Range r = range(2, 0, 2);
    r.params[20] = 0.02;  // rate exponent
    r.params[c.index] = c.value;
    r.set_stress(0, {1.0, 2.0, -3.0, 4.0, 5.0, 6.0});
    const uint64_t before = hostdev::last_launch().count;
    testing::internal::CaptureStdout();
    r.run(runParticlesMatMMCOST, kDt);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(hostdev::last_launch().count, before);
    EXPECT_TRUE(getPendingTermination());
    EXPECT_NE(log().find(c.message), std::string::npos) << log();
    EXPECT_EQ(r.s(0, 0), 1.0f);
    setPendingTermination(false);
  }
}

TEST_F(SphMMCOSTRun, ModelLaunchFaultEndsTheRunNamingItsFile) {
  // The strain call launches first; the model kernel is refused.
  expect_launch_fault_ends_run(
      [&](int after) {
        Range r = range(1, 0, 1);
        hostdev::fail_next_launch(cudaErrorInvalidConfiguration, after);
        r.run(runParticlesMatMMCOST, kDt);
      },
      1, "kernel_mat_mmc_ost", "cuda_src/kernel_particles_mat_mmc_ost");
}

}  // namespace

#endif
