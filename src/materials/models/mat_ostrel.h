// Dislocation-density plasticity (type 52): the flow stress comes from two
// dislocation populations, the deformed matrix (rho_i) and recrystallised
// grains (rho_r), which grow with plastic strain over a mean free path and
// recover dynamically and statically through a vacancy concentration per
// population; static recrystallisation with nucleation and grain growth
// turns the matrix into new grains. Temperature enters through Arrhenius
// terms with the gas constant fixed at 8.3145 J/(mol K): the activation
// energies are given in J/mol whatever the unit system.
//
// Host-and-device templates over a curve hook and a damage hook; no globals,
// everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_metal.h"

// History of a point, counted from 0.
namespace ostrel_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kTemperature = 1;
inline constexpr int kDamage = 2;
inline constexpr int kDamage2 = 3;
inline constexpr int kRhoI = 4;         // matrix dislocation density
inline constexpr int kRhoR = 5;         // density of the recrystallised grains
inline constexpr int kRhoAcc = 6;       // accumulated generated density
inline constexpr int kVacancyI = 7;     // vacancy concentration of the matrix
inline constexpr int kVacancyR = 8;     // of the new grains
inline constexpr int kMatrixRadius = 9;  // R_m
inline constexpr int kGrainRadius = 10;  // R of the new grains
inline constexpr int kFreePath = 11;     // L_i
inline constexpr int kFraction = 12;     // recrystallised fraction X
inline constexpr int kGrowingNuclei = 14;  // N_g
inline constexpr int kNewNuclei = 15;      // N_n
inline constexpr int kTemperatureOld = 16;
inline constexpr int kCount = 20;
}  // namespace ostrel_hist

// Card slots of the record, counted from 0.
namespace ostrel_slot {
inline constexpr int kSigma0 = 6;
inline constexpr int kAlpha = 7;  // Taylor constant a_T
inline constexpr int kTaylor = 8;  // M
inline constexpr int kRp = 9;
inline constexpr int kFp = 10;
inline constexpr int kR0 = 11;
inline constexpr int kL0 = 12;
inline constexpr int kL1 = 13;
inline constexpr int kL2 = 14;
inline constexpr int kOmega = 15;
inline constexpr int kPinning = 16;  // k
inline constexpr int kKv1 = 17;
inline constexpr int kKv2 = 18;
inline constexpr int kM0 = 19;
inline constexpr int kDm0 = 20;
inline constexpr int kQm0 = 21;
inline constexpr int kQv = 22;
inline constexpr int kQmd = 23;
inline constexpr int kQg = 24;
inline constexpr int kRho0 = 25;
inline constexpr int kRhoRec0 = 26;
inline constexpr int kBurgersCurve = 27;
inline constexpr int kGammaGb = 28;
inline constexpr int kKg = 29;
inline constexpr int kMg0 = 30;
inline constexpr int kCd = 31;
inline constexpr int kCm = 32;
inline constexpr int kQN = 33;
inline constexpr int kKN = 34;
inline constexpr int kKr = 35;
inline constexpr int kRecrystallisedStart = 36;
inline constexpr int kYoungCurve = 37;
inline constexpr int kPoissonCurve = 38;
}  // namespace ostrel_slot

// The gas constant of the step, and the single-precision value of the start-up.
inline constexpr double kOstrelGas = 8.3145;
inline constexpr double kOstrelGasStartup = 8.314499855041504;
// Largest relative drop of a density in one step (compared in single precision).
inline constexpr double kOstrelDropThreshold = 0.10000000149011612;
inline constexpr double kOstrelDrop = 0.1;
// Lowest density, as a share of rho0.
inline constexpr double kOstrelFloor = 0.01;
inline constexpr double kOstrelPi = 3.14159265358979323846;

// Point start-up: a zero temperature becomes the reference temperature;
// both densities and the accumulated density at rho0, equilibrium vacancy
// concentrations, grain radii r0, and the initial recrystallised state.
// Returns false when the temperature is still not above 0 K.
KESTROM_HD inline bool init_mat_ostrel_point(const double* cmat, double* hist) {
  namespace h = ostrel_hist;
  namespace c = ostrel_slot;
  double t = hist[h::kTemperature];
  if (t == 0.0) t = cmat[mat_slot::kReferenceTemperature];
  hist[h::kTemperature] = t;
  hist[h::kTemperatureOld] = t;
  hist[h::kRhoI] = hist[h::kRhoR] = hist[h::kRhoAcc] = cmat[c::kRho0];
  if (t <= 0.0) return false;
  hist[h::kVacancyI] = hist[h::kVacancyR] = exp(-cmat[c::kQv] / (kOstrelGasStartup * t));
  const double r0 = cmat[c::kR0];
  hist[h::kMatrixRadius] = hist[h::kGrainRadius] = r0;
  hist[h::kFraction] = cmat[c::kRecrystallisedStart];
  hist[h::kGrowingNuclei] =
      cmat[c::kRecrystallisedStart] == 1.0 ? 3.0 / (4.0 * kOstrelPi * r0 * r0 * r0) : 0.0;
  return true;
}

// The floor rho_min - rho and the 10 % limit on a density increment.
KESTROM_HD inline double ostrel_limit_(double d_rho, double rho, double rho_min) {
  d_rho = fmax(d_rho, rho_min - rho);
  if (d_rho < -kOstrelDropThreshold * rho) d_rho = -kOstrelDrop * rho;
  return d_rho;
}

// Constants of one step at temperature t.
struct OstrelStep {
  double g_mod, k_mod, b, t, rt, d_m, q_d, rho_min;
  double fp_rp;  // particle fraction over radius, 0 without particles
};

// Generation, dynamic and static recovery of one population over the
// plastic increment d_eps: the increment of density rho with vacancy
// concentration c, floored and limited.
KESTROM_HD inline double ostrel_increment_(const double* cmat, const OstrelStep& k, double gen,
                                           double rho, double c, double d_eps, double dt) {
  namespace s = ostrel_slot;
  const double pinning = rho > 0.0 ? 1.0 - cmat[s::kPinning] * k.fp_rp / sqrt(rho) : 1.0;
  const double recovery = c * k.b * k.b * k.b * exp(-(k.q_d - cmat[s::kQmd]) / k.rt) *
                          cmat[s::kDm0] * cmat[s::kM0] * k.g_mod / k.t * rho * rho * pinning;
  const double d_rho = gen - cmat[s::kOmega] * rho * d_eps - recovery * dt;
  return ostrel_limit_(d_rho, rho, k.rho_min);
}

// Stress update of one point. strain: total strain, deps: its increment
// (engineering shears); stress in and out; hist the 20 values of the point;
// counter counts the point when it fails with failure mode 1; dt the time
// step.
template <class Curve, class Damage>
KESTROM_HD inline void mat_ostrel_point(const double* strain, const double* deps, double* stress,
                                        double* hist, const double* cmat, int32_t& counter,
                                        double dt, const Curve& curve, Damage&& damage) {
  using namespace mat_slot;
  namespace h = ostrel_hist;
  namespace c = ostrel_slot;
  double eps_p = hist[h::kPlasticStrain];
  double t = hist[h::kTemperature];
  double d = hist[h::kDamage];
  double d2 = hist[h::kDamage2];
  double rho_i = hist[h::kRhoI];
  const double rho_r = hist[h::kRhoR];
  double rho_acc = hist[h::kRhoAcc];
  double c_i = hist[h::kVacancyI];
  double c_r = hist[h::kVacancyR];
  const double r_m = hist[h::kMatrixRadius];
  const double r_g = hist[h::kGrainRadius];
  const double x = hist[h::kFraction];
  const double n_g = hist[h::kGrowingNuclei];
  const double n_n = hist[h::kNewNuclei];
  const double t_old = hist[h::kTemperatureOld];

  // Constants of the step.
  const CurveState state{0.0, eps_p, 0.0, t, 0.0, 0.0, nullptr, 0};
  const int32_t lce = material_detail::rounded(cmat[c::kYoungCurve]);
  const int32_t lcn = material_detail::rounded(cmat[c::kPoissonCurve]);
  const double e_mod = lce > 0 ? curve.value(lce, t, &state) : cmat[kYoungsModulus];
  const double nu = lcn > 0 ? curve.value(lcn, t, &state) : cmat[kPoissonsRatio];
  OstrelStep k{};
  k.b = curve.value(material_detail::rounded(cmat[c::kBurgersCurve]), t, &state);
  k.g_mod = e_mod / (2.0 * (1.0 + nu));
  k.k_mod = e_mod / (3.0 * (1.0 - 2.0 * nu));
  k.t = t;
  k.rt = kOstrelGas * t;
  k.q_d = cmat[c::kQm0] - cmat[c::kQv];
  k.d_m = cmat[c::kDm0] * exp(-k.q_d / k.rt);
  k.rho_min = kOstrelFloor * cmat[c::kRho0];
  const double rp = cmat[c::kRp], fp = cmat[c::kFp];
  k.fp_rp = rp > 0.0 && fp > 0.0 ? fp / rp : 0.0;

  // 1. Pressure.
  const double eps_v = strain[kXX] + strain[kYY] + strain[kZZ] -
                       cmat[kHeatExpansion] * (t - cmat[kReferenceTemperature]);
  const double p = -k.k_mod * eps_v;

  // 2. Mean free paths; particles shorten them only when larger than the
  // first path without them.
  const double l2 = cmat[c::kL2];
  double a_inv = 1.0 / (cmat[c::kL1] * cmat[c::kR0]);
  if (k.fp_rp > 0.0 && rp > 1.0 / (a_inv + sqrt(rho_i) / l2)) a_inv += fp / (cmat[c::kL0] * rp);
  const double l_i = 1.0 / (a_inv + sqrt(rho_i) / l2);
  const double l_r = 1.0 / (a_inv + sqrt(rho_r) / l2);

  // 3, 4. Trial deviator and flow stress of the densities.
  double s[6];
  metal_trial_deviator_(stress, deps, k.g_mod, s);
  const double taylor = cmat[c::kAlpha] * cmat[c::kTaylor] * k.g_mod * k.b;
  const double sigma_y = cmat[c::kSigma0] + taylor * ((1.0 - x) * sqrt(rho_i) + x * sqrt(rho_r));
  double sigma_eff = 0.0, d_est = 0.0, deps_p = 0.0;
  int32_t plastic = 0;
  vonmises_1_(k.g_mod, sigma_y, sigma_eff, s, d_est, plastic);

  // 5, 6. Densities over the estimate, the return, then over the increment.
  double d_rho_i = 0.0, d_rho_r = 0.0, gen = 0.0;
  if (plastic == 1) {
    const double per_strain = cmat[c::kTaylor] / (l_i * k.b);
    gen = per_strain * d_est;
    d_rho_i = ostrel_increment_(cmat, k, gen, rho_i, c_i, d_est, dt);
    d_rho_r = ostrel_increment_(cmat, k, gen, rho_r, c_r, d_est, dt);
    const double sigma_h =
        cmat[c::kSigma0] +
        taylor * ((1.0 - x) * sqrt(rho_i + d_rho_i) + x * sqrt(rho_r + d_rho_r));
    vonmises_2_(sigma_y, sigma_h, sigma_eff, s, d_est, eps_p, deps_p);
    gen = per_strain * deps_p;
    d_rho_i = ostrel_increment_(cmat, k, gen, rho_i, c_i, deps_p, dt);
    d_rho_r = ostrel_increment_(cmat, k, gen, rho_r, c_r, deps_p, dt);
  }
  const double rho_i_old = rho_i, rho_r_old = rho_r;
  rho_i += d_rho_i;
  rho_acc += gen;

  // 7. Vacancies.
  const double qv = cmat[c::kQv];
  const double c_eq = exp(-qv / k.rt);
  const double dc_eq = qv / (t * t * kOstrelGas) * c_eq * (t - t_old);
  const double kv1 = cmat[c::kKv1], kv2 = cmat[c::kKv2];
  c_i += sqrt(rho_i_old) * kv1 * (k.b * deps_p - kv2 * c_i * k.d_m * (c_i - c_eq) * dt) + dc_eq;
  c_r += sqrt(rho_r_old) * kv1 * (k.b * deps_p - kv2 * c_r * k.d_m * (c_r - c_eq) * dt) + dc_eq;

  // 8. Heating.
  const double cp = cmat[kHeatCapacity];
  if (cp != 0.0 && deps_p > 0.0)
    t += cmat[kPlasticWorkConversion] * sigma_eff * deps_p / (cp * cmat[kDensity]);

  // 9. Damage and its consequence.
  const int32_t model = material_detail::rounded(cmat[kDamageModel]);
  const int32_t mode = material_detail::rounded(cmat[kFailureMode]);
  if (model != 0) {
    if (d < 1.0 || mode > 1) {
      DamageInput in{s, eff_mises_(s), p, strain, eps_p, deps_p, deps_p / dt, t, eps_v};
      damage(cmat, d, d2, in);
    }
    if (d >= 1.0 && (mode == 0 || mode == 1)) {
      for (int i = 0; i < 6; ++i) s[i] = 0.0;
      if (mode == 1) ++counter;
    }
  }

  // 10. Recrystallisation and grain growth at the heated temperature.
  const double rt = kOstrelGas * t;
  const double gamma = cmat[c::kGammaGb];
  const double m_g = cmat[c::kMg0] * exp(-(k.q_d - cmat[c::kQg]) / rt);
  const double p_n = (1.0 - pow(rho_i / rho_acc, cmat[c::kCm])) * gamma;
  const double f_g = fmax(0.0, gamma / r_g - 1.2 * gamma * k.fp_rp);
  const double dr_g = cmat[c::kKg] * m_g * c_r * f_g * dt;
  const double n_lost = 3.0 * n_g / r_g * dr_g;
  const double f_r = p_n / l_i - gamma / r_g + cmat[c::kCd] * k.g_mod * k.b * k.b *
                     (rho_i - cmat[c::kRhoRec0]) - 1.5 * p_n * k.fp_rp;
  double dn = 0.0;
  const bool nucleate = gamma != 0.0 && p_n / gamma > 0.75 && f_r > 0.0;
  if (nucleate)
    dn = cmat[c::kKN] * (1.0 - x) / (4.0 / 3.0 * kOstrelPi * r_m * l_i * l_i) *
         exp(-cmat[c::kQN] / rt) * dt;
  double n_n1 = n_n + dn;
  double n_g1 = n_g - n_lost;
  const double n_t = nucleate ? n_g + n_n + dn - n_lost : n_g + n_n;
  const double n_max = (1.0 - x) / (4.0 / 3.0 * kOstrelPi * r_g * r_g) *
                       (exp(eps_p) + 1.0 + exp(-eps_p));
  if (n_max < n_n1) {
    n_g1 += n_n1 - n_max;
    n_n1 = n_max;
  }
  double r_g1 = r_g;
  if (n_t > 0.0)
    r_g1 = r_g + n_g1 / n_t * dr_g +
           n_n1 / n_t * cmat[c::kKr] * 0.5 * m_g * (c_i + c_r) * fmax(f_r, 0.0) * dt +
           (l_i * l_i * l_i - r_g * r_g * r_g) / (3.0 * r_g * r_g * n_t) * dn;
  double x1 = fmax(x, 4.0 / 3.0 * kOstrelPi * r_g1 * r_g1 * r_g1 * n_t);
  if (x1 > 0.999) x1 = 1.0;
  const double dx = x1 <= 0.999 ? x1 - x : 1.0 - x;
  const double mixed = dx + x1 > 0.0
                           ? (cmat[c::kRhoRec0] * dx + (rho_r + d_rho_r) * x1) / (dx + x1)
                           : rho_r + d_rho_r;
  double r_m1 = r_m;
  if (x1 <= 0.999) r_m1 = r_m - cmat[c::kR0] / 3.0 * dx * pow(1.0 - x1, -2.0 / 3.0);

  // 11. Stored state. Complete recrystallisation (in any step: 1 - X' = 0
  // leaves no matrix) makes the new grains the matrix.
  if (x1 == 1.0) {
    hist[h::kRhoI] = mixed;
    hist[h::kRhoR] = cmat[c::kRho0];
    hist[h::kVacancyI] = c_r;
    hist[h::kMatrixRadius] = r_g1;
    hist[h::kGrainRadius] = l_i;
    hist[h::kFreePath] = l_r;
    hist[h::kFraction] = 0.0;
    hist[h::kGrowingNuclei] = 0.0;
    hist[h::kNewNuclei] = 0.0;
  } else {
    hist[h::kRhoI] = rho_i;
    hist[h::kRhoR] = x1 == 0.0 ? cmat[c::kRho0] : mixed;
    hist[h::kVacancyI] = c_i;
    hist[h::kMatrixRadius] = r_m1;
    hist[h::kGrainRadius] = x1 == 0.0 ? l_i : r_g1;
    hist[h::kFreePath] = x1 == 0.0 ? l_r : l_i;
    hist[h::kFraction] = x1;
    hist[h::kGrowingNuclei] = n_g1;
    hist[h::kNewNuclei] = n_n1;
  }
  hist[h::kPlasticStrain] = eps_p;
  hist[h::kTemperature] = t;
  hist[h::kDamage] = d;
  hist[h::kDamage2] = d2;
  hist[h::kRhoAcc] = rho_acc;
  hist[h::kVacancyR] = c_r;
  hist[h::kTemperatureOld] = t;
  metal_store_stress_(s, p, stress);
}
