// Material driver stages called by the time loop and the run-time commands.
#include "materials_entry.h"
#include "model/build_placeholders.h"

// placeholder: damage maps are not built yet.
void runtime_damage_map_(int32_t mode) {}
// placeholder: damage maps are not built yet.
void output_damage_map_() {}
// placeholder: functions are not discretised (the model build refuses *FUNCTION_DISCRETIZE).
void init_function_discretize_(int32_t& length, int32_t pass) {
  if (pass == 1) length = 0;
}
