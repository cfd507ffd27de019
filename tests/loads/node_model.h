// In-memory models of the load tests: free-standing nodes that the real
// acceleration and integration stages move, hand-built curves, and records
// of the load and prescription tables.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "curves.h"
#include "database.h"
#include "elements_entry.h"
#include "expressions.h"
#include "globals.h"
#include "keyword_directory.h"
#include "loads.h"
#include "main_loop.h"
#include "time_integration.h"

// Fills the global database arrays by hand so that the production stages can run on nodes without
// elements. SetUp empties the database, build lays out the node arrays, and curve and prescribe
// append tables before cycle or run steps the nodes. All state is global, so build must come
// before prescribe, the accessors and any step, and TearDown resets the database for the next
// test.
class NodeModel : public testing::Test {
 protected:
  void SetUp() override {
    set_global_defaults_();
    db_reset_();
    // No commands: the load stages read none of a deck an earlier test of
    // this process read.
    clear_keyword_counts_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(4096, pool);
    ig(kModelBuildPhase) = 0;
    ig(kLogFilesFlag) = 0;
  }
  void TearDown() override { db_reset_(); }

  // n free nodes of the given masses, one merge level.
  void build(const std::vector<double>& masses) {
    const int32_t n = static_cast<int32_t>(masses.size());
    ig(kNodeCount) = n;
    ig(kMergeLevelCount) = 1;
    for (slot::R s : {slot::ip_node_force, slot::ip_node_eforce, slot::ip_node_acc,
                      slot::ip_node_velo, slot::ip_node_coord, slot::ip_node_old_coord,
                      slot::ip_node_disp, slot::ip_node_ini_coord})
      db_expand(s, 3 * n);
    for (slot::R s : {slot::ip_node_mass, slot::ip_node_addmass, slot::ip_node_vabs})
      db_expand(s, n);
    for (slot::I s : {slot::ip_node_free, slot::ip_node_bc, slot::ip_node_rigid,
                      slot::ip_merge_n2f, slot::ip_symm_plane_node, slot::ip_node_type})
      db_expand(s, n);
    db_expand(slot::ip_scratch_2, 6 * n);
    for (int32_t k = 1; k <= n; ++k) {
      db_at(slot::ip_node_mass, k) = masses[k - 1];
      db_at(slot::ip_node_type, k) = 1;
    }
    // One entry more than there are nodes.
    std::vector<int32_t> ones(n + 1, 1);
    db_append(slot::ip_node_ccon1, ones);
    std::vector<int32_t> list(n);
    for (int32_t k = 0; k < n; ++k) list[k] = k + 1;
    // Start indices, 1-based with a closing entry: for n = 3 the pair {1, 4} gives the single
    // merge level entries 1 to 3 of the list, which are all the nodes.
    db_append(slot::ip_jcon_ptr_free, std::vector<int32_t>{1, n + 1});
    db_append(slot::ip_jcon_free, list);
    // Equal start and end make this range empty.
    db_append(slot::ip_jcon_ptr_node, std::vector<int32_t>{1, 1});
    std::vector<int32_t> icon1, jcon1;
    std::vector<double> rcon2(n, 1.0);
    // Each node gets a range of one entry, itself with weight 1.0; for n = 2 icon1 becomes 1, 2, 3
    // and jcon1 becomes 1, 0, 1, 0, 1.
    for (int32_t k = 1; k <= n; ++k) {
      icon1.push_back(k);
      jcon1.insert(jcon1.end(), {1, 0});
    }
    icon1.push_back(n + 1);
    jcon1.push_back(1);
    db_append(slot::ip_icon1, icon1);
    db_append(slot::ip_icon2, list);
    db_append(slot::ip_rcon2, rcon2);
    db_append(slot::ip_jcon1, jcon1);
  }

  // A tabulated curve of (x, y) pairs; returns its internal index.
  static int32_t curve(const std::vector<std::pair<double, double>>& pairs) {
    const int32_t index = ig(kCurveCount) + 1;
    // Must be read before the append below, because it counts the pairs already stored: after one
    // curve of two pairs the filled length is 4, so the next curve starts at pair 3.
    const int64_t first_pair = db_filled_length(kPoolR, slot::ip_lc_val) / 2 + 1;
    std::vector<double> values;
    for (auto [x, y] : pairs) values.insert(values.end(), {x, y});
    db_append(slot::ip_lc_val, values);
    std::vector<int32_t> record(kCurveRecordWords, 0);
    record[kCurveUserId - 1] = 100 + index;
    record[kCurveFirstPair - 1] = static_cast<int32_t>(first_pair);
    record[kCurveLastPair - 1] = static_cast<int32_t>(first_pair + pairs.size() - 1);
    record[kCurveKind - 1] = kCurveTabulated;
    db_append(slot::ip_lc_idat, record);
    // Grows the real records in step with the integer ones, so both hold one record per curve.
    db_expand(slot::ip_lc_rdat, kCurveRecordWords);
    ig(kCurveCount) = index;
    return index;
  }
  // Flat between 0 and 1e6; keep abscissas inside that range.
  static int32_t constant(double y) { return curve({{0.0, y}, {1e6, y}}); }

  // Node k counts from 1 and component c from 0: k = 2, c = 1 is entry 5.
  static double& x(int32_t k, int c) { return db_at(slot::ip_node_coord, 3 * (k - 1) + c + 1); }
  static double& v(int32_t k, int c) { return db_at(slot::ip_node_velo, 3 * (k - 1) + c + 1); }
  static double& a(int32_t k, int c) { return db_at(slot::ip_node_acc, 3 * (k - 1) + c + 1); }
  static double& ef(int32_t k, int c) { return db_at(slot::ip_node_eforce, 3 * (k - 1) + c + 1); }

  // One cycle of the loop's node stages with the given step; the time
  // advances by it.
  static void cycle(double previous, double dt) {
    rg(kPreviousTimeStep) = previous;
    rg(kTimeStep) = dt;
    compute_internal_forces_();
    apply_external_forces_();
    bc_motion_node_(1);
    compute_acceleration_();
    bc_motion_node_(2);
    time_integration_();
    // Advanced last, so that every stage above sees the time at the start of the step.
    rg(kCurrentTime) += dt;
  }
  static void run(const std::vector<double>& steps) {
    // Each call starts again from this tiny previous step while the current time runs on, so two
    // calls differ from one call with the joined steps.
    double previous = 1e-20;
    for (double dt : steps) {
      cycle(previous, dt);
      previous = dt;
    }
  }
};

// Prescription records of the cycle stage, laid out as the set-up leaves
// them: start indices per (DOF, node), records of one (d, n) together.
struct Prescription {
  int32_t node, d, curve, kind, command;
  double scale, start = 0.0, end = 1e20;
};
// Needs build first for the node count. Every d must be 1 to 6 and every node 1 to n, because the
// walk below consumes the records strictly in sorted order. The stable sort keeps records of the
// same (d, node) in the order given.
inline void prescribe(int32_t commands, std::vector<Prescription> list) {
  const int32_t n = ig(kNodeCount);
  std::stable_sort(list.begin(), list.end(), [](const Prescription& a, const Prescription& b) {
    return a.d != b.d ? a.d < b.d : a.node < b.node;
  });
  std::vector<int32_t> ptr(6 * (n + 1), 0), ints;
  std::vector<double> reals;
  size_t p = 0;
  // The extra k = n + 1 closes each DOF's block. With n = 2 and records at (1, 1), (1, 2) and (2,
  // 1), written (d, node), the blocks start 1, 2, 3 and 3, 4, 4; equal neighbours mean no record.
  for (int32_t d = 1; d <= 6; ++d)
    for (int32_t k = 1; k <= n + 1; ++k) {
      ptr[(d - 1) * (n + 1) + k - 1] = static_cast<int32_t>(p) + 1;
      while (p < list.size() && list[p].d == d && list[p].node == k) {
        const Prescription& r = list[p++];
        // Integer and real records are both ten words long, so one record number addresses both.
        ints.insert(ints.end(), {r.curve, r.kind, r.command, 0, r.node, 0, 0, 0, 0, 0});
        reals.insert(reals.end(), {r.scale, r.start, r.end, 0, 0, 0, 0, 0, 0, 0});
      }
    }
  db_append(slot::ip_node_ptr_pre, ptr);
  if (!ints.empty()) {
    db_append(slot::ip_node_ipresc, ints);
    db_append(slot::ip_node_rpresc, reals);
  }
  db_expand(slot::ip_presc_data, 100 * commands);
  std::vector<int32_t> ids(commands);
  for (int32_t i = 0; i < commands; ++i) ids[i] = i + 1;
  db_append(slot::ip_presc_id, ids);
  ig(kBcMotionCount) = commands;
  ig(kPrescribedNodeRecords) = static_cast<int32_t>(list.size());
}
