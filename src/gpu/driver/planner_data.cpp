// The plan of this process: stored once planning succeeded, so that a second
// planning request (the SPH solvers after the GPU driver) gets the same
// devices.
#include <vector>

#include "gpu/gpu_api.h"

namespace {
std::vector<DevicePlan> stored_planned;
std::vector<DevicePlan> stored_all_devices;
}  // namespace

void setDevicePlannerData(const std::vector<DevicePlan>& planned,
                          const std::vector<DevicePlan>& all_devices) {
  stored_planned = planned;
  stored_all_devices = all_devices;
}

int getDevicePlannerData(std::vector<DevicePlan>& planned, std::vector<DevicePlan>& all_devices) {
  planned = stored_planned;
  all_devices = stored_all_devices;
  return static_cast<int>(stored_planned.size());
}
