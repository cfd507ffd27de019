// Per-thread work of the solid-particle material kernel: the elastic trial
// of the step's deviatoric increment, the strength model of the particle's
// part (entry 30), the equation of state of its type (entry 9) and the sound
// speed check. One particle's entries only.
#pragma once

#include <cmath>
#include <cstdint>

#include "solid_brittle_bodies.h"
#include "solid_eos_bodies.h"
#include "solid_metal_bodies.h"

namespace vesk::solid {

// The arrays of the kernel (arguments 0–21 less the scalars).
template <class Real>
struct MaterialArrays {
  const Real4<Real>* positions;
  Real* density;
  Real4<Real>* stress_diagonal;
  Real4<Real>* stress_off_diagonal;
  const Real* energy;
  Real* pressure;
  Real* sound_speed;
  const Real4<Real>* rate_diagonal;
  const Real4<Real>* rate_off_diagonal;
  Real* history;
  const Real* detonation_time;
  uint32_t* status;
  const uint32_t* part;
  const Real* properties;
  const int32_t* curve_ints;
  const double* curve_values;
};

// One particle's update. Returns false when its sound speed came out
// negative or not a number (the launch then reports the particle).
template <int Dim, class Real>
KESTROM_HD inline bool solid_material_body(uint32_t i, const MaterialArrays<Real>& a, Real dt,
                                           Real dt_previous, Real time, uint32_t n, uint32_t offset,
                                           const Block<Real>& b) {
  const uint32_t status = a.status[i];
  if (status == 1) {
    a.pressure[i] = Real(0);
    a.stress_diagonal[i] = Real4<Real>{Real(0), Real(0), Real(0), Real(0)};
    a.stress_off_diagonal[i] = Real4<Real>{Real(0), Real(0), Real(0), Real(0)};
    return true;
  }
  if (status != 0) return true;
  const Real* pr = a.properties + static_cast<uint64_t>(properties_number) * (a.part[i] - 1);
  const uint64_t row = static_cast<uint64_t>(offset) * n + i;
  const StepInput<Real> in{Rate<Real>{a.rate_diagonal[row], a.rate_off_diagonal[row]},
                           dt,
                           dt_previous,
                           (dt + dt_previous) / Real(2),
                           a.curve_ints,
                           a.curve_values};
  Point<Real> q{
      a.density[i],     a.energy[i],          a.pressure[i],        a.sound_speed[i],
      a.positions[i].w, a.detonation_time[i], a.stress_diagonal[i], a.stress_off_diagonal[i]};
  const History<Real> hist{a.history, n, i, b.state_slot};
  const int32_t code = code_of(pr[entry::kMaterialCode]);
  if (code != 57) elastic_trial<Dim>(q, in.rate, Real(2) * pr[entry::kShearModulus] * in.dt_mean);
  uint32_t new_status = status;
  switch (code) {
    case 1:
      hist[slot::kEquivalentStress] = equivalent_stress(q.d, q.o);
      break;
    case 2:
      johnson_cook(pr, q, hist, in, new_status);
      break;
    case 3:
      tabulated_metal(pr, q, hist, in, new_status);
      break;
    case 8:
      zero_stress(q);
      break;
    case 20:
      ceramic<false>(pr, q, hist, in);
      break;
    case 200:
      ceramic<true>(pr, q, hist, in);
      break;
    case 21:
      hjc_concrete(pr, q, hist, in);
      break;
    case 27:
      granular_cap(pr, q, hist, in);
      break;
    case 34:
      concrete(pr, q, hist, in, time);
      break;
    case 41:
      zerilli_armstrong(pr, q, hist, in, new_status);
      break;
    case 57:
      steinberg_guinan<Dim>(pr, q, hist, in, new_status);
      break;
    default:
      break;
  }
  solid_eos<EosPass::kMaterial>(pr, q, hist, b, dt, dt_previous, time);
  a.density[i] = q.rho;
  a.pressure[i] = q.p;
  a.sound_speed[i] = q.c;
  a.stress_diagonal[i] = q.d;
  a.stress_off_diagonal[i] = q.o;
  if (new_status != status) a.status[i] = new_status;
  return q.c >= Real(0);
}

}  // namespace vesk::solid
