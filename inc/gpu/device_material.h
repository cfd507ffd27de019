// What the run functions of the device material models share: the group's
// arrays and the element body's context from the model interface, the
// equation of state the element body applies after a routine, and the
// dispatch of a damage model number to its compile-time instance.
//
// A device model runs the CPU stage's element body (element_update.h) over
// its group, one thread an element, with the model's point body; these
// helpers build what that body reads, so that each model's run function is
// only its record, its point call and its queued steps.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "device/qualifiers.h"
#include "device/runtime.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"

// A record slot read as an integer option, floor(0.5 + v), and as a curve
// index, floor(0.5 + v) - 1 (-1: no curve).
inline int32_t recordOption(double v) {
  return static_cast<int32_t>(std::floor(0.5 + v));
}
inline int32_t recordCurve(double v) {
  return recordOption(v) - 1;
}

// The group's arrays for the element body. With eosAfter the body applies
// the equation of state after the routine (the CPU rule) into `pressure`,
// whose energy half lies numPointsTotal further on; without it the body
// has no pressure array.
inline GroupArrays deviceGroupArrays(const MatArray& a, const MatParam& p, bool eosAfter) {
  const bool pressure = eosAfter && a.pressure != nullptr;
  return GroupArrays{a.stress,
                     a.strain,
                     a.strainIncrement,
                     a.volume,
                     a.defGrad,
                     a.strainTotal,
                     a.volumeInitial,
                     a.history,
                     a.elementStatus,
                     a.elementSize,
                     a.elementStiffness,
                     a.pointEnergy,
                     pressure ? a.pressure : nullptr,
                     pressure ? static_cast<int64_t>(p.numPointsTotal) : 0,
                     a.energyAdds,
                     a.restored};
}

// The element body's context of a group of material type `type` with nsv
// history values per point. The record and the equation of state are the
// kernel's own (from its constant block): set in the kernel.
inline ElementUpdateContext deviceUpdateContext(const MatArray& a, const MatParam& p, int32_t type,
                                                int32_t nsv) {
  ElementUpdateContext c;
  c.dt = p.dt;
  c.time = p.time;
  c.start_time = p.startTime;
  c.previous_dt = p.dtPrev;
  c.lc_idat = a.curveIndex;
  c.lc_val = a.curveValues;
  c.row = material_routine_row(type);
  c.nip = static_cast<int32_t>(p.ngp);
  c.nsv = nsv;
  c.element_class = static_cast<int32_t>(p.elementType);
  c.energy = true;
  c.limit = p.incrementLimit;
  c.stress_range = p.stressRange;
  return c;
}

// The equation of state of a group, by value so that a kernel can take it
// as an argument: the first words of the part's record (S, Gamma, L, Pcut)
// and the smallest pressure. `on` is 0 when the body applies none.
struct DeviceEos {
  double words[4] = {0.0, 0.0, 0.0, 0.0};
  double cutoff = kNoPressureCutoff;
  int32_t on = 0;
};

// The equation of state the element body applies after the routine of a
// group of material type `type`: the part's record when it names one and
// the type's CPU routine takes one (as the CPU stage applies it; a fluid
// keeps its own tension cut-off under it), else none.
DeviceEos deviceEosAfter(const MatArray& a, const MatParam& p, int32_t type);

// The damage the host reads while the stresses are on the device: when the
// cycle asks for it, the damage slot of the type's history layout into
// `damageOut` (nothing for a type without one).
void queueDamageOutput(const MatArray& a, const MatParam& p, int32_t type, int32_t damageModel,
                       cudaStream_t stream);

// In the kernel: the context reads the equation of state from `eos` (which
// must outlive the update).
KESTROM_HD inline void useDeviceEos(ElementUpdateContext& c, const DeviceEos& eos) {
  if (eos.on == 0) return;
  c.eos_record = eos.words;
  c.eos_cutoff = eos.cutoff;
}

// Calls f(std::integral_constant<int32_t, D>{}) for the instance D == model
// of 0..N-1; a number outside that range calls nothing. Returns whether f
// was called.
template <int32_t N, class F>
bool forDamageInstance(int32_t model, F&& f) {
  return [&]<int32_t... D>(std::integer_sequence<int32_t, D...>) {
    return ((model == D ? (f(std::integral_constant<int32_t, D>{}), true) : false) || ...);
  }
  (std::make_integer_sequence<int32_t, N>{});
}
