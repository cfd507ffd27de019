// Mesh-tool set-ups called by the model build: weld generation, slabs and
// sheet forming (the trim lines are read in trim/trim_line_input.cpp).
#include "model/build/build_setup_services.h"

// placeholder: no forming node is marked (the model build refuses *FORMING).
void init_forming_1_() {}
// placeholder: no forming direction is set (the model build refuses *FORMING).
void init_forming_2_() {}
// placeholder: no initial sheet thickness is set (the model build refuses *INITIAL_THICKNESS).
void initial_sheet_thickness_() {}
