// Batched growth: the same growths collected by a DbGrowthBatch and applied
// together leave the pools, the pointer table, the name records and the size
// words exactly as one-by-one growths do.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "db_test_support.h"

namespace {

using GrowthBatch = SmallDatabase;

// ---- Whole-database snapshot ----------------------------------------------------

struct Snapshot {
  std::vector<char> pools[kDbPoolCount];  // positions 1..extent, as bytes
  std::vector<int64_t> pairs;             // all 40,000 pairs
  std::vector<int64_t> names;             // the four name records
  std::vector<int64_t> sizes;             // db_array_size_
  int32_t scratch_counter = 0;
};

// Positions 1 to the highest used size a run reached: above the used size, the
// positions a shrink vacated hold the fill value.
struct Extent {
  int64_t positions[kDbPoolCount] = {};
  void note() {
    for (int p = 0; p < kDbPoolCount; ++p)
      positions[p] = std::max(positions[p], db_used_size(DbPool(p)));
  }
};

Snapshot take_snapshot(const Extent& extent) {
  Snapshot s;
  const char* blocks[kDbPoolCount] = {reinterpret_cast<const char*>(db_arrays_.ia),
                                      reinterpret_cast<const char*>(db_arrays_.ra),
                                      reinterpret_cast<const char*>(db_arrays_.sa), db_arrays_.ca};
  const size_t bytes[kDbPoolCount] = {4, 8, 4, 1};
  for (int p = 0; p < kDbPoolCount; ++p) {
    const size_t n = static_cast<size_t>(extent.positions[p]) * bytes[p];
    s.pools[p].assign(blocks[p], blocks[p] + n);
  }
  for (const DbSlotPair& pair : db_pointer_) {
    s.pairs.push_back(pair.first);
    s.pairs.push_back(pair.last);
  }
  s.names.insert(s.names.end(), std::begin(ipi_names_), std::end(ipi_names_));
  s.names.insert(s.names.end(), std::begin(ipr_names_), std::end(ipr_names_));
  s.names.insert(s.names.end(), std::begin(ips_names_), std::end(ips_names_));
  s.names.insert(s.names.end(), std::begin(ipc_names_), std::end(ipc_names_));
  s.sizes.assign(std::begin(db_array_size_), std::end(db_array_size_));
  s.scratch_counter = db_mem_tmp_;
  return s;
}

void expect_same(const Snapshot& a, const Snapshot& b) {
  for (int p = 0; p < kDbPoolCount; ++p) {
    ASSERT_EQ(a.pools[p].size(), b.pools[p].size()) << "pool " << p;
    const auto diff = std::mismatch(a.pools[p].begin(), a.pools[p].end(), b.pools[p].begin());
    EXPECT_TRUE(diff.first == a.pools[p].end())
        << "pool " << p << " differs at byte " << (diff.first - a.pools[p].begin());
  }
  EXPECT_EQ(a.pairs, b.pairs);
  EXPECT_EQ(a.names, b.names);
  EXPECT_EQ(a.sizes, b.sizes);
  EXPECT_EQ(a.scratch_counter, b.scratch_counter);
}

// ---- Random operation sequences ------------------------------------------------------

enum class Op { kGrow, kWrite, kAppend, kView, kApply };

struct Step {
  Op op;
  DbPool pool;
  int64_t slot;
  int64_t n;       // growth, element index or append count
  int64_t value;   // value written
  int64_t expect;  // capacity after the step (one-by-one run)
};

int64_t capacity_of(DbPool p, int64_t k) {
  return db_capacity(p, k);
}

void write_element(DbPool p, int64_t k, int64_t j, int64_t value) {
  const int64_t position = db_pair(p, k).first + j - 1;
  switch (p) {
    case kPoolI:
      ia(position) = static_cast<int32_t>(value);
      break;
    case kPoolR:
      ra(position) = static_cast<double>(value) + 0.25;
      break;
    case kPoolS:
      sa(position) = static_cast<float>(value) + 0.5f;
      break;
    case kPoolC:
      ca(position) = static_cast<char>('a' + value % 26);
      break;
  }
}

void append_values(DbPool p, int64_t k, int64_t count, int64_t value) {
  const auto n = static_cast<size_t>(count);
  switch (p) {
    case kPoolI: {
      std::vector<int32_t> v(n, static_cast<int32_t>(value));
      db_append(static_cast<slot::I>(k), v);
      break;
    }
    case kPoolR: {
      std::vector<double> v(n, static_cast<double>(value));
      db_append(static_cast<slot::R>(k), v);
      break;
    }
    case kPoolS: {
      std::vector<float> v(n, static_cast<float>(value));
      db_append(static_cast<slot::S>(k), v);
      break;
    }
    case kPoolC: {
      std::string v(n, static_cast<char>('A' + value % 26));
      db_append(static_cast<slot::C>(k), v);
      break;
    }
  }
}

int64_t view_size(DbPool p, int64_t k) {
  switch (p) {
    case kPoolI:
      return db_view(static_cast<slot::I>(k)).size();
    case kPoolR:
      return db_view(static_cast<slot::R>(k)).size();
    case kPoolS:
      return db_view(static_cast<slot::S>(k)).size();
    case kPoolC:
      break;
  }
  return db_view(static_cast<slot::C>(k)).size();
}

void grow(DbPool p, int64_t k, int64_t n) {
  switch (p) {
    case kPoolI:
      return db_expand(static_cast<slot::I>(k), n);
    case kPoolR:
      return db_expand(static_cast<slot::R>(k), n);
    case kPoolS:
      return db_expand(static_cast<slot::S>(k), n);
    case kPoolC:
      return db_expand(static_cast<slot::C>(k), n);
  }
}

void run_step(Step& step, bool record) {
  switch (step.op) {
    case Op::kGrow:
      grow(step.pool, step.slot, step.n);
      break;
    case Op::kWrite:
      write_element(step.pool, step.slot, step.n, step.value);
      break;
    case Op::kAppend:
      append_values(step.pool, step.slot, step.n, step.value);
      break;
    case Op::kView:
      EXPECT_EQ(view_size(step.pool, step.slot), capacity_of(step.pool, step.slot));
      break;
    case Op::kApply:
      db_apply_growth_batch();
      break;
  }
  const int64_t capacity = capacity_of(step.pool, step.slot);
  if (record) {
    step.expect = capacity;
  } else {
    EXPECT_EQ(capacity, step.expect) << "slot " << step.slot << " of pool " << step.pool;
  }
}

struct SequenceCase {
  const char* name;
  uint64_t seed;
  int steps;
  int64_t largest_growth;  // beyond the small pools: many pool growths
  int failing_blocks;      // block requests that fail (spill) before the run
  bool start_sizes;        // the increments of a fresh run
};

// Draws the steps while running them one by one. The batch run may write only
// into arrays with no pending growth, so the draw tracks which slots have
// been grown since the pool's pending growths were last applied.
std::vector<Step> draw_and_run(const SequenceCase& c, Extent& extent) {
  std::mt19937_64 random(c.seed);
  auto below = [&](int64_t n) { return static_cast<int64_t>(random() % uint64_t(n)); };
  // A few favourite slots per pool so that slots repeat, plus the slot just
  // before each end marker and the first slot.
  std::vector<int64_t> favourites[kDbPoolCount];
  for (int p = 0; p < kDbPoolCount; ++p) {
    const int64_t last_real = kDbNamedSlots[p] - 1;
    favourites[p] = {1, last_real};
    for (int j = 0; j < 8; ++j) favourites[p].push_back(1 + below(last_real));
  }
  std::set<std::pair<int, int64_t>> pending;
  std::vector<Step> steps;
  for (int i = 0; i < c.steps; ++i) {
    Step s{};
    s.pool = DbPool(below(kDbPoolCount));
    const auto& f = favourites[s.pool];
    s.slot = below(4) == 0 ? 1 + below(kDbNamedSlots[s.pool] - 1)
                           : f[static_cast<size_t>(below(static_cast<int64_t>(f.size())))];
    const int64_t capacity = capacity_of(s.pool, s.slot);
    const int64_t roll = below(100);
    if (roll < 55) {
      s.op = Op::kGrow;
      if (capacity > 0 && below(3) == 0) {
        s.n = -(1 + below(capacity));  // shrink, at most the whole array
      } else {
        s.n = below(10) == 0 ? 1 + below(c.largest_growth) : 1 + below(40);
      }
      pending.insert({s.pool, s.slot});
    } else if (roll < 80) {
      if (capacity == 0 || pending.count({s.pool, s.slot}) != 0) continue;
      s.op = Op::kWrite;
      s.n = 1 + below(capacity);
      s.value = 1 + below(1000);
    } else if (roll < 90) {
      s.op = Op::kAppend;
      s.n = below(5) == 0 ? below(12000) : below(30);
      s.value = 1 + below(1000);
      std::erase_if(pending, [&](const auto& e) { return e.first == s.pool; });
    } else if (roll < 95) {
      s.op = Op::kView;
      std::erase_if(pending, [&](const auto& e) { return e.first == s.pool; });
    } else {
      s.op = Op::kApply;
      pending.clear();
    }
    run_step(s, true);
    extent.note();
    steps.push_back(s);
  }
  return steps;
}

void prepare(const SequenceCase& c, BlockRequests& blocks) {
  if (c.start_sizes) {
    db_growth_increment(kPoolI) = 2000;
    db_growth_increment(kPoolR) = 4000;
    db_growth_increment(kPoolS) = 2000;
    db_growth_increment(kPoolC) = 2000;
  }
  blocks.refusals = c.failing_blocks;
}

class BatchSequences : public SmallDatabase, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(BatchSequences, LeaveTheDatabaseAsOneByOneGrowths) {
  const SequenceCase& c = GetParam();
  prepare(c, blocks_);
  Extent extent;
  std::vector<Step> steps = draw_and_run(c, extent);
  const Snapshot one_by_one = take_snapshot(extent);

  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(kSmallPool, pool);
  prepare(c, blocks_);
  {
    DbGrowthBatch batch;
    for (Step& s : steps) run_step(s, false);
  }
  expect_same(one_by_one, take_snapshot(extent));
}

// Nested batches apply when the outermost one ends.
TEST_P(BatchSequences, NestedBatchesGiveTheSameResult) {
  const SequenceCase& c = GetParam();
  prepare(c, blocks_);
  Extent extent;
  std::vector<Step> steps = draw_and_run(c, extent);
  const Snapshot one_by_one = take_snapshot(extent);

  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(kSmallPool, pool);
  prepare(c, blocks_);
  {
    DbGrowthBatch outer;
    const size_t half = steps.size() / 2;
    {
      DbGrowthBatch inner;
      for (size_t j = 0; j < half; ++j) run_step(steps[j], false);
    }
    for (size_t j = half; j < steps.size(); ++j) run_step(steps[j], false);
  }
  expect_same(one_by_one, take_snapshot(extent));
}

INSTANTIATE_TEST_SUITE_P(Random, BatchSequences,
                         ::testing::Values(SequenceCase{"small_growths", 1, 400, 60, 0, false},
                                           SequenceCase{"large_growths", 2, 400, 5000, 0, false},
                                           SequenceCase{"start_increments", 3, 600, 20000, 0, true},
                                           SequenceCase{"long_sequence", 4, 3000, 300, 0, false},
                                           SequenceCase{"spill_on_growth", 5, 300, 5000, 1, false},
                                           SequenceCase{"many_shrinks", 6, 800, 100, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The rules inside a batch ----------------------------------------------------------

TEST_F(GrowthBatch, GrowthsWaitForTheEndOfTheBatch) {
  db_expand(slot::ip_node_velo, 4);
  db_at(slot::ip_node_velo, 2) = 7.0;
  {
    DbGrowthBatch batch;
    db_expand(slot::ip_node_coord, 3);  // before ip_node_velo
    db_expand(slot::ip_node_velo, 2);
    // Nothing has moved: the pointer table and the used size are as before,
    // the capacities count the pending growths.
    EXPECT_EQ(db_pair(kPoolR, slot::ip_node_velo).first, 1);
    EXPECT_EQ(db_used_size(kPoolR), 4);
    EXPECT_EQ(db_capacity(kPoolR, slot::ip_node_coord), 3);
    EXPECT_EQ(db_capacity(kPoolR, slot::ip_node_velo), 6);
  }
  EXPECT_EQ(db_used_size(kPoolR), 9);
  EXPECT_EQ(first_position(slot::ip_node_velo), 4);
  EXPECT_EQ(db_at(slot::ip_node_velo, 2), 7.0);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(db_at(slot::ip_node_coord, j), 0.0);
  for (int j = 5; j <= 6; ++j) EXPECT_EQ(db_at(slot::ip_node_velo, j), 0.0);
}

TEST_F(GrowthBatch, ArraysNotGrownStayUsableAndMoveWithTheirContents) {
  db_expand(slot::ip_node_velo, 3);
  {
    DbGrowthBatch batch;
    db_expand(slot::ip_node_coord, 5);
    db_at(slot::ip_node_velo, 3) = 2.5;  // written at its old position
  }
  EXPECT_EQ(first_position(slot::ip_node_velo), 6);
  EXPECT_EQ(db_at(slot::ip_node_velo, 3), 2.5);
}

TEST_F(GrowthBatch, NestedBatchesApplyAtTheOutermostEnd) {
  DbGrowthBatch outer;
  {
    DbGrowthBatch inner;
    db_expand(slot::ip_node_i2u, 5);
  }
  EXPECT_EQ(db_used_size(kPoolI), 0);
  db_apply_growth_batch();
  EXPECT_EQ(db_used_size(kPoolI), 5);
}

TEST_F(GrowthBatch, AViewAppliesItsPoolAndGoesStaleOnTheNextGrowth) {
  DbGrowthBatch batch;
  db_expand(slot::ip_node_coord, 6);
  db_expand(slot::ip_node_i2u, 2);
  DbView<double> coord = db_view(slot::ip_node_coord);
  EXPECT_EQ(coord.size(), 6);
  EXPECT_EQ(db_used_size(kPoolR), 6);  // applied by the view
  EXPECT_EQ(db_used_size(kPoolI), 0);  // another pool waits
  EXPECT_FALSE(coord.stale());
  db_expand(slot::ip_node_velo, 1);
  EXPECT_TRUE(coord.stale());
}

TEST_F(GrowthBatch, AnAppendLandsBehindThePendingGrowth) {
  DbGrowthBatch batch;
  db_expand(slot::ip_file_tree, 3);
  const int32_t values[] = {4, 5};
  db_append(slot::ip_file_tree, values);
  EXPECT_EQ(db_filled_length(kPoolI, slot::ip_file_tree), 2);
  EXPECT_EQ(db_at(slot::ip_file_tree, 1), 4);
  EXPECT_EQ(db_at(slot::ip_file_tree, 2), 5);
  EXPECT_EQ(db_at(slot::ip_file_tree, 3), 0);
}

TEST_F(GrowthBatch, FilledLengthFollowsAPendingShrink) {
  const double values[] = {1, 2, 3, 4, 5};
  db_append(slot::ip_node_coord, values);
  DbGrowthBatch batch;
  db_expand(slot::ip_node_coord, -(db_capacity(kPoolR, slot::ip_node_coord) - 3));
  EXPECT_EQ(db_filled_length(kPoolR, slot::ip_node_coord), 3);
  db_expand(slot::ip_node_coord, 10);
  EXPECT_EQ(db_filled_length(kPoolR, slot::ip_node_coord), 3);
  db_apply_growth_batch();
  EXPECT_EQ(db_filled_length(kPoolR, slot::ip_node_coord), 3);
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_node_coord), 13);
  EXPECT_EQ(db_at(slot::ip_node_coord, 3), 3.0);
  EXPECT_EQ(db_at(slot::ip_node_coord, 4), 0.0);
}

TEST_F(GrowthBatch, AReservationAppliesThePendingGrowthsFirst) {
  DbGrowthBatch batch;
  db_expand(slot::ip_node_coord, 40);
  alloc_memory_global_(100, 0, 0, 0);
  EXPECT_EQ(db_used_size(kPoolR), 40);
  EXPECT_GT(db_allocated_size(kPoolR), 140);
}

TEST_F(GrowthBatch, ADiscardedDatabaseForgetsThePendingGrowths) {
  {
    DbGrowthBatch batch;
    db_expand(slot::ip_node_coord, 40);
    db_reset_();
  }
  EXPECT_EQ(db_used_size(kPoolR), 0);
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_node_coord), 0);
}

TEST_F(GrowthBatch, ShrinkingBelowZeroStopsAtOnce) {
  db_expand(slot::ip_node_coord, 4);
  EXPECT_DB_STOP(
      {
        DbGrowthBatch batch;
        db_expand(slot::ip_node_coord, -3);
        db_expand(slot::ip_node_coord, -2);
      },
      "shrinking a named array below zero length");
}

TEST_F(GrowthBatch, AGrowthBeyondTheSlotsStopsAtOnce) {
  EXPECT_DB_STOP(
      {
        DbGrowthBatch batch;
        db_iexpand_("ip_ikey", 1001, 5);
      },
      "exceeding pointer array size");
}

TEST_F(GrowthBatch, TheRemovalOfKeywordDataMatchesOneByOneShrinks) {
  // Keyword data in dropped and kept ids of the three stores.
  for (int32_t kw : {1, 3, 9, 998, 999}) {
    const std::vector<int32_t> ints(static_cast<size_t>(kw % 7 + 3), kw);
    const std::vector<double> reals(static_cast<size_t>(kw % 5 + 2), kw + 0.5);
    db_append(db_sub(slot::ip_ikey, kw), ints);
    db_append(db_sub(slot::ip_rkey, kw), reals);
    db_append(db_sub(slot::ip_ckey, kw), std::string(static_cast<size_t>(kw % 3 + 1), 'k'));
  }
  db_expand(slot::ip_node_coord, 7);
  int64_t dropped = 0;
  for (int32_t kw : {1, 3, 998, 999}) dropped += db_capacity(kPoolI, kw);
  const int64_t used = db_used_size(kPoolI);
  db_remove_keyword_data_();
  EXPECT_EQ(db_used_size(kPoolI), used - dropped);
  EXPECT_EQ(db_capacity(kPoolI, 3), 0);
  EXPECT_EQ(db_filled_length(kPoolI, 3), 0);
  EXPECT_EQ(db_at(db_sub(slot::ip_ikey, 9), 1), 9);
  EXPECT_EQ(db_at(db_sub(slot::ip_rkey, 9), 1), 9.5);
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_node_coord), 7);
}

}  // namespace

// ---- Large moves ---------------------------------------------------------------------------
//
// Arrays of many pages, partly written, sparsely written or never touched,
// moved up and down by shifts that are no multiple of a page, one by one and
// in batches: every value is checked against a plain copy of the arrays.

class LargeMoves : public SmallDatabase, public ::testing::WithParamInterface<bool> {
 protected:
  static constexpr slot::R kSlots[3] = {slot::ip_node_coord, slot::ip_node_velo,
                                        slot::ip_hexl_fmat};
  std::vector<double> model_[3];

  void grow(std::initializer_list<std::pair<int, int64_t>> growths) {
    if (GetParam()) {
      DbGrowthBatch batch;
      for (auto [a, n] : growths) db_expand(kSlots[a], n);
    } else {
      for (auto [a, n] : growths) db_expand(kSlots[a], n);
    }
    for (auto [a, n] : growths)
      model_[a].resize(static_cast<size_t>(static_cast<int64_t>(model_[a].size()) + n), 0.0);
  }
  void write(int a, int64_t j, double value) {
    db_at(kSlots[a], j) = value;
    model_[a][static_cast<size_t>(j - 1)] = value;
  }
  void expect_model() {
    for (int a = 0; a < 3; ++a) {
      DbView<double> view = db_view(kSlots[a]);
      ASSERT_EQ(view.size(), static_cast<int64_t>(model_[a].size())) << a;
      EXPECT_EQ(std::memcmp(view.data(), model_[a].data(), model_[a].size() * sizeof(double)), 0)
          << "array " << a;
    }
  }
};

TEST_P(LargeMoves, KeepEveryValue) {
  grow({{2, 3000000}});
  for (int64_t j = 1; j <= 1000000; ++j) write(2, j, static_cast<double>(j));
  for (int64_t j = 1000001; j <= 3000000; j += 699999) write(2, j, -1.0 * j);
  grow({{1, 1500000}});  // never written
  grow({{0, 777777}});
  expect_model();
  for (int64_t j = 1; j <= 777777; j += 3) write(0, j, 0.5 * j);
  write(1, 1500000, 9.0);
  grow({{0, -500001}, {1, 1000003}});
  expect_model();
  grow({{2, -1234567}, {0, 262147}, {1, -2000000}});
  expect_model();
  grow({{1, 3}, {2, 5}});
  expect_model();
}

INSTANTIATE_TEST_SUITE_P(OneByOneAndBatched, LargeMoves, ::testing::Bool());
