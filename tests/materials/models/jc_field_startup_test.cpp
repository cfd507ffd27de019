// Start-up of field Johnson-Cook points through the curve store: a card
// value given as a function of the position takes its value at each point.
#include <gtest/gtest.h>

#include <vector>

#include "curves/curve_test_support.h"
#include "materials/material_test_support.h"
#include "materials/models/mat_jc_field.h"
#include "materials/models/mat_jc_field_cpu.h"

namespace {

class JcFieldFunctions : public CurveTest {};

// A = a + b x and Tm = c + d y at two points: each point keeps the values
// of its own position; the card values of the others.
TEST_F(JcFieldFunctions, ValuesAtEachPointsPosition) {
  add_function({.id = 5, .expression = "3.0e8 + 2.0e9*x"});
  add_function({.id = 6, .expression = "1700.0 + 1.0e3*y"});
  init_load_curve_();
  ig(kModelBuildPhase) = 0;
  Record r = elastic_constants(7850.0, 200e9, 0.3);
  r[7] = 275e6;   // B
  r[8] = 0.36;    // n
  r[11] = 293.0;  // T0
  std::vector<int32_t> fcn(200, 0);
  fcn[6] = curve_u2i_(5, 0);   // A
  fcn[12] = curve_u2i_(6, 0);  // Tm
  ASSERT_NE(fcn[6], 0);
  const double points[2][3] = {{0.01, 0.02, 0.0}, {0.035, -0.01, 0.5}};
  for (const auto& xyz : points) {
    std::vector<double> hist(jc_field_hist::kCount, 0.0);
    double stiffness[6] = {};
    init_mat_jc_field_at_(r.data(), fcn.data(), hist.data(), stiffness, xyz);
    const double a = 3.0e8 + 2.0e9 * xyz[0];
    EXPECT_NEAR(hist[jc_field_hist::kA], a, 1e-12 * a);
    EXPECT_NEAR(hist[jc_field_hist::kYield], a, 1e-12 * a);
    const double tm = 1700.0 + 1.0e3 * xyz[1];
    EXPECT_NEAR(hist[jc_field_hist::kMeltTemperature], tm, 1e-12 * tm);
    EXPECT_EQ(hist[jc_field_hist::kB], 275e6);
    EXPECT_EQ(hist[jc_field_hist::kTemperature], 293.0);
  }
}

}  // namespace
