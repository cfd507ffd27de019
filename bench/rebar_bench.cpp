// Rebar set-up: the host location of 10^3 to 10^5 rebar nodes spread through
// an n x n x n block of unit hexahedra (n = 100: 10^6 elements; the grid over
// the solid nodes and one cell's elements per node), and the merging of two
// rebar parts of 10^3 to 10^5 nodes each, every node of the first within
// the tolerance of one node of the second. Both should grow linearly with
// the node counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "connectors/rebar/rebar_records.h"
#include "connectors_entry.h"
#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "model/build/build_internal.h"
#include "model/build/build_placeholders.h"
#include "scratch_build.h"

namespace {

using namespace rebar;

// The block through its topology, then `count` rebar nodes as new nodes at
// points spread through it (a lattice of irrational steps).
int32_t block_with_rebar_nodes(int32_t n, int32_t count) {
  fresh_run();
  store_unit_block(n);
  BuildState build;
  build_through_topology(build);
  // The block's part has no material command: its material index becomes a
  // material, so that its elements host rebar.
  ig(kMaterialCount) = std::max(ig(kMaterialCount), part_mid_(1));
  const int32_t first = ig(kNodeCount);
  ig(kNodeCount) = first + count;
  db_expand(slot::ip_node_coord, 3LL * count);
  db_expand(slot::ip_rebar_inode, int64_t{kWords} * count);
  db_expand(slot::ip_rebar_rnode, int64_t{kWords} * count);
  ig(kRebarNodeCount) = count;
  for (int32_t r = 1; r <= count; ++r) {
    const double f[3] = {std::fmod(r * 0.6180339887, 1.0), std::fmod(r * 0.4142135623, 1.0),
                         std::fmod(r * 0.7320508075, 1.0)};
    for (int a = 0; a < 3; ++a) db_at(slot::ip_node_coord, 3LL * (first + r) - 2 + a) = n * f[a];
    inode(r, kNodeIndex) = first + r;
  }
  ig(kModelBuildPhase) = 0;
  return first;
}

void BM_RebarHostLocation(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const int32_t count = static_cast<int32_t>(state.range(1));
  block_with_rebar_nodes(n, count);
  int64_t hosted = 0;
  for (auto _ : state) {
    for (int32_t r = 1; r <= count; ++r) inode(r, kNodeHost) = 0;
    init_rebar_3_();
  }
  for (int32_t r = 1; r <= count; ++r) hosted += inode(r, kNodeHost) != 0;
  state.counters["elements"] = static_cast<double>(n) * n * n;
  state.counters["hosted"] = static_cast<double>(hosted);
  state.counters["nodes/s"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}

// Two rebar parts (part IDs 2 and 3) of `count` nodes each on two lines,
// the second 1e-4 beside the first, each line a chain of trusses.
void two_rebar_parts(int32_t count) {
  fresh_run();
  store_unit_block(1);
  for (int32_t id : {2, 3}) {
    db_append(db_sub(slot::ip_ikey, kKeywordPart), std::vector<int32_t>{1, id, 0, 0, 0});
    db_append(db_sub(slot::ip_rkey, kKeywordPart), std::vector<double>(8, 0.0));
    db_append(db_sub(slot::ip_ckey, kKeywordPart), std::string(160, ' '));
  }
  keyword_command_count(kKeywordPart) = 3;
  BuildState build;
  build_through_topology(build);
  const int32_t first = ig(kNodeCount);
  const int32_t nodes = 2 * count, bars = 2 * (count - 1);
  ig(kNodeCount) = first + nodes;
  db_expand(slot::ip_node_coord, 3LL * nodes);
  db_expand(slot::ip_node_mass, nodes);
  db_expand(slot::ip_rebar_inode, int64_t{kWords} * nodes);
  db_expand(slot::ip_rebar_itruss, int64_t{kWords} * bars);
  db_expand(slot::ip_rebar_iglob, 2 * kWords);
  ig(kRebarNodeCount) = nodes;
  ig(kRebarTrussCount) = bars;
  ig(kRebarGroupCount) = 2;
  iglob(1, 1) = 2;
  iglob(2, 1) = 3;
  db_append(db_sub(slot::ip_ikey, kKeywordMergeDuplicatedNodes),
            std::vector<int32_t>{6, 2, 6, 3, 0, 0});
  db_append(db_sub(slot::ip_rkey, kKeywordMergeDuplicatedNodes), std::vector<double>{1e-3});
  keyword_record_length(0, kKeywordMergeDuplicatedNodes) = 6;
  keyword_record_length(1, kKeywordMergeDuplicatedNodes) = 1;
  keyword_command_count(kKeywordMergeDuplicatedNodes) = 1;
  ig(kModelBuildPhase) = 0;
}

// The nodes, masses and trusses as generated.
void reset_rebar_parts(int32_t count) {
  const int32_t first = ig(kNodeCount) - 2 * count;
  int32_t t = 0;
  for (int32_t side = 0; side < 2; ++side)
    for (int32_t q = 1; q <= count; ++q) {
      const int32_t r = side * count + q, node = first + r;
      double* x = &db_at(slot::ip_node_coord, 3LL * node - 2);
      x[0] = 0.01 * q, x[1] = 1e-4 * side, x[2] = 0.0;
      db_at(slot::ip_node_mass, node) = 1.0;
      inode(r, kNodeIndex) = node;
      inode(r, kNodePart) = side + 1;
      if (q == count) continue;
      ++t;
      itruss(t, kTrussEnd1) = r, itruss(t, kTrussEnd2) = r + 1;
      itruss(t, kTrussNode1) = node, itruss(t, kTrussNode2) = node + 1;
    }
}

void BM_RebarMerge(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  two_rebar_parts(count);
  for (auto _ : state) {
    state.PauseTiming();
    reset_rebar_parts(count);
    state.ResumeTiming();
    init_rebar_merge_();
  }
  state.counters["nodes/s"] =
      benchmark::Counter(2.0 * count, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_RebarHostLocation)
    ->Args({100, 1000})
    ->Args({100, 10000})
    ->Args({100, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_RebarMerge)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
