// The one device of a GPU SPH solver, planned among the valid devices.
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/device_plan.h"

// The planner's first device by the requested id (-1: any) and the order,
// made current on the calling thread. A planner failure, or a success
// without a plan, ends the run with the planner's message. Returns every
// device the planner found.
std::vector<DevicePlan> sph_plan_device_(int32_t requested, int32_t order, int32_t& device);
