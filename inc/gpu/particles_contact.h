// Contact of the discrete particles with the contact polygons of the
// structure, on the particle GPU. The particle module owns it and hands its
// device arrays over per search; the polygon arrays belong to the polygon
// module on the same GPU. One search hashes each polygon group into a grid,
// lists the polygons near every particle, reflects gas particles off the
// polygon they crossed and pushes soil and SPH particles out with a
// penalty spring, gathers the particle forces per face and adds the node
// reactions into the double nodal force array.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cub_storage.h"
#include "gpu/gpu_api.h"
#include "gpu/kernel_particles_contact.h"
#include "gpu/module_params.h"
#include "gpu/timer.h"

class Poly;
struct ContactCollisionParam;

// One search's arrays (D device, H host; n particles, N nodes, F faces).
struct ParticlesPSCollisionParam {
  int32_t* active;         // handed to the polygon grouping
  int32_t* nodeFlags;      // handed to the polygon grouping
  float* unused;           // handed to the polygon grouping
  double* nodeCoord;       // handed to the polygon grouping
  double* hostNodeForce;   // H, 3N
  double* hostNodeMass;    // H, N
  float* hostRadius;       // H, R penalty contact radii
  int32_t* candidates;     // D, n * W
  uint32_t* counts;        // D, 2n (n used)
  uint32_t* state;         // D, n
  uint32_t* reflected;     // D, n
  uint32_t* slotKey;       // D, 4n
  uint32_t* slotIndex;     // D, 4n
  float4* slotForce;       // D, 4n
  float4* force;           // D, n accumulated contact force
  float4* velocity;        // D, n (vx, vy, vz, mass)
  float4* position;        // D, n current
  float4* previous;        // D, n previous
  float* unread;           // D
  float* overlap;          // D, n
  float* timeStep;         // D, n
  float* radius;           // D, R
  uint32_t* facePosition;  // D, F
  float4* momentum[4];     // D, F each: air, HE, soil, SPH
  float* faceOverlap;      // D, F
  uint32_t* nodeStart;     // D, N
  uint32_t* nodeEnd;       // D, N
  uint32_t* slotMap;       // D, 16F
  float4* nodeSlotForce;   // D, 16F
  uint32_t* groupKey;      // handed to the polygon grouping
  uint32_t* groupIndex;    // handed to the polygon grouping
  double* nodeForce;       // D, 3N
  double* nodeMass;        // D, N
  double dt;
  double time;
  int32_t numRadii;  // R
  int32_t numParticles;  // n
};

// The polygon arrays one search reads: the polygon module's, or a test's.
struct ContactSurface {
  int32_t numPolygons = 0, numFaces = 0, numNodes = 0;
  const int4* polygons = nullptr;
  const float4* normalArea = nullptr;
  const float2* curvature = nullptr;
  const float4* spheres = nullptr;  // by global polygon index
  const float4* coord = nullptr;
  const float4* previousCoord = nullptr;
  const int32_t* faceNodes = nullptr;
  const int32_t* polygonNodeStart = nullptr;
  const int32_t* polygonFace = nullptr;
  const int32_t* polygonFaceType = nullptr;
  const float2* parloc = nullptr;
  const int32_t* faceType = nullptr;       // per face, code - 1
  const int32_t* faceNodeStart = nullptr;  // per face
  uint32_t* hashKey = nullptr;             // per polygon
  uint32_t* hashIndex = nullptr;
  uint32_t* cellStart = nullptr;           // cell limit + 2 entries
  uint32_t* cellEnd = nullptr;
};

class ParticlesContact {
 public:
  static constexpr int kStreams = 6;
  static constexpr int kEvents = 6;
  static constexpr int kTimers = 5;

  // box: minimum x, y, z, maximum x, y, z of the particle domain; counts:
  // air, HE, soil, SPH.
  ParticlesContact(const ParticlesInitParam& param, const float box[6], const uint64_t counts[4],
                   int debugFlags, int beta, const std::string& gpuInfoPath);
  ~ParticlesContact();
  ParticlesContact(const ParticlesContact&) = delete;
  ParticlesContact& operator=(const ParticlesContact&) = delete;

  int allocateMemory();
  int setDeviceMemoryInit(Poly* polygons);
  // One search through the polygon module's groups; the largest candidate
  // count of any particle (0: nothing after the broad phase ran).
  int calculateSearch(ParticlesPSCollisionParam param, ParticlesStartIndex start, int cycle,
                      Timer* unused);
  // The same over given groups and polygon arrays.
  int searchGroups(const std::vector<ContactCollisionParam>& groups, const ContactSurface& surface,
                   const ParticlesPSCollisionParam& param, ParticlesStartIndex start);
  // The face-node slots of every face sorted by node: each node's run in
  // nodeStart / nodeEnd (N + 1 entries) and the slot map (16F); keys and
  // values are two double buffers of 16F words each.
  void buildNodeSlots(const ContactSurface& surface, uint32_t* keys[2], uint32_t* values[2],
                      uint32_t* nodeStart, uint32_t* nodeEnd, uint32_t* slotMap);
  // The smallest of n per-particle time-step estimates.
  float smallestTimeStep(const float* timeStep, uint64_t n);
  void printTimerResult();
  int releaseMemory();

  // The grid of a polygon group over the particle-domain box.
  ParticleContactParams constructParams(float margin, float cellSize, float dt, float time,
                                        ParticlesStartIndex start) const;
  static ParticleContactParams gridOf(const float box[6], float margin, float cellSize,
                                      uint64_t limit);

  static ContactSurface surfaceOf(Poly& polygons);

  uint64_t cellLimit() const { return cellLimit_; }
  int32_t listWidth() const { return width_; }
  float penaltyModulus() const { return modulus_; }
  uint64_t impulseCount() const { return counts_[0] + counts_[1]; }
  size_t pendingCopies() const { return pending_.size(); }
  const ParticleContactParams& lastParams() const { return params_; }

 private:
  struct MemTransfer {
    uint64_t count;
    int32_t size;
    const void* source;
    void* destination;
  };
  void startNewestCopy(cudaStream_t stream);
  void allocateHostMemory();

  float box_[6] = {};
  uint64_t counts_[4] = {};
  int32_t width_ = 0;
  uint64_t cellLimit_ = 0;
  int32_t numNodes_ = 0;
  float modulus_ = 0.0f;
  int debugFlags_ = 0;
  int beta_ = 0;
  std::vector<std::unique_ptr<Timer>> timers_;
  cudaStream_t* streams_ = nullptr;
  cudaEvent_t* events_ = nullptr;
  ParticleContactParams* pinned_ = nullptr;
  ParticleContactParams params_{};
  std::vector<MemTransfer> pending_;
  CubStorage cub_;
  CachedAllocator allocator_;
  Poly* poly_ = nullptr;
  uint64_t numFaces_ = 0;
  uint32_t* faceRuns_ = nullptr;  // 2F: each face's run in the sorted slot keys
  bool allocated_ = false;
};
