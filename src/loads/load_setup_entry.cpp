// Load set-ups called by the model build whose load stages are not built:
// underwater-explosion and cable loads. The model build refuses their
// commands, so each returns empty counts.
#include "globals.h"
#include "model/build_setup_services.h"

// placeholder: no loaded face (the model build refuses *LOAD_UNDEX).
void init_undex_(int32_t pass, int32_t& length) {
  if (pass == 1) length = 0;
}
// placeholder: no cable load (the model build refuses *LOAD_EM_CABLE).
void init_load_em_cable_(int32_t pass, int32_t& side_a, int32_t& side_b) {
  if (pass == 1) side_a = side_b = 0;
}
