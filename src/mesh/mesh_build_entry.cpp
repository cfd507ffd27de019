// Set-ups of activation, petrify and thickness collapse called by the model build.
#include "mesh_entry.h"

// placeholder: ACTIVATE_ELEMENT is not read; no record.
void init_activate_(int32_t& records, int32_t pass) {
  if (pass == 1) records = 0;
}
// placeholder: PETRIFY is not read.
void init_petrify_() {}
