// Particle-domain set-ups of the model build that do not exist yet; each
// reports an empty result.
#include "particles_entry.h"

