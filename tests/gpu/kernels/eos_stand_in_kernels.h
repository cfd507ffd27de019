// Stand-in device models with an equation of state for the tests of the
// element module's state plumbing (compiled by nvcc and, on the host
// device, into test_gpu): the fluid (type 8) as the CPU stage runs it, its
// element body over the fluid point call with the part's state applied after
// the routine; and the device variant's state alone, as the metal models run
// it before their kernel. No built device model has a state yet.
#pragma once

#include "device/runtime.h"
#include "gpu/mat_interface.h"

namespace eos_test {

// The run function of the stand-in fluid, for a test registry.
void runStandInFluid(MatArray array, MatParam param, cudaStream_t stream);

// The run function of a model that runs the device state and nothing else.
void runStandInState(MatArray array, MatParam param, cudaStream_t stream);

}  // namespace eos_test
