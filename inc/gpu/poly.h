// The GPU polygon module: the contact polygons of the element faces on one
// GPU (single-precision coordinates, normals, areas, tolerances, groups),
// shared by the contact and particle modules of that GPU.
#pragma once

#include <cstdint>
#include <string>

#include "gpu/device_plan.h"
#include "gpu/module_params.h"

class Poly {
 public:
  Poly(PolygonInitParam param, int debugFlags, int beta, bool gpuInfo,
       const std::string& gpuInfoPath);
  ~Poly();

  int executePolygonPre(ContactPreParam param);
  int executePolygonSetup(PolygonSetupParam param);
  int updateActiveList(int32_t* active, int32_t* conn, int32_t* edge, float* parloc);
  int updatePrevCoord(double* coordinates);

  PolygonInitParam getInitParam();
  uint64_t getAllocatedSize();  // MB
  int allocateMemory();
  int setDevicePlan(DevicePlan plan);
  int setDeviceMemoryInit(double* deviceCoord);
  int releaseMemory();
  float getTimerTotal();  // seconds
  void printTimerResult();

 private:
  PolygonInitParam param_;
};
