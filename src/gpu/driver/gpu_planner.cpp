// Device planning: the planned devices of a request, the sort orders and
// the planning failures.
#include "gpu/gpu_planner.h"

#include <algorithm>
#include <cstdio>

#include "device/runtime.h"
#include "gpu/device_handler.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "gpu/nvml_dynlink.h"
#include "util.h"

namespace {

const DevicePlan* findDevice(const std::vector<DevicePlan>& list, int device) {
  const auto it = std::find_if(list.begin(), list.end(),
                               [device](const DevicePlan& plan) { return plan.device == device; });
  return it == list.end() ? nullptr : &*it;
}

// Larger key first, then larger link width.
template <class Key>
void sortByKey(std::vector<DevicePlan>& list, Key key) {
  std::stable_sort(list.begin(), list.end(), [&](const DevicePlan& a, const DevicePlan& b) {
    const auto ka = key(a);
    const auto kb = key(b);
    if (ka != kb) return ka > kb;
    return a.linkWidth > b.linkWidth;
  });
}

// Blanks over the progress line on the console, then back to its start.
void eraseProgressLine() {
  std::printf("%70s\r", "");
  std::fflush(stdout);
}

}  // namespace

GPUPlanner::GPUPlanner() : GPUPlanner(0, 0) {}

GPUPlanner::GPUPlanner(int benchmarkMode, int debugFlags)
    : benchmarkMode_(benchmarkMode),
      debugFlags_(debugFlags),
      discovery_([](std::vector<DevicePlan>& all) { DeviceHandler().getAllDevices(all); }) {}

void GPUPlanner::sortList(std::vector<DevicePlan>& list, int sortType) {
  switch (sortType) {
    case 0:
    case 3:
      sortByKey(list, [](const DevicePlan& p) { return p.freeMB; });
      break;
    case 1:
    case 4:
      sortByKey(list, [](const DevicePlan& p) { return p.performance; });
      break;
    case 2:
    case 5:
      sortByKey(list, [](const DevicePlan& p) { return -static_cast<int64_t>(p.processes); });
      break;
    case 6:
      sortByKey(list, [](const DevicePlan& p) { return p.p2pScore; });
      break;
    default:
      break;
  }
}

int GPUPlanner::getDevices(uint64_t numValidDevices, int requestedDevice, int sortType,
                           uint64_t count, std::vector<DevicePlan>& planned,
                           std::vector<DevicePlan>& all) {
  return getDevices(numValidDevices, requestedDevice, sortType, count, {}, planned, all);
}

int GPUPlanner::getDevices(uint64_t numValidDevices, int requestedDevice, int sortType,
                           uint64_t count, const std::vector<int>& namedIds,
                           std::vector<DevicePlan>& planned, std::vector<DevicePlan>& all) {
  std::vector<DevicePlan> storedPlanned;
  std::vector<DevicePlan> storedAll;
  if (getDevicePlannerData(storedPlanned, storedAll) > 0) {
    planned = std::move(storedPlanned);
    all = std::move(storedAll);
    return kPlanned;
  }
  if (numValidDevices == 0) return kNoValidDevice;
  discovery_(all);
  planned.clear();
  if (benchmarkMode_ != 0) {
    const DevicePlan* plan = findDevice(all, requestedDevice == -1 ? 0 : requestedDevice);
    if (plan == nullptr) return kRequestedMissing;
    planned.push_back(*plan);
    return kPlanned;
  }
  const int result = planFromAllDevices(requestedDevice, sortType, count, namedIds, planned, all);
  if (result != kPlanned) return result;
  const auto mostFree = std::max_element(
      planned.begin(), planned.end(), [](const DevicePlan& a, const DevicePlan& b) {
        return static_cast<uint32_t>(a.freeMB) < static_cast<uint32_t>(b.freeMB);
      });
  if (planned.empty() || static_cast<uint32_t>(mostFree->freeMB) == 0) return kNoFreeDevice;
  if (count > planned.size() && (debugFlags_ & debug_flags::kMultiGpuSimulation) == 0) {
    return kTooFewDevices;
  }
  setDevicePlannerData(planned, all);
  return kPlanned;
}

int GPUPlanner::planFromAllDevices(int requestedDevice, int sortType, uint64_t count,
                                   const std::vector<int>& namedIds,
                                   std::vector<DevicePlan>& planned,
                                   const std::vector<DevicePlan>& all) const {
  if (!namedIds.empty()) {
    for (const int id : namedIds) {
      if (const DevicePlan* plan = findDevice(all, id)) planned.push_back(*plan);
    }
    return kPlanned;
  }
  if (requestedDevice != -1) {
    const DevicePlan* plan = findDevice(all, requestedDevice);
    if (plan == nullptr) return kRequestedMissing;
    planned.push_back(*plan);
    return kPlanned;
  }
  const bool safeDeviceExists =
      std::any_of(all.begin(), all.end(), [](const DevicePlan& plan) { return plan.unsafe == 0; });
  DeviceHandler::getConditionalDeviceList(all, planned, nullptr, sortType, safeDeviceExists);
  sortList(planned, sortType);
  if (planned.size() > count) planned.resize(count);
  return kPlanned;
}

void GPUPlanner::getErrorMsg(int code) {
  switch (code) {
    case kNoValidDevice:
      eraseProgressLine();
      std::printf(" Error: No CUDA 3.5 (or higher) capable devices found.\n");
      break;
    case kNoFreeDevice:
      eraseProgressLine();
      std::printf(
          " Error: All CUDA 3.5 (or higher) capable devices are either busy or unavailable.\n");
      break;
    case kTooFewDevices:
      std::printf(
          " Error: The system contains less number of CUDA 3.5 (or higher) capable devices\n"
          "        than specified for the simulation.\n");
      break;
    case kRequestedMissing:
      std::printf(" Error: The requested GPU device is not available.\n");
      break;
    default:
      return;
  }
  std::fflush(stdout);
  stop_code_(1);
}

void GPUPlanner::getInfo(char* driverVersion, int driverLength, char* nvmlVersion, int nvmlLength) {
  NvmlDynlink library;
  library.nvmlGetSystemInfo(driverVersion, driverLength, nvmlVersion, nvmlLength);
}

void GPUPlanner::getInfoCUDA(int& driverVersion, int& runtimeVersion) {
  if (cudaDriverGetVersion(&driverVersion) != cudaSuccess) driverVersion = 0;
  if (cudaRuntimeGetVersion(&runtimeVersion) != cudaSuccess) runtimeVersion = 0;
}
