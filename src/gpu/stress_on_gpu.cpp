// The decision whether the stress update runs on the GPU.
#include "globals.h"
#include "gpu_entry.h"

void stress_on_gpu_() {
  ig(kStressOnGpu) = ig(kGpuElementProcessing) > 0 && ig(kStressOnGpu) == 1 ? 1 : 0;
}
