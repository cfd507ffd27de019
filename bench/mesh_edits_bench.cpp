// Build-time mesh edits per node: the merge search and compaction of two
// boxes of 5 x 10^5 nodes each sharing a face (the node list, the ID-indexed
// marks and representatives, the bucket grid), and the subdivision of a plate
// of 10^5 hexahedra into 4 layers (both passes, with the keyword store grown
// between them as the model build does), and 100 holes drilled through that
// plate. The bytes touched per node are reported next to the time.
//
// "--dump DUMP [--cycles N]": the build-time tools of a mid-run state of the
// bent strip of examples/bent_strip.py (the default run, or "--holes"; written
// by bench/cycle/mesh_tools_bench.py) run once more through the build's own
// steps in its order, the components first (midrun_build_tools.h): the early
// merge, the subdivision, the holes and the last merge apart, in ms per 10^5
// nodes of the model, at the thread count of OMP_NUM_THREADS.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh/edits/mesh_edits.h"
#include "midrun_build_tools.h"
#include "model/build/build_placeholders.h"
#include "scratch_build.h"

namespace {

// Two boxes of (n + 1)^2 (m + 1) nodes side by side along x, the second's
// face x = 1 coinciding with the first's.
struct TwoBoxes {
  std::vector<int32_t> ids;
  std::vector<double> reals;
};
TwoBoxes two_boxes(int n, int m) {
  TwoBoxes b;
  int32_t id = 0;
  for (int box = 0; box < 2; ++box)
    for (int k = 0; k <= n; ++k)
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= m; ++i) {
          b.ids.push_back(++id);
          b.reals.insert(b.reals.end(), {box + static_cast<double>(i) / m, static_cast<double>(j) / n,
                                         static_cast<double>(k) / n, 0.0, 0.0});
        }
  return b;
}

void BM_MergeTwoBoxes(benchmark::State& state) {
  // 2 x 100^2 x 50 nodes: 10^6 (101^2 x 51 x 2 = 1,040,502).
  const TwoBoxes boxes = two_boxes(100, 50);
  const int64_t n = static_cast<int64_t>(boxes.ids.size());
  std::vector<int32_t> first(static_cast<size_t>(n) + 1, 0), second(first.size(), 0);
  for (int64_t r = 0; r < n; ++r) (r < n / 2 ? first : second)[static_cast<size_t>(r) + 1] = 1;
  int64_t removed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TwoBoxes work = boxes;
    state.ResumeTiming();
    mesh_edits::NodeList list{work.ids, work.reals, n};
    const mesh_edits::MergeGrid grid = mesh_edits::merge_grid(list);
    const std::vector<int32_t> rep = mesh_edits::merge_representatives(list, grid, first, second, 1e-4);
    removed = mesh_edits::compact_merged_nodes(list, rep, {}, {});
    benchmark::DoNotOptimize(list.count);
  }
  state.counters["nodes"] = static_cast<double>(n);
  state.counters["removed"] = static_cast<double>(removed);
  // Node list (44), marks, representative and index (4 + 4 + 4 + 8), cell
  // of each node and its sorted position (8 + 8), cell starts (8).
  state.counters["bytes_per_node"] = 44.0 + 20.0 + 16.0 + 8.0;
  state.counters["s_per_node"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A plate of n x n x 1 hexahedra of part 1, a table of one row (part 2,
// share 1, 4 sub-layers) and one subdivision command.
void store_plate(int n) {
  const int m = n + 1;
  std::vector<int32_t> ids;
  std::vector<double> reals;
  for (int k = 0; k <= 1; ++k)
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i) {
        ids.push_back(1 + i + m * (j + m * k));
        reals.insert(reals.end(), {static_cast<double>(i), static_cast<double>(j), static_cast<double>(k), 0.0, 0.0});
      }
  std::vector<int32_t> hexes;
  int32_t e = 0;
  auto id = [m](int i, int j, int k) { return 1 + i + m * (j + m * k); };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      hexes.insert(hexes.end(), {++e, 1, id(i, j, 0), id(i + 1, j, 0), id(i + 1, j + 1, 0), id(i, j + 1, 0),
                                 id(i, j, 1), id(i + 1, j, 1), id(i + 1, j + 1, 1), id(i, j + 1, 1)});
  db_append(db_sub(slot::ip_ikey, kKeywordNode), ids);
  db_append(db_sub(slot::ip_rkey, kKeywordNode), reals);
  db_append(db_sub(slot::ip_ikey, kKeywordElementSolid), hexes);
  keyword_command_count(kKeywordNode) = static_cast<int32_t>(ids.size());
  keyword_command_count(kKeywordElementSolid) = e;
  ig(kNodeCount) = static_cast<int32_t>(ids.size());
  ig(kLargestNodeId) = static_cast<int32_t>(ids.size());
  ig(kLargestElementId) = e;
  db_expand(slot::ip_part_i2u, 2);
  db_at(slot::ip_part_i2u, 1) = 1;
  db_at(slot::ip_part_i2u, 2) = 2;
  ig(kPartCount) = 2;
  std::vector<int32_t> table(100, 0);
  table[0] = 4, table[1] = 5, table[2] = 1, table[3] = 1;
  db_append(slot::ip_table_idata, table);
  db_append(slot::ip_table_val, std::vector<double>{0.0, 2.0, 1.0, 4.0, 0.0});
  ig(kTableCount) = 1;
  db_append(db_sub(slot::ip_ikey, kKeywordSubdividePartThickness), std::vector<int32_t>{1, 1, 4, 0, 0, 0, 0});
  db_append(db_sub(slot::ip_rkey, kKeywordSubdividePartThickness),
            std::vector<double>{n / 2.0, n / 2.0, 5.0});
  db_append(db_sub(slot::ip_ckey, kKeywordSubdividePartThickness), std::string(160, ' '));
  keyword_command_count(kKeywordSubdividePartThickness) = 1;
  keyword_record_length(kPoolI, kKeywordSubdividePartThickness) = 7;
  keyword_record_length(kPoolR, kKeywordSubdividePartThickness) = 3;
}

void BM_SubdividePlate(benchmark::State& state) {
  int32_t nodes = 0, hexahedra = 0, prisms = 0;
  int64_t plate_nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fresh_run();
    store_plate(316);  // 99,856 hexahedra
    plate_nodes = keyword_command_count(kKeywordNode);
    state.ResumeTiming();
    subdivide_part_thickness_(1, nodes, hexahedra, prisms);
    db_expand(db_sub(slot::ip_ikey, kKeywordNode), nodes);
    db_expand(db_sub(slot::ip_rkey, kKeywordNode), 5LL * nodes);
    db_expand(db_sub(slot::ip_ikey, kKeywordElementSolid), 10LL * hexahedra);
    subdivide_part_thickness_(2, nodes, hexahedra, prisms);
  }
  const double n = static_cast<double>(plate_nodes);
  state.counters["plate_nodes"] = n;
  state.counters["elements"] = static_cast<double>(keyword_command_count(kKeywordElementSolid));
  // Per node of the plate: its record read (44), the ID map (8), the per-node
  // work (direction 24, surface number 4, opposite 8, part flag 1); per
  // element its record read and four written (200), about one element per node.
  state.counters["bytes_per_node"] = 44.0 + 8.0 + 37.0 + 200.0;
  state.counters["s_per_node"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The plate of store_plate with 100 holes of radius 3 on a 10 x 10 grid
// drilled through it by one "TRIM_HOLE" command (axes given), both passes
// with the growth between them.
void store_holes(int n) {
  std::vector<int32_t> table(100, 0);
  table[0] = 7, table[1] = 6, table[2] = 100, table[3] = 6;
  db_append(slot::ip_table_idata, table);
  std::vector<double> rows;
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j)
      rows.insert(rows.end(), {(i + 0.5) * n / 10.0, (j + 0.5) * n / 10.0, 1.0, 0.0, 0.0, -1.0});
  db_append(slot::ip_table_val, rows);
  ig(kTableCount) = 2;
  db_append(db_sub(slot::ip_ikey, kKeywordTrimHole), std::vector<int32_t>{1, 6, 1, 7, 0, 0});
  db_append(db_sub(slot::ip_rkey, kKeywordTrimHole), std::vector<double>{6.0, 2.0, 0.1});
  db_append(db_sub(slot::ip_ckey, kKeywordTrimHole), std::string(160, ' '));
  keyword_command_count(kKeywordTrimHole) = 1;
  keyword_record_length(kPoolI, kKeywordTrimHole) = 6;
  keyword_record_length(kPoolR, kKeywordTrimHole) = 3;
  keyword_record_length(kPoolI, kKeywordElementSolid) = 10;
  keyword_record_length(kPoolI, kKeywordElementLprism) = 10;
}

void BM_DrillPlate(benchmark::State& state) {
  int32_t prisms = 0, holes = 0;
  int64_t plate_nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fresh_run();
    store_plate(316);  // 99,856 hexahedra
    store_holes(316);
    plate_nodes = keyword_command_count(kKeywordNode);
    state.ResumeTiming();
    db_expand(slot::ip_trim_nhole, plate_nodes);
    init_trim_hole_(1, prisms, holes);
    db_expand(db_sub(slot::ip_ikey, kKeywordElementLprism), 10LL * prisms);
    db_expand(slot::ip_trim_rhole, 20LL * holes);
    init_trim_hole_(2, prisms, holes);
  }
  const double n = static_cast<double>(plate_nodes);
  state.counters["plate_nodes"] = n;
  state.counters["holes"] = holes;
  state.counters["elements"] = static_cast<double>(keyword_command_count(kKeywordElementSolid) +
                                                   keyword_command_count(kKeywordElementLprism));
  // Per node and hole, in each pass's membership and drilling loops: the
  // coordinates (24), the selection flag and the membership or mark (5); the
  // elements at the hole's nodes only are visited.
  state.counters["bytes_per_node_hole"] = 2 * 2 * (24.0 + 5.0);
  state.counters["s_per_node_hole"] = benchmark::Counter(
      n * 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_MergeTwoBoxes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SubdividePlate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DrillPlate)->Unit(benchmark::kMillisecond)->Iterations(3);
namespace {

void bench_dump(const std::string& dump, int) {
  const BuildToolSeconds s = midrun_build_tools(dump);
  std::printf("\n%s: %d threads\n", dump.c_str(), omp_get_max_threads());
  midrun_print_build_tools(s, true, true);
}

}  // namespace

int main(int argc, char** argv) {
  return midrun_main(argc, argv, bench_dump);
}
