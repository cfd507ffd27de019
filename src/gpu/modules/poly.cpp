// The GPU polygon module.
#include "gpu/poly.h"

// placeholder: keeps the record and counts only; no polygon data is built.
Poly::Poly(PolygonInitParam param, int debugFlags, int beta, bool gpuInfo,
           const std::string& gpuInfoPath)
    : param_(param),
      debugFlags_(debugFlags),
      beta_(beta),
      gpuInfo_(gpuInfo),
      gpuInfoPath_(gpuInfoPath) {
  numNodes_ = param.numNodes;
  numFaces_ = param.numFaces;
  numPolygons_ = param.numPolygons;
}

// placeholder: holds no host or device objects to release.
Poly::~Poly() = default;

// placeholder: computes no coordinates, normals, areas or tolerances.
int Poly::executePolygonPre(ContactPreParam param) {
  return 0;
}

// placeholder: computes no tolerance.
void Poly::calculateTolerance(ContactPreParam param) {}

// placeholder: uploads no activity, coordinates, penetrations or curvatures.
int Poly::executePolygonSetup(PolygonSetupParam param) {
  return 0;
}

// placeholder: refreshes no active list on the device.
int Poly::updateActiveList(int32_t* active, int32_t* conn, int32_t* edge, float* parloc) {
  return 0;
}

// placeholder: replaces no previous coordinates on the device.
int Poly::updatePrevCoord(double* coordinates) {
  return 0;
}

// placeholder: computes no spheres or widths.
void Poly::setupContact(int32_t*, int32_t*, double*, float*, double, int) {}

// placeholder: forms no groups.
std::vector<ContactCollisionParam> Poly::calculateNewGroups(int32_t*, int32_t*, double*, float*,
                                                            uint32_t*, uint32_t*, double, int, int,
                                                            int) {
  return {};
}

// placeholder: returns the stored record; nothing else depends on it yet.
PolygonInitParam Poly::getInitParam() {
  return param_;
}

// placeholder: predicts no allocation; the module needs no device memory yet.
uint64_t Poly::getAllocatedSize() {
  return 0;
}

// placeholder: allocates nothing.
int Poly::allocateMemory() {
  return 0;
}

// placeholder: does not keep the plan.
int Poly::setDevicePlan(DevicePlan plan) {
  return 0;
}

// placeholder: uploads nothing, builds no polygon lists, keeps no coordinates.
int Poly::setDeviceMemoryInit(double* deviceCoord) {
  return 0;
}

// placeholder: has no streams, events or arrays to free.
int Poly::releaseMemory() {
  return 0;
}

// placeholder: runs no timer.
float Poly::getTimerTotal() {
  return 0.0f;
}

// placeholder: writes no timing rows.
void Poly::printTimerResult() {}
