// Damage maps: the velocity impulse around the box centre (momentum added
// equals the impulse, in the global and in a rotated system), and the cell
// index of a coordinate on the output grid.
#include "materials/damage/damage_map.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "globals.h"
#include "model/build/build_test_support.h"

namespace {

// Fixture for the impulse tests. It builds the block, gives the nodes unequal masses and sets
// their velocities to zero, so whatever momentum() returns after a call of damage_map_impulse_ was
// added by that call.
class DamageMapImpulseTest : public BuildTest {
 protected:
  int32_t nodes = 0;

  void SetUp() override {
    BuildTest::SetUp();
    build_deck(hexl_block_deck(4));  // nodes on the integer grid 0..4
    nodes = ig(kNodeCount);
    for (int32_t n = 1; n <= nodes; ++n) {
      // Node 1 weighs 1.01 and node 100 weighs 2.0. With unequal masses, velocities that are right
      // only for equal nodes do not sum to the impulse.
      db_at(slot::ip_node_mass, n) = 1.0 + 0.01 * n;
      for (int32_t k = 1; k <= 3; ++k) db_at(slot::ip_node_velo, 3LL * (n - 1) + k) = 0.0;
    }
  }
  // Node numbers start at 1, so the vector has one entry more than there are nodes and entry 0
  // belongs to no node.
  std::vector<char> all_marked() const { return std::vector<char>(nodes + 1, 1); }
  std::array<double, 3> momentum() const {
    std::array<double, 3> p{};
    for (int32_t n = 1; n <= nodes; ++n)
      for (int32_t k = 0; k < 3; ++k)
        p[k] += db_at(slot::ip_node_mass, n) * db_at(slot::ip_node_velo, 3LL * (n - 1) + k + 1);
    return p;
  }
  double speed(int32_t n) const {
    const double* v = node_velo_ptr(n);
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
};

// The tolerance is scaled by the length of the whole vector, so a component whose expected value
// is zero can still carry rounding from the others.
void expect_near_relative(const std::array<double, 3>& got, const std::array<double, 3>& want) {
  const double scale = std::sqrt(want[0] * want[0] + want[1] * want[1] + want[2] * want[2]);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-12 * scale) << k;
}

TEST_F(DamageMapImpulseTest, GlobalMomentumEqualsImpulseAndVanishesBeyondRadius) {
  const DamageMapFrame frame;
  const std::array<double, 3> impulse{3.0, -2.0, 5.0};
  damage_map_impulse_(frame, {0.5, 0.5, 0.5}, {3.5, 3.5, 3.5}, impulse, all_marked());
  expect_near_relative(momentum(), impulse);
  // Centre (2, 2, 2), R = 1.5: node (2, 2, 2) moves, nodes at distance 1.5
  // or more do not.
  auto node = [](int i, int j, int k) { return 1 + i + 5 * (j + 5 * k); };
  // Numbers run fastest along x: node(2, 2, 2) is 1 + 2 + 5 * (2 + 10) = 63.
  EXPECT_GT(speed(node(2, 2, 2)), 0.0);
  EXPECT_GT(speed(node(3, 2, 2)), 0.0);
  EXPECT_EQ(speed(node(3, 3, 3)), 0.0);  // distance sqrt(3)
  EXPECT_EQ(speed(node(0, 0, 0)), 0.0);
  EXPECT_EQ(speed(node(4, 2, 2)), 0.0);  // distance 2
}

TEST_F(DamageMapImpulseTest, RotatedSystemTakesTheImpulseAlongItsAxes) {
  DamageMapFrame frame;
  const double a = 0.4, b = -0.7;  // rotations about z, then about x
  // Each row is one local axis in global components. The rows must stay orthonormal, since the
  // expected momentum below is built from them.
  frame.axes = {{{std::cos(a), std::sin(a), 0.0},
                 {-std::sin(a) * std::cos(b), std::cos(a) * std::cos(b), std::sin(b)},
                 {std::sin(a) * std::sin(b), -std::cos(a) * std::sin(b), std::cos(b)}}};
  frame.origin = {0.3, -0.2, 0.1};
  const std::array<double, 3> centre_global{2.1, 1.9, 2.2};
  // The box corners are given in the rotated system, so the global centre is converted first and
  // the half sides 1.3, 1.2 and 1.4 are laid out around it.
  const std::array<double, 3> m = frame.local(centre_global.data());
  const std::array<double, 3> impulse{1.5, 4.0, -2.5};
  damage_map_impulse_(frame, {m[0] - 1.3, m[1] - 1.2, m[2] - 1.4},
                      {m[0] + 1.3, m[1] + 1.2, m[2] + 1.4}, impulse, all_marked());
  std::array<double, 3> want{};
  // Back to global components: impulse component i acts along axis i, which is the transpose of
  // the conversion made by local().
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) want[k] += impulse[i] * frame.axes[i][k];
  expect_near_relative(momentum(), want);
}

TEST_F(DamageMapImpulseTest, ReversedCornersGiveTheSameVelocities) {
  const DamageMapFrame frame;
  const std::array<double, 3> impulse{0.0, 1.0, 0.0};
  damage_map_impulse_(frame, {0.5, 0.5, 0.5}, {3.5, 3.0, 3.5}, impulse, all_marked());
  // Copy the result of the ordered corners before the velocities are cleared for the second call.
  // The copy counts from 0, db_at from 1.
  std::vector<double> sorted(db_view(slot::ip_node_velo).data(),
                             db_view(slot::ip_node_velo).data() + 3 * nodes);
  for (int32_t j = 1; j <= 3 * nodes; ++j) db_at(slot::ip_node_velo, j) = 0.0;
  damage_map_impulse_(frame, {3.5, 3.0, 0.5}, {0.5, 0.5, 3.5}, impulse, all_marked());
  for (int32_t j = 1; j <= 3 * nodes; ++j) EXPECT_EQ(db_at(slot::ip_node_velo, j), sorted[j - 1]);
}

// The three calls in turn have a box without thickness in z, a zero impulse and no marked node.
// One check at the end serves them all because nothing is reset in between.
TEST_F(DamageMapImpulseTest, NoImpulseWithoutRadiusImpulseOrMarkedNodes) {
  const DamageMapFrame frame;
  damage_map_impulse_(frame, {0.5, 0.5, 2.0}, {3.5, 3.5, 2.0}, {1.0, 1.0, 1.0}, all_marked());
  damage_map_impulse_(frame, {0.5, 0.5, 0.5}, {3.5, 3.5, 3.5}, {0.0, 0.0, 0.0}, all_marked());
  damage_map_impulse_(frame, {0.5, 0.5, 0.5}, {3.5, 3.5, 3.5}, {1.0, 1.0, 1.0},
                      std::vector<char>(nodes + 1, 0));
  for (int32_t j = 1; j <= 3 * nodes; ++j) EXPECT_EQ(db_at(slot::ip_node_velo, j), 0.0);
}

TEST(DamageMapCells, IndexAlongAnAxis) {
  struct Case {
    double x, lower, upper;
    // The index is 1 plus the truncated number of cell widths from lower, limited to 0 and n + 1:
    // x = 9 in four unit cells gives 5, not 10. With lower equal to upper, x below, at or above it
    // gives 0, 1 or n + 1.
    int32_t n, index;
  } cases[] = {
      {0.0, 0.0, 4.0, 4, 1},  {0.99, 0.0, 4.0, 4, 1}, {1.0, 0.0, 4.0, 4, 2},
      {4.0, 0.0, 4.0, 4, 5},  {-0.5, 0.0, 4.0, 4, 1},  // towards zero: still cell 1
      {-1.5, 0.0, 4.0, 4, 0}, {9.0, 0.0, 4.0, 4, 5},  {2.0, 2.0, 2.0, 3, 1},
      {1.0, 2.0, 2.0, 3, 0},  {3.0, 2.0, 2.0, 3, 4},  {1e300, 0.0, 1.0, 2, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(damage_map_cell_index_(c.x, c.lower, c.upper, c.n), c.index) << c.x;
}

}  // namespace
