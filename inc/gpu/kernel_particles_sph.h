// SPH particles of the particle domain on the device: the density, velocity
// gradient and shifting kernel, the deviatoric strain increment and stress
// rotation, the coordinate shifting, the free-surface detection, and the
// run functions of the seven particle material models.
//
// Indexing. SPH particles are the last kind of the domain; an SPH array is
// indexed by the SPH-local index k (particle index minus the SPH start). A
// launch covers one SPH material range: its first SPH-local index b and its
// count c; thread t handles SPH particle b + t. The fields of
// ParticlesMatArray say whether they point at the SPH start ("SPH") or at
// the range's first particle ("range"); rows of 6, 9 or 17 values use the
// SPH particle count N_s as stride either way.
#pragma once

#include <cstdint>

#include "device/device.h"
#include "gpu/kernel_particles.h"

namespace particles {

// Launch block of one SPH material range (56 bytes): copied into constant
// memory by the velocity-gradient launcher at every launch and handed to
// the run functions.
struct SphMatLaunch {
  int64_t count;     // c, particles of the range
  int64_t subParts;  // SPH sub parts of the domain
  int64_t stride;    // n, neighbour-list stride (all particles)
  int64_t numSph;    // N_s, stride of the SPH arrays
  int64_t first;     // b, first SPH-local index of the range
  int64_t width;     // W, list width (neighbours per particle)
  float dt;
  float time;
};
static_assert(sizeof(SphMatLaunch) == 56, "the SPH launch block is 56 bytes");

// The device arrays of one SPH material range (20 pointers, by value).
struct ParticlesMatArray {
  const double* params;         // 1  host copy of the material's 200-value row
  const int32_t* curveInts;     // 2  curve records, 10 ints per curve (device)
  const double* curveValues;    // 3  curve (x, y) pairs (device)
  const int32_t* list;          // 4  range: neighbour k of particle t at k*n + t, -1 ends
  uint32_t* state;              // 5  range: state words, nonzero = inactive
  float* velgrad;               // 6  SPH: two float4 blocks and one float block of N_s
  float4* position;             // 7  SPH: work positions (x, y, z, particle size)
  float4* velocity;             // 8  SPH: work velocities (x, y, z, mass)
  float4* auxIn;                // 9  SPH: auxiliary vector read (the velocity step's output)
  float4* auxOut;               // 10 SPH: smoothed auxiliary vector written (force accumulator)
  float4* surface;              // 11 SPH: surface result
  float4* shifting;             // 12 SPH: shifting vectors
  float* densityChange;         // 13 range: relative density change of the step
  float* pressure0;             // 14 range: initial pressure
  float* density;               // 15 range: density
  float* pressure;              // 16 range: pressure
  float* strain;                // 17 range: 6 rows (xx, yy, zz, xy, yz, zx), stride N_s
  float* stress;                // 18 range: 6 rows, stride N_s
  float* history;               // 19 range: 17 rows (value k at (k - 1) * N_s + t)
  const float* historyAll;      // 20 SPH: the same rows for every SPH particle
};

}  // namespace particles

// Copies the start indices and `count` sub-part records (48 bytes each, at
// most 30) into the SPH constant blocks, then waits for the device.
void setSphConstMemory(const ParticlesSphPart* records, int32_t count,
                       const ParticlesStartIndex& start);

// Density, predicted density change, smoothed auxiliary vector, shifting
// vectors and velocity gradient of one SPH material range.
void kernelParticleSPHVelgrad(cudaStream_t stream, const particles::ParticlesMatArray& a,
                              const particles::SphMatLaunch& launch);

// Variant 1 writes the deviatoric strain increment, 2 rotates the stress by
// half the step's rotation, 3 does both; 0 (and any other) launches nothing.
// `state`, `strain` and `stress` are range pointers, `velgrad` the SPH array.
void kernelParticleSPHStrainJaumann(int variant, const uint32_t* state, const float* velgrad,
                                    float* strain, float* stress, uint64_t first, float dt,
                                    uint64_t numSph, uint64_t count, cudaStream_t stream);

// Coordinates of the particles with state 0 less their shifting vector,
// which is cleared (range pointers).
void kernelParticleSPHSmoothCoord(const uint32_t* state, float4* coordinates, float4* shifting,
                                  uint64_t count, cudaStream_t stream);

// Free-surface detection over a grid of the SPH particles (positions,
// state and results at the SPH start; `sortedIndex` SPH-local indices in
// cell order, cell ranges by hash), two passes and the normalisation.
void kernelParticleSPHCalcSurface(const uint32_t* state, const float4* positions, float4* first,
                                  float4* second, const uint32_t* sortedIndex,
                                  const uint32_t* cellStart, const uint32_t* cellEnd,
                                  float supportFactor, float threshold, float scale,
                                  float3 gridOrigin, float3 cellSize, uint3 cells, uint64_t count,
                                  cudaStream_t stream);

// Stress updates of one SPH material range, by material type (the run
// function copies its constant block from the host row on the stream at
// every call, then runs its strain call, model kernel and rotation call).
void runParticlesMatMetal(cudaStream_t stream, const particles::ParticlesMatArray& a,
                          const particles::SphMatLaunch& launch);  // type 3
void runParticlesMatFluid(cudaStream_t stream, const particles::ParticlesMatArray& a,
                          const particles::SphMatLaunch& launch);  // type 8
void runParticlesMatJHCeramic(cudaStream_t stream, const particles::ParticlesMatArray& a,
                              const particles::SphMatLaunch& launch);  // type 20
void runParticlesMatHJCConcrete(cudaStream_t stream, const particles::ParticlesMatArray& a,
                                const particles::SphMatLaunch& launch);  // type 21
void runParticlesMatGranularCap(cudaStream_t stream, const particles::ParticlesMatArray& a,
                                const particles::SphMatLaunch& launch);  // type 27
void runParticlesMatZA(cudaStream_t stream, const particles::ParticlesMatArray& a,
                       const particles::SphMatLaunch& launch);  // type 41
void runParticlesMatMMCOST(cudaStream_t stream, const particles::ParticlesMatArray& a,
                           const particles::SphMatLaunch& launch);  // type 55

namespace particles {

// Material types with a device SPH model.
inline constexpr bool sph_device_law_exists(int64_t type) {
  return type == 3 || type == 8 || type == 20 || type == 21 || type == 27 || type == 41 ||
         type == 55;
}

// The run function of a material type; false (nothing launched) for a type
// without a device model.
inline bool runParticlesMaterial(int64_t type, cudaStream_t stream, const ParticlesMatArray& a,
                                 const SphMatLaunch& launch) {
  switch (type) {
    case 3: runParticlesMatMetal(stream, a, launch); return true;
    case 8: runParticlesMatFluid(stream, a, launch); return true;
    case 20: runParticlesMatJHCeramic(stream, a, launch); return true;
    case 21: runParticlesMatHJCConcrete(stream, a, launch); return true;
    case 27: runParticlesMatGranularCap(stream, a, launch); return true;
    case 41: runParticlesMatZA(stream, a, launch); return true;
    case 55: runParticlesMatMMCOST(stream, a, launch); return true;
    default: return false;
  }
}

}  // namespace particles
