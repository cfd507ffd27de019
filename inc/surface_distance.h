// Distance from a point to a set of faces of the face table.
#pragma once

#include <cstdint>

// Smallest distance measure (that of geo_check_inside_: 0.999 of the normal
// distance above a face, the distance to the nearest edge or corner beyond
// it) from the point to the scanned faces, at the current node coordinates.
// list_flag 1 scans the faces faces[0 .. n-1], otherwise faces 1 .. n.
// exterior_flag 1 skips faces whose exterior flag is 0. direction_flag 1 with
// a non-zero direction (normalised in place) skips faces whose unit normal
// (x3 - x1) x (x4 - x2) has a dot product below 0.3 with it. Faces with a
// zero normal are skipped. nearest: the 1-based position (in the list, or the
// face number) of the closest face, the first of equal ones. With no
// qualifying face distance is 1e20 and nearest 1.
void distance_to_surface_(const double* point, const int32_t* faces, int32_t n, double& distance,
                          int32_t list_flag, int32_t exterior_flag, int32_t direction_flag,
                          double* direction, int32_t& nearest);

// The worker over an explicit coordinate array (three per node, node k at
// 3 (k - 1)) and the face table ip_face_1 and exterior flags ip_face_ext.
void distance_to_surface_1_(const double* point, const int32_t* faces, int32_t n, double& distance,
                            int32_t list_flag, int32_t exterior_flag, int32_t direction_flag,
                            double* direction, int32_t& nearest, const double* coordinates);
