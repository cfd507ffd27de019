// SPH set-up, step and GPU SPH driver stages called by the start-up and the
// time loop.
#include "sph_entry.h"

#include "globals.h"

// The SPH timing entry has no effect.
void gpu_sph_timer_result_(int32_t flag) {}
int32_t restart_sph_from_dump_calls_ = 0;
