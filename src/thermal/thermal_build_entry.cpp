// Heat-transfer set-ups of the model build.
#include "thermal_entry.h"

// placeholder: LOAD_THERMAL_BODY is not read; no record.
void init_load_thermal_body_(int32_t& records, int32_t pass) {
  if (pass == 1) records = 0;
}
