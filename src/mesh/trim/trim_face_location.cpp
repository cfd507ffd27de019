// Location of a point on a linear, quadratic or cubic element face along a
// direction (Newton search in the face parameters and the distance), and the
// slide of a cut point along the cut direction onto the model's surface.
#include <algorithm>
#include <array>
#include <cmath>

#include "face_shape_kernels.h"
#include "mesh/trim/trim_lines.h"
#include "mesh_access.h"
#include "numerics.h"
#include "shape_functions.h"

namespace {

using V3 = std::array<double, 3>;

constexpr int kFaceNodes[7] = {0, 3, 4, 6, 9, 10, 16};

V3 at(std::span<const double> a, int32_t node) {
  const size_t k = 3 * static_cast<size_t>(node - 1);
  return {a[k], a[k + 1], a[k + 2]};
}
V3 sub(const V3& a, const V3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double dot(const V3& a, const V3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The unit vector of a; the zero vector stays zero.
V3 unit(V3 a) {
  double length = 0.0;
  normalize_(a.data(), length);
  return a;
}
double norm(const V3& a) {
  return std::sqrt(dot(a, a));
}

// Sum of w_j a_j over the face nodes; stride 1 weights.
V3 weighted(const double* w, const V3* a, int count) {
  V3 s{0, 0, 0};
  for (int j = 0; j < count; ++j)
    for (int i = 0; i < 3; ++i) s[i] += w[j] * a[j][i];
  return s;
}

// Delta = [c1 c2 c3]^-1 r; a singular matrix gives Delta = 0.
V3 solve(const V3& c1, const V3& c2, const V3& c3, const V3& r) {
  const double m[9] = {c1[0], c1[1], c1[2], c2[0], c2[1], c2[2], c3[0], c3[1], c3[2]};
  double inv[9], det;
  inv_3x3_(m, inv, det);
  V3 delta;
  for (int i = 0; i < 3; ++i) delta[i] = inv[i] * r[0] + inv[i + 3] * r[1] + inv[i + 6] * r[2];
  return delta;
}

// Scales the step so that its parametric part is at most 0.5 long; returns
// that part's length before the scaling.
double limit_step(V3& delta) {
  const double h = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1]);
  if (h > 0.5)
    for (double& v : delta) v *= 0.5 / h;
  return h;
}

// The face's node positions X and direction vectors D, and the offset
// positions Y = X + t v.
struct FaceNodes {
  int count = 0;
  V3 x[16], d[16], y[16];
  FaceNodes(const TrimFace& f) : count(kFaceNodes[f.type]) {
    for (int j = 0; j < count; ++j) x[j] = at(f.x, f.nodes[j]), d[j] = at(f.d, f.nodes[j]);
  }
  void offset(double t, const double* fixed) {
    for (int j = 0; j < count; ++j)
      for (int i = 0; i < 3; ++i) y[j][i] = x[j][i] + t * (fixed ? fixed[i] : d[j][i]);
  }
};

}  // namespace

void trim_face_parloc_(const TrimFace& face, const double* p, const double* d0, double* pt,
                       double& t, double* n, int32_t fixed, double& r) {
  if (face.type == 1 || face.type == 3 || face.type == 5)
    trim_face_parloc_tri_(face, p, pt, t, n, r);
  else
    trim_face_parloc_quad_(face, p, d0, pt, t, n, fixed, r);
}

namespace {

// The states (xi, eta, t) after the steps taken with the same derivatives.
struct Orbit {
  double state[50][3];
  int step[50];
  void keep(const double* pt, double t, int k, int iteration) {
    state[k][0] = pt[0], state[k][1] = pt[1], state[k][2] = t;
    step[k] = iteration;
  }
  // When the state after step `iteration` equals an earlier kept one, the
  // position in the list of the state after step `final`; else -1.
  int repeat(const double* pt, double t, int count, int iteration, int final) const {
    for (int k = 0; k < count; ++k) {
      if (state[k][0] != pt[0] || state[k][1] != pt[1] || state[k][2] != t) continue;
      const int period = iteration - step[k];
      return k + (final - step[k]) % period;
    }
    return -1;
  }
};

// Weighted sums over the C nodes of a quadrilateral face, coordinates in
// rows: sx = sum w_j X_j, sd = sum w_j D_j (without a fixed direction),
// sw = sum w_j.
template <int C, bool kFixed>
struct QuadSums {
  V3 sx{0, 0, 0}, sd{0, 0, 0};
  double sw = 0.0;
  QuadSums(const double (&x)[3][16], const double (&d)[3][16], const double* w) {
    for (int j = 0; j < C; ++j) {
      sw += w[j];
      for (int i = 0; i < 3; ++i) {
        sx[i] += w[j] * x[i][j];
        if constexpr (!kFixed) sd[i] += w[j] * d[i][j];
      }
    }
  }
  // sum w_j (X_j + t v_j), v_j the fixed direction or D_j.
  V3 offset(double t, const double* fixed) const {
    V3 y;
    for (int i = 0; i < 3; ++i) y[i] = sx[i] + t * (kFixed ? sw * fixed[i] : sd[i]);
    return y;
  }
};

template <int C, bool kFixed>
void locate_quad(const TrimFace& face, const double* p, const double* d0, double* pt, double& t,
                 double* n, double& r) {
  using Sums = QuadSums<C, kFixed>;
  constexpr int32_t kType = C == 4 ? 2 : C == 9 ? 4 : 6;
  double x[3][16], d[3][16];
  for (int j = 0; j < C; ++j) {
    const V3 xj = at(face.x, face.nodes[j]), dj = at(face.d, face.nodes[j]);
    for (int i = 0; i < 3; ++i) x[i][j] = xj[i], d[i][j] = dj[i];
  }
  const auto corner = [&](int j) {
    return V3{x[0][j] + t * d[0][j], x[1][j] + t * d[1][j], x[2][j] + t * d[2][j]};
  };
  const V3 P = {p[0], p[1], p[2]};
  double dn[32];
  face_shape::quad(n, dn, pt, kType);
  Sums at_point(x, d, n);
  // The derivative sums change only where the derivatives are evaluated.
  Sums along_s(x, d, dn), along_t(x, d, dn + 16);
  V3 R = sub(at_point.offset(t, d0), P);
  Orbit orbit;
  int seen = 0;
  for (int iteration = 0; iteration < 50; ++iteration) {
    const V3 t1 = along_s.offset(t, d0), t2 = along_t.offset(t, d0);
    const V3 v = kFixed ? V3{d0[0], d0[1], d0[2]} : unit(at_point.sd);
    const V3 normal = kFixed ? V3{0, 0, 0} : unit(cross(t1, t2));
    V3 delta = solve(t1, t2, v, R);
    const double h = limit_step(delta);
    pt[0] -= delta[0];
    pt[1] -= delta[1];
    t -= delta[2];
    pt[2] = 0.0;
    if (std::max(pt[0], pt[1]) > 2.5 || std::min(pt[0], pt[1]) < -2.5) {
      r = t = kTrimLocateFailed;
      return;
    }
    if constexpr (!kFixed) {
      // The offset face turned over against the surface normal.
      const V3 c = unit(cross(sub(corner(2), corner(0)), sub(corner(3), corner(1))));
      if (dot(normal, c) < 0.0) {
        r = t = kTrimLocateFailed;
        return;
      }
    }
    // Near the answer the derivatives of the previous evaluation serve.
    if (h > 0.05) {
      face_shape::quad(n, dn, pt, kType);
      along_s = Sums(x, d, dn), along_t = Sums(x, d, dn + 16);
    } else {
      face_shape::quad_values_only(n, pt, kType);
    }
    at_point = Sums(x, d, n);
    R = sub(at_point.offset(t, d0), P);
    r = norm(sub(P, at_point.sx));
    // Once the derivatives are kept, each step is a function of (xi, eta,
    // t) alone: when a state comes round again the steps cycle, and the
    // state of the last step follows from the cycle without taking them.
    if (h > 0.05) {
      seen = 0;
    } else if (const int last = orbit.repeat(pt, t, seen, iteration, 49); last >= 0) {
      pt[0] = orbit.state[last][0], pt[1] = orbit.state[last][1], t = orbit.state[last][2];
      face_shape::quad_values_only(n, pt, kType);
      r = norm(sub(P, Sums(x, d, n).sx));
      return;
    }
    orbit.keep(pt, t, seen++, iteration);
  }
}

}  // namespace

// Unknowns (xi, eta, t); exactly 50 Newton steps without a convergence test.
void trim_face_parloc_quad_(const TrimFace& face, const double* p, const double* d0, double* pt,
                            double& t, double* n, int32_t fixed, double& r) {
  const bool along = fixed != 0;
  switch (face.type) {
    case 2:
      return along ? locate_quad<4, true>(face, p, d0, pt, t, n, r)
                   : locate_quad<4, false>(face, p, d0, pt, t, n, r);
    case 4:
      return along ? locate_quad<9, true>(face, p, d0, pt, t, n, r)
                   : locate_quad<9, false>(face, p, d0, pt, t, n, r);
    default:
      return along ? locate_quad<16, true>(face, p, d0, pt, t, n, r)
                   : locate_quad<16, false>(face, p, d0, pt, t, n, r);
  }
}

// Unknowns (L1, L2, t) along the interpolated node directions; up to 100
// Newton steps from the flat triangle's estimate.
void trim_face_parloc_tri_(const TrimFace& face, const double* p, double* pt, double& t, double* n,
                           double& r) {
  FaceNodes f(face);
  std::fill_n(n, 10, 0.0);
  const V3 P = {p[0], p[1], p[2]};
  const V3 e[3] = {sub(f.x[2], f.x[1]), sub(f.x[0], f.x[2]), sub(f.x[1], f.x[0])};
  const V3 c = cross(e[0], e[1]);
  const double area = 0.5 * norm(c);
  const V3 n0 = unit(c);
  V3 m[3];
  double height[3];
  for (int k = 0; k < 3; ++k) {
    m[k] = unit(cross(n0, e[k]));
    const double length = norm(e[k]);
    height[k] = length > 0.0 ? 2.0 * area / length : 0.0;
  }
  pt[0] = dot(m[0], sub(P, f.x[0])) / height[0] + 1.0;
  pt[1] = dot(m[1], sub(P, f.x[1])) / height[1] + 1.0;
  pt[2] = 1.0 - pt[0] - pt[1];
  t = dot(n0, sub(P, f.x[0]));
  const auto outside = [&](double reach) {
    const double hi = std::max({pt[0], pt[1], pt[2]}), lo = std::min({pt[0], pt[1], pt[2]});
    return !(hi <= 1.5 && lo >= -0.5 && std::fabs(t) <= reach);
  };
  if (outside(std::max(height[0], height[1]))) return;
  const double reach = std::min({height[0], height[1], height[2]});
  double dn[20];
  f.offset(t, nullptr);
  shapefun_tri_(n, dn, pt, face.type);
  V3 R = sub(weighted(n, f.y, f.count), P);
  for (int iteration = 1; iteration <= 100; ++iteration) {
    if (iteration > 1 && dot(R, R) <= 1.0e-7 * area) return;
    const V3 t1 = weighted(dn, f.y, f.count), t2 = weighted(dn + 10, f.y, f.count);
    const V3 v = unit(weighted(n, f.d, f.count));
    const V3 normal = unit(cross(t1, t2));
    V3 delta = solve(t1, t2, v, R);
    limit_step(delta);
    pt[0] -= delta[0];
    pt[1] -= delta[1];
    t -= delta[2];
    pt[2] = 1.0 - pt[0] - pt[1];
    if (outside(reach)) {
      t = kTrimLocateFailed;
      return;
    }
    f.offset(t, nullptr);
    if (dot(unit(cross(sub(f.y[2], f.y[1]), sub(f.y[0], f.y[2]))), normal) < 0.0) {
      r = t = kTrimLocateFailed;
      return;
    }
    shapefun_tri_(n, dn, pt, face.type);
    R = sub(weighted(n, f.y, f.count), P);
    r = norm(sub(P, weighted(n, f.x, f.count)));
  }
  r = t = kTrimLocateFailed;
}

void trim_correct_position_in_cut_direction_(double* x, std::span<const double> coords,
                                             std::span<const double> normals,
                                             std::span<const int32_t> faces,
                                             std::span<const double> face_normals, const double* d,
                                             int32_t node) {
  const V3 x0 = {x[0], x[1], x[2]}, dir = {d[0], d[1], d[2]};
  const V3 node_normal = at(normals, node);
  // A candidate counts when its move from x0 is not nearly perpendicular to
  // d (a move of length zero counts as perpendicular).
  const auto along_d = [&](const V3& c) { return std::fabs(dot(dir, unit(sub(c, x0)))) >= 0.3; };
  double best = 1.55;
  for (const int32_t face : faces) {
    const V3 fn = at(face_normals, face);
    if (dot(node_normal, fn) < 0.2 || std::fabs(dot(dir, fn)) < 0.4) continue;
    std::array<int32_t, 16> nodes{};
    get_face_nodes_(face, nodes);
    const TrimFace f{coords, normals, nodes.data(), face_type_(face)};
    if (f.type < 1 || f.type > 6) continue;
    double pt[3] = {0, 0, 0}, t = 0.0, n[16] = {}, r = 0.0;
    trim_face_parloc_(f, x0.data(), d, pt, t, n, 1, r);
    // A search that failed, or stopped before it had a face point (a
    // triangle far from x0 leaves no shape-function values), gives no
    // candidate.
    double weight = 0.0;
    for (int j = 0; j < kFaceNodes[f.type]; ++j) weight += n[j];
    if (t == kTrimLocateFailed || weight == 0.0) continue;
    V3 nodes_x[16];
    for (int j = 0; j < kFaceNodes[f.type]; ++j) nodes_x[j] = at(coords, nodes[j]);
    const V3 candidate = weighted(n, nodes_x, kFaceNodes[f.type]);
    const double reach = std::max(std::fabs(pt[0]), std::fabs(pt[1]));
    if (std::fabs(pt[0]) < 1.001 && std::fabs(pt[1]) < 1.001) {
      if (!along_d(candidate)) continue;
      std::copy(candidate.begin(), candidate.end(), x);
      return;
    }
    if (reach >= best) continue;
    best = reach;
    const V3 kept = along_d(candidate) ? candidate : x0;
    std::copy(kept.begin(), kept.end(), x);
  }
}
