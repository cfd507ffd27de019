// Cost of the mesh topology of the model build on blocks of hexahedra built
// in memory: the face and edge passes with the higher-order completion, the
// node-to-face list and the exterior-face bucket grid. The counter "faces/s"
// is faces built (or listed) per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "model_topology.h"

namespace {

// A cube block of n^3 cells as class cls (hexl or hexq; higher-order nodes
// left 0 for the completion to number), with its node-to-element list.
void build_block(int32_t n, int32_t cls) {
  // The reset must come first: db_expand adds to the present length of an array, so a second call
  // without it would append to the previous block.
  set_global_defaults_();
  db_reset_();
  const int64_t cells = int64_t{n} * n * n, nodes = int64_t{n + 1} * (n + 1) * (n + 1);
  // Upper bounds that count the faces and edges of each cell separately. Shared ones make the real
  // numbers smaller: for n = 22 f0 is 63888, while the grid has 3 * 22 * 22 * 23 = 33396 distinct
  // faces.
  const int64_t f0 = 6 * cells, e0 = 12 * cells;
  const int64_t extra = cls == kHexq ? 8 * cells : 0;
  db_alloc(kClassNodes[cls] * cells + 28 * f0 + 26 * e0 + 12 * cells + 8 * nodes + 2 * extra + 1000,
           "i");
  db_alloc(3 * (nodes + extra) + 1000, "r");
  db_alloc(1000, "s");
  db_alloc(1000, "c");
  // One-based ids with i running fastest. For n = 22, id(1, 2, 3) = 1 + 1 + 23 * (2 + 23 * 3) =
  // 1635.
  auto id = [n](int i, int j, int k) {
    return static_cast<int32_t>(1 + i + (n + 1) * (j + int64_t{n + 1} * k));
  };
  db_expand(slot::ip_node_coord, 3 * nodes);
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const int64_t v = id(i, j, k);
        db_at(slot::ip_node_coord, 3 * v - 2) = i;
        db_at(slot::ip_node_coord, 3 * v - 1) = j;
        db_at(slot::ip_node_coord, 3 * v) = k;
      }
  // Records are spaced by the full node count of the class, though only the first eight entries,
  // the corners, are written here.
  const int64_t width = kClassNodes[cls];
  db_expand(class_arrays(cls).node, width * cells);
  std::vector<int32_t> count(static_cast<size_t>(nodes) + 2, 0);
  int64_t e = 0;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const int32_t c[8] = {
            id(i, j, k),     id(i + 1, j, k),     id(i + 1, j + 1, k),     id(i, j + 1, k),
            id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)};
        for (int q = 0; q < 8; ++q) {
          db_at(class_arrays(cls).node, width * e + q + 1) = c[q];
          ++count[static_cast<size_t>(c[q])];
        }
        ++e;
      }
  // Offsets into the list of (element, class) pairs: node v owns pairs ccon1(v) to ccon1(v + 1) -
  // 1. Each cell adds eight pairs, hence 16 words. Node 1 touches one cell, so the offsets begin
  // 1, 2.
  db_expand(slot::ip_node_ccon1, nodes + 1);
  db_expand(slot::ip_node_ccon2, 16 * cells);
  db_at(slot::ip_node_ccon1, 1) = 1;
  for (int64_t v = 1; v <= nodes; ++v)
    db_at(slot::ip_node_ccon1, v + 1) =
        db_at(slot::ip_node_ccon1, v) + count[static_cast<size_t>(v)];
  // A moving copy of the offsets, so that filling the list leaves ccon1 intact.
  std::vector<int32_t> next(static_cast<size_t>(nodes) + 1);
  for (int64_t v = 1; v <= nodes; ++v) next[static_cast<size_t>(v)] = db_at(slot::ip_node_ccon1, v);
  for (int64_t el = 1; el <= cells; ++el)
    for (int q = 1; q <= 8; ++q) {
      const int32_t v = db_at(class_arrays(cls).node, width * (el - 1) + q);
      const int32_t at = next[static_cast<size_t>(v)]++;
      db_at(slot::ip_node_ccon2, 2LL * at - 1) = static_cast<int32_t>(el);
      db_at(slot::ip_node_ccon2, 2LL * at) = cls;
    }
  ig(kNodeCount) = static_cast<int32_t>(nodes);
  ig(kSolidCountFirst + cls - 1) = static_cast<int32_t>(cells);
  db_expand(slot::ip_face_1, 6 * f0);
  db_expand(slot::ip_face_2, f0 + 1);
  db_expand(slot::ip_face_3, 4 * f0);
  db_expand(slot::ip_edge_1, 6 * e0);
  db_expand(slot::ip_edge_2, e0 + 1);
  db_expand(slot::ip_edge_3, 4 * e0);
  db_expand(class_arrays(cls).face, 6 * cells);
  db_expand(class_arrays(cls).edge, 12 * cells);
}

// Face pass and completion; the arrays the completion needs are made once.
void faces(int32_t n, int32_t cls) {
  int32_t non_corner = 0;
  // The order is fixed: this pass yields the face count and non_corner, which size the two arrays
  // that the completion needs.
  init_face_1_(non_corner);
  db_expand(slot::ip_face_4, ig(kFaceCount) + 1);
  db_expand(slot::ip_face_5, non_corner);
  init_face_2_();
  (void)n;
}

void BM_FacesAndCompletion(benchmark::State& state, int32_t cls) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  int64_t built = 0;
  for (auto _ : state) {
    // The block is rebuilt untimed in every iteration because faces() enlarges arrays; that growth
    // itself is timed.
    state.PauseTiming();
    build_block(n, cls);
    state.ResumeTiming();
    faces(n, cls);
    built += ig(kFaceCount);
  }
  state.counters["faces/s"] =
      benchmark::Counter(static_cast<double>(built), benchmark::Counter::kIsRate);
  state.counters["elements"] = static_cast<double>(int64_t{n} * n * n);
}

void BM_NodeFaceListAndBuckets(benchmark::State& state, int32_t cls) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  build_block(n, cls);
  faces(n, cls);
  const int32_t nodes = ig(kNodeCount), nf = ig(kFaceCount);
  // db_expand takes an increment, so only the shortfall is added, for the node count as it stands
  // after the completion.
  db_expand(slot::ip_node_coord, 3LL * nodes - db_capacity(kPoolR, slot::ip_node_coord));
  db_expand(slot::ip_node_face_ptr, nodes + 1);
  db_expand(slot::ip_face_ext, nf);
  // A face is exterior when its range in face_2 holds a single entry. For n = 22 that marks 6 * 22
  // * 22 = 2904 faces.
  for (int32_t f = 1; f <= nf; ++f)
    db_at(slot::ip_face_ext, f) = db_at(slot::ip_face_2, f + 1) - db_at(slot::ip_face_2, f) == 1;
  int32_t count = 0;
  // Mode 1 returns the length needed and mode 2 fills the list. Sizing once here keeps array
  // growth out of the timed loop.
  init_node_face_list_(count, 1);
  db_expand(slot::ip_node_face_list, count);
  db_expand(slot::ip_face_ext_ptr, nf + 2);
  db_expand(slot::ip_face_ext_nbuk, 3);
  db_expand(slot::ip_face_ext_bound, 6);
  init_bucket_sort_external_faces_(count, 1);
  db_expand(slot::ip_face_ext_buk, count);
  int64_t listed = 0;
  for (auto _ : state) {
    init_node_face_list_(count, 1);
    init_node_face_list_(count, 2);
    // Clears what the previous iteration left, so the bucket passes start from zeros each time;
    // the clearing is part of the measured time.
    for (int32_t k = 1; k <= nf + 1; ++k) db_at(slot::ip_face_ext_ptr, k) = 0;
    init_bucket_sort_external_faces_(count, 1);
    init_bucket_sort_external_faces_(count, 2);
    // Counts all faces, interior ones included, not just those put in buckets.
    listed += nf;
  }
  state.counters["faces/s"] =
      benchmark::Counter(static_cast<double>(listed), benchmark::Counter::kIsRate);
}

}  // namespace

// Cube blocks of 22^3 (~10^4), 47^3 (~10^5) and 100^3 (10^6) cells.
BENCHMARK_CAPTURE(BM_FacesAndCompletion, hexl, kHexl)
    ->Arg(22)
    ->Arg(47)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
// The middle argument becomes part of the benchmark name, as in BM_FacesAndCompletion/hexq/22,
// which a filter can select.
BENCHMARK_CAPTURE(BM_FacesAndCompletion, hexq, kHexq)
    ->Arg(22)
    ->Arg(47)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NodeFaceListAndBuckets, hexl, kHexl)
    ->Arg(22)
    ->Arg(47)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NodeFaceListAndBuckets, hexq, kHexq)
    ->Arg(22)
    ->Arg(47)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
