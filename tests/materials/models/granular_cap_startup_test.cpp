// Start-up of the granular cap through the curve store: E and nu given as
// curves enter the stiffness record with their largest ordinates.
#include "curves/curve_test_support.h"
#include "materials/material_test_support.h"
#include "materials/material_models.h"
#include "materials/models/mat_granular_cap.h"

namespace {

class GranularCapStartupCurves : public CurveTest {};

TEST_F(GranularCapStartupCurves, ModuliFromTheLargestOrdinates) {
  add_curve(3, {{0, 1e8}, {0.05, 4e8}, {1, 3e8}});
  add_curve(4, {{0, 0.2}, {0.5, 0.35}, {1, 0.3}});
  init_load_curve_();
  ig(kModelBuildPhase) = 0;
  Record r{};
  r[granular_cap_slot::kYoungsModulus] = 1e8;  // the curve at 0, as the card leaves it
  r[granular_cap_slot::kPoissonsRatio] = 0.2;
  r[granular_cap_slot::kYoungsCurve] = curve_u2i_(3, 0);
  r[granular_cap_slot::kPoissonsCurve] = curve_u2i_(4, 0);
  std::vector<double> hist(granular_cap_hist::kCount, 0.0);
  double shear = 0.0, bulk = 0.0;
  init_mat_granular_cap_(r.data(), hist.data(), shear, bulk);
  EXPECT_EQ(shear, 2e8);
  EXPECT_DOUBLE_EQ(bulk, 4e8 / (3 * (1 - 2 * 0.35)));
  EXPECT_EQ(hist[granular_cap_hist::kRelativeDensity], 1.0);
  // Constants when no curve is named.
  r[granular_cap_slot::kYoungsCurve] = r[granular_cap_slot::kPoissonsCurve] = 0;
  init_mat_granular_cap_(r.data(), hist.data(), shear, bulk);
  EXPECT_EQ(shear, 5e7);
  EXPECT_DOUBLE_EQ(bulk, 1e8 / (3 * (1 - 2 * 0.2)));
}

}  // namespace
