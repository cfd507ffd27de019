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
#include <unordered_map>
#include <vector>

#include "class_arrays.h"
#include "contact/contact_surfaces.h"
#include "database.h"
#include "db_put.h"
#include "element_classes.h"
#include "globals.h"
#include "keyword_directory.h"
#include "model/build_setup_services.h"

namespace {

using Vec3 = std::array<double, 3>;

Vec3 unit(const Vec3& a) {
  const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  return {a[0] / l, a[1] / l, a[2] / l};
}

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
    const int g = n + 1;
    auto id = [g](int i, int j, int k) { return 1 + i + g * (j + g * k); };
    const int64_t nodes = int64_t{g} * g * 2;
    std::vector<double> coord(3 * nodes);
    for (int k = 0; k <= 1; ++k)
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
          double* p = &coord[3 * (id(i, j, k) - 1)];
          p[0] = 0.01 * i, p[1] = 0.01 * j, p[2] = 0.01 * k;
        }
    // Faces (each once, corners in the order of its first cell) and edges.
    std::unordered_map<uint64_t, int32_t> face_of, edge_of;
    std::vector<int32_t> face1, owners_of_face, edge1, cell_edges;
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
    std::vector<int32_t> f2{1}, f3, ext, f4(faces + 1, 1);
    std::vector<double> face_norm, node_norm(3 * nodes, 0.0);
    for (int64_t f = 0; f < faces; ++f) {
      for (auto [e, c] : owners[f]) f3.push_back(e), f3.push_back(c);
      f2.push_back(f2.back() + static_cast<int32_t>(owners[f].size()));
      ext.push_back(owners[f].size() == 1 ? 1 : 0);
      const double* x[4];
      for (int k = 0; k < 4; ++k) x[k] = &coord[3 * (face1[6 * f + k] - 1)];
      const Vec3 d1 = {x[2][0] - x[0][0], x[2][1] - x[0][1], x[2][2] - x[0][2]};
      const Vec3 d2 = {x[3][0] - x[1][0], x[3][1] - x[1][1], x[3][2] - x[1][2]};
      const Vec3 u = unit({d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                           d1[0] * d2[1] - d1[1] * d2[0]});
      face_norm.insert(face_norm.end(), u.begin(), u.end());
      if (ext.back() == 1)
        for (int k = 0; k < 4; ++k)
          for (int i = 0; i < 3; ++i) node_norm[3 * (face1[6 * f + k] - 1) + i] += u[i];
    }
    for (int64_t v = 0; v < nodes; ++v) {
      const Vec3 u = unit({node_norm[3 * v], node_norm[3 * v + 1], node_norm[3 * v + 2]});
      std::copy(u.begin(), u.end(), node_norm.begin() + 3 * v);
    }
    std::vector<std::vector<int32_t>> of(nodes);
    for (int64_t f = 0; f < faces; ++f)
      for (int k = 0; k < 4; ++k) of[face1[6 * f + k] - 1].push_back(static_cast<int32_t>(f + 1));
    std::vector<int32_t> ptr{1}, list;
    for (const auto& l : of) {
      list.insert(list.end(), l.begin(), l.end());
      ptr.push_back(static_cast<int32_t>(list.size()) + 1);
    }

    ig(kNodeCount) = static_cast<int32_t>(nodes);
    ig(kFaceCount) = static_cast<int32_t>(faces);
    ig(kEdgeCount) = static_cast<int32_t>(edge_of.size());
    ig(kPartCount) = 1;
    ig(kSolidCountFirst + kHexl - 1) = cell;
    ig(kContactCount) = 1;
    put(slot::ip_node_coord, coord);
    put(slot::ip_node_norm, node_norm);
    put(slot::ip_node_face_ptr, ptr);
    put(slot::ip_node_face_list, list);
    put(slot::ip_face_1, face1);
    put(slot::ip_face_2, f2);
    put(slot::ip_face_3, f3);
    put(slot::ip_face_4, f4);
    put(slot::ip_face_5, std::vector<int32_t>{0});
    put(slot::ip_face_ext, ext);
    put(slot::ip_face_norm, face_norm);
    put(slot::ip_edge_1, edge1);
    put(slot::ip_hexl_edge, cell_edges);
    put(slot::ip_hexl_pid, std::vector<int32_t>(cell, 1));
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
