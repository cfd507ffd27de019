// Entry points of the 2-D GPU SPH solver: they fill the records from the
// caller's variables and forward to the one solver instance.
#include "sph/twod/run_sph_2D.h"

#include <memory>
#include <string>
#include <utility>

#include "keyword_ids.h"
#include "messages.h"
#include "sph/sph_step.h"
#include "sph/twod/sph_2D.h"
#include "sph_entry.h"
#include "text.h"
#include "util.h"

SPH2DSolver* sph_2D_solver = nullptr;

void gpu_sph_2d_create_(const char* prefix, float* coord, float* velo, float* density, float* pres,
                        float* prop, int32_t* ghost, int32_t* fail, int32_t* geo, float* eint,
                        float* history, int32_t* part_count, int32_t* restart_flag,
                        int32_t* box_cell_count, int32_t* particle_count, float* support_radius,
                        int32_t* dimension, int32_t* formulation, int32_t* symmetry_code,
                        int32_t* requested_device, int32_t* device_order) {
  // clang-format off
  const SPH2DStructureCreate create{
      coord, velo, density, pres, ghost, fail, geo, eint, history, prop, *part_count,
      *restart_flag, *support_radius, *box_cell_count, *particle_count, *dimension, *formulation,
      *symmetry_code, *requested_device, *device_order};
  // clang-format on
  const std::string folder(trim_right_blanks(prefix == nullptr ? "" : prefix));
  // A second create (a continued run) replaces the first solver, which is
  // released in order first.
  gpu_sph_2d_destroy_();
  sph_2D_solver = std::make_unique<SPH2DSolver>(create, folder).release();
}

void gpu_sph_2d_run_(KESTROM_SPH_2D_RUN_PARAMETERS) {
  if (sph_2D_solver == nullptr) {
    error_note_(" The 2-D SPH step was called before the 2-D SPH solver was created.");
    error0_(kKeywordSph, 1, 0, 0, kMsgCommandNotAvailable, 1);
    stop_code_(1);
  }
  sph_2D_solver->execute(
      SPH2DStructureRun{coord,          velo,          force,        pres,       eint,
                        density,        freeSurface,   fail,         geo,        prop,
                        stepSumOut,     stress,        history,      dt,         dtPrevious,
                        newTimeStepOut, time,          resultClock,  asciiClock, dumpClock,
                        resultInterval, asciiInterval, dumpInterval, cycle});
}

void gpu_sph_2d_allocated_(int32_t& total) {
  if (sph_2D_solver != nullptr) total += static_cast<int32_t>(sph_2D_solver->getAllocatedSize());
}

// The instance is released here only, never by the exit of the process.
void gpu_sph_2d_destroy_() {
  std::unique_ptr<SPH2DSolver>(std::exchange(sph_2D_solver, nullptr)).reset();
}

void gpu_sph_2d_timer_result_() {}
