// Entry points of the SPH set-up, step and GPU SPH solver drivers that the
// start-up and the time loop call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// The same for the 2-D GPU SPH solver.
void gpu_sph_2d_allocated_(int32_t& total);
void gpu_sph_2d_destroy_();
void gpu_sph_timer_result_(int32_t flag);
// Continued run: re-creates the GPU SPH solver from the SPH arrays of the dump.
void restart_sph_from_dump_();
// Calls of restart_sph_from_dump_ so far (its placeholder records them).
extern int32_t restart_sph_from_dump_calls_;

// Creation of the 2-D GPU SPH solver: the output prefix, then the model's
// arrays and settings (src/sph/twod/run_sph_2D.h).
void gpu_sph_2d_create_(const char* prefix, float* coord, float* velo, float* density, float* pres,
                        float* prop, int32_t* ghost, int32_t* fail, int32_t* geo, float* eint,
                        float* history, int32_t* part_count, int32_t* restart_flag,
                        int32_t* box_cell_count, int32_t* particle_count, float* support_radius,
                        int32_t* dimension, int32_t* formulation, int32_t* symmetry_code,
                        int32_t* requested_device, int32_t* device_order);
