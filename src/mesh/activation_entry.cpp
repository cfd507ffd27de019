// Crack, element-activation and petrify stages called by the time loop and
// the acceleration step.
#include "mesh_entry.h"

// placeholder: element activation is not built yet (the model build refuses *ACTIVATE_ELEMENT).
void activate_element_() {}
// placeholder: element activation is not built yet.
void activate_element_set_fail_flag_(int32_t mode) {}
// placeholder: element activation is not built yet; no element is scaled.
void activate_element_scale_(int32_t mode) {}
// placeholder: petrify is not built yet (the model build refuses *PETRIFY).
void petrify_() {}
// placeholder: petrify is not built yet, so no element is petrified.
int32_t petrify_check_(int32_t element, int32_t cls) {
  return 0;
}
