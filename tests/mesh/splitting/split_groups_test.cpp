// Copy groups in the cycle on a built model of two splittable hexahedra
// (four split nodes of two copies each): one velocity and acceleration per
// group from its summed momentum, force and mass; free copies left alone;
// groups with a tied copy following it; merged forces of tied groups;
// masters and common normals; the late set-up data and the queries.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "database.h"
#include "element_state.h"
#include "globals.h"
#include "mesh/splitting/node_splitting.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "model/build/build_placeholders.h"
#include "model/build/build_test_support.h"
#include "split_invariants.h"
#include "split_mesh_deck.h"

namespace {

using split_check::rec;
using Vec = std::array<double, 3>;

// Node numbers and array indices both count from 1, so node 2 occupies entries 4 to 6; set()
// reaches the same three entries by another formula.
Vec get(slot::R k, int32_t n) {
  return {db_at(k, 3LL * n - 2), db_at(k, 3LL * n - 1), db_at(k, 3LL * n)};
}
void set(slot::R k, int32_t n, const Vec& v) {
  for (int c = 0; c < 3; ++c) db_at(k, 3LL * (n - 1) + c + 1) = v[c];
}

class SplitGroups : public BuildTest {
 protected:
  // The arrays are sized here because the tests write nodal values straight into them before the
  // first cycle call.
  void SetUp() override {
    BuildTest::SetUp();
    SplitDeck deck;
    deck.block(2, 1, 1);
    read_deck_text(deck.str());
    run_build_to_initial_states();
    // The 2 x 1 x 1 block has 12 nodes and the four at x = 1 are doubled, giving 16. A fatal
    // failure in SetUp keeps the test body from running, so copy() can rely on split node 1 having
    // records.
    ASSERT_EQ(ig(kSplitRecordCount), 4);
    nodes_ = ig(kNodeCount);
    ensure_array(slot::ip_node_velo, 3 * nodes_);
    ensure_array(slot::ip_node_acc, 3 * nodes_);
    ensure_array(slot::ip_node_force, 3 * nodes_);
    ensure_array(slot::ip_node_free, nodes_);
    // Unit masses let a test that sets none read accelerations directly as forces. The vector
    // counts from 0, hence mass_[a - 1] for node a.
    mass_.assign(static_cast<size_t>(nodes_), 1.0);
  }
  // The two copies of split node 1.
  int32_t copy(int32_t k) { return rec(split_check::first(1) + k, 1); }
  void step() { node_splitting_({mass_.data(), mass_.size()}, 1); }
  // Call this before writing to ip_merge_rfail, since it sizes that array; 40 entries cover
  // indices 30 to 32, which the tied-copy test uses for entry 2.
  void tie(int32_t node, int32_t entry) {
    ig(kMergeFailureCount) = 2;
    ensure_array(slot::ip_merge_n2f, nodes_);
    ensure_array(slot::ip_merge_type, nodes_);
    ensure_array(slot::ip_merge_rfail, 40);
    db_at(slot::ip_merge_n2f, node) = entry;
    db_at(slot::ip_merge_type, node) = 1;
  }
  int64_t nodes_ = 0;
  std::vector<double> mass_;
};

// Momentum 1*4 + 3*0 = 4 over mass 4 gives velocity 1, and force 4 + 4 = 8 over mass 4 gives
// acceleration 2. These values are exact in binary, so plain equality is enough.
TEST_F(SplitGroups, AGroupMovesWithItsSummedMomentumForceAndMass) {
  const int32_t a = copy(0), b = copy(1);
  mass_[a - 1] = 1.0;
  mass_[b - 1] = 3.0;
  set(slot::ip_node_velo, a, {4.0, 0.0, 0.0});
  set(slot::ip_node_velo, b, {0.0, 0.0, 0.0});
  set(slot::ip_node_force, a, {4.0, 0.0, 0.0});
  set(slot::ip_node_force, b, {4.0, 0.0, 0.0});
  step();
  EXPECT_EQ(db_at(slot::ip_split_idata, 1), 1) << "copy count of the intact node";
  for (int32_t n : {a, b}) {
    EXPECT_EQ(get(slot::ip_node_velo, n), (Vec{1.0, 0.0, 0.0}));
    EXPECT_EQ(get(slot::ip_node_acc, n), (Vec{2.0, 0.0, 0.0}));
  }
  // Each copy gets back its own mass times the common acceleration: 1*2 and 3*2, which still add
  // up to the original 8.
  EXPECT_EQ(get(slot::ip_node_force, a), (Vec{2.0, 0.0, 0.0}));
  EXPECT_EQ(get(slot::ip_node_force, b), (Vec{6.0, 0.0, 0.0}));
}

// With b free the group is a alone, so a keeps velocity 2 and gets acceleration 1/1. Counting b as
// well would give 4.5 and 5 in x.
TEST_F(SplitGroups, FreeCopiesAreLeftOutAndUntouched) {
  const int32_t a = copy(0), b = copy(1);
  db_at(slot::ip_node_free, b) = 1;
  set(slot::ip_node_velo, a, {2.0, 0.0, 0.0});
  set(slot::ip_node_velo, b, {7.0, 5.0, 3.0});
  set(slot::ip_node_force, a, {1.0, 1.0, 1.0});
  set(slot::ip_node_force, b, {9.0, 9.0, 9.0});
  set(slot::ip_node_acc, b, {-1.0, -1.0, -1.0});
  step();
  EXPECT_EQ(get(slot::ip_node_velo, a), (Vec{2.0, 0.0, 0.0}));
  EXPECT_EQ(get(slot::ip_node_acc, a), (Vec{1.0, 1.0, 1.0}));
  EXPECT_EQ(get(slot::ip_node_velo, b), (Vec{7.0, 5.0, 3.0}));
  EXPECT_EQ(get(slot::ip_node_force, b), (Vec{9.0, 9.0, 9.0}));
  EXPECT_EQ(get(slot::ip_node_acc, b), (Vec{-1.0, -1.0, -1.0}));
}

// The masses must not matter for the motion here: averaging momentum would give a the velocity (1,
// 0.75, 0), whereas it has to take b's (0, 1, 0) unchanged.
TEST_F(SplitGroups, AGroupWithATiedCopyFollowsIt) {
  const int32_t a = copy(0), b = copy(1);
  tie(b, 2);
  mass_[a - 1] = 1.0;
  mass_[b - 1] = 3.0;
  set(slot::ip_node_coord, b, {5.0, 6.0, 7.0});
  set(slot::ip_node_velo, a, {4.0, 0.0, 0.0});
  set(slot::ip_node_velo, b, {0.0, 1.0, 0.0});
  set(slot::ip_node_force, a, {4.0, 0.0, 0.0});
  set(slot::ip_node_acc, a, {8.0, 8.0, 8.0});
  set(slot::ip_node_acc, b, {0.5, 0.5, 0.5});
  // Starts the tie's force at (0, 2, 0), so the result shows that the group's force is added to it
  // and does not replace it.
  for (int c = 0; c < 3; ++c) db_at(slot::ip_merge_rfail, 30 + c) = c == 1 ? 2.0 : 0.0;
  step();
  EXPECT_EQ(get(slot::ip_node_coord, a), (Vec{5.0, 6.0, 7.0}));
  EXPECT_EQ(get(slot::ip_node_velo, a), (Vec{0.0, 1.0, 0.0}));
  EXPECT_EQ(get(slot::ip_node_acc, a), (Vec{0.0, 0.0, 0.0}));
  EXPECT_EQ(get(slot::ip_node_force, a), (Vec{0.0, 0.0, 0.0}));
  EXPECT_EQ(get(slot::ip_node_acc, b), (Vec{0.5, 0.5, 0.5})) << "the tied node keeps its own";
  // The group's force (4, 2, 0), the untied copy's own and the tie's, all to the tied node.
  EXPECT_EQ(db_at(slot::ip_merge_rfail, 30), 4.0);
  EXPECT_EQ(db_at(slot::ip_merge_rfail, 31), 2.0);
}

// Force moves only from an untied copy to a tied one: 1 + 2 = 3 lands on whichever copy is tied.
// With both or neither tied, each copy keeps its own, and the total is 3 in every row.
TEST_F(SplitGroups, MergedForcesGoToTheTiedCopyOfTheLaterRecord) {
  struct Row {
    bool tie_first, tie_second;
    Vec first, second;
  } rows[] = {
      {false, true, {0.0, 0.0, 0.0}, {3.0, 0.0, 0.0}},
      {true, false, {3.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
      {true, true, {1.0, 0.0, 0.0}, {2.0, 0.0, 0.0}},
      {false, false, {1.0, 0.0, 0.0}, {2.0, 0.0, 0.0}},
  };
  const int32_t a = copy(0), b = copy(1);
  step();  // copy counts 1
  for (const Row& row : rows) {
    ensure_array(slot::ip_merge_n2f, nodes_);
    // Writing 0 for an untied copy clears the entry left by the previous row.
    db_at(slot::ip_merge_n2f, a) = row.tie_first ? 1 : 0;
    db_at(slot::ip_merge_n2f, b) = row.tie_second ? 2 : 0;
    set(slot::ip_node_force, a, {1.0, 0.0, 0.0});
    set(slot::ip_node_force, b, {2.0, 0.0, 0.0});
    node_splitting_merge_forces_(db_view(slot::ip_node_force).span());
    EXPECT_EQ(get(slot::ip_node_force, a), row.first);
    EXPECT_EQ(get(slot::ip_node_force, b), row.second);
  }
}

// Opposite normals cancel and must stay zero, not be divided by a zero length. The second row sums
// to (1, 1, 0), which is scaled by 1/sqrt(2).
TEST_F(SplitGroups, SurfaceGroupsShareOneNormalAndOneMaster) {
  struct Row {
    Vec na, nb, expected;
  } rows[] = {
      {{1.0, 0.0, 0.0}, {-1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
      {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.7071067811865475, 0.7071067811865475, 0.0}},
  };
  const int32_t a = copy(0), b = copy(1);
  for (const Row& row : rows) {
    set(slot::ip_node_norm, a, row.na);
    set(slot::ip_node_norm, b, row.nb);
    node_splitting_3b_();
    for (int32_t n : {a, b})
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(get(slot::ip_node_norm, n)[c], row.expected[c], 1e-15);
  }
  db_at(slot::ip_node_ext, a) = 1;
  set(slot::ip_node_norm, a, {0.0, 0.0, 2.0});
  set(slot::ip_node_norm, b, {0.0, 0.0, 1.0});
  step();
  // Phase 2 is called without masses, after phase 1. The normals (0, 0, 2) and (0, 0, 1) sum to
  // (0, 0, 3), which scales to unit length.
  node_splitting_({}, 2);
  EXPECT_EQ(db_at(slot::ip_split_n2m, b), a);
  EXPECT_EQ(get(slot::ip_node_norm, b), (Vec{0.0, 0.0, 1.0}));
  // An interior first copy makes every copy point at it and keeps the normals.
  db_at(slot::ip_node_ext, a) = 0;
  // The master is put back to b itself so that the next check can pass only if the call writes it
  // again.
  db_at(slot::ip_split_n2m, b) = b;
  set(slot::ip_node_norm, b, {0.0, 3.0, 0.0});
  node_splitting_({}, 2);
  EXPECT_EQ(db_at(slot::ip_split_n2m, b), a);
  // The length of 3 survives only if the normal is neither averaged nor scaled.
  EXPECT_EQ(get(slot::ip_node_norm, b), (Vec{0.0, 3.0, 0.0}));
}

// Fields 4 and 5 of a record name its element and class, and field 2 is its group number, where 0
// means the record belongs to no group.
TEST_F(SplitGroups, RecordsOfFailedElementsLeaveTheirGroupsWhenAnElementEroded) {
  const int32_t r = split_check::first(1) + 1;
  set_failure_flag_(rec(r, 4), rec(r, 5), 1);
  step();
  EXPECT_EQ(rec(r, 2), 1) << "no element eroded in this cycle";
  // The failure flag alone changes nothing; records are regrouped only when this counter is
  // nonzero.
  ig(kMaterialStageErosionCounter) = 1;
  step();
  EXPECT_EQ(rec(r, 2), 0);
  EXPECT_EQ(rec(r - 1, 2), 1);
}

TEST_F(SplitGroups, QueriesSeeTheFirstCopyWhileTheNodeIsIntact) {
  const int32_t a = copy(0), b = copy(1);
  EXPECT_EQ(split_id_2_original_id_(b), a);
  EXPECT_EQ(split_id_2_original_id_(a), a);
  const int32_t plain = node_u2i_(1, 0);
  EXPECT_EQ(split_id_2_original_id_(plain), plain);
  // The copy count is raised by hand, without any real separation, to show that the query depends
  // on it.
  db_at(slot::ip_split_idata, 1) = 2;
  EXPECT_EQ(split_id_2_original_id_(b), b) << "once the node has two copy groups";
  int32_t partnered = 0;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) partnered += split_face_neighbor_(f) != 0;
  // The one common face exists once in each hexahedron, and each side names the other, hence two.
  EXPECT_EQ(partnered, 2);
  // The arrays still hold their data, so this shows that a zero count alone makes the queries
  // answer "no partner" and "the node itself".
  ig(kSplitRecordCount) = 0;
  EXPECT_EQ(split_face_neighbor_(1), 0);
  EXPECT_EQ(split_id_2_original_id_(b), b);
}

TEST_F(SplitGroups, ThresholdIncrementsAndCrackTipFlagsOfTheIntactPair) {
  for (int32_t s = 1; s <= 4; ++s) {
    // The deck leaves split_increment at 0.0. Real data has 15 entries per split node, so this
    // reads entries 14, 29, 44 and 59.
    EXPECT_EQ(db_at(slot::ip_split_rdata, 15LL * (s - 1) + 14), 1.0) << "increment 0 gives 1";
    for (int32_t r = split_check::first(s); r < split_check::end(s); ++r) EXPECT_EQ(rec(r, 10), 0);
  }
}

}  // namespace
