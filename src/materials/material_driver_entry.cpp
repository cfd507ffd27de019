// Material driver stages called by the time loop and the run-time commands.
#include "materials_entry.h"
#include "model/build_placeholders.h"

// placeholder: materials are not built yet (the model build refuses *MAT).
void mat_main_() {}
// placeholder: damage maps are not built yet.
void runtime_damage_map_(int32_t mode) {}
// placeholder: element clean-up is not built yet.
void cleanup_element_() {}
// placeholder: damage maps are not built yet.
void output_damage_map_() {}
// placeholder: solid elements are not built yet, so there is nothing to erode.
void erode_element_(int32_t element, int32_t element_class, int32_t code) {}
// placeholder: material commands are not processed (the model build refuses *MAT).
void init_mat_data_(int32_t& brittle_damage) { brittle_damage = 0; }
// placeholder: functions are not discretised (the model build refuses *FUNCTION_DISCRETIZE).
void init_function_discretize_(int32_t& length, int32_t pass) {
  if (pass == 1) length = 0;
}
