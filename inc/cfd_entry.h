// Entry point of the Eulerian gas solver that the time loop calls.
#pragma once

#include <cstdint>

// Mode 1: the gas step of the cycle.
void cfd_(int32_t mode);
