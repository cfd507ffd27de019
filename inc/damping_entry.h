// Stiffness-proportional damping of the solid elements, called around the
// internal-force stage.
#pragma once

#include <cstdint>

// Mode 1 adds each damped element's damping stress to its stresses, mode 2
// takes it off again.
void damping_stiff_(int32_t mode);
// Stores exp(-dt / tau) of every damped element in its stiffness record.
void damping_stiff_2_();
