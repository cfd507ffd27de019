// Watch over the energy evaluations of a run: non-finite energy words, a
// balance that leaves the energy the model holds, and a balance that runs
// away from every energy the model has held.
#include <algorithm>
#include <cmath>
#include <string>

#include "energy_balance.h"
#include "fortio.h"
#include "globals.h"
#include "logs.h"
#include "units.h"

namespace {

constexpr double kRunawayFactor = 10.0;
constexpr size_t kChemicalColumn = 4;       // "Internal - chemical energy"
constexpr size_t kWorkColumn = 11;          // "External - mechanical work"
constexpr size_t kThermalWorkColumn = 12;   // "External - thermal work"

constexpr int32_t kStarted = 1, kUnstableReported = 2;

// What the watch remembers of the run lives in the global record (a dump
// carries it); what it found in this process, beside it.
struct EnergyWatch {
  bool finite = true;
  bool started = false;
  bool unstable_reported = false;
  double first_balance = 0.0;
  double largest_total = 0.0;
  // The largest total energy less the energy the balance shows created: the
  // energy the model would hold had it kept its balance.
  double largest_kept = 0.0;
  // The created energy of the first evaluation past ten times that (0: none).
  double first_past = 0.0;
  // The largest round-off level of the evaluations (elements that erode
  // take their volume with them).
  double resolution = 0.0;
  // The total energy of the first evaluation and the largest energy brought
  // in since (external and thermal work, chemical energy): what the model
  // was given, whatever the energy it shows holds since.
  double first_total = 0.0;
  double largest_inflow = 0.0;
  RunawayAt runaway;
};

struct WatchFindings {
  bool finite = true;
  bool found = false;
  double time = 0.0;
  int32_t cycle = 0;
};

WatchFindings& findings() {
  static WatchFindings state;
  return state;
}

EnergyWatch load_watch() {
  EnergyWatch w;
  const WatchFindings& f = findings();
  const int32_t flags = static_cast<int32_t>(rg(kWatchFlags));
  w.finite = f.finite;
  w.started = (flags & kStarted) != 0;
  w.unstable_reported = (flags & kUnstableReported) != 0;
  w.first_balance = rg(kWatchFirstBalance);
  w.largest_total = rg(kWatchLargestTotal);
  w.largest_kept = rg(kWatchLargestKept);
  w.first_past = rg(kWatchFirstPast);
  w.resolution = rg(kWatchResolution);
  w.first_total = rg(kWatchFirstTotal);
  w.largest_inflow = rg(kWatchLargestInflow);
  w.runaway.found = f.found;
  w.runaway.time = f.time;
  w.runaway.cycle = f.cycle;
  w.runaway.torn_element = static_cast<int32_t>(rg(kWatchTornElement));
  w.runaway.torn_code = static_cast<int32_t>(rg(kWatchTornCode));
  w.runaway.torn_time = rg(kWatchTornTime);
  return w;
}

void store_watch(const EnergyWatch& w) {
  WatchFindings& f = findings();
  f.finite = w.finite;
  f.found = w.runaway.found;
  f.time = w.runaway.time;
  f.cycle = w.runaway.cycle;
  rg(kWatchFlags) = (w.started ? kStarted : 0) | (w.unstable_reported ? kUnstableReported : 0);
  rg(kWatchFirstBalance) = w.first_balance;
  rg(kWatchLargestTotal) = w.largest_total;
  rg(kWatchLargestKept) = w.largest_kept;
  rg(kWatchFirstPast) = w.first_past;
  rg(kWatchResolution) = w.resolution;
  rg(kWatchFirstTotal) = w.first_total;
  rg(kWatchLargestInflow) = w.largest_inflow;
  rg(kWatchTornElement) = w.runaway.torn_element;
  rg(kWatchTornCode) = w.runaway.torn_code;
  rg(kWatchTornTime) = w.runaway.torn_time;
}

void report_unstable() {
  const std::string time = fort_es(rg(kCurrentTime), 12, 5);
  write_attention_note_("at time " + std::string(left_adjusted(time)) + ", cycle " +
                        std::to_string(ig(kCycleCounter)) +
                        ", the energy balance exceeds the total energy: the run is probably "
                        "unstable");
}

// A balance past the total energy, or past ten times the energy the model was
// given, with elements eroded for inversion or an invalid stress where
// nothing else erodes them: the mesh has torn itself apart, whether or not
// the created energy still grows once they are gone. The energy shown held
// is no measure of a torn mesh: the kinetic measure of the nodes' time,
// v(n - 1/2).v(n + 1/2), turns negative in a mode that flips every step, and
// the step changes book their share apart, so that the total may grow past
// the created energy and the balance never pass it.
void found_if_torn(EnergyWatch& w, double created) {
  const bool passed =
      w.unstable_reported || created > kRunawayFactor * (w.first_total + w.largest_inflow);
  if (w.runaway.found || !passed || w.runaway.torn_element == 0) return;
  w.runaway.found = true;
  w.runaway.time = rg(kCurrentTime);
  w.runaway.cycle = ig(kCycleCounter);
}

}  // namespace

void energy_watch_(std::span<const double> row, double total_energy, double resolution) {
  EnergyWatch w = load_watch();
  for (double value : row)
    if (!std::isfinite(value)) w.finite = false;
  if (!std::isfinite(total_energy)) w.finite = false;
  if (!w.finite || row.empty()) {
    store_watch(w);
    return;
  }
  const double balance = row.back();
  // The energy held now counts: evaluations come at the output times only, so
  // the model may have taken in most of its energy since the last one.
  w.largest_total = std::max(w.largest_total, total_energy);
  if (!w.started) {
    w.started = true;
    w.first_balance = balance;
    w.first_total = total_energy;
  }
  const double created = std::abs(balance - w.first_balance);
  // An unstable run creates the energy it holds, so the energy it holds less
  // what it created stays at what it had: ten times that, or ten times the
  // work done on the model, cannot be reached by a run that keeps its
  // balance to within nine tenths of its energy. A run away also keeps
  // growing: it has, once the created energy is ten times what it was when
  // it first passed that mark (an energy the balance missed once, such as
  // that of an initial stress, does not grow).
  const double work = row.size() > kWorkColumn ? std::abs(row[kWorkColumn]) : 0.0;
  w.largest_kept = std::max({w.largest_kept, total_energy - created, work});
  const auto column = [&row](size_t k) { return row.size() > k ? std::abs(row[k]) : 0.0; };
  w.largest_inflow = std::max(
      w.largest_inflow, column(kWorkColumn) + column(kThermalWorkColumn) + column(kChemicalColumn));
  w.resolution = std::max(w.resolution, resolution);
  if (!w.runaway.found && w.resolution > 0.0 && created > w.resolution &&
      created > kRunawayFactor * w.largest_kept) {
    if (w.first_past == 0.0) {
      w.first_past = created;
    } else if (created > kRunawayFactor * w.first_past) {
      w.runaway.found = true;
      w.runaway.time = rg(kCurrentTime);
      w.runaway.cycle = ig(kCycleCounter);
    }
  }
  if (!w.unstable_reported && w.largest_total > 0.0 && created > w.largest_total) {
    w.unstable_reported = true;
    report_unstable();
  }
  found_if_torn(w, created);
  store_watch(w);
}

void note_torn_element_(int32_t user_id, int32_t code) {
  EnergyWatch w = load_watch();
  if (w.runaway.torn_element != 0) return;
  w.runaway.torn_element = user_id;
  w.runaway.torn_code = code;
  w.runaway.torn_time = rg(kCurrentTime);
  store_watch(w);
}

RunawayAt energy_balance_runaway_() {
  return load_watch().runaway;
}

bool energy_words_finite_() {
  return findings().finite;
}

void energy_watch_reset_() {
  store_watch(EnergyWatch{});
}

void energy_watch_resume_() {
  findings() = WatchFindings{};
}
