// The unit factors of the blast curves in the model's unit system.
#include "air_blast.h"

#include "units_system.h"

BlastUnits blast_model_units() {
  BlastUnits u;
  u.length = model_scale_factor(kQuantityLength);
  u.time = model_scale_factor(kQuantityTime);
  u.stress = model_scale_factor(kQuantityStress);
  u.velocity = model_scale_factor(kQuantityVelocity);
  u.impulse = model_scale_factor(kQuantityViscosity);
  return u;
}
