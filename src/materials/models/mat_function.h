// Plasticity from functions (type 64, "TOLVA" / "FUNCTION_HYPO"): a
// hypoelastic-plastic model whose Young's modulus, Poisson's ratio, flow
// stress (up to four factors), failure strain (up to four factors) and up to
// eight state variables are user functions of the material state. Hosford
// yield surface with an integer exponent, radial return by a damped
// bisection on the scale factor of the trial deviator, optional pressure
// sensitivity with plastic compaction or dilatancy within bounds, adiabatic
// heating, and three damages (the damage property, the failure strain and a
// state variable) that decide erosion and splitting without softening the
// stress.
//
// The deviator is kept as elastic strain, so a modulus that changes with the
// state rescales the whole deviatoric stress; the pressure follows from the
// total volumetric strain every step.
//
// The body is a template over a function hook, a curve hook and a damage
// hook. fn(index, cells) returns the value of function record `index` for
// the state `cells` (the variables the functions read); the CPU hook
// publishes the cells and evaluates in one step under the evaluator's lock.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_metal.h"

// History of a point, counted from 0.
namespace function_hist {
inline constexpr int kStateFirst = 0;  // 0..7: state variables hist(1)..hist(8)
inline constexpr int kPlasticStrain = 8;
inline constexpr int kTemperature = 9;
inline constexpr int kDamage1 = 10;  // damage of the damage property
inline constexpr int kDamage2 = 11;  // failure-strain damage
inline constexpr int kDamage3 = 12;  // state-variable damage
inline constexpr int kDamage = 13;   // max of the three
inline constexpr int kSplitDamage = 14;
inline constexpr int kCompaction = 15;  // plastic volumetric compaction (volume decrease > 0)
inline constexpr int kRate = 16;
inline constexpr int kEffectiveStress = 17;     // Hosford equivalent stress
inline constexpr int kPrincipalFirst = 18;      // 18..20: principal deviator, largest first
inline constexpr int kLength = 21;              // (element volume)^(1/3)
inline constexpr int kElasticStrainFirst = 22;  // 22..27: deviatoric elastic strain, tensor shears
inline constexpr int kCount = 30;
}  // namespace function_hist

// Card and derived slots of the record, counted from 0.
namespace function_slot {
inline constexpr int kFlowFirst = 6;        // 6..9: flow-stress factors (numbers)
inline constexpr int kDamageFirst = 10;     // 10..13: failure-strain factors (numbers)
inline constexpr int kStateTypeFirst = 22;  // 22..29: 0 value, 2 rate, else frozen
inline constexpr int kBeta = 30;
inline constexpr int kCompactionMin = 31;
inline constexpr int kCompactionMax = 32;
inline constexpr int kExponent = 33;  // Hosford m (0 -> 2 at start-up)
inline constexpr int kErodeDamage2 = 34;
inline constexpr int kErodeDamage3 = 35;
inline constexpr int kDamage3History = 36;
inline constexpr int kRefreshPrincipal = 37;  // 1: principal cells follow the iterations
inline constexpr int kYoungFunction = 101;    // function record numbers, 0 when a number
inline constexpr int kPoissonFunction = 102;
inline constexpr int kFlowFunctionFirst = 106;    // 106..109
inline constexpr int kDamageFunctionFirst = 110;  // 110..113
inline constexpr int kStateFunctionFirst = 114;   // 114..121
inline constexpr int kHeatCapacityCurve = 77;
}  // namespace function_slot

inline constexpr int32_t kFunctionReturnIterations = 100;
inline constexpr double kFunctionReturnTolerance = 1e-5;
inline constexpr double kFunctionLeastFailureStrain = 1e-9;

// The material state the functions read, by the names of the expression
// language.
struct FunctionCells {
  double p, epsp, dt, t, temperature, rate, dmg, epsv, sig_eff;
  double hist[8];
  double i1, j2, j3, sig1, sig2, sig3, length, lode, triax;
};

namespace function_detail {

KESTROM_HD inline int32_t rounded(double x) {
  return material_detail::rounded(x);
}
KESTROM_HD inline int32_t record_of(const double* cmat, int slot) {
  return rounded(cmat[slot]);
}

// Hosford equivalent stress of principal values with integer exponent m.
KESTROM_HD inline double hosford(const double* sp, int32_t m) {
  auto power = [m](double x) {
    double r = 1.0;
    for (int32_t k = 0; k < m; ++k) r *= x;
    return r;
  };
  const double sum =
      power(fabs(sp[0] - sp[1])) + power(fabs(sp[1] - sp[2])) + power(fabs(sp[2] - sp[0]));
  return pow(0.5 * sum, 1.0 / m);
}

// Principal values of a deviator, largest, middle, smallest.
KESTROM_HD inline void sorted_principal(const double* s, double* out) {
  double v[3];
  eigval_3x3_symm_(s, v);  // largest, smallest, middle
  out[0] = v[0];
  out[1] = v[2];
  out[2] = v[1];
}

// Invariant cells of principal deviatoric values s1 >= s2 >= s3 scaled by q
// at pressure p.
KESTROM_HD inline void principal_cells(FunctionCells& c, const double* sp, double q, double p) {
  c.sig1 = q * sp[0] - p;
  c.sig2 = q * sp[1] - p;
  c.sig3 = q * sp[2] - p;
  c.i1 = c.sig1 + c.sig2 + c.sig3;
  c.j2 = q * q * 0.5 * (sp[0] * sp[0] + sp[1] * sp[1] + sp[2] * sp[2]);
  c.j3 = q * q * q * sp[0] * sp[1] * sp[2];
}

// Product of up to four factors: a factor's function when named, else its
// number when not 0 (the first one's 0 counts as 1 when `first_one`), else 1.
template <class Fn>
KESTROM_HD inline double factor_product(const double* cmat, int number_first, int function_first,
                                        const FunctionCells& cells, const Fn& fn) {
  double product = 1.0;
  for (int i = 0; i < 4; ++i) {
    const int32_t r = record_of(cmat, function_first + i);
    if (r > 0) {
      product *= fn(r, cells);
    } else if (cmat[number_first + i] != 0.0) {
      product *= cmat[number_first + i];
    }
  }
  return product;
}

}  // namespace function_detail

// Record start-up of a type-64 material, once before its points: the Hosford
// exponent 0 becomes 2, and every state variable whose function depends on
// its own rate (differentiation level 1) integrates it (type 2). diff_level
// answers the differentiation level of a function record.
template <class DiffLevel>
inline void init_mat_function_cmat_point(double* cmat, const DiffLevel& diff_level) {
  using namespace function_slot;
  if (function_detail::rounded(cmat[kExponent]) == 0) cmat[kExponent] = 2.0;
  for (int k = 0; k < 8; ++k) {
    const int32_t r = function_detail::record_of(cmat, kStateFunctionFirst + k);
    if (r > 0 && diff_level(r) == 1) cmat[kStateTypeFirst + k] = 2.0;
  }
}

// Start-up of a point's temperature: one that no initial state gave starts at
// the reference temperature (at 0 the thermal strain would load an undeformed
// point, and functions of T would be read at 0 K).
KESTROM_HD inline void init_mat_function_temperature(const double* cmat, double* hist) {
  double& temperature = hist[function_hist::kTemperature];
  if (temperature == 0.0) temperature = cmat[mat_slot::kReferenceTemperature];
}

// Cells of the state a point enters its update with (step 1): the stored
// history and the incoming stress (mean stress m, principal deviator from the
// history).
KESTROM_HD inline void function_entry_cells(const double* stress, const double* hist, double dt,
                                            double t, FunctionCells& c) {
  namespace h = function_hist;
  const double m = (stress[kXX] + stress[kYY] + stress[kZZ]) / 3.0;
  c.p = -m;
  c.epsp = hist[h::kPlasticStrain];
  c.dt = dt;
  c.t = t;
  c.temperature = hist[h::kTemperature];
  c.rate = hist[h::kRate];
  c.dmg = hist[h::kDamage];
  c.epsv = -hist[h::kCompaction];
  c.sig_eff = hist[h::kEffectiveStress];
  for (int k = 0; k < 8; ++k) c.hist[k] = hist[h::kStateFirst + k];
  c.length = hist[h::kLength];
  const double* sp = hist + h::kPrincipalFirst;
  function_detail::principal_cells(c, sp, 1.0, -m);
  const double sigma = c.sig_eff;
  const double cube = sigma * sigma * sigma;
  double lode = 13.5 * c.j3 / (cube > 1e-20 ? cube : 1e-20);
  c.lode = lode < -1.0 ? -1.0 : (lode > 1.0 ? 1.0 : lode);
  c.triax = m / (sigma > 1e-20 ? sigma : 1e-20);
}

// Stress update of one point. bulk_max is raised to the bulk modulus of the
// step; dt the time step, t the current time.
template <class Fn, class Curve, class Damage>
KESTROM_HD inline void mat_function_point(const double* strain, const double* deps, double* stress,
                                          double* hist, const double* cmat, int32_t& counter,
                                          double& bulk_max, double dt, double t, const Fn& fn,
                                          const Curve& curve, Damage&& damage) {
  using namespace mat_slot;
  namespace h = function_hist;
  namespace c = function_slot;
  using function_detail::record_of;

  // 1. Cells of the previous step.
  FunctionCells cells;
  function_entry_cells(stress, hist, dt, t, cells);
  double temperature = hist[h::kTemperature];

  // 2. Elastic constants and heat capacity.
  const int32_t e_fn = record_of(cmat, c::kYoungFunction);
  const int32_t nu_fn = record_of(cmat, c::kPoissonFunction);
  const double e_mod = e_fn > 0 ? fn(e_fn, cells) : cmat[kYoungsModulus];
  const double nu = nu_fn > 0 ? fn(nu_fn, cells) : cmat[kPoissonsRatio];
  const int32_t cp_curve = record_of(cmat, c::kHeatCapacityCurve);
  const double cp =
      cp_curve > 0 ? curve.value(cp_curve, temperature, nullptr) : cmat[kHeatCapacity];
  const double g_mod = e_mod / (2.0 * (1.0 + nu));
  const double k_mod = e_mod / (3.0 * (1.0 - 2.0 * nu));
  if (k_mod > bulk_max) bulk_max = k_mod;

  // 3, 4. Mechanical volumetric strain and pressure (compression positive).
  const double eps_v = mechanical_volumetric_strain_(strain, temperature, cmat, curve);
  double eps_c = hist[h::kCompaction];
  double p = k_mod * (eps_c - eps_v);

  // 5. Elastic deviatoric strain and trial deviator.
  const double dmean = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
  double e[6], s[6];
  for (int i = 0; i < 3; ++i) e[i] = hist[h::kElasticStrainFirst + i] + deps[i] - dmean;
  for (int i = 3; i < 6; ++i) e[i] = hist[h::kElasticStrainFirst + i] + 0.5 * deps[i];
  for (int i = 0; i < 6; ++i) s[i] = 2.0 * g_mod * e[i];

  // 6. State variables (the cells keep the previous values in this step).
  for (int k = 0; k < 8; ++k) {
    const int32_t r = record_of(cmat, c::kStateFunctionFirst + k);
    if (r <= 0) continue;
    const int32_t type = record_of(cmat, c::kStateTypeFirst + k);
    if (type == 0)
      hist[h::kStateFirst + k] = fn(r, cells);
    else if (type == 2)
      hist[h::kStateFirst + k] += fn(r, cells) * dt;
  }

  // 7. Flow stress; a first factor given as 0 counts as 1.
  auto flow_stress = [&]() {
    return function_detail::factor_product(cmat, c::kFlowFirst, c::kFlowFunctionFirst, cells, fn);
  };
  double sigma_y = flow_stress();

  // 8. Pressure sensitivity: slope of the flow stress in the pressure.
  const double beta = cmat[c::kBeta];
  double dp = 0.0, dsigma_y = 0.0;
  if (beta > 0.0) {
    dp = 0.001 * (fabs(p) > sigma_y ? fabs(p) : sigma_y);
    cells.p = p + dp;
    dsigma_y = flow_stress() - sigma_y;
  }

  // 9. Hosford equivalent stress of the trial deviator.
  int32_t m = function_detail::rounded(cmat[c::kExponent]);
  if (m <= 0) m = 2;
  double sp[3];
  function_detail::sorted_principal(s, sp);
  const double sigma_trial = function_detail::hosford(sp, m);
  double deps_p = 0.0, deps_c = 0.0, sigma_eq = sigma_trial, q = 1.0;
  const double eps_p0 = hist[h::kPlasticStrain];

  // 10. Radial return: the scale factor Q of the trial deviator by a damped
  //     bisection against the flow stress at the state of the return.
  if (sigma_trial > sigma_y) {
    const bool refresh = record_of(cmat, c::kRefreshPrincipal) == 1;
    const double e_min = cmat[c::kCompactionMin], e_max = cmat[c::kCompactionMax];
    double upper = 1.0, lower = 0.0, residual = 1.0, sigma_prev = sigma_trial;
    for (int32_t it = 0;
         it < kFunctionReturnIterations && fabs(residual) > kFunctionReturnTolerance; ++it) {
      q = 0.8 * q + 0.1 * (lower + upper);
      deps_p = (1.0 - q) * sigma_trial / (3.0 * g_mod);
      deps_c = 0.0;
      if (beta > 0.0) {
        const double y = (dsigma_y / dp) * 3.0 * g_mod / k_mod;
        double z;
        if (p > 0.0) {
          const double limit = sigma_y / p;
          z = beta * (y < limit ? y : limit) * deps_p;
          const double least = -0.1 * p / k_mod;
          if (z < least) z = least;
        } else {
          z = beta * y * deps_p;
        }
        const double lo = e_min - eps_c, hi = e_max - eps_c;
        deps_c = z < lo ? lo : (z > hi ? hi : z);
      }
      cells.sig_eff = sigma_prev;
      cells.epsp = eps_p0 + deps_p;
      cells.epsv = -(eps_c + deps_c);
      cells.rate = dt > 0.0 ? deps_p / dt : 0.0;
      cells.p = p + k_mod * deps_c;
      if (refresh) function_detail::principal_cells(cells, sp, q, cells.p);
      sigma_eq = q * sigma_trial;
      sigma_prev = sigma_eq;
      sigma_y = flow_stress();
      double scale = sigma_trial > sigma_y ? sigma_trial : sigma_y;
      if (sigma_eq > scale) scale = sigma_eq;
      residual = (sigma_eq - sigma_y) / scale;
      if (residual > 0.0)
        upper = q;
      else
        lower = q;
    }
    eps_c += deps_c;
    for (int i = 0; i < 6; ++i) s[i] *= q;
    p += k_mod * deps_c;
    if (cp > 0.0)
      temperature += cmat[kPlasticWorkConversion] * sigma_eq * deps_p / (cp * cmat[kDensity]);
  }
  const double eps_p = eps_p0 + deps_p;
  const double rate = dt > 0.0 ? deps_p / dt : 0.0;

  // 11. Damage of the damage property.
  double d1 = hist[h::kDamage1], d2 = hist[h::kDamage2], d3 = hist[h::kDamage3];
  double d_erode = 0.0, d_split = 0.0;
  const int32_t mode1 = function_detail::rounded(cmat[kFailureMode]);
  if (cmat[kDamageModel] != 0.0 && (mode1 >= 2 || d1 < 1.0)) {
    double r = rate;
    DamageInput in{s, sigma_eq, p, strain, eps_p, deps_p, r, temperature, eps_v};
    damage(cmat, d1, d2, in);
  }
  if (cmat[kDamageModel] != 0.0) {
    if (mode1 == 0) {
      d1 = d1 < 1.0 ? d1 : 1.0;
    } else if (mode1 == 1) {
      if (d1 >= 1.0) d1 = 1.0;
      d_erode = d1;
    } else {
      d_split = d1;
    }
  }

  // 12. Failure-strain damage.
  const int32_t mode2 = function_detail::rounded(cmat[c::kErodeDamage2]);
  const int32_t d_fn = record_of(cmat, c::kDamageFunctionFirst);
  if (deps_p > 0.0 && d_fn > 0) {
    double eps_f = fn(d_fn, cells);
    for (int i = 1; i < 4; ++i) {
      const int32_t r = record_of(cmat, c::kDamageFunctionFirst + i);
      if (r > 0)
        eps_f *= fn(r, cells);
      else if (cmat[c::kDamageFirst + i] != 0.0)
        eps_f *= cmat[c::kDamageFirst + i];
    }
    if (!(eps_f >= kFunctionLeastFailureStrain)) eps_f = kFunctionLeastFailureStrain;
    d2 += deps_p / eps_f;
    if (mode2 <= 1) {
      d2 = d2 < 1.0 ? d2 : 1.0;
      if (mode2 == 1 && d2 > d_erode) d_erode = d2;
    } else if (d2 > d_split) {
      d_split = d2;
    }
  }

  // 13. State-variable damage.
  const int32_t k3 = record_of(cmat, c::kDamage3History);
  if (k3 >= 1 && k3 <= 8) {
    const double v = hist[h::kStateFirst + k3 - 1];
    if (v > d3) d3 = v;
    const int32_t mode3 = function_detail::rounded(cmat[c::kErodeDamage3]);
    if (mode3 <= 1) {
      d3 = d3 < 1.0 ? d3 : 1.0;
      if (mode3 == 1 && d3 > d_erode) d_erode = d3;
    } else if (v > d_split) {
      d_split = v;
    }
  }

  // 14. Overall damage; an eroding damage of 1 fails the point.
  double d = d1 > d2 ? d1 : d2;
  hist[h::kDamage] = d > d3 ? d : d3;
  if (d_erode >= 1.0) ++counter;

  // 15. Stress and state.
  double principal[3];
  function_detail::sorted_principal(s, principal);
  for (int i = 0; i < 3; ++i) hist[h::kPrincipalFirst + i] = principal[i];
  for (int i = 0; i < 3; ++i) stress[i] = s[i] - p;
  for (int i = 3; i < 6; ++i) stress[i] = s[i];
  hist[h::kPlasticStrain] = eps_p;
  hist[h::kTemperature] = temperature;
  hist[h::kDamage1] = d1;
  hist[h::kDamage2] = d2;
  hist[h::kDamage3] = d3;
  hist[h::kSplitDamage] = d_split;
  hist[h::kCompaction] = eps_c;
  hist[h::kRate] = rate;
  hist[h::kEffectiveStress] = sigma_eq;
  const double inv_2g = 1.0 / (2.0 * g_mod);
  for (int i = 0; i < 6; ++i) hist[h::kElasticStrainFirst + i] = s[i] * inv_2g;
}
