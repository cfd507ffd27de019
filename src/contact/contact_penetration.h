// The two steps of the contact worker thread before any pair is tried: the
// edge angles after a change of the exterior surface, and the close of the
// node penetration record with the slow decay of the tolerated initial
// penetrations (offsets).
#pragma once

#include <cstdint>

#include "database.h"

// Angle of every edge of the edge table (degrees): acos of the smallest
// |cosine| between the normals of two distinct exterior faces of the edge,
// times 57.29579143313326; 0 for an edge with fewer than two exterior faces.
// Faces whose normals are opposite (a surface folded back onto itself) give
// 0 like a flat edge.
void csup_update_edge_angle_(slot::I edge_fptr, slot::I edge_face, slot::R edge_sharp,
                             slot::R face_norm, slot::I face_ext, slot::I face_1);
// The same on plain arrays (first elements of the 1-based arrays).
void csup_update_edge_angle_1_(int32_t edges, const int32_t* edge_fptr, const int32_t* edge_face,
                               double* edge_sharp, const double* face_norm,
                               const int32_t* face_ext);

// The node penetration record moves to the previous cycle's slot (2) and
// slot 1 is cleared; the offsets of the contact points of every triangle in
// contact (bit value 1 set, bit value 2 clear) shrink by 0.1 % wherever the
// point's distance countdown is not positive.
void csup_node_penetration_(slot::I conn, slot::S offset, slot::I ptr_pene, slot::S npene,
                            slot::I face, slot::I active, slot::S dmin, slot::I face_1);
// The same on plain arrays, on `team` threads (every node and point is
// written by one thread).
void csup_node_penetration_1_(int32_t nodes, int32_t triangles, float* offset,
                              const int32_t* ptr_pene, float* npene, const int32_t* active,
                              const float* dmin, int32_t team = 1);
