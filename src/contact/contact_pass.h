// The contact force pass of the worker thread: csup_cpu_ when the candidate
// rows come from the CPU search, csup_gpu_ when they come from the device
// contact module. The lowest bit of step_parity picks the current coordinate
// buffers.
#pragma once

#include <cstdint>

void csup_cpu_(int32_t step_parity);
// The CPU pass can share its points over the OpenMP team: the contact is on
// the CPU path, there is more than one thread, and no command evaluates a
// friction or wear function, which reads contact variables published per
// pair. The worker beside the element stages may then open a team of its
// own for the pass.
bool csup_team_pass_();
// The threads of this cycle's pass: the worker's team (contact_worker.h), 1
// outside a cycle.
int32_t csup_pass_team_();
void csup_gpu_(int32_t step_parity);
