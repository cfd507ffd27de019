// Characteristic size matrix of one solid element.
#pragma once

#include <cstdint>

// Characteristic size matrix (3 x 3, row by row) of element `element` of
// class cls, from its edge directions and lengths.
void element_size_matrix_(int32_t element, int32_t cls, double* matrix);
