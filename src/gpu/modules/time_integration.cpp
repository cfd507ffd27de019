// The GPU time-integration module.
#include "gpu/time_integration.h"

#include <utility>

// placeholder: the module stores its record and does no device work yet.
TimeIntegration::TimeIntegration(TimeIntegrationInitParam init, int debugFlags, int betaValue,
                                 std::string gpuInfoPath)
    : init_(init),
      debugFlags_(debugFlags),
      betaValue_(betaValue),
      gpuInfoPath_(std::move(gpuInfoPath)),
      accelerationTimer_(std::make_unique<Timer>(gpuInfoPath_)),
      integrationTimer_(std::make_unique<Timer>(gpuInfoPath_)) {}
TimeIntegration::~TimeIntegration() = default;
void TimeIntegration::setDevicePlan(DevicePlan plan) { plan_ = plan; }
int TimeIntegration::allocateMemory() { return 0; }
uint64_t TimeIntegration::getAllocatedSize() { return 0; }
uint64_t TimeIntegration::printAllocatedSize(std::FILE*) { return 0; }
int TimeIntegration::setDeviceMemoryInit(double* coordinates) {
  dCoord = coordinates;
  return 0;
}
int* TimeIntegration::executeAccelerationSetup(AccelerationSetupParam) { return nullptr; }
int* TimeIntegration::executeAcceleration(AccelerationParam) { return nullptr; }
int* TimeIntegration::executeTimeIntegration(TimeintParam) { return nullptr; }
float TimeIntegration::getTimerTotal() const { return 0.0f; }
void TimeIntegration::printTimerResult() const {}
int TimeIntegration::releaseMemory() { return 0; }
