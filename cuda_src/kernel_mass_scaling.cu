// Lumped accelerations and their launcher.
#include "gpu/kernel_mass_scaling.h"

// placeholder: the launcher launches nothing yet.
void kernelRegularMassScaling(const double*, const double*, const double*, double*, int, int,
                              cudaStream_t) {}
