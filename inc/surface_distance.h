// Distance from a point to a list of faces of the face table.
#pragma once

#include <cstdint>

// distance: from the point to the nearest of the `count` listed faces at the
// current node coordinates; nearest and face: the closest point and its face.
// flag, a and b select variants of the full routine (1, 0, 0 for the plain
// distance).
void distance_to_surface_(const double* point, const int32_t* faces, int32_t count,
                          double& distance, int32_t flag, int32_t a, int32_t b, double* nearest,
                          int32_t& face);
