// BB / BERGSTROM_BOYCE_CLASSIC (type 63): two-network polymer model. Network
// A is an eight-chain hyperelastic network (equilibrium), network B a second
// eight-chain network in series with a nonlinear viscous element; a linear
// bulk law on the logarithmic volumetric strain gives the mean stress.
// Options: Ogden-Roxburgh softening on unloading, a yield stress of the
// viscous element as a number or a curve of the viscous strain, failure by
// the chain stretch of network A and by the tensile work of network B.
//
// Host-and-device template over the curve hook; dt is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/models/bergstrom_boyce_common.h"
#include "materials/models/curve_lookup.h"

// History of a point, counted from 0.
namespace bb_hist {
inline constexpr int kSoftening = 0;  // 1 - eta
inline constexpr int kDamage = 1;
inline constexpr int kChainStretch = 2;
inline constexpr int kViscousStrain = 4;
inline constexpr int kEnergy = 5;     // energy density times the reference volume
inline constexpr int kMaxEnergy = 6;  // largest strain-energy density reached
inline constexpr int kElastic = 7;    // elastic log strain of network B (tensor shears)
inline constexpr int kCount = 13;
}  // namespace bb_hist

// Card slots of the record.
namespace bb_slot {
inline constexpr int kMuA = 6;
inline constexpr int kLock = 7;
inline constexpr int kR = 8;
inline constexpr int kM = 9;
inline constexpr int kQ = 10;
inline constexpr int kMuB = 14;
inline constexpr int kB0 = 15;
inline constexpr int kB1 = 16;
inline constexpr int kB2 = 17;
inline constexpr int kXi = 18;
inline constexpr int kYield = 19;
inline constexpr int kRate0 = 20;
inline constexpr int kWorkCritical = 22;
inline constexpr int kLamFail = 23;
inline constexpr int kCap = 24;
inline constexpr int kYieldCurve = 28;  // internal curve index, 0 for a number
inline constexpr int kBeta0 = 29;
inline constexpr int kW1 = 30;
inline constexpr int kErode = 80;
}  // namespace bb_slot

// The constants of the start-up, written once per material: the cap (0.99
// when 0), beta0 = L^-1(1/lL) and w1 = w(1).
KESTROM_HD inline void bb_material_constants(double* cmat) {
  namespace s = bb_slot;
  if (cmat[s::kCap] == 0.0) cmat[s::kCap] = 0.99;
  const double lock = cmat[s::kLock];
  const double beta0 = linv_(1.0 / lock, cmat[s::kCap]);
  cmat[s::kBeta0] = beta0;
  cmat[s::kW1] = bb_detail::chain_energy(lock, 1.0, beta0, cmat[s::kCap]);
}

// Start-up of one point: chain stretch 1 when 0; the shear and bulk moduli
// of the element's stiffness record.
KESTROM_HD inline void init_mat_bb_point(const double* cmat, double* hist, double& shear,
                                         double& bulk) {
  if (hist[bb_hist::kChainStretch] == 0.0) hist[bb_hist::kChainStretch] = 1.0;
  shear = 20.0 * cmat[bb_slot::kMuA] + cmat[bb_slot::kMuB];
  bulk = cmat[mat_slot::kBulkModulus];
}

// Stress update of one point. strain/deps: total strain and its increment
// (engineering shears); f: deformation gradient (columns); volume: the
// point's volume; counter: failed-point counter; variant: the device's
// differences.
template <class Curve>
KESTROM_HD inline void mat_bb_point(const double* strain, const double* deps, double* stress,
                                    const double* f, double* hist, const double* cmat,
                                    double volume, int32_t& counter, double dt, const Curve& curve,
                                    const BbVariant& variant = {}) {
  namespace h = bb_hist;
  namespace s = bb_slot;
  using namespace bb_detail;
  // 1-2. Mean stress; a failed point carries only it.
  const double ev = strain[0] + strain[1] + strain[2];
  const double p = cmat[mat_slot::kBulkModulus] * ev;
  const double jac = determinant_(f);
  const double er = cmat[s::kErode];
  const int32_t erode = static_cast<int32_t>(er >= 0.0 ? er + 0.5 : er - 0.5);
  double& damage = hist[h::kDamage];
  auto mean_only = [&]() {
    stress[0] = stress[1] = stress[2] = p;
    stress[3] = stress[4] = stress[5] = 0.0;
    if (erode == 1) ++counter;
  };
  if (erode <= 1 && damage == 1.0) {
    mean_only();
    return;
  }
  // 3. Yield stress of the viscous element.
  const int32_t lc = static_cast<int32_t>(cmat[s::kYieldCurve] + 0.5);
  const double yield =
      lc != 0 ? curve.value(lc, hist[h::kViscousStrain], nullptr) : cmat[s::kYield];
  // 4. Network A.
  const double mu_a = cmat[s::kMuA], lock = cmat[s::kLock], cap = cmat[s::kCap];
  const double beta0 = cmat[s::kBeta0], w1 = cmat[s::kW1];
  double c[6];
  cauchygreenright_(f, c);
  const double iso = 1.0 / cbrt(jac * jac);
  for (double& v : c) v *= iso;
  const double tr = c[0] + c[1] + c[2];
  const double lambda = sqrt(tr / 3.0);
  const double beta = linv_(lambda / lock, cap);
  // 5. Chain-stretch failure.
  const double lam_fail = cmat[s::kLamFail];
  if (lam_fail > 1.0) {
    const double d = (lambda - 1.0) / (lam_fail - 1.0);
    damage = fmin(1.0, fmax(damage, d));
  }
  // 6-7. Energy and softening. At or above the largest energy reached (the
  // undeformed start included, where the quotient would be 0/0) eta is 1.
  const double w_a = 2.25 * mu_a * (chain_energy(lock, lambda, beta, cap) - w1) / (w1 * w1);
  const double w = w_a + 0.5 * p * ev;
  double& w_max = hist[h::kMaxEnergy];
  if (w == w && w > w_max) w_max = w;
  double eta = 1.0;
  const double r = cmat[s::kR];
  if (r > 0.0 && w < w_max) eta = 1.0 - erf((w_max - w) / (cmat[s::kQ] * w_max + cmat[s::kM])) / r;
  // Stored: the softened network A and the mean stress's own energy (the
  // mean stress is not softened).
  double energy = w_a * eta + log_volumetric_energy(cmat[mat_slot::kBulkModulus], ev);
  // 8. Deviatoric stress of network A.
  const double fa = mu_a * eta / (jac * lambda) * (beta / beta0);
  double sig[6];
  for (int i = 0; i < 6; ++i) sig[i] = fa * (c[i] - (i < 3 ? tr / 3.0 : 0.0));
  // 9. Trial elastic strain of network B.
  const double dmean = (deps[0] + deps[1] + deps[2]) / 3.0;
  double eb[6];
  for (int i = 0; i < 3; ++i) eb[i] = hist[h::kElastic + i] + deps[i] - dmean;
  for (int i = 3; i < 6; ++i) eb[i] = hist[h::kElastic + i] + 0.5 * deps[i];
  double ep[3];
  eigval_3x3_symm_(eb, ep);
  const double b[3] = {exp(2.0 * ep[0]), exp(2.0 * ep[1]), exp(2.0 * ep[2])};
  const double eeq = equivalent(eb);
  // 10. Viscous chain stretch.
  const double lam_p = viscous_chain_stretch(strain, eb);
  // 11. Flowing fraction and the stress of network B.
  const double mu_b = cmat[s::kMuB];
  double sb[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  double dgamma = 0.0;
  if (eeq > 0.0) {
    const double b0 = cmat[s::kB0], b1 = cmat[s::kB1], b2 = cmat[s::kB2];
    const double rate0 = cmat[s::kRate0];
    const double chain = fmax(lam_p - 1.0 + cmat[s::kXi], 0.0);
    auto eval = [&](double phi, double& seq, double& tau) {
      const double rate = dt > 0.0 ? sqrt(1.5) * eeq * phi / dt : 0.0;
      tau = yield + b0 * pow(chain, b1) * pow(rate / rate0, b2);
      seq = network_b_stress(b, phi, mu_b, lock, beta0, cap);
    };
    double seq = 0.0;
    const double phi = flowing_fraction(eval, mu_b, true, seq, variant.evaluations);
    for (int i = 0; i < 6; ++i) {
      sb[i] = 2.0 / 3.0 * seq * eb[i] / eeq;
      hist[h::kElastic + i] = (1.0 - phi) * eb[i];
    }
    energy += network_b_energy(b, phi, mu_b, lock, w1, cap);
    dgamma = sqrt(1.5) * eeq * phi;
  } else {
    for (int i = 0; i < 6; ++i) hist[h::kElastic + i] = eb[i];
  }
  // 12. Work failure.
  const double wc = cmat[s::kWorkCritical];
  if (wc != 0.0) {
    double sp[3];
    eigval_3x3_symm_(sb, sp);
    const double s1 = fmax(sp[0], fmax(sp[1], sp[2]));
    damage = fmin(1.0, damage + fmax(s1 + p, 0.0) * dgamma / wc);
  }
  // 13-14. Stress and history.
  hist[h::kSoftening] = 1.0 - eta;
  hist[h::kChainStretch] = lambda;
  hist[h::kViscousStrain] += dgamma;
  // The density is per unit reference volume: V / J.
  hist[h::kEnergy] = jac > 0.0 ? energy * (volume / jac) : 0.0;
  if (damage == 1.0 && erode <= 1) {
    mean_only();
    return;
  }
  // Network B's eight-chain stress of its isochoric elastic stretch is a
  // Kirchhoff stress (per unit reference volume, as J times network A's); the
  // Cauchy stress is it over J, so that its work is what the network stores
  // plus what its viscous element dissipates. (The flow search and the work
  // criterion take it as it is.)
  const double to_current = jac > 0.0 ? 1.0 / jac : 1.0;
  for (int i = 0; i < 6; ++i) stress[i] = sig[i] + sb[i] * to_current + (i < 3 ? p : 0.0);
}
