// Node marking by geometry on blocks of linear hexahedra of about 10^4, 10^5
// and 10^6 nodes: a box, a sphere and the part-surface ray test of the block
// itself, on one thread and on all threads. items/s is nodes per second.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "model_sets.h"
#include "text.h"

namespace {

// Positions start at 1 in db_at, so values[0] goes to position 1. The request for one entry more
// than the vector holds means that even an empty vector, as for ip_face_5, asks for an entry.
template <class Slot, class T>
void put(Slot s, const std::vector<T>& values) {
  db_expand(s, static_cast<int64_t>(values.size()) + 1);
  for (size_t k = 0; k < values.size(); ++k) db_at(s, static_cast<int64_t>(k) + 1) = values[k];
}

// Keys of values are positions counted from 1 in the real record: key 6 fills reals[5], and
// positions not named stay 0. Keys must lie in 1 to kGeoRealWords, as nothing here checks them.
void geometry(int32_t id, int32_t type, std::map<int, double> values) {
  std::vector<double> reals(kGeoRealWords, 0.0);
  for (const auto& [k, v] : values) reals[static_cast<size_t>(k - 1)] = v;
  db_append(db_sub(slot::ip_ikey, kKeywordGeometry), std::vector<int32_t>{id, 0, type, 0});
  db_append(db_sub(slot::ip_rkey, kKeywordGeometry), reals);
  db_append(db_sub(slot::ip_ckey, kKeywordGeometry), blank_padded("", kTitleWidth));
  ++keyword_command_count(kKeywordGeometry);
}

// A block of n^3 unit hexahedra in part 1 with its exterior faces (the faces
// the part-surface grid takes), and geometries 1 (box over half the block),
// 2 (sphere at its centre) and 3 (the block's own surface).
void build_block(int32_t n) {
  // The database is emptied first because a new block size replaces the previous model, and
  // geometry() appends records and increments the keyword count.
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
  set_global_defaults_();
  clear_keyword_counts_();
  ig(kLogFilesFlag) = 0;
  const int32_t m = n + 1;
  // Node numbers start at 1 with i running fastest, the order in which coord is filled below, so
  // node v has its x at coord[3 * (v - 1)]. For n = 21, m is 22 and node (1, 2, 3) is 1 + 1 + 22 *
  // (2 + 22 * 3) = 1498.
  auto id = [&](int32_t i, int32_t j, int32_t k) { return 1 + i + m * (j + m * k); };
  std::vector<double> coord;
  std::vector<int32_t> i2u, u2i;
  for (int32_t k = 0; k <= n; ++k)
    for (int32_t j = 0; j <= n; ++j)
      for (int32_t i = 0; i <= n; ++i) coord.insert(coord.end(), {double(i), double(j), double(k)});
  const int32_t nodes = m * m * m;
  for (int32_t k = 1; k <= nodes; ++k) i2u.push_back(k), u2i.push_back(k);
  put(slot::ip_node_coord, coord);
  put(slot::ip_node_i2u, i2u);
  put(slot::ip_node_u2i, u2i);
  ig(kNodeCount) = nodes;
  ig(kLargestNodeId) = nodes;
  // Same numbering as the nodes, but with stride n, since a row has one element fewer than nodes.
  auto element = [&](int32_t i, int32_t j, int32_t k) { return 1 + i + n * (j + n * k); };
  std::vector<int32_t> pid(static_cast<size_t>(n) * n * n, 1);
  put(slot::ip_hexl_pid, pid);
  ig(kSolidCountFirst + 1) = n * n * n;
  put(slot::ip_part_i2u, std::vector<int32_t>{1});
  put(slot::ip_part_matid, std::vector<int32_t>{1});
  ig(kPartCount) = 1;
  ig(kMaterialCount) = 1;
  // Exterior quadrilaterals of the six sides, each with its one element.
  std::vector<int32_t> face1, face2, face3, face4, ext;
  std::vector<double> size, centre;
  // Appends one face to all the face arrays, which must stay in step. The face2 entry is taken
  // before face3 grows, so it is the number, from 1, of this face's own pair in face3: 1 for the
  // first face, 2 for the second.
  auto face = [&](std::array<int32_t, 4> c, int32_t e) {
    face1.insert(face1.end(), {c[0], c[1], c[2], c[3], 2, 2});
    face2.push_back(static_cast<int32_t>(face3.size()) / 2 + 1);
    face3.insert(face3.end(), {e, 2});
    face4.push_back(1);
    ext.push_back(1);
    size.push_back(1.0);
    // The centre is the mean of the four corner nodes.
    double x[3] = {0, 0, 0};
    for (int32_t node : c)
      for (int i = 0; i < 3; ++i) x[i] += coord[3 * static_cast<size_t>(node - 1) + i] / 4;
    centre.insert(centre.end(), x, x + 3);
  };
  // Six faces per (a, b), 6 * n * n in all. The corners are ordered so that the right-hand normal
  // points out of the block on each side.
  for (int32_t a = 0; a < n; ++a)
    for (int32_t b = 0; b < n; ++b) {
      face({id(0, a, b), id(0, a, b + 1), id(0, a + 1, b + 1), id(0, a + 1, b)}, element(0, a, b));
      face({id(n, a, b), id(n, a + 1, b), id(n, a + 1, b + 1), id(n, a, b + 1)},
           element(n - 1, a, b));
      face({id(a, 0, b), id(a + 1, 0, b), id(a + 1, 0, b + 1), id(a, 0, b + 1)}, element(a, 0, b));
      face({id(a, n, b), id(a, n, b + 1), id(a + 1, n, b + 1), id(a + 1, n, b)},
           element(a, n - 1, b));
      face({id(a, b, 0), id(a, b + 1, 0), id(a + 1, b + 1, 0), id(a + 1, b, 0)}, element(a, b, 0));
      face({id(a, b, n), id(a + 1, b, n), id(a + 1, b + 1, n), id(a, b + 1, n)},
           element(a, b, n - 1));
    }
  // Closing entry, one past the last pair, so that the range of face k ends before face2 of face k
  // + 1 for the last face too.
  face2.push_back(static_cast<int32_t>(face3.size()) / 2 + 1);
  face4.push_back(1);
  put(slot::ip_face_1, face1);
  put(slot::ip_face_2, face2);
  put(slot::ip_face_3, face3);
  put(slot::ip_face_4, face4);
  put(slot::ip_face_5, std::vector<int32_t>{});
  put(slot::ip_face_ext, ext);
  put(slot::ip_face_size, size);
  put(slot::ip_face_center, centre);
  ig(kFaceCount) = static_cast<int32_t>(ext.size());
  keyword_record_length(0, kKeywordGeometry) = kGeoIntegerWords;
  keyword_record_length(1, kKeywordGeometry) = kGeoRealWords;
  keyword_record_length(3, kKeywordGeometry) = kTitleWidth;
  const double h = n / 2.0;
  // With n = 21 the box ends at x = 10.5, between node planes, and takes 11 of the 22 planes. The
  // margin of 1 elsewhere keeps the block's outer nodes off the box faces.
  geometry(1, kGeoBox, {{6, -1}, {7, -1}, {8, -1}, {9, h}, {10, n + 1.0}, {11, n + 1.0}});
  geometry(2, kGeoSphere, {{6, h}, {7, h}, {8, h}, {9, 0.4 * n}});
  geometry(3, kGeoPart, {{6, 1}});
  int32_t count = 0;
  // The first pass must precede the expansions, which are sized from count; the second runs once
  // the lists have room.
  init_primitive_(count, 1);
  db_expand(slot::ip_geo_list, 50LL * count + 1);
  db_expand(slot::ip_geo_list_ptr, count + 4LL);
  db_expand(slot::ip_geo_list_outside, count + 4LL);
  init_primitive_(count, 2);
}

// Edge count of the block now in the database, 0 before the first build. It lets runs that differ
// only in threads or repetition share one model.
int32_t built_edges = 0;

// args: edge count of the block, threads (0 = all).
void mark(benchmark::State& state, int32_t geometry_id) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  if (built_edges != n) build_block(n), built_edges = n;
  const int threads = state.range(1) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(1));
  omp_set_num_threads(threads);
  std::vector<int32_t> mask(static_cast<size_t>(ig(kNodeCount)) + 1);
  int64_t marked = 0;
  for (auto _ : state) {
    // Cleared in every iteration so that marks do not carry over; the fill is part of the measured
    // time.
    std::fill(mask.begin(), mask.end(), 0);
    int32_t id = geometry_id;
    mark_nodes_in_geometry_(id, mask, 0);
    benchmark::DoNotOptimize(mask.data());
  }
  // Sums the marks left by the last iteration only, outside the timed loop.
  for (int32_t v : mask) marked += v;
  state.counters["marked"] = static_cast<double>(marked);
  state.counters["threads"] = threads;
  state.SetItemsProcessed(state.iterations() * ig(kNodeCount));
}

void BM_MarkBox(benchmark::State& state) {
  mark(state, 1);
}
void BM_MarkSphere(benchmark::State& state) {
  mark(state, 2);
}
void BM_MarkPartSurface(benchmark::State& state) {
  mark(state, 3);
}

void sizes(benchmark::internal::Benchmark* b) {
  // Nodes number (n + 1)^3: 22^3 = 10648, 47^3 = 103823 and 100^3 = 1000000.
  for (int64_t n : {21, 46, 99})
    for (int64_t threads : {1, 0}) b->Args({n, threads});
  // Rates use wall time, since the main thread's CPU time would not show the work of the other
  // threads.
  b->ArgNames({"edges", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_MarkBox)->Apply(sizes);
BENCHMARK(BM_MarkSphere)->Apply(sizes);
BENCHMARK(BM_MarkPartSurface)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
