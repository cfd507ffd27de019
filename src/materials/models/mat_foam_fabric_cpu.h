// The foam, fabric and cable models on the CPU: their point bodies and the
// record writes of their start-up, once per material before its points.
#pragma once

#include <cstdint>

#include "materials/models/mat_cable.h"
#include "materials/models/mat_fabric.h"
#include "materials/models/mat_fabric_isotropic.h"
#include "materials/models/mat_foam.h"
#include "materials/models/mat_viscous_foam.h"

// Derived constants and defaults of the record of a material of type `type`
// (35 cable, 44 fabric, 45 viscous foam, 67 isotropic fabric); other types
// are left alone.
void init_foam_fabric_cable_records_(int32_t type, double* cmat);
