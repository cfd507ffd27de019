// The heat step of the time loop and the thermal energies of the parts.
//
// The heat step is sub-cycled: every call counts itself and adds the cycle's
// time step to the accumulator, and the step runs when more than ten calls
// have gone by, at the start time, in a cycle with ASCII output, or when the
// accumulator reaches 0.9 of the time-step scale factor times the thermal
// time step. Its stages then use the
// accumulated time as their time increment.
#include "thermal_entry.h"

#include <cstdint>

#include "class_arrays.h"
#include "clocks.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "gpu_memory.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "thermal/conduction_kernels.h"
#include "thermal/thermal_internal.h"

namespace {

bool stress_on_gpu() {
  return ig(kStressOnGpu) == 1;
}

// Copies array code `code` of every class with elements between the GPU
// element module and the host, in class order.
void copy_energies(bool to_device) {
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    if (solid_element_count(c) < 1) continue;
    float* host = db_view(class_arrays(c).eint).data();
    if (to_device)
      gpu_set_memory_float_(c, kGpuArrayInternalEnergy, host);
    else
      gpu_get_memory_float_(c, kGpuArrayInternalEnergy, host);
  }
}
void copy_histories(bool to_device) {
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    if (solid_element_count(c) < 1) continue;
    double* history = db_view(class_arrays(c).history).data();
    if (to_device)
      gpu_set_memory_double_(c, kGpuArrayHistory, history);
    else
      gpu_get_memory_double_(c, kGpuArrayHistory, history);
  }
}

}  // namespace

bool thermal_step_due_() {
  if (ig(kHeatConduction) == 0) return false;
  return ig(kThermalCallCounter) + 1 > 10 || rg(kCurrentTime) <= rg(kStartTime) ||
         rg(kAsciiAccumulator) >= rg(kAsciiInterval) ||
         rg(kHeatFluxAccumulator) + rg(kTimeStep) >=
             0.9 * rg(kTimeStepScaleFactor) * rg(kThermalTimeStepLimit);
}

void thermal_() {
  if (ig(kHeatConduction) == 0) return;
  ++ig(kThermalCallCounter);
  rg(kHeatFluxAccumulator) += rg(kTimeStep);
  // A cycle with ASCII output runs the step too, so that the heat histories
  // have their rows at every output time and the heat accumulated since the
  // last step is applied before the run ends (the output is due in the last
  // cycles of a run).
  const bool due =
      ig(kThermalCallCounter) > 10 || rg(kCurrentTime) <= rg(kStartTime) ||
      rg(kAsciiAccumulator) >= rg(kAsciiInterval) ||
      rg(kHeatFluxAccumulator) >= 0.9 * rg(kTimeStepScaleFactor) * rg(kThermalTimeStepLimit);
  if (!due) return;
  // With the stress update on the GPU the step works on host copies: the
  // energies, and the histories whose temperatures it changes; both go back
  // whole (the device keeps the temperatures in its history blocks).
  if (stress_on_gpu()) {
    timer_start_(kClockThermalConduction);
    copy_energies(false);
    copy_histories(false);
    timer_stop_(kClockThermalConduction);
  }
  if (ig(kTripMaterialPresent) == 1) heat_flux_update_trip_();
  ig(kThermalCallCounter) = 0;
  timer_start_(kClockThermalLoads);
  heat_load_body_();
  heat_load_face_();
  calculate_face_temperature_();
  radiation_();
  timer_stop_(kClockThermalLoads);
  timer_start_(kClockThermalConduction);
  heat_flux_();
  timer_stop_(kClockThermalConduction);
  rg(kHeatFluxAccumulator) = 0.0;
  bc_temperature_();
  if (stress_on_gpu()) {
    timer_start_(kClockThermalConduction);
    copy_energies(true);
    copy_histories(true);
    timer_stop_(kClockThermalConduction);
  }
}

void thermal_contact_() {
  if (ig(kHeatConduction) == 0) return;
  if (rg(kCurrentTime) == 0.0) return;
  // With the stress update on the device the exchanges work on host copies:
  // the energies, and the history blocks that hold the temperatures (they go
  // back whole, so the device's other history values are taken first).
  if (stress_on_gpu()) {
    timer_start_(kClockThermalConduction);
    copy_energies(false);
    copy_histories(false);
    timer_stop_(kClockThermalConduction);
  }
  timer_start_(kClockThermalContact);
  // The covered fractions of contact and of ties both reach the surface
  // heat loads: cleared once here, added to by both exchanges.
  const int32_t faces = ig(kFaceCount);
  if (faces > 0 && db_capacity(kPoolR, slot::ip_face_shield) >= faces)
    for (int32_t f = 1; f <= faces; ++f) db_at(slot::ip_face_shield, f) = 0.0;
  if (ig(kContactCount) >= 1) thermal_csup_();
  thermal_merge_();
  timer_stop_(kClockThermalContact);
  // The changed energies and temperatures to the device: the temperatures
  // of its material update, and the history blocks that hold them too.
  if (stress_on_gpu()) {
    for (int32_t c = 1; c <= kSolidClassCount; ++c) {
      if (solid_element_count(c) < 1) continue;
      gpu_set_memory_float_(c, kGpuArrayInternalEnergy, db_view(class_arrays(c).eint).data());
      const double* history = db_view(class_arrays(c).history).data();
      gpu_set_memory_double_(c, kGpuArrayTemperature, history);
      gpu_set_memory_double_(c, kGpuArrayHistory, history);
    }
  }
}

void heat_flux_update_trip_() {
  using namespace conduction;
  const int32_t elements = ig(kConductionElementCount);
  const int32_t faces = ig(kConductionFaceCount);
  if (elements < 1) return;
  int32_t* ie = db_view(slot::ip_hflux_ielement).data();
  double* re = db_view(slot::ip_hflux_relement).data();
  const double* mat = db_view(slot::ip_mat_parm).data();
  // TRIP history variables 9 (heat capacity) and 11 (conductivity).
  constexpr int32_t kTripCapacity = 9, kTripConductivity = 11;
  for (int32_t n = 0; n < elements; ++n) {
    const int32_t e = ie[kElementInts * n + kElement], c = ie[kElementInts * n + kClass];
    if (element_mat_type_(e, c) != kTripType) continue;
    double lv = 0.0, cv = 0.0, vs = 0.0;
    for (int32_t p = 1; p <= kClassPoints[c]; ++p) {
      double cap, lambda;
      get_history_variable_(e, c, p, kTripCapacity, cap);
      get_history_variable_(e, c, p, kTripConductivity, lambda);
      const double v = ip_volume_(e, c, p);
      lv += lambda * v;
      cv += cap * v;
      vs += v;
    }
    const double rho = mat[kMaterialWords * (element_mat_id_(e, c) - 1) + thermal_word::kDensity];
    re[kElementReals * n + kConductivity] = lv / vs;
    re[kElementReals * n + kCapacity] = rho * cv;
  }
  if (faces < 1) return;
  const int32_t* fi = db_view(slot::ip_hflux_iface).data();
  double* fr = db_view(slot::ip_hflux_rface).data();
  for (int32_t f = 0; f < faces; ++f) {
    const int32_t a = fi[kFaceInts * f + kFirst], b = fi[kFaceInts * f + kSecond];
    fr[kFaceReals * f + kFaceConductivity] = 0.5 * (re[kElementReals * (a - 1) + kConductivity] +
                                                    re[kElementReals * (b - 1) + kConductivity]);
  }
}

void compute_thermal_energy_by_part_(const double* mat_parm, double* part_rdata) {
  const int32_t parts = ig(kPartCount);
  for (int32_t p = 0; p < parts; ++p) part_rdata[kPartWords * p + kPartThermalEnergy - 1] = 0.0;
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t n = solid_element_count(c);
    for (int32_t e = 1; e <= n; ++e) {
      const int32_t m = element_mat_id_(e, c), part = element_pid_(e, c);
      if (m < 1 || part < 1) continue;
      const int32_t slot_t = material_type_entry(location_of_temperature_, element_mat_type_(e, c));
      const double* r = mat_parm + kMaterialWords * (m - 1);
      const double cap = booked_heat_capacity(r[thermal_word::kHeatCapacity]);
      if (cap == 0.0 || slot_t == 0) continue;
      const double t0 = r[thermal_word::kReferenceTemperature];
      const int32_t curve = static_cast<int32_t>(r[thermal_word::kCapacityCurve]);
      const double mass = element_mass_(e, c);
      double& energy = part_rdata[kPartWords * (part - 1) + kPartThermalEnergy - 1];
      for (int32_t p = 1; p <= kClassPoints[c]; ++p) {
        double t;
        get_history_variable_(e, c, p, slot_t, t);
        const double w = element_ip_vfrac_(p, c);
        energy +=
            curve != 0 ? mass * w * integrate_curve_(curve, t0, t) : mass * w * cap * (t - t0);
      }
    }
  }
}
