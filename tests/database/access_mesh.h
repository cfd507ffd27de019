// Small meshes written straight into the named arrays, as the mesh set-up
// will leave them: node tables, element tables of the solid classes and
// shells, the face table with its element pairs and local face numbers, the
// node-to-element and node-to-face lists, and zero-filled state arrays.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "database.h"
#include "db_test_support.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "mesh_setup.h"
#include "shape_functions.h"

class AccessMesh : public SmallDatabase {
 protected:
  struct Node {
    int32_t id;
    double x[3];
  };
  struct Element {
    int32_t cls, id, part;
    std::vector<int32_t> nodes;  // internal node indices
  };

  void SetUp() override {
    SmallDatabase::SetUp();
    set_global_defaults_();
    std::fill(std::begin(number_of_state_variables_), std::end(number_of_state_variables_), 0);
    std::fill(std::begin(location_of_damage_level_), std::end(location_of_damage_level_), 0);
    std::fill(std::begin(location_of_plastic_strain_level_),
              std::end(location_of_plastic_strain_level_), 0);
    std::fill(std::begin(location_of_weldsim_yield_stress_),
              std::end(location_of_weldsim_yield_stress_), 0);
    std::fill(std::begin(location_of_crack_flag_), std::end(location_of_crack_flag_), 0);
    for (auto fill : {tetl_dn_dxi_, hexl_dn_dxi_, tetq_dn_dxi_, hexq_dn_dxi_, tetc_dn_dxi_,
                      hexc_dn_dxi_, pril_dn_dxi_, priq_dn_dxi_, pric_dn_dxi_})
      fill();
  }
  void TearDown() override {
    std::fill(std::begin(number_of_state_variables_), std::end(number_of_state_variables_), 0);
    SmallDatabase::TearDown();
  }

  int32_t node(int32_t id, double x, double y, double z) {
    nodes_.push_back({id, {x, y, z}});
    return static_cast<int32_t>(nodes_.size());
  }
  // Returns the element's internal index within its class.
  int32_t element(int32_t cls, int32_t id, int32_t part, std::vector<int32_t> nodes) {
    elements_.push_back({cls, id, part, std::move(nodes)});
    int32_t index = 0;
    for (const auto& e : elements_) index += e.cls == cls ? 1 : 0;
    return index;
  }
  // Part with its material (internal indices); a material of a type and
  // density.
  int32_t part(int32_t id, int32_t mat) {
    parts_.push_back({id, mat});
    return static_cast<int32_t>(parts_.size());
  }
  int32_t material(int32_t id, int32_t type, double density) {
    materials_.push_back({id, type, density});
    return static_cast<int32_t>(materials_.size());
  }

  // The two unit cubes side by side, a linear tetrahedron on top of the first
  // and an isolated shell; parts 1 (cubes) and 2 (tetrahedron and shell).
  void build_standard_mesh() {
    const int32_t m = material(100, 1, 7850.0);
    part(7, m);
    part(9, m);
    const double c[12][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1},
                             {1, 1, 1}, {0, 1, 1}, {2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {2, 1, 1}};
    for (int k = 0; k < 12; ++k) node(101 + k, c[k][0], c[k][1], c[k][2]);
    node(113, 0, 0, 2);
    element(kHexl, 11, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    element(kHexl, 12, 1, {2, 9, 10, 3, 6, 11, 12, 7});
    element(kTetl, 20, 2, {5, 6, 8, 13});
    node(114, 5, 5, 5);
    node(115, 6, 5, 5);
    node(116, 6, 6, 5);
    element(kShell, 30, 2, {14, 15, 16, 0});
    build();
  }

  // Writes every table. Faces are formed from the local faces of the solid
  // classes and shells, shared faces once, with the creating element first.
  void build() {
    write_nodes();
    write_parts();
    write_elements();
    write_node_elements();
    write_faces();
    write_node_faces();
    write_state_arrays();
  }

  // Material type of element e and its history layout: nsv variables per
  // point, lochis from the element order of its class.
  void set_history_layout(int32_t type, int32_t nsv) { number_of_state_variables_[type - 1] = nsv; }

  int32_t face_of(int32_t cls, int32_t index, int32_t local) {
    return element_face_(local, index, cls);
  }

  static double distance(const double* a, const double* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
  }

  std::vector<Node> nodes_;
  std::vector<Element> elements_;
  std::vector<std::array<int32_t, 2>> parts_;
  struct Material {
    int32_t id, type;
    double density;
  };
  std::vector<Material> materials_;

 private:
  template <class Slot, class T>
  static void put(Slot s, const std::vector<T>& values) {
    db_expand(s, static_cast<int64_t>(values.size()) + 1);
    for (size_t k = 0; k < values.size(); ++k) db_at(s, static_cast<int64_t>(k) + 1) = values[k];
  }

  int32_t count_of(int32_t cls) const {
    int32_t n = 0;
    for (const auto& e : elements_) n += e.cls == cls ? 1 : 0;
    return n;
  }

  void write_nodes() {
    const int32_t n = static_cast<int32_t>(nodes_.size());
    int32_t largest = 0;
    for (const auto& nd : nodes_) largest = std::max(largest, nd.id);
    std::vector<int32_t> i2u, u2i(largest, 0);
    std::vector<double> coord;
    for (int32_t k = 0; k < n; ++k) {
      i2u.push_back(nodes_[k].id);
      u2i[nodes_[k].id - 1] = k + 1;
      coord.insert(coord.end(), nodes_[k].x, nodes_[k].x + 3);
    }
    put(slot::ip_node_i2u, i2u);
    put(slot::ip_node_u2i, u2i);
    put(slot::ip_node_coord, coord);
    put(slot::ip_node_ini_coord, coord);
    put(slot::ip_node_velo, std::vector<double>(3 * n, 0.0));
    put(slot::ip_node_ext, std::vector<int32_t>(n, 0));
    ig(kNodeCount) = n;
    ig(kLargestNodeId) = largest;
  }

  void write_parts() {
    std::vector<int32_t> i2u, matid, eosid, mat_i2u, mat_type, mat_fcn;
    std::vector<double> parm;
    for (const auto& p : parts_) i2u.push_back(p[0]), matid.push_back(p[1]), eosid.push_back(0);
    for (const auto& m : materials_) {
      mat_i2u.push_back(m.id);
      mat_type.push_back(m.type);
      std::vector<double> record(200, 0.0);
      record[0] = m.density;
      parm.insert(parm.end(), record.begin(), record.end());
      std::vector<int32_t> fcn(200, 0);
      mat_fcn.insert(mat_fcn.end(), fcn.begin(), fcn.end());
    }
    put(slot::ip_part_i2u, i2u);
    put(slot::ip_part_matid, matid);
    put(slot::ip_part_eosid, eosid);
    put(slot::ip_mat_i2u, mat_i2u);
    put(slot::ip_mat_type, mat_type);
    put(slot::ip_mat_parm, parm);
    put(slot::ip_mat_fcn, mat_fcn);
    put(slot::ip_part_rdata, std::vector<double>(1000 * parts_.size(), 0.0));
    std::string titles;
    for (size_t k = 0; k < parts_.size(); ++k) {
      std::string t = "part " + std::to_string(parts_[k][0]);
      t.resize(160, ' ');
      titles += t;
    }
    db_append(slot::ip_part_title, titles);
    ig(kPartCount) = static_cast<int32_t>(parts_.size());
    ig(kMaterialCount) = static_cast<int32_t>(materials_.size());
  }

  void write_elements() {
    int32_t largest = 0;
    for (const auto& e : elements_) largest = std::max(largest, e.id);
    std::vector<int32_t> u2i(3 * largest, 0), u2k(2 * largest, 0);
    for (int32_t c : {1, 2, 3, 4, 5, 6, 7, 8, 9, kShell}) {
      std::vector<int32_t> i2u, pid, node;
      int32_t index = 0;
      for (const auto& e : elements_) {
        if (e.cls != c) continue;
        ++index;
        i2u.push_back(e.id);
        pid.push_back(e.part);
        node.insert(node.end(), e.nodes.begin(), e.nodes.end());
        u2i[3 * (e.id - 1)] = index;
        u2i[3 * (e.id - 1) + 1] = u2i[3 * (e.id - 1) + 2] = c;
        u2k[2 * (e.id - 1)] = index;
        u2k[2 * (e.id - 1) + 1] = c;
      }
      if (c == kShell) {
        put(slot::ip_shell_i2u, i2u);
        put(slot::ip_shell_pid, pid);
        put(slot::ip_shell_node, node);
        put(slot::ip_shell_volume, std::vector<double>(index, 0.0));
        put(slot::ip_shell_mass, std::vector<double>(index, 0.0));
        ig(kShellCount) = index;
      } else {
        put(classes(c).i2u, i2u);
        put(classes(c).pid, pid);
        put(classes(c).node, node);
        put(classes(c).mnode, std::vector<int32_t>(node.size(), 0));
        ig(kSolidCountFirst + c - 1) = index;
      }
    }
    put(slot::ip_element_u2i, u2i);
    put(slot::ip_element_u2k, u2k);
    ig(kLargestElementId) = largest;
  }

  void write_node_elements() {
    const size_t n = nodes_.size();
    std::vector<std::vector<std::array<int32_t, 2>>> at(n + 1);
    std::vector<int32_t> index_in_class(200, 0);
    for (const auto& e : elements_) {
      const int32_t i = ++index_in_class[e.cls];
      const int32_t corners = class_corner_count(e.cls);
      for (int32_t k = 0; k < corners; ++k)
        if (e.nodes[k] > 0) at[e.nodes[k]].push_back({i, e.cls});
    }
    std::vector<int32_t> ptr, pairs;
    int32_t next = 1;
    for (size_t k = 1; k <= n; ++k) {
      ptr.push_back(next);
      for (const auto& p : at[k]) pairs.push_back(p[0]), pairs.push_back(p[1]), ++next;
    }
    ptr.push_back(next);
    put(slot::ip_node_ccon1, ptr);
    put(slot::ip_node_ccon2, pairs);
  }

  // Corner nodes of local face f of element e (the fourth 0 on a triangle).
  std::array<int32_t, 4> local_face(const Element& e, int32_t f) const {
    std::array<int32_t, 4> c{};
    if (e.cls == kShell) {
      for (int k = 0; k < 4; ++k) c[k] = e.nodes[k];
      if (c[3] == c[2]) c[3] = 0;
      return c;
    }
    for (int k = 0; k < 4; ++k) {
      const int32_t local = local_face_corner(e.cls, f, k + 1);
      c[k] = local == 0 ? 0 : e.nodes[local - 1];
    }
    return c;
  }

  void write_faces() {
    struct Face {
      std::array<int32_t, 4> corners;
      int32_t type;
      std::vector<std::array<int32_t, 3>> pairs;  // index, class, local face
    };
    std::vector<Face> faces;
    std::vector<int32_t> index_in_class(200, 0);
    std::vector<std::vector<int32_t>> element_faces(200);
    for (const auto& e : elements_) {
      const int32_t i = ++index_in_class[e.cls];
      for (int32_t f = 1; f <= class_face_count(e.cls); ++f) {
        const auto c = local_face(e, f);
        int32_t found = 0;
        for (size_t k = 0; k < faces.size() && found == 0 && e.cls != kShell; ++k) {
          int32_t position, orientation;
          match_face_(faces[k].corners, c, position, orientation);
          if (position != 0) found = static_cast<int32_t>(k) + 1;
        }
        if (found == 0) {
          faces.push_back({c, c[3] == 0 ? 1 : 2, {}});
          found = static_cast<int32_t>(faces.size());
        }
        faces[found - 1].pairs.push_back({i, e.cls, f});
        element_faces[e.cls].push_back(found);
      }
    }
    std::vector<int32_t> face1, face2, face3, face7, face4, ext;
    std::vector<double> area, centre, normal;
    int32_t next = 1;
    for (const auto& f : faces) {
      face1.insert(face1.end(), f.corners.begin(), f.corners.end());
      face1.push_back(f.type);
      face1.push_back(f.type);
      face2.push_back(next);
      for (const auto& p : f.pairs) {
        face3.push_back(p[0]), face3.push_back(p[1]), face7.push_back(p[2]);
        ++next;
      }
      face4.push_back(1);
      ext.push_back(f.pairs.size() == 1 ? 1 : 0);
      // Area, centre and unit normal of the flat corner polygon.
      const int n = f.corners[3] == 0 ? 3 : 4;
      double x[4][3], m[3] = {}, nn[3];
      for (int k = 0; k < n; ++k)
        for (int i = 0; i < 3; ++i) x[k][i] = nodes_[f.corners[k] - 1].x[i], m[i] += x[k][i] / n;
      const double* x4 = n == 3 ? x[2] : x[3];
      double a[3], b[3];
      for (int i = 0; i < 3; ++i) a[i] = x[2][i] - x[0][i], b[i] = x4[i] - x[1][i];
      nn[0] = a[1] * b[2] - a[2] * b[1];
      nn[1] = a[2] * b[0] - a[0] * b[2];
      nn[2] = a[0] * b[1] - a[1] * b[0];
      const double len = std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]);
      area.push_back(n == 4 ? 0.5 * len : 0.5 * len);
      centre.insert(centre.end(), m, m + 3);
      for (double v : nn) normal.push_back(v / len);
    }
    face2.push_back(next);
    face4.push_back(1);
    put(slot::ip_face_1, face1);
    put(slot::ip_face_2, face2);
    put(slot::ip_face_3, face3);
    put(slot::ip_face_7, face7);
    put(slot::ip_face_4, face4);
    put(slot::ip_face_5, std::vector<int32_t>{});
    put(slot::ip_face_ext, ext);
    put(slot::ip_face_area, area);
    put(slot::ip_face_center, centre);
    put(slot::ip_face_norm, normal);
    for (int32_t c = 1; c <= 9; ++c) put(classes(c).face, element_faces[c]);
    put(slot::ip_shell_face, element_faces[kShell]);
    ig(kFaceCount) = static_cast<int32_t>(faces.size());
  }

  void write_node_faces() {
    const int32_t nf = ig(kFaceCount);
    std::vector<int32_t> ptr, list;
    for (size_t n = 1; n <= nodes_.size(); ++n) {
      ptr.push_back(static_cast<int32_t>(list.size()) + 1);
      for (int32_t f = 1; f <= nf; ++f)
        for (int k = 1; k <= 4; ++k)
          if (db_at(slot::ip_face_1, 6LL * (f - 1) + k) == static_cast<int32_t>(n))
            list.push_back(f);
    }
    ptr.push_back(static_cast<int32_t>(list.size()) + 1);
    put(slot::ip_node_face_ptr, ptr);
    put(slot::ip_node_face_list, list);
  }

  // Zero-filled state arrays of every solid class for its element count; the
  // history blocks follow the material types' variable counts.
  void write_state_arrays() {
    for (int32_t c = 1; c <= 9; ++c) {
      const int64_t n = ig(kSolidCountFirst + c - 1), nip = kClassPoints[c];
      const auto& a = classes(c);
      for (slot::R r : {a.volume, a.inivol}) db_expand(r, n * nip + 1);
      for (slot::R r : {a.stress, a.strain, a.umat}) db_expand(r, 6 * n * nip + 1);
      for (slot::R r : {a.fmat, a.ini_fmat, a.rmat}) db_expand(r, 9 * n * nip + 1);
      db_expand(a.eosdata, 3 * n * nip + 1);
      db_expand(a.field, 4 * n * nip + 1);
      for (slot::R r : {a.mass, a.esize, a.tstiff}) db_expand(r, n + 1);
      db_expand(a.mscale, 2 * n + 1);
      db_expand(a.stiffness, 6 * n + 1);
      db_expand(a.dmgb, static_cast<int64_t>(kClassCorners[c]) * n + 1);
      for (slot::I i : {a.fail, a.ext, a.inifmat_flg, a.restart, a.cluster_id}) db_expand(i, n + 1);
      db_expand(a.edge, static_cast<int64_t>(kClassEdges[c]) * n + 1);
      db_expand(a.eint, n * nip + 1);
      db_expand(a.gpu_dmg, n * nip + 1);
      db_expand(a.sms, 2 * n + 1);
      db_expand(a.thick, n + 1);
    }
  }

 public:
  // Lays out the history arrays once the material types' counts are set.
  void write_history() {
    for (int32_t c = 1; c <= 9; ++c) {
      const int32_t n = ig(kSolidCountFirst + c - 1);
      std::vector<int32_t> lochis;
      int64_t next = 1;
      for (int32_t e = 1; e <= n; ++e) {
        lochis.push_back(static_cast<int32_t>(next));
        const int32_t t = element_mat_type_(e, c);
        next += static_cast<int64_t>(kClassPoints[c]) *
                material_type_entry(number_of_state_variables_, t);
      }
      put(classes(c).lochis, lochis);
      db_expand(classes(c).history, next);
    }
  }

  // Slots of a class (the test's own copy of the class table).
  struct Slots {
    slot::I i2u, pid, node, mnode, face, edge, lochis, fail, ext, inifmat_flg, restart, cluster_id;
    slot::R volume, inivol, mass, esize, mscale, fmat, ini_fmat, umat, rmat, stress, strain,
        history, stiffness, tstiff, eosdata, field, dmgb;
    slot::S eint, gpu_dmg, sms, thick;
  };
  static Slots classes(int32_t c) {
#define ACCESS_SLOTS(x)                                                                           \
  Slots {                                                                                         \
    slot::ip_##x##_i2u, slot::ip_##x##_pid, slot::ip_##x##_node, slot::ip_##x##_mnode,            \
        slot::ip_##x##_face, slot::ip_##x##_edge, slot::ip_##x##_lochis, slot::ip_##x##_fail,     \
        slot::ip_##x##_ext, slot::ip_##x##_inifmat_flg, slot::ip_##x##_restart,                   \
        slot::ip_##x##_cluster_id, slot::ip_##x##_volume, slot::ip_##x##_inivol,                  \
        slot::ip_##x##_mass, slot::ip_##x##_esize, slot::ip_##x##_mscale, slot::ip_##x##_fmat,    \
        slot::ip_##x##_ini_fmat, slot::ip_##x##_umat, slot::ip_##x##_rmat, slot::ip_##x##_stress, \
        slot::ip_##x##_strain, slot::ip_##x##_history, slot::ip_##x##_stiffness,                  \
        slot::ip_##x##_tstiff, slot::ip_##x##_eosdata, slot::ip_##x##_field, slot::ip_##x##_dmgb, \
        slot::ip_##x##_eint, slot::ip_##x##_gpu_dmg, slot::ip_##x##_sms, slot::ip_##x##_thick     \
  }
    switch (c) {
      case 1:
        return ACCESS_SLOTS(tetl);
      case 2:
        return ACCESS_SLOTS(hexl);
      case 3:
        return ACCESS_SLOTS(tetq);
      case 4:
        return ACCESS_SLOTS(hexq);
      case 5:
        return ACCESS_SLOTS(tetc);
      case 6:
        return ACCESS_SLOTS(hexc);
      case 7:
        return ACCESS_SLOTS(pril);
      case 8:
        return ACCESS_SLOTS(priq);
      default:
        return ACCESS_SLOTS(pric);
    }
#undef ACCESS_SLOTS
  }
};
