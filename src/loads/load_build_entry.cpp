// Load set-ups of the late build phases whose stages are not built yet; the
// model build refuses their commands.
#include "loads.h"

// placeholder: ADD_MASS is not read; no list.
void init_added_mass_(int32_t& list_length, int32_t pass) {
  list_length = 0;
}
// placeholder: COUPLING_APOLLO is not read.
void init_apollo_() {}
// placeholder: no prescribed particle motion.
void init_bc_motion_particle_() {}
