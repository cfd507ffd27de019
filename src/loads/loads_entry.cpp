// Load and boundary-condition stages called by the time loop.
#include "loads_entry.h"

// placeholder: teleports are not built yet.
void bc_teleport_() {}
// placeholder: periodic node pairs are not built yet (the model build refuses *BC_PERIODIC).
void bc_periodic_(std::span<double> forces, std::span<const double> masses) {}
