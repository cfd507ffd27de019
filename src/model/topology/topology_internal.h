// Readers of the tables the mesh-topology passes share: element node rows,
// the node-to-element list, the face and edge tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"

namespace topo {

// Solid classes in the face order (linear, quadratic, cubic) and in the edge
// and element order (table order).
inline constexpr int32_t kFaceClassOrder[9] = {kTetl, kHexl, kPril, kTetq, kHexq,
                                               kPriq, kTetc, kHexc, kPric};
inline constexpr int32_t kTableClassOrder[9] = {kTetl, kHexl, kTetq, kHexq, kTetc,
                                                kHexc, kPril, kPriq, kPric};

inline int32_t element_count(int32_t c) {
  return c == kShell ? ig(kShellCount) : solid_element_count(c);
}

// Node k (1-based) of element e's row; shells have 4 nodes.
inline int32_t& node_at(int32_t c, int32_t e, int32_t k) {
  if (c == kShell) return db_at(slot::ip_shell_node, 4LL * (e - 1) + k);
  return db_at(class_arrays(c).node, static_cast<int64_t>(kClassNodes[c]) * (e - 1) + k);
}
// Shell node with a fourth node of 0 read as node 3.
inline int32_t shell_node(int32_t e, int32_t k) {
  const int32_t n = node_at(kShell, e, k);
  return k == 4 && n == 0 ? node_at(kShell, e, 3) : n;
}
// Element-to-face and element-to-edge entries.
inline int32_t& face_of(int32_t c, int32_t e, int32_t k) {
  if (c == kShell) return db_at(slot::ip_shell_face, e);
  return db_at(class_arrays(c).face, static_cast<int64_t>(kClassFaces[c]) * (e - 1) + k);
}
inline int32_t& edge_of(int32_t c, int32_t e, int32_t k) {
  if (c == kShell) return db_at(slot::ip_shell_edge, 4LL * (e - 1) + k);
  return db_at(class_arrays(c).edge, static_cast<int64_t>(kClassEdges[c]) * (e - 1) + k);
}

// Corners of local face f of solid element e (fourth 0 on a triangle).
inline std::array<int32_t, 4> local_face_corners(int32_t c, int32_t e, int32_t f) {
  std::array<int32_t, 4> out{};
  for (int32_t j = 1; j <= 4; ++j) {
    const int32_t local = local_face_corner(c, f, j);
    out[static_cast<size_t>(j - 1)] = local == 0 ? 0 : node_at(c, e, local);
  }
  return out;
}

inline int32_t& face_word(int32_t f, int32_t k) {
  return db_at(slot::ip_face_1, 6LL * (f - 1) + k);
}
inline int32_t& edge_word(int32_t g, int32_t k) {
  return db_at(slot::ip_edge_1, 6LL * (g - 1) + k);
}
inline std::array<int32_t, 4> face_corners(int32_t f) {
  return {face_word(f, 1), face_word(f, 2), face_word(f, 3), face_word(f, 4)};
}
// Pair j of a pair list (element index, class code).
inline void pair_at(slot::I list, int32_t j, int32_t& e, int32_t& c) {
  e = db_at(list, 2LL * j - 1);
  c = db_at(list, 2LL * j);
}

// Weight (in 27ths) of hexahedron corner j for the interior node nearest
// corner m: 8, 4, 2, 1 by the parametric directions in which they agree.
inline constexpr int32_t kHexCornerSide[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                          {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
inline int32_t interior_weight(int32_t m, int32_t j) {
  int32_t same = 0;
  for (int d = 0; d < 3; ++d) same += kHexCornerSide[m - 1][d] == kHexCornerSide[j - 1][d];
  return 1 << same;
}

// Weight (in 9ths) of face corner i for the face node next to corner j of a
// cubic quadrilateral: 4 at j, 2 at its neighbours, 1 opposite.
inline int32_t face_node_weight(int32_t j, int32_t i) {
  const int32_t r = (i - j + 4) % 4;
  return r == 0 ? 4 : r == 2 ? 1 : 2;
}

// The next new node: the node count is raised by one.
inline int32_t new_node() {
  return ++ig(kNodeCount);
}

// User ID of an element (solid classes and shells).
int32_t element_user_id(int32_t e, int32_t c);
// Writes a line on the screen and in the info file.
void report_line(const std::string& line);

}  // namespace topo
