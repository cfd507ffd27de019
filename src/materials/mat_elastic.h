// Elastic material (type 1): isotropic elasticity in total-strain form with an
// optional nonlinear shear stiffness, a viscous stress from a filtered strain
// rate, thermal expansion, a pressure cut-off in tension and a damage step.
// The point bodies are host-and-device; dt and everything else are arguments.
//
// History (10 values, from 0): 0..5 filtered strain rate (engineering
// shears), 6 temperature, 7 damage, 8 second damage variable, 9 unused.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/element_pass.h"
#include "materials/material_point.h"

// Stress update of one point. shear, bulk and bfac are the element's running
// values of the shear modulus, bulk modulus and viscous relaxation factor.
// exact_root forms the effective deviatoric strain as sqrt(2/3 e:e) instead
// of the CPU routine's 0.816497 sqrt(e:e) (the device model's variant).
template <class Damage>
KESTROM_HD inline void mat_elastic_point(const double* strain, const double* deps, double* stress,
                                         int32_t& counter, double* hist, const double* cmat,
                                         double& shear, double& bulk, double& bfac, double dt,
                                         Damage&& damage, bool exact_root = false) {
  using namespace mat_slot;
  const double g_mod = cmat[kShearModulus];
  const double k_mod = cmat[kBulkModulus];
  const double temperature = hist[hist_slot::kElasticTemperature];
  const double trace = strain[kXX] + strain[kYY] + strain[kZZ];
  const double eps_v = trace - cmat[kHeatExpansion] * (temperature - cmat[kReferenceTemperature]);
  double p = -k_mod * eps_v;
  bulk = bulk > k_mod ? bulk : k_mod;

  const double pc = cmat[kElasticPressureCutoff];
  if (pc != 0.0) p = p > pc ? p : pc;

  // Deviatoric strain (tensor shears) and stress.
  double e[6];
  for (int i = 0; i < 3; ++i) e[i] = strain[i] - trace / 3.0;
  for (int i = 3; i < 6; ++i) e[i] = 0.5 * strain[i];
  double s[6];
  for (int i = 0; i < 6; ++i) s[i] = 2.0 * g_mod * e[i];

  const double a = cmat[kElasticA];
  const double b = cmat[kElasticB];
  double g_point = g_mod;
  if (a != 0.0 || b != 0.0) {
    const double ee =
        e[0] * e[0] + e[1] * e[1] + e[2] * e[2] + 2.0 * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5]);
    const double eps_eff = exact_root ? sqrt(2.0 / 3.0 * ee) : 0.816497 * sqrt(ee);
    const double f = 1.0 + a * eps_eff + b * eps_eff * eps_eff;
    for (int i = 0; i < 6; ++i) s[i] *= f;
    g_point = g_mod * (1.0 + 2.0 * a * eps_eff + 3.0 * b * eps_eff * eps_eff);
  }
  shear = shear > g_point ? shear : g_point;

  const double eta = cmat[kElasticViscosity];
  if (eta != 0.0 && dt > 1e-20) {
    const double tau = cmat[kElasticFilterTime];
    const double f = tau != 0.0 ? exp(-dt / tau) : 0.0;
    bfac = f;
    double* rate = hist + hist_slot::kElasticRateFirst;
    for (int i = 0; i < 6; ++i) {
      rate[i] = f * rate[i] + (1.0 - f) * deps[i] / dt;
      s[i] += (i < 3 ? 1.0 : 0.5) * eta * rate[i];
    }
  }

  DamageInput in{s, 0.0, p, strain, 0.0, 0.0, 0.0, temperature, eps_v};
  material_damage_step(cmat, hist[hist_slot::kElasticDamage], hist[hist_slot::kElasticDamage2], in,
                       s, counter, damage);

  metal_store_stress_(s, p, stress);
}

// Start-up of one point: the temperature from the reference temperature when
// unset, the viscous term c / sqrt(2 E rho) and the pressure of the initial
// strain and temperature on the stored deviator.
KESTROM_HD inline void init_mat_elastic_point(const double* cmat, double* stress,
                                              const double* strain, double* hist, double& xi) {
  using namespace mat_slot;
  double& temperature = hist[hist_slot::kElasticTemperature];
  if (temperature == 0.0) temperature = cmat[kReferenceTemperature];
  xi = cmat[kElasticViscosity] / sqrt(2.0 * cmat[kYoungsModulus] * cmat[kDensity]);
  const double p0 =
      cmat[kBulkModulus] * (cmat[kHeatExpansion] * (temperature - cmat[kReferenceTemperature]) -
                            (strain[kXX] + strain[kYY] + strain[kZZ]));
  const double mean = (stress[kXX] + stress[kYY] + stress[kZZ]) / 3.0;
  for (int i = 0; i < 3; ++i) stress[i] = stress[i] - mean - p0;
}

// The stress update of the nip points of an element (records of 6 strain,
// increment and stress values one after the other, history nsv values
// apart) in vector lanes on the host: bitwise mat_elastic_point on each
// point, shear, bulk and bfac taken over the points in order. Width 2 takes
// two lanes, any other width the widest the processor has. Returns the
// width, or 0 doing nothing for a card with a damage model, which the point
// body takes point by point.
int32_t mat_elastic_element_lanes_(int32_t width, int32_t nip, const double* strain,
                                   const double* deps, double* stress, double* hist, int32_t nsv,
                                   const double* cmat, double dt, double& shear, double& bulk,
                                   double& bfac);

// One active element of 4 or 8 points of a card without damage model, not
// held and without equation of state, for mat_elastic_element_pass_
// (kNotTaken: no AVX2, another point count or a damage model).
using ElasticElementPass = ElementPassArgs;
using ElasticPass = ElementPass;

// The stage's whole update of such an element in one pass, bitwise what the
// general element update does with mat_elastic_element_lanes_: the
// strain-increment check, the stress power before, the stress update, the
// stress range check, the stress power after, the point energies (eint) and
// each point's energy half in adds[p] (for the caller's sum, in point
// order). shear, bulk and bfac as for mat_elastic_element_lanes_.
ElasticPass mat_elastic_element_pass_(int32_t nip, const ElasticElementPass& a, const double* cmat,
                                      double dt, double& shear, double& bulk, double& bfac,
                                      double* adds);

// CPU routines of the material stage (argument lists of the dispatch tables;
// dt from the global record).
void mat_elastic_(const double* strain, const double* deps, double* stress, int32_t& counter,
                  double* hist, const double* cmat, double& shear, double& bulk, double& bfac);
void init_mat_elastic_(const double* cmat, double* stress, const double* strain, double* hist,
                       double& xi, int32_t element, int32_t element_class);
