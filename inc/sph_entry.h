// Entry points of the SPH set-up, step and GPU SPH solver drivers that the
// start-up and the time loop call.
#pragma once

#include <cstdint>

void process_input_data_sph_(int32_t work_size);
void sph_();
void output_sph_();
// Mass, energies and momentum of the SPH particles into the records of the
// SPH parts, and the SPH part-energy file.
void sph_collect_energy_();
// Collects the data of the SPH sensors.
void sph_collect_sensor_data_();
// Adds the device memory of the 3-D GPU SPH solver (MB, at least 1).
void gpu_sph_fluid_allocated_(int32_t& total_mb);
void gpu_sph_fluid_destroy_();
void gpu_sph_timer_result_(int32_t flag);
// Continued run: re-creates the GPU SPH solver from the SPH arrays of the dump.
void restart_sph_from_dump_();
// Calls of restart_sph_from_dump_ so far (its placeholder records them).
extern int32_t restart_sph_from_dump_calls_;
