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
#include <unordered_map>
#include <vector>

#include "class_arrays.h"
#include "contact/contact_records.h"
#include "contact/contact_surfaces.h"
#include "contact_entry.h"
#include "database.h"
#include "db_put.h"
#include "element_classes.h"
#include "globals.h"
#include "keyword_directory.h"
#include "model/build_setup_services.h"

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
    const int g = n + 1;
    auto id = [g](int i, int j, int k) { return 1 + i + g * (j + g * k); };
    nodes = int64_t{g} * g * 2;
    std::vector<double> coord(3 * nodes);
    for (int k = 0; k <= 1; ++k)
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
          double* p = &coord[3 * (id(i, j, k) - 1)];
          p[0] = kEdge * i, p[1] = kEdge * j, p[2] = kEdge * k;
        }
    std::unordered_map<uint64_t, int32_t> face_of, edge_of;
    std::vector<int32_t> face1, edge1, cell_edges;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> owners;
    auto key = [](std::array<int32_t, 4> c) {
      std::sort(c.begin(), c.end());
      return (uint64_t(c[0]) << 42) ^ (uint64_t(c[1]) << 21) ^ uint64_t(c[2]);
    };
    int32_t cell = 0;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        ++cell;
        const int32_t v[8] = {id(i, j, 0), id(i + 1, j, 0), id(i + 1, j + 1, 0), id(i, j + 1, 0),
                              id(i, j, 1), id(i + 1, j, 1), id(i + 1, j + 1, 1), id(i, j + 1, 1)};
        for (int f = 1; f <= 6; ++f) {
          std::array<int32_t, 4> c;
          for (int k = 0; k < 4; ++k) c[k] = v[local_face_corner(kHexl, f, k + 1) - 1];
          auto [it, fresh] = face_of.try_emplace(key(c), static_cast<int32_t>(owners.size() + 1));
          if (fresh) {
            face1.insert(face1.end(), c.begin(), c.end());
            face1.push_back(2), face1.push_back(0);
            owners.emplace_back();
          }
          owners[it->second - 1].push_back({cell, kHexl});
        }
        for (int e = 1; e <= 12; ++e) {
          const int32_t a = v[local_edge_node(kHexl, e, 1) - 1],
                        b = v[local_edge_node(kHexl, e, 2) - 1];
          const uint64_t k = (uint64_t(std::min(a, b)) << 32) | uint64_t(std::max(a, b));
          auto [it, fresh] = edge_of.try_emplace(k, static_cast<int32_t>(edge_of.size() + 1));
          if (fresh) edge1.insert(edge1.end(), {a, b, 0, 0, 1, 1});
          cell_edges.push_back(it->second);
        }
      }
    faces = static_cast<int64_t>(owners.size());
    std::vector<int32_t> f2{1}, f3, ext, f4(faces + 1, 1), selected(faces, 0);
    std::vector<double> face_norm, face_center, area(faces), node_norm(3 * nodes, 0.0);
    for (int64_t f = 0; f < faces; ++f) {
      for (auto [e, c] : owners[f]) f3.push_back(e), f3.push_back(c);
      f2.push_back(f2.back() + static_cast<int32_t>(owners[f].size()));
      ext.push_back(owners[f].size() == 1 ? 1 : 0);
      selected[f] = ext.back();
      const double* x[4];
      for (int k = 0; k < 4; ++k) x[k] = &coord[3 * (face1[6 * f + k] - 1)];
      const double d1[3] = {x[2][0] - x[0][0], x[2][1] - x[0][1], x[2][2] - x[0][2]};
      const double d2[3] = {x[3][0] - x[1][0], x[3][1] - x[1][1], x[3][2] - x[1][2]};
      double u[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                     d1[0] * d2[1] - d1[1] * d2[0]};
      const double l = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
      area[f] = 0.5 * l;
      for (int d = 0; d < 3; ++d) {
        u[d] /= l;
        face_norm.push_back(u[d]);
        face_center.push_back(0.25 * (x[0][d] + x[1][d] + x[2][d] + x[3][d]));
      }
      if (ext.back() == 1)
        for (int k = 0; k < 4; ++k)
          for (int d = 0; d < 3; ++d) node_norm[3 * (face1[6 * f + k] - 1) + d] += u[d];
    }
    for (int64_t v = 0; v < nodes; ++v) {
      double* u = &node_norm[3 * v];
      const double l = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
      for (int d = 0; d < 3; ++d) u[d] /= l;
    }
    std::vector<std::vector<int32_t>> of(nodes);
    for (int64_t f = 0; f < faces; ++f)
      for (int k = 0; k < 4; ++k) of[face1[6 * f + k] - 1].push_back(static_cast<int32_t>(f + 1));
    std::vector<int32_t> ptr{1}, list, all_nodes;
    for (const auto& l : of) {
      list.insert(list.end(), l.begin(), l.end());
      ptr.push_back(static_cast<int32_t>(list.size()) + 1);
    }
    for (int64_t v = 1; v <= nodes; ++v) all_nodes.push_back(static_cast<int32_t>(v));

    ig(kNodeCount) = static_cast<int32_t>(nodes);
    ig(kFaceCount) = static_cast<int32_t>(faces);
    ig(kEdgeCount) = static_cast<int32_t>(edge_of.size());
    ig(kPartCount) = 1;
    ig(kSolidCountFirst + kHexl - 1) = cell;
    ig(kContactCount) = 1;
    ig(kContactNodeCount) = static_cast<int32_t>(nodes);
    put(slot::ip_node_coord, coord);
    put(slot::ip_node_old_coord, coord);
    put(slot::ip_node_velo, std::vector<double>(3 * nodes, 0.0));
    put(slot::ip_node_vabs, std::vector<double>(nodes, 0.0));
    put(slot::ip_node_norm, node_norm);
    put(slot::ip_node_ext, std::vector<int32_t>(nodes, 1));
    put(slot::ip_node_free, std::vector<int32_t>(nodes, 0));
    put(slot::ip_node_face_ptr, ptr);
    put(slot::ip_node_face_list, list);
    put(slot::ip_face_1, face1);
    put(slot::ip_face_2, f2);
    put(slot::ip_face_3, f3);
    put(slot::ip_face_4, f4);
    put(slot::ip_face_5, std::vector<int32_t>{0});
    put(slot::ip_face_ext, ext);
    put(slot::ip_face_contact, selected);
    put(slot::ip_face_norm, face_norm);
    put(slot::ip_face_center, face_center);
    put(slot::ip_face_area, area);
    put(slot::ip_face_ini_area, area);
    put(slot::ip_face_pressure, std::vector<float>(faces, 0.0f));
    put(slot::ip_edge_1, edge1);
    put(slot::ip_hexl_edge, cell_edges);
    put(slot::ip_hexl_pid, std::vector<int32_t>(cell, 1));
    put(slot::ip_hexl_mass, std::vector<double>(cell, kDensity * kEdge * kEdge * kEdge));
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
