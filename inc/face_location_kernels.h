// Location of a point on an element face by Newton searches in the face
// coordinates and the distance along a projection field, as host-and-device
// bodies on plain arrays (fixed local storage, nothing allocated, nothing kept
// between calls). Three families: along the face's own normal with an outside
// measure, along the nodal normals with the tied-mesh inside decision, and
// along the nodal normals with the distance to the foot point (rebar
// contact). Each has its own start, step limits, bounds and iteration end;
// all of them fail through the 1e10 marker. face_projection.h gives the host
// entry points and their arguments.
#pragma once

#include <cmath>
#include <cstdint>

#include "face_shape_kernels.h"
#include "numerics.h"

namespace face_location {

KESTROM_HD inline double max2(double a, double b) {
  return a < b ? b : a;
}
KESTROM_HD inline double min2(double a, double b) {
  return b < a ? b : a;
}
KESTROM_HD inline double max3(double a, double b, double c) {
  return max2(max2(a, b), c);
}
KESTROM_HD inline double min3(double a, double b, double c) {
  return min2(min2(a, b), c);
}

constexpr double kFail = 1.0e10;

KESTROM_HD inline double dot3(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
KESTROM_HD inline void cross3(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
// Unit vector in place; a zero vector stays zero.
KESTROM_HD inline void unit3(double* v) {
  const double l = std::sqrt(dot3(v, v));
  if (l > 0.0)
    for (int i = 0; i < 3; ++i) v[i] /= l;
}

// Working storage of one search: node positions, displaced positions and the
// shape functions (derivative columns 16 apart for quadrilaterals, 10 apart
// for triangles).
struct Face {
  int32_t type = 0;
  int count = 0;
  int stride = 16;
  bool tri = false;
  double x[16][3] = {};
  double s[16][3] = {};
  double nv[16][3] = {};  // nodal normals (nodal-normal searches)
  double N[16] = {};
  double dN[32] = {};
};

KESTROM_HD inline void load(Face& f, const double* coord, const int32_t* nodes, int32_t type,
                            const double* normals = nullptr) {
  f.type = type;
  f.tri = type % 2 == 1;
  f.stride = f.tri ? 10 : 16;
  f.count = type == 3 ? 6 : type == 5 ? 10 : type == 4 ? 9 : type == 6 ? 16 : f.tri ? 3 : 4;
  for (int k = 0; k < f.count; ++k) {
    const double* c = coord + 3 * (static_cast<int64_t>(nodes[k]) - 1);
    for (int i = 0; i < 3; ++i) f.x[k][i] = f.s[k][i] = c[i];
    if (normals != nullptr) {
      const double* v = normals + 3 * (static_cast<int64_t>(nodes[k]) - 1);
      for (int i = 0; i < 3; ++i) f.nv[k][i] = v[i];
    }
  }
}

// Shape functions at xi: values and derivatives, or values only.
KESTROM_HD inline void evaluate(Face& f, const double* xi, bool full) {
  double pt[3] = {xi[0], xi[1], xi[2]};
  if (f.tri) {
    face_shape::tri(f.N, f.dN, pt, f.type);
  } else if (full) {
    face_shape::quad(f.N, f.dN, pt, f.type);
  } else {
    face_shape::quad_values_only(f.N, pt, f.type);
  }
}

KESTROM_HD inline void tangents(const Face& f, double (*pos)[3], double* t1, double* t2) {
  for (int i = 0; i < 3; ++i) t1[i] = t2[i] = 0.0;
  for (int k = 0; k < f.count; ++k)
    for (int i = 0; i < 3; ++i) {
      t1[i] += f.dN[k] * pos[k][i];
      t2[i] += f.dN[f.stride + k] * pos[k][i];
    }
}

KESTROM_HD inline void normal_of(const Face& f, double (*pos)[3], double* n) {
  double t1[3], t2[3];
  tangents(f, pos, t1, t2);
  cross3(t1, t2, n);
  unit3(n);
}

// Displaced nodes s = x + d v with one direction for all nodes.
KESTROM_HD inline void displace_along(Face& f, double d, const double* v) {
  for (int k = 0; k < f.count; ++k)
    for (int i = 0; i < 3; ++i) f.s[k][i] = f.x[k][i] + d * v[i];
}
// ... or with the given per-node directions.
KESTROM_HD inline void displace_nodal(Face& f, double d, const double (*v)[3]) {
  for (int k = 0; k < f.count; ++k)
    for (int i = 0; i < 3; ++i) f.s[k][i] = f.x[k][i] + d * v[k][i];
}

KESTROM_HD inline void interpolate(const Face& f, const double (*pos)[3], double* y) {
  y[0] = y[1] = y[2] = 0.0;
  for (int k = 0; k < f.count; ++k)
    for (int i = 0; i < 3; ++i) y[i] += f.N[k] * pos[k][i];
}

// r = sum N s - p; returns |r|^2.
KESTROM_HD inline double residual(const Face& f, const double* p, double* r) {
  interpolate(f, f.s, r);
  for (int i = 0; i < 3; ++i) r[i] -= p[i];
  return dot3(r, r);
}

// Distance from p to the interpolated point of the undisplaced face.
KESTROM_HD inline double reach(const Face& f, const double* p) {
  double y[3];
  interpolate(f, f.x, y);
  for (int i = 0; i < 3; ++i) y[i] = p[i] - y[i];
  return std::sqrt(dot3(y, y));
}

// Interpolated nodal normal, normalized.
KESTROM_HD inline void interpolated_normal(const Face& f, double* m) {
  interpolate(f, f.nv, m);
  unit3(m);
}

// Newton step: delta = J^-1 r with J = [t1 | t2 | m] (zero for a singular J).
KESTROM_HD inline void newton(const double* t1, const double* t2, const double* m, const double* r,
                              double* delta) {
  double j[9] = {t1[0], t1[1], t1[2], t2[0], t2[1], t2[2], m[0], m[1], m[2]};
  double inverse[9], det = 0.0;
  inv_3x3_(j, inverse, det);
  for (int a = 0; a < 3; ++a)
    delta[a] = inverse[a] * r[0] + inverse[a + 3] * r[1] + inverse[a + 6] * r[2];
}

// The displaced corner nodes must not fold over against n.
KESTROM_HD inline bool oriented(const Face& f, const double* n) {
  double a[3], b[3], c[3];
  if (f.tri) {
    for (int i = 0; i < 3; ++i) a[i] = f.s[2][i] - f.s[1][i], b[i] = f.s[0][i] - f.s[2][i];
  } else {
    for (int i = 0; i < 3; ++i) a[i] = f.s[2][i] - f.s[0][i], b[i] = f.s[3][i] - f.s[1][i];
  }
  cross3(a, b, c);
  unit3(c);
  return dot3(c, n) >= 0.0;
}

// Distances between the midpoints of opposite edges of the corners.
KESTROM_HD inline void quad_lengths(const Face& f, double& hs, double& ht) {
  double a[3], b[3];
  for (int i = 0; i < 3; ++i) {
    a[i] = f.x[1][i] + f.x[2][i] - f.x[0][i] - f.x[3][i];
    b[i] = f.x[2][i] + f.x[3][i] - f.x[0][i] - f.x[1][i];
  }
  hs = 0.5 * std::sqrt(dot3(a, a));
  ht = 0.5 * std::sqrt(dot3(b, b));
}

// Flat triangle of the corners: unit normal, area, heights of the corners
// above their opposite edges and their largest value.
struct Flat {
  double nc[3], area, h[3], m[3][3], largest;
};

KESTROM_HD inline Flat flat_triangle(const Face& f) {
  Flat t{};
  double e[3][3];
  for (int i = 0; i < 3; ++i) {
    e[0][i] = f.x[2][i] - f.x[1][i];
    e[1][i] = f.x[0][i] - f.x[2][i];
    e[2][i] = f.x[1][i] - f.x[0][i];
  }
  double c[3];
  cross3(e[0], e[1], c);
  const double twice = std::sqrt(dot3(c, c));
  t.area = 0.5 * twice;
  for (int i = 0; i < 3; ++i) t.nc[i] = c[i];
  unit3(t.nc);
  for (int k = 0; k < 3; ++k) {
    const double l = std::sqrt(dot3(e[k], e[k]));
    cross3(t.nc, e[k], t.m[k]);
    for (int i = 0; i < 3; ++i) t.m[k][i] /= l;
    t.h[k] = twice / l;
  }
  t.largest = max3(t.h[0], t.h[1], t.h[2]);
  return t;
}

// Flat projection onto the corner triangle; true when it lies so far off
// that the search does not start (the early exit).
KESTROM_HD inline bool flat_start(const Face& f, const Flat& t, const double* p, double* xi,
                                  double& d) {
  double q1[3], q2[3];
  for (int i = 0; i < 3; ++i) q1[i] = p[i] - f.x[0][i], q2[i] = p[i] - f.x[1][i];
  xi[0] = 1.0 + dot3(t.m[0], q1) / t.h[0];
  xi[1] = 1.0 + dot3(t.m[1], q2) / t.h[1];
  xi[2] = 1.0 - xi[0] - xi[1];
  d = dot3(t.nc, q1);
  return max3(xi[0], xi[1], xi[2]) > 1.5 || min3(xi[0], xi[1], xi[2]) < -0.5 ||
         std::fabs(d) > max2(t.h[0], t.h[1]);
}

KESTROM_HD inline bool tri_out_of_bounds(const double* xi, double d, double largest) {
  return max3(xi[0], xi[1], xi[2]) > 1.5 || min3(xi[0], xi[1], xi[2]) < -0.5 ||
         std::fabs(d) > largest;
}

// Damping of the triangle steps by iteration count; false at the end.
KESTROM_HD inline bool damp_by_count(int k, double* delta) {
  double factor = 1.0;
  if (k > 100) factor *= 0.5;
  if (k > 200) factor *= 0.2;
  if (k > 300) {
    if (k == 401) return false;
    factor *= 0.1;
  }
  for (int a = 0; a < 3; ++a) delta[a] *= factor;
  return true;
}

KESTROM_HD inline void scale(double* delta, double factor) {
  for (int a = 0; a < 3; ++a) delta[a] *= factor;
}

KESTROM_HD inline double step_length(const double* delta) {
  return std::sqrt(delta[0] * delta[0] + delta[1] * delta[1]);
}

// Scales a step whose parametric length exceeds `limit` down to it (all
// three components alike); returns the unlimited length.
KESTROM_HD inline double limit_step(double* delta, double limit) {
  const double length = step_length(delta);
  if (length > limit) scale(delta, limit / length);
  return length;
}

// The same for the searches that allow only `allowed` limited steps: false
// when one more would need limiting (the step is then left as it is).
KESTROM_HD inline bool limit_counted_step(double* delta, double limit, int& limited, int allowed,
                                          double& length) {
  length = step_length(delta);
  if (length > limit) {
    if (++limited > allowed) return false;
    scale(delta, limit / length);
  }
  return true;
}

KESTROM_HD inline void update(double* xi, double& d, const double* delta, bool tri) {
  xi[0] -= delta[0];
  xi[1] -= delta[1];
  d -= delta[2];
  xi[2] = tri ? 1.0 - xi[0] - xi[1] : 0.0;
}

KESTROM_HD inline double quad_outside(const double* xi, double d, double hs, double ht,
                                      int32_t mode) {
  const double es = max2(std::fabs(xi[0]) - 1.0, 0.0);
  const double et = max2(std::fabs(xi[1]) - 1.0, 0.0);
  if (mode == 1) return std::sqrt((hs * es) * (hs * es) + (ht * et) * (ht * et) + d * d);
  return std::sqrt(es * es + et * et);
}

KESTROM_HD inline double tri_outside(const double* xi, double d, const double* h, int32_t mode) {
  if (mode == 1) {
    const double e = max3(max2(0.0, -xi[0] * h[0]), -xi[1] * h[1], -xi[2] * h[2]);
    return std::sqrt(e * e + d * d);
  }
  return max3(max2(0.0, -xi[0]), -xi[1], -xi[2]);
}

// ---- Tied-mesh searches ---------------------------------------------------------------

KESTROM_HD inline int32_t merge_quad(const double* coord, const double* p, const double* normals,
                                     const int32_t* nodes, int32_t type, double* xi, double& d,
                                     double* n, double* shape, int32_t slave,
                                     const double* face_normal, double face_area, double& hs,
                                     double& ht) {
  Face f;
  load(f, coord, nodes, type, normals);
  quad_lengths(f, hs, ht);
  xi[2] = 0.0;
  evaluate(f, xi, true);
  double start_normal[3];
  normal_of(f, f.x, start_normal);
  for (int i = 0; i < 3; ++i) n[i] = start_normal[i];
  double lowest = 1.0;
  for (int k = 0; k < 4; ++k) lowest = min2(lowest, dot3(face_normal, f.nv[k]));
  bool face_mode = lowest < 0.1;
  // Nodal normals that do not point against the slave's own normal give way
  // to the face normal at the start point.
  double v[16][3];
  const double* own = normals + 3 * (static_cast<int64_t>(slave) - 1);
  for (int k = 0; k < f.count; ++k) {
    const bool replace = slave > 0 && dot3(f.nv[k], own) > -0.1;
    for (int i = 0; i < 3; ++i) v[k][i] = replace ? start_normal[i] : f.nv[k][i];
  }
  if (face_mode)
    displace_along(f, d, n);
  else
    displace_nodal(f, d, v);
  double r[3];
  double r2 = residual(f, p, r);
  const double tau = 1.0e-7 * face_area;
  int k = 0, limited = 0;
  bool failed = false;
  for (;;) {
    if (r2 <= tau && k >= 1) break;
    ++k;
    if (k >= 50) face_mode = true;
    double t1[3], t2[3], m[3];
    tangents(f, f.s, t1, t2);
    cross3(t1, t2, n);
    unit3(n);
    if (face_mode)
      for (int i = 0; i < 3; ++i) m[i] = n[i];
    else
      interpolated_normal(f, m);
    double delta[3];
    newton(t1, t2, m, r, delta);
    double sl = 0.0;
    if (!limit_counted_step(delta, k <= 49 ? 0.1 : 0.05, limited, 59, sl)) {
      failed = true;
      break;
    }
    update(xi, d, delta, false);
    if (max2(xi[0], xi[1]) > 1.5 || min2(xi[0], xi[1]) < -1.5 ||
        std::fabs(d) > std::sqrt(face_area)) {
      failed = true;
      break;
    }
    if (face_mode)
      displace_along(f, d, n);
    else
      displace_nodal(f, d, v);
    if (!oriented(f, n)) {
      failed = true;
      break;
    }
    evaluate(f, xi, sl > 0.05);
    r2 = residual(f, p, r);
    if (k == 101) {
      failed = true;
      break;
    }
  }
  if (failed) {
    d = kFail;
  } else if (n[0] == 0.0 && n[1] == 0.0 && n[2] == 0.0) {
    evaluate(f, xi, true);
    normal_of(f, f.s, n);
  }
  for (int j = 0; j < 16; ++j) shape[j] = j < f.count ? f.N[j] : 0.0;
  return k;
}

KESTROM_HD inline int32_t merge_tri(const double* coord, const double* p, const double* normals,
                                    const int32_t* nodes, int32_t type, double* xi, double& d,
                                    double* n, double* shape, double* h) {
  Face f;
  load(f, coord, nodes, type, normals);
  const Flat t = flat_triangle(f);
  for (int i = 0; i < 3; ++i) h[i] = t.h[i];
  for (int j = 0; j < 16; ++j) shape[j] = 0.0;
  if (flat_start(f, t, p, xi, d)) {
    for (int i = 0; i < 3; ++i) n[i] = t.nc[i];
    return 0;
  }
  for (int i = 0; i < 3; ++i) n[i] = t.nc[i];
  displace_nodal(f, d, f.nv);
  evaluate(f, xi, true);
  double r[3];
  double r2 = residual(f, p, r);
  const double tau = 1.0e-7 * t.area;
  int k = 0;
  bool failed = false;
  for (;;) {
    if (r2 <= tau && k >= 1) break;
    ++k;
    double t1[3], t2[3], m[3];
    tangents(f, f.s, t1, t2);
    cross3(t1, t2, n);
    unit3(n);
    interpolated_normal(f, m);
    double delta[3];
    newton(t1, t2, m, r, delta);
    limit_step(delta, 0.5);
    if (!damp_by_count(k, delta)) {
      failed = true;
      break;
    }
    update(xi, d, delta, true);
    if (tri_out_of_bounds(xi, d, t.largest)) {
      failed = true;
      break;
    }
    displace_nodal(f, d, f.nv);
    if (!oriented(f, n)) {
      failed = true;
      break;
    }
    evaluate(f, xi, true);
    r2 = residual(f, p, r);
  }
  if (failed) d = kFail;
  for (int j = 0; j < 16; ++j) shape[j] = j < f.count ? f.N[j] : 0.0;
  return k;
}

// ---- Rebar-contact searches -------------------------------------------------------------

// Equal values of equal sign (zeros of either sign told apart).
KESTROM_HD inline bool same_bits(double a, double b) {
  return a == b && std::signbit(a) == std::signbit(b);
}

// One iterate of a rebar-face search: the natural coordinates, the distance,
// and whether the step kept the derivatives.
struct SearchState {
  double xi0 = 0.0, xi1 = 0.0, d = 0.0;
  bool quiet = false;
  KESTROM_HD bool same(const SearchState& o) const {
    return same_bits(xi0, o.xi0) && same_bits(xi1, o.xi1) && same_bits(d, o.d);
  }
};

// The last eight iterates of a search.
struct SearchRing {
  static constexpr int kRing = 8;
  SearchState last[kRing];
  int seen = 0;
  // The period with which `now` repeats an earlier iterate reached through
  // values-only steps, or 0.
  KESTROM_HD int period_of(const SearchState& now) const {
    for (int p = 1; p <= kRing && p <= seen; ++p) {
      const SearchState& before = last[(seen - p) % kRing];
      if (now.same(before)) return p;
      if (!before.quiet) return 0;
    }
    return 0;
  }
  KESTROM_HD void push(const SearchState& now) { last[seen++ % kRing] = now; }
};

KESTROM_HD inline int32_t rebar_quad(const double* coord, const double* p, const double* normals,
                                     const int32_t* nodes, int32_t type, double* xi, double& d,
                                     double* shape, double& delta_out) {
  Face f;
  load(f, coord, nodes, type, normals);
  xi[2] = 0.0;
  evaluate(f, xi, true);
  displace_nodal(f, d, f.nv);
  double r[3];
  residual(f, p, r);
  delta_out = reach(f, p);
  int k = 0;
  bool failed = false;
  // The iterates after the last steps, and whether each step kept the
  // derivatives.
  SearchRing last;
  int period = 0;
  for (k = 1; k <= 50; ++k) {
    double t1[3], t2[3], m[3], n[3];
    tangents(f, f.s, t1, t2);
    cross3(t1, t2, n);
    unit3(n);
    interpolated_normal(f, m);
    double delta[3];
    newton(t1, t2, m, r, delta);
    const double sl = limit_step(delta, 0.5);
    update(xi, d, delta, false);
    if (max2(xi[0], xi[1]) > 2.5 || min2(xi[0], xi[1]) < -2.5) {
      failed = true;
      break;
    }
    displace_nodal(f, d, f.nv);
    if (!oriented(f, n)) {
      failed = true;
      break;
    }
    evaluate(f, xi, sl > 0.05);
    residual(f, p, r);
    delta_out = reach(f, p);
    // Near the foot point the iterates settle on one state or cycle through
    // a few, to the last bit. Once a state comes back after values-only steps
    // (the derivatives unchanged), every later iteration repeats the cycle
    // exactly, and the state of the 50th is known: the loop stops at the
    // iteration of the cycle that the 50th would reach.
    const SearchState now{xi[0], xi[1], d, !(sl > 0.05)};
    if (period == 0 && now.quiet) period = last.period_of(now);
    if (period > 0 && (50 - k) % period == 0) break;
    last.push(now);
  }
  if (failed) {
    d = kFail;
    delta_out = kFail;
  } else {
    k = 50;
  }
  for (int j = 0; j < 16; ++j) shape[j] = j < f.count ? f.N[j] : 0.0;
  return k;
}

// rebar_quad for the bilinear face (type 2) on four fixed nodes: the same
// operations in the same order, without the general face's storage, node
// tables and loops over a run-time node count; it ends once the iterates
// have settled to round-off instead of running on to the 50th.
struct Quad4 {
  double x[4][3], s[4][3], nv[4][3], N[4], ds[4], dt[4];
};

// Values of the bilinear functions at xi (corners (-1,-1), (1,-1), (1,1),
// (-1,1)); with derivatives, those at xi clamped onto the square.
KESTROM_HD inline void quad4_shape(double* N, const double* xi) {
  const double fs0 = 0.5 * (1.0 - xi[0]), fs1 = 0.5 * (1.0 + xi[0]);
  const double ft0 = 0.5 * (1.0 - xi[1]), ft1 = 0.5 * (1.0 + xi[1]);
  N[0] = fs0 * ft0;
  N[1] = fs1 * ft0;
  N[2] = fs1 * ft1;
  N[3] = fs0 * ft1;
}
KESTROM_HD inline void quad4_values(Quad4& f, const double* xi) {
  quad4_shape(f.N, xi);
}
KESTROM_HD inline void quad4_full(Quad4& f, const double* xi) {
  quad4_values(f, xi);
  const double cs = face_shape::clamp(xi[0], -1.0, 1.0), ct = face_shape::clamp(xi[1], -1.0, 1.0);
  const double fs0 = 0.5 * (1.0 - cs), fs1 = 0.5 * (1.0 + cs);
  const double ft0 = 0.5 * (1.0 - ct), ft1 = 0.5 * (1.0 + ct);
  f.ds[0] = -0.5 * ft0;
  f.ds[1] = 0.5 * ft0;
  f.ds[2] = 0.5 * ft1;
  f.ds[3] = -0.5 * ft1;
  f.dt[0] = fs0 * -0.5;
  f.dt[1] = fs1 * -0.5;
  f.dt[2] = fs1 * 0.5;
  f.dt[3] = fs0 * 0.5;
}
KESTROM_HD inline void quad4_displace(Quad4& f, double d) {
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 3; ++i) f.s[k][i] = f.x[k][i] + d * f.nv[k][i];
}
KESTROM_HD inline void quad4_interpolate(const double* N, const double (*pos)[3], double* y) {
  for (int i = 0; i < 3; ++i)
    y[i] = (((0.0 + N[0] * pos[0][i]) + N[1] * pos[1][i]) + N[2] * pos[2][i]) + N[3] * pos[3][i];
}
KESTROM_HD inline void quad4_interpolate(const Quad4& f, const double (*pos)[3], double* y) {
  quad4_interpolate(f.N, pos, y);
}
KESTROM_HD inline double quad4_reach(const double* N, const double (*x)[3], const double* p) {
  double y[3];
  quad4_interpolate(N, x, y);
  for (int i = 0; i < 3; ++i) y[i] = p[i] - y[i];
  return std::sqrt(dot3(y, y));
}
KESTROM_HD inline double quad4_reach(const Quad4& f, const double* p) {
  return quad4_reach(f.N, f.x, p);
}

// Nodal normals whose components differ by no more than this (a few units in
// the last place of a unit vector's components, as the averaged normals of a
// flat surface do) count as one common normal: the displaced face is then a
// translate of the face to round-off of the distance.
constexpr double kSameNormal = 1e-15;

KESTROM_HD inline bool quad4_same_normals(const Quad4& f, bool& exact) {
  exact = true;
  for (int k = 1; k < 4; ++k)
    for (int i = 0; i < 3; ++i) {
      if (f.nv[k][i] == f.nv[0][i]) continue;
      exact = false;
      if (!(std::fabs(f.nv[k][i] - f.nv[0][i]) <= kSameNormal)) return false;
    }
  return true;
}

// A parallelogram displaced along one common nodal normal: the search's
// problem is then affine in (xi, eta, d), its Jacobian the same everywhere
// (the clamped derivatives of a parallelogram do not depend on the point),
// and every Newton step points from the iterate straight at the one root.
// `exact`: the nodal normals are equal to the bit.
KESTROM_HD inline bool quad4_affine(const Quad4& f, bool& exact) {
  for (int i = 0; i < 3; ++i)
    if ((f.x[0][i] - f.x[1][i]) + (f.x[2][i] - f.x[3][i]) != 0.0) return false;
  return quad4_same_normals(f, exact);
}

// The face's width |e1 x e2| / (|e1| + |e2|) over two edges and its largest
// coordinate.
KESTROM_HD inline void quad4_width(const Quad4& f, double& width, double& extent) {
  double e1[3], e2[3], n[3];
  for (int i = 0; i < 3; ++i) e1[i] = f.x[1][i] - f.x[0][i], e2[i] = f.x[3][i] - f.x[0][i];
  cross3(e1, e2, n);
  const double edges = std::sqrt(dot3(e1, e1)) + std::sqrt(dot3(e2, e2));
  width = edges > 0.0 ? std::sqrt(dot3(n, n)) / edges : 0.0;
  extent = 0.0;
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 3; ++i) extent = max2(extent, std::fabs(f.x[k][i]));
}

// With normals equal only to round-off, the displaced faces along the way
// to the root differ from translates by round-off of the distance: the
// orientation test holds unless the face's width is near that (ruled out by
// a margin of 1e6, as in quad4_far_root).
KESTROM_HD inline bool quad4_translates(double width, double extent, const double* root) {
  return 1e-9 * (extent + std::fabs(root[2])) < width;
}

// The tangents, the unscaled normal t1 x t2 and the unit interpolated nodal
// normal of an iterate of quad4_search.
KESTROM_HD inline void quad4_start_jacobian(const Quad4& f, double* t1, double* t2, double* n,
                                            double* m) {
  for (int i = 0; i < 3; ++i) {
    t1[i] = (((0.0 + f.ds[0] * f.s[0][i]) + f.ds[1] * f.s[1][i]) + f.ds[2] * f.s[2][i]) +
            f.ds[3] * f.s[3][i];
    t2[i] = (((0.0 + f.dt[0] * f.s[0][i]) + f.dt[1] * f.s[1][i]) + f.dt[2] * f.s[2][i]) +
            f.dt[3] * f.s[3][i];
  }
  cross3(t1, t2, n);
  quad4_interpolate(f, f.nv, m);
  unit3(m);
}

// The conditions of quad4_affine_root that do not depend on the point, on
// the unscaled normal n = t1 x t2 and the unit interpolated nodal normal m of
// the iterate's state.
KESTROM_HD inline bool quad4_affine_posed(const Quad4& f, const double* n, const double* m) {
  // The Jacobian takes the unit normal, the displacement the nodal normal as
  // it is: the distance steps go straight to the root only for a unit normal.
  if (!(std::fabs(dot3(f.nv[0], f.nv[0]) - 1.0) <= 1e-14)) return false;
  // Well posed only when the normal crosses the face clearly.
  const double area = std::sqrt(dot3(n, n));
  return area > 0.0 && std::fabs(dot3(n, m)) > 1e-3 * area;
}

// Those conditions and the inverse of the Jacobian [t1 | t2 | m] of the
// iterate's state (as newton() forms it).
KESTROM_HD inline bool quad4_affine_inverse(const Quad4& f, double* inverse) {
  double t1[3], t2[3], m[3], n[3];
  quad4_start_jacobian(f, t1, t2, n, m);
  if (!quad4_affine_posed(f, n, m)) return false;
  double j[9] = {t1[0], t1[1], t1[2], t2[0], t2[1], t2[2], m[0], m[1], m[2]};
  double det = 0.0;
  inv_3x3_(j, inverse, det);
  return true;
}

// The Newton step of newton() with the Jacobian's inverse, from (xi, d).
KESTROM_HD inline void quad4_root_step(const double* inverse, const double* r, const double* xi,
                                       double d, double* root) {
  double delta[3];
  for (int a = 0; a < 3; ++a)
    delta[a] = inverse[a] * r[0] + inverse[a + 3] * r[1] + inverse[a + 6] * r[2];
  root[0] = xi[0] - delta[0];
  root[1] = xi[1] - delta[1];
  root[2] = d - delta[2];
}

KESTROM_HD inline bool quad4_root_inside(const double* xi) {
  constexpr double kInside = 2.5 - 1e-9;
  return max2(std::fabs(xi[0]), std::fabs(xi[1])) < kInside;
}

// The root of the affine problem from the iterate's Newton step, when the
// iteration is sure to reach it: the step-limited iterates then run along the
// segment from the start to the root, inside the +-2.5 box when both ends are
// (kept off its edge by a margin far above round-off), on a displaced face
// that is a translate of the face (the orientation test holds), so the search
// converges there to round-off. False when this cannot be assured.
KESTROM_HD inline bool quad4_affine_root(const Quad4& f, const double* r, const double* xi,
                                         double d, double* root, bool exact) {
  double inverse[9];
  if (!quad4_affine_inverse(f, inverse)) return false;
  quad4_root_step(inverse, r, xi, d, root);
  if (!(quad4_root_inside(xi) && quad4_root_inside(root))) return false;
  if (exact) return true;
  double width = 0.0, extent = 0.0;
  quad4_width(f, width, extent);
  return quad4_translates(width, extent, root);
}

// The searches of a bilinear face from its centre (xi = 0, d = 0) share
// everything that does not depend on the point: the start state, the point
// interpolated there and, when the closed form may apply, the inverse of its
// Jacobian. Prepared once, it serves every point searched on the face.
// What every point needs comes first, the face's corners (f.x) last of it,
// so that a closed-form answer reads a few neighbouring cache lines.
struct Quad4Start {
  bool affine = false;  // the closed form applies to roots inside the bounds
  bool exact = false;   // ... with nodal normals equal to the bit
  double centre[3];
  double inverse[9];
  // Affine faces: the face's width |e1 x e2| / (|e1| + |e2|) over two edges
  // and its largest coordinate, for quad4_far_root.
  double width = 0.0, extent = 0.0;
  Quad4 f;
  // What the first iteration of quad4_search forms from the start alone: the
  // unscaled face normal, the inverse of its Jacobian and |t1| + |t2|.
  double first_n[3], first_inverse[9], first_lengths;
};

KESTROM_HD inline void quad4_load(Quad4& f, const double* coord, const double* normals,
                                  const int32_t* nodes) {
  for (int k = 0; k < 4; ++k) {
    const double* c = coord + 3 * (static_cast<int64_t>(nodes[k]) - 1);
    const double* v = normals + 3 * (static_cast<int64_t>(nodes[k]) - 1);
    for (int i = 0; i < 3; ++i) f.x[k][i] = c[i], f.nv[k][i] = v[i];
  }
}

KESTROM_HD inline void quad4_prepare(const double* coord, const double* normals,
                                     const int32_t* nodes, Quad4Start& q) {
  quad4_load(q.f, coord, normals, nodes);
  const double xi[3] = {0.0, 0.0, 0.0};
  quad4_full(q.f, xi);
  quad4_displace(q.f, 0.0);
  quad4_interpolate(q.f, q.f.s, q.centre);
  double t1[3], t2[3], m[3];
  quad4_start_jacobian(q.f, t1, t2, q.first_n, m);
  double j[9] = {t1[0], t1[1], t1[2], t2[0], t2[1], t2[2], m[0], m[1], m[2]};
  double det = 0.0;
  inv_3x3_(j, q.first_inverse, det);
  q.first_lengths = std::sqrt(dot3(t1, t1)) + std::sqrt(dot3(t2, t2));
  // The closed form's Jacobian is the start's own (quad4_affine_inverse forms
  // the same products at the centre).
  q.affine = quad4_affine(q.f, q.exact) && quad4_affine_posed(q.f, q.first_n, m);
  if (!q.affine) return;
  for (int k = 0; k < 9; ++k) q.inverse[k] = q.first_inverse[k];
  quad4_width(q.f, q.width, q.extent);
}

// The step-limited search of rebar_quad4 from the state f with residual r;
// first_n, when given, with first_inverse and first_lengths: the values of
// the first iteration formed once for the start (Quad4Start).
//
// `shape_only`: for a caller that reads the natural coordinates and the shape
// values but neither distance. The step J^-1 r with J = [t1 | t2 | m], m the
// unit interpolated nodal normal V / |V|, takes an error e of the distance
// alone (r = e V) to (0, 0, |V| e): the distance converges by the factor
// 1 - |V| per iteration while xi stays where it is. Once xi has settled (the
// end test below without its distance condition) on a face clearly unfolded
// (unit product above 1e-3), with 0.5 <= |V| <= 1.5 and a distance step below
// 1e-7 of |t1| + |t2|, the iterations to come move the distance by less than
// twice that step, which cannot fold the displaced face, and leave xi and the
// shape values as they are to round-off: the search ends there. The
// distance to the foot point (delta_out) is then not formed either.
KESTROM_HD inline int32_t quad4_search_body(Quad4& f, double* r, const double* p, double* xi,
                                            double& d, double* shape, double& delta_out,
                                            const double* first_n, const double* first_inverse,
                                            double first_lengths, bool shape_only = false) {
  int k = 0;
  bool failed = false;
  SearchRing last;
  int period = 0;
  for (k = 1; k <= 50; ++k) {
    double t1[3], t2[3], m[3], n[3], delta[3];
    const bool start = k == 1 && first_n != nullptr;
    if (start) {
      // newton() with the start's inverse.
      for (int i = 0; i < 3; ++i) n[i] = first_n[i], t1[i] = t2[i] = m[i] = 0.0;
      for (int a = 0; a < 3; ++a)
        delta[a] =
            first_inverse[a] * r[0] + first_inverse[a + 3] * r[1] + first_inverse[a + 6] * r[2];
    } else {
      // n: the face normal, left unscaled (see the orientation test).
      quad4_start_jacobian(f, t1, t2, n, m);
      newton(t1, t2, m, r, delta);
    }
    const double sl = limit_step(delta, 0.5);
    update(xi, d, delta, false);
    if (max2(xi[0], xi[1]) > 2.5 || min2(xi[0], xi[1]) < -2.5) {
      failed = true;
      break;
    }
    quad4_displace(f, d);
    // Orientation: the unit normals' product c.n / (|c| |n|) >= 0. Unless the
    // unscaled product is within 1e-12 |c| |n| of zero, its sign is that of
    // the product of the unit vectors as the general search forms it (whose
    // rounding errors stay below 1e-15 of |c| |n|); only then are the two
    // vectors scaled. `clear`: the unit product above 1e-6.
    bool clear = false, firm = false;
    {
      double a[3], b[3], c[3];
      for (int i = 0; i < 3; ++i) a[i] = f.s[2][i] - f.s[0][i], b[i] = f.s[3][i] - f.s[1][i];
      cross3(a, b, c);
      const double raw = dot3(c, n), size = dot3(c, c) * dot3(n, n);
      bool unfolded = false;
      if (raw * raw > 1e-24 * size) {
        unfolded = raw > 0.0;
        clear = unfolded && raw * raw > 1e-12 * size;
        firm = unfolded && raw * raw > 1e-6 * size;
      } else {
        double nu[3] = {n[0], n[1], n[2]};
        unit3(nu);
        unit3(c);
        unfolded = dot3(c, nu) >= 0.0;
      }
      if (!unfolded) {
        failed = true;
        break;
      }
    }
    if (sl > 0.05)
      quad4_full(f, xi);
    else
      quad4_values(f, xi);
    quad4_interpolate(f, f.s, r);
    for (int i = 0; i < 3; ++i) r[i] -= p[i];
    const SearchState now{xi[0], xi[1], d, !(sl > 0.05)};
    // A step at round-off size within the bounds and on a clearly unfolded
    // face: the iterates to come stay on this state to round-off, and none of
    // them can fail, so this state stands for the 50th.
    if (now.quiet && sl <= 1e-13 && max2(std::fabs(xi[0]), std::fabs(xi[1])) < 2.5 - 1e-9 &&
        clear) {
      const double lengths =
          start ? first_lengths : std::sqrt(dot3(t1, t1)) + std::sqrt(dot3(t2, t2));
      if (std::fabs(delta[2]) <= 1e-13 * lengths) break;
      if (shape_only && firm && std::fabs(delta[2]) <= 1e-7 * lengths) {
        double v[3];
        quad4_interpolate(f, f.nv, v);
        const double size_v = std::sqrt(dot3(v, v));
        if (size_v >= 0.5 && size_v <= 1.5) break;
      }
    }
    if (period == 0 && now.quiet) period = last.period_of(now);
    if (period > 0 && (50 - k) % period == 0) break;
    last.push(now);
  }
  // The distance to the foot point, kept after every iteration by the general
  // search, depends on the last shape values only.
  if (failed) {
    d = kFail;
    delta_out = kFail;
  } else {
    if (!shape_only) delta_out = quad4_reach(f, p);
    k = 50;
  }
  for (int j = 0; j < 16; ++j) shape[j] = j < 4 ? f.N[j] : 0.0;
  return k;
}

// The closed-form answer on an affine face whose root lies inside the bounds.
KESTROM_HD inline void quad4_affine_answer(const double (*x)[3], const double* root,
                                           const double* p, double* xi, double& d, double* shape,
                                           double& delta_out) {
  xi[0] = root[0];
  xi[1] = root[1];
  d = root[2];
  double N[4];
  quad4_shape(N, xi);
  delta_out = quad4_reach(N, x, p);
  for (int j = 0; j < 16; ++j) shape[j] = j < 4 ? N[j] : 0.0;
}

KESTROM_HD inline int32_t quad4_search(Quad4& f, double* r, const double* p, double* xi, double& d,
                                       double* shape, double& delta_out) {
  return quad4_search_body(f, r, p, xi, d, shape, delta_out, nullptr, nullptr, 0.0);
}

KESTROM_HD inline int32_t rebar_quad4(const double* coord, const double* p, const double* normals,
                                      const int32_t* nodes, double* xi, double& d, double* shape,
                                      double& delta_out) {
  Quad4 f;
  quad4_load(f, coord, normals, nodes);
  xi[2] = 0.0;
  quad4_full(f, xi);
  quad4_displace(f, d);
  double r[3];
  quad4_interpolate(f, f.s, r);
  for (int i = 0; i < 3; ++i) r[i] -= p[i];
  double root[3];
  bool exact = false;
  if (quad4_affine(f, exact) && quad4_affine_root(f, r, xi, d, root, exact)) {
    quad4_affine_answer(f.x, root, p, xi, d, shape, delta_out);
    return 50;
  }
  return quad4_search(f, r, p, xi, d, shape, delta_out);
}

// The start of rebar_quad4 from the face centre (xi = 0, d = 0) on a
// prepared face: true with the closed-form answer where it applies, otherwise
// false with the start of the iteration (xi, d and the residual r).
KESTROM_HD inline bool rebar_quad4_closed_form(const Quad4Start& q, const double* p, double* xi,
                                               double& d, double* shape, double& delta_out,
                                               double* r) {
  for (int i = 0; i < 3; ++i) r[i] = q.centre[i] - p[i];
  xi[0] = xi[1] = xi[2] = 0.0;
  d = 0.0;
  if (!q.affine) return false;
  double root[3];
  quad4_root_step(q.inverse, r, xi, d, root);
  if (!quad4_root_inside(root)) return false;
  if (!q.exact && !quad4_translates(q.width, q.extent, root)) return false;
  quad4_affine_answer(q.f.x, root, p, xi, d, shape, delta_out);
  return true;
}

// Whether the search from the centre of an affine face ends, whatever its
// rounding, with a natural coordinate beyond 2 in size: its root lies outside
// the bounds (rebar_quad4_closed_form refused it), so the step-limited
// iterates run along the segment towards it and either leave the +-2.5 box
// or settle at the root itself (beyond 2.5 - 1e-9). What could stop them
// inside is a failed orientation test, and on a translate of the face that
// needs rounding errors of the coordinates and distances (below 1e-15 of
// their size) near the face's width: ruled out by a margin of 1e6.
KESTROM_HD inline bool quad4_far_root_of(const Quad4Start& q, const double* root) {
  if (!q.affine) return false;
  if (quad4_root_inside(root)) return false;
  const double size = q.extent + std::fabs(root[2]);
  return std::fabs(root[0]) < 1e6 && std::fabs(root[1]) < 1e6 && 1e-9 * size < q.width;
}

// The same from the residual r at the centre.
KESTROM_HD inline bool quad4_far_root(const Quad4Start& q, const double* r) {
  if (!q.affine) return false;
  double root[3];
  const double start[3] = {0.0, 0.0, 0.0};
  quad4_root_step(q.inverse, r, start, 0.0, root);
  return quad4_far_root_of(q, root);
}

// rebar_quad4_closed_form for a caller that reads only the natural
// coordinates and the shape values: the same values, without the distances;
// on an affine face `root` keeps the root (for quad4_far_root_of) either way.
KESTROM_HD inline bool rebar_quad4_closed_form_shape(const Quad4Start& q, const double* p,
                                                     double* xi, double* shape, double* r,
                                                     double* root) {
  for (int i = 0; i < 3; ++i) r[i] = q.centre[i] - p[i];
  xi[0] = xi[1] = xi[2] = 0.0;
  if (!q.affine) return false;
  quad4_root_step(q.inverse, r, xi, 0.0, root);
  if (!quad4_root_inside(root)) return false;
  if (!q.exact && !quad4_translates(q.width, q.extent, root)) return false;
  xi[0] = root[0];
  xi[1] = root[1];
  double N[4];
  quad4_shape(N, xi);
  for (int j = 0; j < 16; ++j) shape[j] = j < 4 ? N[j] : 0.0;
  return true;
}

// rebar_quad4_from_centre for a caller that reads only the natural
// coordinates and the shape values (quad4_search_body's `shape_only`): the
// closed form as there, failures bit for bit, answers to round-off; the
// distance is left unsettled.
KESTROM_HD inline void rebar_quad4_from_centre_shape(const Quad4Start& q, const double* p,
                                                     double* xi, double& d, double* shape) {
  double r[3], delta_out = 0.0;
  if (rebar_quad4_closed_form(q, p, xi, d, shape, delta_out, r)) return;
  Quad4 f = q.f;
  quad4_search_body(f, r, p, xi, d, shape, delta_out, q.first_n, q.first_inverse,
                    q.first_lengths, true);
}

// rebar_quad4 from the face centre on a prepared face: the same answer, bit
// for bit.
KESTROM_HD inline int32_t rebar_quad4_from_centre(const Quad4Start& q, const double* p, double* xi,
                                                  double& d, double* shape, double& delta_out) {
  double r[3];
  if (rebar_quad4_closed_form(q, p, xi, d, shape, delta_out, r)) return 50;
  Quad4 f = q.f;
  return quad4_search_body(f, r, p, xi, d, shape, delta_out, q.first_n, q.first_inverse,
                           q.first_lengths);
}

KESTROM_HD inline int32_t rebar_tri(const double* coord, const double* p, const double* normals,
                                    const int32_t* nodes, int32_t type, double* xi, double& d,
                                    double* shape, double& delta_out) {
  Face f;
  load(f, coord, nodes, type, normals);
  const Flat t = flat_triangle(f);
  for (int j = 0; j < 16; ++j) shape[j] = 0.0;
  if (flat_start(f, t, p, xi, d)) {
    face_shape::tri_values_only(shape, xi, type);
    const double e = max3(0.0, t.largest * (max3(xi[0], xi[1], xi[2]) - 1.0),
                          -t.largest * min3(xi[0], xi[1], xi[2]));
    delta_out = std::sqrt(e * e + d * d);
    return 0;
  }
  displace_nodal(f, d, f.nv);
  evaluate(f, xi, true);
  double r[3];
  double r2 = residual(f, p, r);
  const double tau = 1.0e-7 * t.area;
  delta_out = reach(f, p);
  int k = 0;
  bool failed = false;
  for (;;) {
    if (r2 <= tau && k >= 1) break;
    ++k;
    double t1[3], t2[3], m[3], n[3];
    tangents(f, f.s, t1, t2);
    cross3(t1, t2, n);
    unit3(n);
    interpolated_normal(f, m);
    double delta[3];
    newton(t1, t2, m, r, delta);
    limit_step(delta, 0.5);
    update(xi, d, delta, true);
    if (tri_out_of_bounds(xi, d, t.largest)) {
      failed = true;
      break;
    }
    displace_nodal(f, d, f.nv);
    if (!oriented(f, n)) {
      failed = true;
      break;
    }
    evaluate(f, xi, true);
    r2 = residual(f, p, r);
    delta_out = reach(f, p);
    if (k == 100) {
      failed = true;
      break;
    }
  }
  if (failed) {
    d = kFail;
    delta_out = kFail;
  }
  for (int j = 0; j < 16; ++j) shape[j] = j < f.count ? f.N[j] : 0.0;
  return k;
}

KESTROM_HD inline int32_t point_quad(const double* coord, const double* p, const int32_t* nodes,
                                     int32_t ftype, double* xi, double& d, double& a,
                                     int32_t mode) {
  xi[0] = xi[1] = xi[2] = 0.0;
  d = 0.0;
  a = kFail;
  Face f;
  load(f, coord, nodes, ftype);
  evaluate(f, xi, true);
  double n[3];
  normal_of(f, f.x, n);
  double hs = 0.0, ht = 0.0;
  quad_lengths(f, hs, ht);
  double r[3];
  double r2 = residual(f, p, r);
  const double tau = 1.0e-7 * hs * ht;
  const double reach_limit = std::sqrt(hs * ht);
  int k = 0, limited = 0;
  for (;;) {
    if (r2 <= tau && k >= 1) {
      a = quad_outside(xi, d, hs, ht, mode);
      return k;
    }
    ++k;
    double t1[3], t2[3];
    tangents(f, f.s, t1, t2);
    cross3(t1, t2, n);
    unit3(n);
    double delta[3];
    newton(t1, t2, n, r, delta);
    double sl = 0.0;
    if (!limit_counted_step(delta, k <= 49 ? 0.5 : 0.1, limited, 9, sl)) break;
    update(xi, d, delta, false);
    if (max2(xi[0], xi[1]) > 1.5 || min2(xi[0], xi[1]) < -1.5) break;
    if (std::fabs(d) > reach_limit) break;
    displace_along(f, d, n);
    if (!oriented(f, n)) break;
    evaluate(f, xi, sl > 0.05);
    r2 = residual(f, p, r);
    if (k == 101) break;
  }
  d = kFail;
  return k;
}

KESTROM_HD inline int32_t point_tri(const double* coord, const double* p, const int32_t* nodes,
                                    int32_t ftype, double* xi, double& d, double& a, int32_t mode) {
  d = 0.0;
  xi[0] = xi[1] = xi[2] = 1.0 / 3.0;
  Face f;
  load(f, coord, nodes, ftype);
  const Flat t = flat_triangle(f);
  const bool far_off = flat_start(f, t, p, xi, d);
  a = kFail;
  if (far_off) return 0;
  double n[3] = {t.nc[0], t.nc[1], t.nc[2]};
  displace_along(f, d, n);
  evaluate(f, xi, true);
  double r[3];
  double r2 = residual(f, p, r);
  const double tau = 1.0e-7 * t.area;
  int k = 0;
  for (;;) {
    if (r2 <= tau && k >= 1) {
      a = tri_outside(xi, d, t.h, mode);
      return k;
    }
    ++k;
    double t1[3], t2[3], m[3] = {n[0], n[1], n[2]};
    tangents(f, f.s, t1, t2);
    cross3(t1, t2, n);
    unit3(n);
    double delta[3];
    newton(t1, t2, m, r, delta);
    limit_step(delta, 0.5);
    if (!damp_by_count(k, delta)) break;
    update(xi, d, delta, true);
    if (tri_out_of_bounds(xi, d, t.largest)) break;
    displace_along(f, d, n);
    if (!oriented(f, n)) break;
    evaluate(f, xi, true);
    r2 = residual(f, p, r);
  }
  d = kFail;
  return k;
}

KESTROM_HD inline int32_t merge(const double* coord, const double* x, const double* normals,
                                const int32_t* nodes, int32_t ftype, double* xi, double& dist,
                                double* n, double* shape, int32_t& inside, int32_t slave,
                                double& gap, double tol, double& work, const double* face_normal,
                                double face_area) {
  if (ftype == 1 || ftype == 3 || ftype == 5) {
    double h[3];
    const int32_t k = merge_tri(coord, x, normals, nodes, ftype, xi, dist, n, shape, h);
    const double q = max3(0.0, max3(xi[0], xi[1], xi[2]) - 1.0, -min3(xi[0], xi[1], xi[2]));
    if (q < 0.005 && std::fabs(dist) < tol) inside = 1;
    gap = 0.0;
    for (int i = 0; i < 3; ++i) gap = max3(gap, -xi[i] * h[i], (xi[i] - 1.0) * h[i]);
    work = q;
    return k;
  }
  double hs = 0.0, ht = 0.0;
  const int32_t k = merge_quad(coord, x, normals, nodes, ftype, xi, dist, n, shape, slave,
                               face_normal, face_area, hs, ht);
  const double os = 0.5 * (std::fabs(xi[0]) - 1.0), ot = 0.5 * (std::fabs(xi[1]) - 1.0);
  double q = std::fabs(dist);
  if (std::fabs(xi[0]) > 1.0) q = max2(q, os * hs);
  if (std::fabs(xi[1]) > 1.0) q = max2(q, ot * ht);
  if (q < tol) inside = 1;
  gap = max2(hs * max2(os, 0.0), ht * max2(ot, 0.0));
  work = q;
  return k;
}

KESTROM_HD inline int32_t rebar(const double* coord, const double* x, const double* normals,
                                const int32_t* nodes, int32_t ftype, double* xi, double& dist,
                                double* shape, double& reach_out) {
  if (ftype == 1 || ftype == 3 || ftype == 5)
    return rebar_tri(coord, x, normals, nodes, ftype, xi, dist, shape, reach_out);
  if (ftype == 2) return rebar_quad4(coord, x, normals, nodes, xi, dist, shape, reach_out);
  return rebar_quad(coord, x, normals, nodes, ftype, xi, dist, shape, reach_out);
}

}  // namespace face_location
