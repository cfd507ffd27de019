// Material driver stages called by the time loop and the run-time commands.
#include "materials_entry.h"
#include "model/build_placeholders.h"

// placeholder: functions are not discretised (the model build refuses *FUNCTION_DISCRETIZE).
void init_function_discretize_(int32_t& length, int32_t pass) {
  if (pass == 1) length = 0;
}
