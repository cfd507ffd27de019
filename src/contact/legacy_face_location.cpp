// Location of a point on a curved face along the face's node normals: a
// Newton search for the face coordinates and the distance d with p = sum N_i
// (x_i + d n_i), and the contact classification of the point from d, the
// penetration tolerance and how far the point lies beyond the face edges.
#include <algorithm>
#include <cmath>

#include "contact/legacy_contact.h"
#include "element_classes.h"
#include "numerics.h"
#include "shape_functions.h"

IccRecord icc_;

namespace {

constexpr int kMaxIterations = 100;
constexpr double kFailed = 1e10;

const double* node(const double* a, int k) {
  return a + 3 * k;
}

// Surface, shifted surface and their derivatives at one set of face
// coordinates: r = sum N_i (x_i + d n_i) - p, the Jacobian columns d r /
// d(xi, eta, d), the surface tangents and the interpolated node normal.
struct Evaluation {
  double r[3], j[3][3], ts[3], tt[3], normal[3];
};

Evaluation evaluate(const FaceParlocQuery& q, const double* xi, double d) {
  double n[kMaxFaceNodes], dn[2 * kMaxFaceNodes], pt[3] = {xi[0], xi[1], 0.0};
  int stride = 16;
  if (q.type % 2 == 1) {
    shapefun_tri_(n, dn, pt, q.type);
    stride = 10;
  } else {
    shapefun_quad_(n, dn, pt, q.type);
  }
  Evaluation e{};
  for (int c = 0; c < 3; ++c) e.r[c] = -q.point[c];
  for (int k = 0; k < kFaceTypeNodes[q.type]; ++k) {
    const double* x = node(q.x, k);
    const double* m = node(q.normals, k);
    for (int c = 0; c < 3; ++c) {
      const double shifted = x[c] + d * m[c];
      e.r[c] += n[k] * shifted;
      e.j[c][0] += dn[k] * shifted;
      e.j[c][1] += dn[stride + k] * shifted;
      e.j[c][2] += n[k] * m[c];
      e.ts[c] += dn[k] * x[c];
      e.tt[c] += dn[stride + k] * x[c];
      e.normal[c] += n[k] * m[c];
    }
  }
  return e;
}

// Solves j delta = -r by Cramer's rule; false when j is singular.
bool newton_step(const Evaluation& e, double* delta) {
  double cols[3][3];
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) cols[k][c] = e.j[c][k];
  double cross12[3];
  cross_(cols[1], cols[2], cross12);
  const double det = dot_(cols[0], cross12);
  if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return false;
  const double minus_r[3] = {-e.r[0], -e.r[1], -e.r[2]};
  double t[3];
  cross_(cols[1], cols[2], t);
  delta[0] = dot_(minus_r, t) / det;
  cross_(cols[2], cols[0], t);
  delta[1] = dot_(minus_r, t) / det;
  cross_(cols[0], cols[1], t);
  delta[2] = dot_(minus_r, t) / det;
  return true;
}

struct Limits {
  double xi_low, xi_high;  // range of the coordinates
  double d_max;            // largest |d|
  double tolerance;        // squared residual of convergence
  bool quad;
};

// Newton iteration from the estimate (xi, d); every iteration counts in icc_.
bool iterate(const FaceParlocQuery& q, const Limits& lim, double* xi, double& d, Evaluation& e) {
  ++icc_.calls;
  for (int it = 1; it <= kMaxIterations; ++it) {
    ++icc_.iterations;
    icc_.most = std::max(icc_.most, it);
    e = evaluate(q, xi, d);
    if (it > 1 && dot_(e.r, e.r) <= lim.tolerance) return true;
    double delta[3];
    if (!newton_step(e, delta)) return false;
    const double step = std::hypot(delta[0], delta[1]);
    if (step > 0.5) {
      if (lim.quad && it > 4) return false;
      for (double& v : delta) v *= 0.5 / step;
    }
    xi[0] += delta[0];
    xi[1] += delta[1];
    d += delta[2];
    const double third = lim.quad ? 0.0 : 1.0 - xi[0] - xi[1];
    for (const double c : {xi[0], xi[1], third})
      if (!(c >= lim.xi_low && c <= lim.xi_high)) return false;
    if (!(std::fabs(d) <= lim.d_max)) return false;
  }
  return false;
}

// Cosine between the interpolated node normal and the face normal at the
// point found; the face normal is returned too.
void finish(const Evaluation& e, FaceSurfacePoint& r) {
  double face[3], normal[3] = {e.normal[0], e.normal[1], e.normal[2]}, a = 0.0, b = 0.0;
  cross_(e.ts, e.tt, face);
  normalize_(face, a);
  normalize_(normal, b);
  for (int c = 0; c < 3; ++c) r.face_normal[c] = face[c];
  r.cosine = a > 0.0 && b > 0.0 ? dot_(face, normal) : 1.0;
  r.found = true;
}

// Flat corner triangle: twice its area vector, heights of the corners above
// their opposite sides.
double corner_triangle(const double* x, double* heights) {
  double u[3], v[3], area2[3];
  for (int c = 0; c < 3; ++c) u[c] = x[3 + c] - x[c], v[c] = x[6 + c] - x[c];
  cross_(u, v, area2);
  const double twice = std::sqrt(dot_(area2, area2));
  for (int i = 0; i < 3; ++i) {
    const double* p = node(x, (i + 1) % 3);
    const double* s = node(x, (i + 2) % 3);
    const double side[3] = {s[0] - p[0], s[1] - p[1], s[2] - p[2]};
    const double length = std::sqrt(dot_(side, side));
    heights[i] = length > 0.0 ? twice / length : 0.0;
  }
  return 0.5 * twice;
}

double mean_normal_sign(const FaceParlocQuery& q, const double* face_normal) {
  double sum[3] = {0, 0, 0};
  for (int k = 0; k < kFaceTypeNodes[q.type]; ++k)
    for (int c = 0; c < 3; ++c) sum[c] += node(q.normals, k)[c];
  return dot_(sum, face_normal) < 0.0 ? -1.0 : 1.0;
}

// The two face lengths of a quadrilateral along xi and eta (means of the
// opposite corner sides).
void quad_lengths(const double* x, double* length) {
  auto side = [&](int a, int b) {
    const double d[3] = {x[3 * b] - x[3 * a], x[3 * b + 1] - x[3 * a + 1],
                         x[3 * b + 2] - x[3 * a + 2]};
    return std::sqrt(dot_(d, d));
  };
  length[0] = 0.5 * (side(0, 1) + side(3, 2));
  length[1] = 0.5 * (side(0, 3) + side(1, 2));
}

// Penetration tolerance widened by the travel of the step, and the contact
// flag and force share from d.
void classify(const FaceParlocQuery& q, double cosine, double far_base, FaceParlocResult& r) {
  const double c = std::fabs(cosine) > 0.0 ? std::fabs(cosine) : 1.0;
  const double s = q.tolerance + 1.5 * q.speed * q.dt / c;
  const double near = std::max(q.depth, s);
  const double far = std::max(far_base, s);
  const double d = r.d;
  if ((d > 0.0 && d < s) || (d > -s && d <= 0.0)) {
    r.contact = 1;
    r.factor = 1.0;
  } else if (d > -near && d <= -s) {
    r.contact = 1;
    r.factor = (d + near) / near;
  } else if (d > -far && d <= -near) {
    r.contact = -1;
  }
}

void shell_offset(const FaceParlocQuery& q, FaceParlocResult& r) {
  if (q.shell_offset == 0.0 || !(r.d < 0.0)) return;
  r.offset = std::min(q.shell_offset, q.first_cycle ? std::fabs(r.d) : q.offset_limit);
  r.d += r.offset;
}

}  // namespace

void face_parloc_tri_(const FaceParlocQuery& q, FaceSurfacePoint& r) {
  r = FaceSurfacePoint{};
  double heights[3];
  const double area = corner_triangle(q.x, heights);
  // Estimate: the point projected onto the flat corner triangle.
  double u[3], v[3], w[3], face[3], length = 0.0;
  for (int c = 0; c < 3; ++c) {
    u[c] = q.x[3 + c] - q.x[c];
    v[c] = q.x[6 + c] - q.x[c];
    w[c] = q.point[c] - q.x[c];
  }
  cross_(u, v, face);
  normalize_(face, length);
  if (!(length > 0.0)) return;
  double t[3];
  cross_(w, v, t);
  const double l2 = dot_(t, face) / length;
  cross_(u, w, t);
  const double l3 = dot_(t, face) / length;
  r.xi[0] = 1.0 - l2 - l3;
  r.xi[1] = l2;
  r.d = dot_(w, face) * mean_normal_sign(q, face);
  const Limits lim{-0.5, 1.5, *std::max_element(heights, heights + 3), 1e-7 * area, false};
  Evaluation e;
  if (!iterate(q, lim, r.xi, r.d, e)) return;
  r.xi[2] = 1.0 - r.xi[0] - r.xi[1];
  finish(e, r);
}

void face_parloc_quad_(const FaceParlocQuery& q, FaceSurfacePoint& r) {
  r = FaceSurfacePoint{};
  // Estimate: coordinates of the point on the flat bilinear corner
  // quadrilateral (a few Gauss-Newton steps), d along its normal.
  double s = 0.0, t = 0.0, x[3] = {0, 0, 0}, ts[3], tt[3];
  for (int it = 0; it < 8; ++it) {
    const double f[4] = {0.25 * (1 - s) * (1 - t), 0.25 * (1 + s) * (1 - t),
                         0.25 * (1 + s) * (1 + t), 0.25 * (1 - s) * (1 + t)};
    const double fs[4] = {-0.25 * (1 - t), 0.25 * (1 - t), 0.25 * (1 + t), -0.25 * (1 + t)};
    const double ft[4] = {-0.25 * (1 - s), -0.25 * (1 + s), 0.25 * (1 + s), 0.25 * (1 - s)};
    for (int c = 0; c < 3; ++c) {
      x[c] = ts[c] = tt[c] = 0.0;
      for (int k = 0; k < 4; ++k)
        x[c] += f[k] * q.x[3 * k + c], ts[c] += fs[k] * q.x[3 * k + c],
            tt[c] += ft[k] * q.x[3 * k + c];
    }
    const double res[3] = {q.point[0] - x[0], q.point[1] - x[1], q.point[2] - x[2]};
    const double a = dot_(ts, ts), b = dot_(ts, tt), c = dot_(tt, tt), det = a * c - b * b;
    if (!(det > 0.0)) break;
    s = std::clamp(s + (c * dot_(res, ts) - b * dot_(res, tt)) / det, -1.5, 1.5);
    t = std::clamp(t + (a * dot_(res, tt) - b * dot_(res, ts)) / det, -1.5, 1.5);
  }
  double face[3], length = 0.0;
  cross_(ts, tt, face);
  normalize_(face, length);
  if (!(length > 0.0)) return;
  const double w[3] = {q.point[0] - x[0], q.point[1] - x[1], q.point[2] - x[2]};
  r.xi[0] = s;
  r.xi[1] = t;
  r.d = dot_(w, face) * mean_normal_sign(q, face);
  const double area = std::max(q.face_area, 0.0);
  const Limits lim{-1.5, 1.5, std::sqrt(area), 1e-7 * area, true};
  Evaluation e;
  if (!iterate(q, lim, r.xi, r.d, e)) return;
  r.xi[2] = 0.0;
  finish(e, r);
}

void face_parloc_(const FaceParlocQuery& q, FaceParlocResult& r) {
  r = FaceParlocResult{};
  FaceSurfacePoint p;
  const bool triangle = q.type % 2 == 1;
  if (triangle)
    face_parloc_tri_(q, p);
  else
    face_parloc_quad_(q, p);
  if (!p.found) {
    const double centre = triangle ? 1.0 / 3.0 : 0.0;
    r.xi[0] = r.xi[1] = r.xi[2] = centre;
    r.d = r.outside = r.measure = kFailed;
    return;
  }
  for (int c = 0; c < 3; ++c) r.xi[c] = p.xi[c];
  r.d = p.d;
  shell_offset(q, r);
  if (triangle) {
    const double* l = r.xi;
    double h[3];
    corner_triangle(q.x, h);
    r.measure =
        std::max(-std::min({l[0], l[1], l[2], 0.0}), std::max({l[0], l[1], l[2], 1.0}) - 1.0);
    r.outside = 0.0;
    for (int i = 0; i < 3; ++i)
      r.outside = std::max({r.outside, -l[i] * h[i], (l[i] - 1.0) * h[i]});
    if (r.measure < 0.003) classify(q, p.cosine, 0.5 * std::min({h[0], h[1], h[2]}), r);
    return;
  }
  double length[2];
  quad_lengths(q.x, length);
  const double ax = std::fabs(r.xi[0]), ay = std::fabs(r.xi[1]);
  r.measure = std::max({ax, ay, 1.0}) - 1.0;
  r.outside = std::max(0.5 * std::max(0.0, ax - 1.0) * length[0],
                       0.5 * std::max(0.0, ay - 1.0) * length[1]);
  double limit = 0.003;
  if (q.reference != nullptr && q.node_normal != nullptr &&
      dot_(p.face_normal, q.reference) < 0.9 && dot_(p.face_normal, q.node_normal) > -0.3)
    limit = 0.03;
  if (r.measure < limit) classify(q, p.cosine, 0.5 * std::min(length[0], length[1]), r);
}

void dxdxi_(const double* derivatives, const double* points, double* tangents) {
  std::fill(tangents, tangents + 6, 0.0);
  for (int j = 0; j < 2; ++j)
    for (int k = 0; k < 6; ++k)
      for (int c = 0; c < 3; ++c) tangents[c + 3 * j] += derivatives[k + 6 * j] * points[3 * k + c];
}
