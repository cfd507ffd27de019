// Device planning: turns the model's device request into the list of planned
// devices, with seven sort orders and numbered failure messages.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "gpu/device_plan.h"

class GPUPlanner {
 public:
  // Result codes of getDevices.
  enum Result : int {
    kPlanned = 0,
    kNoValidDevice = 1,     // no usable device at all
    kNoFreeDevice = 2,      // none of the chosen devices has free memory
    kTooFewDevices = 3,     // fewer devices than the simulation asks for
    kRequestedMissing = 4,  // the requested device is not a usable device
  };
  // Fills the all-devices list (device discovery by default).
  using Discovery = std::function<void(std::vector<DevicePlan>& all)>;

  GPUPlanner();
  GPUPlanner(int benchmarkMode, int debugFlags);

  // The planned list and the all-devices list for a request: requested
  // device (-1 = any), sort type, requested device count and the device ids
  // named by the model (in the order given). A plan already stored in this
  // process is returned as it is; a new plan is stored when it succeeds.
  int getDevices(uint64_t numValidDevices, int requestedDevice, int sortType, uint64_t count,
                 const std::vector<int>& namedIds, std::vector<DevicePlan>& planned,
                 std::vector<DevicePlan>& all);
  int getDevices(uint64_t numValidDevices, int requestedDevice, int sortType, uint64_t count,
                 std::vector<DevicePlan>& planned, std::vector<DevicePlan>& all);
  // Sorts by the key of the type (0/3 free memory, 1/4 performance, 2/5
  // fewer processes, 6 peer score; link width breaks ties); equal records keep
  // their order. Other types leave the list as it is.
  static void sortList(std::vector<DevicePlan>& list, int sortType);
  // Prints the failure of a result code other than 0 and ends the process
  // with exit code 1; code 0 and unknown codes return.
  static void getErrorMsg(int code);
  // Driver and management-library version texts (left as they are without
  // the library).
  static void getInfo(char* driverVersion, int driverLength, char* nvmlVersion, int nvmlLength);
  // The CUDA driver and runtime version numbers, 0 when unknown.
  static void getInfoCUDA(int& driverVersion, int& runtimeVersion);

  // Tests put their own discovery in place of the runtime's.
  void setDiscovery(Discovery discovery) { discovery_ = std::move(discovery); }

 private:
  int planFromAllDevices(int requestedDevice, int sortType, uint64_t count,
                         const std::vector<int>& namedIds, std::vector<DevicePlan>& planned,
                         const std::vector<DevicePlan>& all) const;

  int benchmarkMode_ = 0;
  int debugFlags_ = 0;
  Discovery discovery_;
};
