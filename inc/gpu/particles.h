// The GPU discrete-particle module: grid sort, collisions, structure contact,
// gas flow, particle material models and surface calculation on the particle
// GPU.
#pragma once

#include <cstdint>
#include <string>

#include "gpu/cfd_particle_param.h"
#include "gpu/device_plan.h"
#include "gpu/module_params.h"

class Poly;

class Particles {
 public:
  Particles(ParticlesInitParam param, int debugFlags, int beta, const std::string& gpuInfoPath);
  ~Particles();

  int executeCollision(ParticlesPPCollisionParam param);
  int executeSurfaceCalculation(float* surface);
  int setAutoSurfaceCalculation(int automatic, int wait);

  uint64_t getAllocatedSize();  // MB
  int allocateMemory();
  int setDevicePlan(DevicePlan plan);
  int getParticleStructureFlag();
  int setDeviceMemoryInit(Poly* polygons, double* deviceForce);
  CFDParticleParam getCFDParticleParams();
  int releaseMemory();
  float getTimerTotal();  // seconds
  void printTimerResult();

 private:
  ParticlesInitParam param_;
};
