// Particle-to-surface contact kernels with their launchers: polygon hashing,
// broad phase, impulse and penalty fine searches, face force, node sum and
// the face-node key set-up. The per-thread work is in
// inc/gpu/particle_contact_bodies.h; the wrappers pass the constant block in.
#include "device/device.h"
#include "gpu/gpu_api.h"
#include "gpu/kernel_particles_contact.h"
#include "gpu/launcher.h"
#include "gpu/particle_contact_bodies.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_particles_contact";
}

namespace particles_contact {

// The grid of the last group and the step values of the search.
__constant__ ParticleContactParams cparams;

__global__ void kernel_calculate_hash(uint32_t* keys, uint32_t* indices, const float4* spheres,
                                      const int32_t* flags, int32_t count) {
  KESTROM_THREAD_INDEX(t, count) hash_body(cparams, t, keys, indices, spheres, flags);
}

__global__ void kernel_collision(BroadPhaseParticles particles, BroadPhaseArrays polygons,
                                 float margin, int32_t width, uint64_t n) {
  KESTROM_THREAD_INDEX(i, n) collision_body(cparams, i, particles, polygons, margin, width, n);
}

__global__ void kernel_impulse_fine_search(FineSearchParticlesArrays particles,
                                           FineSearchPolygonsArrays polygons, uint64_t impulse,
                                           uint64_t n) {
  KESTROM_THREAD_INDEX(i, impulse) impulse_body(cparams, i, particles, polygons, n);
}

__global__ void kernel_penalty_fine_search(FineSearchParticlesArrays particles,
                                           FineSearchPolygonsArrays polygons, float modulus,
                                           uint64_t impulse, uint64_t n) {
  KESTROM_THREAD_INDEX(t, n - impulse)
  penalty_body(cparams, static_cast<int64_t>(impulse) + t, impulse, particles, polygons, modulus,
               n);
}

__global__ void kernel_face_force(FaceForceArrays arrays, int32_t numFaces, uint64_t n) {
  KESTROM_THREAD_INDEX(f, numFaces) face_force_body(cparams, f, arrays, numFaces, n);
}

__global__ void kernel_sum_force(double* force, const uint32_t* start, const uint32_t* end,
                                 const float4* slots, int32_t numNodes) {
  KESTROM_THREAD_INDEX(k, numNodes) sum_force_body(k, force, start, end, slots);
}

__global__ void kernel_forces_key_index(const int32_t* faceNodes, const int32_t* faceNodeStart,
                                        const int32_t* faceType, uint32_t* keys,
                                        uint32_t* indices, int32_t numFaces, int32_t numNodes) {
  KESTROM_THREAD_INDEX(f, numFaces)
  key_index_body(f, faceNodes, faceNodeStart, faceType, keys, indices, numFaces, numNodes);
}

__global__ void kernel_face_ranges(uint32_t* start, uint32_t* end, const uint32_t* keys,
                                   uint64_t n, int32_t numFaces) {
  KESTROM_THREAD_INDEX(s, n) face_range_body(s, n, keys, numFaces, start, end);
}

}  // namespace particles_contact

using namespace particles_contact;

void copyConstParams(const ParticleContactParams& params, cudaStream_t stream) {
  __gpuErrorCheck(launch::copy_record(cparams, params, stream), kTag, __LINE__);
}

void kernelParticlesContactCalculateHash(uint32_t* keys, uint32_t* indices, const float4* spheres,
                                         const int32_t* flags, int32_t count,
                                         const ParticleContactParams& params,
                                         cudaStream_t stream) {
  copyConstParams(params, stream);
  launch::run<kernel_calculate_hash>({"kernel_calculate_hash", kTag, __LINE__},
                                     static_cast<uint64_t>(count > 0 ? count : 0), kHashBlock,
                                     stream, keys, indices, spheres, flags, count);
}

void kernelParticlesContactCollision(const BroadPhaseParticles& particles,
                                     const BroadPhaseArrays& polygons, float margin, int32_t width,
                                     uint64_t n, cudaStream_t stream) {
  launch::run<kernel_collision>({"kernel_collision", kTag, __LINE__}, n, kCollisionBlock, stream,
                                particles, polygons, margin, width, n);
}

void kernelParticlesContactFineSearch(const FineSearchParticlesArrays& particles,
                                      const FineSearchPolygonsArrays& polygons, float modulus,
                                      uint64_t impulse, uint64_t n, cudaStream_t stream) {
  const uint64_t a = impulse < n ? impulse : n;
  if (a > 0)
    launch::run<kernel_impulse_fine_search>({"kernel_impulse_fine_search", kTag, __LINE__}, a,
                                            kBlock, stream, particles, polygons, a, n);
  if (a < n)
    launch::run<kernel_penalty_fine_search>({"kernel_penalty_fine_search", kTag, __LINE__}, n - a,
                                            kBlock, stream, particles, polygons, modulus, a, n);
  __checkMsg("kernel_fine_search", kTag, __LINE__);
}

void kernelParticlesContactFaceForce(const FaceForceArrays& arrays, int32_t numFaces, uint64_t n,
                                     cudaStream_t stream) {
  launch::run<kernel_face_force>({"kernel_face_force", kTag, __LINE__},
                                 static_cast<uint64_t>(numFaces > 0 ? numFaces : 0), kBlock,
                                 stream, arrays, numFaces, n);
}

void kernelParticlesContactSumForces(double* nodeForce, const uint32_t* nodeStart,
                                     const uint32_t* nodeEnd, const float4* nodeSlotForce,
                                     int32_t numNodes, cudaStream_t stream) {
  launch::run<kernel_sum_force>({"kernel_sum_force", kTag, __LINE__},
                                static_cast<uint64_t>(numNodes > 0 ? numNodes : 0), kBlock, stream,
                                nodeForce, nodeStart, nodeEnd, nodeSlotForce, numNodes);
}

void kernelParticlesContactNodeForcesKeyIndex(const int32_t* faceNodes,
                                              const int32_t* faceNodeStart,
                                              const int32_t* faceType, uint32_t* keys,
                                              uint32_t* indices, int32_t numFaces,
                                              int32_t numNodes) {
  launch::run<kernel_forces_key_index>({"kernel_forces_key_index", kTag, __LINE__},
                                       static_cast<uint64_t>(numFaces > 0 ? numFaces : 0), kBlock,
                                       nullptr, faceNodes, faceNodeStart, faceType, keys, indices,
                                       numFaces, numNodes);
}

void kernelParticlesContactFaceRanges(uint32_t* start, uint32_t* end, const uint32_t* keys,
                                      uint64_t n, int32_t numFaces, cudaStream_t stream) {
  if (numFaces > 0) {
    __setArrayValueAsync(0, static_cast<uint64_t>(numFaces), sizeof(uint32_t), start, stream, kTag,
                         __LINE__);
    __setArrayValueAsync(0, static_cast<uint64_t>(numFaces), sizeof(uint32_t), end, stream, kTag,
                         __LINE__);
  }
  launch::run<kernel_face_ranges>({"kernel_face_ranges", kTag, __LINE__}, n, kBlock, stream, start,
                                  end, keys, n, numFaces);
}
