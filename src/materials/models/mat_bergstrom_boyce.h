// BERGSTROM_BOYCE (type 40): the older two-network polymer model, kept for
// existing decks (BB, type 63, replaces it). Network A is an eight-chain
// network softened by a stretch-driven volume fraction; the second network
// is, with mu_B != 0, a second eight-chain network in series with a viscous
// element (two flow laws), with mu_B = 0 a nonlinear dashpot on an
// exponentially smoothed deviatoric strain rate. Mean stress linear in the
// logarithmic volumetric strain; failure by the chain stretch of network A
// and by the tensile work of the second network.
//
// Host-and-device body; dt is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/models/bergstrom_boyce_common.h"

// History of a point, counted from 0.
namespace bbl_hist {
inline constexpr int kVolumeFraction = 0;
inline constexpr int kDamage = 1;
inline constexpr int kChainStretch = 2;
inline constexpr int kViscousStrain = 4;
inline constexpr int kEnergy = 5;    // energy density times the reference volume
inline constexpr int kNetworkB = 6;  // mu_B != 0: elastic log strain; 0: smoothed rate
inline constexpr int kCount = 12;
}  // namespace bbl_hist

// Card slots of the record.
namespace bbl_slot {
inline constexpr int kYoung = 1;  // 3 mu after the card step
inline constexpr int kMu = 6;
inline constexpr int kLock = 7;
inline constexpr int kA0 = 8;
inline constexpr int kA1 = 9;
inline constexpr int kVfMax = 10;
inline constexpr int kRate0 = 11;
inline constexpr int kXi = 12;
inline constexpr int kB = 13;
inline constexpr int kTau0 = 14;
inline constexpr int kQ = 15;
inline constexpr int kC = 16;
inline constexpr int kM = 17;
inline constexpr int kDecay = 18;
inline constexpr int kWorkCritical = 20;
inline constexpr int kLamFail = 21;
inline constexpr int kB0 = 22;
inline constexpr int kB1 = 23;
inline constexpr int kB2 = 24;
inline constexpr int kMuB = 25;
inline constexpr int kBeta0 = 29;
inline constexpr int kW1 = 30;
inline constexpr int kErode = 80;
inline constexpr double kCap = 0.99;
}  // namespace bbl_slot

// beta0 and w1, written once per material.
KESTROM_HD inline void bergstrom_boyce_material_constants(double* cmat) {
  namespace s = bbl_slot;
  const double lock = cmat[s::kLock];
  const double beta0 = linv_(1.0 / lock, s::kCap);
  cmat[s::kBeta0] = beta0;
  cmat[s::kW1] = bb_detail::chain_energy(lock, 1.0, beta0, s::kCap);
}

// Start-up of one point: chain stretch 1; shear, bulk and damping term of
// the element's stiffness record.
KESTROM_HD inline void init_mat_bergstrom_boyce_point(const double* cmat, double* hist,
                                                      double& shear, double& bulk,
                                                      double& damping) {
  namespace s = bbl_slot;
  const double k = cmat[mat_slot::kBulkModulus];
  const double mu = cmat[mat_slot::kShearModulus];
  bulk = k;
  if (cmat[s::kMuB] != 0.0) {
    shear = 20.0 * mu + cmat[s::kMuB];
    damping = 0.0;
  } else {
    shear = 20.0 * mu;
    const double b0 = cmat[s::kB0], tau0 = cmat[s::kTau0];
    const double sv = b0 != b0 ? tau0 : fmax(b0, tau0);
    const double km = fmax(k, cmat[s::kYoung]);
    damping = sv / sqrt(2.0 * cmat[mat_slot::kDensity] * km);
  }
  hist[bbl_hist::kChainStretch] = 1.0;
}

namespace bbl_detail {

// Flow stress at the rate `rate` and chain stretch `chain`: law 1 when
// b0 != 0, law 2 when m != 0, else 0; 0 as well at no rate or rate0 <= 0.
KESTROM_HD inline double flow_stress(const double* cmat, double rate, double chain,
                                     double viscous) {
  namespace s = bbl_slot;
  const double rate0 = cmat[s::kRate0];
  if (rate == 0.0 || !(rate0 > 0.0)) return 0.0;
  const double xi = cmat[s::kXi];
  if (cmat[s::kB0] != 0.0)
    return cmat[s::kB0] * pow(fmax(chain - 1.0 + xi, 0.0), cmat[s::kB1]) *
           pow(rate / rate0, cmat[s::kB2]);
  const double m = cmat[s::kM];
  if (m != 0.0)
    return (cmat[s::kTau0] + cmat[s::kQ] * (1.0 - exp(-cmat[s::kC] * viscous))) *
           pow(rate / (rate0 * pow(chain - 1.0 + xi, cmat[s::kB])), 1.0 / m);
  return 0.0;
}

}  // namespace bbl_detail

// Stress update of one point. strain/deps: total strain and its increment
// (engineering shears); f: deformation gradient (columns); volume: the
// point's volume; bfac: set to the relaxation factor of the rate smoothing;
// counter: failed-point counter; variant: the device's differences.
KESTROM_HD inline void mat_bergstrom_boyce_point(const double* strain, const double* deps,
                                                 double* stress, const double* f, double* hist,
                                                 const double* cmat, double volume, double& bfac,
                                                 int32_t& counter, double dt,
                                                 const BbVariant& variant = {}) {
  namespace h = bbl_hist;
  namespace s = bbl_slot;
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
  // 8. Relaxation factor of the rate smoothing.
  const double cdec = cmat[s::kDecay];
  const double g = cdec > 0.0 ? exp(-dt / cdec) : 0.0;
  bfac = g;
  if (erode <= 1 && damage == 1.0) {
    mean_only();
    return;
  }
  // 3. Chain stretch of network A and its increase.
  const double mu = cmat[s::kMu], lock = cmat[s::kLock];
  const double beta0 = cmat[s::kBeta0], w1 = cmat[s::kW1];
  double c[6];
  cauchygreenright_(f, c);
  const double iso = 1.0 / cbrt(jac * jac);
  for (double& v : c) v *= iso;
  const double tr = c[0] + c[1] + c[2];
  const double lambda = sqrt(tr / 3.0);
  const double rise = fmax(lambda - hist[h::kChainStretch], 0.0);
  // 4. Volume fraction.
  double& vf = hist[h::kVolumeFraction];
  const double vf_max = cmat[s::kVfMax];
  const double trial = vf + (vf_max - vf) * cmat[s::kA0] * pow(lambda / lock, cmat[s::kA1]) * rise;
  if (trial == trial) vf = fmin(vf_max, trial);
  // 5. Network A.
  const double beta = linv_(lambda / lock, s::kCap);
  const double fa = mu * (1.0 - vf) / (jac * lambda) * (beta / beta0);
  double sig[6];
  for (int i = 0; i < 6; ++i) sig[i] = fa * (c[i] - (i < 3 ? tr / 3.0 : 0.0));
  // 6. Chain-stretch failure.
  const double lam_fail = cmat[s::kLamFail];
  if (lam_fail > 1.0) damage = fmin(1.0, fmax(damage, (lambda - 1.0) / (lam_fail - 1.0)));
  // 7. Energy density.
  double energy =
      2.25 * (1.0 - vf) * mu * (chain_energy(lock, lambda, beta, s::kCap) - w1) / (w1 * w1) +
      log_volumetric_energy(cmat[mat_slot::kBulkModulus], ev);
  // 10-11. Second network.
  const double mu_b = cmat[s::kMuB];
  double* nb = hist + h::kNetworkB;
  double sb[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  double dgamma = 0.0;
  if (mu_b != 0.0) {
    const double dmean = (deps[0] + deps[1] + deps[2]) / 3.0;
    double eb[6];
    for (int i = 0; i < 3; ++i) eb[i] = nb[i] + deps[i] - dmean;
    for (int i = 3; i < 6; ++i) eb[i] = nb[i] + 0.5 * deps[i];
    double ep[3];
    eigval_3x3_symm_(eb, ep);
    const double b[3] = {exp(2.0 * ep[0]), exp(2.0 * ep[1]), exp(2.0 * ep[2])};
    const double eeq = equivalent(eb);
    const double chain = cmat[s::kB0] != 0.0 ? viscous_chain_stretch(strain, eb) : lambda;
    if (eeq > 0.0) {
      const double viscous = hist[h::kViscousStrain];
      auto rate_of = [&](double phi) { return dt > 0.0 ? sqrt(1.5) * eeq * phi / dt : 0.0; };
      auto eval = [&](double phi, double& seq, double& tau) {
        tau = bbl_detail::flow_stress(cmat, rate_of(phi), chain, viscous);
        seq = network_b_stress(b, phi, mu_b, lock, beta0, s::kCap);
      };
      double seq = 0.0;
      const double phi = flowing_fraction(eval, mu_b, false, seq, variant.evaluations);
      for (int i = 0; i < 6; ++i) {
        sb[i] = 2.0 / 3.0 * seq * eb[i] / eeq;
        nb[i] = (1.0 - phi) * eb[i];
      }
      energy += network_b_energy(b, phi, mu_b, lock, w1, s::kCap);
      dgamma = rate_of(phi) * dt;
    } else {
      for (int i = 0; i < 6; ++i) nb[i] = eb[i];
    }
  } else {
    const double inv = 1.0 / fmax(dt, 1e-10);
    const double rmean = (deps[0] + deps[1] + deps[2]) * inv / 3.0;
    for (int i = 0; i < 6; ++i)
      nb[i] = g * nb[i] + (1.0 - g) * (deps[i] * inv - (i < 3 ? rmean : 0.0));
    const double rate = sqrt(2.0 / 3.0 *
                             (nb[0] * nb[0] + nb[1] * nb[1] + nb[2] * nb[2] +
                              2.0 * (nb[3] * nb[3] + nb[4] * nb[4] + nb[5] * nb[5])));
    if (rate > 0.0 && cmat[s::kRate0] > 0.0) {
      const double tau = bbl_detail::flow_stress(cmat, rate, lambda, hist[h::kViscousStrain]);
      for (int i = 0; i < 6; ++i) sb[i] = 2.0 / 3.0 * tau / rate * nb[i];
    }
    dgamma = rate * dt;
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
  const double to_current = mu_b != 0.0 && jac > 0.0 ? 1.0 / jac : 1.0;
  for (int i = 0; i < 6; ++i) stress[i] = sig[i] + sb[i] * to_current + (i < 3 ? p : 0.0);
}
