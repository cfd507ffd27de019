// The explicit time loop: loop entry, one cycle of every solver stage in its
// fixed order, the time advance and the end-of-run sequence.
#include "main_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "cfd_entry.h"
#include "clocks.h"
#include "connectors_entry.h"
#include "contact_entry.h"
#include "contact_worker.h"
#include "database.h"
#include "element_state.h"
#include "elements_entry.h"
#include "energy_balance.h"
#include "fortio.h"
#include "functions_entry.h"
#include "globals.h"
#include "gpu_entry.h"
#include "loads_entry.h"
#include "materials_entry.h"
#include "mesh_entry.h"
#include "messages.h"
#include "model_entry.h"
#include "model_sets.h"
#include "output_entry.h"
#include "particles_entry.h"
#include "scripting_entry.h"
#include "sph_entry.h"
#include "steering.h"
#include "thread_fallback.h"
#include "thermal_entry.h"
#include "time_integration.h"
#include "units.h"
#include "util.h"

std::string progress_line(double t, double dt, int32_t cycle, double t_end) {
  char text[160];
  int n = std::snprintf(text, sizeof text, " Time, dt: %.6g %.6g   cycle %d", t, dt, cycle);
  if (t_end > 0.0 && t_end < 1e20 && n > 0 && static_cast<size_t>(n) < sizeof text)
    std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ", %.1f %% of the end time",
                  100.0 * t / t_end);
  return text;
}

namespace {

constexpr double kNoStep = 1e-20;
constexpr double kNoLimit = 1e20;

// Produced by the GPU contact set-up and consumed by the GPU contact search
// of the same cycle; 0 at a fresh start.
struct LoopContact {
  int32_t flag = 0;
  double value = 0.0;
};
LoopContact& loop_contact() {
  static LoopContact contact;
  return contact;
}

// A group of stages bracketed by the failure state of switched-off
// activation groups.
template <class Stages>
void marked(Stages stages) {
  activate_element_set_fail_flag_(1);
  stages();
  activate_element_set_fail_flag_(2);
}

// A stage on its own clock.
template <class Stage>
void on_clock(int clock, Stage stage) {
  timer_start_(clock);
  stage();
  timer_stop_(clock);
}

// A stage on its own clock within the miscellaneous stages, whose clock
// pauses meanwhile.
template <class Stage>
void aside_miscellaneous(int clock, Stage stage) {
  timer_stop_(kClockMiscellaneous);
  on_clock(clock, stage);
  timer_start_(kClockMiscellaneous);
}

bool on(int word) {
  return ig(word) >= 1;
}

// The result and ASCII intervals from their curves, when defined.
void evaluate_interval_curves() {
  if (ig(kResultIntervalCurve) != 0)
    load_curve_(ig(kResultIntervalCurve), rg(kCurrentTime), rg(kResultInterval));
  if (ig(kAsciiIntervalCurve) != 0)
    load_curve_(ig(kAsciiIntervalCurve), rg(kCurrentTime), rg(kAsciiInterval));
}

// Fresh start: time, steps, energy and work accumulators and limits.
void fresh_start_values() {
  for (int k = 0; k < 20; ++k) rg(kTimeStepHistoryFirst + k) = kNoStep;
  rg(kCurrentTime) = rg(kStartTime);
  rg(kTimeStep) = kNoStep;
  rg(kPreviousTimeStep) = kNoStep;
  rg(kTotalInternalEnergy) = 0.0;
  rg(kStepChangeEnergy) = 0.0;
  for (int word : {kExternalWork, kDampingEnergy, kContactDampingEnergy, kContactEnergyFirst,
                   kContactEnergyFirst + 1})
    rg(word) = 0.0;
  for (int k = 0; k < 4; ++k) rg(kRebarEnergyFirst + k) = 0.0;
  rg(kThermalTimeStepLimit) = kNoLimit;
  rg(kJointTimeStepLimit) = kNoLimit;
  // The spring damping work is summed over the run; a continued run keeps it.
  rg(kSpringEnergyFirst + 2) = 0.0;
  // So is the work of the rivets.
  rg(kPointConnectorEnergy) = 0.0;
  rg(kHeatFluxAccumulator) = 0.0;
  ig(kThermalCallCounter) = 0;
  loop_contact() = LoopContact{};
  activate_element_();
}

void loop_entry() {
  if (dump_flag_ == 0) {
    fresh_start_values();
    ig(kRunCycleCounter) = 0;
    energy_watch_reset_();
  } else {
    energy_watch_resume_();
  }
  ig(kTopologyChanged) = 0;
  unit_close(kUnitBinaryInfo);
  evaluate_interval_curves();
  rg(kDumpAccumulator) = 0.0;
  if (dump_flag_ == 0) {
    // A new run writes its start state at once.
    rg(kResultAccumulator) = rg(kResultInterval);
    rg(kAsciiAccumulator) = rg(kAsciiInterval);
    ig(kOutputNowRequest) = 1;
  } else {
    // A continued run keeps the frame and row clocks of its dump, written in
    // the output of its cycle: its frames and rows fall where the
    // uninterrupted run puts them, under the same frame numbers.
    ig(kOutputNowRequest) = 0;
  }
  ig(kDumpRequest) = 0;
  ig(kTerminateFlag) = 0;
  ig(kClockReportRequest) = 0;
  ig(kFlushRequest) = 0;
  ig(kCycleCounter) = 0;
  rg(kPreviousCycleTimeStep) = rg(kTimeStep);
  rg(kPreviousCycleTime) = rg(kCurrentTime);
  rigid_body_(1);
  // The added-mass totals and rows of the start time, nothing added.
  added_mass_(0);
  cint_();
}

// Steps 1-8: steering, coordinate systems, flush, curves, coordinate upload.
void cycle_start() {
  ig(kTeleportFlag) = 0;
  interact_();
  update_csys_(1);
  check_interactive_command_();
  ig(kFlushRequest) = 1;
  flush_ascii_buffers_(ig(kFlushRequest));
  timer_start_(kClockMiscellaneous);
  function_reset_();
  load_curve_f_of_t_();
  timer_stop_(kClockMiscellaneous);
  ig(kContactAddedMassFlag) = 0;
  if ((on(kGpuElementProcessing) || on(kGpuParticleDomain) || on(kGpuContact)) &&
      ig(kNodeCount) > 0) {
    timer_start_(kClockStrains);
    gpu_set_init_coord_();
    timer_stop_(kClockStrains);
  }
}

// Steps 9-11: rebar contact, contact set-up and the start of the worker.
void contact_start() {
  contact_rebar_();
  LoopContact& c = loop_contact();
  const bool particle_gpu = on(kGpuParticleDomain) && ig(kParticleStructureContact) == 1;
  const bool contact_gpu = on(kGpuContact) && ig(kContactCount) >= 1;
  if (particle_gpu || contact_gpu) {
    triangle_setup_(c.flag, c.value);
    if (on(kGpuContact)) csup_gpu_setup_(c.flag, c.value);
  } else {
    csup_setup_();
  }
  c_contact_(ig(kLegacyContactCounter), ig(kContactCount));
}

// Steps 12-17: element, material and force stages while the contact worker
// runs, then the join and the stages that use the contact results.
void element_and_force_stages() {
  ig(kMaterialStageErosionCounter) = 0;
  // A cycle with a heat step or a due trim line runs the stages apart, so
  // that the heat step falls between the strains and the stresses and the
  // cut between the stresses and the internal forces.
  if (thermal_step_due_() || trim_line_due_() || !element_stages_in_one_sweep_()) {
    compute_dxi_dx_();
    compute_strain_();
    marked([] { thermal_(); });
    mat_main_();
    runtime_damage_map_(0);
    trimming_();
    compute_internal_forces_();
  } else {
    // The heat step is not due in a swept cycle, but its call counts the
    // cycle and its step towards the next one, as in the cycles run apart.
    marked([] { thermal_(); });
  }
  marked([] {
    apply_external_forces_();
    cfd_(1);
    merge_fail_(2);
    joint_();
    on_clock(kClockWeldsBolts, [] { spr_(); });
    on_clock(kClockSpringsDampers, [] { damper_(); });
    c_thread_join_(ig(kLegacyContactCounter), ig(kContactCount));
    contact_notes_();
    contact_efc_();
    thermal_contact_();
    trim_slab_();
  });
}

// Step 18: the initial state of the first cycle; a check run ends here.
void first_cycle_output() {
  const bool check_run = ig(kCheckRunFlag) == 1;
  if (rg(kCurrentTime) == rg(kStartTime) && (!check_run || ig(kCheckRunOptionBitFirst + 1) == 1)) {
    // The frame of the start state lists its fragments like every later one.
    node_splitting_fragment_distribution_();
    marked([] { output_(1); });
  }
  if (!check_run) return;
  // The check run ends here, not at the end of the run: the SPH solver built
  // with the model is released in order and writes its timing table.
  gpu_sph_fluid_destroy_();
  gpu_sph_2d_destroy_();
  // Without log files a clean check run would otherwise end without a word.
  const std::string done =
      " Check run finished: the deck was read, the model built and its first cycle run "
      "without errors";
  unit_write_line(kUnitScreen, done);
  if (ig(kLogFilesFlag) == 1) unit_write_line(kUnitInfo, done);
  unit_flush(kUnitScreen);
  stop_code_(0);
}

// Steps 26-27: topology refresh after erosion.
void topology_refresh() {
  if (ig(kErosionFlag) > 0) {
    if (ig(kContactCount) >= 1) csup_book_failed_face_energy_();
    mark_exterior_faces_();
    init_geo_update_free_();
    if (ig(kLegacyContactCounter) != 0 || ig(kParticleDomainPresent) != 0 || ig(kSphPresent) != 0)
      init_contact_2_();
    mark_crack_tip_elements_();
    ig(kErosionFlag) = -1;
    ig(kTopologyChanged) = 1;
  } else if (ig(kErosionFlag) == -1) {
    ig(kErosionFlag) = 0;
    ig(kTopologyChanged) = 0;
  }
  if (ig(kParticleErosion) == 1) perode_free_nodes_();
  if (ig(kErosionPending) == 1) {
    ig(kContactRebuild) = 1;
    ig(kErosionPending) = 0;
  }
}

// Steps 19-25: ASCII rows, time step, force gathering and the node stages.
void step_and_node_forces() {
  output_ascii_data_();
  compute_face_area_(0);
  if (ig(kTerminateFlag) != 1)
    compute_element_size_and_time_step_();
  else
    compute_element_size_();
  clip_final_step_();
  marked([] {
    timer_start_(kClockInternalForces);
    gpu_internal_forces_sync_(db_view(slot::ip_node_force).data());
    node_splitting_csoft_gathered_();
    timer_stop_(kClockInternalForces);
    timer_start_(kClockMiscellaneous);
    slowburn_(1);
    if (ig(kErosionFlag) > 0) mark_exterior_faces_();
    rebar_force_update_();
    if (ig(kParticleDomainRun) != 0) {
      timer_stop_(kClockMiscellaneous);
      particle_domain_run_();
      timer_start_(kClockMiscellaneous);
    }
    sph_();
    aside_miscellaneous(kClockSpringsDampers, [] { spring_forces_(); });
    aside_miscellaneous(kClockTiesRebar, [] { merge_sph_(); });
    aside_miscellaneous(kClockGlue, [] {
      glue_line_forces_();
      glue_surface_forces_();
    });
    aside_miscellaneous(kClockWeldsBolts, [] { spot_weld_forces_(); });
    bc_motion_node_(1);
  });
  topology_refresh();
}

// Steps 28-32: accelerations, integration and the stages around them.
void motion_stages() {
  added_mass_(1);
  timer_stop_(kClockMiscellaneous);
  compute_acceleration_();
  rigid_body_(0);
  timer_start_(kClockMiscellaneous);
  slowburn_(2);
  petrify_();
  added_mass_(2);
  bc_motion_node_(2);
  timer_stop_(kClockMiscellaneous);
  // The velocities of the nodes' time are known here: the energy rows of
  // the cycle are written now. They belong to the output stage and see the
  // flag-mode elements that are off as failed, as the output does.
  marked([] { write_pending_energies_(); });
  timer_start_(kClockMiscellaneous);
  bc_teleport_();
  springback_();
  timer_stop_(kClockMiscellaneous);
  // The state of the current nodes is complete here: the keyword-deck
  // restart of the last cycle's dump is written now.
  write_pending_state_deck_();
  time_integration_();
  if (ig(kContactCount) >= 1) csup_book_departed_pair_work_();
  update_csys_(2);
  merge_fail_(1);
  update_node_normal_();
  if (ig(kExtendedSensorCount) > 0) {
    timer_start_(kClockMiscellaneous);
    sensor_extended_();
    timer_stop_(kClockMiscellaneous);
  }
}

// Step 33: interval bookkeeping and the progress line.
void interval_bookkeeping() {
  if (rg(kAsciiAccumulator) >= rg(kAsciiInterval)) rg(kAsciiAccumulator) -= rg(kAsciiInterval);
  if (rg(kDumpAccumulator) >= rg(kDumpInterval)) rg(kDumpAccumulator) -= rg(kDumpInterval);
  if (rg(kResultAccumulator) < rg(kResultInterval)) return;
  rg(kResultAccumulator) -= rg(kResultInterval);
  if (ig(kVulnerableAreaMode) == 0) {
    const std::string line =
        progress_line(rg(kCurrentTime), rg(kTimeStep), ig(kCycleCounter), rg(kTerminationTime));
    unit_write_line(kUnitScreen, line);
    unit_flush(kUnitScreen);
    if (ig(kLogFilesFlag) == 1) {
      unit_write_line(kUnitInfo, line);
      unit_flush(kUnitInfo);
    }
  }
  print_time_to_finish_1_();
}

// True when the sum of every node velocity component is finite: a NaN or an
// overflow anywhere in the state reaches the velocities within a cycle. The
// sum only answers that question, so it is taken in vector lanes in any
// order, and on the calling thread below 10^5 nodes: a thread team costs
// more than the loop there.
bool node_velocities_finite() {
  constexpr int64_t kTeamEntries = 300000;
  const int64_t n = 3 * int64_t{ig(kNodeCount)};
  if (n == 0) return true;
  const double* v = db_view(slot::ip_node_velo).data();
  double sum = 0.0;
  if (n > kTeamEntries) {
#pragma omp parallel for simd schedule(static) reduction(+ : sum)
    for (int64_t k = 0; k < n; ++k) sum += std::abs(v[k]);
  } else {
#pragma omp simd reduction(+ : sum)
    for (int64_t k = 0; k < n; ++k) sum += std::abs(v[k]);
  }
  return std::isfinite(sum);
}

// " at time <t>, cycle <n>"
std::string time_and_cycle(double t, int32_t cycle) {
  const std::string time = fort_es(t, 12, 5);
  return " at time " + std::string(left_adjusted(time)) + ", cycle " + std::to_string(cycle);
}

// A run whose state is no longer finite, or whose energy balance runs away,
// stops with the run-time error, after a line naming what went wrong, the
// time and the cycle.
void stop_unless_sound() {
  const char* what = nullptr;
  if (!std::isfinite(rg(kTotalInternalEnergy)))
    what = "internal energy";
  else if (!energy_words_finite_())
    what = "energy balance";
  else if (!node_velocities_finite())
    what = "node velocities";
  std::string line;
  if (what != nullptr) {
    line = std::string(" Non-finite ") + what + time_and_cycle(rg(kCurrentTime), ig(kCycleCounter));
  } else if (const RunawayAt runaway = energy_balance_runaway_(); runaway.found) {
    line = " The energy balance runs away" + time_and_cycle(runaway.time, runaway.cycle) +
           ": the run is unstable";
    if (runaway.torn_element != 0)
      line += "; element " + std::to_string(runaway.torn_element) + " eroded with code " +
              std::to_string(runaway.torn_code) + " at time " +
              std::string(left_adjusted(fort_es(runaway.torn_time, 12, 5)));
  } else {
    return;
  }
  unit_write_line(kUnitScreen, "");
  unit_write_line(kUnitScreen, line);
  if (ig(kLogFilesFlag) == 1) unit_write_line(kUnitInfo, line);
  ig(kMessageKeywordId) = 0;
  error0_(0, 0, 0, 0, kMsgFreeInfiniteInternalEnergy, 1);
}

// Steps 34-43: time advance, end-of-cycle stages, outputs and clock report.
void cycle_end() {
  load_curve_output_mark_();
  if (ig(kParticleErosion) == 1 && ig(kEnergiesPulled) == 1) solid_2_particles_get_set_energy_(2);
  if (ig(kParticleErosion) == 1) solid_2_particles_pool_check_();
  advance_time_();
  update_geo_data_();
  ig(kCycleCounter) += 1;
  ig(kRunCycleCounter) += 1;
  activate_element_();
  cleanup_element_();
  rg(kPreviousCycleTimeStep) = rg(kTimeStep);
  rg(kPreviousCycleTime) = rg(kCurrentTime);
  if (ig(kTerminationCurve) != 0) {
    double value = 0.0;
    load_curve_(ig(kTerminationCurve), rg(kCurrentTime), value);
    if (value > 0.0 && ig(kTerminateFlag) == 0) {
      ig(kTerminateFlag) = 1;
      // The fragment search after the time advance saw no frame due; the
      // last frame, which this flag asks for, carries the fragments too.
      if (ig(kElementFragmentCount) == 0) node_splitting_fragment_distribution_();
    }
  }
  stop_unless_sound();
  timer_stop_(kClockMiscellaneous);
  marked([] { output_(0); });
  if (ig(kClockReportRequest) == 1) {
    clock_out_();
    gpu_sph_timer_result_(1);
    ig(kClockReportRequest) = 0;
  }
}

void one_cycle() {
  timer_start_(kClockCycle);
  cycle_start();
  contact_start();
  element_and_force_stages();
  first_cycle_output();
  step_and_node_forces();
  motion_stages();
  timer_start_(kClockMiscellaneous);
  interval_bookkeeping();
  cycle_end();
  timer_stop_(kClockCycle);
  watch_thread_waits();
}

void end_of_run() {
  remesh_component_box_();
  particle_sph_jet_end_();
  output_sph_();
  contact_penetration_relaxation_output_();
  if (ig(kVulnerableAreaMode) == 0) {
    list_write(kUnitScreen, "Termination at time ", rg(kCurrentTime));
    if (ig(kLogFilesFlag) == 1) {
      list_write(kUnitInfo, "Termination at time ", rg(kCurrentTime));
      unit_flush(kUnitInfo);
    }
  }
  unit_flush(kUnitScreen);
  output_damage_map_();
  if (ig(kBlastExport) == 1) blast_export_function_sort_();
  if (ig(kElementSetDefinitionCount) > 0) define_element_set_();
  settle_result_frames_();
  clock_out_();
  gpu_sph_fluid_destroy_();
  gpu_sph_2d_destroy_();
  gpu_destroy_();
  if (ig(kNodeMotionExportCount) > 0) write_node_bc_curve_();
  matlib_uninitialize_(ig(kPluginStatus));
  timer_destroy_();
  if (ig(kLogFilesFlag) == 1) unit_flush(kUnitInfo);
  python_engine_destroy_();
}

}  // namespace

namespace {

// The cycle moves the nodes past the termination time with its stable step:
// the springback phase was on when the step was fixed. The phase may end in
// the same cycle; the time then still advances by the step taken.
bool& settling_step() {
  static bool stepped = false;
  return stepped;
}

}  // namespace

void clip_final_step_() {
  const double t = rg(kCurrentTime);
  const double t_end = rg(kTerminationTime);
  double& dt = rg(kTimeStep);
  settling_step() = false;
  if (t >= t_end) {
    // Without springback the time does not advance in this cycle; the
    // springback phase goes on with the stable step.
    if (ig(kSpringbackActive) == 0)
      dt = kNoStep;
    else
      settling_step() = true;
    return;
  }
  if (t + dt > t_end || t_end - t < 1.01 * dt) dt = t_end - t;
}

void advance_time_() {
  double& t = rg(kCurrentTime);
  double& dt = rg(kTimeStep);
  const double t_end = rg(kTerminationTime);
  const bool settling = t >= t_end && (ig(kSpringbackActive) == 1 || settling_step());
  settling_step() = false;
  if (t >= t_end && !settling) {
    ig(kTerminateFlag) = 1;
    // The last frame of a run closed past its end (a springback phase ended
    // in the cycle before) carries the fragments too.
    if (ig(kElementFragmentCount) == 0) node_splitting_fragment_distribution_();
    return;
  }
  if (settling) {
    // Past the termination time the time advances by the step the nodes
    // took. When the springback phase ended in this cycle, the next cycle
    // is the last: it writes the rows of the final time, takes no step and
    // ends the run (the first test above).
    t += dt;
  } else if (t + dt > t_end || t_end - t < 1.01 * dt) {
    dt = t_end - t;
    if (dt == 0.0) dt = kNoStep;
    t = t_end;
    // A springback phase follows: the run goes on past the termination time.
    if (ig(kSpringbackActive) == 0) ig(kTerminateFlag) = 1;
  } else {
    t += dt;
  }
  rg(kResultAccumulator) += dt;
  rg(kAsciiAccumulator) += dt;
  rg(kDumpAccumulator) += dt;
  // The last cycles before the end write their rows; while springback runs
  // on past the end only the interval decides.
  if (t + 2.0 * dt >= t_end && !settling) rg(kAsciiAccumulator) = rg(kAsciiInterval);
  // The state at the termination time gets its frame when a springback phase
  // follows too (without one the terminate flag asks for it); the frame
  // clock restarts there.
  if (t == t_end && !settling && ig(kSpringbackActive) != 0)
    rg(kResultAccumulator) = std::max(rg(kResultAccumulator), rg(kResultInterval));
  reset_time_history_data_();
  // The intervals of this time first: the fragment search asks the same
  // test as the output whether a frame is due, and an interval lowered by
  // its curve must not make a frame due after the search has passed it.
  evaluate_interval_curves();
  node_splitting_fragment_distribution_();
  if (ig(kDumpIntervalCurve) != 0) {
    double value = 0.0;
    load_curve_(ig(kDumpIntervalCurve), t, value);
    rg(kDumpInterval) = value > 0.0 ? t : kNoLimit;
  }
}

void main_loop_() {
  loop_entry();
  while (true) {
    one_cycle();
    if (ig(kTerminateFlag) != 0) break;
  }
  end_of_run();
}
