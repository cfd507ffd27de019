// The foam, fabric and cable models on the CPU: their point bodies and the
// record writes of their start-up, once per material before its points.
#pragma once

#include <cstdint>

#include "materials/models/mat_foam.h"
