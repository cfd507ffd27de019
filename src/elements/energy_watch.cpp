// Watch over the energy evaluations of a run: non-finite energy words, and a
// balance that runs away from every energy the model has held.
#include <algorithm>
#include <cmath>
#include <string>

#include "energy_balance.h"
#include "fortio.h"
#include "globals.h"
#include "units.h"

namespace {

struct EnergyWatch {
  bool finite = true;
  bool started = false;
  bool unstable_reported = false;
  double first_balance = 0.0;
  double largest_total = 0.0;
};

EnergyWatch& watch() {
  static EnergyWatch state;
  return state;
}

void report_unstable() {
  const std::string time = fort_es(rg(kCurrentTime), 12, 5);
  const std::string line = " Attention: at time " + std::string(left_adjusted(time)) + ", cycle " +
                           std::to_string(ig(kCycleCounter)) +
                           ", the energy balance exceeds the total energy: the run is probably "
                           "unstable";
  unit_write_line(kUnitScreen, line);
  unit_flush(kUnitScreen);
  if (ig(kLogFilesFlag) != 1) return;
  unit_write_line(kUnitInfo, line);
  unit_flush(kUnitInfo);
  unit_write_line(kUnitAttention, line.substr(1));
  unit_flush(kUnitAttention);
}

}  // namespace

void energy_watch_(std::span<const double> row, double total_energy) {
  EnergyWatch& w = watch();
  for (double value : row)
    if (!std::isfinite(value)) w.finite = false;
  if (!std::isfinite(total_energy)) w.finite = false;
  if (!w.finite || row.empty()) return;
  const double balance = row.back();
  // The energy held now counts: evaluations come at the output times only, so
  // the model may have taken in most of its energy since the last one.
  w.largest_total = std::max(w.largest_total, total_energy);
  if (!w.started) {
    w.started = true;
    w.first_balance = balance;
  } else if (!w.unstable_reported && w.largest_total > 0.0 &&
             std::abs(balance - w.first_balance) > w.largest_total) {
    w.unstable_reported = true;
    report_unstable();
  }
}

bool energy_words_finite_() {
  return watch().finite;
}

void energy_watch_reset_() {
  watch() = EnergyWatch{};
}
