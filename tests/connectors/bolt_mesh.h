// Meshes of bolts, nuts and plates for the bolt tests: cylinders of
// hexahedra on an O-grid (an inner square of m x m cells, rings mapped to
// the circle), optionally cut by the planes x = 0 and y = 0, written as
// *NODE and *ELEMENT_SOLID text.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace bolt_mesh {

struct Writer {
  std::ostringstream nodes, elements, tetrahedra;
  int32_t next_node = 1, next_element = 1;
  // Parts whose cells are written as six linear tetrahedra each (about the
  // cell diagonal 0-6), so that their outer faces are triangles.
  std::vector<int32_t> tet_parts;
  std::vector<std::array<double, 3>> at{{0.0, 0.0, 0.0}};
  int32_t node(double x, double y, double z) {
    nodes.precision(17);
    nodes << next_node << ", " << x << ", " << y << ", " << z << "\n";
    at.push_back({x, y, z});
    return next_node++;
  }
  void hex(int32_t part, const int32_t* n) {
    if (std::find(tet_parts.begin(), tet_parts.end(), part) != tet_parts.end()) {
      static constexpr int kTets[6][4] = {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6},
                                          {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}};
      for (const auto& t : kTets) {
        int32_t c[4] = {n[t[0]], n[t[1]], n[t[2]], n[t[3]]};
        if (volume(c) < 0.0) std::swap(c[1], c[2]);
        tetrahedra << next_element++ << ", " << part;
        for (int32_t v : c) tetrahedra << ", " << v;
        tetrahedra << "\n";
      }
      return;
    }
    elements << next_element++ << ", " << part;
    for (int k = 0; k < 8; ++k) elements << ", " << n[k];
    elements << "\n";
  }
  double volume(const int32_t* c) const {
    double d[3][3];
    for (int i = 0; i < 3; ++i)
      for (int a = 0; a < 3; ++a) d[i][a] = at[c[i + 1]][a] - at[c[0]][a];
    return d[0][0] * (d[1][1] * d[2][2] - d[1][2] * d[2][1]) -
           d[0][1] * (d[1][0] * d[2][2] - d[1][2] * d[2][0]) +
           d[0][2] * (d[1][0] * d[2][1] - d[1][1] * d[2][0]);
  }
  std::string text() const {
    std::string out = "*NODE\n" + nodes.str() + "*ELEMENT_SOLID\n" + elements.str();
    if (!tetrahedra.str().empty()) out += "*ELEMENT_LTET\n" + tetrahedra.str();
    return out;
  }
};

// A body of revolution about the axis (cx, cy) along z: radii of its ring
// boundaries (the first > 0 is the outer radius of the O-grid core when
// `core` is set; a ring body without core starts at radii[0]), z levels, and
// a predicate that keeps the cell of ring t (core cells: t = -1) in z layer
// k. `keep_x`/`keep_y` cut the body to x >= cx and y >= cy.
struct Body {
  double cx = 0.0, cy = 0.0;
  int m = 4;  // cells per side of the core square (even)
  bool core = true;
  std::vector<double> radii;
  std::vector<double> z;
  std::function<bool(int t, int k)> keep = [](int, int) { return true; };
  bool half_x = false, half_y = false;
  int part = 1;
  // Radii grow by `slope` per unit of z above the first level (a cone).
  double slope = 0.0;
};

inline void add_body(Writer& w, const Body& b) {
  const int m = b.m, perimeter = 4 * m;
  const double a = 0.4 * b.radii[0];
  // Perimeter point p of the core square, counter-clockwise from (-a, -a).
  const auto square = [&](int p, double& x, double& y) {
    const double s = 2.0 * a / m;
    if (p < m)
      x = -a + s * p, y = -a;
    else if (p < 2 * m)
      x = a, y = -a + s * (p - m);
    else if (p < 3 * m)
      x = a - s * (p - 2 * m), y = a;
    else
      x = -a, y = a - s * (p - 3 * m);
  };
  const int rings = static_cast<int>(b.radii.size());
  const int levels = static_cast<int>(b.z.size());
  // Node IDs: core (i, j) and ring boundary t (0 = the core square for a
  // body with core, else radii[0]) at perimeter p.
  std::vector<std::vector<int32_t>> core_id(levels), ring_id(levels);
  const auto inside = [&](double x, double y) {
    return (!b.half_x || x >= -1e-12) && (!b.half_y || y >= -1e-12);
  };
  for (int k = 0; k < levels; ++k) {
    core_id[k].assign((m + 1) * (m + 1), 0);
    ring_id[k].assign((rings + 1) * perimeter, 0);
    if (b.core)
      for (int j = 0; j <= m; ++j)
        for (int i = 0; i <= m; ++i) {
          const double x = -a + 2.0 * a * i / m, y = -a + 2.0 * a * j / m;
          if (inside(x, y)) core_id[k][j * (m + 1) + i] = w.node(b.cx + x, b.cy + y, b.z[k]);
        }
    for (int t = b.core ? 1 : 0; t <= rings; ++t)
      for (int p = 0; p < perimeter; ++p) {
        double sx, sy;
        square(p, sx, sy);
        const double l = std::sqrt(sx * sx + sy * sy);
        const double radius =
            b.radii[static_cast<size_t>(b.core ? t - 1 : t)] + b.slope * (b.z[k] - b.z[0]);
        if (b.core ? t > rings : t >= rings) continue;
        const double x = sx == 0.0 ? 0.0 : radius * sx / l, y = sy == 0.0 ? 0.0 : radius * sy / l;
        if (inside(x, y)) ring_id[k][t * perimeter + p] = w.node(b.cx + x, b.cy + y, b.z[k]);
      }
    if (b.core)
      for (int p = 0; p < perimeter; ++p) {
        int i, j;
        if (p < m)
          i = p, j = 0;
        else if (p < 2 * m)
          i = m, j = p - m;
        else if (p < 3 * m)
          i = m - (p - 2 * m), j = m;
        else
          i = 0, j = m - (p - 3 * m);
        ring_id[k][p] = core_id[k][j * (m + 1) + i];
      }
  }
  const auto emit = [&](int32_t* n) {
    for (int q = 0; q < 8; ++q)
      if (n[q] == 0) return;
    w.hex(b.part, n);
  };
  for (int k = 0; k + 1 < levels; ++k) {
    if (b.core && b.keep(-1, k))
      for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i) {
          const int c[4] = {j * (m + 1) + i, j * (m + 1) + i + 1, (j + 1) * (m + 1) + i + 1,
                            (j + 1) * (m + 1) + i};
          int32_t n[8];
          for (int q = 0; q < 4; ++q) n[q] = core_id[k][c[q]], n[4 + q] = core_id[k + 1][c[q]];
          emit(n);
        }
    const int last_ring = b.core ? rings : rings - 1;
    for (int t = 0; t < last_ring; ++t) {
      if (!b.keep(t, k)) continue;
      for (int p = 0; p < perimeter; ++p) {
        const int q1 = (p + 1) % perimeter;
        const int c[4] = {t * perimeter + p, (t + 1) * perimeter + p, (t + 1) * perimeter + q1,
                          t * perimeter + q1};
        int32_t n[8];
        for (int q = 0; q < 4; ++q) n[q] = ring_id[k][c[q]], n[4 + q] = ring_id[k + 1][c[q]];
        emit(n);
      }
    }
  }
}

inline std::vector<double> levels(double z0, double z1, int n) {
  std::vector<double> z;
  for (int k = 0; k <= n; ++k) z.push_back(z0 + (z1 - z0) * k / n);
  return z;
}

}  // namespace bolt_mesh
