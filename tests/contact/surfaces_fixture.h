// Hand-built face tables for the contact-surface tests: nodes, elements of any
// class with their parts and materials, the faces with their element lists,
// exterior flags, normals and higher-order nodes, the edge table and the
// node-to-face list, written into the named arrays in the model build's
// layouts. Then the triangulation and the contact points run as the model
// build runs them, with the per-face accuracy and the part-pair table filled
// by hand where the command reader would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "class_arrays.h"
#include "contact/contact_surfaces.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "keyword_directory.h"
#include "model/build/build_setup_services.h"

namespace surfaces_test {

using Vec3 = std::array<double, 3>;

inline Vec3 sub(const Vec3& a, const Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline Vec3 unit(const Vec3& a) {
  const double l = std::sqrt(dot(a, a));
  return l > 0.0 ? Vec3{a[0] / l, a[1] / l, a[2] / l} : Vec3{0, 0, 0};
}

template <class Slot, class T>
void put(Slot s, const std::vector<T>& values) {
  const int64_t have = db_capacity(DbView<T>::kPool, s);
  const int64_t need = static_cast<int64_t>(values.size()) + 1;
  if (have < need) db_expand(s, need - have);
  T* p = db_view(s).data();
  std::copy(values.begin(), values.end(), p);
}

struct Face {
  std::array<int32_t, 4> corners{};  // fourth 0 for a triangle
  int32_t type = 2, second = 0;
  std::vector<int32_t> extra;                       // higher-order nodes in face order
  std::vector<std::pair<int32_t, int32_t>> owners;  // (element, class)
  int exterior = -1;                                // -1: one owner means exterior
};

class SurfaceTables : public ::testing::Test {
 protected:
  void SetUp() override {
    db_reset_();
    clear_keyword_counts_();
    set_global_defaults_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 16, pool);
  }
  void TearDown() override { db_reset_(); }
  // A fresh model for the next case of a table.
  void reset() {
    TearDown();
    coords_.clear();
    node_normals_.clear();
    accuracy_.clear();
    mask_.clear();
    points_ = 0;
    part_types_ = {1};
    shared_.clear();
    elements_.clear();
    faces_.clear();
    face_keys_.clear();
    SetUp();
  }

  // ---- Model --------------------------------------------------------------------------
  int32_t node(const Vec3& x) {
    coords_.push_back(x);
    return static_cast<int32_t>(coords_.size());
  }
  // The node at x made by an earlier call, or a new one: blocks that touch
  // share their nodes.
  int32_t shared_node(const Vec3& x) {
    const std::array<long long, 3> key = {std::llround(x[0] * 1e9), std::llround(x[1] * 1e9),
                                          std::llround(x[2] * 1e9)};
    auto [it, fresh] = shared_.try_emplace(key, 0);
    if (fresh) it->second = node(x);
    return it->second;
  }
  // Parts 1..n, part p with material p of the type (4 = rigid).
  void parts(std::vector<int32_t> types) { part_types_ = std::move(types); }
  // An element of a class (100 = shell, its fourth node repeated for a
  // triangle); only its corner nodes are listed.
  int32_t element(int32_t cls, std::vector<int32_t> corners, int32_t part = 1) {
    auto& list = elements_[cls];
    list.push_back({std::move(corners), part});
    return static_cast<int32_t>(list.size());
  }
  // A face of an element; repeated corners (any order) add the element to
  // the face that has them.
  int32_t face(std::array<int32_t, 4> corners, int32_t type, int32_t e, int32_t cls,
               std::vector<int32_t> extra = {}) {
    std::array<int32_t, 4> key = corners;
    std::sort(key.begin(), key.end());
    if (auto it = face_keys_.find(key); it != face_keys_.end()) {
      faces_[it->second - 1].owners.push_back({e, cls});
      return it->second;
    }
    Face f;
    f.corners = corners;
    f.type = type;
    f.extra = std::move(extra);
    f.owners.push_back({e, cls});
    faces_.push_back(f);
    face_keys_[key] = static_cast<int32_t>(faces_.size());
    return static_cast<int32_t>(faces_.size());
  }
  // A hexl element on eight nodes with its six faces.
  int32_t hexl(const std::array<int32_t, 8>& n, int32_t part = 1) {
    const int32_t e = element(kHexl, std::vector<int32_t>(n.begin(), n.end()), part);
    for (int32_t f = 1; f <= 6; ++f) {
      std::array<int32_t, 4> c{};
      for (int k = 1; k <= 4; ++k) c[k - 1] = n[local_face_corner(kHexl, f, k) - 1];
      face(c, 2, e, kHexl);
    }
    return e;
  }
  // A block of nx x ny x nz hexl cells of size h from o.
  void hexl_block(int nx, int ny, int nz, const Vec3& h = {1, 1, 1}, const Vec3& o = {0, 0, 0}) {
    auto at = [&](int i, int j, int k) {
      return shared_node({o[0] + h[0] * i, o[1] + h[1] * j, o[2] + h[2] * k});
    };
    for (int k = 0; k < nz; ++k)
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
          hexl({at(i, j, k), at(i + 1, j, k), at(i + 1, j + 1, k), at(i, j + 1, k), at(i, j, k + 1),
                at(i + 1, j, k + 1), at(i + 1, j + 1, k + 1), at(i, j + 1, k + 1)});
  }
  Face& face_record(int32_t f) { return faces_[f - 1]; }
  const Face& face_record(int32_t f) const { return faces_[f - 1]; }
  int32_t face_with(std::vector<int32_t> corners) const {
    std::array<int32_t, 4> key{};
    std::copy(corners.begin(), corners.end(), key.begin());
    std::sort(key.begin(), key.end());
    auto it = face_keys_.find(key);
    return it == face_keys_.end() ? 0 : it->second;
  }
  int32_t face_count() const { return static_cast<int32_t>(faces_.size()); }

  // ---- Writing the tables ---------------------------------------------------------------
  // Every array the triangulation and the points read. Face normals follow
  // from the corners; a node normal is the mean of the normals of the
  // exterior faces at the node unless given in node_normals_.
  void write() {
    const int64_t nn = static_cast<int64_t>(coords_.size()), nf = face_count();
    ig(kNodeCount) = static_cast<int32_t>(nn);
    ig(kFaceCount) = static_cast<int32_t>(nf);
    ig(kPartCount) = static_cast<int32_t>(part_types_.size());
    std::vector<double> x;
    for (const Vec3& c : coords_) x.insert(x.end(), c.begin(), c.end());
    put(slot::ip_node_coord, x);
    std::vector<int32_t> matid, types;
    for (size_t p = 0; p < part_types_.size(); ++p) {
      matid.push_back(static_cast<int32_t>(p + 1));
      types.push_back(part_types_[p]);
    }
    put(slot::ip_part_matid, matid);
    put(slot::ip_mat_type, types);
    write_elements_and_edges();

    std::vector<int32_t> f1, f2{1}, f3, f4{1}, f5, ext;
    std::vector<double> normals;
    std::vector<Vec3> node_sum(nn, Vec3{0, 0, 0});
    for (const Face& f : faces_) {
      f1.insert(f1.end(), f.corners.begin(), f.corners.end());
      f1.push_back(f.type);
      f1.push_back(f.second);
      for (auto [e, c] : f.owners) f3.push_back(e), f3.push_back(c);
      f2.push_back(f2.back() + static_cast<int32_t>(f.owners.size()));
      f5.insert(f5.end(), f.extra.begin(), f.extra.end());
      f4.push_back(f4.back() + static_cast<int32_t>(f.extra.size()));
      const int e = f.exterior >= 0 ? f.exterior : (f.owners.size() == 1 ? 1 : 0);
      ext.push_back(e);
      const Vec3 n = face_normal(f);
      normals.insert(normals.end(), n.begin(), n.end());
      if (e != 0)
        for (int32_t c : f.corners)
          if (c != 0)
            node_sum[c - 1] = {node_sum[c - 1][0] + n[0], node_sum[c - 1][1] + n[1],
                               node_sum[c - 1][2] + n[2]};
    }
    f3.push_back(0), f5.push_back(0);
    put(slot::ip_face_1, f1);
    put(slot::ip_face_2, f2);
    put(slot::ip_face_3, f3);
    put(slot::ip_face_4, f4);
    put(slot::ip_face_5, f5);
    put(slot::ip_face_ext, ext);
    put(slot::ip_face_norm, normals);
    std::vector<double> nodal;
    for (int64_t k = 0; k < nn; ++k) {
      auto given = node_normals_.find(static_cast<int32_t>(k + 1));
      const Vec3 n = given != node_normals_.end() ? given->second : unit(node_sum[k]);
      nodal.insert(nodal.end(), n.begin(), n.end());
    }
    put(slot::ip_node_norm, nodal);
    write_node_face_list();
    put(slot::ip_csup_p2p_cid, std::vector<int32_t>(part_types_.size() * part_types_.size(), 0));
  }

  Vec3 face_normal(const Face& f) const {
    const Vec3 &a = coords_[f.corners[0] - 1], &b = coords_[f.corners[1] - 1],
               &c = coords_[f.corners[2] - 1];
    if (f.corners[3] == 0) return unit(cross(sub(b, a), sub(c, a)));
    const Vec3& d = coords_[f.corners[3] - 1];
    return unit(cross(sub(c, a), sub(d, b)));
  }

  // Part-pair entry (a, b) = k, column by column.
  void pair(int32_t a, int32_t b, int32_t k) {
    db_at(slot::ip_csup_p2p_cid, static_cast<int64_t>(b - 1) * ig(kPartCount) + a) = k;
  }

  // ---- The build of the triangles and points ---------------------------------------------
  // Both passes of the triangulation of the faces (all when empty) with the
  // on-the-fly geometry, the arrays sized between them, then both passes of
  // the points with the accuracy table (level, sharp) of every face.
  void build(int32_t level, int32_t sharp = 0, std::vector<int32_t> selected = {},
             int32_t geometry = 0) {
    if (selected.empty())
      for (int32_t f = 1; f <= face_count(); ++f) selected.push_back(f);
    if (accuracy_.empty())
      for (int32_t f = 1; f <= face_count(); ++f)
        accuracy_.push_back(level), accuracy_.push_back(sharp);
    mask_.assign(coords_.size(), 0);
    ig(kContactTriangleCount) = 0;
    for (int32_t f : selected) csup_triangulate_face_(f, geometry, 1, mask_);
    const int64_t t = ig(kContactTriangleCount);
    db_expand(slot::ip_csup_conn, 3 * t);
    db_expand(slot::ip_csup_face, t);
    db_expand(slot::ip_csup_part, t);
    db_expand(slot::ip_csup_idgeo, t);
    db_expand(slot::ip_csup_gpu_part, t);
    db_expand(slot::ip_csup_parloc, 6 * t);
    db_expand(slot::ip_csup_wtri, 2 * t);
    db_expand(slot::ip_csup_area, t);
    db_expand(slot::ip_csup_ptr_pene, t + 1);
    mask_.assign(coords_.size(), 0);
    ig(kContactTriangleCount) = 0;
    for (int32_t f : selected) csup_triangulate_face_(f, geometry, 2, mask_);
    ASSERT_EQ(ig(kContactTriangleCount), t);
    if (t == 0) return;
    int64_t points = 0;
    init_csup_2_(1, accuracy_, points);
    db_expand(slot::ip_csup_xi, 3 * points);
    db_expand(slot::ip_csup_qw, points);
    db_expand(slot::ip_csup_p2e, 2 * points);
    init_csup_2_(2, accuracy_, points);
    points_ = points;
  }

  // ---- Readers ----------------------------------------------------------------------------
  static int32_t triangles() { return ig(kContactTriangleCount); }
  static std::array<int32_t, 3> conn(int32_t t) {
    return {db_at(slot::ip_csup_conn, 3LL * t - 2), db_at(slot::ip_csup_conn, 3LL * t - 1),
            db_at(slot::ip_csup_conn, 3LL * t)};
  }
  static int32_t first_point(int32_t t) { return db_at(slot::ip_csup_ptr_pene, t); }
  static int32_t point_count(int32_t t) { return first_point(t + 1) - first_point(t); }
  static std::array<double, 3> xi(int64_t k) {
    return {db_at(slot::ip_csup_xi, 3 * k - 2), db_at(slot::ip_csup_xi, 3 * k - 1),
            db_at(slot::ip_csup_xi, 3 * k)};
  }
  static double weight(int64_t k) { return db_at(slot::ip_csup_qw, k); }
  static std::array<int32_t, 2> p2e(int64_t k) {
    return {db_at(slot::ip_csup_p2e, 2 * k - 1), db_at(slot::ip_csup_p2e, 2 * k)};
  }
  static std::array<int32_t, 2> edge_ends(int32_t g) {
    return {db_at(slot::ip_edge_1, 6LL * (g - 1) + 1), db_at(slot::ip_edge_1, 6LL * (g - 1) + 2)};
  }
  Vec3 x(int32_t n) const { return coords_[n - 1]; }

  std::vector<Vec3> coords_;
  std::map<int32_t, Vec3> node_normals_;
  std::vector<int32_t> accuracy_;  // two per face; filled by build() when empty
  std::vector<int32_t> mask_;
  int64_t points_ = 0;

 private:
  struct Element {
    std::vector<int32_t> corners;
    int32_t part;
  };

  // The edge table: every local edge of every element once (by its end
  // nodes), and the per-element edge lists.
  void write_elements_and_edges() {
    std::map<std::pair<int32_t, int32_t>, int32_t> edge_keys;
    std::vector<int32_t> e1;
    auto edge_of = [&](int32_t a, int32_t b) {
      if (a == b) return 0;
      auto [it, fresh] = edge_keys.try_emplace({std::min(a, b), std::max(a, b)}, 0);
      if (fresh) {
        it->second = static_cast<int32_t>(edge_keys.size());
        e1.insert(e1.end(), {a, b, 0, 0, 1, 1});
      }
      return it->second;
    };
    for (int32_t c = 1; c <= kSolidClassCount; ++c) ig(kSolidCountFirst + c - 1) = 0;
    ig(kShellCount) = 0;
    for (auto& [cls, list] : elements_) {
      std::vector<int32_t> pid, edges;
      for (const Element& e : list) {
        pid.push_back(e.part);
        for (int32_t k = 1; k <= class_edge_count(cls); ++k)
          edges.push_back(edge_of(e.corners[local_edge_node(cls, k, 1) - 1],
                                  e.corners[local_edge_node(cls, k, 2) - 1]));
      }
      if (cls == kShell) {
        ig(kShellCount) = static_cast<int32_t>(list.size());
        put(slot::ip_shell_pid, pid);
        put(slot::ip_shell_edge, edges);
      } else {
        ig(kSolidCountFirst + cls - 1) = static_cast<int32_t>(list.size());
        put(class_arrays(cls).pid, pid);
        put(class_arrays(cls).edge, edges);
      }
    }
    ig(kEdgeCount) = static_cast<int32_t>(edge_keys.size());
    e1.push_back(0);
    put(slot::ip_edge_1, e1);
  }

  void write_node_face_list() {
    std::vector<std::vector<int32_t>> of(coords_.size());
    for (size_t i = 0; i < faces_.size(); ++i) {
      for (int32_t n : faces_[i].corners)
        if (n != 0) of[n - 1].push_back(static_cast<int32_t>(i + 1));
      for (int32_t n : faces_[i].extra) of[n - 1].push_back(static_cast<int32_t>(i + 1));
    }
    std::vector<int32_t> ptr{1}, list;
    for (auto& v : of) {
      list.insert(list.end(), v.begin(), v.end());
      ptr.push_back(static_cast<int32_t>(list.size()) + 1);
    }
    list.push_back(0);
    put(slot::ip_node_face_ptr, ptr);
    put(slot::ip_node_face_list, list);
  }

  std::vector<int32_t> part_types_ = {1};
  std::map<std::array<long long, 3>, int32_t> shared_;
  std::map<int32_t, std::vector<Element>> elements_;
  std::vector<Face> faces_;
  std::map<std::array<int32_t, 4>, int32_t> face_keys_;
};

}  // namespace surfaces_test
