// Bodies of the face parametric location of the particle contacts (declared
// in particle_contact.h): where a particle centre projects onto a curved
// contact face, its signed normal distance, and whether it touches the face.
// Fixed local storage only, so the bodies run on the host and the device.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/qualifiers.h"
#include "face_shape_kernels.h"

namespace pdomain {
namespace parloc {

inline constexpr double kFailed = 1e10;  // normal distance of a failed location

KESTROM_HD inline double dot(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// c must not be the same array as a or b, since its components are written while the inputs are
// still being read.
KESTROM_HD inline void cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
KESTROM_HD inline double norm(const double* a) {
  return std::sqrt(dot(a, a));
}
// a / |a| in place; a zero vector stays zero. Returns |a|.
KESTROM_HD inline double unit(double* a) {
  // The length from before the scaling is what callers use: triangle_frame and quad_frame halve it
  // to get the face area.
  const double l = norm(a);
  if (l > 0.0)
    for (int k = 0; k < 3; ++k) a[k] /= l;
  return l;
}
KESTROM_HD inline void sub(const double* a, const double* b, double* c) {
  for (int k = 0; k < 3; ++k) c[k] = a[k] - b[k];
}
KESTROM_HD inline const double* node_at(const double* coord, int32_t node) {
  // Node numbers are 1-based and each node has three consecutive values. The nodal normals are
  // laid out in the same way.
  return coord + 3 * static_cast<int64_t>(node - 1);
}

// Solves [c1 c2 c3] x = r (columns c1, c2, c3) by Cramer's rule; a singular
// matrix gives x = 0 (no step).
KESTROM_HD inline void solve3(const double* c1, const double* c2, const double* c3, const double* r,
                              double* x) {
  // The three products are taken in cyclic order so that they share the sign of the determinant,
  // which is then the first column times the first product.
  double k23[3], k31[3], k12[3];
  cross(c2, c3, k23);
  cross(c3, c1, k31);
  cross(c1, c2, k12);
  const double det = dot(c1, k23);
  // The test catches an exact zero or a non-finite value. A nearly singular matrix still gives a
  // step, possibly a very long one, which the callers cut back.
  if (det == 0.0 || !std::isfinite(det)) {
    x[0] = x[1] = x[2] = 0.0;
    return;
  }
  // Rows of the inverse are the cross products over the determinant.
  x[0] = dot(k23, r) / det;
  x[1] = dot(k31, r) / det;
  x[2] = dot(k12, r) / det;
}

// Shape functions n and derivatives dn (d/dxi1 at dn[k], d/dxi2 at dn[16 + k])
// of face type `type` at local coordinates xi (a triangle writes xi[2]).
KESTROM_HD inline void shape(int32_t type, double* xi, double* n, double* dn) {
  // All 16 entries are cleared, so those beyond the node count of a smaller face read as zero.
  for (int k = 0; k < 16; ++k) n[k] = 0.0, dn[k] = 0.0, dn[16 + k] = 0.0;
  if (type == 1 || type == 3 || type == 5) {
    double tdn[20];
    face_shape::tri(n, tdn, xi, type);
    const int count = type == 1 ? 3 : type == 3 ? 6 : 10;
    // The triangle routine puts its two derivative blocks ten apart. They are moved to the spacing
    // of 16 used for quadrilaterals, so tangents can read both kinds alike.
    for (int k = 0; k < count; ++k) dn[k] = tdn[k], dn[16 + k] = tdn[10 + k];
  } else {
    face_shape::quad(n, dn, xi, type);
  }
}
KESTROM_HD inline int32_t node_count(int32_t type) {
  constexpr int32_t kCount[7] = {0, 3, 4, 6, 9, 10, 16};
  return type >= 1 && type <= 6 ? kCount[type] : 0;
}

// Positions of the face nodes, offset by d along the nodal normals (nnorm
// null: along the fixed direction dir).
KESTROM_HD inline void offset_nodes(const double* coord, const double* nnorm, const double* dir,
                                    const int32_t* fnodes, int32_t count, double d,
                                    double (*y)[3]) {
  // With d = 0 this just copies the node positions. dir is read when nnorm is null, so one of the
  // two has to be given.
  for (int k = 0; k < count; ++k) {
    const double* x = node_at(coord, fnodes[k]);
    const double* v = nnorm != nullptr ? node_at(nnorm, fnodes[k]) : dir;
    for (int a = 0; a < 3; ++a) y[k][a] = x[a] + d * v[a];
  }
}
KESTROM_HD inline void interpolate(const double* n, const double (*y)[3], int32_t count,
                                   double* out) {
  out[0] = out[1] = out[2] = 0.0;
  for (int k = 0; k < count; ++k)
    for (int a = 0; a < 3; ++a) out[a] += n[k] * y[k][a];
}
KESTROM_HD inline void tangents(const double* dn, const double (*y)[3], int32_t count, double* t1,
                                double* t2) {
  // These are the derivatives of the surface position in xi1 and xi2. They are not unit vectors:
  // their length carries the scale from local coordinates to real lengths that the Newton steps
  // rely on.
  for (int a = 0; a < 3; ++a) t1[a] = t2[a] = 0.0;
  for (int k = 0; k < count; ++k)
    for (int a = 0; a < 3; ++a) t1[a] += dn[k] * y[k][a], t2[a] += dn[16 + k] * y[k][a];
}

// The closed-form frame of a triangle from its corners: normal n, area A,
// inward edge normals m (3 x 3) and heights h.
KESTROM_HD inline void triangle_frame(const double* coord, const int32_t* fnodes, double* n,
                                      double& area, double (*m)[3], double* h) {
  // Just the three corners enter, so for a curved face this is the flat triangle through them,
  // used as a first estimate.
  const double* x1 = node_at(coord, fnodes[0]);
  const double* x2 = node_at(coord, fnodes[1]);
  const double* x3 = node_at(coord, fnodes[2]);
  double e1[3], e2[3], e3[3];  // edges opposite corners 1, 2, 3
  sub(x3, x2, e1);
  sub(x1, x3, e2);
  sub(x2, x1, e3);
  cross(e1, e2, n);
  // The cross product of two edges is twice the area long, so normalising it yields the area as
  // well.
  area = 0.5 * unit(n);
  const double* e[3] = {e1, e2, e3};
  for (int k = 0; k < 3; ++k) {
    // The edges run round the triangle in the sense of n, so n cross edge points into the face,
    // from that edge towards the opposite corner.
    cross(n, e[k], m[k]);
    unit(m[k]);
    const double l = norm(e[k]);
    // Height is twice the area over the edge length. A right triangle with legs 3 and 4 has area
    // 6, and the height on its side of length 5 is 2.4.
    h[k] = l > 0.0 ? 2.0 * area / l : 0.0;
  }
}

// The frame of a quadrilateral from its corners: half the lengths of its two
// mid-lines L (their larger is `size`), the unit normal n of its diagonals and
// its area.
KESTROM_HD inline double quad_frame(const double* coord, const int32_t* fnodes, double* L,
                                    double& size, double* n) {
  const double* x1 = node_at(coord, fnodes[0]);
  const double* x2 = node_at(coord, fnodes[1]);
  const double* x3 = node_at(coord, fnodes[2]);
  const double* x4 = node_at(coord, fnodes[3]);
  double a[3], b[3];
  // a is twice the vector between the midpoints of sides 1-4 and 2-3, so L[0] below is the
  // distance between those midpoints. A 2 by 1 rectangle gives L = {2, 1}.
  for (int k = 0; k < 3; ++k) a[k] = x2[k] + x3[k] - x1[k] - x4[k];
  for (int k = 0; k < 3; ++k) b[k] = x4[k] + x3[k] - x1[k] - x2[k];
  L[0] = 0.5 * norm(a);
  L[1] = 0.5 * norm(b);
  size = L[0] > L[1] ? L[0] : L[1];
  // Half the cross product of the diagonals is the area. The diagonals also give one normal for a
  // warped face, whose four corners do not share a plane.
  sub(x3, x1, a);
  sub(x4, x2, b);
  cross(a, b, n);
  return 0.5 * unit(n);
}

KESTROM_HD inline double max3(double a, double b, double c) {
  return a > b ? (a > c ? a : c) : (b > c ? b : c);
}
KESTROM_HD inline double min3(double a, double b, double c) {
  return a < b ? (a < c ? a : c) : (b < c ? b : c);
}

// Linear estimate on a triangle: area coordinates and plane distance.
// Returns true when the point lies near enough to refine.
KESTROM_HD inline bool triangle_estimate(const double* coord, const double* p,
                                         const int32_t* fnodes, const double* n,
                                         const double (*m)[3], const double* h, double* xi,
                                         double& q) {
  const double* x1 = node_at(coord, fnodes[0]);
  const double* x2 = node_at(coord, fnodes[1]);
  double d1[3], d2[3];
  sub(p, x1, d1);
  sub(p, x2, d2);
  // m[0] points from edge 1 to corner 1, so the product is 0 at the corner and -h[0] on the edge.
  // Adding 1 after the division gives a coordinate of 1 at the corner and 0 on the edge.
  xi[0] = dot(m[0], d1) / h[0] + 1.0;
  xi[1] = dot(m[1], d2) / h[1] + 1.0;
  xi[2] = 1.0 - xi[0] - xi[1];
  // Signed distance from the corner plane, positive on the side that n points to.
  q = dot(n, d1);
  const double big = h[0] > h[1] ? h[0] : h[1];
  // The limits are wide on purpose: a curved face can bulge past its flat corner triangle, so a
  // point somewhat outside may still project onto it.
  return !(max3(xi[0], xi[1], xi[2]) > 1.5 || min3(xi[0], xi[1], xi[2]) < -0.5 ||
           std::fabs(q) > big);
}

// Step limits of the triangle refinement: at most 0.5 in the plane, then
// factors after steps 100, 200 and 300.
KESTROM_HD inline void triangle_step_limit(int k, double* delta) {
  // The length is measured in the plane, but the factor applies to all three parts so that the
  // step keeps its direction. A step (0.6, 0.8, 0.2) has length 1 and becomes (0.3, 0.4, 0.1).
  const double l = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1]);
  double f = l > 0.5 ? 0.5 / l : 1.0;
  // The factors multiply up: 0.5 from step 101, 0.1 from step 201 and 0.01 from step 301. Shorter
  // steps help an iteration that keeps overshooting to settle.
  if (k > 100) f *= 0.5;
  if (k > 200) f *= 0.2;
  if (k > 300) f *= 0.1;
  for (int a = 0; a < 3; ++a) delta[a] *= f;
}

}  // namespace parloc

// Finds xi and q such that the face, with its nodes moved by q along the nodal normals, passes
// through p. Newton steps start from the flat estimate, so the incoming xi and q do not matter. c
// is left untouched on the early exits, so the caller has to preset it.
KESTROM_HD inline void particle_domain_face_parloc_tri_(const double* coord, const double* p,
                                                        const double* nnorm, const int32_t* fnodes,
                                                        int32_t ftype, double* xi, double& q,
                                                        double* shp, double* n, double t_below,
                                                        double& c, int32_t sgn, double* h,
                                                        double& size) {
  using namespace parloc;
  double m[3][3], area = 0.0;
  triangle_frame(coord, fnodes, n, area, m, h);
  size = max3(h[0], h[1], h[2]);
  const double h_min = min3(h[0], h[1], h[2]);
  double dn[32];
  const bool near = triangle_estimate(coord, p, fnodes, n, m, h, xi, q);
  // The shape functions are evaluated before the test for nearness, so that shp belongs to the
  // returned xi on that exit too.
  shape(ftype, xi, shp, dn);
  if (!near) return;
  const int32_t count = node_count(ftype);
  // A nonzero sgn means that the nodal normals run against the orientation of this face, so
  // offsets along them change sign.
  const double s = sgn == 0 ? 1.0 : -1.0;
  double y[16][3], r[3], x[3];
  offset_nodes(coord, nnorm, nullptr, fnodes, count, s * q, y);
  interpolate(shp, y, count, x);
  sub(x, p, r);
  // The limit applies to the squared residual and scales with the face: the remaining distance may
  // be about 3e-4 of the square root of the area.
  const double tol = 1e-7 * area;
  for (int k = 1; k <= 1000; ++k) {
    double t1[3], t2[3], nk[3], delta[3];
    tangents(dn, y, count, t1, t2);
    cross(t1, t2, nk);
    unit(nk);
    // The unknowns are xi1, xi2 and q. The surface normal stands for the derivative in q, although
    // the nodes move along their own normals, so the steps are approximate and the residual is
    // formed anew each time.
    solve3(t1, t2, nk, r, delta);
    triangle_step_limit(k, delta);
    xi[0] -= delta[0];
    xi[1] -= delta[1];
    q -= delta[2];
    xi[2] = 1.0 - xi[0] - xi[1];
    for (int a = 0; a < 3; ++a) n[a] = nk[a];
    // o is the largest amount by which a coordinate lies outside 0 to 1, and zero inside the face.
    const double o = max3(0.0, max3(xi[0], xi[1], xi[2]) - 1.0, -min3(xi[0], xi[1], xi[2]));
    shape(ftype, xi, shp, dn);
    // Gives up once the point is clearly out of reach. With t_below = 0.1 and h_min = 2 that is an
    // overshoot above 0.05. No failure is marked: xi, q and shp are those of the current iterate,
    // and the caller's window tests judge them.
    if (t_below < o * h_min || std::fabs(q) > (t_below > size ? t_below : size)) return;
    offset_nodes(coord, nnorm, nullptr, fnodes, count, s * q, y);
    double a1[3], a2[3], on[3];
    // Same edges and order as in triangle_frame, but on the moved corners, which gives the normal
    // of the offset triangle.
    sub(y[2], y[1], a1);
    sub(y[0], y[2], a2);
    cross(a1, a2, on);
    unit(on);
    c = dot(nk, on);
    // Opposed normals mean that the offset has turned the triangle inside out. The nodal normals
    // have then crossed, and a distance measured along them means nothing.
    if (c < 0.0) {
      q = kFailed;
      return;
    }
    interpolate(shp, y, count, x);
    sub(x, p, r);
    if (dot(r, r) <= tol) {
      // q was measured along the nodal normals. Their interpolated direction at the foot point
      // gives c, the cosine to the surface normal, by which the caller converts q.
      double nu[3] = {0.0, 0.0, 0.0};
      for (int j = 0; j < count; ++j) {
        const double* v = node_at(nnorm, fnodes[j]);
        for (int a = 0; a < 3; ++a) nu[a] += s * shp[j] * v[a];
      }
      unit(nu);
      c = dot(n, nu);
      return;
    }
  }
}

// Here xi and q are start values as well as results, so the caller must set them first. Unlike the
// triangle body this one leaves the nodes in place and moves the foot point by q along the surface
// normal.
KESTROM_HD inline void particle_domain_face_parloc_quad_(const double* coord, const double* p,
                                                         const double* nnorm, const int32_t* fnodes,
                                                         int32_t ftype, double* xi, double& q,
                                                         double* shp, double* n, const double* pref,
                                                         int32_t edge, double* L, double& size) {
  using namespace parloc;
  double n0[3];
  const double area = quad_frame(coord, fnodes, L, size, n0);
  const int32_t count = node_count(ftype);
  double y[16][3];
  offset_nodes(coord, nnorm, n0, fnodes, count, 0.0, y);
  double dn[32], r[3], x[3];
  shape(ftype, xi, shp, dn);
  interpolate(shp, y, count, x);
  sub(x, p, r);
  const double tol = 1e-7 * area;
  bool converged = false;
  for (int k = 1; k <= 31 && !converged; ++k) {
    double t1[3], t2[3], nk[3], delta[3];
    tangents(dn, y, count, t1, t2);
    cross(t1, t2, nk);
    unit(nk);
    solve3(t1, t2, nk, r, delta);
    // A step longer than the limit is shortened to it, 0.4 in the first ten steps and 0.05 later,
    // with the change of q scaled along.
    const double lambda = k <= 10 ? 0.4 : 0.05;
    const double l = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1]);
    if (l > lambda)
      for (int j = 0; j < 3; ++j) delta[j] *= lambda / l;
    xi[0] -= delta[0];
    xi[1] -= delta[1];
    q -= delta[2];
    // A coordinate beyond 1.5 in size, or a distance above the square root of the area, counts as
    // diverged. The corner normal and matching shape functions are still returned.
    if ((xi[0] > xi[1] ? xi[0] : xi[1]) > 1.5 || (xi[0] < xi[1] ? xi[0] : xi[1]) < -1.5 ||
        std::fabs(q) > std::sqrt(area)) {
      q = kFailed;
      for (int j = 0; j < 3; ++j) n[j] = n0[j];
      shape(ftype, xi, shp, dn);
      return;
    }
    shape(ftype, xi, shp, dn);
    interpolate(shp, y, count, x);
    // The residual uses the same normal that is handed out in n, so on convergence x + q n meets p
    // within the tolerance.
    for (int j = 0; j < 3; ++j) r[j] = x[j] + q * nk[j] - p[j];
    for (int j = 0; j < 3; ++j) n[j] = nk[j];
    converged = dot(r, r) <= tol;
  }
  if (!converged) {
    for (int j = 0; j < 3; ++j) n[j] = n0[j];
    return;
  }
  // A foot point on the face is final. With edge equal to 1 a point outside is kept as it is too,
  // and the caller judges it with a wider window.
  if (edge == 1 || (std::fabs(xi[0]) <= 1.0 && std::fabs(xi[1]) <= 1.0)) return;
  double toward[3];
  sub(pref, p, toward);
  unit(toward);
  // Outside the face, the location moves to the border by limiting each coordinate to -1 to 1.
  for (int j = 0; j < 2; ++j) xi[j] = xi[j] < -1.0 ? -1.0 : (xi[j] > 1.0 ? 1.0 : xi[j]);
  shape(ftype, xi, shp, dn);
  double nu[3] = {0.0, 0.0, 0.0};
  for (int j = 0; j < count; ++j) {
    const double* v = node_at(nnorm, fnodes[j]);
    for (int c = 0; c < 3; ++c) nu[c] += shp[j] * v[c];
  }
  unit(nu);
  // The border point counts if the nodal normal there points towards pref as seen from p, with a
  // cosine above 0.1, which is an angle below about 84 degrees.
  if (dot(nu, toward) > 0.1) {
    interpolate(shp, y, count, x);
    double d[3];
    sub(p, x, d);
    const double dist = unit(d);
    for (int j = 0; j < 3; ++j) n[j] = d[j];
    // Both branches keep q n equal to the vector from the border point to p. The sign of q, and
    // with it the side of the face, stays as the projection found it.
    if (q > 0.0) {
      q = dist;
    } else {
      q = -dist;
      for (int j = 0; j < 3; ++j) n[j] = -n[j];
    }
  } else {
    q = kFailed;
  }
}

// Locates p on the face and sets touch to 1 when it lies within the face window and the distance
// limits. touch is not cleared here, so the caller has to do that beforehand.
KESTROM_HD inline void particle_domain_face_parloc_(const double* coord, const double* p,
                                                    const double* nnorm, const int32_t* fnodes,
                                                    int32_t ftype, double* xi, double& q, double* n,
                                                    double* shp, int32_t& touch, int32_t sgn,
                                                    double& d_out, double t_below, double t_above,
                                                    double& m_out, double& c, double& size,
                                                    const double* pref, int32_t edge) {
  using namespace parloc;
  c = 1.0;
  bool window = false;
  if (ftype == 1 || ftype == 3 || ftype == 5) {
    double h[3];
    particle_domain_face_parloc_tri_(coord, p, nnorm, fnodes, ftype, xi, q, shp, n, t_below, c, sgn,
                                     h, size);
    // Including 0 and 1 in the extremes makes m_out zero for a point inside. For xi = (1.02,
    // -0.01, -0.01) it is 0.02.
    const double lo = min3(0.0, min3(xi[0], xi[1], xi[2]), 0.0);
    const double hi = max3(1.0, max3(xi[0], xi[1], xi[2]), 1.0);
    m_out = -lo > hi - 1.0 ? -lo : hi - 1.0;
    d_out = 0.0;
    for (int k = 0; k < 3; ++k) {
      // A coordinate runs from 0 to 1 over the height of its corner, so the overshoot times h is a
      // real length.
      const double below = -xi[k] * h[k], above = (xi[k] - 1.0) * h[k];
      d_out = max3(d_out, below, above);
    }
    // The small tolerance keeps a point on an edge shared by two faces from being rejected by both
    // through rounding.
    window = m_out < 0.003;
  } else {
    double L[2];
    particle_domain_face_parloc_quad_(coord, p, nnorm, fnodes, ftype, xi, q, shp, n, pref, edge, L,
                                      size);
    c = 1.0;
    const double u = std::fabs(xi[0]), v = std::fabs(xi[1]);
    m_out = max3(1.0, u, v) - 1.0;
    // A local coordinate spans 2 across the face, so one unit is half of L. With L[0] = 2 and u =
    // 1.1 the point lies 0.1 outside.
    const double du = L[0] * (u > 1.0 ? u - 1.0 : 0.0) / 2.0;
    const double dv = L[1] * (v > 1.0 ? v - 1.0 : 0.0) / 2.0;
    d_out = du > dv ? du : dv;
    // A location moved to the border has m_out = 0 and passes. With edge equal to 1 there was no
    // such move, hence the wider limit.
    window = m_out < 0.005 || (edge == 1 && m_out < 0.01);
  }
  // The negated comparison also sends a distance that is not a number out here.
  if (!(q < kFailed)) return;  // failed location: never touches
  // The distance along the surface normal must lie strictly between -t_below and t_above. Zero is
  // tested by the second branch.
  const bool gap = q > 0.0 ? q * c < t_above : q * c > -t_below;
  if (window && gap) touch = 1;
}

// ---- The SPH-particle contact's twin ----------------------------------------------------

KESTROM_HD inline void particle_sph_face_parloc_tri_(const double* coord, const double* p,
                                                     const int32_t* fnodes, int32_t ftype,
                                                     double* xi, double& q, double* shp, double* n,
                                                     double t, double* h, double& size) {
  using namespace parloc;
  double m[3][3], area = 0.0;
  triangle_frame(coord, fnodes, n, area, m, h);
  size = max3(h[0], h[1], h[2]);
  const double h_min = min3(h[0], h[1], h[2]);
  double dn[32];
  const bool near = triangle_estimate(coord, p, fnodes, n, m, h, xi, q);
  shape(ftype, xi, shp, dn);
  if (!near) return;
  const int32_t count = node_count(ftype);
  double y[16][3], r[3], x[3];
  offset_nodes(coord, nullptr, n, fnodes, count, q, y);
  interpolate(shp, y, count, x);
  sub(x, p, r);
  const double tol = 1e-7 * area;
  for (int k = 1; k <= 1000; ++k) {
    double t1[3], t2[3], delta[3];
    tangents(dn, y, count, t1, t2);
    // The nodes move along n itself, so the third column is the exact derivative in q. On a flat
    // 3-node face the starting estimate is already the solution and the first check ends the loop.
    solve3(t1, t2, n, r, delta);
    triangle_step_limit(k, delta);
    xi[0] -= delta[0];
    xi[1] -= delta[1];
    q -= delta[2];
    xi[2] = 1.0 - xi[0] - xi[1];
    const double o = max3(0.0, max3(xi[0], xi[1], xi[2]) - 1.0, -min3(xi[0], xi[1], xi[2]));
    shape(ftype, xi, shp, dn);
    // One reach t limits both the sideways overshoot and the distance. Nothing is flagged on this
    // exit, so the caller has to see the miss from d_out and q.
    if (t < o * h_min || t < std::fabs(q)) return;
    offset_nodes(coord, nullptr, n, fnodes, count, q, y);
    interpolate(shp, y, count, x);
    sub(x, p, r);
    if (dot(r, r) <= tol) return;
  }
}

KESTROM_HD inline void particle_sph_face_parloc_quad_(const double* coord, const double* p,
                                                      const int32_t* fnodes, int32_t ftype,
                                                      double* xi, double& q, double* shp, double* n,
                                                      double* L, double& size) {
  using namespace parloc;
  const double area = quad_frame(coord, fnodes, L, size, n);
  const int32_t count = node_count(ftype);
  double y[16][3];
  offset_nodes(coord, nullptr, n, fnodes, count, 0.0, y);
  double dn[32], r[3], x[3];
  shape(ftype, xi, shp, dn);
  interpolate(shp, y, count, x);
  // The starting residual includes q, so the caller's xi and q both serve as the first guess.
  for (int j = 0; j < 3; ++j) r[j] = x[j] + q * n[j] - p[j];
  const double tol = 1e-7 * area;
  // The iterate with the smallest squared residual below 1 so far.
  double best_r2 = 1.0, best_xi[2] = {0, 0}, best_q = 0.0, best_n[3] = {0, 0, 0}, best_shp[16] = {};
  bool saved = false;
  for (int k = 1; k <= 51; ++k) {
    double t1[3], t2[3], delta[3];
    tangents(dn, y, count, t1, t2);
    // The solve must come before n is renewed, because r was formed with the old n. The new n goes
    // into the next residual and so into the next solve.
    solve3(t1, t2, n, r, delta);
    cross(t1, t2, n);
    unit(n);
    const double limit = k <= 20 ? 0.5 : 0.1;
    const double factor = k <= 10 ? 0.9 : (k <= 20 ? 0.5 : 0.2);
    const double l = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1]);
    // A step over the limit is cut to limit times factor: 0.45 up to step 10, 0.25 up to step 20
    // and 0.02 after that. Shorter steps are taken whole.
    if (l > limit)
      for (int j = 0; j < 3; ++j) delta[j] *= limit / l * factor;
    xi[0] -= delta[0];
    xi[1] -= delta[1];
    q -= delta[2];
    shape(ftype, xi, shp, dn);
    interpolate(shp, y, count, x);
    for (int j = 0; j < 3; ++j) r[j] = x[j] + q * n[j] - p[j];
    const double r2 = dot(r, r);
    if (r2 <= tol) return;
    if (r2 < best_r2) {
      best_r2 = r2;
      saved = true;
      best_xi[0] = xi[0], best_xi[1] = xi[1], best_q = q;
      for (int j = 0; j < 3; ++j) best_n[j] = n[j];
      for (int j = 0; j < 16; ++j) best_shp[j] = shp[j];
    }
  }
  if (!saved) {
    // No iterate came near the face: the face is not found.
    q = kFailed;
    return;
  }
  // xi, q, n and shp are restored together, because they describe one location just when they come
  // from the same iterate.
  xi[0] = best_xi[0], xi[1] = best_xi[1], q = best_q;
  for (int j = 0; j < 3; ++j) n[j] = best_n[j];
  for (int j = 0; j < 16; ++j) shp[j] = best_shp[j];
}

// Gives the location and the sideways distance d_out, zero on the face, and leaves the decision
// about contact to the caller. t is used for triangles alone. After a failed quadrilateral d_out
// still comes from the last iterate, so q has to be tested first.
KESTROM_HD inline void particle_sph_face_parloc_(const double* coord, const double* p,
                                                 const int32_t* fnodes, int32_t ftype, double* xi,
                                                 double& q, double* n, double& d_out, double t,
                                                 double& size, double* shp) {
  using namespace parloc;
  if (ftype == 1 || ftype == 3 || ftype == 5) {
    double h[3];
    particle_sph_face_parloc_tri_(coord, p, fnodes, ftype, xi, q, shp, n, t, h, size);
    d_out = 0.0;
    // With xi[0] = -0.1 and h[0] = 2 the point is 0.2 outside the first edge, and the largest such
    // distance is kept.
    for (int k = 0; k < 3; ++k) d_out = max3(d_out, -xi[k] * h[k], (xi[k] - 1.0) * h[k]);
  } else {
    double L[2];
    particle_sph_face_parloc_quad_(coord, p, fnodes, ftype, xi, q, shp, n, L, size);
    const double u = std::fabs(xi[0]), v = std::fabs(xi[1]);
    const double du = L[0] * (u > 1.0 ? u - 1.0 : 0.0) / 2.0;
    const double dv = L[1] * (v > 1.0 ? v - 1.0 : 0.0) / 2.0;
    d_out = du > dv ? du : dv;
  }
}

}  // namespace pdomain
