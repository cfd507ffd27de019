// Parameter block of the particle kernels and the launchers of the grid
// sort, collision search and gas-flow kernels (cuda_src/kernel_particles).
//
// Every particle lies in one index range 0 ... N-1, ordered by kind: air,
// high explosive, soil, SPH; the start indices give the kind of an index.
// The hash launcher copies the whole parameter block into the constant block
// particles::dp_params on its stream; the other kernels read the grid, the
// kind ranges and the sub-part tables from there. Every launch is checked
// through __checkMsg with the kernel name and "cuda_src/kernel_particles".
#pragma once

#include <cstdint>

#include "device/qualifiers.h"
#include "device/runtime.h"

namespace particles {

// Largest number of sub parts and of SPH sub parts the block holds.
inline constexpr int kMaxSubParts = 30;

}  // namespace particles

// Start indices of the kinds air, high explosive, soil and SPH.
struct ParticlesStartIndex {
  uint64_t air;
  uint64_t he;
  uint64_t soil;
  uint64_t sph;
};

// One SPH sub part: start within the SPH range (0-based), material index
// (0-based), material type, smoothing flag, then the material's reference
// density, its fluid value (material type 8 only), values 43 and 44 of its
// row, the three per-particle SPH table values at the sub part's first
// particle (speed value, smoothing length, density value) and that smoothing
// length divided by the scale value.
struct ParticlesSphPart {
  int32_t start;
  int32_t material;
  int32_t type;
  int32_t smoothing;
  float density;
  float fluid;
  float shear;
  float value44;
  float speed;
  float h;
  float tableDensity;
  float hScaled;
};
static_assert(sizeof(ParticlesSphPart) == 48, "an SPH sub-part record is 12 words");

// Plain data (no member initializers: the block lives in constant memory);
// value-initialise a host copy.
struct ParticlesParams {
  float3 gridMin;    // grid box
  float3 gridMax;
  float3 domainMin;  // domain box
  float3 domainMax;
  float3 cellSize;
  float3 extent;  // grid box extent
  uint3 cells;    // nx, ny, nz
  int32_t faceModes[6];  // x-min, y-min, z-min, x-max, y-max, z-max; 1 reflects
  ParticlesStartIndex start;
  uint64_t numAir;
  uint64_t numHe;
  uint64_t numSoil;
  uint64_t numSph;
  uint64_t numSphParts;
  uint64_t numParts;
  float cellVolume;
  float soilStiffness;  // uniform soil constants
  float soilFriction;
  float soilDamping;
  float soilCap;
  int32_t uniformSoil;  // 1: every active soil particle shares the four constants
  ParticlesSphPart sph[particles::kMaxSubParts];
  uint32_t cumulative[particles::kMaxSubParts];  // particles in sub parts 0 ... k
  uint32_t groups[particles::kMaxSubParts];      // collision-group count per sub part
};

// Grid keys of the N particles: nx*ny*nz + 1 for a particle whose state word
// is nonzero, else the key of its cell; indices[i] = i. Copies *params into
// the constant block first.
void kernelParticleHash(uint32_t* keys, uint32_t* indices, const float4* coordinates,
                        const uint32_t* state, uint64_t n, cudaStream_t stream,
                        const ParticlesParams& params);

// Over the key-sorted keys and indices: the start and end of every occupied
// cell, and sortedPos[i] = oldPos[indices[i]], sortedVel[i] = oldVel[indices[i]]
// when both arrays of the pair are given. The cell arrays hold the cell
// count + 2 entries (the key of inactive particles has its run there).
void kernelParticleReorderDataAndFindCellStart(uint32_t* cellStart, uint32_t* cellEnd,
                                               float4* sortedPos, float4* sortedVel,
                                               const uint32_t* keys, const uint32_t* indices,
                                               const float4* oldPos, const float4* oldVel,
                                               uint64_t n, uint64_t cells, cudaStream_t stream);

// Collision partner (partner[p], -1 kept when none) and neighbour list
// (slot k of particle p at k*N + p) of every active, unreflected particle,
// the 27 cells visited in the order mirrored by `direction`. The mode is
// chosen from the kind counts of `params`; with storeCounts the number of
// neighbours plus the partner goes to counts[sorted position].
void kernelParticleCollision(const uint32_t* state, const uint32_t* reflected, uint32_t* counts,
                             int32_t* list, int32_t* partner, const uint32_t* cellStart, float dt,
                             const uint32_t* cellEnd, const float4* sortedPos,
                             const float4* sortedVel, const uint32_t* indices, uint64_t n,
                             int32_t width, int3 direction, const ParticlesParams& params,
                             int storeCounts, cudaStream_t stream);

// Flow velocity, flow energy and velocity variance of every active gas
// particle from the gas particles of the 5 x 5 x 5 cells around it.
void kernelParticleFlow(const uint32_t* state, const uint32_t* cellStart, const uint32_t* cellEnd,
                        const float4* sortedPos, const float4* sortedVel, const uint32_t* indices,
                        float4* flowVelocity, float* variance, float* flowEnergy, uint64_t n,
                        cudaStream_t stream);

// Gas moments of one cell, or summed over a block of cells: mass, momentum,
// velocity sum, sum of squared speeds and particle count.
struct FlowMoments {
  double m, px, py, pz, sx, sy, sz, q, n;
};

// The same flow statistics as kernelParticleFlow, from per-cell gas moments
// summed over the 5 x 5 x 5 block by three passes along x, y and z: the
// work costs a few operations per cell instead of a walk over 125 cells per
// particle. `moments` holds one entry per cell of `params`' grid; the
// parameter block is the one of the last hash launch.
void kernelParticleFlowCells(const uint32_t* state, const uint32_t* cellStart,
                             const uint32_t* cellEnd, const float4* sortedPos,
                             const float4* sortedVel, const uint32_t* indices,
                             float4* flowVelocity, float* variance, float* flowEnergy,
                             FlowMoments* moments, uint64_t n, const ParticlesParams& params,
                             cudaStream_t stream);

// Collision mode of a domain: 1 gas only, 2 soil only, 3 SPH only, 0 any
// other mix (or nothing).
int particleCollisionMode(const ParticlesParams& params);

namespace particles {
struct VelArrays;
struct GasArrays;
struct EnergyArrays;
struct SoilArrays;
struct SphArrays;
}  // namespace particles

// The velocity step: the velocity kernel of the domain's kind mask (gas 1,
// soil 2, SPH 4) and soil flag, one of sixteen variants (external force,
// the impulse of a mutual partner of another kind, soil contact, SPH pair
// forces, energies), then the gas-pair collision when gas particles exist.
// `stress` (6 rows of N_SPH) may be null when no SPH sub part needs it.
void kernelParticleApplyVelocity(const float4* coordinates, const float4* velocities, float dtA,
                                 float dtB, int32_t airHe, int32_t width, uint64_t n,
                                 const particles::VelArrays& vel, const particles::GasArrays& gas,
                                 const particles::SoilArrays& soil, const particles::SphArrays& sph,
                                 const particles::EnergyArrays& energy, const float* stress,
                                 const ParticlesParams& params, cudaStream_t stream);

// The two-body collision of every mutual pair of gas partners (neither
// reflected), run after the velocity kernel on the same stream: new work
// velocity and position, collided flag, gas kinetic energy, new internal
// energy with the afterburning of HE meeting air when airHe is set.
// Inactive particles keep their internal energy.
void kernelParticleVelocityGas(const particles::VelArrays& vel, const particles::GasArrays& gas,
                               const particles::EnergyArrays& energy, const float4* coordinates,
                               const float4* velocities, float dtA, int32_t airHe, uint64_t n,
                               cudaStream_t stream);

// Speed limits, the move by dt and the six faces of the domain box for every
// active particle; the speed array is cleared first and receives each
// particle's (limited) speed; a particle leaving through an open face gets
// the state word 1.
void kernelParticleUpdateCoordinates(uint32_t* state, float4* positions, float4* velocities,
                                     float* speed, uint64_t n, cudaStream_t stream, float dt,
                                     float speedLimitContinuum, float speedLimitGas);

// Momentum (m v, 0) of every active particle; the array is cleared first.
void kernelParticleEnergyMomentum(const uint32_t* state, const float4* velocities,
                                  float4* momentum, uint64_t n, cudaStream_t stream);
