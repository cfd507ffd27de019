// Characteristic size matrix of one solid element.
#include "mesh/element_size_matrix.h"

#include "mesh_access.h"

// placeholder: the element size on the diagonal, not yet from the edge directions and lengths.
void element_size_matrix_(int32_t element, int32_t cls, double* matrix) {
  const double h = element_size_(element, cls);
  for (int i = 0; i < 9; ++i) matrix[i] = i % 4 == 0 ? h : 0.0;
}
