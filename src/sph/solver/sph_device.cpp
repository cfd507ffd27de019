#include "sph/solver/sph_device.h"

#include <algorithm>

#include "gpu/device_handler.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_planner.h"

std::vector<DevicePlan> sph_plan_device_(int32_t requested, int32_t order, int32_t& device) {
  const int valid = DeviceHandler().getNumValidDevices();
  GPUPlanner planner;
  std::vector<DevicePlan> planned;
  std::vector<DevicePlan> all;
  const int result = planner.getDevices(static_cast<uint64_t>(std::max(valid, 0)), requested, order,
                                        1, planned, all);
  GPUPlanner::getErrorMsg(result);
  if (planned.empty()) GPUPlanner::getErrorMsg(GPUPlanner::kNoFreeDevice);
  device = planned.front().device;
  setDevice(device);
  return all;
}
