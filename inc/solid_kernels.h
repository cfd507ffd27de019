// Per-element work of the nine solid classes: Jacobian, validity, point
// volumes, deformation gradient, polar decomposition and strain increment,
// internal forces. Written once as host-and-device bodies without globals:
// the CPU element loops and the device kernels call the same functions, each
// body working on one element whose arrays the caller has already offset.
//
// Conventions of the bodies:
// - x: the element's node coordinates gathered as 3 per node (x, y, z);
// - dn: the class's block of the derivative table (component fastest, then
//   integration point, then node), w: the class's integration weights;
// - 3x3 matrices column by column; symmetric tensors xx, yy, zz, xy, yz, zx;
// - inverse Jacobians with 9 entries (i, j) = dxi_i/dx_j at i + 3j, or with
//   12 entries (k, j) = dlambda_k/dx_j at k + 4j, the first row minus the
//   sum of the other area or volume coordinate rows.
#pragma once

#include <cstdint>

#include "numerics.h"
#include "solid_traits.h"

namespace solid_kernels {

// Result of the Jacobian pass of one element.
struct JacobianOutcome {
  bool erode = false;  // the element turned inside out (erosion code 5)
};

// Column s of the Jacobian's derivative for node k at point q: the parametric
// derivative itself (hexahedra, pril), the difference to the first volume
// coordinate (tetrahedra: L(s+2) - L1), or L2 - L1, L3 - L1, zeta (priq, pric).
template <int C>
KESTROM_HD KESTROM_INLINE inline double column_derivative(const double* dn, int q, int k, int s) {
  using T = SolidTraits<C>;
  const double* d = dn + T::kComps * (q + T::kPoints * k);
  if constexpr (T::kJacobian == SolidJacobian::kParametric) {
    return d[s];
  } else if constexpr (T::kJacobian == SolidJacobian::kTetDifference) {
    return d[s + 1] - d[0];
  } else {
    return s < 2 ? d[s + 1] - d[0] : d[3];
  }
}

// hexl's position is x(xi, eta, zeta) = (a0 + a1 xi + a2 eta + a3 zeta +
// a4 xi eta + a5 eta zeta + a6 zeta xi + a7 xi eta zeta) / 8, the a's being
// sums of the corner values c with signs: a[i - 1] = a_i / 8 (i = 1 .. 7),
// by differences along xi, then eta, then zeta. T is double or lanes.
template <class T>
KESTROM_HD KESTROM_INLINE inline void hexl_corner_butterfly(const T* c, T* a) {
  // Along xi at (eta, zeta) = (-, -), (+, -), (-, +), (+, +).
  const T s0 = c[0] + c[1], d0 = c[1] - c[0];
  const T s1 = c[3] + c[2], d1 = c[2] - c[3];
  const T s2 = c[4] + c[5], d2 = c[5] - c[4];
  const T s3 = c[7] + c[6], d3 = c[6] - c[7];
  // Along eta at zeta = -, +.
  const T ss_lo = s0 + s1, se_lo = s1 - s0, ds_lo = d0 + d1, de_lo = d1 - d0;
  const T ss_hi = s2 + s3, se_hi = s3 - s2, ds_hi = d2 + d3, de_hi = d3 - d2;
  // Along zeta.
  a[0] = 0.125 * (ds_lo + ds_hi);
  a[1] = 0.125 * (se_lo + se_hi);
  a[2] = 0.125 * (ss_hi - ss_lo);
  a[3] = 0.125 * (de_lo + de_hi);
  a[4] = 0.125 * (se_hi - se_lo);
  a[5] = 0.125 * (ds_hi - ds_lo);
  a[6] = 0.125 * (de_hi - de_lo);
}

// The corner combinations of hexl's node coordinates x: b[4 (i - 1) + r] =
// a_i / 8 of coordinate r (b[4 (i - 1) + 3] unused).
KESTROM_HD KESTROM_INLINE inline void hexl_corner_combinations(const double* x, double* b) {
  for (int r = 0; r < 3; ++r) {
    double c[8], a[7];
    for (int k = 0; k < 8; ++k) c[k] = x[3 * k + r];
    hexl_corner_butterfly(c, a);
    for (int i = 0; i < 7; ++i) b[4 * i + r] = a[i];
  }
}

// Coordinate s of hexl's integration point q: the Gauss points +-kHexlGauss
// in the order of the corners.
KESTROM_HD KESTROM_INLINE constexpr double hexl_point_coordinate(int q, int s) {
  const int side = s == 0 ? (q ^ (q >> 1)) & 1 : (q >> s) & 1;
  return side != 0 ? kHexlGauss : -kHexlGauss;
}

// hexl's J(r, s) = dx_r/dxi_s at the point (xi, eta, zeta) from the corner
// combinations b: dx/dxi = a1 + a6 zeta + (a4 + a7 zeta) eta and its cyclic
// forms (over 8). T is double or lanes of points.
template <class T>
KESTROM_HD KESTROM_INLINE inline void hexl_jacobian_from(const double* b, T xi, T eta, T zeta,
                                                         T* j) {
  KESTROM_UNROLL
  for (int r = 0; r < 3; ++r) {
    const double* a = b + r;
    const T shared = a[12] + a[24] * zeta;
    j[r] = (a[0] + a[20] * zeta) + shared * eta;
    j[3 + r] = (a[4] + a[16] * zeta) + shared * xi;
    j[6 + r] = (a[8] + a[16] * eta) + (a[20] + a[24] * eta) * xi;
  }
}

// hexl's J at point q.
KESTROM_HD KESTROM_INLINE inline void hexl_jacobian_at(const double* b, int q, double* j) {
  hexl_jacobian_from(b, hexl_point_coordinate(q, 0), hexl_point_coordinate(q, 1),
                     hexl_point_coordinate(q, 2), j);
}

// J(r, s) = dx_r/dxi_s at point q.
template <int C>
KESTROM_HD KESTROM_INLINE inline void jacobian(const double* x, const double* dn, int q, double* j) {
  using T = SolidTraits<C>;
  if constexpr (C == kTetl) {
    for (int s = 0; s < 3; ++s)
      for (int r = 0; r < 3; ++r) j[r + 3 * s] = x[3 * (s + 1) + r] - x[r];
    return;
  } else if constexpr (C == kHexl) {
    double b[28];
    hexl_corner_combinations(x, b);
    hexl_jacobian_at(b, q, j);
  } else {
    for (int i = 0; i < 9; ++i) j[i] = 0.0;
    for (int k = 0; k < T::kNodes; ++k) {
      const double* xk = x + 3 * k;
      for (int s = 0; s < 3; ++s) {
        const double d = column_derivative<C>(dn, q, k, s);
        j[3 * s] += xk[0] * d;
        j[3 * s + 1] += xk[1] * d;
        j[3 * s + 2] += xk[2] * d;
      }
    }
  }
}

// Point volume from det J by the class rule.
template <int C>
KESTROM_HD KESTROM_INLINE inline double point_volume(double det, const double* w, int q) {
  using T = SolidTraits<C>;
  if constexpr (T::kVolume == SolidVolume::kDet) return det;
  if constexpr (T::kVolume == SolidVolume::kScaledDet) return T::kVolumeScale * det;
  if constexpr (T::kVolume == SolidVolume::kWeightDet) return w[q] * det;
  return -w[q] * det;
}

// Writes the inverse Jacobian of a point in the class's storage form.
template <int C>
KESTROM_HD KESTROM_INLINE inline void store_inverse(const double* inv, double* out) {
  using T = SolidTraits<C>;
  if constexpr (T::kInverse == 9) {
    for (int i = 0; i < 9; ++i) out[i] = inv[i];
  } else if constexpr (T::kJacobian == SolidJacobian::kTetDifference) {
    for (int j = 0; j < 3; ++j) {
      const double a = inv[3 * j], b = inv[1 + 3 * j], c = inv[2 + 3 * j];
      out[4 * j] = -(a + b + c);
      out[4 * j + 1] = a;
      out[4 * j + 2] = b;
      out[4 * j + 3] = c;
    }
  } else {
    for (int j = 0; j < 3; ++j) {
      const double a = inv[3 * j], b = inv[1 + 3 * j], c = inv[2 + 3 * j];
      out[4 * j] = -(a + b);
      out[4 * j + 1] = a;
      out[4 * j + 2] = b;
      out[4 * j + 3] = c;
    }
  }
}

// The 3x3 reference inverse (rows of xi or L2, L3, L4 / L2, L3, zeta) of a
// stored point record.
template <int C>
KESTROM_HD KESTROM_INLINE inline void reduced_inverse(const double* stored, double* d) {
  if constexpr (SolidTraits<C>::kInverse == 9) {
    for (int i = 0; i < 9; ++i) d[i] = stored[i];
  } else {
    for (int j = 0; j < 3; ++j)
      for (int m = 0; m < 3; ++m) d[m + 3 * j] = stored[m + 1 + 4 * j];
  }
}

// c = a b for 3x3 matrices column by column; c may not alias a or b.
template <class T>
KESTROM_HD KESTROM_INLINE inline void mat_mul(const T* a, const T* b, T* c) {
  KESTROM_UNROLL
  for (int j = 0; j < 3; ++j)
    KESTROM_UNROLL
    for (int i = 0; i < 3; ++i)
      c[i + 3 * j] = a[i] * b[3 * j] + a[i + 3] * b[3 * j + 1] + a[i + 6] * b[3 * j + 2];
}

// F = J D (times F0 when given).
KESTROM_HD KESTROM_INLINE inline void deformation_gradient(const double* j, const double* d, const double* f0,
                                            double* f) {
  if (f0 == nullptr) {
    mat_mul(j, d, f);
    return;
  }
  double t[9];
  mat_mul(j, d, t);
  mat_mul(t, f0, f);
}

KESTROM_HD KESTROM_INLINE inline void identity_gradient(const double* f0, double* f) {
  for (int i = 0; i < 9; ++i) f[i] = f0 != nullptr ? f0[i] : (i % 4 == 0 ? 1.0 : 0.0);
}

// Arrays of one element for the Jacobian pass. dxi_dx and dxi_dy, volume and
// inivol may be the same arrays (the set-up call).
struct JacobianElement {
  const double* x;       // gathered node coordinates
  const double* dxi_dy;  // reference inverse Jacobians
  double* dxi_dx;
  double* volume;
  const double* inivol;  // reference volumes (tetq: the volumes before the call)
  double* fmat;
  const double* f0;       // initial deformation gradients, nullptr when not applied
  const double* size_sf;  // hexc only: the four size scale factors
  double* esize;          // hexc only
  bool at_start_time;
};

// Jacobian, inverse, volume, validity and F of every point of one element.
template <int C>
KESTROM_HD inline JacobianOutcome jacobian_element(const JacobianElement& e, const double* dn,
                                                   const double* w) {
  using T = SolidTraits<C>;
  constexpr int nq = T::kPoints, ni = T::kInverse;
  JacobianOutcome out;
  double lost = 0.0, total = 0.0;  // tetq: lost and computed volume
  double size_measure = 1.0e-20;   // hexc: largest |grad xi|^2 / factors
  double b[C == kHexl ? 28 : 1];   // hexl: the corner combinations, once
  if constexpr (C == kHexl) hexl_corner_combinations(e.x, b);
  for (int q = 0; q < nq; ++q) {
    double j[9], inv[9], det;
    if constexpr (C == kHexl)
      hexl_jacobian_at(b, q, j);
    else
      jacobian<C>(e.x, dn, q, j);
    inv_3x3_(j, inv, det);
    double v = point_volume<C>(det, w, q);
    const double* f0 = e.f0 != nullptr ? e.f0 + 9 * q : nullptr;
    double* dxi = e.dxi_dx + ni * q;
    double* f = e.fmat + 9 * q;
    if constexpr (C == kHexc) {
      for (int k = 0; k < 3; ++k) {
        const double g = inv[k] * inv[k] + inv[k + 3] * inv[k + 3] + inv[k + 6] * inv[k + 6];
        const double m = g / ((1.0 + e.size_sf[k]) * e.size_sf[3]);
        if (m > size_measure) size_measure = m;
      }
    }
    if constexpr (T::kValidity == SolidValidity::kTetq) {
      const double threshold = 0.001 * e.inivol[q];
      total += v;
      if (!(v > threshold)) {
        out.erode = true;
        lost += threshold - v;
        v = threshold;
        for (int i = 0; i < ni; ++i) dxi[i] = 0.0;
      } else {
        store_inverse<C>(inv, dxi);
      }
      e.volume[q] = v;
      double d[9];
      reduced_inverse<C>(e.dxi_dy + ni * q, d);
      deformation_gradient(j, d, f0, f);
      continue;
    }
    if (!(v > 0.0)) {
      if constexpr (T::kValidity == SolidValidity::kErodeOnly) {
        out.erode = true;
        return out;  // nothing else of the element is written
      }
      if constexpr (T::kValidity != SolidValidity::kKeepPril) {
        if (T::kValidity != SolidValidity::kErodeStop || !e.at_start_time) out.erode = true;
      }
      for (int i = 0; i < ni; ++i) dxi[i] = 0.0;
      if constexpr (T::kValidity != SolidValidity::kErodeKeepVolume)
        e.volume[q] = 1.0e-12 * e.inivol[q];
      if constexpr (T::kValidity == SolidValidity::kErodeStop) break;
      identity_gradient(f0, f);
      continue;
    }
    e.volume[q] = v;
    store_inverse<C>(inv, dxi);
    double d[9];
    reduced_inverse<C>(e.dxi_dy + ni * q, d);
    deformation_gradient(j, d, f0, f);
  }
  if constexpr (C == kHexc) *e.esize = 1.4 / sqrt(size_measure);
  if constexpr (T::kValidity == SolidValidity::kTetq) {
    if (lost != 0.0) {
      if (total < 0.0) {
        out.erode = true;
      } else {
        const double scale = total / (lost + total);
        for (int q = 0; q < nq; ++q) e.volume[q] *= scale;
      }
    }
  }
  return out;
}

// ---- Strain update -------------------------------------------------------------

// Polar decomposition and strain increment of one point: u holds the
// stretch of the previous cycle and gets the new one; the previous inverse
// stretch is formed from the previous stretch (it is not kept between
// cycles). The accumulated strain is not touched.
KESTROM_HD inline void point_strain_increment(const double* f, double* r, double* u,
                                              double* deps) {
  double u0[6], p0[6], u_inv[6];
  for (int i = 0; i < 6; ++i) u0[i] = u[i];
  stretch_inverse_(u0, p0);
  polar_decomposition_from_(f, u0, r, u, u_inv);
  strain_increment_(u, u0, u_inv, p0, deps);
}

struct StrainElement {
  const double* fmat;
  double* rmat;
  double* umat;
  double* strain;
  double* deps;
  const double* volume;
  const double* inivol;
};

// Spreads the element's logarithmic volume strain over the points' normal
// strains (hexl, pril); deps becomes the change of the strain in the cycle.
// before: the normal strains of every point before the cycle.
template <int C>
KESTROM_HD inline void element_volume_strain(const StrainElement& e, const double (*before)[3]) {
  constexpr int nq = SolidTraits<C>::kPoints;
  double v = 0.0, v0 = 0.0;
  for (int q = 0; q < nq; ++q) {
    v += e.volume[q];
    v0 += e.inivol[q];
  }
  const double ev = log(v / v0);
  for (int q = 0; q < nq; ++q) {
    double* eps = e.strain + 6 * q;
    double* d = e.deps + 6 * q;
    const double delta = (ev - (eps[0] + eps[1] + eps[2])) / 3.0;
    for (int i = 0; i < 3; ++i) {
      eps[i] += delta;
      d[i] = eps[i] - before[q][i];
    }
  }
}

// tetq: volumetric increments blended towards their volume-weighted mean.
KESTROM_HD inline void tetq_blend(const StrainElement& e) {
  double r = 1.0;
  for (int q = 0; q < 4; ++q) {
    const double ratio = e.volume[q] / e.inivol[q];
    if (ratio < r) r = ratio;  // a NaN ratio is passed over
  }
  const double s = r > 0.0 ? pow(r, 0.01) : 0.0;
  double sum = 0.0, vol = 0.0;
  for (int q = 0; q < 4; ++q) {
    const double* d = e.deps + 6 * q;
    sum += (d[0] + d[1] + d[2]) * e.volume[q];
    vol += e.volume[q];
  }
  const double mean = sum / vol;
  for (int q = 0; q < 4; ++q) {
    double* d = e.deps + 6 * q;
    const double add = s * (mean - (d[0] + d[1] + d[2])) / 3.0;
    d[0] += add;
    d[1] += add;
    d[2] += add;
  }
}

template <int C>
KESTROM_HD inline void accumulate_strain(const StrainElement& e);

// Point updates of one element and the class's volumetric treatment.
template <int C>
KESTROM_HD inline void strain_element(const StrainElement& e) {
  constexpr int nq = SolidTraits<C>::kPoints;
  for (int q = 0; q < nq; ++q)
    point_strain_increment(e.fmat + 9 * q, e.rmat + 9 * q, e.umat + 6 * q, e.deps + 6 * q);
  if constexpr (C == kTetq) tetq_blend(e);
  accumulate_strain<C>(e);
}

// Adds the increments to the accumulated strains, then the class's volume
// strain (hexl, pril).
template <int C>
KESTROM_HD inline void accumulate_strain(const StrainElement& e) {
  constexpr int nq = SolidTraits<C>::kPoints;
  constexpr bool volume_strain = C == kHexl || C == kPril;
  double before[volume_strain ? nq : 1][3];
  for (int q = 0; q < nq; ++q) {
    double* eps = e.strain + 6 * q;
    const double* d = e.deps + 6 * q;
    if constexpr (volume_strain)
      for (int i = 0; i < 3; ++i) before[q][i] = eps[i];
    for (int i = 0; i < 6; ++i) eps[i] += d[i];
  }
  if constexpr (volume_strain) element_volume_strain<C>(e, before);
}

// ---- Internal forces --------------------------------------------------------------

// Sum, times the sign of axis a, of axis b and of both, of four values at
// the (a, b) corners (-, -), (+, -), (-, +), (+, +).
template <class T>
KESTROM_HD KESTROM_INLINE inline void corner_moments(T mm, T pm, T mp, T pp, T* out) {
  const T lo = mm + pm, hi = mp + pp, dlo = pm - mm, dhi = pp - mp;
  out[0] = lo + hi;
  out[1] = dlo + dhi;
  out[2] = hi - lo;
  out[3] = dhi - dlo;
}

// hexl: node[k] = sum_q (x[q] dN_k/dxi + y[q] dN_k/deta + z[q] dN_k/dzeta)
// at the points q without the derivative table. At the points (+-kHexlGauss
// = +-c on each axis, signs as the corner nodes) the trilinear derivative
// of node k with signs (a, b, d) is dN_k/dxi = a (1 + c b eta)(1 + c d zeta)
// / 8, and likewise for eta and zeta, so the sum is one of the node sign
// modes a, b, d, ab, bd, da, abd whose coefficients are sums of x, y, z
// over the points times their signs: the point sums, then one butterfly to
// the eight nodes. T is double or a lane type (each lane one force
// component).
template <class T>
KESTROM_HD KESTROM_INLINE inline void hexl_mode_sums(const T* x, const T* y, const T* z, T* node) {
  constexpr double c1 = 0.125, c2 = 0.125 * kHexlGauss, c3 = 0.125 * (kHexlGauss * kHexlGauss);
  // Each derivative summed along its own axis first, then the moments over
  // the other two: mx over (eta, zeta), my (xi, zeta), mz (xi, eta).
  T mx[4], my[4], mz[4];
  corner_moments<T>(x[0] + x[1], x[3] + x[2], x[4] + x[5], x[7] + x[6], mx);
  corner_moments<T>(y[0] + y[3], y[1] + y[2], y[4] + y[7], y[5] + y[6], my);
  corner_moments<T>(z[0] + z[4], z[1] + z[5], z[3] + z[7], z[2] + z[6], mz);
  const T a = c1 * mx[0], b = c1 * my[0], d = c1 * mz[0];
  const T ab = c2 * (mx[1] + my[1]), bd = c2 * (my[2] + mz[2]), da = c2 * (mz[1] + mx[2]);
  const T abd = c3 * (mx[3] + my[3] + mz[3]);
  // The zeta = -1 and +1 layers, each a four-node butterfly in the node
  // order (-, -), (+, -), (+, +), (-, +).
  const T s[2] = {a - da, a + da}, t[2] = {b - bd, b + bd}, st[2] = {ab - abd, ab + abd};
  const T u[2] = {-d, d};
  KESTROM_UNROLL
  for (int layer = 0; layer < 2; ++layer) {
    const T lo = u[layer] - t[layer], hi = u[layer] + t[layer];
    const T sm = s[layer] - st[layer], sp = s[layer] + st[layer];
    T* n = node + 4 * layer;
    n[0] = lo - sm;
    n[1] = lo + sm;
    n[2] = hi + sp;
    n[3] = hi - sp;
  }
}

// hexl: f(3k + i) = sum_q sum_m g[i + 3m][q] dN_k/dxi_m(q), component by
// component.
KESTROM_HD KESTROM_INLINE inline void hexl_mode_forces(const double (*g)[8], double* f) {
  for (int i = 0; i < 3; ++i) {
    double node[8];
    hexl_mode_sums<double>(g[i], g[i + 3], g[i + 6], node);
    for (int k = 0; k < 8; ++k) f[3 * k + i] = node[k];
  }
}

struct ForceElement {
  const double* volume;
  const double* stress;  // rotated-frame stresses
  const double* dxi_dx;
  const double* rmat;
};

// f(3k + i) = sum_q V_q sum_j sigma_ij dN_k/dx_j: the element's internal
// force vector in global axes (the nodes receive minus it). hexl averages the
// hydrostatic stress over its points.
template <int C>
KESTROM_HD inline void force_element(const ForceElement& e, const double* dn, double* f) {
  using T = SolidTraits<C>;
  constexpr int nq = T::kPoints, nn = T::kNodes, ni = T::kInverse, nc = ni / 3;
  for (int i = 0; i < 3 * nn; ++i) f[i] = 0.0;
  double mean = 0.0;
  // hexl: g[i][m] at i + 3m over the points, for hexl_mode_forces.
  [[maybe_unused]] double point_g[C == kHexl ? 9 : 1][8];
  if constexpr (C == kHexl) {
    double sv = 0.0, sm = 0.0;
    for (int q = 0; q < nq; ++q) {
      const double* s = e.stress + 6 * q;
      sm += e.volume[q] * ((s[0] + s[1] + s[2]) / 3.0);
      sv += e.volume[q];
    }
    mean = sm / sv;
  }
  for (int q = 0; q < nq; ++q) {
    const double v = e.volume[q];
    const double* sh = e.stress + 6 * q;
    double s[6];
    transform_tensor_(sh, e.rmat + 9 * q, s[0], s[1], s[2], s[3], s[4], s[5], 0);
    if constexpr (C == kHexl) {
      const double shift = mean - (sh[0] + sh[1] + sh[2]) / 3.0;
      s[0] += shift;
      s[1] += shift;
      s[2] += shift;
    }
    // Rows of sigma: (xx, xy, zx), (xy, yy, yz), (zx, yz, zz).
    const double row[3][3] = {{s[0], s[3], s[5]}, {s[3], s[1], s[4]}, {s[5], s[4], s[2]}};
    const double* a = e.dxi_dx + ni * q;  // A(m, j) at m + nc j
    double g[3][4];
    for (int m = 0; m < nc; ++m)
      for (int i = 0; i < 3; ++i)
        g[i][m] = v * (row[i][0] * a[m] + row[i][1] * a[m + nc] + row[i][2] * a[m + 2 * nc]);
    if constexpr (C == kHexl) {
      for (int m = 0; m < 3; ++m)
        for (int i = 0; i < 3; ++i) point_g[i + 3 * m][q] = g[i][m];
    } else if constexpr (C == kTetl) {
      for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i) f[3 * k + i] += g[i][k];
    } else {
      for (int k = 0; k < nn; ++k) {
        const double* d = dn + T::kComps * (q + nq * k);
        for (int i = 0; i < 3; ++i) {
          double sum = 0.0;
          for (int m = 0; m < nc; ++m) sum += d[m] * g[i][m];
          f[3 * k + i] += sum;
        }
      }
    }
  }
  if constexpr (C == kHexl) hexl_mode_forces(point_g, f);
}

}  // namespace solid_kernels
