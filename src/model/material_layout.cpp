#include "material_layout.h"

// placeholder: the per-type history layout comes with the material set-up of
// the model build; until then every material type has no history variable.
int32_t number_of_state_variables_[kMaterialTypeSlots];
int32_t location_of_damage_level_[5 * kMaterialTypeSlots];
int32_t location_of_plastic_strain_level_[kMaterialTypeSlots];
int32_t location_of_weldsim_yield_stress_[kMaterialTypeSlots];
int32_t location_of_crack_flag_[kMaterialTypeSlots];
int32_t location_of_temperature_[kMaterialTypeSlots];
int32_t location_of_rate_[kMaterialTypeSlots];
int32_t location_of_yield_stress_[kMaterialTypeSlots];
int32_t location_of_texture_[kMaterialTypeSlots];
