#include "gpu_memory.h"

// placeholder: no GPU element module yet, so the host arrays already hold the data.
void gpu_get_memory_element_double_(int32_t, int32_t, int32_t, double*) {}

// placeholder: no GPU element module yet, so the host arrays already hold the data.
void gpu_get_memory_double_(int32_t, int32_t, double*) {}

// placeholder: no GPU element module yet, so the host arrays are the only copy.
void gpu_set_memory_double_(int32_t, int32_t, const double*) {}
// placeholder: no GPU element module yet, so the host arrays already hold the data.
void gpu_get_memory_float_(int32_t, int32_t, float*) {}
