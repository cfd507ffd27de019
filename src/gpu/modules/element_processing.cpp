// The GPU element module: set-up, strain and force passes, array access.
#include "gpu/element_processing.h"

#include <utility>

// placeholder: the element module computes nothing yet; every pass returns at once.
ElementProcessing::ElementProcessing(ElementType type, int numberOfElementGpus,
                                     ElemProcessInitParam init, GlobalInitParam global,
                                     std::string gpuInfoPath)
    : type_(type),
      numberOfElementGpus_(numberOfElementGpus),
      init_(init),
      global_(global),
      gpuInfoPath_(std::move(gpuInfoPath)) {}
ElementProcessing::~ElementProcessing() = default;
void ElementProcessing::setDevicePlan(DevicePlan plan) {
  plan_ = plan;
}
void ElementProcessing::getMaterialInfo(const ElemProcessInitParam&) {}
int ElementProcessing::allocateMemory() {
  return 0;
}
uint64_t ElementProcessing::getAllocatedSize() {
  return 0;
}
int ElementProcessing::setDeviceMemoryInit() {
  return 0;
}
int ElementProcessing::execute1(DefgradRuntimeParam) {
  return 0;
}
int ElementProcessing::execute3(InternalForcesParam) {
  return 0;
}
int ElementProcessing::getDeviceMemoryArrayD(int, double*) {
  return 0;
}
int ElementProcessing::setDeviceMemoryArrayD(int, double*) {
  return 0;
}
int ElementProcessing::getDeviceMemoryArrayF(int, float*) {
  return 0;
}
int ElementProcessing::setDeviceMemoryArrayF(int, float*) {
  return 0;
}
int ElementProcessing::getDeviceMemoryElementD(int, int, double*) {
  return 0;
}
int ElementProcessing::setDeviceMemoryTemperature(double*) {
  return 0;
}
void ElementProcessing::getDampingEnergy(double*) const {}
void ElementProcessing::getTimerTotal(float& total, float& strainsAndStress) const {
  total = 0.0f;
  strainsAndStress = 0.0f;
}
void ElementProcessing::printTimerResult() const {}
int ElementProcessing::releaseMemory() {
  return 0;
}
