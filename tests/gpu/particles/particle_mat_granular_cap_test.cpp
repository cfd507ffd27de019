// The granular cap model of the device SPH particles: one particle driven
// by prescribed strain increments and density changes through the point
// body (shear line, tension, cap, damage, elastic curves), the hydrostat
// along the cap curve, and ranges through the run function on the host
// device (hydrostat, rigid spin, refusal without a cap curve, launch fault).
#if !defined(KESTROM_DEVICE_CUDA)

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <string>

#include "gpu/gpu_api_test_support.h"
#include "gpu/gpu_error.h"
#include "gpu/particle_motion_bodies.h"
#include "materials/models/particle_device_granular_cap.h"
#include "gpu/particles/sph_model_support.h"

namespace {

using namespace sph_model_test;

// E = 1e9, ν = 0.25: K = E/(3(1 - 2ν)), G = E/(2(1 + ν)).
constexpr double kE = 1e9, kNu = 0.25;
constexpr double kK = kE / (3.0 * (1.0 - 2.0 * kNu));
constexpr double kG = kE / (2.0 * (1.0 + kNu));
// Cap pressure X(κ) = 1e6 + 9e8·κ.
double capX(double kappa) { return 1e6 + 9e8 * kappa; }

struct Material {
  Material() : row(200, 0.0) {
    row[1] = kE;
    row[2] = kNu;
    row[6] = curves.param({{0.0, capX(0.0)}, {0.05, capX(0.05)}});
    row[8] = 0.5;   // β_c
    row[9] = 1.0;   // S = X
    row[10] = 1e12;
  }
  void cohesion(double c) { row[7] = curves.param({{0.0, c}, {1.0, c}}); }
  particles::SphMatGranCapParams params(float dt = 1e-6f) const {
    return particles::sphMatGranCapParams(row.data(), dt);
  }
  std::vector<double> row;  // parameter k at row[k - 1]
  Curves curves;
};

// A particle at pressure p without a deviator: the pressure array holds p,
// the stress array the deviator.
Point at_pressure(double p) {
  Point pt;
  pt.pressure = float(p);
  return pt;
}

void step(const Material& m, Point& pt, const std::array<float, 6>& de, float delta) {
  particles::sph_granular_cap_point(m.params(), m.curves.view(), de.data(), delta,
                                    pt.stressRow(), pt.pressure, pt.historyRow());
}

// Tensor shear increment γ on xy gives the trial deviator s_xy = 2G·γ,
// σ_eq = 2√3·G·γ.
std::array<float, 6> shear_for(double seq) {
  return {0.0f, 0.0f, 0.0f, float(seq / (2.0 * std::sqrt(3.0) * kG)), 0.0f, 0.0f};
}

double rel(double got, double want) {
  return std::fabs(got - want) / std::max(std::fabs(want), 1e-30);
}

TEST(SphGranularCapBlock, FilledFromTheRowWithCurveIndicesFromZero) {
  Material m;
  m.row[30] = 3.4;   // E curve: record 3, index 2
  m.row[31] = 0.0;   // no ν curve
  m.row[13] = -0.5;  // tension damage factor
  const particles::SphMatGranCapParams b = particles::sphMatGranCapParams(m.row.data(), 2.5e-7f);
  EXPECT_EQ(b.capCurve, 0);
  EXPECT_EQ(b.cohesionCurve, -1);
  EXPECT_EQ(b.eCurve, 2);
  EXPECT_EQ(b.nuCurve, -1);
  EXPECT_EQ(b.E, 1e9f);
  EXPECT_EQ(b.betaC, 0.5f);
  EXPECT_EQ(b.tensionDamage, -0.5f);
  EXPECT_EQ(b.dt, 2.5e-7f);
}

// One step of one particle from a prepared state, checked against closed
// forms of the step.
struct Row {
  const char* name;
  std::function<void(Material&)> material;
  std::function<Point()> start;
  std::array<float, 6> de;
  float delta;
  std::function<void(const Point& before, const Point& after)> check;
};

TEST(SphGranularCapPoint, StepsAgainstClosedForms) {
  const double trial = 1.5e6;  // trial σ_eq of the shear rows
  const std::vector<Row> rows = {
      {"beta_c 0: the strength is the cohesion alone",
       [](Material& m) {
         m.row[8] = 0.0;
         m.cohesion(2e5);
       },
       [] { return at_pressure(5e5); }, shear_for(trial), 0.0f,
       [&](const Point& b, const Point& a) {
         EXPECT_LT(rel(a.hist(2), 2e5), 1e-5);
         EXPECT_LT(rel(a.hist(5), 2e5), 1e-5);
         EXPECT_LT(rel(a.pressure, 5e5), 1e-6);
         EXPECT_LT(rel(a.hist(1) - b.hist(1), (trial - 2e5) / (3.0 * kG)), 1e-4);
         EXPECT_LT(rel(a.stress[3], 2e5 / std::sqrt(3.0)), 1e-5);
       }},
      {"tension without cohesion keeps the previous strength",
       [](Material&) {},
       [] {
         Point p = at_pressure(-1e5);
         p.hist(5) = 3e5;
         return p;
       },
       shear_for(trial), 0.0f,
       [](const Point&, const Point& a) {
         EXPECT_LT(rel(a.hist(2), 3e5), 1e-5);
         EXPECT_EQ(a.hist(5), 3e5f);
         EXPECT_EQ(a.pressure, 0.0f);  // cut off at -c = 0
         EXPECT_EQ(a.hist(3), 1.0f);   // parameter 14 not positive
       }},
      {"tension within the cohesion: the strength falls linearly to 0 at -c",
       [](Material& m) { m.cohesion(2e5); }, [] { return at_pressure(-1e5); }, shear_for(trial),
       0.0f,
       [](const Point&, const Point& a) {
         EXPECT_LT(rel(a.hist(2), 1e5), 1e-5);
         EXPECT_LT(rel(a.pressure, -1e5), 1e-6);
         EXPECT_EQ(a.hist(3), 0.0f);
       }},
      {"shear line: Y = S·a + c, a mean in the stress array not read",
       [](Material& m) { m.cohesion(1e5); },
       [] {
         Point p = at_pressure(2e5);
         for (int k = 0; k < 3; ++k) p.stress[k] = -7e7f;
         p.hist(15) = 10.0f;
         return p;
       },
       shear_for(trial), 0.0f,
       [&](const Point& b, const Point& a) {
         const double y = 1e6 * (2e5 / (0.5 * 1e6)) + 1e5;  // 5e5
         const double dep = (trial - y) / (3.0 * kG);
         EXPECT_LT(rel(a.hist(2), y), 1e-5);
         EXPECT_LT(rel(a.hist(5), y), 1e-5);
         EXPECT_LT(rel(a.hist(1) - b.hist(1), dep), 1e-4);
         EXPECT_LT(rel(a.hist(15) - b.hist(15), y * dep), 1e-4);
         EXPECT_LT(rel(a.pressure, 2e5), 1e-6);
         // The deviator only: the pressure stays out of the normal components.
         for (int k = 0; k < 3; ++k) EXPECT_EQ(a.stress[k], 0.0f) << k;
         EXPECT_LT(rel(a.stress[3], y / std::sqrt(3.0)), 1e-5);
         EXPECT_EQ(a.hist(3), 0.0f);  // damage strain 0: no shear damage
       }},
      {"shear damage with exponent 2",
       [](Material& m) {
         m.cohesion(1e5);
         m.row[11] = 0.01;
         m.row[12] = 2.0;
       },
       [] { return at_pressure(2e5); }, shear_for(trial), 0.0f,
       [&](const Point&, const Point& a) {
         const double dep = (trial - 5e5) / (3.0 * kG);
         EXPECT_LT(rel(a.hist(3), std::pow(1.0 - 0.2, 2.0) * dep / 0.01), 1e-4);
       }},
      {"shear damage with exponent 0",
       [](Material& m) {
         m.cohesion(1e5);
         m.row[11] = 0.01;
       },
       [] { return at_pressure(2e5); }, shear_for(trial), 0.0f,
       [&](const Point&, const Point& a) {
         EXPECT_LT(rel(a.hist(3), (trial - 5e5) / (3.0 * kG) / 0.01), 1e-4);
       }},
      {"the weighted smoothing sum raises the yield pressure and is cleared",
       [](Material& m) {
         m.cohesion(1e5);
         m.row[14] = 2.0;
       },
       [] {
         Point p = at_pressure(2e5);
         p.hist(12) = 1e5f;
         return p;
       },
       shear_for(trial), 0.0f,
       [](const Point&, const Point& a) {
         EXPECT_LT(rel(a.hist(2), 1e6 * 0.8 + 1e5), 1e-5);  // p' = 4e5, a = 0.8
         EXPECT_LT(rel(a.pressure, 2e5), 1e-6);
         EXPECT_EQ(a.hist(12), 0.0f);
         EXPECT_LT(rel(a.hist(13), 4e5), 1e-6);
       }},
      {"a = 1 inside the quarter ellipse is elastic",
       [](Material&) {}, [] { return at_pressure(5e5); }, shear_for(0.9e6), 0.0f,
       [](const Point&, const Point& a) {
         EXPECT_LT(rel(a.hist(2), 0.9e6), 1e-5);
         EXPECT_EQ(a.hist(1), 0.0f);
         EXPECT_LT(rel(a.hist(5), 1e6), 1e-6);  // S + c
         EXPECT_LT(rel(a.pressure, 5e5), 1e-6);
       }},
      {"a = 1 outside the ellipse returns onto it and books the stress drop over 3G",
       [](Material&) {},
       [] {
         Point p = at_pressure(5e5);
         p.hist(3) = 0.4f;
         return p;
       },
       shear_for(trial), 0.0f,
       [&](const Point&, const Point& a) {
         EXPECT_LT(rel(a.hist(2), 1e6), 1e-4);
         EXPECT_LT(rel(a.hist(1), (trial - a.hist(2)) / (3.0 * kG)), 1e-4);
         EXPECT_LT(rel(a.hist(15), a.hist(2) * a.hist(1)), 1e-4);
         EXPECT_LT(rel(a.pressure, 5e5), 1e-6);
         EXPECT_EQ(a.hist(6), 0.0f);   // no compaction
         EXPECT_EQ(a.hist(3), 0.4f);   // so the damage stays
       }},
      {"a cap step that compacts clears the damage and keeps p + K·κ",
       [](Material& m) { m.cohesion(1e5); },
       [] {
         Point p = at_pressure(1.5e6);
         p.hist(3) = 0.6f;
         return p;
       },
       shear_for(3e5), 0.0f,
       [&](const Point&, const Point& a) {
         EXPECT_EQ(a.hist(3), 0.0f);
         EXPECT_GT(a.hist(6), 0.0f);
         EXPECT_LT(rel(a.pressure + kK * a.hist(6), 1.5e6), 1e-5);
         // On the ellipse of the step's start (X = 1e6, Y = S + c, w = 0.5 X).
         const double e = a.pressure - 0.5e6, w = 0.5e6, y = 1.1e6;
         const double f = std::pow(a.hist(2) / y, 2.0) + std::pow(e / w, 2.0);
         EXPECT_NEAR(f, 1.0, 0.005);
         EXPECT_LT(a.pressure, 1.5e6);
         EXPECT_LT(rel(a.hist(1), (3e5 - a.hist(2)) / (3.0 * kG)), 1e-4);
       }},
      {"pulled below -c: held at -c, damage 1 without a tension damage factor",
       [](Material& m) { m.cohesion(2e5); }, [] { return at_pressure(0.0); },
       std::array<float, 6>{}, 1e-3f,
       [](const Point&, const Point& a) {
         EXPECT_LT(rel(a.pressure, -2e5), 1e-6);
         EXPECT_EQ(a.hist(3), 1.0f);
         for (int k = 0; k < 6; ++k) EXPECT_EQ(a.stress[k], 0.0f) << k;
         EXPECT_LT(rel(a.hist(13), -2e5), 1e-6);
         EXPECT_EQ(a.hist(10), 1e-3f);
       }},
      {"pulled below -c with a tension damage factor",
       [](Material& m) {
         m.cohesion(2e5);
         m.row[13] = 0.5;
       },
       [] { return at_pressure(0.0); }, std::array<float, 6>{}, 1e-3f,
       [](const Point&, const Point& a) {
         EXPECT_LT(rel(a.pressure, -2e5), 1e-6);
         EXPECT_LT(rel(a.hist(3), (kK * 1e-3 - 2e5) / (0.5 * kK)), 1e-4);
       }},
      {"the cap curve is extended beyond its last point",
       [](Material& m) { m.row[10] = 5e7; },  // S = min(5e7, X)
       [] {
         Point p = at_pressure(2e5);
         p.hist(6) = 0.1f;  // the curve ends at κ = 0.05
         return p;
       },
       shear_for(trial), 0.0f,
       [](const Point&, const Point& a) {
         const double x = capX(double(0.1f));
         EXPECT_LT(rel(a.hist(2), 5e7 * 2e5 / (0.5 * x)), 1e-5);
       }},
      {"E and ν curves at κ give K and G",
       [](Material& m) {
         m.row[30] = m.curves.param({{0.0, 1e9}, {0.02, 3e9}});
         m.row[31] = m.curves.param({{0.0, 0.2}, {1.0, 0.2}});
       },
       [] {
         Point p;
         p.hist(6) = 0.01f;
         p.hist(10) = -0.5f;
         return p;
       },
       std::array<float, 6>{0.0f, 0.0f, 0.0f, 5e-5f, 0.0f, 0.0f}, -1e-4f,
       [](const Point&, const Point& a) {
         const double e = 2e9, nu = 0.2;
         EXPECT_LT(rel(a.pressure, e / (3.0 * (1.0 - 2.0 * nu)) * 1e-4), 1e-5);
         EXPECT_LT(rel(a.stress[3], 2.0 * e / (2.0 * (1.0 + nu)) * 5e-5), 1e-5);
         EXPECT_EQ(a.hist(1), 0.0f);
         EXPECT_EQ(a.hist(6), 0.01f);
         EXPECT_LT(rel(a.hist(10), -0.5001), 1e-6);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Material m;
    r.material(m);
    const Point before = r.start();
    Point after = before;
    step(m, after, r.de, r.delta);
    r.check(before, after);
  }
}

// Every parameter and history value non-zero: E and ν from their curves
// at κ (K = 1e9, G = 6e8 at κ = 0.01), X(κ) = 1e7, c(κ) = 3e5, S =
// min(5e6, 0.8·X), β_c = 0.6, damage strain 0.05 with exponent 1.5,
// tension damage factor 0.7, smoothing weight 0.4 on h12 = 3e4. Rows: the
// shear line, tension past -c (a full return, then the cut-off), and the
// cap (checked on its ellipse with p + K·κ kept).
TEST(SphGranularCapPoint, EveryTermOfAStep) {
  Material m;
  m.row[1] = 7e8;   // replaced by the E curve
  m.row[2] = 0.1;   // replaced by the ν curve
  m.row[6] = m.curves.param({{0.0, 1e6}, {0.02, 1.9e7}});
  m.row[7] = m.curves.param({{0.0, 2e5}, {0.02, 4e5}});
  m.row[8] = 0.6;
  m.row[9] = 0.8;
  m.row[10] = 5e6;
  m.row[11] = 0.05;
  m.row[12] = 1.5;
  m.row[13] = 0.7;
  m.row[14] = 0.4;
  m.row[30] = m.curves.param({{0.0, 1e9}, {0.02, 2e9}});
  m.row[31] = m.curves.param({{0.0, 0.2}, {0.02, 0.3}});
  const double K = 1e9, G = 6e8, X = 1e7, c = 3e5, S = 5e6, beta = 0.6, w = 0.4 * 3e4;
  const double ed = 0.05, n = 1.5, td = 0.7;

  struct Case {
    const char* what;
    double mean;  // mean of the starting total stress: pressure -mean
    float delta;
    double deScale;
  };
  const Case cases[] = {{"shear line", -3e6, -2e-4f, 1.0},
                        {"tension past -c", 1e5, 5e-4f, 1.0},
                        {"cap", -7e6, -2e-4f, 1.6}};
  const double dev0[6] = {1e6, -0.4e6, -0.6e6, 0.5e6, -0.3e6, 0.2e6};
  const double de0[6] = {1e-3, -0.3e-3, -0.7e-3, 0.8e-3, 0.4e-3, -0.5e-3};
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    Point pt;
    std::array<float, 6> de{};
    for (int k = 0; k < 6; ++k) {
      pt.stress[k] = float(dev0[k]);
      de[k] = float(cs.deScale * de0[k]);
    }
    pt.pressure = float(-cs.mean);
    pt.hist(1) = 2e-3f, pt.hist(3) = 0.2f, pt.hist(5) = 1e5f, pt.hist(6) = 0.01f;
    pt.hist(10) = -0.01f, pt.hist(12) = 3e4f, pt.hist(15) = 20.0f;
    const Point before = pt;
    step(m, pt, de, cs.delta);

    double sT[6];
    for (int k = 0; k < 6; ++k) sT[k] = double(before.stress[k]);
    for (int k = 0; k < 6; ++k) sT[k] += 2.0 * G * de[k];
    const double seq = std::sqrt(1.5 * (sT[0] * sT[0] + sT[1] * sT[1] + sT[2] * sT[2]) +
                                 3.0 * (sT[3] * sT[3] + sT[4] * sT[4] + sT[5] * sT[5]));
    const double p = -cs.mean - K * double(cs.delta), pY = p + w;
    const double a = pY / (beta * X);
    EXPECT_LT(rel(pt.hist(10), -0.01 + double(cs.delta)), 1e-6);
    EXPECT_EQ(pt.hist(12), 0.0f);
    if (a < 1.0) {
      const double Y = a < 0.0 ? (1.0 - std::min(std::fabs(pY) / c, 1.0)) * c : S * a + c;
      ASSERT_GT(seq, Y);
      const double r = Y / seq, dep = (1.0 - r) * seq / (3.0 * G);
      const double d = 0.2 + std::pow(1.0 - pY / X, n) * dep / ed;
      const double dEnd = p < -c ? d + (-c - p) / (td * K) : d;
      const double pf = std::max(-c, p);
      EXPECT_LT(rel(pt.pressure, pf), 1e-5);
      for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(pt.stress[k], r * sT[k], 1e-5 * seq) << k;
      EXPECT_LT(rel(pt.hist(1), 2e-3 + dep), 1e-5);
      EXPECT_NEAR(pt.hist(2), Y, 1e-5 * seq);
      EXPECT_LT(rel(pt.hist(3), std::min(1.0, dEnd)), 1e-4);
      EXPECT_NEAR(pt.hist(5), Y, 1e-5 * seq);
      EXPECT_EQ(pt.hist(6), 0.01f);
      EXPECT_LT(rel(pt.hist(13), w + pf), 1e-5);
      EXPECT_LT(rel(pt.hist(15), 20.0 + Y * dep), 1e-4);
      if (p < -c) EXPECT_GT(dEnd, d);
    } else {
      const double Y = S + c, wCap = (1.0 - beta) * X;
      ASSERT_GT(std::pow(seq / Y, 2.0) + std::pow((pY - beta * X) / wCap, 2.0), 1.0);
      const double pEnd = pt.pressure, seqEnd = pt.hist(2);
      const double f = std::pow(seqEnd / Y, 2.0) + std::pow((pEnd - beta * X) / wCap, 2.0);
      EXPECT_NEAR(f, 1.0, 0.005);
      EXPECT_LT(pEnd, p);
      EXPECT_LT(seqEnd, seq);
      EXPECT_LT(rel(pEnd + K * (pt.hist(6) - double(0.01f)), p), 1e-5);
      EXPECT_LT(rel(pt.hist(1) - double(2e-3f), (seq - seqEnd) / (3.0 * G)), 1e-3);
      EXPECT_EQ(pt.hist(3), 0.0f);  // compacted
      EXPECT_LT(rel(pt.hist(5), Y), 1e-6);
      EXPECT_LT(rel(pt.hist(13), w + pEnd), 1e-5);
      EXPECT_GT(pt.hist(15), 20.0f);
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(pt.stress[k], sT[k] * seqEnd / seq, 1e-4 * seq) << k;
    }
  }
}

// A shear γ on one pair of axes and the same shear turned 45° about the
// third axis (+γ and -γ on the two normal components) are one strain: the
// stresses must be one tensor turned by 45°, with one σ_eq and, past the
// strength, one plastic strain. Rows about each axis, elastic and plastic.
TEST(SphGranularCapPoint, AShearAndTheSameShearTurned45GiveOneStress) {
  struct Case {
    int axis;      // the axis the shear is turned about
    double gamma;  // tensor shear component
  };
  const double elastic = 1e-5, plastic = 2e-3;  // 2√3·G·γ: 2.8e4 and 5.5e6
  const Case cases[] = {{0, elastic}, {1, elastic}, {2, elastic},
                        {0, plastic}, {1, plastic}, {2, plastic}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "axis " << c.axis << " gamma " << c.gamma);
    Material m;
    m.cohesion(3e5);
    m.row[13] = 0.5;   // tension damage factor
    m.row[14] = 0.5;   // weight of the smoothing sum
    m.row[11] = 0.02;  // damage strain
    m.row[12] = 1.5;   // damage exponent
    // The shear pair (i, j) and its index in the six components.
    const int i = (c.axis + 1) % 3, j = (c.axis + 2) % 3;
    const int shearIndex = c.axis == 2 ? 3 : (c.axis == 0 ? 4 : 5);
    std::array<float, 6> shear{}, normal{};
    shear[shearIndex] = float(c.gamma);
    normal[i] = float(c.gamma);
    normal[j] = float(-c.gamma);
    Point a = at_pressure(2e5), b = at_pressure(2e5);
    a.hist(12) = b.hist(12) = 4e4f;
    step(m, a, shear, -1e-5f);
    step(m, b, normal, -1e-5f);

    std::array<double, 3> n{0.0, 0.0, 0.0};
    n[c.axis] = 1.0;
    Voigt sa{}, sb{};
    for (int k = 0; k < 6; ++k) sa[k] = a.stress[k], sb[k] = b.stress[k];
    // The principal directions of the shear are the normal axes turned 45°
    // about the axis.
    const Voigt turned = rotated(rotation(n, -M_PI / 4.0), sa);
    const double scale = std::max(1.0, double(std::fabs(b.hist(2))));
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(turned[k], sb[k], 2e-5 * scale + 1e-6 * 2e5) << k;
    EXPECT_LT(rel(a.hist(2), b.hist(2)), 1e-5);
    // Y = S·a + c at p' = p + 0.5·h12 with p = 2e5 + K·1e-5.
    const double y = 1e6 * (2e5 + kK * 1e-5 + 2e4) / 0.5e6 + 3e5;
    EXPECT_LT(rel(a.hist(2), c.gamma == elastic ? 2.0 * std::sqrt(3.0) * kG * c.gamma : y), 1e-4);
    EXPECT_LT(rel(a.pressure, b.pressure), 1e-6);
    EXPECT_NEAR(a.hist(1), b.hist(1), 1e-5 * std::max(1e-9, double(b.hist(1))));
    EXPECT_NEAR(a.hist(3), b.hist(3), 1e-5 * std::max(1e-9, double(b.hist(3))));
  }
}

// Uniaxial strain along x, 1e-6 a step: elastic σ_xx = -(K + 4G/3)·ε and
// σ_yy = σ_zz = -(K - 2G/3)·ε until the state meets the cap (the shear line
// 2p lies above 2G·ε here); from then on every step ends on the ellipse of
// its start, p + K·κ follows the volumetric strain, and the plastic strain
// and work only grow.
TEST(SphGranularCapPoint, UniaxialStrainPath) {
  Material m;
  Point pt;
  const float e = 1e-6f;
  const std::array<float, 6> de{-2.0f * e / 3.0f, e / 3.0f, e / 3.0f, 0.0f, 0.0f, 0.0f};
  bool yielded = false;
  int capSteps = 0;
  for (int i = 1; i <= 3000; ++i) {
    SCOPED_TRACE(i);
    const Point before = pt;
    step(m, pt, de, -e);
    const double eps = double(e) * i;
    if (!yielded && pt.hist(1) == 0.0f) {
      // The total stress is the deviator minus the pressure.
      const double sxx = double(pt.stress[0]) - pt.pressure;
      const double syy = double(pt.stress[1]) - pt.pressure;
      EXPECT_LT(rel(sxx, -(kK + 4.0 * kG / 3.0) * eps), 1e-4);
      EXPECT_LT(rel(syy, -(kK - 2.0 * kG / 3.0) * eps), 1e-4);
      EXPECT_LT(rel(pt.stress[2], pt.stress[1]), 1e-5);
      EXPECT_LT(rel(pt.stress[0], -2.0 * pt.stress[1]), 1e-4);
      continue;
    }
    yielded = true;
    ++capSteps;
    const double X = capX(before.hist(6)), p = pt.pressure;
    ASSERT_GE(p, 0.5 * X - 1.0);  // in the cap region, not on the shear line
    const double f = std::pow(pt.hist(2) / X, 2.0) + std::pow((p - 0.5 * X) / (0.5 * X), 2.0);
    EXPECT_LT(f, 1.0025);
    EXPECT_LT(rel(p + kK * pt.hist(6), kK * eps), 1e-4);
    EXPECT_GE(pt.hist(1), before.hist(1));
    EXPECT_GE(pt.hist(15), before.hist(15));
    EXPECT_EQ(pt.hist(3), 0.0f);
  }
  EXPECT_GT(capSteps, 1000);
}

// Slow hydrostatic compression: once on the cap the pressure follows the
// cap curve, p = X(κ of the step's start), and p + K·κ follows the
// volumetric strain alone, so that p ends where both hold.
double hydrostat_end(double p0, double e9) {
  const double total = p0 - kK * e9;  // p + K·κ
  return (capX(0.0) + 9e8 / kK * total) / (1.0 + 9e8 / kK);
}

TEST(SphGranularCapPoint, HydrostatFollowsTheCapCurve) {
  Material m;
  Point pt = at_pressure(0.99e6);
  const float delta = -1e-6f;
  int onCap = 0;
  for (int i = 0; i < 3000; ++i) {
    const double kappa0 = pt.hist(6);
    step(m, pt, {}, delta);
    if (pt.hist(6) > kappa0) {
      ++onCap;
      EXPECT_LT(rel(pt.pressure, capX(kappa0)), 1e-5) << i;
    }
    if (i > 100) EXPECT_LT(rel(pt.pressure, capX(pt.hist(6))), 0.01) << i;
    EXPECT_LT(rel(pt.pressure + kK * pt.hist(6), 0.99e6 - kK * pt.hist(10)), 1e-4) << i;
  }
  EXPECT_GT(onCap, 500);  // the cap hardens faster than K loads it: not every step
  EXPECT_LT(rel(pt.pressure, hydrostat_end(0.99e6, -3e-3)), 0.01);
  EXPECT_LT(pt.hist(2), 1e-3f);  // no deviator beyond rounding
  EXPECT_LT(pt.hist(1), 1e-9f);
  for (int k = 0; k < 6; ++k) EXPECT_LT(std::fabs(pt.stress[k]), 1e-3f) << k;
}

// The SPH force of a 9 x 9 x 9 lattice (spacing dx, h = 2·dx) compressed
// uniformly through one granular cap step: the top-face particle is pushed
// out by about p·dx². The velocity step adds the pressure term to the
// stress term, so a pressure kept in the stress array as well would count
// twice (2.04·p·dx²), and the elastic energy formed from the stress array
// would count it as a deviator.
TEST(SphGranularCapPoint, SurfaceForceOfACompressedLatticeCountsThePressureOnce) {
  Material m;
  Point pt;
  step(m, pt, {}, -1e-3f);
  const float p = pt.pressure;  // K·1e-3
  ASSERT_GT(p, 0.0f);

  const int N = 9;
  const float dx = 0.01f, rho = 2000.0f, h = 2.0f * dx;
  const uint64_t n = uint64_t(N) * N * N;
  const int width = 64;
  std::vector<float4> x(n), v(n);
  for (uint64_t k = 0; k < n; ++k) {
    x[k] = float4{dx * float(k % N), dx * float(k / N % N), dx * float(k / (N * N)), 0.001f};
    v[k] = float4{0.0f, 0.0f, 0.0f, rho * dx * dx * dx};
  }
  std::vector<int32_t> list(uint64_t(width) * n, -1);
  for (uint64_t i = 0; i < n; ++i) {
    int slot = 0;
    for (uint64_t j = 0; j < n; ++j) {
      const float a = x[j].x - x[i].x, b = x[j].y - x[i].y, c = x[j].z - x[i].z;
      if (j != i && std::sqrt(a * a + b * b + c * c) < h)
        list[uint64_t(slot++) * n + i] = int32_t(j);
    }
  }
  ParticlesParams P{};
  P.numSph = n;
  P.numSphParts = 1;
  P.sph[0].shear = float(kG);
  P.sph[0].tableDensity = rho;
  P.sph[0].density = rho;
  P.sph[0].h = h;
  P.sph[0].speed = 1000.0f;
  std::vector<float> pressure(n, p), density(n, rho), history(17 * n, 0.0f), stress(6 * n, 0.0f);
  for (uint64_t k = 0; k < n; ++k)
    for (int c = 0; c < 6; ++c) stress[c * n + k] = pt.stress[c];
  std::vector<float4> accumulator(n, float4{0, 0, 0, 0}), output(n);
  const particles::SphArrays H{pressure.data(), density.data(),     pressure.data(),
                               history.data(),  accumulator.data(), output.data()};
  const uint64_t top = uint64_t(N / 2) * (1 + N) + uint64_t(N - 1) * N * N;
  float pair[3] = {0.0f, 0.0f, 0.0f}, damping = 0.0f, weight = 0.0f;
  particles::sph_forces(P, top, n, width, list.data(), x.data(), v.data(), H, stress.data(),
                        1e-6f, pair, damping, weight);
  const double force = -pair[2], area = double(dx) * dx;
  EXPECT_NEAR(force / (p * area), 1.0, 0.05);
  // No deviator, so no elastic energy (from a total stress in the stress
  // array it would be V0·4.5·p²/(6G)).
  const float volume = v[top].w / rho;
  EXPECT_NEAR(particles::sph_elastic_energy(stress.data(), n, top, volume, float(kG)), 0.0f,
              1e-6 * volume * p * p / kG);
}

// ---- Through the run function ----------------------------------------------------------

class SphGranularCapRun : public gpu_test::GpuLayerTest {
 protected:
  static Range range(uint64_t numSph, uint64_t first, uint64_t count) {
    Range r(numSph, first, count);
    Material m;
    r.params = m.row;
    r.curves = m.curves;
    return r;
  }
};

// Particle 1 of three in a range of two (particle 2 inactive), compressed
// slowly: p = X(κ) (1 %); the particles outside the range and the inactive
// one keep their values.
TEST_F(SphGranularCapRun, HydrostatOfARange) {
  Range r = range(3, 1, 2);
  for (uint64_t k = 0; k < 3; ++k) {
    r.pressure[k] = 0.99e6f;
    r.delta[k] = -1e-6f;
  }
  for (uint64_t k : {0u, 2u}) r.set_stress(k, {1e3, -1e3, 0.0, 2e3, 0.0, 0.0});
  r.state[2] = 1;
  r.run(runParticlesMatGranularCap, 1e-6f, 3000);
  EXPECT_LT(rel(r.pressure[1], capX(r.hist(6, 1))), 0.01);
  EXPECT_LT(rel(r.pressure[1], hydrostat_end(0.99e6, -3e-3)), 0.01);
  EXPECT_LT(rel(r.hist(10, 1), -3e-3), 1e-4);
  for (int m = 0; m < 6; ++m) EXPECT_LT(std::fabs(r.s(m, 1)), 1e-3f) << m;
  for (uint64_t k : {0u, 2u}) {
    EXPECT_EQ(r.pressure[k], 0.99e6f) << k;
    EXPECT_EQ(r.hist(6, k), 0.0f) << k;
    EXPECT_EQ(r.s(0, k), 1e3f) << k;
    EXPECT_EQ(r.s(3, k), 2e3f) << k;
  }
}

// A rigid spin of 0.1 rad in 2000 steps turns an elastic particle's
// deviator with the body, keeps its invariants and leaves the pressure.
TEST_F(SphGranularCapRun, RigidSpinKeepsTheInvariants) {
  Range r = range(1, 0, 1);
  r.curves = Curves{};
  r.params[6] = r.curves.param({{0.0, 1e8}, {1.0, 1e8}});  // S = 1e8, Y = 4e6 at p = 2e6
  const double norm = std::sqrt(0.09 + 0.25 + 0.64);
  r.pressure[0] = 2e6f;
  expect_range_spin(r, runParticlesMatGranularCap, {0.3 / norm, 0.5 / norm, 0.8 / norm}, 1e-5);
  EXPECT_LT(rel(r.pressure[0], 2e6), 1e-5);
}

// Materials the returns cannot run with: nothing is launched, the stress
// is kept and the stop is pending with the parameter named. Constant
// elastic values are checked only where no curve replaces them.
// Through the strain kernel: the velocity field v = r·(y, x, 0) (a shear
// without spin) and v = r·(x, -y, 0) (the same stretching seen from axes
// turned 45°) give one σ_eq = 2√3·G·r·dt and one stress turned by 45°.
TEST_F(SphGranularCapRun, AShearAndTheSameShearTurned45GiveOneStress) {
  const double rate = 10.0;
  const float dt = 1e-6f;
  Range shear = range(1, 0, 1), turned = range(1, 0, 1);
  for (Range* r : {&shear, &turned}) r->pressure[0] = 2e5f;
  // Halves a1 = G_yx/2, a4 = G_xy/2; a0 = G_xx/2, a5 = G_yy/2.
  shear.set_gradient(0, particles::SphGradHalves{{0.0f, float(rate / 2), 0.0f, 0.0f,
                                                  float(rate / 2), 0.0f, 0.0f, 0.0f, 0.0f}});
  turned.set_gradient(0, particles::SphGradHalves{{float(rate / 2), 0.0f, 0.0f, 0.0f, 0.0f,
                                                   float(-rate / 2), 0.0f, 0.0f, 0.0f}});
  shear.run(runParticlesMatGranularCap, dt);
  turned.run(runParticlesMatGranularCap, dt);
  const double seq = 2.0 * std::sqrt(3.0) * kG * rate * dt;
  EXPECT_LT(rel(shear.hist(2, 0), seq), 1e-5);
  EXPECT_LT(rel(turned.hist(2, 0), seq), 1e-5);
  const Voigt back = rotated(rotation({0.0, 0.0, 1.0}, -M_PI / 4.0), shear.stress_of(0));
  const Voigt want = turned.stress_of(0);
  for (int m = 0; m < 6; ++m) EXPECT_NEAR(back[m], want[m], 1e-5 * seq + 1e-6 * 2e5) << m;
  EXPECT_EQ(shear.hist(1, 0), 0.0f);
}

// A rigid spin of 0.1 rad in 2000 steps about each coordinate axis turns a
// stressed elastic particle's stress with the body and keeps its
// invariants and pressure.
TEST_F(SphGranularCapRun, RigidSpinAboutEachAxis) {
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    Range r = range(1, 0, 1);
    r.curves = Curves{};
    r.params[6] = r.curves.param({{0.0, 1e8}, {1.0, 1e8}});  // S = 1e8, Y = 4e6 at p = 2e6
    r.params[7] = r.curves.param({{0.0, 2e5}, {1.0, 2e5}});  // cohesion
    r.params[14] = 0.5;                                     // smoothing weight (h12 = 0)
    std::array<double, 3> n{0.0, 0.0, 0.0};
    n[axis] = 1.0;
    r.pressure[0] = 2e6f;
    // The half-step rotations are first order in the angle: over 4000 of
    // them J2 drifts by about 1e-5 of itself, float rounding included.
    expect_range_spin(r, runParticlesMatGranularCap, n, 3e-5);
    EXPECT_LT(rel(r.pressure[0], 2e6), 1e-5);
  }
}

TEST_F(SphGranularCapRun, RefusedMaterialsLaunchNothingAndTheStopIsPending) {
  struct Case {
    const char* what;
    std::function<void(Range&)> edit;
    const char* message;  // empty: the material runs
  };
  const Case cases[] = {
      {"no cap curve", [](Range& r) { r.params[6] = 0.0; }, "cap pressure curve (parameter 7)"},
      {"E = 0", [](Range& r) { r.params[1] = 0.0; }, "Young's modulus (parameter 2)"},
      {"E < 0", [](Range& r) { r.params[1] = -1e9; }, "Young's modulus (parameter 2)"},
      {"nu = 0.5", [](Range& r) { r.params[2] = 0.5; }, "Poisson's ratio (parameter 3)"},
      {"nu = -1", [](Range& r) { r.params[2] = -1.0; }, "Poisson's ratio (parameter 3)"},
      {"E = 0 replaced by its curve",
       [](Range& r) {
         r.params[1] = 0.0;
         r.params[30] = r.curves.param({{0.0, 1e9}, {1.0, 1e9}});
       },
       ""},
      {"nu = 0.5 replaced by its curve",
       [](Range& r) {
         r.params[2] = 0.5;
         r.params[31] = r.curves.param({{0.0, 0.25}, {1.0, 0.25}});
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Range r = range(2, 0, 2);
    c.edit(r);
    r.set_stress(0, {1.0, 2.0, 3.0, 4.0, 5.0, 6.0});
    const uint64_t before = hostdev::last_launch().count;
    testing::internal::CaptureStdout();
    r.run(runParticlesMatGranularCap, 1e-6f);
    testing::internal::GetCapturedStdout();
    const bool refused = c.message[0] != '\0';
    EXPECT_EQ(hostdev::last_launch().count == before, refused);
    EXPECT_EQ(getPendingTermination(), refused);
    if (refused) {
      EXPECT_NE(log().find(c.message), std::string::npos) << log();
      EXPECT_EQ(r.s(0, 0), 1.0f);
    } else {
      EXPECT_NE(r.s(0, 0), 1.0f);
    }
    setPendingTermination(false);
  }
}

TEST_F(SphGranularCapRun, ModelLaunchFaultEndsTheRunNamingItsFile) {
  // The strain call launches first; the model kernel is refused.
  expect_launch_fault_ends_run(
      [&](int after) {
        Range r = range(1, 0, 1);
        hostdev::fail_next_launch(cudaErrorInvalidConfiguration, after);
        r.run(runParticlesMatGranularCap, 1e-6f);
      },
      1, "particles::granular_cap::kernel", "cuda_src/kernel_particles_mat_granular_cap");
}

}  // namespace

#endif
