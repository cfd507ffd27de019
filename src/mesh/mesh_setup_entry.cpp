// Mesh-tool set-ups called by the model build: weld generation, slabs and
// sheet forming (the trim lines are read in trim/trim_line_input.cpp).
#include "model/build/build_setup_services.h"

// placeholder: no weld mesh is generated (the model build refuses *WELD).
void generate_weld_() {}
