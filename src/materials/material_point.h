// What the material point updates share: the damage step handed to a
// body by its caller, the failure consequence, and the isotropic metal update
// (pressure, deviatoric trial stress, von Mises return) of the hypoelastic
// plasticity models. Host-and-device: no globals, everything is an argument.
//
// Tensors are xx, yy, zz, xy, yz, zx. Strains and strain increments carry
// engineering shears (gamma = 2 eps), stresses tensor shears; tension is
// positive and the pressure p = -mean stress.
#pragma once

#include <cstdint>

#include "materials/material_record.h"
#include "materials/return_mapping.h"
#include "numerics.h"

// Mechanical state of a point handed to the damage step. D and the second
// variable are updated in place; the rate may be set by models that derive it.
struct DamageInput {
  const double* deviator;   // deviatoric stress after the plastic correction
  double effective_stress;  // von Mises stress, 0 when the model has none
  double pressure;          // compression positive
  const double* strain;     // total strain, engineering shears
  double plastic_strain;
  double plastic_increment;
  double rate;  // effective strain rate (in/out)
  double temperature;
  double volumetric_strain;
  const double* directions = nullptr;  // 3 x 3 material directions, none when null
  int32_t regularise = 0;              // size regularisation switch
  double volume = 0.0;                 // characteristic volume, 0 when none
  const double* fields = nullptr;  // field values of the point (field n at n - 1), if any
};

// The damage step of a body that does not damage (device kernels without a
// damage module, benchmarks): leaves D and the second variable as they are.
struct NoDamage {
  KESTROM_HD void operator()(const double* cmat, double& damage, double& second,
                             DamageInput& in) const {}
};

namespace material_detail {

KESTROM_HD inline int32_t rounded(double x) {
  return static_cast<int32_t>(x >= 0.0 ? x + 0.5 : x - 0.5);
}

}  // namespace material_detail

// Damage step and its consequence for one point: when the material has a
// damage model the hook advances D and the second variable; a damage of 1 with
// failure mode 0 or 1 clears the deviatoric stress (the point keeps its
// pressure) and mode 1 counts the point as failed. Mode 2 and above leave
// the stress to node splitting.
template <class Damage>
KESTROM_HD inline void material_damage_step(const double* cmat, double& damage, double& second,
                                            DamageInput& in, double* s, int32_t& counter,
                                            Damage&& hook) {
  if (cmat[mat_slot::kDamageModel] == 0.0) return;
  hook(cmat, damage, second, in);
  const int32_t mode = material_detail::rounded(cmat[mat_slot::kFailureMode]);
  if (damage >= 1.0 && (mode == 0 || mode == 1)) {
    for (int i = 0; i < 6; ++i) s[i] = 0.0;
    if (mode == 1) ++counter;
  }
}

// Deviatoric trial stress: the deviator of the stress plus 2G dev(deps); the
// shear components gain G * engineering shear increment.
KESTROM_HD inline void metal_trial_deviator_(const double* stress, const double* deps, double g_mod,
                                             double* s) {
  const double mean = (stress[kXX] + stress[kYY] + stress[kZZ]) / 3.0;
  const double dmean = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
  for (int i = 0; i < 3; ++i) s[i] = stress[i] - mean + 2.0 * g_mod * (deps[i] - dmean);
  for (int i = 3; i < 6; ++i) s[i] = stress[i] + g_mod * deps[i];
}

// Final stress of a point: normal components s - p, shear components s.
KESTROM_HD inline void metal_store_stress_(const double* s, double p, double* stress) {
  for (int i = 0; i < 3; ++i) stress[i] = s[i] - p;
  for (int i = 3; i < 6; ++i) stress[i] = s[i];
}

// Result of the isotropic metal update of one point.
struct MetalUpdate {
  double p;          // pressure
  double eps_v;      // volumetric strain with thermal correction, no offset
  double s[6];       // deviatoric stress, on the surface when plastic
  double sigma_eff;  // effective stress (trial when elastic)
  double deps_p;     // plastic strain increment
  int32_t plastic;   // 1 when the return ran
};

// Isotropic metal update: pressure from the total strain with the thermal
// strain alpha (T - T_ref) and a volumetric offset, the deviatoric trial
// stress, the trial check against sigma_y and, when plastic, the secant
// return with yield_at(eps) giving the yield stress at a plastic strain.
// eps_p is advanced by the plastic increment.
template <class YieldAt>
KESTROM_HD inline void isotropic_metal_update_(const double* strain, const double* deps,
                                               const double* stress, double g_mod, double k_mod,
                                               double thermal_strain, double offset, double sigma_y,
                                               double& eps_p, YieldAt&& yield_at,
                                               MetalUpdate& out) {
  out.eps_v = strain[kXX] + strain[kYY] + strain[kZZ] - thermal_strain;
  out.p = -k_mod * (out.eps_v + offset);
  metal_trial_deviator_(stress, deps, g_mod, out.s);
  double deps_est = 0.0;
  vonmises_1_(g_mod, sigma_y, out.sigma_eff, out.s, deps_est, out.plastic);
  out.deps_p = 0.0;
  if (out.plastic == 1) {
    const double sigma_y1 = yield_at(eps_p + deps_est);
    vonmises_2_(sigma_y, sigma_y1, out.sigma_eff, out.s, deps_est, eps_p, out.deps_p);
  }
}
