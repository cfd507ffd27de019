// Granular cap at one point against closed forms: the shear strength below
// the cap start and in tension, sig_cap, the cap correction onto the
// ellipse, tension without a tension curve, xi = 0, moduli as curves of the
// plastic volumetric strain, the shear damage, the start-up and objectivity.
#include "materials/models/mat_granular_cap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "materials/material_test_support.h"
#include "materials/models/curve_lookup.h"
#include "numerics.h"

namespace {

using namespace granular_cap_slot;
using Pairs = std::vector<std::pair<double, double>>;

struct TestCurves {
  std::vector<int32_t> idat;
  std::vector<double> val;
  explicit TestCurves(const std::vector<Pairs>& curves) {
    for (const auto& pairs : curves) {
      std::vector<int32_t> words(10, 0);
      words[1] = static_cast<int32_t>(val.size() / 2 + 1);
      for (const auto& [x, y] : pairs) val.push_back(x), val.push_back(y);
      words[2] = static_cast<int32_t>(val.size() / 2);
      words[3] = 1;
      idat.insert(idat.end(), words.begin(), words.end());
    }
  }
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
};

double interpolate(const Pairs& c, double x) {
  for (size_t k = 1; k < c.size(); ++k)
    if (x <= c[k].first || k + 1 == c.size()) {
      const double g = (x - c[k - 1].first) / (c[k].first - c[k - 1].first);
      return (1 - g) * c[k - 1].second + g * c[k].second;
    }
  return c.back().second;
}

constexpr double kE = 1e8, kNu = 0.3;
const Pairs kF1 = {{0.0, 1e5}, {0.1, 1e6}, {1.0, 1e7}};
const Pairs kT = {{0.0, 2e4}, {1.0, 4e4}};
const Pairs kYoung = {{0.0, 1e8}, {0.1, 3e8}, {1.0, 3e8}};
const Pairs kPoisson = {{0.0, 0.3}, {1.0, 0.2}};

struct Cap {
  Record r{};
  TestCurves curves{{kF1, kT, kYoung, kPoisson}};
  PointState p{granular_cap_hist::kCount};
  explicit Cap(bool tension = false, double xi = 0.5, double eta = 1.0, double sig_cap = 1e20) {
    r[0] = 1800.0;
    r[kYoungsModulus] = kE, r[kPoissonsRatio] = kNu;
    r[kStrengthCurve] = 1;
    r[kTensionCurve] = tension ? 2 : 0;
    r[kXi] = xi, r[kEta] = eta, r[kSigmaCap] = sig_cap;
    double shear = 0, bulk = 0;
    init_mat_granular_cap_point(p.hist.data(), kE, kNu, shear, bulk);
  }
  double k() const { return kE / (3 * (1 - 2 * kNu)); }
  double g() const { return kE / (2 * (1 + kNu)); }
  void step(const double* deps) {
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    mat_granular_cap_point(p.strain, deps, p.stress, p.hist.data(), r.data(), curves.hook());
  }
  void volumetric(double dv) {
    const double deps[6] = {dv / 3, dv / 3, dv / 3, 0, 0, 0};
    step(deps);
  }
  double pressure() const { return -(p.stress[0] + p.stress[1] + p.stress[2]) / 3.0; }
  double effective() const { return eff_mises_(deviator().data()); }
  std::vector<double> deviator() const {
    const double m = pressure();
    return {p.stress[0] + m, p.stress[1] + m, p.stress[2] + m,
            p.stress[3],     p.stress[4],     p.stress[5]};
  }
  double damage() const { return p.hist[granular_cap_hist::kDamage]; }
};

TEST(GranularCapStartup, ModuliAndRelativeDensity) {
  std::vector<double> hist(granular_cap_hist::kCount, 0.0);
  double shear = 0, bulk = 0;
  init_mat_granular_cap_point(hist.data(), 3e8, 0.25, shear, bulk);
  EXPECT_EQ(hist[granular_cap_hist::kRelativeDensity], 1.0);
  EXPECT_EQ(shear, 1.5e8);
  EXPECT_DOUBLE_EQ(bulk, 3e8 / 1.5);
}

// Shear at a held pressure: S p / (xi f1) + T for 0 <= p < xi f1,
// T max(1 - |p| / |T|, 0) below; sig_cap caps S only.
TEST(GranularCapShear, StrengthBelowTheCapStart) {
  struct Case {
    bool tension;
    double sig_cap, p, expected;
  } cases[] = {
      {false, 1e20, 3e4, 1e5 * 3e4 / 5e4},       {true, 1e20, 3e4, 1e5 * 3e4 / 5e4 + 2e4},
      {true, 1e20, -5e3, 2e4 * (1 - 5e3 / 2e4)}, {true, 1e20, -3e4, 0.0},
      {false, 6e4, 3e4, 6e4 * 3e4 / 5e4},        {true, 6e4, 0.0, 2e4},
  };
  for (const Case& c : cases) {
    Cap cap(c.tension, 0.5, 1.0, c.sig_cap);
    for (int i = 0; i < 3; ++i) cap.p.stress[i] = -c.p;
    const double deps[6] = {0, 0, 0, 0, 0, 0.05};
    const double se_trial = std::sqrt(3.0) * cap.g() * 0.05;
    cap.step(deps);
    EXPECT_NEAR(cap.effective(), c.expected, 1e-9 * 1e5) << c.p << " " << c.sig_cap;
    EXPECT_NEAR(cap.pressure(), std::max(c.p, c.tension ? -2e4 : 0.0), 1e-6);
    EXPECT_NEAR(cap.p.hist[granular_cap_hist::kStrength], c.expected, 1e-9 * 1e5);
    EXPECT_NEAR(cap.p.hist[granular_cap_hist::kPlasticStrain],
                (1 - c.expected / se_trial) * se_trial / (3 * cap.g()), 1e-12);
    EXPECT_EQ(cap.p.hist[granular_cap_hist::kVolumetricPlastic], 0.0);
  }
}

// A trial point outside the ellipse is carried onto it within 0.001 in at
// most ten steps; eps_vp advances, and with it every curve's abscissa.
TEST(GranularCapCap, CorrectionOntoTheEllipse) {
  struct Case {
    double dv, shear;
  } cases[] = {{-2e-3, 0.0}, {-3e-3, 2e-3}, {-5e-3, 5e-3}, {-1.5e-3, 1e-3}};
  for (const Case& c : cases) {
    Cap cap(true);
    const double deps[6] = {c.dv / 3, c.dv / 3, c.dv / 3, 0, 0, c.shear};
    cap.step(deps);
    const double f1 = 1e5, t = 2e4, pa = 0.5 * f1, a = 0.5 * f1, b = f1 + t;
    const double gv = std::hypot(cap.effective() / b, (cap.pressure() - pa) / a);
    EXPECT_LE(gv, 1.001) << c.dv << " " << c.shear;
    EXPECT_GE(gv, 0.999) << c.dv << " " << c.shear;
    const double evp = cap.p.hist[granular_cap_hist::kVolumetricPlastic];
    EXPECT_GT(evp, 0.0);
    EXPECT_EQ(cap.p.hist[granular_cap_hist::kStrength], b);
    // The next (elastic) step reads E, nu, f1 and T at the new eps_vp.
    Cap later = cap;
    later.r[kYoungsCurve] = 3, later.r[kPoissonsCurve] = 4;
    const double e = interpolate(kYoung, evp), nu = interpolate(kPoisson, evp);
    const double k = e / (3 * (1 - 2 * nu));
    const double p0 = later.pressure();
    later.volumetric(1e-6);
    EXPECT_NEAR(later.pressure(), p0 - k * 1e-6, 1e-9 * p0);
    EXPECT_NEAR(later.p.hist[granular_cap_hist::kVolumetricPlastic], evp, 1e-18);
  }
  // Hydrostatic: p = f1(eps_vp) on the cap tip as the steps get small.
  Cap cap;
  for (int k = 0; k < 2000; ++k) cap.volumetric(-1e-5);
  const double evp = cap.p.hist[granular_cap_hist::kVolumetricPlastic];
  EXPECT_NEAR(cap.pressure(), interpolate(kF1, evp), 1e-3 * cap.pressure());
  EXPECT_NEAR(evp + cap.pressure() / cap.k(), 2e-2, 1e-12);
  EXPECT_NEAR(cap.p.hist[granular_cap_hist::kRelativeDensity],
              std::exp(-2e-2) - cap.pressure() / cap.k(), 1e-6);
}

// Without a tension curve the material takes no tension: p <= 0 becomes 0;
// eps_td <= 0 sets D = 1, otherwise D grows by (p_t - p) / (K eps_td).
TEST(GranularCapTension, NoTensionCurve) {
  for (double etd : {0.0, -1.0, 1e-3}) {
    Cap cap;
    cap.r[kTensileDamageStrain] = etd;
    cap.volumetric(1e-4);
    EXPECT_EQ(cap.pressure(), 0.0);
    const double expected = etd <= 0 ? 1.0 : std::min(1.0, cap.k() * 1e-4 / (cap.k() * etd));
    EXPECT_NEAR(cap.damage(), expected, 1e-12) << etd;
  }
  // With a tension curve the pressure stops at -T, the damage grows, and at
  // D = 1 T no longer counts.
  Cap cap(true);
  cap.r[kTensileDamageStrain] = 1e-3;
  cap.volumetric(2e-3);
  EXPECT_NEAR(cap.pressure(), -2e4, 1e-9);
  const double d = (cap.k() * 2e-3 - 2e4) / (cap.k() * 1e-3);
  EXPECT_NEAR(cap.damage(), std::min(d, 1.0), 1e-12);
  cap.volumetric(1e-2);
  EXPECT_EQ(cap.damage(), 1.0);
  cap.volumetric(1e-4);
  EXPECT_EQ(cap.pressure(), 0.0);
}

// xi = 0: no cap, the shear strength is T.
TEST(GranularCapShear, WithoutCapTheStrengthIsT) {
  for (bool tension : {false, true}) {
    Cap cap(tension, 0.0);
    const double deps[6] = {-1e-3, -1e-3, -1e-3, 0.0, 0.0, 0.05};
    cap.step(deps);
    EXPECT_NEAR(cap.effective(), tension ? 2e4 : 0.0, 1e-6) << tension;
    EXPECT_NEAR(cap.pressure(), cap.k() * 3e-3, 1e-6);  // no cap, however high
  }
}

// The shear damage: D += d_eps_p / B0, times (1 - p / f1)^B1 when given.
TEST(GranularCapShear, ShearDamage) {
  for (double b1 : {0.0, 1.5}) {
    Cap cap(false);
    cap.r[kB0] = 0.5, cap.r[kB1] = b1;
    for (int i = 0; i < 3; ++i) cap.p.stress[i] = -3e4;
    const double deps[6] = {0, 0, 0, 0, 0, 0.05};
    cap.step(deps);
    const double dep = cap.p.hist[granular_cap_hist::kPlasticStrain];
    ASSERT_GT(dep, 0.0);
    const double factor = b1 != 0.0 ? std::pow(1 - 3e4 / 1e5, b1) : 1.0;
    EXPECT_NEAR(cap.damage(), dep / 0.5 * factor, 1e-12) << b1;
  }
}

TEST(GranularCapObjectivity, RigidRotationPastYield) {
  Cap cap(true);
  const TabulatedCurves hook = cap.curves.hook();
  auto update = [&](PointState& p, const double* deps) {
    mat_granular_cap_point(p.strain, deps, p.stress, p.hist.data(), cap.r.data(), hook);
  };
  Driven d(cap.p);
  const double stretch[9] = {0.9992, 0.0004, 0.0, 0.0006, 0.9996, 0.0, 0.0, 0.0, 0.9998};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[granular_cap_hist::kPlasticStrain], 1e-6);
  Driven still = d;
  for (int k = 0; k < 200; ++k) drive(still, stretch, update);
  rotate_rigidly(d, stretch, update);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(still.point.stress[i]));
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(d.point.stress[i], still.point.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < granular_cap_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], still.point.hist[i],
                1e-10 * std::fabs(still.point.hist[i]) + 1e-15)
        << i;
}

}  // namespace
