// Hand-over of elements that the activation switches off in erosion mode to
// the Eulerian gas: their mass and energy go into the gas cells they cover,
// and detonation points waiting for them start. The switching step calls the
// hand-over only while the gas solver is active for parts of a gas-conversion
// kind; the gas solver does not run yet, so these stay empty.
#include <cstdint>

#include "mesh/activation/activation.h"

// placeholder: the Eulerian gas solver is not built, so no element reaches the gas.
void activate_element_gas_hand_over_(int32_t element, int32_t cls, int32_t part) {}
// placeholder: the Eulerian gas solver is not built; nothing to upload or detonate.
void activate_element_gas_finish_() {}
// placeholder: the Eulerian gas solver is not built; no detonation point starts.
void activate_element_cfd_detonation_path_(int32_t* idata, float* rdata, int32_t* idet, float* rdet,
                                           float* tdet, float* eta, int32_t* block, int32_t flag) {}
