// A jump of the nodes (a teleport) on the device contact search: handed the
// moved coordinates, the next preparation sees only the step's own motion
// from them, in the polygons' coordinates, in the contact points' positions
// and in the solver core's previous point buffer, not the jump.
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
  // A jump of 10 cm, then a step of 1 mm: the next search sees the 1 mm.
  lift(m, 0.1);
  poly_->updatePrevCoord(m.x.data());
  point.setPreviousCoordinates(m.x.data());
  const int64_t lifted = 3 * m.points;
  lift(m, -1e-3);
  step(m, 3e-3, 1.0, 1e-3);
  EXPECT_NEAR(travel(read(poly_->getCoord(), m.nodes), read(poly_->getPrevCoord(), m.nodes)), 1e-3,
              1e-6);
  EXPECT_NEAR(
      travel(read(point.getPositions(), m.points), read(point.getPrevPositions(), m.points)), 1e-3,
      1e-6);
  // The solver core's previous point buffer of that step (swapped to m.xc
  // by the fixture) holds the positions at the moved coordinates.
  double largest = 0.0;
  for (int64_t k = 2; k < lifted; k += 3) largest = std::max(largest, m.xc[k] - m.xc0[k]);
  EXPECT_NEAR(largest, 1e-3, 1e-9);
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
