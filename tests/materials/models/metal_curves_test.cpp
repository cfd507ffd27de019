// Curves inside the METAL bodies: the table lookup of the bodies answers as
// the curve store's own lookups do, bit for bit, and the CPU hook evaluates
// a hardening function of the plastic strain and the temperature with each
// point's own state, on one thread and on four.
#include <omp.h>

#include <cstring>
#include <vector>

#include "curves/curve_test_support.h"
#include "materials/material_test_support.h"
#include "materials/models/mat_metal.h"
#include "materials/models/mat_metal_cpu.h"

namespace {

class MetalCurves : public CurveTest {
 protected:
  // Run this after the last add_curve or add_function and before table() or curve_u2i_, the order
  // both tests keep.
  static void build() {
    init_load_curve_();
    ig(kModelBuildPhase) = 0;
  }
  // The result holds raw pointers into the two curve arrays of the database, so it is taken after
  // build() and copies no curve data.
  static TabulatedCurves table() {
    return TabulatedCurves{db_view(slot::ip_lc_idat).data(), db_view(slot::ip_lc_val).data()};
  }
};

// Compares bit patterns, so 0.0 and -0.0 differ while a NaN equals an identical NaN, the reverse
// of ==.
bool same(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(MetalCurves, TableLookupAnswersAsTheStore) {
  add_curve(1, {{0, 300e6}, {0.02, 400e6}, {0.1, 450e6}, {1, 500e6}});
  // Ordinate 10 is met everywhere from x = 1 to 2, so both inverse lookups must settle on the same
  // point of the segment.
  add_curve(2, {{0, 0}, {1, 10}, {2, 10}, {3, 20}});  // a flat segment
  add_curve(4, {{-1, 3}, {0, 1}, {1, 1}, {2, 6}});    // falling, then rising
  build();
  const TabulatedCurves t = table();
  const double xs[] = {-1.0, 0.0, 1e-3, 0.02, 0.05, 0.1, 0.7, 1.0, 1.5, 2.0, 2.5, 3.0, 9.0};
  for (int32_t id : {1, 2, 4}) {
    const int32_t r = curve_u2i_(id, 0);
    for (const double x : xs) {
      double v = 0.0;
      load_curve_(r, x, v);
      EXPECT_TRUE(same(t.value(r, x), v)) << id << " at " << x;
    }
    for (const double f : {-5.0, 0.0, 1.0, 5.0, 10.0, 15.0, 20.0, 30.0, 3.5e8, 4.2e8, 6e8}) {
      // Both sides start from the same odd values, so an output that only one of them leaves
      // unwritten shows up as a mismatch.
      double x_store = -3.0, slope_store = -4.0, x_table = -3.0, slope_table = -4.0;
      load_curve_df_f_(r, f, slope_store, x_store, 0.001, kVarPlasticStrain);
      t.inverse(r, f, slope_table, x_table, 0.001);
      EXPECT_TRUE(same(x_table, x_store)) << id << " at " << f;
      EXPECT_TRUE(same(slope_table, slope_store)) << id << " at " << f;
      double x_only = -3.0;
      load_curve_x_f_(r, f, x_only);
      EXPECT_TRUE(same(x_table, x_only)) << id << " at " << f;
    }
  }
}

TEST_F(MetalCurves, FunctionHardeningReadsEachPointsState) {
  add_function({.id = 9, .expression = "2.0e8+1.0e9*epsp-1.0e5*T"});
  build();
  const int32_t r = curve_u2i_(9, 0);
  Record rec = elastic_constants(7850.0, 200e9, 0.3);
  rec[metal_slot::kCurve] = r;
  rec[metal_slot::kMeltTemperature] = rec[metal_slot::kDamageStart] = 1e20;
  rec[metal_slot::kPlasticStrainLimit] = 1e20;
  const CpuCurves curves;
  ASSERT_FALSE(curves.plain(r));
  const int n = 64;
  auto run = [&](int threads) {
    std::vector<PointState> points(n, PointState(metal_hist::kCount));
    for (int k = 0; k < n; ++k) {
      // Temperatures run from 0 to 630, so a point evaluated with its neighbour's temperature
      // would miss its yield stress by 1e6, far above the tolerance of 200 used below.
      points[k].hist[metal_hist::kTemperature] = 10.0 * k;
      init_mat_metal_point(rec.data(), points[k].stress, points[k].hist.data(), nullptr, 0, curves);
    }
#pragma omp parallel for num_threads(threads) schedule(static, 1)
    // Chunks of one deal the points out in turn, so with four threads neighbours of different
    // temperature run on different threads.
    for (int k = 0; k < n; ++k) {
      // With G = 200e9 / 2.6 = 76.9e9 a step adds about 7.7e6 of shear stress, so even point 0,
      // which yields near 2e8 / sqrt(3) = 1.15e8, is plastic well before 40 steps.
      const double d[6] = {0, 0, 0, 1e-4, 0, 0};
      for (int s = 0; s < 40; ++s) {
        for (int i = 0; i < 6; ++i) points[k].strain[i] += d[i];
        mat_metal_point(points[k].strain, d, points[k].stress, points[k].counter,
                        points[k].hist.data(), rec.data(), 1.0, nullptr, 0, 1e-6, curves,
                        NoDamage{});
      }
    }
    return points;
  };
  const std::vector<PointState> one = run(1), four = run(4);
  for (int k = 0; k < n; ++k) {
    EXPECT_EQ(one[k].hist[metal_hist::kIsoYield] > 0.0, true);
    const double eps_p = one[k].hist[metal_hist::kPlasticStrain];
    ASSERT_GT(eps_p, 0.0) << k;
    // On its own curve: sigma_y0 - 1e5 T + 1e9 eps_p.
    const double s = one[k].stress[kXY] * std::sqrt(3.0);
    EXPECT_NEAR(s, 2e8 - 1e6 * k + 1e9 * eps_p, 1e-6 * 2e8) << k;
    // Each point depends on its own state alone, so the thread count must not change a single bit.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(same(four[k].stress[i], one[k].stress[i])) << k;
    for (int i = 0; i < metal_hist::kCount; ++i)
      EXPECT_TRUE(same(four[k].hist[i], one[k].hist[i])) << k << " " << i;
  }
}

}  // namespace
