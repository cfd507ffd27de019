// Helpers shared by the two Bergstrom-Boyce polymer models (types 40 and 63):
// the inverse Langevin function, the right Cauchy-Green tensor of the stored
// deformation gradient, the eight-chain network energy and the search for the
// flowing fraction of network B. Host-and-device, no globals.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_record.h"
#include "numerics.h"

// Inverse Langevin function L^-1(x) with the cap c (0 < c < 1): the tangent
// form below 0.84136, 1/(sign x - x) up to the cap, and beyond it the line
// that meets 1/(1 - |x|) at c in value and slope, so a chain stretch at or
// above the locking stretch still gives a finite stress. The constants are
// the single-precision values widened to double; the sign comes from the
// sign bit (-0 counts as negative).
KESTROM_HD inline double linv_(double x, double c) {
  const double ax = fabs(x);
  const double s = copysign(1.0, x);
  if (ax < 0.8413599729537964)
    return 1.314460039138794 * tan(1.589859962463379 * x) + 0.912090003490448 * x;
  if (ax < c) return 1.0 / (s - x);
  return s * (1.0 / (1.0 - c) + (ax - c) / ((1.0 - c) * (1.0 - c)));
}

// C = F^T F from the stored columns of F (f(i, j) at i + 3 j), in the stress
// order xx, yy, zz, xy, yz, zx.
KESTROM_HD inline void cauchygreenright_(const double* f, double* c) {
  const double* f1 = f;
  const double* f2 = f + 3;
  const double* f3 = f + 6;
  c[kXX] = f1[0] * f1[0] + f1[1] * f1[1] + f1[2] * f1[2];
  c[kYY] = f2[0] * f2[0] + f2[1] * f2[1] + f2[2] * f2[2];
  c[kZZ] = f3[0] * f3[0] + f3[1] * f3[1] + f3[2] * f3[2];
  c[kXY] = f1[0] * f2[0] + f1[1] * f2[1] + f1[2] * f2[2];
  c[kYZ] = f2[0] * f3[0] + f2[1] * f3[1] + f2[2] * f3[2];
  c[kXZ] = f3[0] * f1[0] + f3[1] * f1[1] + f3[2] * f1[2];
}

// Evaluations the flowing-fraction search of both models allows: the CPU
// routines' bound and the device's.
inline constexpr int32_t kBbSearchEvaluations = 40;
inline constexpr int32_t kBbDeviceSearchEvaluations = 20;

// Where the device's update of either model differs from the CPU routine
// (the CPU's value by default): the bound of the flowing-fraction search.
struct BbVariant {
  int32_t evaluations = kBbSearchEvaluations;
};

namespace bb_detail {

// ln(beta / sinh beta); from beta = 20 on as ln beta - beta - ln((1 -
// e^(-2 beta)) / 2), which does not overflow where sinh beta does (beta
// beyond about 710).
KESTROM_HD inline double log_beta_over_sinh(double beta) {
  const double b = fabs(beta);
  if (b < 20.0) return log(beta / sinh(beta));
  return log(b) - b - log(-0.5 * expm1(-2.0 * b));
}

// Stored energy per unit reference volume of the mean stress p = K ev, ev
// the logarithmic volumetric strain (ln J when the strain follows the volume
// exactly): its work per reference volume is J p d(ev), so W = K (J ev - J +
// 1) with J = e^ev (K ev^2 / 2 only to second order: at J = 0.2 it is 2.7
// times W, at J = 8 a quarter of it). Taken from ev, not det F, so that it is
// the work of the mean stress the model applies also where a crushed
// element's strain has drifted from its volume. Written with expm1 so that
// small strains keep their digits.
KESTROM_HD inline double log_volumetric_energy(double bulk, double ev) {
  const double em = expm1(ev);
  return bulk * (ev * em - (em - ev));
}

// Reduced chain energy w = lL lambda beta + lL^2 ln(beta / sinh beta) for a
// chain stretch below the cap c of the inverse Langevin argument, where
// beta = L^-1(lambda / lL) and dw/dlambda = lL beta. From the cap on beta
// follows the linear continuation of linv_, and w continues as the integral
// of lL beta from the cap's stretch c lL, so the energy stays the work of
// the network's stress past the locking stretch.
KESTROM_HD inline double chain_energy(double lock, double lambda, double beta, double cap) {
  if (fabs(lambda / lock) < cap)
    return lock * lambda * beta + lock * lock * log_beta_over_sinh(beta);
  const double at_cap = cap * lock;
  const double beta_cap = 1.0 / (1.0 - cap);
  const double slope = 1.0 / (lock * (1.0 - cap) * (1.0 - cap));  // dbeta/dlambda
  const double d = lambda - at_cap;
  return lock * at_cap * beta_cap + lock * lock * log_beta_over_sinh(beta_cap) +
         lock * d * (beta_cap + 0.5 * slope * d);
}

// Equivalent strain sqrt(2/3 e:e) of a tensor-shear strain.
KESTROM_HD inline double equivalent(const double* e) {
  return sqrt(
      2.0 / 3.0 *
      (e[0] * e[0] + e[1] * e[1] + e[2] * e[2] + 2.0 * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5])));
}

// Chain stretch of the viscous strain: total strain (tensor shears) minus
// the trial elastic strain of network B, principal values made deviatoric,
// sqrt of the mean of exp(2 e_i).
KESTROM_HD inline double viscous_chain_stretch(const double* strain, const double* elastic) {
  const double v[6] = {strain[0] - elastic[0],       strain[1] - elastic[1],
                       strain[2] - elastic[2],       0.5 * strain[3] - elastic[3],
                       0.5 * strain[4] - elastic[4], 0.5 * strain[5] - elastic[5]};
  double e[3];
  eigval_3x3_symm_(v, e);
  const double mean = (e[0] + e[1] + e[2]) / 3.0;
  return sqrt((exp(2.0 * (e[0] - mean)) + exp(2.0 * (e[1] - mean)) + exp(2.0 * (e[2] - mean))) /
              3.0);
}

// Equivalent stress of network B after the fraction phi of its trial
// elastic strain has flowed; b: principal squared trial stretches.
KESTROM_HD inline double network_b_stress(const double* b, double phi, double mu_b, double lock,
                                          double beta0, double cap) {
  const double t0 = pow(b[0], 1.0 - phi), t1 = pow(b[1], 1.0 - phi), t2 = pow(b[2], 1.0 - phi);
  const double m = (t0 + t1 + t2) / 3.0;
  const double lb = sqrt(m);
  const double beta = linv_(lb / lock, cap);
  return sqrt(1.5) * mu_b * beta / (lb * beta0) *
         sqrt((t0 - m) * (t0 - m) + (t1 - m) * (t1 - m) + (t2 - m) * (t2 - m));
}

// Stored energy density of network B once the fraction phi of its trial
// elastic strain has flowed: the eight-chain energy of network A's form, with
// mu_B, at the chain stretch of the squared stretches b_i^(1 - phi) left (the
// elastic part of its deformation). What flows is dissipated, so this and not
// a small-strain product of stress and strain is what the network holds.
KESTROM_HD inline double network_b_energy(const double* b, double phi, double mu_b, double lock,
                                          double w1, double cap) {
  const double t0 = pow(b[0], 1.0 - phi), t1 = pow(b[1], 1.0 - phi), t2 = pow(b[2], 1.0 - phi);
  const double lb = sqrt((t0 + t1 + t2) / 3.0);
  const double beta = linv_(lb / lock, cap);
  return 2.25 * mu_b * (chain_energy(lock, lb, beta, cap) - w1) / (w1 * w1);
}

// Search for the flowing fraction phi in [0, 1] where network B's stress
// meets the flow stress: eval(phi, seq, tau) gives both. Regula falsi between
// the kept differences d+ > 0 and d- < 0 once both are known, the midpoint of
// the bounds otherwise; stop when |R| < 0.001 (R the difference over
// max(seq + tau, 1e-5 mu_B)), or, with elastic_stop, at phi = 0 with R < 0.
// At most `evaluations`; when they are used up the last new phi is taken
// with the stress of the last evaluation. Returns phi; seq of that stress.
template <class Eval>
KESTROM_HD inline double flowing_fraction(const Eval& eval, double mu_b, bool elastic_stop,
                                          double& seq, int32_t evaluations) {
  double phi = 0.0, lower = 0.0, upper = 1.0, d_plus = 0.0, d_minus = 0.0;
  bool have_plus = false, have_minus = false;
  for (int32_t n = 1; n <= evaluations; ++n) {
    double tau;
    eval(phi, seq, tau);
    const double d = seq - tau;
    const double sum = seq + tau;
    const double r = d / (sum > 1e-5 * mu_b ? sum : 1e-5 * mu_b);
    if (fabs(r) < 0.001) break;
    if (elastic_stop && phi == 0.0 && r < 0.0) break;
    if (r > 0.0) {
      lower = phi, d_plus = d, have_plus = true;
    } else {
      upper = phi, d_minus = d, have_minus = true;
    }
    phi = (have_plus && have_minus && d_plus > 0.0 && d_minus < 0.0)
              ? lower + d_plus / (d_plus - d_minus) * (upper - lower)
              : 0.5 * (lower + upper);
  }
  return phi;
}

}  // namespace bb_detail
