// Hand-made face tables for the SPH contact tests: nodes with their normals,
// faces of any of the six types with their owners, exterior flags and
// normals, and identity constraint lists (each node moves with itself).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sph/contact/sph_contact.h"

namespace sph_test {

struct ContactMesh {
  std::vector<double> coord, velo, norm;
  std::vector<int32_t> ext, free_flags;
  std::vector<int32_t> face_1, face_2{1}, face_3, face_4{1}, face_5, face_ext;
  std::vector<double> face_norm, face_vmax;
  std::vector<int32_t> icon1, icon2;
  std::vector<double> rcon2;

  int32_t node(double x, double y, double z, std::array<double, 3> n = {0, 0, 1}) {
    coord.insert(coord.end(), {x, y, z});
    velo.insert(velo.end(), {0, 0, 0});
    norm.insert(norm.end(), n.begin(), n.end());
    ext.push_back(1);
    free_flags.push_back(0);
    return static_cast<int32_t>(ext.size());
  }
  int32_t nodes() const { return static_cast<int32_t>(ext.size()); }
  // Face of `type` with its nodes in record order (corners first), owned by
  // element `element` of class `cls`; exterior flag `exterior`.
  int32_t face(int32_t type, const std::vector<int32_t>& n, int32_t exterior = 1, int32_t cls = 1,
               int32_t element = 1) {
    const int32_t corners = pdomain::face_corner_count(type);
    for (int k = 0; k < 4; ++k) face_1.push_back(k < corners ? n[k] : 0);
    face_1.push_back(type);
    face_1.push_back(0);
    for (size_t k = corners; k < n.size(); ++k) face_5.push_back(n[k]);
    face_4.push_back(face_4.back() + static_cast<int32_t>(n.size()) - corners);
    face_3.insert(face_3.end(), {element, cls});
    face_2.push_back(face_2.back() + 1);
    face_ext.push_back(exterior);
    // Unit normal of the corners (diagonals of a quadrilateral).
    const double* a = &coord[3 * (n[0] - 1)];
    const double* b = &coord[3 * (n[1] - 1)];
    const double* c = &coord[3 * (n[2] - 1)];
    const double* d = corners == 4 ? &coord[3 * (n[3] - 1)] : a;
    double u[3], v[3], w[3];
    for (int k = 0; k < 3; ++k) {
      u[k] = corners == 4 ? c[k] - a[k] : b[k] - a[k];
      v[k] = corners == 4 ? d[k] - b[k] : c[k] - a[k];
    }
    w[0] = u[1] * v[2] - u[2] * v[1];
    w[1] = u[2] * v[0] - u[0] * v[2];
    w[2] = u[0] * v[1] - u[1] * v[0];
    const double l = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    for (double x : w) face_norm.push_back(x / l);
    face_vmax.push_back(0.0);
    return static_cast<int32_t>(face_ext.size());
  }
  pdomain::FaceTables faces() const {
    pdomain::FaceTables t;
    t.face_1 = face_1.data();
    t.face_2 = face_2.data();
    t.face_3 = face_3.data();
    t.face_4 = face_4.data();
    t.face_5 = face_5.data();
    t.face_ext = face_ext.data();
    t.face_norm = face_norm.data();
    t.face_vmax = face_vmax.data();
    t.n_faces = static_cast<int32_t>(face_ext.size());
    return t;
  }
  pdomain::NodeTables node_tables() {
    icon1.clear(), icon2.clear(), rcon2.clear();
    for (int32_t k = 1; k <= nodes(); ++k)
      icon1.push_back(k), icon2.push_back(k), rcon2.push_back(1.0);
    icon1.push_back(nodes() + 1);
    pdomain::NodeTables t;
    t.coord = coord.data();
    t.velo = velo.data();
    t.norm = norm.data();
    t.ext = ext.data();
    t.free = free_flags.data();
    t.icon1 = icon1.data();
    t.icon2 = icon2.data();
    t.rcon2 = rcon2.data();
    t.n_nodes = nodes();
    return t;
  }
  // A flat face of `type` in the plane z = 0 over [0, 1]^2 (quadrilaterals)
  // or the triangle (0, 0), (1, 0), (0, 1), normal +z; nodes in record order.
  int32_t flat_face(int32_t type, double z = 0.0) {
    std::vector<int32_t> n;
    auto at = [&](double x, double y) { n.push_back(node(x, y, z)); };
    switch (type) {
      case 1:
        at(0, 0), at(1, 0), at(0, 1);
        break;
      case 3:
        at(0, 0), at(1, 0), at(0, 1), at(0.5, 0), at(0.5, 0.5), at(0, 0.5);
        break;
      case 2:
        at(0, 0), at(1, 0), at(1, 1), at(0, 1);
        break;
      case 4:
        at(0, 0), at(1, 0), at(1, 1), at(0, 1), at(0.5, 0), at(1, 0.5), at(0.5, 1), at(0, 0.5),
            at(0.5, 0.5);
        break;
      default:
        break;
    }
    return face(type, n);
  }
};

}  // namespace sph_test
