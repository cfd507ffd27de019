// Size matrix of one solid element: three size vectors (a direction of the
// element times its dimension along it), the largest first.
#pragma once

#include <cstdint>

// The size matrix (3 x 3, row by row) of a solid of class cls from the
// centres of its local faces in local order (6 of a hexahedron, 5 of a
// prism; a tetrahedron needs none) and its volume, scaled by the class factor.
void element_size_matrix_1_(int32_t cls, const double (*face_centres)[3], double volume,
                            double* matrix);
// The size matrix of element `element` of class cls from its current face
// centres and volume.
void element_size_matrix_(int32_t element, int32_t cls, double* matrix);
