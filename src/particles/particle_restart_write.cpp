// Restart data of the particle domain written with the keyword-deck restart.
#include "particles_entry.h"

// placeholder: the particle domain keeps no restart data yet (no model has a particle domain).
void write_restart_blast_() {}
