// Granular soil at one point against closed forms: the loading curve,
// unloading and reloading with the bulk modulus, the yield stress of the
// pressure and the compaction, the tension cut-off with its damage and
// healing, the shear damage while unloaded, and objectivity past yield.
#include "materials/models/mat_soil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "materials/material_test_support.h"
#include "materials/models/curve_lookup.h"
#include "numerics.h"

namespace {

using Pairs = std::vector<std::pair<double, double>>;

// Tabulated curve records 1, 2, ... over their pairs.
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

const Pairs kLoading = {{0.0, 0.0}, {0.05, 2e6}, {0.1, 1e7}, {0.2, 5e7}};
const Pairs kYield = {{-1e6, 0.0}, {0.0, 1e5}, {1e7, 1e7}};
const Pairs kCompaction = {{0.0, 0.0}, {1.0, 1e6}};
const Pairs kCutoff = {{0.0, -1e4}, {1.0, -1e6}};

struct Soil {
  Record r = elastic_constants(1800.0, 3e9, 0.3);
  TestCurves curves{{kLoading, kYield, kCompaction, kCutoff}};
  PointState p{soil_hist::kCount};
  explicit Soil(bool compaction = true, bool cutoff = false, double b0 = 0.0, double b1 = 0.0) {
    using namespace soil_slot;
    r[kLoadingCurve] = 1, r[kYieldCurve] = 2;
    r[kCompactionCurve] = compaction ? 3 : 0;
    r[kCutoffCurve] = cutoff ? 4 : 0;
    r[kB0] = b0, r[kB1] = b1;
    init_mat_soil_point(p.hist.data());
  }
  void step(const double* deps) {
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    mat_soil_point(p.strain, deps, p.stress, p.hist.data(), r.data(), curves.hook());
  }
  void volumetric(double dv) {
    const double deps[6] = {dv / 3, dv / 3, dv / 3, 0, 0, 0};
    step(deps);
  }
  double pressure() const { return -(p.stress[0] + p.stress[1] + p.stress[2]) / 3.0; }
  double compaction() const { return -(p.strain[0] + p.strain[1] + p.strain[2]); }
  double damage() const { return p.hist[soil_hist::kDamage]; }
};

TEST(SoilPressure, LoadingUnloadingAndReloading) {
  Soil s;
  EXPECT_EQ(s.p.hist[soil_hist::kRelativeDensity], 1.0);
  for (int k = 0; k < 120; ++k) {
    s.volumetric(-1e-3);
    const double expected = interpolate(kLoading, s.compaction());
    EXPECT_NEAR(s.pressure(), expected, 1e-12 * expected + 1e-9) << k;
  }
  const double eps_m = s.compaction(), p_m = s.pressure();
  EXPECT_DOUBLE_EQ(s.p.hist[soil_hist::kLargestCompaction], eps_m);
  EXPECT_DOUBLE_EQ(s.p.hist[soil_hist::kLoadingPressure], p_m);
  const double k = bulk_of(s.r);
  // Unloading by 0.4 %, reloading to 0.1 % below eps_m: slope K.
  for (double dv : {4e-4, 4e-4, 4e-4, 4e-4, -4e-4, -4e-4, -4e-4}) {
    s.volumetric(dv);
    const double expected = p_m - k * (eps_m - s.compaction());
    EXPECT_NEAR(s.pressure(), expected, 1e-9 * p_m);
  }
  // Back past eps_m: on the loading curve again.
  s.volumetric(-4e-4);
  s.volumetric(-4e-4);
  EXPECT_NEAR(s.pressure(), interpolate(kLoading, s.compaction()), 1e-12 * p_m);
  EXPECT_NEAR(s.p.hist[soil_hist::kRelativeDensity], std::exp(s.compaction()), 1e-15);
}

// Shear at a held pressure yields at curve 2 (p) plus curve 3 (eps_m), and
// without the compaction curve at curve 2 alone.
TEST(SoilYield, PressureAndCompactionCurves) {
  for (bool compaction : {true, false}) {
    Soil s(compaction);
    for (int k = 0; k < 60; ++k) s.volumetric(-1e-3);
    const double p = s.pressure(), eps_m = s.compaction();
    const double sy = interpolate(kYield, p) + (compaction ? interpolate(kCompaction, eps_m) : 0);
    const double g = shear_of(s.r);
    const double deps[6] = {0, 0, 0, 0, 0, 1e-3};
    double ep = 0.0;
    for (int k = 0; k < 20; ++k) {
      const double se_trial = std::sqrt(3.0) * std::fabs(s.p.stress[5] + g * 1e-3);
      s.step(deps);
      const double se = std::sqrt(3.0) * std::fabs(s.p.stress[5]);
      if (se_trial > sy) ep += (1 - sy / se_trial) * se_trial / (2 * g);
    }
    EXPECT_NEAR(std::sqrt(3.0) * s.p.stress[5], sy, 1e-9 * sy) << compaction;
    EXPECT_NEAR(s.pressure(), p, 1e-9 * p);
    EXPECT_NEAR(s.p.hist[soil_hist::kPlasticStrain], ep, 1e-12) << compaction;
    EXPECT_EQ(s.damage(), 0.0);  // B0 = 0
  }
}

// Without a cut-off curve any tension sets p = 0 and D = 1; the compaction
// curve no longer adds; the next step on the loading curve heals.
TEST(SoilTension, CutOffAtZeroAndHealing) {
  Soil s;
  s.volumetric(-1e-2);
  s.volumetric(2e-2);  // far below the loading curve: tension
  EXPECT_EQ(s.pressure(), 0.0);
  EXPECT_EQ(s.damage(), 1.0);
  // With D = 1 only curve 2 at p = 0 bounds the deviator.
  const double deps[6] = {0, 0, 0, 0, 0, 5e-3};
  s.step(deps);
  EXPECT_NEAR(std::sqrt(3.0) * s.p.stress[5], interpolate(kYield, 0.0), 1e-6);
  EXPECT_EQ(s.pressure(), 0.0);
  // Back to and past eps_m: on the loading curve, healed.
  s.volumetric(-2.5e-2);
  EXPECT_EQ(s.damage(), 0.0);
  EXPECT_NEAR(s.pressure(), interpolate(kLoading, s.compaction()), 1e-6);
}

// With curve 4 a pressure above the cut-off stands, below it is 0 with D = 1.
TEST(SoilTension, CutOffCurve) {
  struct Case {
    double unload;
    bool cut;
  } cases[] = {{(4e5 + 19000.0) / 2.5e9, false}, {(4e5 + 21000.0) / 2.5e9, true}};
  for (const Case& c : cases) {
    Soil s(false, true);
    s.volumetric(-1e-2);
    s.volumetric(c.unload);
    const double eps_m = 1e-2;
    const double p_cut = interpolate(kCutoff, eps_m);
    const double p = interpolate(kLoading, eps_m) - bulk_of(s.r) * (eps_m - s.compaction());
    if (c.cut) {
      ASSERT_LT(p, p_cut);
      EXPECT_EQ(s.pressure(), 0.0);
      EXPECT_EQ(s.damage(), 1.0);
    } else {
      ASSERT_GT(p, p_cut);
      EXPECT_NEAR(s.pressure(), p, 1e-6);
      EXPECT_EQ(s.damage(), 0.0);
    }
  }
}

// Shear plasticity below eps_m: D grows by d_eps_p / B0, times
// (1 - p / p_m)^B1 when B1 is given; on the loading curve it is reset.
TEST(SoilDamage, ShearDamageWhileUnloaded) {
  for (double b1 : {0.0, 2.0}) {
    Soil s(false, false, 0.05, b1);
    for (int k = 0; k < 60; ++k) s.volumetric(-1e-3);
    s.volumetric(5e-4);
    const double p = s.pressure(), p_m = s.p.hist[soil_hist::kLoadingPressure];
    ASSERT_LT(p, p_m);
    const double ep0 = s.p.hist[soil_hist::kPlasticStrain];
    const double deps[6] = {0, 0, 0, 0, 0, 2e-2};
    s.step(deps);
    const double dep = s.p.hist[soil_hist::kPlasticStrain] - ep0;
    ASSERT_GT(dep, 0.0);
    const double factor = b1 != 0.0 ? std::pow(1 - p / p_m, b1) : 1.0;
    EXPECT_NEAR(s.damage(), dep / 0.05 * factor, 1e-12) << b1;
    s.volumetric(-1e-3);
    EXPECT_EQ(s.damage(), 0.0);
  }
}

TEST(SoilObjectivity, RigidRotationPastYield) {
  Soil s;
  Driven d(s.p);
  const TabulatedCurves hook = s.curves.hook();
  auto update = [&](PointState& p, const double* deps) {
    mat_soil_point(p.strain, deps, p.stress, p.hist.data(), s.r.data(), hook);
  };
  const double stretch[9] = {0.985, 0.004, 0.0, 0.006, 0.99, 0.0, 0.0, 0.0, 0.995};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[soil_hist::kPlasticStrain], 1e-4);
  Driven still = d;
  for (int k = 0; k < 200; ++k) drive(still, stretch, update);
  rotate_rigidly(d, stretch, update);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(still.point.stress[i]));
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(d.point.stress[i], still.point.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < soil_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], still.point.hist[i], 1e-10 * std::fabs(still.point.hist[i])) << i;
}

}  // namespace
