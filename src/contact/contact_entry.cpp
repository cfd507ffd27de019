// Contact stages called by the time loop and the contact worker thread.
#include "contact_entry.h"

#include "model/build_placeholders.h"

// placeholder: GPU contact is not built yet.
void triangle_setup_(int32_t& contact_flag, double& contact_value) {
  contact_flag = 0;
  contact_value = 0.0;
}
// placeholder: GPU contact is not built yet.
void csup_gpu_setup_(int32_t& contact_flag, double& contact_value) {}
// placeholder: contacts are not built yet.
void csup_() {}
// placeholder: element-free components are not built yet.
void contact_efc_() {}
// placeholder: contacts are not built yet.
void init_contact_2_() {}
// placeholder: penetration relaxation is not built yet.
void contact_penetration_relaxation_() {}
// placeholder: penetration relaxation is not built yet.
void contact_penetration_relaxation_output_() {}
