// Services of coordinate systems and run-time element sets used by the time
// loop.
#include "model_entry.h"

// placeholder: REMAP is not read (the model build refuses it).
void init_mapping_() {}
