// Launchers of the stiffness-damping element body and the periodic pair body
// as kernels (every pointer: device memory).
#pragma once

#include <cstdint>

#include "loads/damping_body.h"
#include "loads/periodic_body.h"

namespace damping_kernels {

// Phase 1 or 2 over the elements; energy receives each element's damping energy.
void launch_stiff_damping(int64_t elements, const StiffDampingArrays& a, int32_t phase, double dt,
                          double* energy);
// The pairs (i, j) of list (0-based node indices, two per pair).
void launch_periodic_pairs(int64_t pairs, const PeriodicFrames& frames, const int32_t* list,
                           double* force, const double* mass);

}  // namespace damping_kernels
