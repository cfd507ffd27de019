// Eulerian gas stage called by the time loop.
#include "cfd_entry.h"

#include "cfd/cfd_records.h"
#include "cfd/step/cfd_driver.h"
#include "clocks.h"
#include "database.h"
#include "globals.h"
#include "gpu_entry.h"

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
  // With the particles on the GPU, the gas module couples to the SPH surface
  // that the particle module computes until the deactivation time; after it
  // only an SPH jet keeps that surface.
  const bool gpu_particles = ig(kParticleDomainPresent) > 0 && ig(kGpuParticleDomain) > 0;
  const auto surface_switches = [](int32_t on) { gpu_particles_set_auto_surface_calculation_(&on, &on); };
  if (rg(kCurrentTime) > end) {
    rg(kCfdTimeStep) = 1e20;
    if (gpu_particles) surface_switches(ig(kSphJetKind) != 0 ? 1 : 0);
    return;
  }
  if (gpu_particles) surface_switches(1);
  if (mode != 2) timer_start_(kClockCfd);
  if (db_at(slot::ip_cfd_idata, cfd::idata::kGasStepSuspended) == 0) cfd_gas_(mode);
  if (mode != 2) timer_stop_(kClockCfd);
}

bool cfd_sph_surface_owner_() {
  if (ig(kCfdOn) != 1 || ig(kParticleDomainPresent) <= 0) return false;
  if (db_at(slot::ip_cfd_idata, cfd::idata::kGasStepSuspended) != 0) return false;
  const double end =
      static_cast<float>(double(db_at(slot::ip_cfd_rdata, cfd::rdata::kDeactivationTime)) +
                         0.01f * rg(kTimeStep));
  return !(rg(kCurrentTime) > end);
}
