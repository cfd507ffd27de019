// Services of the material models that later work builds.
#include "materials/damage.h"
#include "materials/material_services.h"
#include "model/build_placeholders.h"


// Damage maps: the model build refuses their commands.
// placeholder: no damage map is read.
void init_damage_map_(int32_t mode) {}
