// Contact surfaces of the model build on a slab of n x n x 1 linear
// hexahedra, every face selected (about 4 n^2 faces: 10^4, 10^5 and 10^6 for
// n = 50, 158 and 500): both passes of the triangulation and both passes of
// the contact points, as the model build runs them, at accuracy levels 2
// (3 x 3 points per face) and 4 with sharp-edge points (5 x 5 + 20).
//
// Arguments: n, accuracy level. Counters: "per_face" seconds per selected
// face for the four passes, "triangles" and "points" made.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "class_arrays.h"
#include "contact/contact_surfaces.h"
#include "contact_slab.h"
#include "database.h"
#include "db_put.h"
#include "element_classes.h"
#include "globals.h"
#include "keyword_directory.h"
#include "model/build/build_setup_services.h"

namespace {

// The slab's face and edge tables, written as the mesh topology lays them
// down, with one elastic part that has self-contact.
struct Slab {
  int n = 0;
  int64_t faces = 0;
  std::vector<int32_t> mask;

  explicit Slab(int cells) : n(cells) {
    db_reset_();
    clear_keyword_counts_();
    set_global_defaults_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
    const SlabMesh m = make_slab_mesh(n, 0.01);
    const int64_t nodes = m.nodes;
    faces = m.faces;
    ig(kNodeCount) = static_cast<int32_t>(nodes);
    ig(kFaceCount) = static_cast<int32_t>(faces);
    ig(kEdgeCount) = static_cast<int32_t>(m.edges);
    ig(kPartCount) = 1;
    ig(kSolidCountFirst + kHexl - 1) = m.cells;
    ig(kContactCount) = 1;
    put(slot::ip_node_coord, m.coord);
    put(slot::ip_node_norm, m.node_norm);
    put(slot::ip_node_face_ptr, m.node_face_ptr);
    put(slot::ip_node_face_list, m.node_face_list);
    put(slot::ip_face_1, m.face1);
    put(slot::ip_face_2, m.face2);
    put(slot::ip_face_3, m.face3);
    put(slot::ip_face_4, m.face4);
    put(slot::ip_face_5, std::vector<int32_t>{0});
    put(slot::ip_face_ext, m.ext);
    put(slot::ip_face_norm, m.face_norm);
    put(slot::ip_edge_1, m.edge1);
    put(slot::ip_hexl_edge, m.cell_edges);
    put(slot::ip_hexl_pid, std::vector<int32_t>(m.cells, 1));
    put(slot::ip_part_matid, std::vector<int32_t>{1});
    put(slot::ip_mat_type, std::vector<int32_t>{1});
    put(slot::ip_csup_p2p_cid, std::vector<int32_t>{1});
    put(slot::ip_csup_idat, std::vector<int32_t>(100, 0));
    mask.assign(nodes, 0);
  }

  void triangulate(int32_t pass) {
    ig(kContactTriangleCount) = 0;
    std::fill(mask.begin(), mask.end(), 0);
    for (int32_t f = 1; f <= faces; ++f) csup_triangulate_face_(f, 0, pass, mask);
  }

  // Both passes of the triangles and of the points; the arrays grow to
  // what the passes need the first time.
  int64_t run(std::span<const int32_t> accuracy) {
    triangulate(1);
    ensure(slot::ip_csup_conn, 3), ensure(slot::ip_csup_face, 1), ensure(slot::ip_csup_part, 1);
    ensure(slot::ip_csup_idgeo, 1), ensure(slot::ip_csup_gpu_part, 1);
    ensure(slot::ip_csup_ptr_pene, 1, 1);
    ensure(slot::ip_csup_parloc, 6), ensure(slot::ip_csup_wtri, 2), ensure(slot::ip_csup_area, 1);
    triangulate(2);
    int64_t points = 0;
    init_csup_2_(1, accuracy, points);
    ensure_points(points);
    init_csup_2_(2, accuracy, points);
    return points;
  }

  template <class Slot>
  void ensure(Slot s, int64_t per, int64_t extra = 0) {
    const int64_t need = per * ig(kContactTriangleCount) + extra;
    const int64_t have = db_capacity(db_pool(s), s);
    if (have < need) db_expand(s, need - have);
  }
  void ensure_points(int64_t points) {
    for (auto [s, per] : {std::pair{slot::ip_csup_xi, 3}, std::pair{slot::ip_csup_qw, 1}}) {
      const int64_t have = db_capacity(kPoolR, s);
      if (have < per * points) db_expand(s, per * points - have);
    }
    const int64_t have = db_capacity(kPoolI, slot::ip_csup_p2e);
    if (have < 2 * points) db_expand(slot::ip_csup_p2e, 2 * points - have);
  }
  static DbPool db_pool(slot::I) { return kPoolI; }
  static DbPool db_pool(slot::S) { return kPoolS; }
};

Slab& slab(int n) {
  static std::unique_ptr<Slab> current;
  if (!current || current->n != n) {
    current.reset();
    current = std::make_unique<Slab>(n);
  }
  return *current;
}

void BM_ContactSurfaceSetup(benchmark::State& state) {
  Slab& s = slab(static_cast<int>(state.range(0)));
  const int32_t level = static_cast<int32_t>(state.range(1));
  std::vector<int32_t> accuracy(2 * s.faces);
  for (int64_t f = 0; f < s.faces; ++f) accuracy[2 * f] = level, accuracy[2 * f + 1] = level > 2;
  int64_t points = 0;
  for (auto _ : state) benchmark::DoNotOptimize(points = s.run(accuracy));
  state.counters["faces"] = static_cast<double>(s.faces);
  state.counters["triangles"] = ig(kContactTriangleCount);
  state.counters["points"] = static_cast<double>(points);
  state.counters["per_face"] = benchmark::Counter(
      static_cast<double>(s.faces),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ContactSurfaceSetup)
    ->ArgsProduct({{50, 158, 500}, {2, 4}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
