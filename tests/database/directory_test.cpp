// Named-array directory: lookup, publication, start-up state and addressing.

#include <gtest/gtest.h>

#include "db_test_support.h"

namespace {

using Directory = SmallDatabase;

TEST_F(Directory, StartUpStateIsEmpty) {
  db_reset_();
  for (const DbSlotPair& pair : db_pointer_) {
    ASSERT_EQ(pair.first, 1);
    ASSERT_EQ(pair.last, 0);
  }
  for (int64_t w : ipi_names_) ASSERT_EQ(w, 1);
  for (int64_t w : ipr_names_) ASSERT_EQ(w, 1);
  for (int64_t w : ips_names_) ASSERT_EQ(w, 1);
  for (int64_t w : ipc_names_) ASSERT_EQ(w, 1);
  for (int64_t w : db_array_size_) ASSERT_EQ(w, 0);
  EXPECT_EQ(db_mem_tmp_, 0);
}

struct LookupCase {
  const char* name;
  const char* pool;
  int64_t first_slot, next_slot;
};
const LookupCase kLookups[] = {
    {"ip_ikey", "i", 1, 1001},
    {"ip_petrify_solid", "i", 3717, 3726},
    {"ip_sph_sptr", "s", 234, 334},
    {"ip_iend", "i", 3771, 3772},
    {"ip_node_coord    ", "r", 2037, 2038},
    {"ip_parm_size", "irsc", 3001, 3002},
    {"ip_ckey", "c", 1, 1001},
    {"ip_python_buffer", "c", 1021, 1022},
};

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, GivesTheSlotRange) {
  const LookupCase& c = GetParam();
  int64_t first = -1, next = -1;
  db_pointer_id_(c.name, first, next, c.pool);
  EXPECT_EQ(first, c.first_slot);
  EXPECT_EQ(next, c.next_slot);
}
INSTANTIATE_TEST_SUITE_P(Directory, Lookup, ::testing::ValuesIn(kLookups));

TEST_F(Directory, LookupSetsThePoolsNamedSlotCount) {
  EXPECT_EQ(db_named_slot_count(kPoolS), 0);
  int64_t first = 0, next = 0;
  db_pointer_id_("ip_sph_coord", first, next, "s");
  EXPECT_EQ(db_named_slot_count(kPoolS), 385);
  EXPECT_EQ(db_named_slot_count(kPoolI), 0);
}

struct BadLookupCase {
  const char* name;
  const char* pool;
};
const BadLookupCase kBadLookups[] = {
    {"IP_NODE_COORD", "r"},   // letter case counts
    {" ip_node_coord", "r"},  // so do leading blanks
    {"ip_node_coord", "i"},   // pools do not share names
    {"ip_ikey", "I"},         // pool letters are lower case
    {"ip_ikey", "x"},        {"", "i"}, {"ip_node_coordinates_x", "r"},
};

class BadLookup : public ::testing::TestWithParam<BadLookupCase> {};

TEST_P(BadLookup, StopsWithTheNameAndANonZeroCode) {
  const BadLookupCase& c = GetParam();
  int64_t first = 0, next = 0;
  EXPECT_DB_STOP(db_pointer_id_(c.name, first, next, c.pool),
                 "Error: Invalid pointer name\n       .{20}\n");
}
INSTANTIATE_TEST_SUITE_P(Directory, BadLookup, ::testing::ValuesIn(kBadLookups));

TEST_F(Directory, InvalidNameLineHoldsTheNameInTwentyColumns) {
  int64_t first = 0, next = 0;
  EXPECT_DB_STOP(db_pointer_id_("ip_no_such_name", first, next, "i"),
                 " Error: Invalid pointer name\n       ip_no_such_name     \n");
}

TEST_F(Directory, PublicationWithAnInvalidPoolStops) {
  EXPECT_DB_STOP(db_pointer_update_("x"), "Error: Invalid pointer name");
}

TEST_F(Directory, GrowthRepublishesTheSlotsBehind) {
  db_rexpand_("ip_node_coord", 1, 100);
  EXPECT_EQ(db_pair(kPoolR, 2037).first, 1);
  for (int64_t k = 2038; k <= 2496; ++k) {
    ASSERT_EQ(db_pair(kPoolR, k).first, 101) << k;
    ASSERT_EQ(ipr_names_[k - 1], 101) << k;
  }
  for (int64_t k = 1; k <= 2037; ++k) ASSERT_EQ(ipr_names_[k - 1], 1) << k;
  // Other pools are not touched.
  for (int64_t w : ipi_names_) ASSERT_EQ(w, 1);
}

TEST_F(Directory, ElementAddressingFollowsTheNameRecord) {
  db_iexpand_("ip_ipos", 5, 4);
  db_iexpand_("ip_node_i2u", 1, 3);
  for (int j = 1; j <= 3; ++j) db_at(slot::ip_node_i2u, j) = 10 * j;
  // ip_node_i2u lies behind the four elements of ip_ipos(5).
  EXPECT_EQ(first_position(slot::ip_node_i2u), 5);
  EXPECT_EQ(ia(5), 10);
  EXPECT_EQ(ia(7), 30);
  EXPECT_EQ(db_at(slot::ip_node_i2u, 2), 20);
  EXPECT_EQ(first_position(db_sub(slot::ip_ipos, 5)), 1);
  EXPECT_EQ(db_sub(slot::ip_ipos, 1000), 3000);
  EXPECT_EQ(db_sub(slot::ip_ipos, 0), slot::ip_ipos);
  EXPECT_EQ(db_sub(slot::ip_petrify_solid, 9), 3725);
}

TEST_F(Directory, SubIndexBeyondTheNameStops) {
  EXPECT_DB_STOP(db_sub(slot::ip_ipos, 1001), "Error: exceeding pointer array size");
  EXPECT_DB_STOP(db_sub(slot::ip_node_coord, 2), "Error: exceeding pointer array size");
}

}  // namespace
