// Size matrix of one solid element.
#include "mesh/element_size_matrix.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "database.h"
#include "element_classes.h"
#include "mesh_access.h"
#include "mesh_setup.h"
#include "numerics.h"

namespace {

// Scale of the matrix per class (index = class code).
constexpr double kClassFactor[10] = {0.0, 1.0, 3.0, 1.0, 1.5, 1.0, 1.0, 1.0, 1.0, 1.0};

void set_row(double* matrix, int row, double length, const double* u) {
  for (int d = 0; d < 3; ++d) matrix[3 * row + d] = length * u[d];
}

// The lines between the centres of opposite faces (1-2, 3-4, 5-6); the
// longest comes first, the shortest last, and the three directions are made
// orthogonal around the longest one.
void hexahedron(const double (*c)[3], double* matrix) {
  double u[3][3], length[3];
  for (int i = 0; i < 3; ++i) {
    for (int d = 0; d < 3; ++d) u[i][d] = c[2 * i + 1][d] - c[2 * i][d];
    normalize_(u[i], length[i]);
  }
  const double longest = std::max({length[0], length[1], length[2]});
  const double shortest = std::min({length[0], length[1], length[2]});
  int h = 0;
  while (length[h] != longest) ++h;
  int s = h == 0 ? 1 : 0;
  while (s == h || length[s] != shortest) ++s;
  const int k = 3 - h - s;
  double unused;
  cross_(u[h], u[k], u[s]);
  normalize_(u[s], unused);
  cross_(u[s], u[h], u[k]);
  normalize_(u[k], unused);
  set_row(matrix, 0, length[h], u[h]);
  set_row(matrix, 1, length[k], u[k]);
  set_row(matrix, 2, length[s], u[s]);
}

// The edge of the regular tetrahedron of the same volume on the diagonal.
void tetrahedron(double volume, double* matrix) {
  const double a = std::cbrt(12.0 * volume / std::sqrt(2.0));
  std::fill(matrix, matrix + 9, 0.0);
  matrix[0] = matrix[4] = matrix[8] = a;
}

// The line between the centres of the two triangles, and two directions
// across it with the side of the equilateral triangle of the same area.
void prism(const double (*c)[3], double volume, double* matrix) {
  double u1[3], length;
  for (int d = 0; d < 3; ++d) u1[d] = c[4][d] - c[3][d];
  normalize_(u1, length);
  // p: the axis of the largest component of u1, q: of the second largest.
  const double x = std::fabs(u1[0]), y = std::fabs(u1[1]), z = std::fabs(u1[2]);
  int p, q;
  if (x <= y) {
    if (y > z) {
      p = 1;
      q = x < z ? 2 : 0;
    } else {
      p = 2;
      q = 1;
    }
  } else if (x > z) {
    p = 0;
    q = y > z ? 1 : 2;
  } else {
    p = 2;
    q = 0;
  }
  double u2[3] = {0.0, 0.0, 0.0}, u3[3], unused;
  u2[p] = -u1[q];
  u2[q] = u1[p];
  normalize_(u2, unused);
  cross_(u1, u2, u3);
  const double across = length > 0.0 ? std::sqrt(2.0 * (volume / length) / std::sqrt(3.0)) : 0.0;
  set_row(matrix, 0, length, u1);
  set_row(matrix, 1, across, u3);
  set_row(matrix, 2, across, u2);
}

}  // namespace

void element_size_matrix_1_(int32_t cls, const double (*face_centres)[3], double volume,
                            double* matrix) {
  std::fill(matrix, matrix + 9, 0.0);
  if (is_hexahedron(cls))
    hexahedron(face_centres, matrix);
  else if (is_tetrahedron(cls))
    tetrahedron(volume, matrix);
  else if (is_prism(cls))
    prism(face_centres, volume, matrix);
  else
    return;
  for (int i = 0; i < 9; ++i) matrix[i] *= kClassFactor[cls];
}

void element_size_matrix_(int32_t element, int32_t cls, double* matrix) {
  int32_t faces[6], count = 0;
  element_face_list_(element, cls, std::span<int32_t, 6>(faces), count);
  double centres[6][3] = {};
  const double* centre = db_view(slot::ip_face_center).data();
  for (int32_t f = 0; f < count && f < 6; ++f)
    for (int d = 0; d < 3; ++d) centres[f][d] = centre[3 * static_cast<int64_t>(faces[f] - 1) + d];
  element_size_matrix_1_(cls, centres, element_volume_(element, cls), matrix);
}
