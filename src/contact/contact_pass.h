// The contact force pass of the worker thread: csup_cpu_ when the candidate
// rows come from the CPU search, csup_gpu_ when they come from the device
// contact module. The lowest bit of step_parity picks the current coordinate
// buffers.
#pragma once

#include <cstdint>

void csup_cpu_(int32_t step_parity);
void csup_gpu_(int32_t step_parity);
