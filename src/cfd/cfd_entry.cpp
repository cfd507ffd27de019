// Eulerian gas stage called by the time loop.
#include "cfd_entry.h"

#include "globals.h"

// placeholder: the Eulerian gas solver is not built yet (the model build refuses *CFD_ commands); no gas step limit.
void cfd_(int32_t mode) {
  rg(kCfdTimeStep) = 1e20;
}

// placeholder: the Eulerian gas solver is not built yet (the model build refuses *CFD_ commands);
// with no gas cells to take them, the gas energy and mass that battery points have released
// stay in their history.
void thermal_runaway_burn_() {}
