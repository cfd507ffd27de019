// The per-cycle SPH step around the solver: variant choice, the 3-D and the
// 2-D step, gravity on the particles and its work, erosion by geometry, the
// SPH state files and the end-of-run fragment request.
#pragma once

#include <cstdint>
#include <string>

#include "sph/solver/run_sph.h"

// The solver entries the step calls. They start at the GPU SPH solver's own
// entries; in-process tests put doubles in their place.
using SphFluidRunEntry = void (*)(KESTROM_SPH_RUN_PARAMETERS);
#define KESTROM_SPH_2D_RUN_PARAMETERS                                                            \
  float *coord, float *velo, float *force, float *pres, float *eint, float *density,             \
      float *freeSurface, int32_t *fail, int32_t *geo, float *prop, float *stepSumOut,           \
      float *stress, float *history, float dt, float dtPrevious, float *newTimeStepOut,          \
      float time, float resultClock, float asciiClock, float dumpClock, float resultInterval,    \
      float asciiInterval, float dumpInterval, int32_t cycle
using SphPlaneRunEntry = void (*)(KESTROM_SPH_2D_RUN_PARAMETERS);
struct SphSolverEntries {
  SphFluidRunEntry run;
  SphFluidRunEntry fragments;
  SphPlaneRunEntry run_2d;
  bool (*fluid_exists)();
};
extern SphSolverEntries sph_solver_entries_;
// The entries of the GPU SPH solver (what a test puts back).
SphSolverEntries sph_default_solver_entries_();

// One step of the 2-D GPU SPH solver (src/sph/twod); without a solver the
// run stops with a numbered message.
void gpu_sph_2d_run_(KESTROM_SPH_2D_RUN_PARAMETERS);

// The SPH-to-structure contact of one step (src/sph/contact), and its
// sub-cycled water-entry variant.
void sph_contact_();
void sph_contact_sub_();

void sph_fluid_();
void sph_2d_();
// Water-entry step: the cycle-0 decision on contact sub-cycling (kept for
// the run), the step without and with sub-cycling, and the placeholder
// solver step (arrays coord, velo, density, pres, force; only force is used).
bool sph_water_entry_subcycling_();
void sph_water_entry_lab_();
void sph_water_entry_lab_sub_();
void sph_wel_gpu_(float* coord, float* velo, float* density, float* pres, float* force);
void sph_gpu_();
void sph_2d_gpu_();
void sph_gpu_output_();
// Erosion by the geometry of the third real of "SPH" (0: none).
void sph_erosion_(int32_t geometry_id, const float* coord, const int32_t* ghost, int32_t* fail,
                  int64_t n);
// Gravity on the SPH force array; work of gravity into the external work.
void sph_external_forces_(float* force, const float* velo, const int32_t* fail, int64_t n);
void sph_update_external_work_(const float* velo, const int32_t* ghost, const int32_t* fail,
                               int64_t n);
// Particles whose state is 0 (0 when n < 1).
void count_non_eroded_sph_node_(const int32_t* fail, int32_t& count);

// SPH state files: the next file "kestrom_state_sph<k>.bin" in the output
// folder; the counter is kept in the SPH switches and so continues after a
// restart.
void sph_dump_(double dump_clock, double dt, double dump_interval, double sph_time_step);
// The bytes of records 3 .. 21 + S appended to `out`.
void sph_dump_1_(const int32_t* geo, const float* coord, const float* velo, const float* density,
                 const float* pres, const float* eint, const int32_t* fail, const float* history,
                 const float* stress, int32_t written, const int32_t* id, int64_t n,
                 int32_t history_count, std::string& out);
// The name of state file k.
std::string sph_state_file_name_(int32_t k);

// The record of the 3-D solver's last rates in the restart dump (first slot
// of the SPH pointer family): sized and headed when the solver is created,
// written whenever an SPH state file is due (with every dump), read back
// into a solver re-created from a dump. A dump without it (an earlier
// version's) stops the continued run with the unreadable-database message.
void sph_carried_record_create_();
void sph_carried_record_write_();
void sph_carried_record_read_();
// The formulation the solver that wrote the dump's carried record ran (0
// without a record).
int32_t sph_carried_record_formulation_();
