// A slab of n x n x 1 linear hexahedra of edge `edge` with its face and edge
// tables laid down as the mesh topology does: each face once, corners in the
// order of its first cell, exterior flags, face normals, centres and areas,
// node normals of the exterior faces and the node-to-face lists. Shared by the
// contact benchmarks, which put the parts they need into the model database.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "element_classes.h"
#include "mesh_access.h"

// Builds a slab one cell thick as flat arrays, in which stored ids and list pointers count from 1
// while the vectors are indexed from 0. A walk over the cells numbers faces and edges through hash
// maps; a second pass over the finished faces derives pointers, exterior flags and geometry, and
// the last passes normalise the node normals and invert the face-to-node table. The later passes
// rely on face f + 1 sitting at position f of both owners and face1.
struct SlabMesh {
  int32_t cells = 0;
  int64_t nodes = 0, faces = 0, edges = 0;
  std::vector<double> coord;
  std::vector<int32_t> face1, face2{1}, face3, face4, ext, edge1, cell_edges;
  std::vector<double> face_norm, face_center, area, node_norm;
  std::vector<int32_t> node_face_ptr{1}, node_face_list;
};

inline SlabMesh make_slab_mesh(int n, double edge) {
  SlabMesh m;
  const int g = n + 1;
  // i runs fastest, then j, then the layer k: with n = 2 (g = 3), node (1, 2, 1) gets 1 + 1 + 3 *
  // (2 + 3) = 17 of 18.
  auto id = [g](int i, int j, int k) { return 1 + i + g * (j + g * k); };
  m.nodes = int64_t{g} * g * 2;
  m.coord.resize(3 * m.nodes);
  for (int k = 0; k <= 1; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        double* p = &m.coord[3 * (id(i, j, k) - 1)];
        p[0] = edge * i, p[1] = edge * j, p[2] = edge * k;
      }
  std::unordered_map<uint64_t, int32_t> face_of, edge_of;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> owners;
  // Sorting gives a face the same key from both of its cells. The largest id can be left out
  // because two different faces here never share three nodes; the 21-bit fields stay apart while
  // ids are below 2^21.
  auto key = [](std::array<int32_t, 4> c) {
    std::sort(c.begin(), c.end());
    return (uint64_t(c[0]) << 42) ^ (uint64_t(c[1]) << 21) ^ uint64_t(c[2]);
  };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int32_t cell = ++m.cells;
      const int32_t v[8] = {id(i, j, 0), id(i + 1, j, 0), id(i + 1, j + 1, 0), id(i, j + 1, 0),
                            id(i, j, 1), id(i + 1, j, 1), id(i + 1, j + 1, 1), id(i, j + 1, 1)};
      for (int f = 1; f <= 6; ++f) {
        std::array<int32_t, 4> c;
        for (int k = 0; k < 4; ++k) c[k] = v[local_face_corner(kHexl, f, k + 1) - 1];
        // The proposed number is ignored when the face is already known, so it->second is its
        // 1-based position in owners either way.
        auto [it, fresh] = face_of.try_emplace(key(c), static_cast<int32_t>(owners.size() + 1));
        if (fresh) {
          m.face1.insert(m.face1.end(), c.begin(), c.end());
          m.face1.push_back(2), m.face1.push_back(0);
          owners.emplace_back();
        }
        owners[it->second - 1].push_back({cell, kHexl});
      }
      for (int e = 1; e <= 12; ++e) {
        const int32_t a = v[local_edge_node(kHexl, e, 1) - 1],
                      b = v[local_edge_node(kHexl, e, 2) - 1];
        const uint64_t k = (uint64_t(std::min(a, b)) << 32) | uint64_t(std::max(a, b));
        auto [it, fresh] = edge_of.try_emplace(k, static_cast<int32_t>(edge_of.size() + 1));
        if (fresh) m.edge1.insert(m.edge1.end(), {a, b, 0, 0, 1, 1});
        m.cell_edges.push_back(it->second);
      }
    }
  m.faces = static_cast<int64_t>(owners.size());
  m.edges = static_cast<int64_t>(edge_of.size());
  m.face4.assign(m.faces + 1, 1);
  m.area.resize(m.faces);
  m.node_norm.assign(3 * m.nodes, 0.0);
  for (int64_t f = 0; f < m.faces; ++f) {
    for (auto [e, c] : owners[f]) m.face3.push_back(e), m.face3.push_back(c);
    // The pointer counts pairs, not words of face3: a face with two owners moves it from 1 to 3
    // although four words were added.
    m.face2.push_back(m.face2.back() + static_cast<int32_t>(owners[f].size()));
    m.ext.push_back(owners[f].size() == 1 ? 1 : 0);
    const double* x[4];
    for (int k = 0; k < 4; ++k) x[k] = &m.coord[3 * (m.face1[6 * f + k] - 1)];
    const double d1[3] = {x[2][0] - x[0][0], x[2][1] - x[0][1], x[2][2] - x[0][2]};
    const double d2[3] = {x[3][0] - x[1][0], x[3][1] - x[1][1], x[3][2] - x[1][2]};
    double u[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                   d1[0] * d2[1] - d1[1] * d2[0]};
    const double l = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // The cross product of the diagonals has twice the face's area as its length: a square of side
    // h gives 2h^2, hence h^2.
    m.area[f] = 0.5 * l;
    for (int d = 0; d < 3; ++d) {
      u[d] /= l;
      m.face_norm.push_back(u[d]);
      m.face_center.push_back(0.25 * (x[0][d] + x[1][d] + x[2][d] + x[3][d]));
    }
    if (m.ext.back() == 1)
      for (int k = 0; k < 4; ++k)
        for (int d = 0; d < 3; ++d) m.node_norm[3 * (m.face1[6 * f + k] - 1) + d] += u[d];
  }
  for (int64_t v = 0; v < m.nodes; ++v) {
    double* u = &m.node_norm[3 * v];
    const double l = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // With n at least 1 every node lies on a bottom or top face, which has a single owner, so each
    // sum has received normals.
    for (int d = 0; d < 3; ++d) u[d] /= l;
  }
  std::vector<std::vector<int32_t>> of(m.nodes);
  for (int64_t f = 0; f < m.faces; ++f)
    for (int k = 0; k < 4; ++k) of[m.face1[6 * f + k] - 1].push_back(static_cast<int32_t>(f + 1));
  for (const auto& l : of) {
    m.node_face_list.insert(m.node_face_list.end(), l.begin(), l.end());
    // Each entry is one past the node's last face, counted from 1: three faces at the first node
    // give 1, 4.
    m.node_face_ptr.push_back(static_cast<int32_t>(m.node_face_list.size()) + 1);
  }
  return m;
}
