// Element class codes and the per-class constants and local numbering tables
// shared by the mesh set-up, the element families and the model accessors.
//
// Class codes: 1-9 the solid classes in the order tetl, hexl, tetq, hexq,
// tetc, hexc, pril, priq, pric; 100 shells; rebar trusses are 101 in node
// lists and shape functions and 200 in the part and user-ID lookups.
// Tables indexed by class code have an unused entry 0.
#pragma once

#include <cstdint>

inline constexpr int32_t kTetl = 1;
inline constexpr int32_t kHexl = 2;
inline constexpr int32_t kTetq = 3;
inline constexpr int32_t kHexq = 4;
inline constexpr int32_t kTetc = 5;
inline constexpr int32_t kHexc = 6;
inline constexpr int32_t kPril = 7;
inline constexpr int32_t kPriq = 8;
inline constexpr int32_t kPric = 9;
inline constexpr int32_t kShell = 100;
inline constexpr int32_t kRebarTruss = 101;
inline constexpr int32_t kRebarTrussLookup = 200;

inline constexpr int32_t kSolidClassCount = 9;
inline constexpr int32_t kMaxElementNodes = 64;
inline constexpr int32_t kMaxIntegrationPoints = 64;
inline constexpr int32_t kMaxFaceNodes = 16;

inline constexpr bool is_solid_class(int32_t c) {
  return c >= 1 && c <= kSolidClassCount;
}
inline constexpr bool is_tetrahedron(int32_t c) {
  return c == kTetl || c == kTetq || c == kTetc;
}
inline constexpr bool is_hexahedron(int32_t c) {
  return c == kHexl || c == kHexq || c == kHexc;
}
inline constexpr bool is_prism(int32_t c) {
  return c == kPril || c == kPriq || c == kPric;
}

// Per solid class (index = class code): nodes, corner nodes, integration
// points, local faces, local edges, polynomial order.
inline constexpr int32_t kClassNodes[10] = {0, 4, 8, 10, 27, 20, 64, 6, 18, 40};
inline constexpr int32_t kClassCorners[10] = {0, 4, 8, 4, 8, 4, 8, 6, 6, 6};
inline constexpr int32_t kClassPoints[10] = {0, 1, 8, 4, 27, 10, 64, 6, 9, 28};
inline constexpr int32_t kClassFaces[10] = {0, 4, 6, 4, 6, 4, 6, 5, 5, 5};
inline constexpr int32_t kClassEdges[10] = {0, 6, 12, 6, 12, 6, 12, 9, 9, 9};
inline constexpr int32_t kClassOrder[10] = {0, 1, 1, 2, 2, 3, 3, 1, 2, 3};

// Node count of any class code: the solid classes, 4 for shells, 2 for rebar
// trusses, 0 otherwise.
inline constexpr int32_t class_node_count(int32_t c) {
  if (is_solid_class(c)) return kClassNodes[c];
  if (c == kShell) return 4;
  if (c == kRebarTruss) return 2;
  return 0;
}
// Corner nodes: 4 for tetrahedra and shells, 8 for hexahedra, 6 for prisms.
inline constexpr int32_t class_corner_count(int32_t c) {
  if (is_solid_class(c)) return kClassCorners[c];
  return c == kShell ? 4 : 0;
}
// Local faces: the solid classes, 1 for shells, 0 otherwise.
inline constexpr int32_t class_face_count(int32_t c) {
  if (is_solid_class(c)) return kClassFaces[c];
  return c == kShell ? 1 : 0;
}

// Face type codes: 1 triangle (3 nodes), 2 quadrilateral (4), 3 triangle (6),
// 4 quadrilateral (9), 5 triangle (10), 6 quadrilateral (16).
inline constexpr int32_t kFaceTypeNodes[7] = {0, 3, 4, 6, 9, 10, 16};
inline constexpr bool is_triangle_face_type(int32_t type) {
  return type % 2 != 0;
}

// Local faces: corner nodes c1..c4 by local node number, c4 = 0 on a
// triangle; (c3 - c1) x (c4 - c2), for a triangle (c3 - c1) x (c3 - c2),
// points out of an element of positive volume.
inline constexpr int32_t itet_face[4][4] = {{1, 3, 2, 0}, {1, 2, 4, 0}, {3, 4, 2, 0}, {1, 4, 3, 0}};
inline constexpr int32_t ihex_face[6][4] = {{1, 5, 8, 4}, {2, 3, 7, 6}, {1, 2, 6, 5},
                                            {4, 8, 7, 3}, {1, 4, 3, 2}, {5, 6, 7, 8}};
inline constexpr int32_t ipri_face[5][4] = {
    {1, 4, 3, 2}, {2, 3, 6, 5}, {5, 6, 4, 1}, {1, 2, 5, 0}, {3, 4, 6, 0}};

// Corner c (1..4) of local face f (1-based) of a solid class; 0 for a
// triangle's fourth corner.
inline constexpr int32_t local_face_corner(int32_t cls, int32_t f, int32_t c) {
  if (is_tetrahedron(cls)) return itet_face[f - 1][c - 1];
  if (is_hexahedron(cls)) return ihex_face[f - 1][c - 1];
  return ipri_face[f - 1][c - 1];
}

// Local edges (node pairs) in the order of the per-element edge lists.
inline constexpr int32_t itet_edge[6][2] = {{1, 2}, {2, 3}, {3, 1}, {2, 4}, {3, 4}, {1, 4}};
inline constexpr int32_t ihex_edge[12][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7},
                                             {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}};
inline constexpr int32_t ipri_edge[9][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6},
                                            {1, 5}, {2, 5}, {3, 6}, {4, 6}};
inline constexpr int32_t ishell_edge[4][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}};

// Lumping weights: the share of an element's mass that goes to its node at
// 1-based position j, per solid class. The quadratic and cubic hexahedra use
// the tensor products of (5/12, 1/6, 5/12) and (1/3, 1/6, 1/6, 1/3); the
// six-digit priq and the pric weights sum to 0.999993 and 0.99998661. The
// one table serves the nodal masses and the per-element mass shares.
inline constexpr double lumping_weight(int32_t c, int32_t j) {
  switch (c) {
    case kTetl:
      return 0.25;
    case kHexl:
      return 0.125;
    case kTetq:
      return j <= 4 ? 0.17857142857142858 : 0.047619047619047616;
    case kHexq:
      return j <= 8    ? 0.07233796296296297
             : j <= 20 ? 0.028935185185185185
             : j <= 26 ? 0.011574074074074073
                       : 0.004629629629629629;
    case kTetc:
      return j <= 4 ? 0.09 : j <= 16 ? 0.032 : 0.064;
    case kHexc:
      return j <= 8    ? 0.037037037037037035
             : j <= 32 ? 0.018518518518518517
             : j <= 56 ? 0.009259259259259259
                       : 0.004629629629629629;
    case kPril:
      return 0.16666666666666666;
    case kPriq:
      return j <= 6 ? 0.088235 : j <= 15 ? 0.031372 : 0.062745;
    case kPric:
      if (j <= 6) return 0.055803571428571425;
      if (j == 9 || j == 10 || (j >= 13 && j <= 16)) return 0.027901785714285712;
      if (j <= 24) return 0.022321428571428572;
      if (j <= 36) return 0.011160714285714286;
      return j <= 38 ? 0.03198939732142857 : 0.015994977937745194;
    default:
      return 0.0;
  }
}

// Signed face-edge tables: for each local face, the local edges met going
// round its corners in table order, negative when the edge runs against its
// own table direction.
inline constexpr int32_t itet_face_edge[4][4] = {
    {-3, -2, -1, 0}, {1, 4, -6, 0}, {5, -4, 2, 0}, {6, -5, 3, 0}};
inline constexpr int32_t ihex_face_edge[6][4] = {{9, -8, -12, 4},  {2, 11, -6, -10},
                                                 {1, 10, -5, -9},  {12, -7, -11, 3},
                                                 {-4, -3, -2, -1}, {5, 6, 7, 8}};
inline constexpr int32_t ipri_face_edge[5][4] = {
    {-4, -3, -2, -1}, {2, 8, -5, -7}, {5, -9, 4, 6}, {1, 7, -6, 0}, {3, 9, -8, 0}};

// Polynomial order of any class code (shells and others count as 1).
inline constexpr int32_t element_order(int32_t c) {
  return is_solid_class(c) ? kClassOrder[c] : 1;
}
// Local edges of a class (4 for shells) and the node pair of local edge k.
inline constexpr int32_t class_edge_count(int32_t c) {
  if (is_solid_class(c)) return kClassEdges[c];
  return c == kShell ? 4 : 0;
}
inline constexpr int32_t local_edge_node(int32_t cls, int32_t k, int32_t end) {
  if (is_tetrahedron(cls)) return itet_edge[k - 1][end - 1];
  if (is_hexahedron(cls)) return ihex_edge[k - 1][end - 1];
  if (is_prism(cls)) return ipri_edge[k - 1][end - 1];
  return ishell_edge[k - 1][end - 1];
}
inline constexpr int32_t local_face_edge(int32_t cls, int32_t f, int32_t j) {
  if (is_tetrahedron(cls)) return itet_face_edge[f - 1][j - 1];
  if (is_hexahedron(cls)) return ihex_face_edge[f - 1][j - 1];
  return ipri_face_edge[f - 1][j - 1];
}
// Face type code of local face f of a class: 1/2 linear triangle/quad, 3/4
// quadratic, 5/6 cubic; shells are typed by their corners.
inline constexpr int32_t local_face_type(int32_t cls, int32_t f) {
  const bool triangle = is_tetrahedron(cls) || (is_prism(cls) && f >= 4);
  return 2 * kClassOrder[cls] - (triangle ? 1 : 0);
}
// Corners of face type code t (3 or 4).
inline constexpr int32_t iface_num_corner_nodes[7] = {0, 3, 4, 3, 4, 3, 4};
// Non-corner nodes of a face of type code t.
inline constexpr int32_t kFaceTypeExtraNodes[7] = {0, 0, 0, 3, 5, 7, 12};

// Positions (1-based) of the higher-order nodes in the element node rows.
// Quadratic classes: the mid node of local edge k is corners + k. Cubic
// classes: the two nodes of edge k are corners + 2k - 1 (next to the edge's
// first table node) and corners + 2k.
inline constexpr int32_t edge_node_position(int32_t cls, int32_t k, int32_t which) {
  const int32_t corners = kClassCorners[cls];
  return kClassOrder[cls] == 2 ? corners + k : corners + 2 * k - 2 + which;
}
// Centre node of local face f: hexq 20 + f, priq 15 + f (quadrilaterals 1-3),
// tetc 16 + f, pric 37 / 38 (triangles 4 / 5); 0 where the face has none.
inline constexpr int32_t face_centre_position(int32_t cls, int32_t f) {
  switch (cls) {
    case kHexq:
      return 20 + f;
    case kPriq:
      return f <= 3 ? 15 + f : 0;
    case kTetc:
      return 16 + f;
    case kPric:
      return f >= 4 ? 33 + f : 0;
    default:
      return 0;
  }
}
// Interior node j (1-4, next to face corner j) of a cubic quadrilateral face
// f: hexc 4f + 28 + j, pric 4f + 20 + j (faces 1-3); 0 otherwise.
inline constexpr int32_t face_interior_position(int32_t cls, int32_t f, int32_t j) {
  if (cls == kHexc) return 4 * f + 28 + j;
  if (cls == kPric && f <= 3) return 4 * f + 20 + j;
  return 0;
}
