// Per-item bodies of the contact's per-cycle geometry: face node coordinates,
// contact point coordinates, triangle normals, areas and heights, face
// curvature, the per-triangle allowances and the nodal displacement of the
// cycle. Host-and-device bodies without globals: every array and count comes
// in as an argument, so the CPU stages run them as OpenMP loops and the
// device contact module launches the same bodies.
//
// Arrays are passed as pointers to their first element (position 1 of the
// named array); indices f, t, n are 0-based here. Each body writes only the
// rows of its own item, so a loop over the items gives the same result for
// any thread count.
#pragma once

#include <cmath>
#include <cstdint>

#include "contact/contact_geometry.h"
#include "contact/contact_pair_body.h"
#include "device/qualifiers.h"
#include "element_classes.h"

inline constexpr int32_t kCsupFaceWords = 48;  // x, y, z of up to 16 face nodes
inline constexpr int32_t kCsupMaxFaceNodes = 16;

// Nodes of a face of type 1-6 (3-, 4-, 6-, 9-, 10- and 16-node faces); 0 for
// any other code.
KESTROM_HD inline int32_t csup_face_node_count_(int32_t type) {
  return csup_pair::face_node_count(type);
}

// Node list of face f: corner nodes first (a zero fourth corner marks a
// triangle), then its higher-order nodes from face_5 as face_4 delimits them.
// Returns the node count of the face's type.
KESTROM_HD inline int32_t csup_face_nodes_(int64_t f, const int32_t* face_1, const int32_t* face_4,
                                           const int32_t* face_5, int32_t* nodes) {
  const int32_t* record = face_1 + 6 * f;
  for (int k = 0; k < kCsupMaxFaceNodes; ++k) nodes[k] = 0;
  for (int k = 0; k < 4; ++k) nodes[k] = record[k];
  int next = record[3] != 0 ? 4 : 3;
  for (int32_t j = face_4[f]; j < face_4[f + 1] && next < kCsupMaxFaceNodes; ++j)
    nodes[next++] = face_5[j - 1];
  return csup_face_node_count_(record[4]);
}

namespace csup_cycle_detail {

// One-dimensional Lagrange values of order 1, 2 or 3 on [-1, 1].
template <int kOrder, class Real>
KESTROM_HD inline void lagrange_1d(Real s, Real* f) {
  if constexpr (kOrder == 1) {
    f[0] = Real(0.5) * (Real(1.0) - s);
    f[1] = Real(0.5) * (Real(1.0) + s);
  } else if constexpr (kOrder == 2) {
    f[0] = Real(0.5) * s * (s - Real(1.0));
    f[1] = Real(1.0) - s * s;
    f[2] = Real(0.5) * s * (s + Real(1.0));
  } else {
    // The divisions by 16 are the exact products with 1/16.
    const Real s2 = s * s, s3 = s2 * s;
    f[0] = -(Real(9.0) * s3 - Real(9.0) * s2 - s + Real(1.0)) * Real(0.0625);
    f[1] = Real(9.0) * (Real(3.0) * s3 - s2 - Real(3.0) * s + Real(1.0)) * Real(0.0625);
    f[2] = -Real(9.0) * (Real(3.0) * s3 + s2 - Real(3.0) * s - Real(1.0)) * Real(0.0625);
    f[3] = (Real(9.0) * s3 + Real(9.0) * s2 - s - Real(1.0)) * Real(0.0625);
  }
}

}  // namespace csup_cycle_detail

// Values of a face of type kType (see csup_face_shape_values_) in the real
// type Real: double on the CPU, float in the device kernels, and
// FaceShapeDual for the values with their first derivatives.
template <int32_t kType, class Real = double>
KESTROM_HD inline void face_shape_values(const Real* xi, Real* n) {
  using csup_cycle_detail::lagrange_1d;
  if constexpr (kType == 1 || kType == 3 || kType == 5) {
    const Real x = xi[0], y = xi[1], z = xi[2];
    if constexpr (kType == 1) {
      n[0] = x, n[1] = y, n[2] = z;
    } else if constexpr (kType == 3) {
      const Real n4 = Real(4.0) * x * y, n5 = Real(4.0) * y * z, n6 = Real(4.0) * z * x;
      n[3] = n4, n[4] = n5, n[5] = n6;
      n[0] = x - Real(0.5) * (n4 + n6);
      n[1] = y - Real(0.5) * (n4 + n5);
      n[2] = z - Real(0.5) * (n5 + n6);
    } else {
      // Corners, then two nodes per edge (the one nearer the edge's first
      // corner first), then the centroid.
      const Real l[3] = {x, y, z};
      for (int k = 0; k < 3; ++k)
        n[k] = Real(0.5) * l[k] * (Real(3.0) * l[k] - Real(1.0)) * (Real(3.0) * l[k] - Real(2.0));
      const int edge[6][2] = {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 0}, {0, 2}};
      for (int e = 0; e < 6; ++e) {
        const int a = edge[e][0], b = edge[e][1];
        n[3 + e] = Real(4.5) * l[a] * l[b] * (Real(3.0) * l[a] - Real(1.0));
      }
      n[9] = Real(27.0) * x * y * z;
    }
  } else {
    // Quadrilaterals: node k sits at 1-D positions (s, t) of the order's node set.
    constexpr int kOrder = kType == 2 ? 1 : (kType == 4 ? 2 : 3);
    Real fs[4], ft[4];
    lagrange_1d<kOrder>(xi[0], fs);
    lagrange_1d<kOrder>(xi[1], ft);
    if constexpr (kType == 2) {
      n[0] = fs[0] * ft[0], n[1] = fs[1] * ft[0], n[2] = fs[1] * ft[1], n[3] = fs[0] * ft[1];
    } else if constexpr (kType == 4) {
      const int8_t node[9][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0},
                                 {2, 1}, {1, 2}, {0, 1}, {1, 1}};
      for (int k = 0; k < 9; ++k) n[k] = fs[node[k][0]] * ft[node[k][1]];
    } else {
      const int8_t node[16][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {1, 0}, {2, 0}, {3, 1}, {3, 2},
                                  {2, 3}, {1, 3}, {0, 2}, {0, 1}, {1, 1}, {2, 1}, {2, 2}, {1, 2}};
      for (int k = 0; k < 16; ++k) n[k] = fs[node[k][0]] * ft[node[k][1]];
    }
  }
}

// A real with its derivatives along xi and eta (forward differentiation),
// so that face_shape_values gives the shape functions' first derivatives
// from the same definition.
template <class T>
struct FaceShapeDual {
  T v, dxi, deta;
  FaceShapeDual() = default;
  KESTROM_HD constexpr explicit FaceShapeDual(double c) : v(T(c)), dxi(T(0)), deta(T(0)) {}
  KESTROM_HD constexpr FaceShapeDual(T value, T dx, T de) : v(value), dxi(dx), deta(de) {}
};
template <class T>
KESTROM_HD inline FaceShapeDual<T> operator+(const FaceShapeDual<T>& a, const FaceShapeDual<T>& b) {
  return {a.v + b.v, a.dxi + b.dxi, a.deta + b.deta};
}
template <class T>
KESTROM_HD inline FaceShapeDual<T> operator-(const FaceShapeDual<T>& a, const FaceShapeDual<T>& b) {
  return {a.v - b.v, a.dxi - b.dxi, a.deta - b.deta};
}
template <class T>
KESTROM_HD inline FaceShapeDual<T> operator-(const FaceShapeDual<T>& a) {
  return {-a.v, -a.dxi, -a.deta};
}
template <class T>
KESTROM_HD inline FaceShapeDual<T> operator*(const FaceShapeDual<T>& a, const FaceShapeDual<T>& b) {
  return {a.v * b.v, a.dxi * b.v + a.v * b.dxi, a.deta * b.v + a.v * b.deta};
}

// Shape-function values of face type kType at the face point (xi, eta) in
// the real type T: triangles (1, 3, 5) take the third area coordinate as
// 1 - xi - eta.
template <int32_t kType, class T>
KESTROM_HD inline void face_shape_values_at(T xi, T eta, T* n) {
  const T point[3] = {xi, eta, T(1) - xi - eta};
  face_shape_values<kType, T>(point, n);
}

// Values and derivatives along xi and eta of face type kType at (xi, eta).
template <int32_t kType, class T>
KESTROM_HD inline void face_shape_derivatives_at(T xi, T eta, T* n, T* dn_dxi, T* dn_deta) {
  using D = FaceShapeDual<T>;
  const D point[3] = {D(xi, T(1), T(0)), D(eta, T(0), T(1)), D(T(1) - xi - eta, T(-1), T(-1))};
  constexpr int32_t kNodes = kFaceTypeNodes[kType];
  D values[kNodes];
  face_shape_values<kType, D>(point, values);
  for (int32_t a = 0; a < kNodes; ++a) {
    n[a] = values[a].v;
    dn_dxi[a] = values[a].dxi;
    dn_deta[a] = values[a].deta;
  }
}

// Shape-function values of a face of type 1-6 at the face point xi, in the
// node order of csup_face_nodes_: triangles (1, 3, 5) read the three area
// coordinates xi[0..2], quadrilaterals (2, 4, 6) (xi[0], xi[1]) in [-1, 1]^2.
// The same Lagrange functions as the face shape-function library; any other
// type writes nothing.
KESTROM_HD inline void csup_face_shape_values_(int32_t type, const double* xi, double* n) {
  switch (type) {
    case 1:
      return face_shape_values<1>(xi, n);
    case 2:
      return face_shape_values<2>(xi, n);
    case 3:
      return face_shape_values<3>(xi, n);
    case 4:
      return face_shape_values<4>(xi, n);
    case 5:
      return face_shape_values<5>(xi, n);
    case 6:
      return face_shape_values<6>(xi, n);
    default:
      return;
  }
}

// ---- Face node coordinates --------------------------------------------------------------

// Exterior face f: the current coordinates of its nodes into its 48 words of
// the current face buffer and, when write_previous is set, the previous node
// coordinates into the previous buffer. Interior faces are not touched.
KESTROM_HD inline void csup_face_coord_one_(int64_t f, const int32_t* face_1, const int32_t* face_4,
                                            const int32_t* face_5, const int32_t* face_ext,
                                            const double* node_coord, const double* node_old_coord,
                                            bool write_previous, double* xf, double* xf_prev) {
  if (face_ext[f] == 0) return;
  int32_t nodes[kCsupMaxFaceNodes];
  const int32_t count = csup_face_nodes_(f, face_1, face_4, face_5, nodes);
  double* current = xf + kCsupFaceWords * f;
  double* previous = xf_prev + kCsupFaceWords * f;
  for (int32_t a = 0; a < count; ++a) {
    const int64_t node = nodes[a];
    if (node < 1) continue;
    for (int d = 0; d < 3; ++d) current[3 * a + d] = node_coord[3 * (node - 1) + d];
    if (write_previous)
      for (int d = 0; d < 3; ++d) previous[3 * a + d] = node_old_coord[3 * (node - 1) + d];
  }
}

// ---- Contact point coordinates ----------------------------------------------------------

namespace csup_cycle_detail {

// A face node's coordinates: in a copy of the face buffer (three per node)
// or where they lie (one pointer per node). The sums read them the same way.
KESTROM_HD inline const double* face_node_at(const double* copy, int a) {
  return copy + 3 * a;
}
KESTROM_HD inline const double* face_node_at(const double* const* at, int a) {
  return at[a];
}

// Points first .. end - 1 (1-based) of one face of type kType: the sums
// over the face's nodes of the current (Nodes as face_node_at takes them)
// and, with kPrevious, of the previous face buffer. The current sums take
// the same terms in the same order either way.
template <int32_t kType, bool kPrevious, class Nodes>
KESTROM_HD inline void face_points(int64_t first, int64_t end, const double* __restrict__ xi,
                                   Nodes current, const double* __restrict__ previous,
                                   double* __restrict__ xc, double* __restrict__ xc_prev) {
  constexpr int kCount = kFaceTypeNodes[kType];
  for (int64_t k = first; k < end; ++k) {
    double n[kCount];
    face_shape_values<kType>(xi + 3 * (k - 1), n);
    double x[3] = {0.0, 0.0, 0.0}, x0[3] = {0.0, 0.0, 0.0};
    for (int a = 0; a < kCount; ++a) {
      const double* at = face_node_at(current, a);
      for (int d = 0; d < 3; ++d) {
        x[d] += n[a] * at[d];
        if constexpr (kPrevious) x0[d] += n[a] * previous[3 * a + d];
      }
    }
    for (int d = 0; d < 3; ++d) {
      xc[3 * (k - 1) + d] = x[d];
      if constexpr (kPrevious) xc_prev[3 * (k - 1) + d] = x0[d];
    }
  }
}

template <int32_t kType, class Nodes>
KESTROM_HD inline void face_points(bool previous, int64_t first, int64_t end, const double* xi,
                                   Nodes current, const double* prev_face, double* xc,
                                   double* xc_prev) {
  if (previous)
    face_points<kType, true>(first, end, xi, current, prev_face, xc, xc_prev);
  else
    face_points<kType, false>(first, end, xi, current, prev_face, xc, xc_prev);
}

// The points of a face of any type 1-6; another type writes nothing.
template <class Nodes>
KESTROM_HD inline void face_type_points(int32_t type, bool previous, int64_t first, int64_t end,
                                        const double* xi, Nodes current, const double* prev_face,
                                        double* xc, double* xc_prev) {
  switch (type) {
    case 1:
      return face_points<1>(previous, first, end, xi, current, prev_face, xc, xc_prev);
    case 2:
      return face_points<2>(previous, first, end, xi, current, prev_face, xc, xc_prev);
    case 3:
      return face_points<3>(previous, first, end, xi, current, prev_face, xc, xc_prev);
    case 4:
      return face_points<4>(previous, first, end, xi, current, prev_face, xc, xc_prev);
    case 5:
      return face_points<5>(previous, first, end, xi, current, prev_face, xc, xc_prev);
    case 6:
      return face_points<6>(previous, first, end, xi, current, prev_face, xc, xc_prev);
    default:
      return;
  }
}

}  // namespace csup_cycle_detail

// The points of triangle t (rows ptr_pene[t] .. ptr_pene[t + 1] - 1, 1-based)
// when its face is exterior: the face interpolation of the current and, with
// previous, of the previous face buffer at each point's local coordinates, so
// the points lie on the curved face.
KESTROM_HD inline void csup_contact_coord_one_(int64_t t, const int32_t* face,
                                               const int32_t* ptr_pene, const int32_t* face_1,
                                               const int32_t* face_ext, const double* xi,
                                               const double* xf, const double* xf_prev, double* xc,
                                               double* xc_prev, bool previous) {
  using namespace csup_cycle_detail;
  const int64_t f = face[t] - 1;
  if (face_ext[f] == 0) return;
  const double* current = xf + kCsupFaceWords * f;
  const double* prev_face = xf_prev + kCsupFaceWords * f;
  const int64_t first = ptr_pene[t], end = ptr_pene[t + 1];
  face_type_points(face_1[6 * f + 4], previous, first, end, xi, current, prev_face, xc, xc_prev);
}

// The current points of triangle t as csup_contact_coord_one_ forms them
// from the face buffer, taken from the node coordinates instead (the
// buffer's own entries where a face node is missing, which the buffer's
// update leaves alone), so that they need not wait for that update, which
// may run beside them.
KESTROM_HD inline void csup_contact_coord_nodes_one_(int64_t t, const int32_t* face,
                                                     const int32_t* ptr_pene, const int32_t* face_1,
                                                     const int32_t* face_4, const int32_t* face_5,
                                                     const int32_t* face_ext, const double* xi,
                                                     const double* node_coord, const double* xf,
                                                     double* xc) {
  const int64_t f = face[t] - 1;
  if (face_ext[f] == 0) return;
  int32_t nodes[kCsupMaxFaceNodes];
  const int32_t count = csup_face_nodes_(f, face_1, face_4, face_5, nodes);
  const double* buffer = xf + kCsupFaceWords * f;
  // Pointers, not a copy: a copy's word stores would stall the paired loads
  // of the sums that read them back at once.
  const double* from[kCsupMaxFaceNodes];
  for (int32_t a = 0; a < kCsupMaxFaceNodes; ++a) {
    const int64_t node = a < count ? nodes[a] : 0;
    from[a] = node >= 1 ? node_coord + 3 * (node - 1) : buffer + 3 * a;
  }
  const double* const* at = from;
  csup_cycle_detail::face_type_points(face_1[6 * f + 4], false, ptr_pene[t], ptr_pene[t + 1], xi,
                                      at, nullptr, xc, nullptr);
}

// ---- Triangle normal, area and heights ----------------------------------------------------

// Triangle t on an exterior face, from the current coordinates of its three
// corners: area, (normal, area) and the three height records, in single
// precision.
KESTROM_HD inline void csup_triangle_geometry_one_(int64_t t, const int32_t* face,
                                                   const int32_t* conn, const int32_t* face_ext,
                                                   const double* node_coord, float* area,
                                                   float* norm, float* h1, float* h2, float* h3) {
  if (face_ext[face[t] - 1] == 0) return;
  const int32_t* c = conn + 3 * t;
  const double* x1 = node_coord + 3 * (int64_t{c[0]} - 1);
  const double* x2 = node_coord + 3 * (int64_t{c[1]} - 1);
  const double* x3 = node_coord + 3 * (int64_t{c[2]} - 1);
  double n[3], a, r1[4], r2[4], r3[4];
  csup_triangle_normal_and_area_(x1, x2, x3, n, a);
  csup_triangle_height_(x1, x2, x3, n, a, r1, r2, r3);
  area[t] = static_cast<float>(a);
  for (int d = 0; d < 3; ++d) norm[4 * t + d] = static_cast<float>(n[d]);
  norm[4 * t + 3] = static_cast<float>(a);
  for (int d = 0; d < 4; ++d) {
    h1[4 * t + d] = static_cast<float>(r1[d]);
    h2[4 * t + d] = static_cast<float>(r2[d]);
    h3[4 * t + d] = static_cast<float>(r3[d]);
  }
}

// ---- Face curvature ------------------------------------------------------------------------

// Face f: the largest distances of its nodes above and below the plane
// through the face centre normal to the face normal (both >= 0). Interior
// faces and 3-node triangles get (0, 0).
KESTROM_HD inline void csup_face_crv_one_(int64_t f, const int32_t* face_1, const int32_t* face_4,
                                          const int32_t* face_5, const int32_t* face_ext,
                                          const double* face_center, const double* face_norm,
                                          const double* node_coord, float* fcrv) {
  fcrv[2 * f] = 0.0f;
  fcrv[2 * f + 1] = 0.0f;
  if (face_ext[f] == 0 || face_1[6 * f + 4] == 1) return;
  int32_t nodes[kCsupMaxFaceNodes];
  const int32_t count = csup_face_nodes_(f, face_1, face_4, face_5, nodes);
  const double* c = face_center + 3 * f;
  const double* m = face_norm + 3 * f;
  double above = 0.0, below = 0.0;
  for (int32_t a = 0; a < count; ++a) {
    if (nodes[a] < 1) continue;
    const double* x = node_coord + 3 * (int64_t{nodes[a]} - 1);
    const double d = (x[0] - c[0]) * m[0] + (x[1] - c[1]) * m[1] + (x[2] - c[2]) * m[2];
    if (d > above) above = d;
    if (-d > below) below = -d;
  }
  fcrv[2 * f] = static_cast<float>(above);
  fcrv[2 * f + 1] = static_cast<float>(below);
}

// ---- Allowances ------------------------------------------------------------------------------

// Flag word of a contact triangle: bit value 1 in contact, 2 outside its
// on-the-fly geometry.
KESTROM_HD inline bool csup_triangle_active_(int32_t flags) {
  return (flags & 1) != 0 && (flags & 2) == 0;
}

// Curvature factor of every face type.
inline constexpr float kCsupCurvatureFactor = 1.5f;

// Curvature allowance of active triangle t: the factor times the larger
// curvature value of its face.
KESTROM_HD inline void csup_triangle_curvature_one_(int64_t t, const int32_t* face,
                                                    const float* fcrv, float* crv) {
  const int64_t f = face[t] - 1;
  const float larger = fcrv[2 * f] > fcrv[2 * f + 1] ? fcrv[2 * f] : fcrv[2 * f + 1];
  crv[t] = kCsupCurvatureFactor * larger;
}

// Inputs of the allowance of one triangle that its caller gathers.
struct CsupAllowanceInput {
  bool start_time = false;  // current time equal to the start time
  double density = 0.0;     // of the triangle's part; read only at the start time when A > 0
  double dt = 0.0;          // current time step
};

// Active triangle t: the curvature pair and the penetration allowance of the
// polygons. The allowance is the largest node penetration of its corners; at
// the start time a triangle of positive area A takes instead
// max(min(M, sqrt A), u + crv + v dt + 0.01 sqrt A), with M its contact mass
// over A and the part density (a thickness), u its largest point
// penetration (not below 0) and v the largest corner speed.
KESTROM_HD inline void csup_triangle_allowance_one_(
    int64_t t, const int32_t* conn, const float* npene, const int32_t* ptr_pene, const float* pene,
    const float* area, const float* dens, const int32_t* face, const float* crv, const float* fcrv,
    const double* node_vabs, const CsupAllowanceInput& in, float* gpu_crv, float* gpu_pene) {
  const int64_t f = face[t] - 1;
  const double a = area[t];
  const double root = sqrt(a);
  gpu_crv[2 * t] = static_cast<float>(kCsupCurvatureFactor * fcrv[2 * f] + 1e-6 * root);
  gpu_crv[2 * t + 1] = static_cast<float>(kCsupCurvatureFactor * fcrv[2 * f + 1] + 1e-6 * root);
  const int32_t* c = conn + 3 * t;
  float allowance = npene[5 * (int64_t{c[0]} - 1)];
  for (int k = 1; k < 3; ++k) {
    const float p = npene[5 * (int64_t{c[k]} - 1)];
    if (p > allowance) allowance = p;
  }
  gpu_pene[t] = allowance;
  if (!in.start_time || !(a > 0.0)) return;
  float u = 0.0f;
  for (int64_t k = ptr_pene[t]; k < ptr_pene[t + 1]; ++k)
    if (pene[k - 1] > u) u = pene[k - 1];
  double vmax = node_vabs[c[0] - 1];
  for (int k = 1; k < 3; ++k)
    if (node_vabs[c[k] - 1] > vmax) vmax = node_vabs[c[k] - 1];
  const float thickness = static_cast<float>(dens[t] / (a * in.density));
  const double plate = thickness != thickness || root < thickness ? root : thickness;
  const float reach = static_cast<float>(u + crv[t]);
  const float travel = static_cast<float>(reach + vmax * in.dt);
  const double k_value = travel + 0.01 * root;
  gpu_pene[t] = static_cast<float>(plate > k_value ? plate : k_value);
}

// ---- Nodal displacement of the cycle ------------------------------------------------------

// Contact node n (1-based) that is not free and lies on the exterior: its
// displacement increment u (the current minus the previous coordinates; the
// velocity times dt at the start time) and |u| into its four values of
// ndisp, in single precision. Returns false, writing nothing, for any
// other node.
KESTROM_HD inline bool csup_node_displacement_one_(
    int64_t n, const double* node_coord, const double* node_old_coord, const double* node_velo,
    const int32_t* node_free, const int32_t* node_ext, bool start_time, double dt, float* ndisp,
    float* u, float& length) {
  if (node_free[n - 1] == 1 || node_ext[n - 1] == 0) return false;
  const int64_t at = 3 * (n - 1);
  for (int d = 0; d < 3; ++d)
    u[d] = static_cast<float>(start_time ? node_velo[at + d] * dt
                                         : node_coord[at + d] - node_old_coord[at + d]);
  length = sqrtf(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  float* row = ndisp + 4 * (n - 1);
  row[0] = u[0], row[1] = u[1], row[2] = u[2], row[3] = length;
  return true;
}
