// A jump of the nodes (a teleport) on the device contact search: after the
// polygons' and points' previous state is reset, the next preparation sees
// no motion from the jump, neither in the polygons' coordinates nor in the
// contact points' positions, and the one after it sees the step's motion.
#include <gtest/gtest.h>

#include <vector>

#include "contact_search_fixture.h"

namespace contact_test {
namespace {

class ContactJump : public ContactSearch {
 protected:
  // The upper block's nodes (z above 1.05) moved by dz, on the host and in
  // the device coordinates.
  void lift(TwoBlocks& m, double dz) {
    for (int32_t n = 0; n < m.nodes; ++n)
      if (m.x[3 * n + 2] > 1.05) m.x[3 * n + 2] += dz;
    __copyArrayHtoD(3 * m.nodes, sizeof(double), m.x.data(), dCoord_, "src/test", __LINE__);
  }
  std::vector<float4> read(const float4* device, int64_t n) {
    std::vector<float4> values(n);
    __copyArrayDtoH(n, sizeof(float4), device, values.data(), "src/test", __LINE__);
    return values;
  }
  // The largest z travel between the previous and the current array.
  static double travel(const std::vector<float4>& now, const std::vector<float4>& before) {
    double largest = 0.0;
    for (size_t k = 0; k < now.size(); ++k)
      largest = std::max(largest, std::fabs(double{now[k].z} - before[k].z));
    return largest;
  }
};

TEST_F(ContactJump, JumpIsNotSeenAsMotion) {
  TwoBlocks m(2, 1.1, 3);
  build(m);
  step(m, 0.0, 1.0, 1e-3, 1);
  step(m, 1e-3, 1.0, 1e-3);
  Point& point = *contact_->getPoint();
  // An ordinary step of 1 mm.
  lift(m, -1e-3);
  step(m, 2e-3, 1.0, 1e-3);
  EXPECT_NEAR(travel(read(poly_->getCoord(), m.nodes), read(poly_->getPrevCoord(), m.nodes)), 1e-3,
              1e-6);
  EXPECT_NEAR(
      travel(read(point.getPositions(), m.points), read(point.getPrevPositions(), m.points)), 1e-3,
      1e-6);
  // A jump of 10 cm and a step of 1 mm: the reset before the next
  // preparation leaves no travel at all.
  lift(m, 0.1);
  poly_->updatePrevCoord(m.x.data());
  point.resetPreviousPositions();
  lift(m, -1e-3);
  step(m, 3e-3, 1.0, 1e-3);
  EXPECT_EQ(travel(read(poly_->getCoord(), m.nodes), read(poly_->getPrevCoord(), m.nodes)), 0.0);
  EXPECT_EQ(travel(read(point.getPositions(), m.points), read(point.getPrevPositions(), m.points)),
            0.0);
  // The solver core's previous point buffer of that step (swapped to the
  // current one by the fixture) holds the step's positions as well.
  for (int64_t k = 0; k < 3 * m.points; ++k) ASSERT_EQ(m.xc[k], m.xc0[k]) << k;
  // The next step's motion is seen again.
  lift(m, -1e-3);
  step(m, 4e-3, 1.0, 1e-3);
  EXPECT_NEAR(travel(read(poly_->getCoord(), m.nodes), read(poly_->getPrevCoord(), m.nodes)), 1e-3,
              1e-6);
  EXPECT_NEAR(
      travel(read(point.getPositions(), m.points), read(point.getPrevPositions(), m.points)), 1e-3,
      1e-6);
}

}  // namespace
}  // namespace contact_test
