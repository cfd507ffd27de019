// MAT_HJC_CONCRETE at one point against closed forms: the three stages of
// the pressure law (elastic at pc/uc, crushing on the crush pressure with
// unloading on the interpolated modulus, the dense polynomial and its
// tangent), a user curve for the crush pressure and the dense stage, the
// tension limit with its volumetric damage, the normalised strength in
// compression and tension with and without rate enhancement, the strength
// cap, erosion of a failed point, the two guarded divisions, and objectivity
// under a rigid rotation.
#include "materials/models/mat_jhc_concrete.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "materials/material_test_support.h"
#include "materials/models/curve_lookup.h"
#include "numerics.h"

namespace {

constexpr double kDt = 1.0;  // quasi-static: no rate enhancement
constexpr double kShear = 14.86e9;

struct Card {
  double a = 0.79, b = 1.6, n = 0.61, c = 0.0, fc = 48e6, t = 4e6, eps0 = 1.0, efmin = 0.01;
  double sfmax = 7.0, pc = 16e6, uc = 0.001, pl = 800e6, ul = 0.1, d1 = 0.04, d2 = 1.0;
  double k1 = 85e9, k2 = -171e9, k3 = 208e9, erode = 0.0, curve = 0.0, lock = 0.0;
};

Record hjc_record(const Card& k) {
  using namespace hjc_slot;
  Record r{};
  r[mat_slot::kDensity] = 2440.0;
  r[mat_slot::kShearModulus] = kShear;
  r[kA] = k.a, r[kB] = k.b, r[kN] = k.n, r[kC] = k.c, r[kFc] = k.fc, r[kT] = k.t;
  r[kEps0] = k.eps0, r[kEfmin] = k.efmin, r[kSfmax] = k.sfmax;
  r[kPc] = k.pc, r[kUc] = k.uc, r[kPl] = k.pl, r[kUl] = k.ul, r[kD1] = k.d1, r[kD2] = k.d2;
  r[kK1] = k.k1, r[kK2] = k.k2, r[kK3] = k.k3, r[kErode] = k.erode, r[kCurve] = k.curve;
  r[kCurveLock] = k.lock;
  r[kCompactionSlope] = (k.pl - k.pc) / (k.ul - k.uc);
  return r;
}

// One tabulated curve of pressure against mu: (0, 0), (0.01, 20), (0.05,
// 100), (0.1, 800), (0.2, 3000) MPa.
struct Curve {
  std::vector<int32_t> idat = std::vector<int32_t>(10, 0);
  std::vector<double> val{0.0, 0.0, 0.01, 20e6, 0.05, 100e6, 0.1, 800e6, 0.2, 3000e6};
  Curve() { idat[1] = 1, idat[2] = 5, idat[3] = 1; }
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
};

struct Point {
  PointState p{hjc_hist::kCount};
  double bulk = 0.0;
  int32_t fail = 0;
};

void update(const Record& r, Point& q, const double* deps, double dt = kDt,
            const TabulatedCurves& curves = TabulatedCurves{nullptr, nullptr}) {
  for (int i = 0; i < 6; ++i) q.p.strain[i] += deps[i];
  q.bulk = 0.0;
  mat_jhc_concrete_point(q.p.strain, deps, q.p.stress, q.fail, q.p.hist.data(), r.data(), q.bulk,
                         dt, curves);
}

double pressure_of(const double* s) {
  return -(s[0] + s[1] + s[2]) / 3.0;
}
double effective_of(const double* s) {
  const double m = (s[0] + s[1] + s[2]) / 3.0;
  const double d[6] = {s[0] - m, s[1] - m, s[2] - m, s[3], s[4], s[5]};
  return eff_mises_(d);
}
// mu of a total strain as the update forms it.
double mu_of(const double* strain) {
  return 1.0 - static_cast<double>(expf(static_cast<float>(strain[0] + strain[1] + strain[2])));
}
// A hydrostatic increment of log volume strain dv.
void squeeze(double dv, double* d) {
  for (int i = 0; i < 3; ++i) d[i] = dv / 3.0, d[i + 3] = 0.0;
}

TEST(HjcConcrete, ElasticCrushingAndUnloading) {
  const Card k;
  const Record r = hjc_record(k);
  const double k_e = k.pc / k.uc;
  Point q;
  double d[6];
  squeeze(-1e-4, d);
  int elastic = 0, crushed = 0;
  for (int i = 0; i < 300; ++i) {
    const double mu_p = q.p.hist[hjc_hist::kVolumetricPlastic];
    update(r, q, d);
    const double mu = mu_of(q.p.strain), p = pressure_of(q.p.stress);
    EXPECT_NEAR(effective_of(q.p.stress), 0.0, 1e-6 * p);
    if (mu < k.uc) {
      EXPECT_NEAR(p, k_e * mu, k_e * 1e-7) << i;  // mu from a single-precision exponential
      ++elastic;
    } else if (mu_p > 0.0) {
      const double ratio = mu_p / k.ul;
      const double crush = (1.0 - ratio) * k.pc + ratio * k.pl;
      EXPECT_NEAR(p, crush, 1e-12 * crush) << i;
      ++crushed;
    }
  }
  EXPECT_GT(elastic, 5);
  EXPECT_GT(crushed, 100);
  // Unloading from the crushed state on K_u = K_e (1 - r) + r K1.
  const double mu_p = q.p.hist[hjc_hist::kVolumetricPlastic];
  const double ratio = mu_p / k.ul;
  const double k_u = k_e * (1.0 - ratio) + ratio * k.k1;
  squeeze(2e-4, d);
  update(r, q, d);
  EXPECT_EQ(q.p.hist[hjc_hist::kVolumetricPlastic], mu_p);
  EXPECT_NEAR(pressure_of(q.p.stress), k_u * (mu_of(q.p.strain) - mu_p), 1e-9 * k.pc);
  EXPECT_EQ(q.bulk, k_u);
}

TEST(HjcConcrete, DensePolynomialAndTangent) {
  const Card k;
  const Record r = hjc_record(k);
  Point q;
  q.p.hist[hjc_hist::kVolumetricPlastic] = k.ul;  // fully dense
  double d[6];
  squeeze(-0.15, d);
  update(r, q, d);
  const double m = mu_of(q.p.strain) - k.ul;
  EXPECT_NEAR(pressure_of(q.p.stress), k.k1 * m + k.k2 * m * m + k.k3 * m * m * m, 1e-6);
  EXPECT_EQ(q.bulk, k.k1 + 2.0 * k.k2 * m + 3.0 * k.k3 * m * m);
}

// A curve "lcid": crush pressure max(curve, pc); fully dense below slot 27
// the polynomial (K1 = pl / (x_l - ul)), above it the curve with a forward
// difference over 0.001 as its tangent.
TEST(HjcConcrete, CurveReplacesCrushAndDensePressure) {
  Card k;
  k.ul = 0.08, k.curve = 1.0, k.lock = 0.1, k.k1 = 800e6 / 0.02, k.k2 = 0.0, k.k3 = 0.0;
  const Record r = hjc_record(k);
  const Curve curve;
  struct Case {
    double mu, mu_p, p, bulk;
  };
  const Case cases[] = {
      {0.002, 0.0, k.pc, k.pc / k.uc},                        // curve below pc
      {0.03, 0.0, 60e6, k.pc / k.uc},                         // on the curve
      {0.09, k.ul, k.k1 * 0.01, k.k1},                        // dense, below x_l
      {0.15, k.ul, 1900e6, (1900e6 + 22e6 - 1900e6) / 0.001}, // dense on the curve
  };
  for (const Case& c : cases) {
    Point q;
    q.p.hist[hjc_hist::kVolumetricPlastic] = c.mu_p;
    double d[6];
    squeeze(std::log(1.0 - c.mu), d);
    update(r, q, d, kDt, curve.hook());
    EXPECT_NEAR(pressure_of(q.p.stress), c.p, 2e-4 * c.p) << c.mu;
    EXPECT_NEAR(q.bulk, c.bulk, 1e-3 * c.bulk) << c.mu;
  }
}

// Tension beyond -T (1 - D) is held there; the tensile volumetric plastic
// strain damages the point, or with "erode" 2 its tensile entry.
TEST(HjcConcrete, TensionLimitAndVolumetricDamage) {
  for (const double erode : {0.0, 2.0}) {
    Card k;
    k.erode = erode;
    const Record r = hjc_record(k);
    Point q;
    q.p.hist[hjc_hist::kDamage] = 0.3;
    double d[6];
    squeeze(1e-3, d);
    update(r, q, d);
    EXPECT_NEAR(pressure_of(q.p.stress), -k.t * 0.7, 1e-9 * k.t) << erode;
    const double grown = erode == 0.0 ? q.p.hist[hjc_hist::kDamage] - 0.3
                                      : q.p.hist[hjc_hist::kTensileDamage];
    EXPECT_GT(grown, 0.0) << erode;
    if (erode != 0.0) EXPECT_EQ(q.p.hist[hjc_hist::kDamage], 0.3);
  }
}

// After a plastic step the equivalent stress lies on the strength of the
// point's pressure and stored damage: ((1 - D) A + B P*^n) R fc above zero
// pressure, (1 - D) A R (p/T + 1) fc below; R = 1 at or below eps0 and
// 1 + C ln(rate / eps0) above.
TEST(HjcConcrete, StrengthOfThePressure) {
  struct Case {
    double dv, dt, c;
  };
  const Case cases[] = {
      {-5e-4, kDt, 0.0},    // P* > 0
      {1e-4, kDt, 0.0},     // -T < p < 0
      {-5e-4, 1e-2, 0.007}, // rate 0.2: at or below eps0, R = 1
      {-5e-4, 1e-5, 0.007}, // rate above eps0
  };
  for (const Case& c : cases) {
    Card k;
    k.c = c.c;
    const Record r = hjc_record(k);
    Point q;
    const double d[6] = {c.dv / 3.0 + 3e-3, c.dv / 3.0 - 3e-3, c.dv / 3.0, 1e-3, 0, 0};
    update(r, q, d, c.dt);
    const double p = pressure_of(q.p.stress), damage = q.p.hist[hjc_hist::kDamage];
    ASSERT_GT(q.p.hist[hjc_hist::kPlasticStrain], 0.0);
    ASSERT_LT(damage, 1.0);
    double rate_factor = 1.0;
    const double e[6] = {d[0] - c.dv / 3.0, d[1] - c.dv / 3.0, d[2] - c.dv / 3.0,
                         0.5 * d[3], 0.0, 0.0};
    const double de = std::sqrt(2.0 / 3.0 * (e[0] * e[0] + e[1] * e[1] + e[2] * e[2] +
                                             2.0 * e[3] * e[3]));
    if (de / c.dt > k.eps0) rate_factor = 1.0 + k.c * std::log(de / c.dt / k.eps0);
    const double ps = p / k.fc;
    const double expected = ps > 0.0
                                ? ((1.0 - damage) * k.a + k.b * std::pow(ps, k.n)) * rate_factor * k.fc
                                : (1.0 - damage) * k.a * rate_factor * (p / k.t + 1.0) * k.fc;
    EXPECT_NEAR(effective_of(q.p.stress), expected, 1e-6 * expected) << c.dv << " " << c.dt;
    if (c.dt == 1e-2) EXPECT_EQ(rate_factor, 1.0);
    if (c.dt == 1e-5) EXPECT_GT(rate_factor, 1.01);
  }
}

// sfmax caps the equivalent stress; the plastic strain of the cut damages
// the point by (sigma_e - sfmax fc) / (3 G eps_f).
TEST(HjcConcrete, StrengthCapAndItsDamage) {
  Card k;
  k.sfmax = 0.5;
  const Record r = hjc_record(k);
  Point q;
  const double d[6] = {-3e-4 + 1e-3, -3e-4 - 1e-3, -3e-4, 0, 0, 0};  // mu below uc
  // Trial: sigma_e = 3 G * de_eq with de_eq = sqrt(2/3 e:e).
  const double de = std::sqrt(2.0 / 3.0 * 2.0) * 1e-3;
  const double trial = 3.0 * kShear * de;
  update(r, q, d);
  const double p = pressure_of(q.p.stress);
  const double eps_f = std::fmax(k.d1 * std::pow(p / k.fc + k.t / k.fc, k.d2), k.efmin);
  EXPECT_NEAR(effective_of(q.p.stress), k.sfmax * k.fc, 1e-9 * k.fc);
  EXPECT_NEAR(q.p.hist[hjc_hist::kDamage], (trial - k.sfmax * k.fc) / (3.0 * kShear * eps_f),
              1e-9);
  EXPECT_NEAR(q.p.hist[hjc_hist::kPlasticStrain], (trial - k.sfmax * k.fc) / (3.0 * kShear),
              1e-12);
}

// "erode" 1: a failed point carries no stress in every cycle and adds 1 to
// the element's state word each time.
TEST(HjcConcrete, FailedPointErodes) {
  for (const double erode : {0.0, 1.0}) {
    Card k;
    k.erode = erode;
    const Record r = hjc_record(k);
    Point q;
    q.p.hist[hjc_hist::kDamage] = 1.0;
    const double d[6] = {-1e-4, 0, 0, 1e-4, 0, 0};
    for (int cycle = 1; cycle <= 2; ++cycle) {
      update(r, q, d);
      if (erode == 1.0) {
        for (int i = 0; i < 6; ++i) EXPECT_EQ(q.p.stress[i], 0.0);
        EXPECT_EQ(q.fail, cycle);
      } else {
        EXPECT_EQ(q.fail, 0);
        EXPECT_NE(q.p.stress[0], 0.0);
      }
    }
  }
}

// The crush root: on the crush line the residual of (mu - mu_p)(Ke + (K1 -
// Ke) mu_p / ul) = p_c vanishes; with a negative discriminant (reached only
// through rounding near a double root) the square root counts as 0 and the
// result stays real. A fracture strain so small that 3 G eps_f <= R fc A
// fails the point at once instead of damaging it without bound or healing it.
TEST(HjcConcrete, GuardedRootAndDenominator) {
  {
    const double mu = 0.004, p_c = 20e6, k_e = 16e9, k1 = 85e9, ul = 0.1;
    const double mu_p = hjc_detail::crushed_compaction(mu, p_c, k_e, k1, ul);
    EXPECT_NEAR((mu - mu_p) * (k_e + (k1 - k_e) * mu_p / ul), p_c, 1e-6 * p_c);
    // b^2/4 - c < 0: b = 0.2219, c = 0.1426.
    const double b = ((0.001 + ul) * k_e - 0.001 * k1) / ((k1 - k_e) * ul);
    const double odd = hjc_detail::crushed_compaction(0.001, 1e9, k_e, k1, ul);
    EXPECT_TRUE(std::isfinite(odd));
    EXPECT_DOUBLE_EQ(odd, -0.5 * b * ul);
  }
  {
    Card k;
    k.d1 = 1e-6, k.efmin = 1e-6;  // 3 G eps_f = 44.6 kPa < fc A
    const Record r = hjc_record(k);
    Point q;
    const double d[6] = {-1e-4 + 2e-3, -1e-4 - 2e-3, -1e-4, 0, 0, 0};
    update(r, q, d);
    EXPECT_EQ(q.p.hist[hjc_hist::kDamage], 1.0);
    const double p = pressure_of(q.p.stress);
    EXPECT_NEAR(effective_of(q.p.stress), k.b * std::pow(p / k.fc, k.n) * k.fc, 1e-6 * k.fc);
  }
}

TEST(HjcConcrete, RigidRotationLeavesTheStateUnchanged) {
  const Record r = hjc_record(Card{});
  Driven d(PointState(hjc_hist::kCount));
  double bulk = 0.0;
  int32_t fail = 0;
  auto step = [&](PointState& p, const double* deps) {
    mat_jhc_concrete_point(p.strain, deps, p.stress, fail, p.hist.data(), r.data(), bulk, kDt,
                           TabulatedCurves{nullptr, nullptr});
  };
  const double stretch[9] = {0.995, 0.0005, 0.0, 0.0005, 0.999, 0.0, 0.0, 0.0, 0.999};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, step);
  }
  ASSERT_GT(d.point.hist[hjc_hist::kPlasticStrain], 1e-4);
  ASSERT_GT(d.point.hist[hjc_hist::kVolumetricPlastic], 0.0);
  const PointState held = d.point;
  rotate_rigidly(d, stretch, step);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::fmax(scale, std::fabs(held.stress[i]));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < hjc_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * std::fabs(held.hist[i])) << i;
}

}  // namespace
