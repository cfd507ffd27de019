// Element driver, time step and mass scaling stages called by the time loop
// and the acceleration step.
#include <algorithm>

#include "database.h"
#include "elements_entry.h"
#include "globals.h"

// placeholder: solid elements are not built yet (the model build refuses them).
void compute_dxi_dx_() {}
// placeholder: solid elements are not built yet.
void compute_strain_() {}
// placeholder: solid elements are not built yet, so every internal nodal force is 0.
void compute_internal_forces_() {
  const int64_t n = ig(kNodeCount);
  if (n > 0) std::fill_n(db_view(slot::ip_node_force).data(), 3 * n, 0.0);
}
// placeholder: faces are not built yet.
void compute_face_area_(int32_t mode) {}
// placeholder: solid elements are not built yet.
void compute_element_size_() {}

// placeholder: a model without elements, contacts or connectors has no stability limit; only the *TIME limits act.
void compute_time_step_size_() {
  constexpr double kNoLimit = 1e20;
  constexpr double kFirstCycleStep = 1e-20;
  const double previous = rg(kTimeStep);
  rg(kPreviousTimeStep) = previous;
  double dt = rg(kTimeStepScaleFactor) * kNoLimit;
  dt = std::min(dt, rg(kTimeStepMax));
  dt = std::min(dt, 1.00001 * (rg(kTerminationTime) - rg(kCurrentTime)));
  if (previous != kFirstCycleStep) dt = std::min(dt, 1.1 * previous);
  rg(kTimeStep) = dt;
}

// placeholder: no exterior surface exists yet.
void update_node_normal_() {}
// placeholder: faces are not built yet; free-node flags stay as they are.
void mark_exterior_faces_() {}
// placeholder: node splitting is not built yet.
void mark_crack_tip_elements_() {}
// placeholder: mass-scaling clusters are not built yet (the model build refuses *SMS_CLUSTER).
void sms_cluster_(std::span<double> forces, std::span<double> masses, int32_t mode) {}
// placeholder: linear selective mass scaling is not built yet (the model build refuses *SMS_LINEAR).
void sms_linear_(std::span<double> masses) {}
// placeholder: rolling mass scaling is not built yet (the model build refuses *SMS_ROLLING).
void sms_rolling_(std::span<double> forces, std::span<double> masses) {}
// placeholder: solved selective mass scaling is not built yet (the model build refuses *SMS).
void sms_solve_(int32_t n, std::span<double> w1, std::span<double> w2, std::span<double> w3,
                double tolerance) {}
// placeholder: solved selective mass scaling is not built yet.
void sms_gpu_dbl1_() {}
// placeholder: solved selective mass scaling is not built yet.
void sms_gpu_dbl2_() {}
// placeholder: the frequency cut-off is not built yet (the model build refuses *FREQUENCY_CUTOFF).
void freq_cut_(std::span<double> masses, int32_t mode) {}
