// Location of a point on an element face: the foot of the point on the face
// surface by a Gauss-Newton search over the face coordinates, its signed
// distance along the face normal and how far the foot lies outside the face.
#include "face_projection.h"

#include <algorithm>
#include <cmath>

#include "database.h"
#include "element_classes.h"
#include "mesh_access.h"
#include "numerics.h"
#include "shape_functions.h"

namespace {

constexpr int kMaxIterations = 50;
constexpr double kStepTolerance = 1e-12;
constexpr double kNoConvergence = 1e10;

struct Surface {
  double x[3], ds[3], dt[3];  // point and tangents at the face coordinates
};

// Point and tangents of the face at (s, t); a triangle's s, t are its first
// two area coordinates.
Surface evaluate(std::span<const double> coord, const int32_t* nodes, int32_t ftype, double s,
                 double t) {
  double n[kMaxFaceNodes], dn[2 * kMaxFaceNodes];
  double pt[3] = {s, t, 0.0};
  int stride = 16;
  if (ftype % 2 == 1) {
    shapefun_tri_(n, dn, pt, ftype);
    stride = 10;
  } else {
    shapefun_quad_(n, dn, pt, ftype);
  }
  Surface f{};
  const int count = kFaceTypeNodes[ftype];
  for (int k = 0; k < count; ++k) {
    const double* c = coord.data() + 3 * (static_cast<int64_t>(nodes[k]) - 1);
    for (int i = 0; i < 3; ++i) {
      f.x[i] += n[k] * c[i];
      f.ds[i] += dn[k] * c[i];
      f.dt[i] += dn[stride + k] * c[i];
    }
  }
  return f;
}

// Gauss-Newton for the foot; false when the search does not settle.
bool find_foot(std::span<const double> coord, const double* x, const int32_t* nodes, int32_t ftype,
               double& s, double& t, Surface& f) {
  for (int it = 0; it < kMaxIterations; ++it) {
    f = evaluate(coord, nodes, ftype, s, t);
    const double r[3] = {x[0] - f.x[0], x[1] - f.x[1], x[2] - f.x[2]};
    const double a = dot_(f.ds, f.ds), b = dot_(f.ds, f.dt), c = dot_(f.dt, f.dt);
    const double det = a * c - b * b;
    if (!(det > 1e-30 * (a * c + 1e-300))) return false;
    const double rs = dot_(r, f.ds), rt = dot_(r, f.dt);
    const double du = (c * rs - b * rt) / det, dv = (a * rt - b * rs) / det;
    s += du;
    t += dv;
    if (std::fabs(du) + std::fabs(dv) < kStepTolerance) {
      f = evaluate(coord, nodes, ftype, s, t);
      return true;
    }
  }
  return false;
}

double signed_distance(const double* x, const Surface& f) {
  double normal[3], length = 0.0;
  cross_(f.ds, f.dt, normal);
  normalize_(normal, length);
  const double r[3] = {x[0] - f.x[0], x[1] - f.x[1], x[2] - f.x[2]};
  return dot_(r, normal);
}

void no_convergence(double& dist, double& outside) {
  dist = kNoConvergence;
  outside = kNoConvergence;
}

}  // namespace

void face_parloc_point_quad_(std::span<const double> coord, const double* x, const int32_t* nodes,
                             int32_t ftype, double* xi, double& dist, double& outside,
                             int32_t mode) {
  double s = 0.0, t = 0.0;
  Surface f{};
  xi[0] = xi[1] = xi[2] = 0.0;
  if (!find_foot(coord, x, nodes, ftype, s, t, f)) return no_convergence(dist, outside);
  xi[0] = s;
  xi[1] = t;
  dist = signed_distance(x, f);
  const double es = std::max(std::fabs(s) - 1.0, 0.0), et = std::max(std::fabs(t) - 1.0, 0.0);
  if (es == 0.0 && et == 0.0) {
    outside = 0.0;
  } else if (mode == 1) {
    // Excess in lengths: d(x)/ds is the length of one unit of s.
    const double ls = es * std::sqrt(dot_(f.ds, f.ds)), lt = et * std::sqrt(dot_(f.dt, f.dt));
    outside = std::sqrt(ls * ls + lt * lt + dist * dist);
  } else {
    outside = std::sqrt(es * es + et * et);
  }
}

void face_parloc_point_tri_(std::span<const double> coord, const double* x, const int32_t* nodes,
                            int32_t ftype, double* xi, double& dist, double& outside,
                            int32_t mode) {
  double s = 1.0 / 3.0, t = 1.0 / 3.0;
  Surface f{};
  xi[0] = xi[1] = xi[2] = 1.0 / 3.0;
  if (!find_foot(coord, x, nodes, ftype, s, t, f)) return no_convergence(dist, outside);
  const double l[3] = {s, t, 1.0 - s - t};
  for (int i = 0; i < 3; ++i) xi[i] = l[i];
  dist = signed_distance(x, f);
  double e[3];
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    e[i] = std::max(-l[i], 0.0);
    inside = inside && e[i] == 0.0;
  }
  if (inside) {
    outside = 0.0;
    return;
  }
  if (mode != 1) {
    outside = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    return;
  }
  // Area coordinate i falls by one over the height of corner i above the
  // opposite side: the excess times that height is a length.
  const double* c[3];
  for (int i = 0; i < 3; ++i) c[i] = coord.data() + 3 * (static_cast<int64_t>(nodes[i]) - 1);
  double u[3], v[3], area2[3];
  for (int i = 0; i < 3; ++i) u[i] = c[1][i] - c[0][i], v[i] = c[2][i] - c[0][i];
  cross_(u, v, area2);
  const double twice_area = std::sqrt(dot_(area2, area2));
  double sum = dist * dist;
  for (int i = 0; i < 3; ++i) {
    const double* p = c[(i + 1) % 3];
    const double* q = c[(i + 2) % 3];
    const double side[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const double length = std::sqrt(dot_(side, side));
    const double height = length > 0.0 ? twice_area / length : 0.0;
    sum += (e[i] * height) * (e[i] * height);
  }
  outside = std::sqrt(sum);
}

void face_parloc_point_(std::span<const double, 3> point, int32_t face, std::span<double, 3> xi,
                        double& dist, double& outside, int32_t mode) {
  int32_t nodes[kMaxFaceNodes];
  get_face_nodes_(face, std::span<int32_t, 16>(nodes, 16));
  const int32_t ftype = face_type_(face);
  const std::span<const double> coord = db_view(slot::ip_node_coord).span();
  if (ftype % 2 == 1)
    face_parloc_point_tri_(coord, point.data(), nodes, ftype, xi.data(), dist, outside, mode);
  else
    face_parloc_point_quad_(coord, point.data(), nodes, ftype, xi.data(), dist, outside, mode);
}
