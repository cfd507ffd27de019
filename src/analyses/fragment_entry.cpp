// Fragment export of the result frames.
#include "analyses_entry.h"

// placeholder: fragment export is not built yet; nothing is written.
void particle_sph_fragment_() {}
