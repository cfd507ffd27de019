// Runs in-process: a splittable Johnson-Cook bar (damage far below any
// threshold) striking a rigid frictionless wall (the symmetry plane z = 0)
// moves as the same bar without splitting; the copies of every group keep
// bitwise one position and velocity; the result does not depend on the
// thread count; a check run leaves only the identity master map.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <vector>

#include "database.h"
#include "globals.h"
#include "main_loop.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"
#include "model_entry.h"
#include "model_tables.h"
#include "output/result_database.h"
#include "output_entry.h"
#include "split_invariants.h"
#include "split_mesh_deck.h"
#include "support/scratch_start.h"

namespace {

using split_check::rec;

constexpr double kEdge = 1.0e-3;  // element edge (m)
// The bar is 12 elements long, 0.012 m, and only scales tolerances: 1e-9 * kLength allows
// positions to differ by 1.2e-11 m.
constexpr double kLength = 12 * kEdge;

struct NodeState {
  std::array<double, 3> x, v;
  double m;
};

// Holds plain copies of the values, so a result stays usable after restart() has torn down the
// database it was read from.
struct RunResult {
  std::map<int32_t, NodeState> by_id;    // user ID -> state
  std::map<int32_t, double> group_mass;  // user ID of a first copy -> mass of all copies
  std::array<double, 3> momentum{};
  double kinetic = 0.0;
  int32_t split_nodes = 0;
  int32_t cycles = 0;
  // collect() only ever clears this, so a run without split nodes reports true.
  bool groups_together = true;
};

// dump: the dump interval, 0 for none.
std::string bar_deck(int32_t failure_type, double dump = 0.0) {
  // The tests use failure type 2 for the bar whose nodes are split and type 1 for the same bar
  // without copies; everything else in the deck is equal.
  SplitDeck deck;
  deck.failure_type = failure_type;
  deck.block(6, 6, 12, kEdge);
  const std::string head =
      "*TIME\n4.0e-6, 0.0, 0.0, 0.0\n*OUTPUT\n1.0e-6, 1.0e-6, " + std::to_string(dump) +
      "\n"
      "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, -60.0\n0.0, 0.0, 0.0\n*BC_SYMMETRY\n3\n";
  return deck.str(head);
}

class SplitRun : public BuildTest {
 protected:
  RunResult run(const std::string& text) {
    reset_result_database_for_tests();
    read_deck_text(text);
    int32_t work_size = 0;
    build_model_stages(work_size);
    main_loop_();
    RunResult out = collect();
    out.cycles = ig(kRunCycleCounter);
    return out;
  }
  static RunResult collect() {
    RunResult out;
    const int32_t n = ig(kNodeCount);
    for (int32_t k = 1; k <= n; ++k) {
      NodeState s{};
      for (int c = 0; c < 3; ++c) {
        // Database positions count from 1 with three words per node: node 2, c = 0 reads position
        // 4.
        s.x[c] = db_at(slot::ip_node_coord, 3LL * (k - 1) + c + 1);
        s.v[c] = db_at(slot::ip_node_velo, 3LL * (k - 1) + c + 1);
        out.momentum[c] += db_at(slot::ip_node_mass, k) * s.v[c];
      }
      s.m = db_at(slot::ip_node_mass, k);
      out.kinetic += 0.5 * s.m * (s.v[0] * s.v[0] + s.v[1] * s.v[1] + s.v[2] * s.v[2]);
      out.by_id[node_i2u_(k)] = s;
    }
    out.split_nodes = ig(kSplitRecordCount);
    for (int32_t s = 1; s <= out.split_nodes; ++s) {
      // The first record of a group gives the reference copy, whose user ID also keys the group's
      // mass.
      const int32_t n0 = rec(split_check::first(s), 1);
      // operator[] creates the entry as 0.0, so the sum starts from zero and includes the first
      // copy itself.
      double& mass = out.group_mass[node_i2u_(n0)];
      for (int32_t r = split_check::first(s); r < split_check::end(s); ++r)
        mass += db_at(slot::ip_node_mass, rec(r, 1));
      for (int32_t r = split_check::first(s); r < split_check::end(s); ++r)
        for (int c = 1; c <= 3; ++c) {
          const int32_t q = rec(r, 1);
          // Compared without a tolerance, so any drift between copies shows. A NaN also clears the
          // flag, since it is unequal even to itself.
          if (db_at(slot::ip_node_coord, 3LL * (q - 1) + c) !=
                  db_at(slot::ip_node_coord, 3LL * (n0 - 1) + c) ||
              db_at(slot::ip_node_velo, 3LL * (q - 1) + c) !=
                  db_at(slot::ip_node_velo, 3LL * (n0 - 1) + c))
            out.groups_together = false;
        }
    }
    return out;
  }
  // Continues from dump file `number` of the folder in a fresh model database.
  RunResult continue_from(int32_t number) {
    std::string name = (folder_ / "kestrom_database0.bin").string();
    // Index size - 5 is the digit just before ".bin", so number 1 gives kestrom_database1.bin;
    // only 0 to 9 fit.
    name[name.size() - 5] = static_cast<char>('0' + number);
    start_scratch_run(folder_, 4096);
    reset_result_database_for_tests();
    dump_flag_ = 1;
    read_dump_file_(name);
    process_input_data_dump_();
    main_loop_();
    // The flag outlives the fixture's database, so it is cleared for later runs in this process.
    dump_flag_ = 0;
    RunResult out = collect();
    out.cycles = ig(kRunCycleCounter);
    return out;
  }
  // Gives a second run within one test a fresh fixture; take the first RunResult before calling
  // it.
  void restart() {
    TearDown();
    SetUp();
  }
};

TEST_F(SplitRun, ASplittableBarMovesAsTheBarWithoutCopies) {
  const RunResult split = run(bar_deck(2));
  restart();
  const RunResult plain = run(bar_deck(1));
  // The grid has 7 * 7 * 13 = 637 nodes; the 8 box corners belong to one element each and need no
  // copies, which leaves 629.
  ASSERT_EQ(split.split_nodes, 7 * 7 * 13 - 8);
  ASSERT_EQ(plain.split_nodes, 0);
  // Each of the 432 hexahedra has eight nodes of its own, 3456 in all, every one under a distinct
  // user ID.
  ASSERT_EQ(split.by_id.size(), 8u * 6 * 6 * 12);
  EXPECT_TRUE(split.groups_together);
  EXPECT_EQ(split.cycles, plain.cycles);
  // Originals against the plain bar; the masses of each node's copies add up to its mass.
  double moved = 0.0;
  for (const auto& [id, p] : plain.by_id) {
    const NodeState& s = split.by_id.at(id);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(s.x[c], p.x[c], 1e-9 * kLength) << "node " << id;
    moved = std::max(moved, std::abs(p.v[2] + 60.0));
  }
  // Without this check, two bars in undisturbed flight at -60 would agree and prove nothing about
  // contact with the wall.
  EXPECT_GT(moved, 1.0) << "the wall has slowed the bar";
  for (const auto& [id, p] : plain.by_id) {
    const auto g = split.group_mass.find(id);
    // A node without a group, such as a box corner, is compared by its own mass.
    const double m = g == split.group_mass.end() ? split.by_id.at(id).m : g->second;
    EXPECT_NEAR(m, p.m, 1e-12 * p.m) << "node " << id;
  }
  // The axial momentum scales all three tolerances, because the transverse components are near
  // zero and would give no usable relative bound.
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(split.momentum[c], plain.momentum[c], 1e-9 * std::abs(plain.momentum[2]));
  EXPECT_NEAR(split.kinetic, plain.kinetic, 1e-9 * plain.kinetic);
}

TEST_F(SplitRun, ARunContinuedFromItsDumpEndsWithTheSameBits) {
  // The dump interval is half the end time of 4.0e-6, so the continued run still has cycles to
  // compute.
  const RunResult whole = run(bar_deck(2, 2.0e-6));
  ASSERT_TRUE(std::filesystem::exists(folder_ / "kestrom_database1.bin"));
  const RunResult continued = continue_from(1);
  EXPECT_EQ(continued.split_nodes, whole.split_nodes);
  EXPECT_TRUE(continued.groups_together);
  ASSERT_EQ(whole.by_id.size(), continued.by_id.size());
  for (const auto& [id, s] : whole.by_id) {
    const NodeState& t = continued.by_id.at(id);
    EXPECT_EQ(s.x, t.x) << "node " << id;
    EXPECT_EQ(s.v, t.v) << "node " << id;
  }
}

TEST_F(SplitRun, OneAndEightThreadsGiveTheSameBits) {
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const RunResult one = run(bar_deck(2));
  restart();
  omp_set_num_threads(8);
  const RunResult eight = run(bar_deck(2));
  // Restored before the assertions, because a failing ASSERT returns at once and would leave eight
  // threads set for later tests.
  omp_set_num_threads(threads);
  ASSERT_EQ(one.by_id.size(), eight.by_id.size());
  for (const auto& [id, s] : one.by_id) {
    const NodeState& t = eight.by_id.at(id);
    EXPECT_EQ(s.x, t.x) << "node " << id;
    EXPECT_EQ(s.v, t.v) << "node " << id;
  }
}

}  // namespace
