// Services of coordinate systems and run-time element sets used by the time
// loop.
#include "model_entry.h"

// placeholder: REMAP is not read (the model build refuses it).
void init_mapping_() {}

// placeholder: path projections are not built; no points.
void init_path_project_(int32_t& points, int32_t pass) {
  points = 0;
}
