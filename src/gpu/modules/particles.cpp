// The GPU discrete-particle module.
#include "gpu/particles.h"

#include "gpu/poly.h"

namespace {

// The four small arrays of the record die with the packing call; a stored
// copy must not keep their addresses.
ParticlesInitParam withoutCallArrays(ParticlesInitParam param) {
  param.smallReals = nullptr;
  param.boxReals = nullptr;
  param.smallInts = nullptr;
  param.pairReals = nullptr;
  return param;
}

}  // namespace

// placeholder: keeps the record only, without reading its four small arrays.
Particles::Particles(ParticlesInitParam param, int debugFlags, int beta,
                     const std::string& gpuInfoPath)
    : param_(withoutCallArrays(param)) {}

// placeholder: holds no host or device objects to release.
Particles::~Particles() = default;

// placeholder: advances no particles.
int Particles::executeCollision(ParticlesPPCollisionParam param) {
  return 0;
}

// placeholder: computes no surface data; the output array is left as it is.
int Particles::executeSurfaceCalculation(float* surface) {
  return 0;
}

// placeholder: does not keep the two switches.
int Particles::setAutoSurfaceCalculation(int automatic, int wait) {
  return 0;
}

// placeholder: predicts no allocation; the module needs no device memory yet.
uint64_t Particles::getAllocatedSize() {
  return 0;
}

// placeholder: allocates nothing.
int Particles::allocateMemory() {
  return 0;
}

// placeholder: does not keep the plan.
int Particles::setDevicePlan(DevicePlan plan) {
  return 0;
}

// placeholder: no structure contact, so no polygon copy is needed.
int Particles::getParticleStructureFlag() {
  return 0;
}

// placeholder: uploads nothing and builds no structure-contact force lists.
int Particles::setDeviceMemoryInit(Poly* polygons, double* deviceForce) {
  return 0;
}

// placeholder: has no device arrays, so nothing is coupled (zero record).
CFDParticleParam Particles::getCFDParticleParams() {
  return {};
}

// placeholder: has no streams, events or arrays to free.
int Particles::releaseMemory() {
  return 0;
}

// placeholder: runs no timer.
float Particles::getTimerTotal() {
  return 0.0f;
}

// placeholder: writes no timing rows.
void Particles::printTimerResult() {}
