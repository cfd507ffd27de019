// Heat-transfer set-ups called by the model build.
#include "model/build_setup_services.h"

// placeholder: no prescribed-temperature record (the model build refuses *BC_TEMPERATURE).
void init_bc_temperature_(int32_t pass, int32_t& records) {
  if (pass == 1) records = 0;
}
// placeholder: no thermal face load (the model build refuses *LOAD_THERMAL_SURFACE).
void init_load_thermal_face_(int32_t pass, int32_t& records) {
  if (pass == 1) records = 0;
}
// placeholder: no radiation face (the model build refuses *LOAD_THERMAL_RADIATION).
void init_radiation_(int32_t pass, int32_t& list1, int32_t& list2, int32_t& pairs) {
  if (pass == 1) list1 = list2 = 0;
  if (pass == 2) pairs = 0;
}
