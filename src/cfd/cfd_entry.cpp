// Eulerian gas stage called by the time loop.
#include "cfd_entry.h"

#include "cfd/cfd_records.h"
#include "cfd/step/cfd_driver.h"
#include "clocks.h"
#include "database.h"
#include "globals.h"

void cfd_(int32_t mode) {
  // Without a gas domain the gas sets no step limit.
  if (ig(kCfdOn) != 1) {
    rg(kCfdTimeStep) = 1e20;
    return;
  }
  // After the deactivation time the gas is frozen for good, in any mode.
  const double end =
      static_cast<float>(double(db_at(slot::ip_cfd_rdata, cfd::rdata::kDeactivationTime)) +
                         0.01f * rg(kTimeStep));
  if (rg(kCurrentTime) > end) {
    rg(kCfdTimeStep) = 1e20;
    return;
  }
  if (mode != 2) timer_start_(kClockCfd);
  if (db_at(slot::ip_cfd_idata, cfd::idata::kGasStepSuspended) == 0) cfd_gas_(mode);
  if (mode != 2) timer_stop_(kClockCfd);
}

// placeholder: no battery material runs in a gas deck (refused); the gas
// energy and mass that battery points have released stay in their history.
void thermal_runaway_burn_() {}
