// The record that couples the discrete-particle module to the CFD module:
// device arrays of the particle module from its first SPH particle on, the
// particle counts and the module's synchronisation handles. Eighteen 8-byte
// entries; all zero when there is nothing to couple.
#pragma once

#include <cstdint>

#include "device/runtime.h"

struct CFDParticleParam {
  uint32_t* state = nullptr;          // state words of the SPH particles
  void* keys = nullptr;               // the grid sort's double buffer of cell keys (uint32_t)
  void* indices = nullptr;            // the grid sort's double buffer of particle indices
  float4* position = nullptr;         // x, y, z, size
  float4* force = nullptr;            // force and momentum
  float4* velocity = nullptr;         // x, y, z, mass
  float* surfacePressure = nullptr;   // one per SPH particle, written by the gas module
  float* weightSum = nullptr;         // neighbour-weight sums
  float4* normal = nullptr;           // surface normal and surface weight
  float4* forceCorrection = nullptr;  // force corrections
  float* energy = nullptr;            // energy transferred by the gas module
  int64_t numAir = 0;                 // particle counts stored ahead of the SPH particles
  int64_t numExplosive = 0;
  int64_t numSoil = 0;
  int64_t numSph = 0;            // SPH particles; 0 when nothing is coupled
  int64_t firstSph = 0;          // index of the first SPH particle
  cudaEvent_t* event = nullptr;  // event the gas module waits on
  bool* allocated = nullptr;     // set while the particle module's device memory exists
};

static_assert(sizeof(CFDParticleParam) == 18 * 8);
