// Load and boundary-condition stages called by the time loop.
#include "loads_entry.h"

// placeholder: teleports are not built yet.
void bc_teleport_() {}
