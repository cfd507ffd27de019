// Entry points of the solver core into the GPU driver.
#pragma once

// Releases the GPU driver (timing report, every GPU module) when it exists;
// does nothing otherwise. Stopping errors call it before the process ends.
void gpu_destroy_();
