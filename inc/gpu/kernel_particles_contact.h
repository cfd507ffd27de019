// Constant block and launchers of the particle-to-surface contact kernels
// (cuda_src/kernel_particles_contact): polygon hashing into the grid of a
// polygon group, the broad phase, the impulse (gas) and penalty (soil, SPH)
// fine searches, the per-face force with its nodal weights, the node sum and
// the face-node key set-up. Every launch is checked through __checkMsg with
// the kernel name and "cuda_src/kernel_particles_contact".
#pragma once

#include <cstdint>

#include "device/qualifiers.h"
#include "device/runtime.h"
#include "gpu/kernel_particles.h"

// Grid of one polygon group with the step values the fine search and the
// face force read (plain data: it lives in constant memory).
struct ParticleContactParams {
  float3 gridMin;       // box minimum - margin
  float3 gridMax;       // box maximum + margin
  float3 cellSize;
  float3 extent;
  uint3 cells;          // nx, ny, nz
  int32_t neighbour[3]; // 1: the first count of the axis exceeds 1
  float dt;
  float time;
  ParticlesStartIndex start;
};
static_assert(sizeof(ParticleContactParams) == 112, "the contact constant block is 112 bytes");

// Particle arrays of the fine searches, in the order the launcher takes them.
struct FineSearchParticlesArrays {
  const int32_t* candidates;  // entry k of particle i at k * n + i
  const uint32_t* counts;
  const uint32_t* state;
  uint32_t* reflected;
  float4* position;   // current (x, y, z, radius)
  const float4* previous;
  float4* velocity;   // (vx, vy, vz, mass)
  const float* unread;
  float4* force;      // accumulated contact force
  float* radius;      // penalty contact radii, from the first penalty particle
  float* overlap;
  float* timeStep;
  uint32_t* slotKey;  // face of slot s of particle i at s * n + i
  uint32_t* slotIndex;
  float4* slotForce;
};

struct FineSearchPolygonsArrays {
  const int32_t* faceNodes;
  const int32_t* polygonNodeStart;  // start of the polygon's face in faceNodes
  const int4* polygons;             // three nodes and the edge bits
  const int32_t* polygonFace;
  const int32_t* polygonFaceType;   // face type code - 1
  const float2* parloc;             // three corners per polygon
  const float4* normalArea;
  const float4* coord;
  const float4* previousCoord;
  const double* nodeMass;
};

// Polygon arrays of the broad phase.
struct BroadPhaseArrays {
  const uint32_t* cellStart;
  const uint32_t* cellEnd;
  const uint32_t* sortedPolygons;  // global polygon indices in cell order
  const float4* spheres;           // bounding spheres, by global index
  const int4* polygons;
  const float4* normalArea;
  const float2* curvature;         // (front, back) heights
  const float4* coord;
};

// Particle arrays of the broad phase.
struct BroadPhaseParticles {
  const uint32_t* state;
  const float4* position;
  const float4* previous;
  const float* overlap;
  int32_t* candidates;
  uint32_t* counts;
};

// Face-force arrays.
struct FaceForceArrays {
  const uint32_t* faceStart;  // run of each face in the sorted slot keys
  const uint32_t* faceEnd;
  const uint32_t* sortedSlotIndex;
  const float4* slotForce;
  const float* overlap;
  const int32_t* faceType;    // face type code - 1, by face
  const uint32_t* facePosition;
  const uint32_t* slotMap;    // face f, local node k at k * F + f
  float4* momentum[4];        // air, HE, soil, SPH
  float* faceOverlap;
  float4* nodeSlotForce;
};

void copyConstParams(const ParticleContactParams& params, cudaStream_t stream);
void kernelParticlesContactCalculateHash(uint32_t* keys, uint32_t* indices, const float4* spheres,
                                         const int32_t* flags, int32_t count,
                                         const ParticleContactParams& params, cudaStream_t stream);
void kernelParticlesContactCollision(const BroadPhaseParticles& particles,
                                     const BroadPhaseArrays& polygons, float margin, int32_t width,
                                     uint64_t n, cudaStream_t stream);
void kernelParticlesContactFineSearch(const FineSearchParticlesArrays& particles,
                                      const FineSearchPolygonsArrays& polygons, float modulus,
                                      uint64_t impulse, uint64_t n, cudaStream_t stream);
void kernelParticlesContactFaceForce(const FaceForceArrays& arrays, int32_t numFaces, uint64_t n,
                                     cudaStream_t stream);
void kernelParticlesContactSumForces(double* nodeForce, const uint32_t* nodeStart,
                                     const uint32_t* nodeEnd, const float4* nodeSlotForce,
                                     int32_t numNodes, cudaStream_t stream);
void kernelParticlesContactNodeForcesKeyIndex(const int32_t* faceNodes,
                                              const int32_t* faceNodeStart,
                                              const int32_t* faceType, uint32_t* keys,
                                              uint32_t* indices, int32_t numFaces,
                                              int32_t numNodes);
// Start and end of each face's run in the n sorted slot keys (faces F; the
// runs are cleared first on the stream; the key F marks an empty slot).
void kernelParticlesContactFaceRanges(uint32_t* start, uint32_t* end, const uint32_t* keys,
                                      uint64_t n, int32_t numFaces, cudaStream_t stream);
