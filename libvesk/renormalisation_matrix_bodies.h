// Per-particle post-processing of the renormalisation matrix L of the
// renormalised formulations: its smallest eigenvalue (the free-surface
// indicator), with the identity in place of a matrix of too few neighbours
// or one close to singular, and its inverse in place, with the identity
// where the inverse is not acceptable.
#pragma once

#include <cmath>
#include <cstdint>

#include "module_frame.h"

namespace vesk {

template <class Real>
struct Vec3Of;
template <>
struct Vec3Of<float> {
  using type = float3;
};
template <>
struct Vec3Of<double> {
  using type = double3;
};
// Three reals of a precision: the diagonal (xx, yy, zz) or the off-diagonal
// (xy, yz, xz) of a symmetric matrix, a gradient.
template <class Real>
using Real3 = typename Vec3Of<Real>::type;

namespace renorm {
// Matrices from at most this many neighbours are not examined.
inline constexpr int32_t kMinimumCountPlane = 3;
inline constexpr int32_t kMinimumCount = 5;
// Smallest eigenvalue kept; below it the matrix is nearly singular.
inline constexpr double kSmallestEigenvalue = 0.01;
// Acceptance of an inverse: 1 / det above this, every diagonal entry of L
// above the next.
inline constexpr double kInverseDeterminant = 0.01;
inline constexpr double kSmallestDiagonal = 0.025;
}  // namespace renorm

template <class Real>
KESTROM_HD inline void set_identity(Real3<Real>& diag, Real3<Real>& off) {
  diag = Real3<Real>{Real(1), Real(1), Real(1)};
  off = Real3<Real>{Real(0), Real(0), Real(0)};
}

// The three eigenvalues of the symmetric matrix by the trigonometric closed
// form of its invariants; the smallest is returned. The closed form runs in
// double in either precision: in float, the characteristic polynomial loses
// half the digits of a nearly double eigenvalue (errors of 1e-3 of the
// spectrum), and the kernel runs once per particle and step.
template <class Real>
KESTROM_HD inline Real smallest_eigenvalue(const Real3<Real>& diag, const Real3<Real>& off) {
  const double a = diag.x, b = diag.y, c = diag.z;
  const double d = off.x, e = off.y, f = off.z;
  const double i1 = a + b + c;
  const double i2 = a * b + b * c + c * a - d * d - e * e - f * f;
  const double det = a * b * c + 2.0 * d * e * f - a * e * e - b * f * f - c * d * d;
  double p = i2 / 3.0 - i1 * i1 / 9.0;
  p = p < 0.0 ? p : 0.0;
  const double r = det / 2.0 - i1 * i2 / 6.0 + i1 * i1 * i1 / 27.0;
  const double third = i1 / 3.0;
  if (!(p < -1e-20)) return static_cast<Real>(third);
  double t = r / std::sqrt(-p * p * p);
  t = t < -1.0 ? -1.0 : (t > 1.0 ? 1.0 : t);
  const double phi = std::acos(t) / 3.0;
  const double m = 2.0 * std::sqrt(-p);
  const double half_root3 = 0.8660254037844386;
  const double cos_phi = std::cos(phi), sin_phi = std::sin(phi);
  const double l1 = third + m * cos_phi;
  const double l2 = third - (m / 2.0) * cos_phi - half_root3 * m * sin_phi;
  const double l3 = third - (m / 2.0) * cos_phi + half_root3 * m * sin_phi;
  double low = l1 < l2 ? l1 : l2;
  low = low < l3 ? low : l3;
  return static_cast<Real>(low);
}

// `count` holds the number of neighbours that entered L and receives the
// smallest eigenvalue, or 0 where L became the identity.
template <class Real>
KESTROM_HD inline void eigen_symmetric_body(Real3<Real>& diag, Real3<Real>& off, Real& count,
                                            uint32_t dimension) {
  const int32_t minimum = dimension == 2 ? renorm::kMinimumCountPlane : renorm::kMinimumCount;
  const int32_t neighbours = static_cast<int32_t>(count);
  if (!(neighbours > minimum)) {
    set_identity<Real>(diag, off);
    count = Real(0);
    return;
  }
  const Real low = smallest_eigenvalue<Real>(diag, off);
  if (low < Real(renorm::kSmallestEigenvalue)) {
    set_identity<Real>(diag, off);
    count = Real(0);
    return;
  }
  count = low;
}

// L replaced by its inverse from the cofactors (plane: the xy block, zz 1).
template <class Real, int Dim>
KESTROM_HD inline void inverse_symmetric_body(Real3<Real>& diag, Real3<Real>& off) {
  const Real a = diag.x, b = diag.y, c = diag.z;
  const Real d = off.x, e = off.y, f = off.z;
  const Real small = Real(renorm::kSmallestDiagonal);
  if constexpr (Dim == 2) {
    const Real s = Real(1) / (a * b - d * d);
    if (s > Real(renorm::kInverseDeterminant) && a > small && b > small) {
      diag = Real3<Real>{b * s, a * s, Real(1)};
      off = Real3<Real>{-d * s, Real(0), Real(0)};
    } else {
      set_identity<Real>(diag, off);
    }
  } else {
    const Real c1 = b * c - e * e, c2 = a * c - f * f, c3 = a * b - d * d;
    const Real c4 = e * f - c * d, c5 = d * f - a * e, c6 = d * e - b * f;
    const Real s = Real(1) / (a * c1 + d * c4 + f * c6);
    if (s > Real(renorm::kInverseDeterminant) && a > small && b > small && c > small) {
      diag = Real3<Real>{c1 * s, c2 * s, c3 * s};
      off = Real3<Real>{c4 * s, c5 * s, c6 * s};
    } else {
      set_identity<Real>(diag, off);
    }
  }
}

}  // namespace vesk
