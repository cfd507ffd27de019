// The GPU conjugate-gradient module.
#include "gpu/conjugate_gradient.h"

#include <utility>

// placeholder: the module stores its record and does no device work yet.
ConjugateGradient::ConjugateGradient(ConjugateInitParam init, int debugFlags, int betaValue,
                                     std::string gpuInfoPath)
    : init_(init),
      debugFlags_(debugFlags),
      betaValue_(betaValue),
      gpuInfoPath_(std::move(gpuInfoPath)),
      timer_(std::make_unique<Timer>(gpuInfoPath_)) {}
ConjugateGradient::~ConjugateGradient() = default;
void ConjugateGradient::setDevicePlan(DevicePlan plan) { plan_ = plan; }
int ConjugateGradient::allocateMemory() { return 0; }
uint64_t ConjugateGradient::getAllocatedSize() { return 0; }
int ConjugateGradient::setDeviceMemoryInit() { return 0; }
int* ConjugateGradient::execute(ConjugateRuntimeParam) { return nullptr; }
int ConjugateGradient::updateMatrixVal(float*) { return 0; }
float ConjugateGradient::getTimerTotal() const { return 0.0f; }
void ConjugateGradient::printTimerResult() const {}
int ConjugateGradient::releaseMemory() { return 0; }
