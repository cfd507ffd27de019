// TISSUE_DISPERSED (type 30): hyperelastic soft tissue. A neo-Hookean matrix,
// a volumetric term and one or two families of collagen fibres dispersed
// around the material axes, with a crimped (helical) fibre law or an
// exponential one. The second Piola-Kirchhoff stress from C is pushed forward
// with the stretch tensor into the point's co-rotated frame. No evolving
// state: the history keeps the material axes and the dispersion weights.
//
// Host-and-device bodies, no globals; everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_record.h"
#include "numerics.h"

// History of a point, counted from 0.
namespace tissue_hist {
inline constexpr int kAxisA = 0;   // first material axis (start: first direction vector)
inline constexpr int kAxisB = 3;   // second axis (start: second direction vector)
inline constexpr int kAxisC = 6;   // a x b
inline constexpr int kWeights = 9;  // w1, w2, w3 of the "Texture" option
inline constexpr int kCount = 12;
}  // namespace tissue_hist

// Card slots of the record.
namespace tissue_slot {
inline constexpr int kMu = 1;
inline constexpr int kZeta = 6;
inline constexpr int kInPlaneShare = 7;
inline constexpr int kKappa = 8;
inline constexpr int kLaw = 14;         // 1 helical, otherwise exponential
inline constexpr int kA = 15;           // helical a, exponential k1
inline constexpr int kB = 16;           // helical b, exponential k2
inline constexpr int kFibreModulus = 17;
inline constexpr int kFamilies = 18;
inline constexpr int kTheta = 19;
inline constexpr int kStiffness = 20;   // 1: time-step moduli from the fibre tangent
inline constexpr int kTexture = 22;
}  // namespace tissue_slot

namespace tissue_detail {

KESTROM_HD inline int32_t rounded(double x) {
  return static_cast<int32_t>(x >= 0.0 ? x + 0.5 : x - 0.5);
}

// Two families with no angle between them: the start-up refuses the card.
KESTROM_HD inline bool zero_separation(const double* cmat) {
  return rounded(cmat[tissue_slot::kFamilies]) > 1 && cmat[tissue_slot::kTheta] == 0.0;
}

// Fibre stress factors psi (S = J^-2/3 psi (H - (H:C)/3 C^-1)) and the
// tangents t of the time-step option, for the invariants i4 (first family)
// and i4b (second family; ignored with one family).
struct FibreFactors {
  double psi1, psi2, t1, t2;
};

KESTROM_HD inline FibreFactors fibre_factors(const double* cmat, double i4, double i4b) {
  namespace s = tissue_slot;
  const double lf = sqrt(i4), lfb = sqrt(i4b);
  FibreFactors r{};
  if (rounded(cmat[s::kLaw]) != 1) {
    const double k1 = cmat[s::kA], k2 = cmat[s::kB];
    const double e1 = exp((i4 - 1.0) * k2 * 0.5), e2 = exp((i4b - 1.0) * k2 * 0.5);
    r.psi1 = (e1 - 1.0) * k1 / lf;
    r.psi2 = (e2 - 1.0) * k1 / lfb;
    r.t1 = e1 * lf * k2 * k1;
    r.t2 = e2 * lfb * k2 * k1;
    return r;
  }
  constexpr double kPi = 3.14159265358979323846;
  const double a = cmat[s::kA], b = cmat[s::kB], ef = cmat[s::kFibreModulus];
  const double k0 = sqrt((2.0 * kPi * b) * (2.0 * kPi * b) + a * a);
  const double lc = k0 / a;
  const double keff = ef / ((a / k0) * (a / k0) + (k0 - a) * a / (k0 * k0) *
                                                       (2.0 * (k0 / kPi) * (k0 / kPi) +
                                                        1.6248139657944163));
  if (lf >= lc) {
    r.psi1 = (lf - lc) * ef / lf + (lc - 1.0) * keff / (lc * lf);
    r.psi2 = (lfb - lc) * ef / lfb + (lc - 1.0) * keff / (lc * lfb);
    r.t1 = r.t2 = ef;
    return r;
  }
  const double lc2 = lc * lc;
  auto l_of = [&](double x) {
    return (lc2 - x) * 3.0 * a * a * (75.95683520871486 * x + 3.0 * lc2) +
           (19.608813203268074 * x + 10.0 * lc2) * 78.95683520871486;
  };
  auto n_of = [&](double x) {
    return (273.348923230502 * lc2 * lc2 * x + 3.0 * lc2 * lc2 * lc2 +
            3035.134077879363 * lc2 * x * x + 2922.6988250662907 * x * x * x) *
               18.0 * a * a * kPi * kPi +
           (1152.743714927455 * lc2 * x + 10.0 * lc2 * lc2 + 754.5161031611868 * x * x) *
               4675.636369632117;
  };
  const double l1 = l_of(i4);
  const double m1 = (38.47841760435743 * i4 + lc2) * 59.21762640653615 * lf / (lc * l1);
  r.psi1 = (lf - 1.0) * keff * m1 / i4;
  r.psi2 = (lfb - 1.0) * keff * m1 / i4b;
  r.t1 = keff * (n_of(i4) / (lc * l1 * l1) * (lf - 1.0) / lf + m1 / i4);
  const double l1b = l_of(i4b);
  r.t2 = keff * (n_of(i4b) / (lc * l1b * l1b) * (lfb - 1.0) / lfb + m1 / i4b);
  return r;
}

// Full 3x3 (row-major) of a symmetric tensor in the stress order xx, yy, zz,
// xy, yz, zx.
KESTROM_HD inline void full(const double* s, double* m) {
  m[0] = s[kXX], m[1] = s[kXY], m[2] = s[kXZ];
  m[3] = s[kXY], m[4] = s[kYY], m[5] = s[kYZ];
  m[6] = s[kXZ], m[7] = s[kYZ], m[8] = s[kZZ];
}

// u s u for symmetric u and s (six components each).
KESTROM_HD inline void sandwich(const double* u, const double* s, double* out) {
  double um[9], sm[9], t[9];
  full(u, um);
  full(s, sm);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      t[3 * i + j] = um[3 * i] * sm[j] + um[3 * i + 1] * sm[3 + j] + um[3 * i + 2] * sm[6 + j];
  constexpr int ii[6] = {0, 1, 2, 0, 1, 0}, jj[6] = {0, 1, 2, 1, 2, 2};
  for (int q = 0; q < 6; ++q) {
    const int i = ii[q], j = jj[q];
    out[q] = t[3 * i] * um[j] + t[3 * i + 1] * um[3 + j] + t[3 * i + 2] * um[6 + j];
  }
}

KESTROM_HD inline double contract(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] +
         2.0 * (a[3] * b[3] + a[4] * b[4] + a[5] * b[5]);
}

// Structure tensor w_aa a(x)a + w_bb b(x)b + w_ab (a(x)b + b(x)a) + w_cc c(x)c.
KESTROM_HD inline void structure(const double* a, const double* b, const double* c, double waa,
                                 double wbb, double wab, double wcc, double* h) {
  constexpr int ii[6] = {0, 1, 2, 0, 1, 0}, jj[6] = {0, 1, 2, 1, 2, 2};
  for (int q = 0; q < 6; ++q) {
    const int i = ii[q], j = jj[q];
    h[q] = waa * a[i] * a[j] + wbb * b[i] * b[j] + wab * (a[i] * b[j] + b[i] * a[j]) +
           wcc * c[i] * c[j];
  }
}

}  // namespace tissue_detail

// Start-up of one point: the axes from the two direction vectors in
// hist(1..6) (the global axes when either is missing) and the weights from
// their lengths. Returns false for two families with no separation angle
// (the caller stops the run with its message).
KESTROM_HD inline bool init_mat_tissue_dispersed_point(double* hist, const double* cmat) {
  namespace h = tissue_hist;
  if (tissue_detail::zero_separation(cmat)) return false;
  double* a = hist + h::kAxisA;
  double* b = hist + h::kAxisB;
  double* c = hist + h::kAxisC;
  double la, lb;
  normalize_(a, la);
  normalize_(b, lb);
  if (la != 0.0 && lb != 0.0) {
    double lc;
    cross_(a, b, c);
    normalize_(c, lc);
    cross_(c, a, b);
  } else {
    for (int i = 0; i < 9; ++i) hist[i] = (i % 4 == 0) ? 1.0 : 0.0;
  }
  hist[h::kWeights] = la;
  hist[h::kWeights + 1] = lb;
  hist[h::kWeights + 2] = 1.0 - la - lb;
  return true;
}

// Host: stops the run ("Error: angle of separation ..." on standard output,
// exit code 1) when the record names two fibre families at no angle.
void tissue_dispersed_check_(const double* cmat);

// Time-step moduli from the spatial tangent of the stress (in the
// co-rotated frame): the largest entry raises gmax, the largest normal-normal
// entry (at least kappa) raises kmax. An over-estimate, so the step is safe.
// b = u u, h1/h2 = u H u, hc = H:C, jh = J^-2/3; dpsi = d psi / d I4.
KESTROM_HD inline void tissue_tangent_moduli(const double* bmat, double j, double jh, double i1,
                                             double mu, double kappa, int families,
                                             const double* h1, const double* h2, double hc1,
                                             double hc2, double psi1, double psi2, double dpsi1,
                                             double dpsi2, double& gmax, double& kmax) {
  constexpr double delta[6] = {1.0, 1.0, 1.0, 0.0, 0.0, 0.0};
  double p1[6], p2[6];
  for (int q = 0; q < 6; ++q) {
    p1[q] = h1[q] - hc1 / 3.0 * delta[q];
    p2[q] = h2[q] - hc2 / 3.0 * delta[q];
  }
  const double ciso = 4.0 * mu * jh / (3.0 * j);
  const double j2 = j * j;
  double largest = 0.0, normal = kappa;
  for (int r = 0; r < 6; ++r)
    for (int q = r; q < 6; ++q) {
      // Symmetric identity: delta_ik delta_jl (sym.) in the stress order.
      const double id = (q == r) ? (r < 3 ? 1.0 : 0.5) : 0.0;
      const double dd = delta[r] * delta[q];
      double e = ciso * (-bmat[r] * delta[q] - delta[r] * bmat[q] + i1 / 3.0 * dd + i1 * id);
      e += 2.0 * kappa / j * (j2 * dd - (j2 - 1.0) * id);
      for (int f = 0; f < families; ++f) {
        const double* hh = f == 0 ? h1 : h2;
        const double* pp = f == 0 ? p1 : p2;
        const double hc = f == 0 ? hc1 : hc2;
        const double psi = f == 0 ? psi1 : psi2;
        const double dpsi = f == 0 ? dpsi1 : dpsi2;
        e += 2.0 / j *
             (dpsi * jh * jh * pp[r] * pp[q] -
              psi * jh / 3.0 *
                  (hh[r] * delta[q] + delta[r] * hh[q] - hc / 3.0 * dd - hc * id));
      }
      const double m = fabs(e);
      if (m > largest) largest = m;
      if (r < 3 && q < 3 && m > normal) normal = m;
    }
  if (largest > gmax) gmax = largest;
  if (normal > kmax) kmax = normal;
}

// Stress of one point. f: deformation gradient (columns), u: its stretch
// tensor in the co-rotated frame (six components); stress out in that frame.
// C is taken as u u (= F^T F), so the stress does not depend on how the
// rotation is split between f and the frame. gmax, kmax: running time-step
// moduli.
KESTROM_HD inline void mat_tissue_dispersed_point(double* stress, const double* f,
                                                  const double* u, const double* hist,
                                                  const double* cmat, double& gmax,
                                                  double& kmax) {
  (void)f;
  namespace h = tissue_hist;
  namespace s = tissue_slot;
  using namespace tissue_detail;
  // 1. C, its invariants and inverse.
  constexpr double ident[6] = {1.0, 1.0, 1.0, 0.0, 0.0, 0.0};
  double cm[6];
  sandwich(u, ident, cm);
  const double i1 = cm[kXX] + cm[kYY] + cm[kZZ];
  const double det = cm[kXX] * (cm[kYY] * cm[kZZ] - cm[kYZ] * cm[kYZ]) -
                     cm[kXY] * (cm[kXY] * cm[kZZ] - cm[kYZ] * cm[kXZ]) +
                     cm[kXZ] * (cm[kXY] * cm[kYZ] - cm[kYY] * cm[kXZ]);
  const double j = sqrt(det);
  double ci[6];
  ci[kXX] = (cm[kYY] * cm[kZZ] - cm[kYZ] * cm[kYZ]) / det;
  ci[kYY] = (cm[kXX] * cm[kZZ] - cm[kXZ] * cm[kXZ]) / det;
  ci[kZZ] = (cm[kXX] * cm[kYY] - cm[kXY] * cm[kXY]) / det;
  ci[kXY] = (cm[kYZ] * cm[kXZ] - cm[kXY] * cm[kZZ]) / det;
  ci[kYZ] = (cm[kXY] * cm[kXZ] - cm[kXX] * cm[kYZ]) / det;
  ci[kXZ] = (cm[kXY] * cm[kYZ] - cm[kYY] * cm[kXZ]) / det;
  const double jh = 1.0 / cbrt(det);  // J^-2/3, det C = J^2
  // 2. Dispersion weights.
  double w1, w2, w3;
  if (rounded(cmat[s::kTexture]) == 1) {
    w1 = hist[h::kWeights], w2 = hist[h::kWeights + 1], w3 = hist[h::kWeights + 2];
  } else {
    const double v = exp(-2.0 * cmat[s::kZeta] * cmat[s::kZeta]);
    const double fs = cmat[s::kInPlaneShare];
    w1 = 0.5 * (1.0 + v), w2 = fs * 0.5 * (1.0 - v), w3 = (1.0 - fs) * 0.5 * (1.0 - v);
  }
  // 3. Structure tensors.
  const double* a = hist + h::kAxisA;
  const double* b = hist + h::kAxisB;
  const double* c = hist + h::kAxisC;
  const int families = rounded(cmat[s::kFamilies]) > 1 ? 2 : 1;
  double h1[6], h2[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  if (families == 1) {
    structure(a, b, c, w1, w2, 0.0, w3, h1);
  } else {
    const double th = cmat[s::kTheta];
    const double cs = cos(th), sn = sin(th);
    const double haa = w1 * cs * cs + w2 * sn * sn, hbb = w1 * sn * sn + w2 * cs * cs;
    const double hab = (w2 - w1) * sn * cs;
    structure(a, b, c, haa, hbb, hab, w3, h1);
    structure(a, b, c, haa, hbb, -hab, w3, h2);
  }
  // 4. Fibre invariants; 5. stress factors.
  const double hc1 = contract(h1, cm), hc2 = contract(h2, cm);
  const double i4 = jh * hc1;
  const double i4b = families == 2 ? jh * hc2 : i4;
  const FibreFactors ff = fibre_factors(cmat, i4, i4b);
  const double psi2 = families == 2 ? ff.psi2 : 0.0;
  // 6. Second Piola-Kirchhoff stress.
  const double mu = cmat[s::kMu], kappa = cmat[s::kKappa];
  double sp[6];
  for (int q = 0; q < 6; ++q)
    sp[q] = 2.0 * mu * jh * (ident[q] - i1 / 3.0 * ci[q]) + kappa * (det - 1.0) * ci[q] +
            jh * ff.psi1 * (h1[q] - hc1 / 3.0 * ci[q]) +
            jh * psi2 * (h2[q] - hc2 / 3.0 * ci[q]);
  // 7. Cauchy stress in the point's frame.
  sandwich(u, sp, stress);
  for (int q = 0; q < 6; ++q) stress[q] /= j;
  // 8. Time-step moduli.
  if (rounded(cmat[s::kStiffness]) == 1) {
    double t = ff.t1;
    if (families == 2 && (ff.t2 > t || t != t)) t = ff.t2;
    if (t > gmax) gmax = t;
    if (kappa > kmax) kmax = kappa;
    return;
  }
  // d psi / d I4 by a central difference of the scalar fibre law.
  const double d1 = 1e-6 * i4, d2 = 1e-6 * i4b;
  const FibreFactors up = fibre_factors(cmat, i4 + d1, i4b + d2);
  const FibreFactors dn = fibre_factors(cmat, i4 - d1, i4b - d2);
  const double dpsi1 = (up.psi1 - dn.psi1) / (2.0 * d1);
  const double dpsi2 = (up.psi2 - dn.psi2) / (2.0 * d2);
  double uh1[6], uh2[6];
  sandwich(u, h1, uh1);
  sandwich(u, h2, uh2);
  tissue_tangent_moduli(cm, j, jh, i1, mu, kappa, families, uh1, uh2, hc1, hc2, ff.psi1, psi2,
                        dpsi1, dpsi2, gmax, kmax);
}
