// Pairing helpers of the force interaction: nearest centre-line point and
// the parametric centres of the element classes.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "element_classes.h"
#include "loads/force_interact.h"

namespace {

// Checks two pure lookups on fixed inputs, with no model built: a table of query points goes
// through the nearest-point search, and every solid class number through the centre function.
struct NearestCase {
  const char* name;
  std::array<double, 3> x;
  int32_t expected;
};

TEST(PairedForceInteract, NearestCentrePointTakesTheEarlierOfEqualDistances) {
  const std::vector<CentrePoint> points = {
      {{0.0, 0.0, 0.0}, 1.0}, {{2.0, 0.0, 0.0}, 1.0}, {{1.0, 1.0, 0.0}, 1.0}};
  // Expected values are 1-based positions in points. The midway query is at distance 1 from all
  // three points, so the first must win.
  const NearestCase cases[] = {
      {"at the first", {0.1, 0.0, 0.0}, 1},
      {"nearer the second", {1.9, 0.1, 0.0}, 2},
      {"midway between first and second", {1.0, 0.0, 0.0}, 1},
      {"nearest the third", {1.0, 0.9, 0.0}, 3},
  };
  for (const NearestCase& c : cases)
    EXPECT_EQ(init_force_interact_nearest_center_point_(c.x, points, 3), c.expected) << c.name;
  // A count of zero yields 0, meaning no point, even though the vector is not empty.
  EXPECT_EQ(init_force_interact_nearest_center_point_(cases[0].x, points, 0), 0);
}

TEST(PairedForceInteract, CentrePointsOfTheClasses) {
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const std::array<double, 4> xi = element_centre_point(cls);
    if (is_tetrahedron(cls)) {
      for (double v : xi) EXPECT_DOUBLE_EQ(v, 0.25) << cls;
    } else if (is_prism(cls)) {
      // Only the sum of the three triangle coordinates is checked, not their equality.
      EXPECT_DOUBLE_EQ(xi[0] + xi[1] + xi[2], 1.0) << cls;
      EXPECT_DOUBLE_EQ(xi[3], 0.0) << cls;
    } else {
      for (double v : xi) EXPECT_DOUBLE_EQ(v, 0.0) << cls;
    }
  }
}

}  // namespace
