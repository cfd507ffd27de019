// Wall faces of drilled holes, after the node-normal set-up has curved the
// edges: the further nodes of every face whose corners lie on one hole's
// wall go onto that cylinder (the nodes of cubic quadrilaterals evened out
// between projections), and the result becomes the initial geometry.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "database.h"
#include "globals.h"
#include "mesh_access.h"
#include "mesh_entry.h"

namespace {

constexpr int kFaceNodes[7] = {0, 3, 4, 6, 9, 10, 16};
constexpr int kFaceCorners[7] = {0, 3, 4, 3, 4, 3, 4};
// Smoothing neighbours of the face-local nodes 5..16 of a cubic
// quadrilateral: two along an edge, four for an inner node.
constexpr int8_t kNeighbours[12][4] = {{1, 6, 0, 0},    {5, 2, 0, 0},   {2, 8, 0, 0},
                                       {7, 3, 0, 0},    {3, 10, 0, 0},  {9, 4, 0, 0},
                                       {4, 12, 0, 0},   {11, 1, 0, 0},  {12, 14, 5, 16},
                                       {13, 7, 6, 15},  {16, 8, 14, 9}, {11, 15, 13, 10}};
constexpr int kCubicSweeps = 20;

double* x(int32_t v) {
  return &db_at(slot::ip_node_coord, 3LL * v - 2);
}

// The hole of node v (internal index): ip_trim_nhole is kept per node card.
int32_t hole_of(int32_t v) {
  const int32_t id = db_at(slot::ip_node_i2u, v);
  if (id < 1 || id > db_capacity(kPoolI, slot::ip_node_u2k)) return 0;
  const int32_t card = db_at(slot::ip_node_u2k, id);
  if (card < 1 || card > db_capacity(kPoolI, slot::ip_trim_nhole)) return 0;
  return db_at(slot::ip_trim_nhole, card);
}

struct Cylinder {
  double c[3], d[3], r;
  // Distance from the axis and the radial vector of point p.
  double radial(const double* p, double* v) const {
    for (int a = 0; a < 3; ++a) v[a] = p[a] - c[a];
    const double s = v[0] * d[0] + v[1] * d[1] + v[2] * d[2];
    for (int a = 0; a < 3; ++a) v[a] -= d[a] * s;
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
};

Cylinder cylinder(int32_t hole) {
  Cylinder h;
  const int64_t at = 20LL * (hole - 1);
  for (int a = 0; a < 3; ++a) {
    h.c[a] = db_at(slot::ip_trim_rhole, at + 1 + a);
    h.d[a] = db_at(slot::ip_trim_rhole, at + 4 + a);
  }
  h.r = db_at(slot::ip_trim_rhole, at + 7);
  return h;
}

void smooth_face(const Cylinder& h, const std::array<int32_t, 16>& node, int type) {
  const int n = kFaceNodes[type], corners = kFaceCorners[type];
  const int sweeps = type == 6 ? kCubicSweeps : 1;
  for (int it = 1; it <= sweeps; ++it) {
    for (int j = corners; j < n; ++j) {
      double* p = x(node[static_cast<size_t>(j)]);
      double v[3];
      const double distance = h.radial(p, v);
      if (distance == 0.0) continue;
      for (int a = 0; a < 3; ++a) p[a] += v[a] * (h.r - distance) / distance;
    }
    if (type != 6 || it == sweeps) continue;
    for (int j = 5; j <= 16; ++j) {
      const int8_t* nb = kNeighbours[j - 5];
      double* p = x(node[static_cast<size_t>(j - 1)]);
      const auto at = [&](int k) { return x(node[static_cast<size_t>(k - 1)]); };
      for (int a = 0; a < 3; ++a)
        p[a] = j <= 12 ? (2.0 * p[a] + at(nb[0])[a] + at(nb[1])[a]) / 4.0
                       : (2.0 * p[a] + (at(nb[0])[a] + at(nb[1])[a] + at(nb[2])[a] + at(nb[3])[a]) / 2.0) / 4.0;
    }
  }
}

}  // namespace

void init_trim_hole_smooth_(std::span<int32_t> face_trim_flag) {
  const int32_t faces = ig(kFaceCount);
  const int64_t holes = db_capacity(kPoolR, slot::ip_trim_rhole) / 20;
  const bool splitting = ig(kNodeSplitting) > 0;
  std::array<int32_t, 16> node{};
  for (int32_t f = 1; f <= faces; ++f) {
    const int type = face_type_(f);
    if (type < 1 || type > 6) continue;
    get_face_nodes_(f, node);
    const int n = kFaceNodes[type], corners = kFaceCorners[type];
    if (splitting)
      for (int j = 0; j < n; ++j)
        if (const int32_t m = db_at(slot::ip_split_n2m, node[static_cast<size_t>(j)]); m != 0) node[static_cast<size_t>(j)] = m;
    const int32_t e = hole_of(node[0]);
    if (e <= 0 || e > holes) continue;
    const Cylinder h = cylinder(e);
    double v[3];
    if (std::fabs(h.radial(x(node[0]), v) / h.r - 1.0) > 9.999999747378752e-05) continue;
    if (!std::all_of(node.begin() + 1, node.begin() + corners, [e](int32_t c) { return hole_of(c) == e; })) continue;
    face_trim_flag[static_cast<size_t>(f - 1)] = 1;
    smooth_face(h, node, type);
    for (int j = 0; j < n; ++j)
      for (int a = 0; a < 3; ++a)
        db_at(slot::ip_node_ini_coord, 3LL * node[static_cast<size_t>(j)] - 2 + a) = x(node[static_cast<size_t>(j)])[a];
  }
}
