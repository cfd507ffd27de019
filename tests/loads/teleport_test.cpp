// The pieces of a teleport: the rigid map in a coordinate system, the
// rigid-body record it moves, and the trigger with its repeat states; then
// the set-up and the cycle stage on a built model.
#include "loads/teleport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "loads_entry.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model/build/build_test_support.h"

namespace {

const double kO[3] = {0.0, 0.0, 0.0};
const double kX[3] = {1.0, 0.0, 0.0}, kY[3] = {0.0, 1.0, 0.0}, kZ[3] = {0.0, 0.0, 1.0};

}  // namespace

// (0, 0, pi/2) in the global frame takes (1, 0, 0) to (0, 1, 0); about a
// frame whose origin is that point, it stays; a displacement adds along the
// frame's axes.
TEST(Teleport, RotationAndTranslationInTheFrame) {
  struct Case {
    double origin[3], e1[3], e2[3], e3[3], d[3], r[3], p[3], expected[3];
  };
  const double q = M_PI / 2.0;
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, q}, {1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, q}, {1, 0, 0}, {1, 0, 0}},
      {{0, 0, 0},
       {1, 0, 0},
       {0, 1, 0},
       {0, 0, 1},
       {0.5, -2, 3},
       {0, 0, 0},
       {1, 1, 1},
       {1.5, -1, 4}},
      // Frame turned 90 degrees about x: its y axis is global z.
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 2, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 2}},
      // Rotation about the frame's z axis (global -y) by 90 degrees: x -> z.
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 0}, {0, 0, q}, {1, 0, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    const TeleportMap m = teleport_map(c.origin, c.e1, c.e2, c.e3, c.d, c.r);
    double out[3];
    teleport_point(m, c.p, out);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], c.expected[k], 1e-12) << "component " << k;
  }
}

// A rigid body moved in a turned frame: its centre of gravity goes where its
// nodes go and its inertia turns with the rotation the nodes get, E R E^T.
TEST(Teleport, RigidRecordTurnsWithItsNodes) {
  const double e2[3] = {0, 0, 1}, e3[3] = {0, -1, 0}, d[3] = {0, 0, 0}, r[3] = {0, 0, M_PI / 2};
  const TeleportMap m = teleport_map(kO, kX, e2, e3, d, r);
  std::vector<double> record(100, 0.0);
  record[1] = 1.0;  // centre of gravity (1, 0, 0)
  record[10] = 5.0;
  const double inertia[3] = {1.0, 2.0, 3.0};
  for (int i = 0; i < 3; ++i) record[40 + 4 * i] = inertia[i];
  teleport_rigid_record(m, record.data());
  // (1, 0, 0) -> (0, 0, 1): x becomes z, z becomes -x.
  EXPECT_NEAR(record[1], 0.0, 1e-12);
  EXPECT_NEAR(record[3], 1.0, 1e-12);
  EXPECT_NEAR(record[10], 4.0, 1e-12);  // shifted as the centre
  EXPECT_NEAR(record[12], 1.0, 1e-12);
  const double expected[9] = {3, 0, 0, 0, 2, 0, 0, 0, 1};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(record[40 + k], expected[k], 1e-12) << "entry " << k;
  // Words 8-10 move by E d only.
  const double shift[3] = {0, 0.5, 0};
  const TeleportMap moved = teleport_map(kO, kX, e2, e3, shift, d);
  std::vector<double> second(100, 0.0);
  teleport_rigid_record(moved, second.data());
  EXPECT_NEAR(second[7], 0.0, 1e-15);
  EXPECT_NEAR(second[9], 0.5, 1e-15);
}

// The trigger over a sequence of cycles: the condition per cycle and, per
// repeat flag, the cycles that fire ('x') or are skipped after a firing ('s').
TEST(Teleport, TriggerRepeatStates) {
  struct Case {
    int32_t repeat;
    std::string condition, expected;
  };
  const Case cases[] = {
      {-1, "0111011", "......."},  // never
      {0, "0111011", ".x....."},   // once
      {1, "0111011", ".x...x."},   // at rising edges
      {2, "0111011", ".x...x."},  {1, "0110011", ".x...x."},
      {1, "0101011", ".x...x."},  // the cycle after a firing is skipped and
      {1, "1011111", "x......"},  // does not see the condition fall
      {2, "1011111", "x.x...."},  {1, "1111111", "x......"},  // a time trigger fires once only
  };
  for (const Case& c : cases) {
    int32_t repeat = c.repeat, memory = 0;
    std::string fired;
    for (char ch : c.condition) fired += teleport_trigger(repeat, memory, ch == '1') ? 'x' : '.';
    EXPECT_EQ(fired, c.expected) << "repeat " << c.repeat << " condition " << c.condition;
  }
}

// ---- The set-up and the cycle stage on a built model -------------------------------------

namespace {

// One hexahedron of part 1 with a corner at (1, 0, 0) and a lone node of no part.
constexpr const char* kBlock =
    "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*MAT_ELASTIC\n1, 7800.0, 2.0e11, 0.3\n"
    "*PART\n\"block\"\n1, 1\n*NODE\n"
    "1, 1.0, 0.0, 0.0\n2, 2.0, 0.0, 0.0\n3, 2.0, 1.0, 0.0\n4, 1.0, 1.0, 0.0\n"
    "5, 1.0, 0.0, 1.0\n6, 2.0, 0.0, 1.0\n7, 2.0, 1.0, 1.0\n8, 1.0, 1.0, 1.0\n9, 5.0, 5.0, 5.0\n"
    "*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n";

class TeleportStage : public BuildTest {
 protected:
  void set_up(const std::string& command) {
    read_deck_text(std::string(kBlock) + command + "*END\n");
    run_build_to_initial_states();
    const int64_t n = ig(kNodeCount);
    for (slot::R s :
         {slot::ip_node_velo, slot::ip_node_old_coord, slot::ip_node_disp, slot::ip_node_ini_coord})
      ensure_array(s, 3 * n);
    for (int64_t k = 1; k <= 3 * n; ++k) {
      db_at(slot::ip_node_old_coord, k) = db_at(slot::ip_node_coord, k);
      db_at(slot::ip_node_ini_coord, k) = db_at(slot::ip_node_coord, k);
      db_at(slot::ip_node_velo, k) = 2.0;
    }
    create_array(slot::ip_teleport_idata, 100);
    create_array(slot::ip_teleport_rdata, 100);
    init_teleport_();
    ig(kContactCount) = 0;
    ig(kModelBuildPhase) = 0;
  }
  static double x(int32_t n, int c) { return db_at(slot::ip_node_coord, 3 * (n - 1) + c + 1); }
  static double v(int32_t n, int c) { return db_at(slot::ip_node_velo, 3 * (n - 1) + c + 1); }
};

}  // namespace

// A time trigger landing on a cycle's time fires in the next cycle: the part's
// nodes turn by (0, 0, pi/2) about the origin, (1, 0, 0) to (0, 1, 0), the
// lone node stays; velocity flag 0 with a zero velocity stops them; the
// displacement follows the coordinates.
TEST_F(TeleportStage, FiresAfterTheTriggerTimeAndStopsTheNodes) {
  set_up(
      "*BC_TELEPORT\n\"turn\"\n3\n6, 1, 0, 0.004, 0, 0\n"
      "0.0, 0.0, 0.0, 0.0, 0.0, 1.5707963267948966, 0.0, 0.0, 0.0\n");
  rg(kCurrentTime) = 0.004;
  bc_teleport_();
  EXPECT_EQ(x(1, 0), 1.0);
  EXPECT_EQ(ig(kTeleportFlag), 0);
  rg(kCurrentTime) = 0.005;
  bc_teleport_();
  EXPECT_EQ(ig(kTeleportFlag), 1);
  EXPECT_NEAR(x(1, 0), 0.0, 1e-12);
  EXPECT_NEAR(x(1, 1), 1.0, 1e-12);
  EXPECT_NEAR(x(3, 0), -1.0, 1e-12);
  EXPECT_NEAR(x(3, 1), 2.0, 1e-12);
  EXPECT_NEAR(db_at(slot::ip_node_old_coord, 2), 1.0, 1e-12);
  EXPECT_NEAR(db_at(slot::ip_node_disp, 1), -1.0, 1e-12);
  EXPECT_EQ(v(1, 0), 0.0);
  EXPECT_EQ(v(9, 0), 2.0);
  EXPECT_EQ(x(9, 0), 5.0);
  // Spent: a later cycle does nothing.
  rg(kCurrentTime) = 0.006;
  bc_teleport_();
  EXPECT_NEAR(x(1, 1), 1.0, 1e-12);
}

// Velocity flag 1 adds the command's velocity to the nodes' own.
TEST_F(TeleportStage, VelocityFlagAddsTheVelocity) {
  set_up(
      "*BC_TELEPORT\n\"push\"\n3\n6, 1, 0, 0.0, 0, 1\n"
      "0.0, 0.0, 0.25, 0.0, 0.0, 0.0, 1.0, 0.0, -3.0\n");
  rg(kCurrentTime) = 0.001;
  bc_teleport_();
  EXPECT_NEAR(x(5, 2), 1.25, 1e-15);
  EXPECT_EQ(v(5, 0), 3.0);
  EXPECT_EQ(v(5, 1), 2.0);
  EXPECT_EQ(v(5, 2), -1.0);
}
