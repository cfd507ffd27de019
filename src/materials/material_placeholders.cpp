// Services of the material models that later work builds.
#include "materials/damage.h"
#include "materials/material_services.h"
#include "model/build_placeholders.h"


// Initial damage, heat-affected zones, damage maps and yield-stress fields: the model
// build refuses their commands.
// placeholder: no random initial damage.
void initial_damage_distribution_() {}
// placeholder: no random surface damage.
void initial_damage_distribution_surface_() {}
// placeholder: no initial damage function.
void initial_damage_function_() {}
// placeholder: no heat-affected zone.
void init_haz_() {}
// placeholder: no damage map is read.
void init_damage_map_(int32_t mode) {}
// placeholder: no random initial yield stress.
void initial_sigy_distribution_() {}
