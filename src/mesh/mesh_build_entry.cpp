// Set-ups of activation, petrify and thickness collapse called by the model build.
#include "mesh_entry.h"

// placeholder: no part thickness collapses.
void init_collapse_thickness_() {}
