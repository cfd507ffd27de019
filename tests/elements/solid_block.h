// A distorted block of cells filled with elements of one class (one
// hexahedron, six tetrahedra or two prisms per cell), on the small-mesh
// fixture: the model of the patch tests of the CPU element stages and of
// the device element module.
#pragma once

#include <cmath>
#include <utility>

#include "solid_mesh.h"

namespace solid_test {

// A block of cells; cell corners on a grid of unit spacing, some moved.
class SolidBlock : public SolidMesh {
 protected:
  // Corner grid position of grid node (i, j, k) with the interior node and
  // the face-centre nodes moved (face nodes within their face).
  static Vec3 grid(int i, int j, int k, int n) {
    Vec3 x{double(i), double(j), double(k)};
    const bool interior[3] = {i > 0 && i<n, j> 0 && j<n, k> 0 && k < n};
    const double shift[3] = {0.13 * std::sin(1.7 * i + 2.3 * j + 0.7 * k),
                             -0.11 * std::cos(0.9 * i + 1.3 * j + 2.1 * k),
                             0.09 * std::sin(2.9 * i + 0.4 * j + 1.1 * k)};
    const int inside = interior[0] + interior[1] + interior[2];
    if (inside >= 2)  // interior nodes and face nodes (not edges)
      for (int d = 0; d < 3; ++d)
        if (interior[d]) x[d] += shift[d];
    return x;
  }

  // Trilinear map of cell (i, j, k) applied to u in [0, 1]^3.
  static Vec3 cell_map(int i, int j, int k, int n, const Vec3& u) {
    Vec3 x{0, 0, 0};
    for (int c = 0; c < 8; ++c) {
      const int a = c & 1, b = (c >> 1) & 1, d = (c >> 2) & 1;
      const double w = (a ? u[0] : 1 - u[0]) * (b ? u[1] : 1 - u[1]) * (d ? u[2] : 1 - u[2]);
      const Vec3 g = grid(i + a, j + b, k + d, n);
      for (int m = 0; m < 3; ++m) x[m] += w * g[m];
    }
    return x;
  }

  // The elements of class cls that fill cell (i, j, k): one hexahedron, six
  // tetrahedra or two prisms, straight-sided within the cell's corners.
  void fill_cell(int32_t cls, int i, int j, int k, int n) {
    const auto corner = [&](const Vec3& u) { return cell_map(i, j, k, n, u); };
    if (is_hexahedron(cls)) {
      element(cls, corner);
      return;
    }
    if (is_tetrahedron(cls)) {
      static const int perm[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                     {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
      for (const auto& p : perm) {
        Vec3 v[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}};
        v[1][p[0]] = 1;
        v[2] = v[1];
        v[2][p[1]] = 1;
        // Positive orientation of (v1 - v0, v2 - v0, v3 - v0).
        const double det = v[1][0] * (v[2][1] * v[3][2] - v[2][2] * v[3][1]) -
                           v[1][1] * (v[2][0] * v[3][2] - v[2][2] * v[3][0]) +
                           v[1][2] * (v[2][0] * v[3][1] - v[2][1] * v[3][0]);
        if (det < 0) std::swap(v[1], v[2]);
        Vec3 g[4];
        for (int c = 0; c < 4; ++c) g[c] = corner(v[c]);
        element(cls, [&](const Vec3& u) {
          const double b[4] = {1 - u[0] - u[1] - u[2], u[0], u[1], u[2]};
          Vec3 x{0, 0, 0};
          for (int c = 0; c < 4; ++c)
            for (int m = 0; m < 3; ++m) x[m] += b[c] * g[c][m];
          return x;
        });
      }
      return;
    }
    // Prisms: triangles (0,0) (0,1) (1,0) and (1,1) (1,0) (0,1), extruded in z.
    const double tri[2][3][2] = {{{0, 0}, {0, 1}, {1, 0}}, {{1, 1}, {1, 0}, {0, 1}}};
    for (const auto& t : tri) {
      element(cls, [&](const Vec3& u) {
        // Barycentric coordinates of u in the unit triangle (0,0), (0,1), (1,0).
        const double b[3] = {1 - u[0] - u[1], u[1], u[0]};
        Vec3 x{0, 0, 0};
        for (int c = 0; c < 3; ++c) {
          const Vec3 lo = corner({t[c][0], t[c][1], 0.0}), hi = corner({t[c][0], t[c][1], 1.0});
          for (int m = 0; m < 3; ++m) x[m] += b[c] * ((1 - u[2]) * lo[m] + u[2] * hi[m]);
        }
        return x;
      });
    }
  }

  bool on_boundary(int64_t node, int n) const {
    const Vec3& x = coords_[node];
    for (int d = 0; d < 3; ++d)
      if (std::abs(x[d]) < 1e-9 || std::abs(x[d] - n) < 1e-9) return true;
    return false;
  }
};

}  // namespace solid_test
