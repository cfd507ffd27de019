// The GPU contact module: contact points, grid, broad and fine search and the
// contact lists between element faces, on the contact GPU.
#pragma once

#include <cstdint>
#include <string>

#include "gpu/device_plan.h"
#include "gpu/module_params.h"

class Poly;

class Contact {
 public:
  Contact(ContactInitParam param, int debugFlags, int beta, bool gpuInfo,
          const std::string& gpuInfoPath);
  ~Contact();

  int executeContactPre(ContactPreParam param);
  int executeContactReset(ContactPreParam param);
  int executeContactList(ContactParam param);
  int synchronize();

  uint64_t getAllocatedSize();  // MB
  int allocateMemory();
  int setDevicePlan(DevicePlan plan);
  int setDeviceMemoryInit(Poly* polygons, double* deviceCoord);
  int releaseMemory();
  float getTimerTotal();  // seconds
  void printTimerResult();

 private:
  ContactInitParam param_;
};
