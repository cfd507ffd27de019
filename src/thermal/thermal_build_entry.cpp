// Heat-transfer set-ups of the model build.
#include "thermal_entry.h"

// placeholder: heat conduction is not built; no element or face record.
void init_heat_flux_(int32_t& element_records, int32_t& face_records, int32_t pass) {
  if (pass == 1) element_records = face_records = 0;
}
// placeholder: LOAD_THERMAL_BODY is not read; no record.
void init_load_thermal_body_(int32_t& records, int32_t pass) {
  if (pass == 1) records = 0;
}
// placeholder: no thermal surface face has a temperature yet.
void calculate_face_temperature_() {}
