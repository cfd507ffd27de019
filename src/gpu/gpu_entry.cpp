#include "gpu_entry.h"

// placeholder: no GPU driver object exists yet, so there is nothing to release.
void gpu_destroy_() {}
