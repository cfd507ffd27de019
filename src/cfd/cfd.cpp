// The GPU module of the Eulerian gas solver.
#include "cfd.h"

// placeholder: keeps the record only; no gas grid is built.
CFD::CFD(CFDInitParam param, int debugFlags, int beta, bool gpuInfo, const std::string& gpuInfoPath)
    : param_(param) {}

// placeholder: holds no host or device objects to release.
CFD::~CFD() = default;

// placeholder: runs no gas step; the addressed arrays and values are left as they are.
int CFD::executeCFD(CFDParam param) {
  return 0;
}

// placeholder: computes no gas pressure on faces or particles.
int CFD::executeCFDPressure(CFDPressureParam param) {
  return 0;
}

// placeholder: copies no gas state to the host arrays.
int CFD::getData(CFDDataParam param) {
  return 0;
}

// placeholder: copies no gas state to the device.
int CFD::setData(CFDDataParam param) {
  return 0;
}

// placeholder: copies no cell properties to the host array.
int CFD::getDatabaseData(CFDDatabaseDataParam param) {
  return 0;
}

// placeholder: copies no cell properties to the device.
int CFD::setDatabaseData(CFDDatabaseDataParam param) {
  return 0;
}

// placeholder: predicts no allocation; the module needs no device memory yet.
uint64_t CFD::getAllocatedSize() {
  return 0;
}

// placeholder: never coupled to the particles.
int CFD::getSPHCouplingFlag() {
  return 0;
}

// placeholder: allocates nothing.
int CFD::allocateMemory() {
  return 0;
}

// placeholder: does not keep the plan.
int CFD::setDevicePlan(DevicePlan plan) {
  return 0;
}

// placeholder: uploads nothing and keeps no particle links.
int CFD::setDeviceMemoryInit(CFDParticleParam particles) {
  return 0;
}

// placeholder: has no arrays to free.
int CFD::releaseMemory() {
  return 0;
}

// placeholder: runs no timer.
float CFD::getTimerTotal() {
  return 0.0f;
}

// placeholder: writes no timing rows.
void CFD::printTimerResult() {}
