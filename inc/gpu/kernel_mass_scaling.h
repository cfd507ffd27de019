// Launcher of the lumped accelerations (cuda_src/kernel_mass_scaling):
// acc = force / (mass [+ directional added mass]) by node_update::node_acceleration.
#pragma once

#include <cstdint>

#include "device/runtime.h"

void kernelRegularMassScaling(const double* force, const double* mass, const double* vecMass,
                              double* acc, int vectorMassOn, int n, cudaStream_t stream);
