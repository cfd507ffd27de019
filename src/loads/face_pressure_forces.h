// Nodal forces of a pressure given per face (underwater explosion, APOLLO):
// the face rule of the face loads with the face's area and weights that sum
// to 1 over a face.
#pragma once

#include <cstdint>

// Adds the forces of pressure p on face f (exterior flag ext, area a) to the
// nodal external forces and each node's share of p a to the load column
// (when given).
void add_face_pressure_forces(int32_t f, int32_t ext, double p, double a, double* eforce,
                              float* load_column);
// The load column of the nodal contact pressure (after the columns of the
// contact definitions), or null when the array does not hold it.
float* load_pressure_column();
