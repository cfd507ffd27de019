// Hand-made closed surfaces for the SPH set-up tests: node coordinates per
// axis, triangles of 1-based node numbers and outward normals per component.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace sph_test {

using Vec = std::array<double, 3>;

// Builds closed triangle meshes in memory: an axis-aligned cube, a tilted octahedron and a unit
// sphere. Each builder adds its nodes first and then its triangles, because the normal is computed
// from coordinates already stored. Normals are held per triangle, so entry t of nx, ny and nz
// belongs to entries 3t to 3t+2 of the triangle list.
struct Surface {
  std::vector<double> x, y, z;
  std::vector<int32_t> triangles;
  std::vector<double> nx, ny, nz;
  int32_t ntri() const { return static_cast<int32_t>(nx.size()); }
  int32_t add_node(const Vec& p) {
    x.push_back(p[0]), y.push_back(p[1]), z.push_back(p[2]);
    // The size after the push is the new node's 1-based number, so the first node gets 1.
    return static_cast<int32_t>(x.size());
  }
  Vec node(int32_t n) const { return {x[n - 1], y[n - 1], z[n - 1]}; }
  // Triangle a, b, c with its normal turned away from `centre`.
  void add_triangle(int32_t a, int32_t b, int32_t c, const Vec& centre) {
    const Vec pa = node(a), pb = node(b), pc = node(c);
    const Vec u{pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
    const Vec v{pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
    Vec n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // The corners must not be collinear, since this length is a divisor below.
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    double out = 0.0;
    for (int i = 0; i < 3; ++i) n[i] /= len, out += n[i] * (pa[i] - centre[i]);
    // Only the normal is flipped; the corner order stays as passed, so winding and stored normal
    // can disagree. The centre must lie off the triangle's plane, or the sign says nothing.
    if (out < 0.0) n = {-n[0], -n[1], -n[2]};
    triangles.insert(triangles.end(), {a, b, c});
    nx.push_back(n[0]), ny.push_back(n[1]), nz.push_back(n[2]);
  }
  void reverse_normals() {
    for (auto* v : {&nx, &ny, &nz})
      for (double& c : *v) c = -c;
  }
};

// The cube [lo, hi]^3, two triangles per side.
inline Surface cube(double lo, double hi) {
  Surface s;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) s.add_node({i ? hi : lo, j ? hi : lo, k ? hi : lo});
  // Matches the loops above, where i runs fastest: corner (1, 0, 1) is node 6.
  auto id = [](int i, int j, int k) { return 1 + i + 2 * j + 4 * k; };
  const double m = 0.5 * (lo + hi);
  const Vec c{m, m, m};
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      int32_t q[4];
      for (int e = 0; e < 4; ++e) {
        int ijk[3];
        ijk[axis] = side;
        // Walks the side's corners in ring order (0,0), (1,0), (1,1), (0,1), so q[0] to q[2] is a
        // diagonal. Axis 0, side 0 gives nodes 1, 3, 7, 5.
        const int a = (e == 1 || e == 2) ? 1 : 0, b = (e >= 2) ? 1 : 0;
        ijk[(axis + 1) % 3] = a, ijk[(axis + 2) % 3] = b;
        q[e] = id(ijk[0], ijk[1], ijk[2]);
      }
      s.add_triangle(q[0], q[1], q[2], c);
      s.add_triangle(q[0], q[2], q[3], c);
    }
  return s;
}

// Rotation about the unit axis (1, 2, 3)/|.| by 0.7 rad, applied to p.
inline Vec tilt(const Vec& p) {
  const double l = std::sqrt(14.0), a = 0.7;
  const Vec k{1.0 / l, 2.0 / l, 3.0 / l};
  const double c = std::cos(a), s = std::sin(a);
  const double kp = k[0] * p[0] + k[1] * p[1] + k[2] * p[2];
  const Vec kxp{k[1] * p[2] - k[2] * p[1], k[2] * p[0] - k[0] * p[2], k[0] * p[1] - k[1] * p[0]};
  Vec r{};
  // Rodrigues' formula; it needs a unit axis and keeps the origin fixed, so the origin stays a
  // valid centre for tilted shapes.
  for (int i = 0; i < 3; ++i) r[i] = p[i] * c + kxp[i] * s + k[i] * kp * (1.0 - c);
  return r;
}

// The octahedron |x| + |y| + |z| <= 1, tilted.
inline Surface tilted_octahedron() {
  Surface s;
  const Vec corners[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec& c : corners) s.add_node(tilt(c));
  // One node from each opposite pair gives the 8 faces.
  for (int32_t a : {1, 2})
    for (int32_t b : {3, 4})
      for (int32_t c : {5, 6}) s.add_triangle(a, b, c, {0, 0, 0});
  return s;
}

// Unit sphere of 2 nlon (nlat - 1) triangles on latitude circles.
inline Surface sphere(int nlat, int nlon) {
  Surface s;
  const int32_t north = s.add_node({0, 0, 1});
  for (int i = 1; i < nlat; ++i) {
    const double t = std::numbers::pi * i / nlat;
    for (int j = 0; j < nlon; ++j) {
      const double p = 2.0 * std::numbers::pi * j / nlon;
      s.add_node({std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)});
    }
  }
  const int32_t south = s.add_node({0, 0, -1});
  // The modulo closes the circle: with nlon = 8, ring(1, 8) is ring(1, 0), node 2.
  auto ring = [&](int i, int j) { return 2 + (i - 1) * nlon + (j % nlon); };
  for (int j = 0; j < nlon; ++j) {
    s.add_triangle(north, ring(1, j), ring(1, j + 1), {0, 0, 0});
    s.add_triangle(south, ring(nlat - 1, j + 1), ring(nlat - 1, j), {0, 0, 0});
    // Bands between neighbouring circles; with nlat = 2 there are none and the two caps close the
    // surface.
    for (int i = 1; i < nlat - 1; ++i) {
      s.add_triangle(ring(i, j), ring(i + 1, j), ring(i + 1, j + 1), {0, 0, 0});
      s.add_triangle(ring(i, j), ring(i + 1, j + 1), ring(i, j + 1), {0, 0, 0});
    }
  }
  return s;
}

}  // namespace sph_test
