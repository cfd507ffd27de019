// Services of coordinate systems and run-time element sets used by the time
// loop.
#include "model_entry.h"

// placeholder: coordinate systems are not built yet (the model build refuses them).
void update_csys_(int32_t phase) {}

// placeholder: run-time element sets are not built yet (the model build refuses them).
void define_element_set_() {}

// placeholder: path projections are not built; no points.
void init_path_project_(int32_t& points, int32_t pass) {
  points = 0;
}

// placeholder: run-time element sets are not built (the model build refuses DEFINE_ELEMENT_SET).
void init_define_element_set_() {}
