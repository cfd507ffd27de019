// The equation of state of a device material group.
#include "gpu/device_material.h"

#include "materials/models/mat_fluid.h"

DeviceEos deviceEosAfter(const MatArray& a, const MatParam& p, int32_t type) {
  DeviceEos eos;
  if (p.eosId <= 0 || a.eosProps == nullptr || material_routine_row(type).eos == 0) return eos;
  for (int k = 0; k < 4; ++k) eos.words[k] = a.eosProps[k];
  eos.cutoff = eos_pressure_cutoff(
      a.eosProps, type == kFluidType ? a.props[fluid_slot::kPressureCutoff] : kNoPressureCutoff);
  eos.on = 1;
  return eos;
}
