// A splittable block refined at model build gets its node copies on the
// refined mesh: one copy per child corner, records that satisfy the record
// invariants.
#include <gtest/gtest.h>

#include "globals.h"
#include "model/build/build_test_support.h"
#include "mesh/splitting/split_invariants.h"
#include "mesh/splitting/split_mesh_deck.h"

namespace {

class RefinedSplitBuild : public BuildTest {};

TEST_F(RefinedSplitBuild, NodeCopiesFollowTheRefinedMesh) {
  struct Row {
    int32_t n, level;
  } rows[] = {{1, 2}, {2, 2}, {1, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.n << " at level " << row.level);
    SplitDeck deck;
    deck.block(row.n, row.n, row.n);
    deck.extra << "*REFINE\n100, 0, " << row.level << "\n";
    build_deck(deck.str());
    // The refined block is an m x m x m block of children.
    const int32_t m = row.n * row.level, children = m * m * m;
    EXPECT_EQ(ig(kSolidCountFirst + 1), children);
    EXPECT_EQ(ig(kNodeCount), 8 * children) << "one node per child corner";
    EXPECT_EQ(ig(kSplitRecordCount), (m + 1) * (m + 1) * (m + 1) - 8);
    EXPECT_EQ(split_check::violations(), "");
    TearDown();
    SetUp();
  }
}

}  // namespace
