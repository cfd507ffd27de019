// Small vector and tensor routines on caller-owned arrays: no allocation, no
// state, no exceptions. The routines of the per-cycle path are defined here,
// inline and host-and-device, so element and material bodies can call them on
// the CPU and inside device kernels alike; the rest live in
// src/model/numerics.cpp.
//
// Storage conventions:
// - vector: three doubles (x, y, z);
// - 3x3 matrix: nine doubles column by column, element (i, j) (zero-based) at
//   i + 3j; a 4x4 matrix likewise with 16 values at i + 4j;
// - symmetric tensor: six doubles xx, yy, zz, xy, yz, xz (tensor components,
//   not engineering shears, unless a routine says otherwise);
// - eigenvectors: three vectors one after the other, vector k at 3k .. 3k+2;
// - frame Q: a 3x3 matrix whose columns are the local axes in global
//   components; transform flag 1 means global to local.
//
// Singular systems: inv_4x4_, leastsquare_ and leastsquare2_ return
// kNumericsSingular (solution or inverse set to zeros) instead of dividing by a
// vanishing pivot; the caller turns that status into its numbered message.
#pragma once

#include <cmath>
#include <cstdint>

#ifndef KESTROM_HD
#ifdef __CUDACC__
#define KESTROM_HD __host__ __device__
#else
#define KESTROM_HD
#endif
#endif

// Small routines of the per-point path that the compiler is told to inline
// (it keeps their values in registers instead of passing arrays through
// memory).
#ifndef KESTROM_INLINE
#if defined(__CUDACC__)
#define KESTROM_INLINE
#elif defined(__GNUC__)
#define KESTROM_INLINE __attribute__((always_inline))
#else
#define KESTROM_INLINE
#endif
#endif

// A loop over the points of a batch that the host compiler is told to
// vectorise (OpenMP simd); a plain loop on the device.
#ifndef KESTROM_SIMD
#if defined(_OPENMP) && !defined(__CUDA_ARCH__)
#define KESTROM_SIMD _Pragma("omp simd")
#else
#define KESTROM_SIMD
#endif
#endif

// Loops of the per-point templates unrolled completely on the host, so that
// their values stay in registers when they run on vector lanes.
#ifndef KESTROM_UNROLL
#if defined(__GNUC__) && !defined(__clang__) && !defined(__CUDACC__)
#define KESTROM_UNROLL _Pragma("GCC unroll 16")
#else
#define KESTROM_UNROLL
#endif
#endif

// c ? a : b with both sides evaluated: the form the per-point routines use
// for a value chosen by a comparison, so that they run across points too
// (lanes.h gives the same for its lane type).
KESTROM_HD KESTROM_INLINE inline double lane_select(bool c, double a, double b) {
  return c ? a : b;
}

inline constexpr int32_t kNumericsRegular = 0;
inline constexpr int32_t kNumericsSingular = 1;

// Positions within a symmetric tensor.
inline constexpr int kXX = 0;
inline constexpr int kYY = 1;
inline constexpr int kZZ = 2;
inline constexpr int kXY = 3;
inline constexpr int kYZ = 4;
inline constexpr int kXZ = 5;

// A relative measure below which a system counts as singular: the pivot (or
// determinant) against the size of the terms it was formed from.
inline constexpr double kSingularTolerance = 1e-14;

// Smallest principal stretch kept by the polar decomposition.
inline constexpr double kMinStretch = 1e-20;

// ---------------------------------------------------------------------------
// Vectors
// ---------------------------------------------------------------------------

KESTROM_HD inline double dot_(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// c = a x b; c may alias a or b.
KESTROM_HD inline void cross_(const double* a, const double* b, double* c) {
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  c[0] = x;
  c[1] = y;
  c[2] = z;
}

// length = |v|; v is divided by it unless it is 0 (then v is left as it is).
// Returns the length as well.
KESTROM_HD inline double normalize_(double* v, double& length) {
  length = sqrt(dot_(v, v));
  if (length != 0.0) {
    const double inv = 1.0 / length;
    v[0] *= inv;
    v[1] *= inv;
    v[2] *= inv;
  }
  return length;
}

KESTROM_HD inline bool is_nan_(double x) {
  return x != x;
}

// The larger and the smaller of two values; with a NaN the second comes back.
KESTROM_HD inline double dmax_(double a, double b) {
  return a > b ? a : b;
}
KESTROM_HD inline double dmin_(double a, double b) {
  return a < b ? a : b;
}

// ---------------------------------------------------------------------------
// Determinants and inverses
// ---------------------------------------------------------------------------

KESTROM_HD inline double determinant_(const double* a) {
  return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[3] * (a[1] * a[8] - a[2] * a[7]) +
         a[6] * (a[1] * a[5] - a[2] * a[4]);
}

template <class T>
KESTROM_HD KESTROM_INLINE inline T det_symm_(const T* s) {
  return s[kXX] * (s[kYY] * s[kZZ] - s[kYZ] * s[kYZ]) -
         s[kXY] * (s[kXY] * s[kZZ] - s[kYZ] * s[kXZ]) +
         s[kXZ] * (s[kXY] * s[kYZ] - s[kYY] * s[kXZ]);
}

// inverse = adjugate / det with det by cofactors along the first row; when det
// is exactly 0 the inverse is all zeros. inverse may alias a.
template <class T>
KESTROM_HD KESTROM_INLINE inline void inv_3x3_(const T* a, T* inverse, T& det) {
  // Adjugate, column by column: adj(i, j) = cofactor(j, i).
  T adj[9];
  adj[0] = a[4] * a[8] - a[7] * a[5];
  adj[1] = a[7] * a[2] - a[1] * a[8];
  adj[2] = a[1] * a[5] - a[4] * a[2];
  adj[3] = a[6] * a[5] - a[3] * a[8];
  adj[4] = a[0] * a[8] - a[6] * a[2];
  adj[5] = a[3] * a[2] - a[0] * a[5];
  adj[6] = a[3] * a[7] - a[6] * a[4];
  adj[7] = a[6] * a[1] - a[0] * a[7];
  adj[8] = a[0] * a[4] - a[3] * a[1];
  det = a[0] * adj[0] + a[3] * adj[1] + a[6] * adj[2];
  const T scale = lane_select(det != T(0.0), T(1.0) / det, T(0.0));
  KESTROM_UNROLL
  for (int k = 0; k < 9; ++k) inverse[k] = adj[k] * scale;
}

// 4x4 inverse by the adjugate. Returns kNumericsSingular, with an all-zero
// inverse, when |det| is not above kSingularTolerance times the product of the
// column lengths (its largest possible value); det is returned either way.
// inverse may alias a.
KESTROM_HD inline int32_t inv_4x4_(const double* a, double* inverse, double& det) {
  // The formula below reads m[r][c] = a[4r + c], the transpose of the matrix;
  // the inverse of the transpose written the same way is the inverse.
  const double s0 = a[0] * a[5] - a[4] * a[1];
  const double s1 = a[0] * a[6] - a[4] * a[2];
  const double s2 = a[0] * a[7] - a[4] * a[3];
  const double s3 = a[1] * a[6] - a[5] * a[2];
  const double s4 = a[1] * a[7] - a[5] * a[3];
  const double s5 = a[2] * a[7] - a[6] * a[3];
  const double c5 = a[10] * a[15] - a[14] * a[11];
  const double c4 = a[9] * a[15] - a[13] * a[11];
  const double c3 = a[9] * a[14] - a[13] * a[10];
  const double c2 = a[8] * a[15] - a[12] * a[11];
  const double c1 = a[8] * a[14] - a[12] * a[10];
  const double c0 = a[8] * a[13] - a[12] * a[9];
  det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;

  double bound = 1.0;
  for (int j = 0; j < 4; ++j) {
    const double* col = a + 4 * j;
    bound *= sqrt(col[0] * col[0] + col[1] * col[1] + col[2] * col[2] + col[3] * col[3]);
  }
  if (!(fabs(det) > kSingularTolerance * bound)) {
    for (int k = 0; k < 16; ++k) inverse[k] = 0.0;
    return kNumericsSingular;
  }
  const double f = 1.0 / det;
  double b[16];
  b[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * f;
  b[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * f;
  b[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * f;
  b[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * f;
  b[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * f;
  b[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * f;
  b[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * f;
  b[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * f;
  b[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * f;
  b[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * f;
  b[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * f;
  b[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * f;
  b[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * f;
  b[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * f;
  b[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * f;
  b[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * f;
  for (int k = 0; k < 16; ++k) inverse[k] = b[k];
  return kNumericsRegular;
}

// ---------------------------------------------------------------------------
// Frame transformations
// ---------------------------------------------------------------------------

// flag 1: w = Q^T v (global to local); other flags: w = Q v. w may alias v.
KESTROM_HD inline void transform_vector_(const double* v, double* w, const double* q,
                                         int32_t flag) {
  double r[3];
  if (flag == 1) {
    for (int i = 0; i < 3; ++i) r[i] = q[3 * i] * v[0] + q[3 * i + 1] * v[1] + q[3 * i + 2] * v[2];
  } else {
    for (int i = 0; i < 3; ++i) r[i] = q[i] * v[0] + q[i + 3] * v[1] + q[i + 6] * v[2];
  }
  w[0] = r[0];
  w[1] = r[1];
  w[2] = r[2];
}

// As transform_vector_ applied to x - origin. w may alias x.
KESTROM_HD inline void transform_coordinate_(const double* x, double* w, const double* origin,
                                             const double* q, int32_t flag) {
  const double d[3] = {x[0] - origin[0], x[1] - origin[1], x[2] - origin[2]};
  transform_vector_(d, w, q, flag);
}

namespace numerics_detail {

// Components of A^T S A for flag 1 and of A S A^T otherwise (A = q), as a
// symmetric tensor; the third diagonal term from the trace when from_trace.
template <class T>
KESTROM_HD KESTROM_INLINE inline T dot3(const T* a, const T* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

template <class T>
KESTROM_HD KESTROM_INLINE inline void rotate_symm(const T* s, const T* q, int32_t flag,
                                                  bool from_trace, T* out) {
  // Axis vectors: columns of Q for flag 1, rows otherwise.
  T e[3][3];
  KESTROM_UNROLL
  for (int k = 0; k < 3; ++k) {
    KESTROM_UNROLL
    for (int i = 0; i < 3; ++i) e[k][i] = flag == 1 ? q[i + 3 * k] : q[k + 3 * i];
  }
  T se[3][3];  // S e_k
  KESTROM_UNROLL
  for (int k = 0; k < 3; ++k) {
    se[k][0] = s[kXX] * e[k][0] + s[kXY] * e[k][1] + s[kXZ] * e[k][2];
    se[k][1] = s[kXY] * e[k][0] + s[kYY] * e[k][1] + s[kYZ] * e[k][2];
    se[k][2] = s[kXZ] * e[k][0] + s[kYZ] * e[k][1] + s[kZZ] * e[k][2];
  }
  const T t11 = dot3(e[0], se[0]);
  const T t22 = dot3(e[1], se[1]);
  const T t33 = from_trace ? s[kXX] + s[kYY] + s[kZZ] - t11 - t22 : dot3(e[2], se[2]);
  const T t12 = dot3(e[0], se[1]);
  const T t23 = dot3(e[1], se[2]);
  const T t13 = dot3(e[0], se[2]);
  out[kXX] = t11;
  out[kYY] = t22;
  out[kZZ] = t33;
  out[kXY] = t12;
  out[kYZ] = t23;
  out[kXZ] = t13;
}

}  // namespace numerics_detail

// flag 1: the components of Q^T S Q (axes are the columns of Q); other flags:
// of Q S Q^T (axes are the rows of Q). s33 is trace(S) - s11 - s22.
template <class T>
KESTROM_HD KESTROM_INLINE inline void transform_tensor_(const T* s, const T* q, T& s11, T& s22,
                                                        T& s33, T& s12, T& s23, T& s13,
                                                        int32_t flag) {
  T t[6];
  numerics_detail::rotate_symm(s, q, flag, true, t);
  s11 = t[kXX];
  s22 = t[kYY];
  s33 = t[kZZ];
  s12 = t[kXY];
  s23 = t[kYZ];
  s13 = t[kXZ];
}

// As transform_tensor_ with the result as one symmetric tensor (third
// diagonal term from the trace). result may alias s.
KESTROM_HD inline void transform_tensor2_(const double* s, const double* q, double* result,
                                          int32_t flag) {
  numerics_detail::rotate_symm(s, q, flag, true, result);
}

// As transform_tensor2_ with all six components computed directly.
KESTROM_HD inline void transform_tensor3_(const double* s, const double* q, double* result,
                                          int32_t flag) {
  numerics_detail::rotate_symm(s, q, flag, false, result);
}

// ---------------------------------------------------------------------------
// Eigenvalues and eigenvectors of symmetric tensors
//
// The closed (trigonometric) form gives all three eigenvalues, but the two of
// a nearly equal pair only to about eps * |S|^2 / gap. So only the most
// distinct eigenvalue is taken from it: its eigenvector follows from the
// cross products of the rows of S - lambda I, and the other two eigenpairs
// from the exact 2x2 problem in the plane normal to it. All three are then
// accurate to a few eps * |S| whatever their spacing. The work is done on the
// deviator scaled to unit size, so neither the mean nor the scale of S costs
// digits.
// ---------------------------------------------------------------------------

namespace numerics_detail {

KESTROM_HD inline double max_abs6(const double* t) {
  double m = 0.0;
  for (int k = 0; k < 6; ++k) m = fabs(t[k]) > m ? fabs(t[k]) : m;
  return m;
}

// Unit vector perpendicular to unit vector u: (0, uz, -uy) unless |ux| is the
// largest component, else (-uy, ux, 0).
KESTROM_HD inline void unit_perpendicular(const double* u, double* p) {
  const double ax = fabs(u[0]), ay = fabs(u[1]), az = fabs(u[2]);
  if (ax >= ay && ax >= az) {
    p[0] = -u[1];
    p[1] = u[0];
    p[2] = 0.0;
  } else {
    p[0] = 0.0;
    p[1] = u[2];
    p[2] = -u[1];
  }
  double length;
  normalize_(p, length);
}

// S v for a symmetric tensor.
KESTROM_HD inline void symm_times(const double* s, const double* v, double* r) {
  r[0] = s[kXX] * v[0] + s[kXY] * v[1] + s[kXZ] * v[2];
  r[1] = s[kXY] * v[0] + s[kYY] * v[1] + s[kYZ] * v[2];
  r[2] = s[kXZ] * v[0] + s[kYZ] * v[1] + s[kZZ] * v[2];
}

KESTROM_HD inline double quad_form(const double* s, const double* a, const double* b) {
  double sb[3];
  symm_times(s, b, sb);
  return dot_(a, sb);
}

// Unit null vector of t - mu I (t of unit size, mu a simple eigenvalue of it):
// the longest cross product of two of its rows. Falls back to a vector normal
// to the longest row when the matrix has rank 1, and to the coordinate axis
// of the smallest diagonal term when it vanishes.
KESTROM_HD inline void null_vector(const double* t, double mu, double* v) {
  const double r[3][3] = {
      {t[kXX] - mu, t[kXY], t[kXZ]}, {t[kXY], t[kYY] - mu, t[kYZ]}, {t[kXZ], t[kYZ], t[kZZ] - mu}};
  double c[3][3];
  cross_(r[0], r[1], c[0]);
  cross_(r[1], r[2], c[1]);
  cross_(r[0], r[2], c[2]);
  // Selected by value rather than by index, which compiles without branches.
  const double n0 = dot_(c[0], c[0]), n1 = dot_(c[1], c[1]), n2 = dot_(c[2], c[2]);
  const bool first = n0 >= n1;
  const double n01 = first ? n0 : n1;
  const bool third = n2 > n01;
  const double best_norm = third ? n2 : n01;
  if (best_norm > 1e-60) {
    const double f = 1.0 / sqrt(best_norm);
    for (int i = 0; i < 3; ++i) v[i] = (third ? c[2][i] : (first ? c[0][i] : c[1][i])) * f;
    return;
  }
  int row = 0;
  double row_norm = dot_(r[0], r[0]);
  for (int k = 1; k < 3; ++k) {
    const double n = dot_(r[k], r[k]);
    if (n > row_norm) {
      row = k;
      row_norm = n;
    }
  }
  if (row_norm > 1e-60) {
    const double f = 1.0 / sqrt(row_norm);
    const double u[3] = {r[row][0] * f, r[row][1] * f, r[row][2] * f};
    unit_perpendicular(u, v);
    return;
  }
  int axis = 0;
  for (int k = 1; k < 3; ++k) {
    if (fabs(r[k][k]) < fabs(r[axis][axis])) axis = k;
  }
  v[0] = v[1] = v[2] = 0.0;
  v[axis] = 1.0;
}

// Given the unit eigenvector v of t (deviator of unit size), the eigenpairs of
// t in the plane normal to v: values a1 >= a2 with unit vectors x1, x2.
KESTROM_HD inline void plane_eigenpairs(const double* t, const double* v, double& a1, double* x1,
                                        double& a2, double* x2) {
  // Basis u, w = v x u of the plane, both of length L (not normalised: the
  // 2x2 problem is formed in L^2 units and one square root serves all).
  const double ax = fabs(v[0]), ay = fabs(v[1]), az = fabs(v[2]);
  const bool x_largest = ax >= ay && ax >= az;
  const double u[3] = {x_largest ? -v[1] : 0.0, x_largest ? v[0] : v[2], x_largest ? 0.0 : -v[1]};
  double w[3];
  cross_(v, u, w);
  const double l2 = dot_(u, u);
  const double a = quad_form(t, u, u);
  const double b = quad_form(t, u, w);
  const double e = quad_form(t, w, w);
  // Eigenvalues (mid +- rad) / L^2; the vector of the larger one from the row
  // of [[a, b], [b, e]] - (mid + rad) I that has no cancellation.
  const double h = 0.5 * (a - e);
  const double mid = 0.5 * (a + e);
  const double rad = sqrt(h * h + b * b);
  const double inv_l2 = 1.0 / l2;
  a1 = (mid + rad) * inv_l2;
  a2 = (mid - rad) * inv_l2;
  double cu = 1.0, cw = 0.0;
  if (rad != 0.0) {
    cu = h >= 0.0 ? h + rad : b;
    cw = h >= 0.0 ? b : rad - h;
  }
  const double f = 1.0 / sqrt(l2 * (cu * cu + cw * cw));
  for (int i = 0; i < 3; ++i) x1[i] = (cu * u[i] + cw * w[i]) * f;
  cross_(v, x1, x2);
}

KESTROM_HD inline void copy3(const double* a, double* b) {
  b[0] = a[0];
  b[1] = a[1];
  b[2] = a[2];
}

KESTROM_HD inline void set_axes(double* vectors) {
  for (int k = 0; k < 9; ++k) vectors[k] = 0.0;
  vectors[0] = vectors[4] = vectors[8] = 1.0;
}

// Splits S into mean + scale * t with t a deviator of unit size. Returns false
// when S is a multiple of the identity up to rounding of its mean.
KESTROM_HD inline bool unit_deviator(const double* s, double& mean, double& scale, double* t) {
  mean = (s[kXX] + s[kYY] + s[kZZ]) / 3.0;
  double d[6] = {s[kXX] - mean, s[kYY] - mean, s[kZZ] - mean, s[kXY], s[kYZ], s[kXZ]};
  scale = max_abs6(d);
  if (!(scale > 8.0 * 2.220446049250313e-16 * fabs(mean))) return false;
  const double f = 1.0 / scale;
  for (int k = 0; k < 6; ++k) t[k] = d[k] * f;
  return true;
}

}  // namespace numerics_detail

// Eigenvalues and eigenvectors in one pass: values in the order largest,
// smallest, middle; vector k belongs to value k, the triad is orthonormal and
// right-handed (vector 3 = vector 1 x vector 2). A multiple of the identity
// gives three equal values and the coordinate axes. vectors may be null.
KESTROM_HD inline void eigen_3x3_symm_(const double* s, double* values, double* vectors) {
  using namespace numerics_detail;
  double mean, scale, t[6];
  if (!unit_deviator(s, mean, scale, t)) {
    values[0] = values[1] = values[2] = mean;
    if (vectors) set_axes(vectors);
    return;
  }
  // Closed form on the unit deviator: mu = 2B cos(phi - 2k pi/3).
  const double j2 = 0.5 * (t[kXX] * t[kXX] + t[kYY] * t[kYY] + t[kZZ] * t[kZZ]) + t[kXY] * t[kXY] +
                    t[kYZ] * t[kYZ] + t[kXZ] * t[kXZ];
  const double j3 = det_symm_(t);
  const double r = j2 / 3.0;
  const double c = 0.5 * j3 / (r * sqrt(r));
  const double phi = c >= 1.0 ? 0.0 : (c <= -1.0 ? 1.0471975511965976 : acos(c) / 3.0);
  // The largest eigenvalue is the most distinct one when phi <= pi/6, else
  // the smallest.
  const bool largest_distinct = phi <= 0.5235987755982988;
  const double mu = 2.0 * sqrt(r) * cos(largest_distinct ? phi : phi + 2.0943951023931957);
  double v[3], x1[3], x2[3], a1, a2;
  null_vector(t, mu, v);
  plane_eigenpairs(t, v, a1, x1, a2, x2);
  const double mu_d = quad_form(t, v, v);
  // Order: largest, smallest, middle. The distinct value is the largest or
  // the smallest; when rounding leaves it marginally inside the pair the
  // three are reordered.
  double m[3] = {largest_distinct ? mu_d : a1, largest_distinct ? a2 : mu_d,
                 largest_distinct ? a1 : a2};
  const double* vec[3] = {largest_distinct ? v : x1, largest_distinct ? x2 : v,
                          largest_distinct ? x1 : x2};
  if (!(m[0] >= m[2] && m[2] >= m[1])) {
    const int pairs[3][2] = {{0, 1}, {0, 2}, {2, 1}};  // m0 largest, then m2 >= m1
    for (const auto& p : pairs) {
      if (m[p[1]] > m[p[0]]) {
        const double tm = m[p[0]];
        m[p[0]] = m[p[1]];
        m[p[1]] = tm;
        const double* tv = vec[p[0]];
        vec[p[0]] = vec[p[1]];
        vec[p[1]] = tv;
      }
    }
  }
  for (int k = 0; k < 3; ++k) values[k] = mean + scale * m[k];
  if (vectors) {
    copy3(vec[0], vectors);
    copy3(vec[1], vectors + 3);
    cross_(vectors, vectors + 3, vectors + 6);
  }
}

// Eigenvalues of a symmetric tensor in the order largest, smallest, middle.
KESTROM_HD inline void eigval_3x3_symm_(const double* s, double* values) {
  eigen_3x3_symm_(s, values, nullptr);
}

// Eigenvectors of a symmetric tensor for its eigenvalues as returned by
// eigval_3x3_symm_ (any order works: vector k belongs to values[k]). Three
// exactly equal values give the coordinate axes; otherwise the triad is
// orthonormal with vector 3 = vector 1 x vector 2.
KESTROM_HD inline void eigvec_3x3_symm_(const double* s, const double* values, double* vectors) {
  using namespace numerics_detail;
  if (values[0] == values[1] && values[1] == values[2]) {
    set_axes(vectors);
    return;
  }
  double mean, scale, t[6];
  if (!unit_deviator(s, mean, scale, t)) {
    set_axes(vectors);
    return;
  }
  // Slots of the largest, middle and smallest given value.
  int hi = 0, lo = 0;
  for (int k = 1; k < 3; ++k) {
    if (values[k] > values[hi]) hi = k;
    if (values[k] < values[lo]) lo = k;
  }
  if (hi == lo) lo = hi == 0 ? 1 : 0;
  const int mid = 3 - hi - lo;
  const bool largest_distinct = values[hi] - values[mid] >= values[mid] - values[lo];
  const int distinct = largest_distinct ? hi : lo;
  double v[3], x1[3], x2[3], a1, a2;
  null_vector(t, (values[distinct] - mean) / scale, v);
  plane_eigenpairs(t, v, a1, x1, a2, x2);
  double* slot[3] = {vectors, vectors + 3, vectors + 6};
  copy3(v, slot[distinct]);
  copy3(x1, slot[largest_distinct ? mid : hi]);
  copy3(x2, slot[largest_distinct ? lo : mid]);
  cross_(vectors, vectors + 3, vectors + 6);
}

// The same for a caller that holds the tensor in a record of six values.
KESTROM_HD inline void eigvec_3x3_symm_2_(const double* s, const double* values, double* vectors) {
  eigvec_3x3_symm_(s, values, vectors);
}

// ---------------------------------------------------------------------------
// Polar decomposition and strain increment
// ---------------------------------------------------------------------------

namespace numerics_detail {

// R = F U^-1.
template <class T>
KESTROM_HD KESTROM_INLINE inline void polar_rotation(const T* f, const T* u_inv, T* r) {
  const T w[9] = {u_inv[kXX], u_inv[kXY], u_inv[kXZ], u_inv[kXY], u_inv[kYY],
                  u_inv[kYZ], u_inv[kXZ], u_inv[kYZ], u_inv[kZZ]};
  KESTROM_UNROLL
  for (int j = 0; j < 3; ++j) {
    KESTROM_UNROLL
    for (int i = 0; i < 3; ++i) {
      r[i + 3 * j] = f[i] * w[3 * j] + f[i + 3] * w[3 * j + 1] + f[i + 6] * w[3 * j + 2];
    }
  }
}

// U - I and U^-1 - I as functions of E = C - I given by their interpolation
// polynomials on the eigenvalues of E (Newton form), whose divided
// differences have closed forms with s = sqrt(1 + mu) that need no division by
// eigenvalue gaps:
//   sqrt:  g[a] = a / (sa + 1), g[a,b] = 1 / (sa + sb),
//          g[a,b,c] = -1 / ((sa + sb)(sb + sc)(sa + sc));
//   1/sqrt: h[a] = -a / (sa (1 + sa)), h[a,b] = -1 / (sa sb (sa + sb)),
//          h[a,b,c] = (sa + sb + sc) / (sa sb sc (sa + sb)(sb + sc)(sa + sc)).
// Only the eigenvalues are needed, and errors in them enter multiplied by the
// squared eigenvalue gaps, so the closed form of the cubic suffices. Small
// terms are summed first, so small strains keep their digits. Returns false
// (and writes nothing) when a principal stretch is far from 1, where the
// eigenvector form is kept.
// The eigenvalues of E for stretch_by_interpolation in three steps, so that
// a batch of points can run the first and last across its points:
// stretch_invariants gives the mean, the amplitude 2 sqrt(J2 / 3) and the
// cosine of three times the angle (false when J2 is not positive: all three
// eigenvalues are the mean); stretch_angle_cosine the cosine of the angle;
// stretch_roots the eigenvalues, false when one is not within 0.5 of zero (or
// not a number).
template <class T>
KESTROM_HD KESTROM_INLINE inline auto stretch_invariants(const T* e, T& mean, T& amplitude, T& c) {
  mean = (e[kXX] + e[kYY] + e[kZZ]) / T(3.0);
  const T d[6] = {e[kXX] - mean, e[kYY] - mean, e[kZZ] - mean, e[kXY], e[kYZ], e[kXZ]};
  const T j2 =
      T(0.5) * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) + d[3] * d[3] + d[4] * d[4] + d[5] * d[5];
  const T r = j2 / T(3.0), root = sqrt(r);
  c = T(0.5) * det_symm_(d) / (r * root);
  amplitude = T(2.0) * root;
  return j2 > T(0.0);
}

// cos(acos(c) / 3), 1 for c >= 1 and 1/2 for c <= -1, without trigonometric
// calls: t = 1/2 + s solves 4 t^3 - 3 t = c where s sqrt(6 + 4 s) =
// sqrt(1 + c), whose left side rises steeply from s = 0 (so the nearly double
// root at c = -1 costs nothing). Two Newton steps from a start fitted to
// 2.4e-5 (s / r as a quartic in r = sqrt(1 + c)) give the value within
// 2 ulp, by the same operations for every point.
template <class T>
KESTROM_HD KESTROM_INLINE inline T stretch_angle_cosine(T c) {
  const T d = T(1.0) + c;
  const T r = sqrt(lane_select(d < T(0.0), T(0.0), d));
  T p = T(0.0009587188499082317) * r - T(0.005538250567233486);
  p = p * r + T(0.0177034355295366);
  p = p * r - T(0.05533516810600716);
  p = p * r + T(0.4082383686572291);
  T s = r * p;
  KESTROM_UNROLL
  for (int step = 0; step < 2; ++step) {
    const T w2 = T(6.0) + T(4.0) * s;
    const T w = sqrt(w2);
    s = s - (s * w2 - r * w) / (T(6.0) * (T(1.0) + s));
  }
  return lane_select(c >= T(1.0), T(1.0), lane_select(c <= T(-1.0), T(0.5), T(0.5) + s));
}

template <class T, class M>
KESTROM_HD KESTROM_INLINE inline M stretch_roots(M spread, T mean, T amplitude, T cphi, T* mu) {
  // Selections rather than branches, so the steps run across points.
  const T sine2 = T(1.0) - cphi * cphi;
  const T sphi = sqrt(lane_select(sine2 > T(0.0), sine2, T(0.0)));
  const T m0 = mean + amplitude * cphi;
  const T m1 = mean + amplitude * (T(-0.5) * cphi - T(0.8660254037844386) * sphi);
  const T m2 = mean + amplitude * (T(-0.5) * cphi + T(0.8660254037844386) * sphi);
  mu[0] = lane_select(spread, m0, mean);
  mu[1] = lane_select(spread, m1, mean);
  mu[2] = lane_select(spread, m2, mean);
  return M((fabs(mu[0]) <= T(0.5)) & (fabs(mu[1]) <= T(0.5)) & (fabs(mu[2]) <= T(0.5)));
}

KESTROM_HD KESTROM_INLINE inline bool stretch_eigenvalues(const double* e, double* mu) {
  double mean, amplitude, c;
  const bool spread = stretch_invariants(e, mean, amplitude, c);
  return stretch_roots(spread, mean, amplitude, spread ? stretch_angle_cosine(c) : 1.0, mu);
}

// U and U^-1 from E and its eigenvalues (see above).
// P = A B of two symmetric matrices that commute (six values each), so that
// P is symmetric too.
template <class T>
KESTROM_HD KESTROM_INLINE inline void commuting_product(const T* a, const T* b, T* p) {
  p[kXX] = a[kXX] * b[kXX] + a[kXY] * b[kXY] + a[kXZ] * b[kXZ];
  p[kYY] = a[kXY] * b[kXY] + a[kYY] * b[kYY] + a[kYZ] * b[kYZ];
  p[kZZ] = a[kXZ] * b[kXZ] + a[kYZ] * b[kYZ] + a[kZZ] * b[kZZ];
  p[kXY] = a[kXX] * b[kXY] + a[kXY] * b[kYY] + a[kXZ] * b[kYZ];
  p[kYZ] = a[kXY] * b[kXZ] + a[kYY] * b[kYZ] + a[kYZ] * b[kZZ];
  p[kXZ] = a[kXX] * b[kXZ] + a[kXY] * b[kYZ] + a[kXZ] * b[kZZ];
}

template <class T>
KESTROM_HD KESTROM_INLINE inline void stretch_from_eigenvalues(const T* e, const T* mu, T* u,
                                                               T* u_inv) {
  const T s1 = sqrt(T(1.0) + mu[0]), s2 = sqrt(T(1.0) + mu[1]), s3 = sqrt(T(1.0) + mu[2]);
  const T s12 = s1 + s2, s23 = s2 + s3, s13 = s1 + s3;
  // Two divisions: all second and third differences share one denominator.
  const T sums = s12 * s23 * s13, products = s1 * s2 * s3;
  const T inv = T(1.0) / (sums * products);
  const T g12 = s23 * s13 * products * inv, g123 = -products * inv;
  const T h12 = -s3 * s23 * s13 * inv, h123 = (s1 + s2 + s3) * inv;
  const T first = mu[0] / (s1 * (T(1.0) + s1));
  const T g1 = first * s1, h1 = -first;
  // M1 = E - mu1 I, M2 = E - mu2 I and P = M1 M2 (they commute).
  const T m1[6] = {e[kXX] - mu[0], e[kYY] - mu[0], e[kZZ] - mu[0], e[kXY], e[kYZ], e[kXZ]};
  const T m2[6] = {e[kXX] - mu[1], e[kYY] - mu[1], e[kZZ] - mu[1], e[kXY], e[kYZ], e[kXZ]};
  T p[6];
  commuting_product(m1, m2, p);
  KESTROM_UNROLL
  for (int k = 0; k < 6; ++k) {
    const T diagonal = k < 3 ? 1.0 : 0.0;
    u[k] = diagonal + (g12 * m1[k] + g123 * p[k] + (k < 3 ? g1 : T(0.0)));
    u_inv[k] = diagonal + (h12 * m1[k] + h123 * p[k] + (k < 3 ? h1 : T(0.0)));
  }
}

KESTROM_HD inline bool stretch_by_interpolation(const double* e, double* u, double* u_inv) {
  double mu[3];
  if (!stretch_eigenvalues(e, mu)) return false;
  stretch_from_eigenvalues(e, mu, u, u_inv);
  return true;
}

// E = F^T F - I (11, 22, 33, 12, 23, 13) without subtracting 1 from a sum.
template <class T>
KESTROM_HD KESTROM_INLINE inline void green_strain_twice(const T* f, T* e) {
  const T* c0 = f;
  const T* c1 = f + 3;
  const T* c2 = f + 6;
  e[kXX] = (c0[0] - 1.0) * (c0[0] + 1.0) + c0[1] * c0[1] + c0[2] * c0[2];
  e[kYY] = c1[0] * c1[0] + (c1[1] - 1.0) * (c1[1] + 1.0) + c1[2] * c1[2];
  e[kZZ] = c2[0] * c2[0] + c2[1] * c2[1] + (c2[2] - 1.0) * (c2[2] + 1.0);
  e[kXY] = dot3(c0, c1);
  e[kYZ] = dot3(c1, c2);
  e[kXZ] = dot3(c0, c2);
}

// U^-1 of a symmetric U (six values) as its adjugate over its determinant;
// returns the determinant.
template <class T>
KESTROM_HD KESTROM_INLINE inline T symmetric_inverse(const T* u, T* p) {
  const T c11 = u[kYY] * u[kZZ] - u[kYZ] * u[kYZ];
  const T c22 = u[kXX] * u[kZZ] - u[kXZ] * u[kXZ];
  const T c33 = u[kXX] * u[kYY] - u[kXY] * u[kXY];
  const T c12 = u[kXZ] * u[kYZ] - u[kXY] * u[kZZ];
  const T c23 = u[kXY] * u[kXZ] - u[kXX] * u[kYZ];
  const T c13 = u[kXY] * u[kYZ] - u[kXZ] * u[kYY];
  const T det = u[kXX] * c11 + u[kXY] * c12 + u[kXZ] * c13;
  const T inv = T(1.0) / det;
  p[kXX] = c11 * inv;
  p[kYY] = c22 * inv;
  p[kZZ] = c33 * inv;
  p[kXY] = c12 * inv;
  p[kYZ] = c23 * inv;
  p[kXZ] = c13 * inv;
  return det;
}

// U - I and U^-1 - I as polynomials in E = C - I whose coefficients are
// functions of the invariants s1, s2, s3 of U (sums of the principal
// stretches, of their pairwise products, and their product), without the
// eigenvalues (Cayley-Hamilton):
//   U - I = b0 I + b1 E + b2 E^2 with D = s1 s2 - s3, K = 1 + s1 + s2 + s3,
//     b2 = -1 / D, b1 = (s1^2 - s2 - 2) / D, b0 = det(E) (1 + s1) / (D K);
// and U^-1 = adj(U) / det U.
// s3 = sqrt(det C); s1 is the root of
//   f(x) = ((x^2 - I1) / 2)^2 - 2 x s3 - I2 (I1, I2 the invariants of C)
// next to a start (the trace of the previous cycle's stretch), found by one
// Halley step where that step is at most kNearOneStep, else by two (cubic
// convergence: a start 1e-2 off ends within rounding);
// s2 = (s1^2 - I1) / 2. Small terms are formed first, so small strains keep
// their digits. Returns false where the result is not to be trusted (then
// the caller decomposes the point from scratch): a principal stretch outside
// [kNearStretchLow, kNearStretchHigh], or D = (l1 + l2)(l2 + l3)(l1 + l3)
// below 2 (the root's slope is 2 D: small D loses digits), or a second
// Halley step above 1e-6 (the start too far off), or not a number. The
// bounds follow from the characteristic cubic p(x) = x^3 - s1 x^2 + s2 x - s3
// of U without its roots: p(a) < 0 with p'(a) > 0 and a < s1 / 3 puts a
// below the smallest root, p(b) > 0 with p'(b) > 0 and b > s1 / 3 puts b
// above the largest. A root of f other than the sum of the stretches
// (l_i - l_j - l_k) is refused too: a negative one fails a < s1 / 3, a
// positive one (l_i above l_j + l_k) has x^2 < I1, so s2 < 0 and D < 0.
// Three divisions (four with the second step) and one square root.
// Range of principal stretches over which stretch_near keeps U and U^-1 to
// rounding (about 2e-15 of U and 1e-14 of U^-1 relative, against random
// stretches and frames; below 0.3 the polynomials lose digits).
inline constexpr double kNearStretchLow = 0.3;
inline constexpr double kNearStretchHigh = 3.0;

// Largest first Halley step of stretch_near that ends the search: the error
// after a step h is about c h^3 with c below 2 over the range (1e-18 here).
inline constexpr double kNearOneStep = 1e-6;

// Halley's step for the stretch sum at x (see stretch_near).
template <class T>
KESTROM_HD KESTROM_INLINE inline T halley_step_of_stretch_sum(T x, T i1, T i2, T s3) {
  const T y = T(0.5) * (x * x - i1);
  const T f = (y * y - i2) - T(2.0) * x * s3;
  const T df = T(2.0) * (x * y - s3);
  const T ddf = T(2.0) * (y + x * x);
  return T(2.0) * f * df / (T(2.0) * df * df - f * ddf);
}

// Whether a point's flag holds (lanes.h gives the same over all its lanes).
KESTROM_HD KESTROM_INLINE inline bool every_lane(bool m) {
  return m;
}

template <class T, class M>
KESTROM_HD KESTROM_INLINE inline M stretch_near(const T* e, T start, T* u, T* u_inv) {
  const T e1 = e[kXX] + e[kYY] + e[kZZ];
  const T e2 = (e[kXX] * e[kYY] - e[kXY] * e[kXY]) + (e[kYY] * e[kZZ] - e[kYZ] * e[kYZ]) +
               (e[kXX] * e[kZZ] - e[kXZ] * e[kXZ]);
  const T e3 = det_symm_(e);
  const T i1 = T(3.0) + e1;
  const T i2 = T(3.0) + (T(2.0) * e1 + e2);
  const T s3 = sqrt(T(1.0) + (e1 + (e2 + e3)));
  T step = halley_step_of_stretch_sum(start, i1, i2, s3);
  T x = start - step;
  const M once = M(fabs(step) <= T(kNearOneStep));
  if (!every_lane(once)) {
    const T second = halley_step_of_stretch_sum(x, i1, i2, s3);
    x = lane_select(once, x, x - second);
    step = lane_select(once, T(0.0), second);
  }
  const T s1 = x, s2 = T(0.5) * (x * x - i1);
  const T d = s1 * s2 - s3, k = T(1.0) + s1 + s2 + s3;
  const T q = T(1.0) / (s3 * d * k);
  const T inv_d = q * s3 * k;
  const T b2 = -inv_d;
  const T b1 = (s1 * s1 - s2 - T(2.0)) * inv_d;
  const T b0 = e3 * (T(1.0) + s1) * (q * s3);
  T ee[6];
  commuting_product(e, e, ee);
  KESTROM_UNROLL
  for (int c = 0; c < 6; ++c) {
    const T diagonal = c < 3 ? 1.0 : 0.0;
    const T a = (b1 * e[c] + b2 * ee[c]) + (c < 3 ? b0 : T(0.0));
    u[c] = diagonal + a;
  }
  // U^-1 as the adjugate of U over its own determinant: the polynomial for
  // U^-1 loses digits to cancellation where the stretches spread far (0.3,
  // 0.3, 3), and s3 from det C where det C is small.
  symmetric_inverse(u, u_inv);
  const T a = T(kNearStretchLow), b = T(kNearStretchHigh);
  const T pa = ((a - s1) * a + s2) * a - s3, dpa = (T(3.0) * a - T(2.0) * s1) * a + s2;
  const T pb = ((b - s1) * b + s2) * b - s3, dpb = (T(3.0) * b - T(2.0) * s1) * b + s2;
  return M((d >= T(2.0)) & (fabs(step) <= T(1e-6)) & (T(3.0) * a < s1) & (pa < T(0.0)) &
           (dpa > T(0.0)) & (T(3.0) * b > s1) & (pb > T(0.0)) & (dpb > T(0.0)));
}

}  // namespace numerics_detail

// F = R U with R a rotation and U symmetric positive; also U^-1. U and U^-1
// are built as I + sum (lambda_i - 1) n_i n_i^T so that small strains keep
// their digits, with C - I formed from F without subtracting 1 from a sum.
// A principal stretch not above kMinStretch (or not a number) becomes
// kMinStretch with the inverse 1 / kMinStretch.
KESTROM_HD inline void polar_decomposition_(const double* f, double* r, double* u, double* u_inv) {
  double e[6];
  numerics_detail::green_strain_twice(f, e);
  double mu[3], n[9];
  if (numerics_detail::stretch_by_interpolation(e, u, u_inv)) {
    numerics_detail::polar_rotation(f, u_inv, r);
    return;
  }
  eigen_3x3_symm_(e, mu, n);
  double stretch[3], inverse[3];
  bool clamped = false;
  for (int i = 0; i < 3; ++i) {
    if (1.0 + mu[i] > kMinStretch * kMinStretch) {
      stretch[i] = sqrt(1.0 + mu[i]);
      inverse[i] = 1.0 / stretch[i];
    } else {
      stretch[i] = kMinStretch;
      inverse[i] = 1.0 / kMinStretch;
      clamped = true;
    }
  }
  // U = I + sum a_i n_i n_i^T with a_i = lambda_i - 1 (formed as
  // mu_i / (lambda_i + 1)) in the regular case; U = sum lambda_i n_i n_i^T
  // when a stretch was clamped (1 + (kMinStretch - 1) would lose it).
  // The small sums are formed first and 1 is added once at the end.
  for (int k = 0; k < 6; ++k) u[k] = u_inv[k] = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double a = clamped ? stretch[i] : mu[i] / (stretch[i] + 1.0);
    const double ai = clamped ? inverse[i] : -a * inverse[i];
    const double* v = n + 3 * i;
    const double outer[6] = {v[0] * v[0], v[1] * v[1], v[2] * v[2],
                             v[0] * v[1], v[1] * v[2], v[0] * v[2]};
    for (int k = 0; k < 6; ++k) {
      u[k] += a * outer[k];
      u_inv[k] += ai * outer[k];
    }
  }
  if (!clamped) {
    for (int k = 0; k < 3; ++k) {
      u[k] += 1.0;
      u_inv[k] += 1.0;
    }
  }
  numerics_detail::polar_rotation(f, u_inv, r);
}

// polar_decomposition_ of F for a point whose stretch of the previous cycle
// is u0 (not changed; u may be the same array): where the stretch changed
// little the invariants of U follow from those of the previous one
// (numerics_detail::stretch_near), else the point is decomposed from scratch.
// The same results within rounding.
KESTROM_HD inline void polar_decomposition_from_(const double* f, const double* u0, double* r,
                                                 double* u, double* u_inv) {
  double e[6];
  numerics_detail::green_strain_twice(f, e);
  const double start = u0[kXX] + u0[kYY] + u0[kZZ];
  if (numerics_detail::stretch_near<double, bool>(e, start, u, u_inv)) {
    numerics_detail::polar_rotation(f, u_inv, r);
    return;
  }
  polar_decomposition_(f, r, u, u_inv);
}

// Below this determinant a stretch counts as collapsed for its inverse: the
// adjugate of a stretch with a (nearly) zero principal value in a turned
// frame is rounding noise over a determinant that may be zero or negative.
inline constexpr double kMinStretchDeterminant = 1e-12;

// U^-1 of a stretch U (six values), as polar_decomposition_ gives it: the
// adjugate over the determinant (numerics_detail::symmetric_inverse) where
// the determinant is above kMinStretchDeterminant, else from the principal
// stretches, each bounded from below by kMinStretch, so that a collapsed
// point's inverse stays finite (huge entries, no division by zero).
KESTROM_HD inline void stretch_inverse_(const double* u, double* u_inv) {
  if (numerics_detail::symmetric_inverse(u, u_inv) > kMinStretchDeterminant) return;
  double l[3], n[9];
  eigen_3x3_symm_(u, l, n);
  for (int k = 0; k < 6; ++k) u_inv[k] = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double inverse = l[i] > kMinStretch ? 1.0 / l[i] : 1.0 / kMinStretch;
    const double* v = n + 3 * i;
    const double outer[6] = {v[0] * v[0], v[1] * v[1], v[2] * v[2],
                             v[0] * v[1], v[1] * v[2], v[0] * v[2]};
    for (int k = 0; k < 6; ++k) u_inv[k] += inverse * outer[k];
  }
}

// Strain increment from the stretches of two cycles: with dU = U1 - U0 and
// P = (P1 + P0) / 2 (P the inverse stretches), the increment is
// (dU P + P dU) / 2, written with engineering shears (xy, yz, xz doubled).
template <class T>
KESTROM_HD KESTROM_INLINE inline void strain_increment_(const T* u1, const T* u0, const T* p1,
                                                        const T* p0, T* increment) {
  T d[6], p[6];
  KESTROM_UNROLL
  for (int k = 0; k < 6; ++k) {
    d[k] = u1[k] - u0[k];
    p[k] = T(0.5) * (p1[k] + p0[k]);
  }
  // M = dU P: M(i, j) = sum_k dU(i, k) P(k, j); the increment is sym(M).
  const T m11 = d[kXX] * p[kXX] + d[kXY] * p[kXY] + d[kXZ] * p[kXZ];
  const T m22 = d[kXY] * p[kXY] + d[kYY] * p[kYY] + d[kYZ] * p[kYZ];
  const T m33 = d[kXZ] * p[kXZ] + d[kYZ] * p[kYZ] + d[kZZ] * p[kZZ];
  const T m12 = d[kXX] * p[kXY] + d[kXY] * p[kYY] + d[kXZ] * p[kYZ];
  const T m21 = d[kXY] * p[kXX] + d[kYY] * p[kXY] + d[kYZ] * p[kXZ];
  const T m23 = d[kXY] * p[kXZ] + d[kYY] * p[kYZ] + d[kYZ] * p[kZZ];
  const T m32 = d[kXZ] * p[kXY] + d[kYZ] * p[kYY] + d[kZZ] * p[kYZ];
  const T m13 = d[kXX] * p[kXZ] + d[kXY] * p[kYZ] + d[kXZ] * p[kZZ];
  const T m31 = d[kXZ] * p[kXX] + d[kYZ] * p[kXY] + d[kZZ] * p[kXZ];
  increment[kXX] = m11;
  increment[kYY] = m22;
  increment[kZZ] = m33;
  increment[kXY] = m12 + m21;
  increment[kYZ] = m23 + m32;
  increment[kXZ] = m13 + m31;
}

// ---------------------------------------------------------------------------
// Effective stresses and extreme values
// ---------------------------------------------------------------------------

// von Mises effective value of a deviator s.
KESTROM_HD inline double eff_mises_(const double* s) {
  return sqrt(1.5 * (s[kXX] * s[kXX] + s[kYY] * s[kYY] + s[kZZ] * s[kZZ]) +
              3.0 * (s[kXY] * s[kXY] + s[kYZ] * s[kYZ] + s[kXZ] * s[kXZ]));
}

// Tresca effective value: largest minus smallest eigenvalue.
KESTROM_HD inline double eff_tresca_(const double* s) {
  double values[3];
  eigval_3x3_symm_(s, values);
  return values[0] - values[1];
}

// Largest value of n^T A n over unit vectors n for a 3x3 matrix A: the largest
// eigenvalue of the symmetric part (A + A^T) / 2.
KESTROM_HD inline double max_inner_product_(const double* a) {
  const double s[6] = {
      a[0], a[4], a[8], 0.5 * (a[3] + a[1]), 0.5 * (a[7] + a[5]), 0.5 * (a[6] + a[2])};
  double values[3];
  eigval_3x3_symm_(s, values);
  return values[0];
}

// ---------------------------------------------------------------------------
// Out-of-line routines (src/model/numerics.cpp)
// ---------------------------------------------------------------------------

// Least squares by the normal equations. a holds m columns of three values of
// which the first c rows (1..3) count; b holds c values; x gets m values.
// m = 2 by Cramer's rule, m = 3 by elimination in the natural order (the
// normal matrix is symmetric positive semi-definite). Returns
// kNumericsSingular, with x all zeros, when a pivot is not above
// kSingularTolerance times its diagonal term. Any m other than 2 or 3 (or c
// outside 1..3) writes "Error: leastsquare" to the screen and ends the run
// with exit code 1.
int32_t leastsquare_(const double* a, double* x, const double* b, int32_t c, int32_t m);

// Least squares through the eigen-decomposition of N = A^T A: a holds n rows
// of three values one after the other, b holds n values, x gets three. Mode 1
// drops every eigenvalue not above 1e-9 times the largest (the minimum-norm
// solution of a rank-deficient system); other modes invert all three and
// return kNumericsSingular, with x all zeros, when one of them is not above
// kSingularTolerance times the largest.
int32_t leastsquare2_(const double* a, double* x, const double* b, int32_t n, int32_t mode);

// Axis (unit vector) and angle of a rotation matrix, from its quaternion
// (largest-component extraction, accurate at every angle). The axis has its
// largest component positive and the angle lies in [-pi, pi]; the identity
// gives the x axis and 0. Returns the angle as well.
double r_to_vector_and_angle_(const double* r, double* axis, double& angle);

// Inverse error function on [-1, 1] (+-infinity at +-1, NaN outside), to a few
// units in the last place.
double inverf_(double x);

// Largest positive real root of a x^3 + b x^2 + c x + d, -1e20 when there is
// none (a root counts when its imaginary part is below 1e-4 times its real
// part, so near-multiple roots spoiled by rounding are kept). a = 0 reduces to
// the quadratic or linear equation. The arguments are not changed.
double cubic_root_max_(double a, double b, double c, double d);
