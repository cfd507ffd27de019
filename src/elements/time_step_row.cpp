// The row of the time-step history "dt.out" (unit 108): written at every
// ASCII output time, at the end of the run and whenever the step, or the SPH,
// particle or contact step, grew or changed by more than 1 %.
#include <cmath>

#include "clocks.h"
#include "fortio.h"
#include "globals.h"
#include "logs.h"
#include "output_entry.h"
#include "time_step.h"
#include "units.h"

namespace {

constexpr int kUnitTimeStepHistory = 108;
constexpr double kParticleStepAbsent = 9.9e19;

// A step word as its column shows it: 0 when the stage imposes no limit.
double column(double step) {
  return step >= kStepNoLimit ? 0.0 : step;
}

// Relative change of a step against the previous cycle's value; only the
// time step itself counts in magnitude.
double growth(double now, double before) {
  return (now - before) / before;
}

}  // namespace

void write_time_step_row_(double smallest, int32_t element_id) {
  const double t = rg(kCurrentTime);
  const double dt = rg(kTimeStep);
  const double sph = column(rg(kSphTimeStepLimit));
  const double particle = rg(kParticleTimeStep) < kParticleStepAbsent ? rg(kParticleTimeStep) : 0.0;
  const double contact = column(rg(kContactTimeStep));
  double* before = &rg(kTimeStepHistoryFirst);

  double change = std::abs(growth(dt, before[0]));
  change = max_ignoring_nan(change, growth(sph, before[1]));
  change = max_ignoring_nan(change, growth(particle, before[2]));
  change = max_ignoring_nan(change, growth(contact, before[3]));
  const bool due = rg(kAsciiAccumulator) >= rg(kAsciiInterval) ||
                   run_end_reached_() || change > 0.01;
  if (due) {
    if (t == rg(kStartTime)) {
      write_iinfo_("[ SIMULATION OUTPUT ]", 0, 21, 0);
      write_blank_();
    }
    if (ig(kLogFilesFlag) == 1 && unit_is_open(kUnitTimeStepHistory)) {
      fwrite_unit(
          kUnitTimeStepHistory, "(1p,12e15.7,2i10,e13.5)",
          {t, dt, column(smallest), sph, particle, contact, column(rg(kConnectorTimeStep)),
           column(rg(kThermalTimeStepLimit)), column(rg(kJointTimeStepLimit)),
           column(rg(kRebarTimeStep)), column(rg(kDamperTimeStep)), column(rg(kCfdTimeStep)),
           element_id, ig(kTimeStepCount), static_cast<float>(clock_seconds(kClockCycle))});
    }
  }
  before[0] = std::max(dt, kStepFirstCycle);
  before[1] = std::max(sph, kStepFirstCycle);
  before[2] = std::max(particle, kStepFirstCycle);
  before[3] = std::max(contact, kStepFirstCycle);
}
