// Crack, element-activation and petrify stages called by the time loop and
// the acceleration step.
#include "mesh_entry.h"

// placeholder: component boxes are not built yet.
void remesh_component_box_() {}
