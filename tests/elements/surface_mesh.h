// Face and edge tables written into the named arrays in the layouts the mesh
// topology lays down: ip_face_1 (four corners, type code, spare), ip_face_2 /
// ip_face_3 (neighbour entries as element and class), ip_face_4 / ip_face_5
// (higher-order nodes), ip_<c>_face (local faces of each element), ip_edge_1
// and the node-to-face list (faces of each node in descending order).
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "class_arrays.h"
#include "solid_mesh.h"
#include "surface_geometry.h"

namespace solid_test {

struct TestFace {
  std::array<int32_t, 4> corners{};  // fourth 0 for a triangle
  int32_t type = 2;
  std::vector<int32_t> extra;                        // higher-order nodes
  std::vector<std::pair<int32_t, int32_t>> entries;  // (element, class)
};

struct TestEdge {
  std::array<int32_t, 6> record{};
};

class SurfaceMesh : public SolidMesh {
 protected:
  std::vector<TestFace> faces_;
  std::vector<TestEdge> edges_;
  std::vector<int32_t> element_faces_[10];

  // A free-standing node (no element).
  int32_t add_node(const Vec3& x) { return node(x); }

  // The faces of the linear elements (tetl, hexl, pril), each once, its
  // corners in the order of the first element that has it.
  void faces_from_elements() {
    std::map<std::array<int32_t, 4>, int32_t> found;
    for (int32_t c : {kTetl, kHexl, kPril}) {
      for (size_t e = 0; e < elements_[c].size(); ++e) {
        for (int32_t f = 1; f <= kClassFaces[c]; ++f) {
          std::array<int32_t, 4> corners{};
          for (int k = 1; k <= 4; ++k) {
            const int32_t local = local_face_corner(c, f, k);
            corners[k - 1] = local == 0 ? 0 : elements_[c][e][local - 1];
          }
          std::array<int32_t, 4> key = corners;
          std::sort(key.begin(), key.end());
          auto it = found.find(key);
          int32_t id;
          if (it == found.end()) {
            TestFace face;
            face.corners = corners;
            face.type = corners[3] == 0 ? 1 : 2;
            faces_.push_back(face);
            id = static_cast<int32_t>(faces_.size());
            found[key] = id;
          } else {
            id = it->second;
          }
          faces_[id - 1].entries.push_back({static_cast<int32_t>(e + 1), c});
          element_faces_[c].push_back(id);
        }
      }
    }
  }

  // Builds the element tables (when there are elements) and writes the face
  // tables and the surface arrays of nodes and faces.
  void build_surface() {
    if (node_count() > 0 && elements_count() > 0) {
      build();
    } else {
      write_nodes_only();
    }
    const int64_t nf = static_cast<int64_t>(faces_.size());
    const int64_t nn = node_count();
    ig(kFaceCount) = static_cast<int32_t>(nf);
    ig(kEdgeCount) = static_cast<int32_t>(edges_.size());
    std::vector<int32_t> f1, f2{1}, f3, f4{1}, f5;
    for (const TestFace& f : faces_) {
      f1.insert(f1.end(), f.corners.begin(), f.corners.end());
      f1.push_back(f.type);
      f1.push_back(0);
      for (auto [e, c] : f.entries) f3.push_back(e), f3.push_back(c);
      f2.push_back(f2.back() + static_cast<int32_t>(f.entries.size()));
      f5.insert(f5.end(), f.extra.begin(), f.extra.end());
      f4.push_back(f4.back() + static_cast<int32_t>(f.extra.size()));
    }
    f3.push_back(0), f5.push_back(0);
    put(slot::ip_face_1, f1);
    put(slot::ip_face_2, f2);
    put(slot::ip_face_3, f3);
    put(slot::ip_face_4, f4);
    put(slot::ip_face_5, f5);
    for (slot::I s : {slot::ip_face_ext, slot::ip_face_static, slot::ip_symm_plane_face,
                      slot::ip_split_face_neigh})
      put(s, std::vector<int32_t>(nf, 0));
    for (slot::R s :
         {slot::ip_face_area, slot::ip_face_size, slot::ip_face_vmax, slot::ip_face_padding})
      put(s, std::vector<double>(nf, 0.0));
    for (slot::R s : {slot::ip_face_norm, slot::ip_face_center})
      put(s, std::vector<double>(3 * nf, 0.0));
    for (slot::I s : {slot::ip_node_ext, slot::ip_node_ctip, slot::ip_node_static,
                      slot::ip_node_free, slot::ip_symm_plane_node})
      put(s, std::vector<int32_t>(nn, 0));
    put(slot::ip_node_norm, std::vector<double>(3 * nn, 0.0));
    put(slot::ip_node_area, std::vector<double>(nn, 0.0));
    put(slot::ip_node_rad, std::vector<double>(3 * nn, 0.0));
    put(slot::ip_symm_plane_dir, std::vector<double>(9, 0.0));
    std::vector<int32_t> e1;
    for (const TestEdge& e : edges_) e1.insert(e1.end(), e.record.begin(), e.record.end());
    e1.push_back(0);
    put(slot::ip_edge_1, e1);
    for (int32_t c = 1; c <= 9; ++c) {
      if (elements_[c].empty()) continue;
      std::vector<int32_t> ef = element_faces_[c];
      ef.resize(static_cast<size_t>(kClassFaces[c]) * elements_[c].size(), 0);
      put(class_arrays(c).face, ef);
      put(class_arrays(c).ext, std::vector<int32_t>(elements_[c].size(), 0));
    }
    write_node_face_list();
    for (int k = 0; k < 3; ++k) ig(kSymmetryPlaneFirst + k) = 0;
    ig(kErosionFlag) = 0;
    ig(kRunCycleCounter) = 0;
    ig(kNodeSplitting) = 0;
    ig(kParticleDomainPresent) = 0;
    ig(kSphWaterEntryContact) = 0;
    ig(kPowderBurnPresent) = 0;
    ig(kShellCount) = 0;
    ig(kSpringCount) = 0;
    ig(kRebarTrussCount) = 0;
  }

  // Faces of every node in descending face order, one entry per node slot.
  void write_node_face_list() {
    const int64_t nn = node_count();
    std::vector<std::vector<int32_t>> of(nn);
    for (size_t i = 0; i < faces_.size(); ++i) {
      const TestFace& f = faces_[i];
      for (int32_t n : f.corners)
        if (n != 0) of[n - 1].push_back(static_cast<int32_t>(i + 1));
      for (int32_t n : f.extra)
        if (n != 0) of[n - 1].push_back(static_cast<int32_t>(i + 1));
    }
    std::vector<int32_t> ptr{1}, list;
    for (auto& v : of) {
      std::sort(v.rbegin(), v.rend());
      list.insert(list.end(), v.begin(), v.end());
      ptr.push_back(static_cast<int32_t>(list.size()) + 1);
    }
    list.push_back(0);
    put(slot::ip_node_face_ptr, ptr);
    put(slot::ip_node_face_list, list);
  }

  // Removes the node-to-face list (the model build has not made it yet).
  void drop_node_face_list() {
    put(slot::ip_node_face_ptr, std::vector<int32_t>(node_count() + 1, 0));
  }

  int64_t elements_count() const {
    int64_t n = 0;
    for (int c = 1; c <= 9; ++c) n += static_cast<int64_t>(elements_[c].size());
    return n;
  }

  void write_nodes_only() {
    const int64_t n = node_count();
    ig(kNodeCount) = static_cast<int32_t>(n);
    for (int c = 1; c <= 9; ++c) ig(kSolidCountFirst + c - 1) = 0;
    std::vector<double> coord;
    for (const Vec3& x : coords_) coord.insert(coord.end(), x.begin(), x.end());
    put(slot::ip_node_coord, coord);
    put(slot::ip_node_velo, std::vector<double>(3 * n, 0.0));
  }

  // ---- Access ----------------------------------------------------------------------
  int32_t& face_ext(int32_t f) { return db_at(slot::ip_face_ext, f); }
  int32_t face_type(int32_t f) { return db_at(slot::ip_face_1, 6LL * (f - 1) + 5); }
  double face_area(int32_t f) { return db_at(slot::ip_face_area, f); }
  Vec3 face_norm(int32_t f) { return vec(slot::ip_face_norm, f); }
  Vec3 node_norm(int32_t n) { return vec(slot::ip_node_norm, n); }
  double node_area(int32_t n) { return db_at(slot::ip_node_area, n); }
  Vec3 vec(slot::R s, int32_t k) {
    return {db_at(s, 3LL * k - 2), db_at(s, 3LL * k - 1), db_at(s, 3LL * k)};
  }
  void set_fail(int32_t cls, int32_t e, int32_t value) { db_at(class_arrays(cls).fail, e) = value; }
  void update_normals() { update_node_normal_2_(node_normal_arrays_()); }
};

}  // namespace solid_test
