// SPH set-up, step and GPU SPH driver stages called by the start-up and the
// time loop.
#include "sph_entry.h"

#include "globals.h"

// placeholder: SPH is not built yet, so no part holds SPH particles.
void sph_collect_energy_() {}
// placeholder: SPH is not built yet, so there are no SPH sensors.
void sph_collect_sensor_data_() {}

// The SPH timing entry has no effect.
void gpu_sph_timer_result_(int32_t flag) {}
int32_t restart_sph_from_dump_calls_ = 0;
