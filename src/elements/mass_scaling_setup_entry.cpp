// Selective mass scaling and frequency cut-off set-ups called by the model
// build.
#include "globals.h"
#include "model/build_setup_services.h"

// placeholder: no cut-off entity (the model build refuses *FREQUENCY_CUTOFF).
void init_freq_cut_(int32_t pass, int32_t& length, int32_t& entities) {
  if (pass == 1) length = entities = 0;
}
