// Fragment export of the result frames.
#include "analyses_entry.h"

// placeholder: fragment export is not built yet; nothing is written.
void particle_sph_fragment_() {}

// placeholder: FRAGMENT_CLEANUP is not read.
void init_fragment_cleanup_(int32_t mode) {}
