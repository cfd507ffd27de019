// The GPU module of the Eulerian gas solver: gas steps on a Cartesian grid,
// the gas pressure on structure faces and particles, and the exchange of the
// gas state with the solver core's arrays.
#pragma once

#include <cstdint>
#include <string>

#include "gpu/cfd_particle_param.h"
#include "gpu/device_plan.h"
#include "gpu/module_params.h"

class CFD {
 public:
  CFD(CFDInitParam param, int debugFlags, int beta, bool gpuInfo, const std::string& gpuInfoPath);
  ~CFD();

  int executeCFD(CFDParam param);
  int executeCFDPressure(CFDPressureParam param);
  int getData(CFDDataParam param);
  int setData(CFDDataParam param);
  int getDatabaseData(CFDDatabaseDataParam param);
  int setDatabaseData(CFDDatabaseDataParam param);

  uint64_t getAllocatedSize();  // MB
  int getSPHCouplingFlag();
  int allocateMemory();
  int setDevicePlan(DevicePlan plan);
  int setDeviceMemoryInit(CFDParticleParam particles);
  int releaseMemory();
  float getTimerTotal();  // seconds
  void printTimerResult();

 private:
  CFDInitParam param_;
};
