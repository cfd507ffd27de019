// GPU driver entries of the element module.
#include "gpu_element_entry.h"

// placeholder: the GPU element module is not built, so the element stages take the CPU path.
bool gpu_element_module_exists() {
  return false;
}
// placeholder: the GPU element module is not built; nothing is created.
void gpu_element_processing_create_main_() {}
// placeholder: the GPU element module is not built; nothing is computed.
void gpu_element_processing_run_(int32_t, int32_t*, double*, double*, double*, double*, double*,
                                 double*) {}
// placeholder: the GPU element module is not built; nothing is computed.
void gpu_internal_forces_run_(int32_t, double*, double*, double*, double*, double*, double, double,
                              double) {}
// placeholder: the GPU element module is not built; there are no accumulators.
void gpu_set_init_force_() {}
// placeholder: the GPU element module is not built; force and energy are left as they are.
void gpu_get_total_force_(double*, double&) {}
// placeholder: the GPU stress update is not built; state words and stresses are left as they are.
void gpu_stress_update_run_(int32_t, int32_t*, double*, const double*, double*, const double*,
                            const double*, double*, float*, int32_t, int32_t, double, double,
                            double) {}
