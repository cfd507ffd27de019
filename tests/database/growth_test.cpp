// Growth, shrink and append of named arrays; removal of keyword data.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "db_test_support.h"

namespace {

using Growth = SmallDatabase;

int64_t first(DbPool p, int64_t k) {
  return db_pair(p, k).first;
}
int64_t last(DbPool p, int64_t k) {
  return db_pair(p, k).last;
}

TEST_F(Growth, GrowingFromStartUpShiftsEveryLaterSlot) {
  const int64_t k = slot::ip_node_i2u;
  db_iexpand_("ip_node_i2u", 1, 7);
  EXPECT_EQ(first(kPoolI, k), 1);
  EXPECT_EQ(last(kPoolI, k), 0);
  for (int64_t s = k + 1; s <= 3771; ++s) {
    ASSERT_EQ(first(kPoolI, s), 8) << s;
    ASSERT_EQ(last(kPoolI, s), 7) << s;
    ASSERT_EQ(ipi_names_[s - 1], 8) << s;
  }
  EXPECT_EQ(db_used_size(kPoolI), 7);
  for (int64_t j = 1; j <= 7; ++j) EXPECT_EQ(ia(j), 0);
  EXPECT_EQ(db_capacity(kPoolI, k), 7);
}

TEST_F(Growth, ValuesOfEveryArrayArePreserved) {
  db_rexpand_("ip_node_velo", 1, 3);
  db_rexpand_("ip_node_coord", 1, 3);  // lies before ip_node_velo
  for (int j = 1; j <= 3; ++j) {
    db_at(slot::ip_node_coord, j) = j;
    db_at(slot::ip_node_velo, j) = 10.0 * j;
  }
  db_rexpand_("ip_node_coord", 1, 2);
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_node_coord), 5);
  EXPECT_EQ(first_position(slot::ip_node_velo), 6);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(db_at(slot::ip_node_coord, j), j);
    EXPECT_EQ(db_at(slot::ip_node_velo, j), 10.0 * j);
  }
  EXPECT_EQ(db_at(slot::ip_node_coord, 4), 0.0);
  EXPECT_EQ(db_at(slot::ip_node_coord, 5), 0.0);
}

TEST_F(Growth, TheLastRealSlotMovesNothing) {
  db_iexpand_("ip_node_i2u", 1, 2);
  ia(1) = 5;
  ia(2) = 6;
  db_iexpand_("ip_em_cable_ival_b", 1, 4);
  EXPECT_EQ(ia(1), 5);
  EXPECT_EQ(ia(2), 6);
  for (int64_t j = 3; j <= 6; ++j) EXPECT_EQ(ia(j), 0);
  EXPECT_EQ(first(kPoolI, 3771), 7);
  EXPECT_EQ(first(kPoolI, 3770), 3);
  EXPECT_EQ(db_used_size(kPoolI), 6);
}

TEST_F(Growth, SubIndexZeroOrNegativeIsOne) {
  db_iexpand_("ip_ikey", 0, 2);
  db_iexpand_("ip_ikey", -3, 3);
  EXPECT_EQ(db_capacity(kPoolI, 1), 5);
  EXPECT_EQ(db_capacity(kPoolI, 2), 0);
}

TEST_F(Growth, SubIndexBeyondTheNameStops) {
  EXPECT_DB_STOP(db_iexpand_("ip_ikey", 1001, 5), "Error: exceeding pointer array size");
  EXPECT_DB_STOP(db_istore_("ip_node_bc", 2, std::vector<int32_t>{1}, 1),
                 "Error: exceeding pointer array size");
}

TEST_F(Growth, TheEndMarkerIsNeverGrown) {
  EXPECT_DB_STOP(db_iexpand_("ip_iend", 1, 5), "Error: exceeding pointer array size");
  EXPECT_DB_STOP(db_cstore_("ip_cend", 1, "abc", 3), "Error: exceeding pointer array size");
}

TEST_F(Growth, ByZeroChangesNothing) {
  db_iexpand_("ip_node_bc", 1, 4);
  const auto before = std::vector<DbSlotPair>(db_pointer_, db_pointer_ + 3771);
  const uint64_t generation = db_arrays_.generation[kPoolI];
  db_iexpand_("ip_node_bc", 1, 0);
  for (int64_t k = 0; k < 3771; ++k) {
    ASSERT_EQ(db_pointer_[k].first, before[k].first);
    ASSERT_EQ(db_pointer_[k].last, before[k].last);
  }
  EXPECT_EQ(db_arrays_.generation[kPoolI], generation);
}

TEST_F(Growth, NewElementsTakeThePoolsFillValue) {
  db_cexpand_("ip_part_title", 1, 5);
  for (int64_t j = 1; j <= 5; ++j) EXPECT_EQ(db_at(slot::ip_part_title, j), ' ');
  db_sexpand_("ip_sph_coord", 1, 3);
  for (int64_t j = 1; j <= 3; ++j) EXPECT_EQ(db_at(slot::ip_sph_coord, j), 0.0f);
}

TEST_F(Growth, ShrinkMovesLaterArraysDown) {
  db_iexpand_("ip_node_i2u", 1, 6);
  db_iexpand_("ip_node_u2i", 1, 4);
  for (int j = 1; j <= 6; ++j) db_at(slot::ip_node_i2u, j) = j;
  for (int j = 1; j <= 4; ++j) db_at(slot::ip_node_u2i, j) = 100 + j;
  db_istore_("ip_node_i2u", 1, std::vector<int32_t>{}, 0);
  const int64_t last_before = last(kPoolI, slot::ip_node_i2u);

  db_iexpand_("ip_node_i2u", 1, -3);
  EXPECT_EQ(db_capacity(kPoolI, slot::ip_node_i2u), 3);
  EXPECT_EQ(first_position(slot::ip_node_u2i), 4);
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(db_at(slot::ip_node_u2i, j), 100 + j);
  for (int64_t p = 8; p <= 10; ++p) EXPECT_EQ(ia(p), 0);  // vacated top of the used range
  EXPECT_EQ(last(kPoolI, slot::ip_node_i2u), last_before);
  EXPECT_EQ(db_used_size(kPoolI), 7);
}

TEST_F(Growth, ShrinkBelowZeroLengthStops) {
  db_iexpand_("ip_node_i2u", 1, 2);
  EXPECT_DB_STOP(db_iexpand_("ip_node_i2u", 1, -3), "Error: shrinking a named array");
}

TEST_F(Growth, ShrinkKeepsTheLastFilledPositionInsideTheArray) {
  const int32_t values[] = {1, 2, 3, 4, 5};
  db_istore_("ip_node_bc", 1, values, 5);
  const int64_t capacity = db_capacity(kPoolI, slot::ip_node_bc);
  db_iexpand_("ip_node_bc", 1, -(capacity - 2));
  EXPECT_EQ(db_filled_length(kPoolI, slot::ip_node_bc), 2);
}

TEST_F(Growth, AppendToAnEmptyArrayGrowsItByTenThousand) {
  const int64_t k = slot::ip_node_bc;
  db_iexpand_("ip_node_i2u", 1, 3);  // so that ip_node_bc does not start at 1
  const int32_t values[] = {4, 5, 6, 7, 8};
  db_istore_("ip_node_bc", 1, values, 5);
  EXPECT_EQ(db_capacity(kPoolI, k), 10000);
  EXPECT_EQ(last(kPoolI, k), first(kPoolI, k) + 4);
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(db_at(slot::ip_node_bc, j), values[j - 1]);
  EXPECT_EQ(db_at(slot::ip_node_bc, 6), 0);
}

TEST_F(Growth, LargeAppendGrowsByWhatItNeeds) {
  std::vector<double> values(12000);
  std::iota(values.begin(), values.end(), 1.0);
  db_rstore_("ip_node_mass", 1, values, 12000);
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_node_mass), 12000);
  EXPECT_EQ(db_filled_length(kPoolR, slot::ip_node_mass), 12000);
  EXPECT_EQ(db_at(slot::ip_node_mass, 12000), 12000.0);
}

TEST_F(Growth, AppendThatFitsDoesNotGrow) {
  db_sexpand_("ip_node_wear", 1, 4);
  const uint64_t generation = db_arrays_.generation[kPoolS];
  const float values[] = {1.f, 2.f, 3.f, 4.f};
  db_sstore_("ip_node_wear", 1, values, 4);
  EXPECT_EQ(db_capacity(kPoolS, slot::ip_node_wear), 4);
  EXPECT_EQ(db_arrays_.generation[kPoolS], generation);
  EXPECT_EQ(db_at(slot::ip_node_wear, 4), 4.f);
}

TEST_F(Growth, NegativeAppendMovesTheLastFilledPositionBack) {
  db_cstore_("ip_file_list", 1, "abcdef", 6);
  db_cstore_("ip_file_list", 1, "", -2);
  EXPECT_EQ(db_filled_length(kPoolC, slot::ip_file_list), 4);
  db_cstore_("ip_file_list", 1, "XY", 2);
  EXPECT_EQ(std::string(db_view(slot::ip_file_list).data(), 6), "abcdXY");
  EXPECT_DB_STOP(db_cstore_("ip_file_list", 1, "", -7), "Error: moving the last filled position");
}

TEST_F(Growth, GenericOperationsSelectThePoolByItsLetter) {
  const double reals[] = {1.5, 2.5};
  db_store_("ip_node_coord", 1, reals, 2, "rsc");
  db_expand_("ip_node_velo", 1, 3, "r");
  db_expand_dp_("ip_node_acc", 1, 2, "r");
  db_expand_long_("ip_node_disp", 1, 1, "r");
  EXPECT_EQ(db_at(slot::ip_node_coord, 2), 2.5);
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_node_velo), 3);
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_node_acc), 2);
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_node_disp), 1);
}

TEST_F(Growth, GenericOperationWithAnInvalidPoolLetterStops) {
  EXPECT_DB_STOP(db_expand_("ip_node_velo", 1, 3, "x"), "Error: Invalid pointer name");
  EXPECT_DB_STOP(db_store_("ip_node_velo", 1, nullptr, 0, "R"), "Error: Invalid pointer name");
}

// Growth of a pool block underneath named arrays: the pool moves, positions
// and contents stay.
TEST_F(Growth, PoolGrowthKeepsPositionsAndContents) {
  db_iexpand_("ip_node_i2u", 1, 10);
  db_iexpand_("ip_node_u2i", 1, 10);
  for (int j = 1; j <= 10; ++j) db_at(slot::ip_node_u2i, j) = j * j;
  db_iexpand_("ip_node_i2u", 1, 1000);  // beyond the small pool
  EXPECT_GT(db_allocated_size(kPoolI), db_used_size(kPoolI));
  EXPECT_EQ(first_position(slot::ip_node_u2i), 1011);
  for (int j = 1; j <= 10; ++j) EXPECT_EQ(db_at(slot::ip_node_u2i, j), j * j);
}

TEST_F(Growth, SlotFormsMatchTheNamedForms) {
  db_expand(slot::ip_node_coord, 6);
  const double values[] = {7.0, 8.0};
  db_append(slot::ip_node_velo, values);
  db_append(slot::ip_part_title, "title");
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_node_coord), 6);
  EXPECT_EQ(db_at(slot::ip_node_velo, 2), 8.0);
  EXPECT_EQ(db_at(slot::ip_part_title, 1), 't');
}

TEST_F(Growth, RemovalOfKeywordDataEmptiesTheListedIds) {
  const int32_t ints[] = {1, 2, 3, 4};
  const double reals[] = {1.0, 2.0};
  for (int32_t kw : {3, 9}) {
    db_istore_("ip_ikey", kw, ints, 4);
    db_rstore_("ip_rkey", kw, reals, 2);
    db_cstore_("ip_ckey", kw, "text", 4);
    db_istore_("ip_ipos", kw, ints, 3);
    keyword_command_count(kw) = 2;
  }
  const int64_t used_i = db_used_size(kPoolI), used_r = db_used_size(kPoolR);
  const int64_t used_c = db_used_size(kPoolC);
  const int64_t cap_i = db_capacity(kPoolI, 3), cap_r = db_capacity(kPoolR, 3);
  const int64_t cap_c = db_capacity(kPoolC, 3);

  db_remove_keyword_data_();

  for (DbPool p : {kPoolI, kPoolR, kPoolC}) {
    EXPECT_EQ(db_capacity(p, 3), 0);
    EXPECT_EQ(last(p, 3), first(p, 3) - 1);
  }
  EXPECT_EQ(keyword_command_count(3), 0);
  EXPECT_EQ(keyword_command_count(9), 2);
  EXPECT_EQ(db_used_size(kPoolI), used_i - cap_i);
  EXPECT_EQ(db_used_size(kPoolR), used_r - cap_r);
  EXPECT_EQ(db_used_size(kPoolC), used_c - cap_c);
  EXPECT_EQ(db_filled_length(kPoolI, db_sub(slot::ip_ipos, 3)), 3);  // positions stay
  EXPECT_EQ(db_at(db_sub(slot::ip_ikey, 9), 4), 4);
  EXPECT_EQ(db_at(db_sub(slot::ip_rkey, 9), 2), 2.0);
  EXPECT_EQ(db_at(db_sub(slot::ip_ckey, 9), 1), 't');
  EXPECT_EQ(db_filled_length(kPoolI, db_sub(slot::ip_ikey, 9)), 4);
}

// ---- Views -------------------------------------------------------------------

TEST_F(Growth, ViewCoversTheArrayAndStaysFreshWithoutGrowth) {
  db_rexpand_("ip_node_coord", 1, 4);
  DbView<double> coord = db_view(slot::ip_node_coord);
  EXPECT_EQ(coord.size(), 4);
  coord(1) = 1.0;
  coord[3] = 4.0;
  EXPECT_EQ(db_at(slot::ip_node_coord, 1), 1.0);
  EXPECT_EQ(db_at(slot::ip_node_coord, 4), 4.0);
  db_iexpand_("ip_node_bc", 1, 100);  // another pool
  EXPECT_FALSE(coord.stale());
}

TEST_F(Growth, ViewTakenBeforeGrowthIsStale) {
  db_rexpand_("ip_node_coord", 1, 4);
  db_rexpand_("ip_node_velo", 1, 4);
  DbView<double> velo = db_view(slot::ip_node_velo);
  db_rexpand_("ip_node_coord", 1, 1);  // moves ip_node_velo
  EXPECT_TRUE(velo.stale());
  EXPECT_FALSE(db_view(slot::ip_node_velo).stale());
  DbView<char> title = db_view(slot::ip_part_title);
  db_alloc(db_allocated_size(kPoolC), "c");  // the block itself may move
  EXPECT_TRUE(title.stale());
}

#if KESTROM_DB_VIEW_CHECKS
TEST_F(Growth, DebugBuildStopsOnAStaleView) {
  db_rexpand_("ip_node_coord", 1, 4);
  db_rexpand_("ip_node_velo", 1, 4);
  DbView<double> velo = db_view(slot::ip_node_velo);
  db_rexpand_("ip_node_coord", 1, 1);
  EXPECT_DB_STOP(velo(1) = 2.0, "view used after its pool grew");
  EXPECT_DB_STOP((void)velo.data(), "view used after its pool grew");
}

TEST_F(Growth, DebugBuildStopsOnAnIndexOutOfRange) {
  db_iexpand_("ip_node_bc", 1, 3);
  DbView<int32_t> bc = db_view(slot::ip_node_bc);
  EXPECT_DB_STOP(bc(4) = 1, "index out of range");
  EXPECT_DB_STOP(bc[-1] = 1, "index out of range");
}
#endif

TEST_F(Growth, ViewOfTheEndMarkerStops) {
  EXPECT_DB_STOP(db_view(slot::ip_rend), "Error: no named array in slot 2496");
}

}  // namespace
