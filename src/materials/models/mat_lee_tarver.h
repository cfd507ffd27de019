// MAT_LEE_TARVER (type 46): a solid high explosive that ignites and burns
// to gaseous products (ignition and growth). Each point holds a mixture of
// the unreacted explosive (an elastic-plastic solid with a JWL equation of
// state) and the reaction products (a JWL equation of state) with the
// reacted mass fraction F. Both phases take the volumetric increment, their
// pressures are brought into equilibrium by exchanging volume at constant
// mixture volume and energy, the reaction advances F, and the mixture stress
// is returned.
//
// The point body is a host-and-device template over a diagnostics hook that
// receives the state of every equilibrium iteration from the 51st on; no
// globals, times are arguments.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/jwl.h"
#include "materials/material_record.h"
#include "materials/return_mapping.h"
#include "numerics.h"

// History of a point, counted from 0 (slot n of the layout tables is n - 1).
namespace lee_tarver_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kReacted = 1;  // F
inline constexpr int kIgnited = 3;
inline constexpr int kEnergyUnreacted = 4;  // E_u per unit initial mixture volume
inline constexpr int kEnergyProducts = 5;   // E_r
inline constexpr int kPressureUnreacted = 6;
inline constexpr int kPressureProducts = 7;
inline constexpr int kVolumeUnreacted = 8;   // V_u
inline constexpr int kVolumeProducts = 9;    // V_r
inline constexpr int kInitialVolume = 10;    // point volume at start-up
inline constexpr int kEnergyAccount = 11;    // E0_u V0 + V0 e0_r sum(dF)
inline constexpr int kViscousLength = 12;    // L_q
inline constexpr int kViscousPressure = 13;  // q of the last step
inline constexpr int kMisfit = 14;           // 1 - (1 - F) V_u - F V_r
inline constexpr int kCount = 15;
}  // namespace lee_tarver_hist

// Card slots of the record.
namespace lee_tarver_slot {
inline constexpr int kA = 6;  // yield stress A + B eps_p^n of the solid
inline constexpr int kB = 7;
inline constexpr int kN = 8;
inline constexpr int kUnreacted = 9;        // A_u, B_u, R1_u, R2_u, omega_u
inline constexpr int kProducts = 14;        // A_r, B_r, R1_r, R2_r, omega_r
inline constexpr int kReleasedEnergy = 19;  // e0_r
inline constexpr int kP0 = 20;
inline constexpr int kIgnitionMu = 22;  // a
inline constexpr int kExpB = 23;
inline constexpr int kExpC = 24;
inline constexpr int kExpD = 25;
inline constexpr int kExpE = 26;
inline constexpr int kExpG = 27;
inline constexpr int kIgnitionRate = 28;  // I
inline constexpr int kExpX = 29;
inline constexpr int kExpY = 30;
inline constexpr int kExpZ = 31;
inline constexpr int kF1 = 32;
inline constexpr int kF2 = 33;
inline constexpr int kF3 = 34;
inline constexpr int kG1 = 35;
inline constexpr int kG2 = 36;
inline constexpr int kLength = 37;  // L, 0: the cube root of the element volume
}  // namespace lee_tarver_slot

// Equilibrium iterations after which the diagnostics start, and the cap.
inline constexpr int32_t kLeeTarverQuietIterations = 50;
inline constexpr int32_t kLeeTarverIterationCap = 100;

// State of one equilibrium iteration, handed to the diagnostics hook.
struct LeeTarverIteration {
  int32_t iteration;
  bool capped;  // the last iteration: the cap is reached and the state kept
  double f, omega, energy_factor, error;
  double dv_u, dv_r, v_u, v_r, p_u, p_r, k_u, k_r;
  double w, e_u, e_r;  // W' and the phase energies
};

// The diagnostics hook of a body that does not report (the device, benchmarks).
struct NoLeeTarverNotes {
  KESTROM_HD void operator()(const LeeTarverIteration&) const {}
};

namespace lee_tarver_detail {

KESTROM_HD inline double pressure(const double* c, double v, double e) {
  return jwl_pressure_(c[0], c[1], c[2], c[3], c[4], v, e);
}
KESTROM_HD inline double stiffness(const double* c, double v, double e, double p) {
  return jwl_bulk_(c[0], c[1], c[2], c[3], c[4], v, e, p);
}
KESTROM_HD inline double at_least_zero(double x) {
  return x > 0.0 ? x : 0.0;
}

// Energy of a phase per unit initial volume of its own mass after its
// relative volume moves from v_old to v: the pressure work of the step by
// the trapezoidal rule, E = E_old - (p_old + p)(v - v_old)/2. The JWL
// pressure is linear in the energy, so the rule is solved for E in closed
// form; p_old is taken from the stored state (v_old, E_old), which the
// reaction of the last step may have changed.
KESTROM_HD inline double phase_energy(const double* c, double v_old, double v, double energy_old) {
  const double p_old = pressure(c, v_old, energy_old / v_old);
  const double dv = v - v_old;
  return (energy_old - 0.5 * (p_old + pressure(c, v, 0.0)) * dv) / (1.0 + 0.5 * c[4] * dv / v);
}

}  // namespace lee_tarver_detail

// Energy per unit volume that makes the unreacted pressure zero at V = 1.
KESTROM_HD inline double lee_tarver_initial_energy(const double* cmat) {
  const double* u = cmat + lee_tarver_slot::kUnreacted;
  return -((1.0 - u[4] / u[2]) * u[0] * exp(-u[2]) + u[1] * (1.0 - u[4] / u[3]) * exp(-u[3])) /
         u[4];
}

// Record default, once per material before its points: p0 = 1 when 0.
KESTROM_HD inline void init_mat_lee_tarver_cmat_(double* cmat) {
  if (cmat[lee_tarver_slot::kP0] == 0.0) cmat[lee_tarver_slot::kP0] = 1.0;
}

// Start values of one point: V0 the point volume, element_volume and
// class_factor give the viscous length L_q.
KESTROM_HD inline void init_mat_lee_tarver_point(const double* cmat, double* hist, double v0,
                                                 double element_volume, double class_factor) {
  namespace h = lee_tarver_hist;
  const double e0 = lee_tarver_initial_energy(cmat);
  const double l = cmat[lee_tarver_slot::kLength];
  hist[h::kViscousLength] = (l != 0.0 ? l : cbrt(element_volume)) / class_factor;
  hist[h::kEnergyUnreacted] = e0;
  hist[h::kInitialVolume] = v0;
  hist[h::kEnergyAccount] = e0 * v0;
  hist[h::kVolumeUnreacted] = 1.0;
  hist[h::kVolumeProducts] = 1.0;
}

// Stress update of one point. deps: strain increment (engineering shears);
// bulk: the element's bulk accumulator, raised to the larger phase
// stiffness; dt the time step, first_cycle true in the cycle at the start
// time (no bulk viscosity). notes(iteration) receives every equilibrium
// iteration from the 51st on.
template <class Notes>
KESTROM_HD inline void mat_lee_tarver_point(const double* deps, double* stress, double* hist,
                                            const double* cmat, double& bulk, double dt,
                                            bool first_cycle, Notes&& notes) {
  using namespace lee_tarver_slot;
  using namespace lee_tarver_detail;
  namespace h = lee_tarver_hist;
  const double* unreacted = cmat + kUnreacted;
  const double* products = cmat + kProducts;
  const double g_mod = cmat[mat_slot::kShearModulus];
  const double rho0 = cmat[mat_slot::kDensity];
  const double e0_r = cmat[kReleasedEnergy];
  double f = hist[h::kReacted];

  // 1. Both phases take the volumetric increment.
  const double dev = deps[kXX] + deps[kYY] + deps[kZZ];
  const double grow = exp(dev);
  const double v_u_old = hist[h::kVolumeUnreacted], v_r_old = hist[h::kVolumeProducts];
  double v_u = v_u_old * grow;
  double v_r = v_r_old * grow;
  if (1.0 - v_u >= cmat[kIgnitionMu]) hist[h::kIgnited] = 1.0;
  const double v_mix = (1.0 - f) * v_u + f * v_r;

  // 2. Unreacted solid: its JWL state after the pressure work of the step,
  // and the plasticity of its deviator. The phase energies e are per unit
  // current phase volume.
  double s[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  double p_u = 0.0, e_u = 0.0, k_u = 0.0;
  double eps_p = hist[h::kPlasticStrain];
  if (f < 1.0) {
    e_u = phase_energy(unreacted, v_u_old, v_u, hist[h::kEnergyUnreacted] / (1.0 - f)) / v_u;
    p_u = pressure(unreacted, v_u, e_u);
    k_u = stiffness(unreacted, v_u, e_u, p_u);
    const double share = 1.0 / (1.0 - f);
    const double mean = (stress[kXX] + stress[kYY] + stress[kZZ]) * share / 3.0;
    const double dv = dev / 3.0;
    for (int i = 0; i < 3; ++i) s[i] = stress[i] * share - mean + 2.0 * g_mod * (deps[i] - dv);
    for (int i = 3; i < 6; ++i) s[i] = stress[i] * share + g_mod * deps[i];
    const double a = cmat[kA], b = cmat[kB], n = cmat[kN];
    const double sigma_y = a + b * pow(eps_p, n);
    double sigma_eff, deps_est = 0.0;
    int32_t plastic = 0;
    vonmises_1_(g_mod, sigma_y, sigma_eff, s, deps_est, plastic);
    if (plastic == 1) {
      const double sigma_yh = a + b * pow(eps_p + deps_est, n);
      double deps_p = 0.0;
      vonmises_2_(sigma_y, sigma_yh, sigma_eff, s, deps_est, eps_p, deps_p);
    }
  }

  // 3. Products.
  double p_r = 0.0, e_r = 0.0, k_r = 0.0;
  if (f > 0.0) {
    e_r = at_least_zero(phase_energy(products, v_r_old, v_r, hist[h::kEnergyProducts] / f)) / v_r;
    p_r = pressure(products, v_r, e_r);

    // 4. Pressure equilibrium by volume exchange at constant mixture volume
    // and energy.
    if (f > 0.001 && f < 1.0) {
      const double scale = fabs(p_r) > fabs(p_u) ? fabs(p_r) : fabs(p_u);
      const double w = e_r * f * v_r + (1.0 - f) * e_u * v_u;
      double omega = 0.2, previous = 1.0;
      int32_t it = 0;
      while (previous > 0.01 && w > 0.0) {
        ++it;
        const double ku = stiffness(unreacted, v_u, e_u, p_u);
        const double kr = stiffness(products, v_r, e_r, p_r);
        const double denominator = ku * f / v_u + kr * (1.0 - f) / v_r;
        if (!(denominator > 0.0)) break;
        double dv_u = f * omega * (p_u - p_r) / denominator;
        double dv_r = ((f - 1.0) / f) * dv_u;
        double limit = 1.0;
        if (fabs(dv_u) * limit > 0.1 * v_u) limit = 0.1 * v_u / fabs(dv_u);
        if (fabs(dv_r) * limit > 0.1 * v_r) limit = 0.1 * v_r / fabs(dv_r);
        dv_u *= limit;
        dv_r *= limit;
        double d = fabs(p_u - p_r);
        e_r = at_least_zero(e_r - (d + e_r) * dv_r / (2.0 * v_r));
        e_u = at_least_zero(e_u - (d + e_u) * dv_u / (2.0 * v_u));
        v_u += dv_u;
        v_r += dv_r;
        p_u = pressure(unreacted, v_u, e_u);
        p_r = pressure(products, v_r, e_r);
        d = fabs(p_u - p_r);
        e_u = at_least_zero(e_u - (e_u + d) * dv_u / (2.0 * v_u));
        e_r = at_least_zero(e_r - (d + e_r) * dv_r / (2.0 * v_r));
        const double w_now = (1.0 - f) * e_u * v_u + e_r * f * v_r;
        const double factor = w_now != 0.0 ? w / w_now : 1.0;
        if (w_now != 0.0) {
          e_u *= factor;
          e_r *= factor;
        }
        const double error = fabs((p_u - p_r) / (0.001 * e0_r + scale));
        omega *= error <= previous ? 1.1 : 0.5;
        const bool capped = it >= kLeeTarverIterationCap;
        if (it > kLeeTarverQuietIterations)
          notes(LeeTarverIteration{it, capped, f, omega, factor, error, dv_u, dv_r, v_u, v_r, p_u,
                                   p_r, ku, kr, w_now, e_u, e_r});
        if ((it > 20 && p_u < 0.0) || e_r == 0.0 || capped) break;
        previous = error;
      }
    }

    // 5. Phase stiffnesses of the final states.
    k_u = f < 1.0 ? stiffness(unreacted, v_u, e_u, p_u) : 0.0;
    k_r = stiffness(products, v_r, e_r, p_r);
    const double k_max = k_u > k_r ? k_u : k_r;
    if (k_max > bulk) bulk = k_max;
  } else if (k_u > bulk) {
    bulk = k_u;
  }

  // 6. Bulk viscosity in compression after the first cycle; phase energies
  // per unit initial mixture volume.
  const double rate = dt > 0.0 ? dev / dt : 0.0;
  double q = 0.0;
  if (rate < 0.0 && !first_cycle) {
    const double c = sqrt(((1.0 - f) * k_u + f * k_r) / rho0);
    const double l_q = hist[h::kViscousLength];
    q = rho0 * l_q * fabs(rate) * (1.5 * l_q * fabs(rate) + 0.06 * c);
  }
  const double q_bar = hist[h::kViscousPressure] + q;
  double energy_r = f * v_r * (e_r - 0.5 * q_bar * dev);
  double energy_u = (1.0 - f) * v_u * (e_u - 0.5 * q_bar * dev);
  const double p = (1.0 - f) * p_u + f * p_r + q;

  // 7. Reaction: ignition and two growth terms.
  if (hist[h::kIgnited] == 1.0 && f < 1.0) {
    const double mu = 1.0 / v_mix - 1.0;
    const double a = cmat[kIgnitionMu];
    double rate_f = 0.0;
    if (f < cmat[kF1] && mu > a)
      rate_f += cmat[kIgnitionRate] * pow(1.0 - f, cmat[kExpB]) * pow(mu - a, cmat[kExpX]);
    if (f < cmat[kF2] && p > 0.0)
      rate_f += cmat[kG1] * pow(1.0 - f, cmat[kExpC]) * pow(f, cmat[kExpD]) * pow(p, cmat[kExpY]);
    if (f >= cmat[kF3] && p_r > 0.0)
      rate_f += cmat[kG2] * pow(1.0 - f, cmat[kExpE]) * pow(f, cmat[kExpG]) * pow(p, cmat[kExpZ]);
    double df = rate_f * dt;
    if (df > 1.0 - f) df = 1.0 - f;
    if (df > 0.0) {
      v_r = (df * v_u + f * v_r) / (f + df);
      const double moved = df / (1.0 - f) * energy_u;
      energy_u -= moved;
      energy_r += moved + e0_r * df;
      hist[h::kEnergyAccount] += hist[h::kInitialVolume] * e0_r * df;
      f += df;
    }
  }

  // 8.-9. Mixture stress and history.
  for (int i = 0; i < 3; ++i) stress[i] = (1.0 - f) * s[i] - p;
  for (int i = 3; i < 6; ++i) stress[i] = (1.0 - f) * s[i];
  hist[h::kPlasticStrain] = eps_p;
  hist[h::kReacted] = f;
  hist[h::kEnergyUnreacted] = energy_u;
  hist[h::kEnergyProducts] = energy_r;
  hist[h::kPressureUnreacted] = p_u;
  hist[h::kPressureProducts] = p_r;
  hist[h::kVolumeUnreacted] = v_u;
  hist[h::kVolumeProducts] = v_r;
  hist[h::kViscousPressure] = q;
  hist[h::kMisfit] = 1.0 - (1.0 - f) * v_u - f * v_r;
}
