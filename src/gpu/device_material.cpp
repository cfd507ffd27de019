// The equation of state and the damage output of a device material group.
#include "gpu/device_material.h"

#include "gpu/kernel_mat_global.h"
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

void queueDamageOutput(const MatArray& a, const MatParam& p, int32_t type, int32_t damageModel,
                       cudaStream_t stream) {
  if (p.extractDamage != 0 && a.damageOut != nullptr)
    kernelMatExtractDamage(a.damageOut, a.history, p.numPoints, type, damageModel, stream);
}
