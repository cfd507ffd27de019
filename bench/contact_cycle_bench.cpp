// The contact set-up of a cycle on the CPU path (csup_setup_) on a slab of
// n x n x 1 linear hexahedra of 1 cm, every exterior face in contact (about
// 18 n^2 contact points at the default accuracy: 10^3, 10^4 and 10^5 points
// for n = 7, 24 and 75), at 1 thread and at every core.
//
// BM_ContactCycleUpdate: an ordinary cycle (budget left): clearing, the
// activation, the nodal travel, the face and point coordinates and the
// triangle normals, areas and heights.
// BM_ContactCycleSearchSetUp: a forced cycle up to the search (the search is
// not part of it): the ordinary work plus both face buffers, the face
// curvature and the allowances with the characteristic length.
//
// Arguments: n, threads (0 = every core; on a machine shared with other work
// the figure at every core shows the sharing more than the code). Counters: "points", "triangles"
// and "per_point" (seconds per contact point and cycle).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "class_arrays.h"
#include "contact/contact_records.h"
#include "contact/contact_surfaces.h"
#include "contact_entry.h"
#include "contact_slab.h"
#include "database.h"
#include "db_put.h"
#include "element_classes.h"
#include "globals.h"
#include "keyword_directory.h"
#include "model/build/build_setup_services.h"

namespace {

constexpr double kEdge = 0.01;
constexpr double kDensity = 7800.0;

// The slab's face tables as the mesh topology lays them down, its exterior
// faces selected by one contact command, their triangles and points made as
// the model build makes them, and every array the per-cycle set-up reads.
struct Slab {
  int n = 0;
  int64_t nodes = 0, faces = 0, points = 0;

  explicit Slab(int cells) : n(cells) {
    db_reset_();
    clear_keyword_counts_();
    set_global_defaults_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 22, pool);
    const SlabMesh m = make_slab_mesh(n, kEdge);
    nodes = m.nodes;
    faces = m.faces;
    const std::vector<int32_t>& selected = m.ext;  // the exterior faces are in contact
    std::vector<int32_t> all_nodes;
    for (int64_t v = 1; v <= nodes; ++v) all_nodes.push_back(static_cast<int32_t>(v));

    ig(kNodeCount) = static_cast<int32_t>(nodes);
    ig(kFaceCount) = static_cast<int32_t>(faces);
    ig(kEdgeCount) = static_cast<int32_t>(m.edges);
    ig(kPartCount) = 1;
    ig(kSolidCountFirst + kHexl - 1) = m.cells;
    ig(kContactCount) = 1;
    ig(kContactNodeCount) = static_cast<int32_t>(nodes);
    put(slot::ip_node_coord, m.coord);
    put(slot::ip_node_old_coord, m.coord);
    put(slot::ip_node_velo, std::vector<double>(3 * nodes, 0.0));
    put(slot::ip_node_vabs, std::vector<double>(nodes, 0.0));
    put(slot::ip_node_norm, m.node_norm);
    put(slot::ip_node_ext, std::vector<int32_t>(nodes, 1));
    put(slot::ip_node_free, std::vector<int32_t>(nodes, 0));
    put(slot::ip_node_face_ptr, m.node_face_ptr);
    put(slot::ip_node_face_list, m.node_face_list);
    put(slot::ip_face_1, m.face1);
    put(slot::ip_face_2, m.face2);
    put(slot::ip_face_3, m.face3);
    put(slot::ip_face_4, m.face4);
    put(slot::ip_face_5, std::vector<int32_t>{0});
    put(slot::ip_face_ext, m.ext);
    put(slot::ip_face_contact, selected);
    put(slot::ip_face_norm, m.face_norm);
    put(slot::ip_face_center, m.face_center);
    put(slot::ip_face_area, m.area);
    put(slot::ip_face_ini_area, m.area);
    put(slot::ip_face_pressure, std::vector<float>(faces, 0.0f));
    put(slot::ip_edge_1, m.edge1);
    put(slot::ip_hexl_edge, m.cell_edges);
    put(slot::ip_hexl_pid, std::vector<int32_t>(m.cells, 1));
    put(slot::ip_hexl_mass, std::vector<double>(m.cells, kDensity * kEdge * kEdge * kEdge));
    put(slot::ip_part_matid, std::vector<int32_t>{1});
    put(slot::ip_part_rdata, std::vector<double>(1000, 0.0));
    put(slot::ip_mat_type, std::vector<int32_t>{1});
    std::vector<double> material(200, 0.0);
    material[0] = kDensity;
    put(slot::ip_mat_parm, material);
    put(slot::ip_csup_p2p_cid, std::vector<int32_t>{0});
    put(slot::ip_csup_idat, std::vector<int32_t>(100, 0));
    put(slot::ip_csup_rdat, std::vector<double>(100, 0.0));
    put(slot::ip_csup_node, all_nodes);
    contact_rdat(1, csup_rdat::kPenaltyStiffness) = 1e13;

    // Triangles and points of the selected faces, as the model build makes them.
    std::vector<int32_t> mask(nodes, 0);
    auto triangulate = [&](int32_t pass) {
      ig(kContactTriangleCount) = 0;
      std::fill(mask.begin(), mask.end(), 0);
      for (int32_t f = 1; f <= faces; ++f)
        if (selected[f - 1] == 1) csup_triangulate_face_(f, 0, pass, mask);
    };
    triangulate(1);
    const int64_t t = ig(kContactTriangleCount);
    for (auto [s, per] : {std::pair{slot::ip_csup_conn, 3},
                          {slot::ip_csup_face, 1},
                          {slot::ip_csup_part, 1},
                          {slot::ip_csup_idgeo, 1},
                          {slot::ip_csup_gpu_part, 1},
                          {slot::ip_csup_active, 1},
                          {slot::ip_csup_element, 2},
                          {slot::ip_csup_edge, 3}})
      db_expand(s, per * t);
    db_expand(slot::ip_csup_ptr_pene, t + 1);
    for (auto [s, per] : {std::pair{slot::ip_csup_parloc, 6},
                          {slot::ip_csup_wtri, 2},
                          {slot::ip_csup_area, 1},
                          {slot::ip_csup_norm, 4},
                          {slot::ip_csup_h1, 4},
                          {slot::ip_csup_h2, 4},
                          {slot::ip_csup_h3, 4},
                          {slot::ip_csup_dens, 1},
                          {slot::ip_csup_crv, 1},
                          {slot::ip_csup_gpu_pene, 1},
                          {slot::ip_csup_gpu_crv, 2}})
      db_expand(s, per * t);
    triangulate(2);
    std::vector<int32_t> accuracy(2 * faces, 0);
    for (int64_t f = 0; f < faces; ++f) accuracy[2 * f] = 2;
    init_csup_2_(1, accuracy, points);
    db_expand(slot::ip_csup_xi, 3 * points);
    db_expand(slot::ip_csup_qw, points);
    db_expand(slot::ip_csup_p2e, 2 * points);
    init_csup_2_(2, accuracy, points);
    ig(kContactPointCount) = static_cast<int32_t>(points);
    ig(kCandidatesPerContactPoint) = 30;
    for (slot::R s : {slot::ip_csup_xc, slot::ip_csup_xc0}) db_expand(s, 3 * points);
    for (slot::R s : {slot::ip_csup_xf, slot::ip_csup_xf0}) db_expand(s, 48 * faces);
    db_expand(slot::ip_csup_pene, points);
    db_expand(slot::ip_csup_dmin, 2 * points);
    db_expand(slot::ip_csup_gpu_dist, 30 * points);
    db_expand(slot::ip_csup_fcrv, 2 * faces);
    db_expand(slot::ip_csup_force, 3 * nodes);
    db_expand(slot::ip_csup_ndisp, 4 * nodes);
    db_expand(slot::ip_csup_npene, 5 * nodes);
    db_expand(slot::ip_csup_gpu_nactive, nodes);
    for (slot::I s : {slot::ip_node_merge, slot::ip_merge_n2f}) db_expand(s, nodes);
    ig(kGeometryCheckCounter) = 100;
    ig(kContactRebuild) = 1;
    rg(kStartTime) = rg(kCurrentTime) = 0.0;
    rg(kTimeStep) = 1e-7;
    ig(kCycleCounter) = 0;
    csup_setup_();  // the first cycle: every triangle on
    rg(kCurrentTime) = 1e-7;
  }
};

Slab& slab(int n) {
  static std::unique_ptr<Slab> current;
  if (!current || current->n != n) {
    current.reset();
    current = std::make_unique<Slab>(n);
  }
  return *current;
}

void run(benchmark::State& state, bool forced) {
  Slab& s = slab(static_cast<int>(state.range(0)));
  const int threads = state.range(1) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(1));
  omp_set_num_threads(threads);
  for (auto _ : state) {
    ig(kContactRebuild) = forced ? 1 : 0;
    rg(kSearchBudget) = 1.0;
    ig(kCycleCounter) += 1;
    csup_setup_();
  }
  state.counters["threads"] = threads;
  state.counters["points"] = static_cast<double>(s.points);
  state.counters["triangles"] = ig(kContactTriangleCount);
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(s.points),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ContactCycleUpdate(benchmark::State& state) {
  run(state, false);
}
void BM_ContactCycleSearchSetUp(benchmark::State& state) {
  run(state, true);
}

BENCHMARK(BM_ContactCycleUpdate)
    ->ArgsProduct({{7, 24, 75}, {1, 4, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContactCycleSearchSetUp)
    ->ArgsProduct({{7, 24, 75}, {1, 4, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
