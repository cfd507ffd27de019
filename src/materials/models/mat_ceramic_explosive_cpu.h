// The ceramic and explosive models on the CPU: their point bodies and the
// record writes of their start-up, once per material before its points.
#pragma once

#include <cstdint>

#include "materials/models/mat_ceramic.h"
#include "materials/models/mat_jhc.h"

// Defaults of the record of a material of type `type` (20 JH ceramic, 31
// ceramic);
// other types are left alone.
void init_ceramic_explosive_records_(int32_t type, double* cmat);
