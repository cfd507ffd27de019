// Typed pools: start sizes, amortised growth, spill through a scratch file,
// reservations of the model build.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "db_test_support.h"
#include "globals.h"

namespace {

using Pools = SmallDatabase;

TEST_F(Pools, FreshStartSizesAndIncrements) {
  db_reset_();
  allocate_initial_memory_();
  EXPECT_EQ(db_allocated_size(kPoolI), 6553601);
  EXPECT_EQ(db_allocated_size(kPoolR), 6553601);
  EXPECT_EQ(db_allocated_size(kPoolS), 6553601);
  EXPECT_EQ(db_allocated_size(kPoolC), 2000001);
  EXPECT_EQ(db_growth_increment(kPoolI), 20000000);
  EXPECT_EQ(db_growth_increment(kPoolR), 40000000);
  EXPECT_EQ(db_growth_increment(kPoolS), 20000000);
  EXPECT_EQ(db_growth_increment(kPoolC), 20000000);
  EXPECT_EQ(ia(6553600), 0);
  EXPECT_EQ(ra(1), 0.0);
  EXPECT_EQ(sa(6553600), 0.0f);
  for (int p = 0; p < kDbPoolCount; ++p) EXPECT_EQ(db_used_size(DbPool(p)), 0);
}

TEST_F(Pools, AllocBelowTheSizeDoesNothing) {
  const int64_t size = db_allocated_size(kPoolI);
  const int32_t counter = db_mem_tmp_;
  db_alloc(size - 1, "i");
  EXPECT_EQ(db_allocated_size(kPoolI), size);
  EXPECT_EQ(db_mem_tmp_, counter);
  db_alloc(size, "i");
  EXPECT_GT(db_allocated_size(kPoolI), size);
  EXPECT_EQ(files_in_folder(), 0);
}

TEST_F(Pools, GrowthTakesTheIncrementOrTheFraction) {
  db_reset_();
  allocate_initial_memory_();
  // int(0.1 x 6,553,601) = 655,360 is below the increment.
  db_alloc(6553601, "i");
  EXPECT_EQ(db_allocated_size(kPoolI), 26553601);
  // Far beyond the step: exactly n + 1.
  db_alloc(200000000, "s");
  EXPECT_EQ(db_allocated_size(kPoolS), 200000001);
}

TEST_F(Pools, CharacterPoolGrowsByAFifth) {
  db_alloc(150000000, "c");
  ASSERT_EQ(db_allocated_size(kPoolC), 150000001);
  db_growth_increment(kPoolC) = 20000000;
  db_alloc(150000001, "c");
  EXPECT_EQ(db_growth_increment(kPoolC), 30000000);
  EXPECT_EQ(db_allocated_size(kPoolC), 180000001);
  db_alloc(180000001, "c");
  EXPECT_GE(db_allocated_size(kPoolC) - 180000001, 30000000);
}

TEST_F(Pools, ScratchCounterCyclesAndNoFileIsLeft) {
  const int32_t expected[] = {1, 2, 1, 2};
  db_mem_tmp_ = 0;
  for (int32_t digit : expected) {
    db_alloc(db_allocated_size(kPoolR), "r");
    EXPECT_EQ(db_mem_tmp_, digit);
  }
  EXPECT_EQ(files_in_folder(), 0);
}

TEST_F(Pools, SpillKeepsTheContents) {
  db_iexpand_("ip_node_i2u", 1, 40);
  for (int j = 1; j <= 40; ++j) db_at(slot::ip_node_i2u, j) = 7 * j;
  const int64_t spills = blocks_.spills;
  const int64_t old_size = db_allocated_size(kPoolI);
  blocks_.refusals = 1;  // no second block: spill
  db_alloc(old_size, "i");
  EXPECT_EQ(blocks_.spills, spills + 1);
  EXPECT_GT(db_allocated_size(kPoolI), old_size);
  for (int j = 1; j <= 40; ++j) ASSERT_EQ(db_at(slot::ip_node_i2u, j), 7 * j);
  EXPECT_EQ(files_in_folder(), 0);
}

TEST_F(Pools, SpillDuringANamedGrowthRepublishesTheArraysBehind) {
  db_rexpand_("ip_node_coord", 1, 20);
  db_rexpand_("ip_node_velo", 1, 20);
  for (int j = 1; j <= 20; ++j) db_at(slot::ip_node_velo, j) = 0.5 * j;
  DbView<double> velo = db_view(slot::ip_node_velo);
  const int64_t spills = blocks_.spills;
  blocks_.refusals = 1;
  db_rexpand_("ip_node_coord", 1, 100);
  EXPECT_EQ(blocks_.spills, spills + 1);
  EXPECT_TRUE(velo.stale());
  EXPECT_EQ(first_position(slot::ip_node_velo), 121);
  for (int j = 1; j <= 20; ++j) ASSERT_EQ(db_at(slot::ip_node_velo, j), 0.5 * j);
  for (int j = 21; j <= 120; ++j) ASSERT_EQ(db_at(slot::ip_node_coord, j), 0.0);
}

TEST_F(Pools, SpillIntoTheTemporaryFolderWhenTheOutputFolderRefuses) {
  set_output_folder((folder_ / "no_such_folder").string());
  output_file_names_();
  db_sexpand_("ip_sph_coord", 1, 10);
  db_at(slot::ip_sph_coord, 10) = 3.5f;
  blocks_.refusals = 1;
  db_alloc(db_allocated_size(kPoolS), "s");
  EXPECT_EQ(db_at(slot::ip_sph_coord, 10), 3.5f);
}

TEST_F(Pools, NoBlockAfterTheSpillIsOutOfMemory) {
  blocks_.refusals = 2;
  EXPECT_DB_STOP(db_alloc(db_allocated_size(kPoolR), "r"), "Error, out of memory");
}

// A restart sets the allocated size back to 0 and recreates the pool with
// its saved size, or the saved increment when that is larger.
TEST_F(Pools, RecreationAfterTheSizeIsSetBackToZero) {
  db_allocated_size(kPoolR) = 0;
  db_growth_increment(kPoolR) = 500;
  db_alloc(100, "r");
  EXPECT_EQ(db_allocated_size(kPoolR), 500);
  db_allocated_size(kPoolI) = 0;
  db_growth_increment(kPoolI) = 10;
  db_alloc(300, "i");
  EXPECT_EQ(db_allocated_size(kPoolI), 301);
  ia(301) = 4;
  EXPECT_EQ(ia(301), 4);
}

TEST_F(Pools, InvalidPoolLetterStops) {
  EXPECT_DB_STOP(db_alloc(10, "x"), "Invalid array type in db_alloc");
  EXPECT_DB_STOP(db_alloc(10, "I"), "Invalid array type in db_alloc");
}

TEST_F(Pools, ShrinkLeavesThePoolAlone) {
  const int64_t size = db_allocated_size(kPoolC);
  db_shrink("c");
  EXPECT_EQ(db_allocated_size(kPoolC), size);
}

// Positions are 64-bit: a character pool past 2^31 elements is addressed and
// grown like any other.
TEST_F(Pools, PoolsBeyondTwoToTheThirtyOneElements) {
  const int64_t beyond = (int64_t{1} << 31) + 100;
  db_cstore_("ip_file_list", 1, "first", 5);
  db_cexpand_("ip_part_title", 1, beyond);
  db_cstore_("ip_part_set_title", 1, "tail", 4);
  EXPECT_EQ(first_position(slot::ip_part_set_title), 1 + beyond);
  EXPECT_EQ(db_at(slot::ip_part_title, beyond), ' ');
  EXPECT_EQ(std::string(&db_at(slot::ip_part_set_title, 1), 4), "tail");
  EXPECT_EQ(std::string(&db_at(slot::ip_file_list, 1), 5), "first");
}

// ---- Reservations ------------------------------------------------------------

// With small pools and no increment, a reservation of amount A grows a pool to
// exactly used + A + 1 elements, so the amount can be read back.
class Reservation : public SmallDatabase {
 protected:
  void SetUp() override {
    SmallDatabase::SetUp();
    set_global_defaults_();
    std::fill(std::begin(iglobal_), std::end(iglobal_), 0);
    fresh_pools();
  }
  // One-element pools without increment: a growth to position n gives n + 1.
  static void fresh_pools() {
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(0, pool);
  }
  void TearDown() override {
    set_global_defaults_();
    SmallDatabase::TearDown();
  }
  // Amount reserved beyond the used size, or 0 when the pool did not grow.
  static int64_t reserved(DbPool p, int64_t size_before) {
    const int64_t size = db_allocated_size(p);
    return size == size_before ? 0 : size - 1 - db_used_size(p);
  }
  struct Sizes {
    int64_t r, s, i, c;
  };
  static Sizes sizes() {
    return {db_allocated_size(kPoolR), db_allocated_size(kPoolS), db_allocated_size(kPoolI),
            db_allocated_size(kPoolC)};
  }
  static void expect_reserved(const Sizes& before, int64_t r, int64_t s, int64_t i) {
    EXPECT_EQ(reserved(kPoolR, before.r), r);
    EXPECT_EQ(reserved(kPoolS, before.s), s);
    EXPECT_EQ(reserved(kPoolI, before.i), i);
    EXPECT_EQ(reserved(kPoolC, before.c), 0);
  }
};

TEST_F(Reservation, GlobalGrowsOnlyPositiveAmounts) {
  db_iexpand_("ip_node_bc", 1, 10);
  Sizes before = sizes();
  alloc_memory_global_(0, -5, 100, 0);
  expect_reserved(before, 0, 0, 100);
  before = sizes();
  alloc_memory_global_(0, 0, 20, 0);  // fits: used 10 + 20 < 111
  expect_reserved(before, 0, 0, 0);
}

TEST_F(Reservation, NodesStageOne) {
  ig(1) = 10;     // tetl
  ig(2) = 20;     // hexl
  ig(7) = 5;      // pril
  ig(22) = 3;     // shells
  ig(11) = 1000;  // nodes
  ig(147) = 1500;
  ig(149) = 400;
  const Sizes before = sizes();
  alloc_memory_nodes_(1);
  // 2 (4*10 + 8*20 + 6*5 + 4*3) + 3*1000 + 2*1500 + 5*400 + 1
  expect_reserved(before, 3000, 0, 484 + 3000 + 3000 + 2000 + 1);
}

TEST_F(Reservation, NodesStageTwoTakesTheWidestScratch) {
  ig(11) = 100;   // nodes
  ig(16) = 900;   // faces
  ig(170) = 50;   // all elements
  ig(181) = 400;  // SPH particles
  const Sizes before = sizes();
  alloc_memory_nodes_(2);
  // r: 38*100 + max(600, 900); s: 100 + 900; i: max(600, 2700, 150, 1200) + 3 + 5500 + 900 + 100 +
  // 11
  expect_reserved(before, 4700, 1000, 2700 + 3 + 5500 + 900 + 100 + 11);
}

TEST_F(Reservation, ElementsStageOne) {
  ig(2) = 10;   // hexl
  ig(9) = 2;    // pric
  ig(22) = 4;   // shells
  ig(361) = 3;  // fields per point
  const Sizes before = sizes();
  alloc_memory_elements_(1);
  // r: (670 + 8*3)*10 + (2455 + 28*3)*2 + 2*4; s: 76*10 + 228*2; i: 38*10 + 65*2 + 44 + 10*10
  expect_reserved(before, 6940 + 5078 + 8, 760 + 456, 380 + 130 + 44 + 100);
}

TEST_F(Reservation, ElementsStageTwoScalesByOnePointTwo) {
  ig(1) = 10;  // tetl: Kt = 10
  ig(22) = 5;  // shells
  ig(188) = 7;
  ig(196) = 3;
  const Sizes before = sizes();
  alloc_memory_elements_(2);
  // X = 4*10 + 5 = 45, Y = 6*10 + 4*5 = 80; r: 1.2 (320 + 450 + 10) = 936;
  // s: 1.2 * 270 = 324; i: 1.2 (1800 + 1440 + 3) = 3891.6 -> 3891
  expect_reserved(before, 936, 324, 3891);
}

TEST_F(Reservation, ContactStagesFollowTheGpuSwitch) {
  ig(11) = 100;  // nodes
  ig(16) = 40;   // faces
  ig(629) = 2;   // contacts
  ig(630) = 30;  // triangles
  ig(1187) = 8;  // contact points
  ig(637) = 20;  // candidates per point
  Sizes before = sizes();
  alloc_memory_contact_(2, 5, 6);
  // s: 12 + 1500 + 200 + 1170 + 200; i: 40 + 5 + 540 + 1 + 1200 (no GPU contact)
  expect_reserved(before, 0, 3082, 1786);
  ig(kGpuContact) = 1;
  fresh_pools();
  before = sizes();
  alloc_memory_contact_(3, 5, 0);
  // r: 50; s: 55 + 30; i: 30 + 25 + 100 + 160 + 28*8
  expect_reserved(before, 50, 85, 30 + 25 + 100 + 160 + 224);
}

TEST_F(Reservation, UnknownStagesReserveNothing) {
  ig(11) = 1000;
  const Sizes before = sizes();
  alloc_memory_nodes_(3);
  alloc_memory_elements_(0);
  alloc_memory_node_split_(5, 10, 10);
  alloc_memory_contact_(4, 10, 10);
  expect_reserved(before, 0, 0, 0);
}

TEST_F(Reservation, ParticlesWithoutGpu) {
  ig(11) = 10;    // nodes
  ig(16) = 4;     // faces
  ig(145) = 2;    // domains
  ig(151) = 100;  // particles
  ig(163) = 5;    // contact list per particle
  const Sizes before = sizes();
  alloc_memory_particles_(1, 2, 3, 4);
  // s: 10400 + 60 + 2 + 138 + 24 + 16 + 1 + 6*5*100; i: 4400 + 98 + 8 + 1 + 1 + 3*5*100
  expect_reserved(before, 0, 10641 + 3000, 4508 + 1500);
}

}  // namespace
