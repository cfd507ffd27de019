// Per-cycle ASCII dispatch: the row writers of every ASCII result file in
// their fixed order, and the flush of the open result files.
#include "cfd_entry.h"
#include "clocks.h"
#include "connectors_entry.h"
#include "contact_entry.h"
#include "curves.h"
#include "database.h"
#include "elements_entry.h"
#include "globals.h"
#include "mesh/forming/springback.h"
#include "output_entry.h"
#include "particles_entry.h"
#include "units.h"

bool springback_past_end_() {
  if (rg(kCurrentTime) < rg(kTerminationTime)) return false;
  if (ig(kSpringbackActive) != 0) return true;
  // The cycle that closes the run after the phase: the end records were
  // written in the cycle that reached the termination time.
  const DbView<double> phase = db_view(slot::ip_sback_data);
  return phase.size() >= sback::kStartMarker && phase[sback::kStartMarker - 1] != 0.0;
}

bool run_end_reached_() {
  return rg(kCurrentTime) >= rg(kTerminationTime) && ig(kSpringbackActive) == 0;
}

bool ascii_row_due_() {
  return rg(kAsciiAccumulator) >= rg(kAsciiInterval) || run_end_reached_();
}

void flush_ascii_buffers_(int32_t& flag) {
  if (flag != 1) return;
  unit_flush(kUnitAttention);
  unit_flush_from(kUnitResultFirst);
  flag = 0;
}

namespace {

// The contact energies are summed afresh by the contact histories of the
// next call.
void reset_contact_energies() {
  for (int word : {kContactEnergyFirst, kContactEnergyFirst + 1, kContactDampingEnergy})
    rg(word) = 0.0;
}

// Energy rows are due in this cycle.
bool& energies_pending() {
  static bool pending = false;
  return pending;
}

}  // namespace

// The writers that run only when a row is due; the energy rows wait.
static void row_writers() {
  energies_pending() = true;
  if (ig(kParticleDomainPresent) == 1) {
    particle_domain_sensor_(1);
    particle_domain_output_contact_();
  }
  if (ig(kCfdOn) != 0) cfd_out_();
  rebar_sensor_();
  rebar_ascii_output_();
  write_output_user_();
  load_curve_ascii_out_();
  write_output_element_();
  write_output_node_();
  if (ig(kJIntegralCount) > 0) j_integral_output_();
  if (ig(kWitnessPlateCount) > 0) output_witness_plate_();
}

void output_ascii_data_() {
  output_sensor_thickness_();
  if (ig(kLogFilesFlag) == 0) {
    write_output_sensor_(0);
    // Bolts fail whether or not log files are written; only their rows wait
    // for the logs.
    if (ig(kBoltFailureCount) > 0) bolt_failure_();
    return;
  }
  timer_start_(kClockOutput);
  contact_out_();
  output_contact_force_();
  write_output_sensor_(1);
  write_output_sensor_air_();
  const bool due = ascii_row_due_();
  if (ig(kSectionCount) > 0 && (due || ig(kSectionQuery) == 1)) section_output_();
  if (ig(kBoltFailureCount) > 0) bolt_failure_();
  if (due) {
    row_writers();
  } else if (ig(kParticleDomainPresent) == 1) {
    particle_domain_sensor_(2);
  }
  // The energy rows read the contact energies of this call.
  if (!energies_pending()) reset_contact_energies();
  timer_stop_(kClockOutput);
}

void write_pending_energies_() {
  if (!energies_pending()) return;
  energies_pending() = false;
  timer_start_(kClockOutput);
  compute_energies_(1);
  reset_contact_energies();
  timer_stop_(kClockOutput);
}
