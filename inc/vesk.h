// The SPH device library libvesk: the kernel parameter block that the SPH
// solver builds every step, and every launcher the library exports.
//
// A launcher takes device arrays that the caller owns and, as its last
// arguments, a pointer to the caller's stream array (the first stream is
// used) or null for a synchronous launch. It checks for a pending device
// error under its kernel's name before anything else; with a null stream it
// then waits for all earlier device work. Errors go through __checkMsg and
// __gpuErrorCheck, which the executable exports; no launcher reports to its
// caller. A launch over no particles starts nothing.
//
// Every launcher has C linkage and its plain name; the `_d` twin takes the
// same arguments in double precision and reads the double parameter block.
#pragma once

#include <cstdint>

#include "device/runtime.h"

// Kernel parameter block of the 3-D SPH kernels; `Real` is float for
// SPHParams and double for SPHParams_d. Every field is aligned to its own
// size, so both blocks have the layout of a plain structure of these fields.
template <class Real>
struct SPHParamsBlock {
  uint32_t cell_count_x;  // grid cells per axis, at least 1 each
  uint32_t cell_count_y;
  uint32_t cell_count_z;
  Real grid_origin_x;  // lower corner of the grid
  Real grid_origin_y;
  Real grid_origin_z;
  Real cell_size_x;  // cell edge: grid length / cell count
  Real cell_size_y;
  Real cell_size_z;
  Real grid_length_x;
  Real grid_length_y;
  Real grid_length_z;
  // Capacity of the cell tables (which hold max_cells + 1 entries), and the
  // sort key of every particle that takes no part in the step.
  uint32_t max_cells;
  Real sound_speed;  // sqrt(property 1 / property 0) of part 1
  Real reference_density;
  Real reserved_zero;
  Real viscosity;  // property 2 of part 1
  Real min_pressure;
  Real property_5;
  Real property_6;
  Real boundary_min_x;  // the six planes of the domain box
  Real boundary_min_y;
  Real boundary_min_z;
  Real boundary_max_x;
  Real boundary_max_y;
  Real boundary_max_z;
  Real boundary_offset_factor;
  // Condition of each plane: 0 none, 1 mirror, 2 outflow (erodes what
  // passes it), 3 closed.
  int32_t boundary_type_min_x;
  int32_t boundary_type_min_y;
  int32_t boundary_type_min_z;
  int32_t boundary_type_max_x;
  int32_t boundary_type_max_y;
  int32_t boundary_type_max_z;
  Real smoothing_ratio;  // smoothing length over initial spacing
  Real sdf_cell_size_x;  // signed-distance grid: node spacing, nodes, first node
  Real sdf_cell_size_y;
  Real sdf_cell_size_z;
  uint32_t sdf_cell_count_x;
  uint32_t sdf_cell_count_y;
  uint32_t sdf_cell_count_z;
  Real sdf_origin_x;
  Real sdf_origin_y;
  Real sdf_origin_z;
  Real density_ratio_max;
  Real density_ratio_min;
  Real reserved_a;
  Real reserved_b;
  Real property_57;
  Real gravity_x;
  Real gravity_y;
  Real gravity_z;
  uint32_t history_count;    // history values per particle
  uint32_t state_slot;       // 1-based history slot of "State"; 0 none
  uint32_t constraint_slot;  // 1-based history slot of the motion constraint; 0 none
};

using SPHParams = SPHParamsBlock<float>;
using SPHParams_d = SPHParamsBlock<double>;

static_assert(sizeof(SPHParams) == 54 * 4, "SPHParams is 54 packed 4-byte fields");

extern "C" {

// Neighbour grid ------------------------------------------------------------

// x, y, z of each active particle into the three arrays; (cx, cy, cz) for
// every other particle.
void kernelSPHSplitPos(const uint32_t* status, const float4* positions, float* x, float* y,
                       float* z, int n, float cx, float cy, float cz, cudaStream_t* streams);
void kernelSPHSplitPos_d(const uint32_t* status, const double4* positions, double* x, double* y,
                         double* z, int n, double cx, double cy, double cz, cudaStream_t* streams);

// Copies the block into the module. Cell key of each particle at i + offset
// (max_cells unless active) with index i + offset; with boundaryMode set also
// the boundary list at i: the key for a particle of the outer cell layer,
// max_cells for the others (z not tested in dimension 2).
void kernelSPHCalculateHash(const uint32_t* status, uint32_t* keys, uint32_t* index,
                            uint32_t* boundaryKeys, uint32_t* boundaryIndex,
                            const float4* positions, SPHParams params, int n, int boundaryMode,
                            int dimension, uint32_t offset, cudaStream_t* streams);
void kernelSPHCalculateHash_d(const uint32_t* status, uint32_t* keys, uint32_t* index,
                              uint32_t* boundaryKeys, uint32_t* boundaryIndex,
                              const double4* positions, SPHParams_d params, int n, int boundaryMode,
                              int dimension, uint32_t offset, cudaStream_t* streams);

// Copies the block into the module. Cell key of every particle at i, and with
// nearWall set a second list: the key where the signed distance interpolated
// from `distances` is at most the particle's h, max_cells elsewhere.
void kernelSPHCalculateHashSignedDistance(uint32_t* keys, uint32_t* index, uint32_t* nearKeys,
                                          uint32_t* nearIndex, const float4* positions, int n,
                                          SPHParams params, int nearWall, uint32_t unused,
                                          const float* distances, cudaStream_t* streams);
void kernelSPHCalculateHashSignedDistance_d(uint32_t* keys, uint32_t* index, uint32_t* nearKeys,
                                            uint32_t* nearIndex, const double4* positions, int n,
                                            SPHParams_d params, int nearWall, uint32_t unused,
                                            const double* distances, cudaStream_t* streams);

// The reorder family: clears both cell tables over cellCount + 1 entries,
// records each cell's first and one-past-last sorted position, and gathers
// every array at index[i] into sorted place i for i <= last.
void kernelSPHReorderDataAndFindCellStart(
    uint32_t* cellStart, uint32_t* cellEnd, float4* sortedPositions, float4* sortedVelocities,
    float* sortedDensities, float* sortedPressures, float* sortedEnergies, float* sortedSoundSpeeds,
    uint32_t* sortedParts, uint32_t* sortedStatus, const uint32_t* keys, const uint32_t* index,
    const float4* positions, const float4* velocities, const float* densities,
    const float* pressures, const float* energies, const float* soundSpeeds, const uint32_t* parts,
    const uint32_t* status, uint32_t n, uint32_t cellCount, uint32_t last, cudaStream_t* streams);
void kernelSPHReorderDataAndFindCellStart_d(
    uint32_t* cellStart, uint32_t* cellEnd, double4* sortedPositions, double4* sortedVelocities,
    double* sortedDensities, double* sortedPressures, double* sortedEnergies,
    double* sortedSoundSpeeds, uint32_t* sortedParts, uint32_t* sortedStatus, const uint32_t* keys,
    const uint32_t* index, const double4* positions, const double4* velocities,
    const double* densities, const double* pressures, const double* energies,
    const double* soundSpeeds, const uint32_t* parts, const uint32_t* status, uint32_t n,
    uint32_t cellCount, uint32_t last, cudaStream_t* streams);

// As above with the volume as a fifth real array.
void kernelSPHReorderDataAndFindCellStartAle(
    uint32_t* cellStart, uint32_t* cellEnd, float4* sortedPositions, float4* sortedVelocities,
    float* sortedDensities, float* sortedPressures, float* sortedEnergies, float* sortedSoundSpeeds,
    float* sortedVolumes, uint32_t* sortedParts, uint32_t* sortedStatus, const uint32_t* keys,
    const uint32_t* index, const float4* positions, const float4* velocities,
    const float* densities, const float* pressures, const float* energies, const float* soundSpeeds,
    const float* volumes, const uint32_t* parts, const uint32_t* status, uint32_t n,
    uint32_t cellCount, uint32_t last, cudaStream_t* streams);
void kernelSPHReorderDataAndFindCellStartAle_d(
    uint32_t* cellStart, uint32_t* cellEnd, double4* sortedPositions, double4* sortedVelocities,
    double* sortedDensities, double* sortedPressures, double* sortedEnergies,
    double* sortedSoundSpeeds, double* sortedVolumes, uint32_t* sortedParts, uint32_t* sortedStatus,
    const uint32_t* keys, const uint32_t* index, const double4* positions,
    const double4* velocities, const double* densities, const double* pressures,
    const double* energies, const double* soundSpeeds, const double* volumes, const uint32_t* parts,
    const uint32_t* status, uint32_t n, uint32_t cellCount, uint32_t last, cudaStream_t* streams);

// Solid ALE set: also the two stress four-vectors, the volume and the history
// table, which goes from slot-major over `historyParticles` particles
// (value k of particle j at k * historyParticles + j) to particle-major
// (history_count values per sorted particle).
void kernelSPHReorderDataAndFindCellStartSolidAle(
    uint32_t* cellStart, uint32_t* cellEnd, float4* sortedPositions, float4* sortedVelocities,
    float* sortedDensities, float* sortedPressures, float* sortedEnergies, float* sortedSoundSpeeds,
    float4* sortedStressA, float4* sortedStressB, float* sortedHistory, float* sortedVolumes,
    uint32_t* sortedParts, uint32_t* sortedStatus, const uint32_t* keys, const uint32_t* index,
    const float4* positions, const float4* velocities, const float* densities,
    const float* pressures, const float* energies, const float* soundSpeeds, const float4* stressA,
    const float4* stressB, const float* history, const float* volumes, const uint32_t* parts,
    const uint32_t* status, uint32_t n, uint32_t cellCount, uint32_t last,
    uint32_t historyParticles, cudaStream_t* streams);
void kernelSPHReorderDataAndFindCellStartSolidAle_d(
    uint32_t* cellStart, uint32_t* cellEnd, double4* sortedPositions, double4* sortedVelocities,
    double* sortedDensities, double* sortedPressures, double* sortedEnergies,
    double* sortedSoundSpeeds, double4* sortedStressA, double4* sortedStressB,
    double* sortedHistory, double* sortedVolumes, uint32_t* sortedParts, uint32_t* sortedStatus,
    const uint32_t* keys, const uint32_t* index, const double4* positions,
    const double4* velocities, const double* densities, const double* pressures,
    const double* energies, const double* soundSpeeds, const double4* stressA,
    const double4* stressB, const double* history, const double* volumes, const uint32_t* parts,
    const uint32_t* status, uint32_t n, uint32_t cellCount, uint32_t last,
    uint32_t historyParticles, cudaStream_t* streams);

// Solid set: positions, velocities, density, two stress four-vectors,
// pressure, energy, sound speed, two artificial-stress four-vectors, part
// and status.
void kernelSPHReorder(uint32_t* cellStart, uint32_t* cellEnd, float4* sortedPositions,
                      float4* sortedVelocities, float* sortedDensities, float4* sortedStressA,
                      float4* sortedStressB, float* sortedPressures, float* sortedEnergies,
                      float* sortedSoundSpeeds, float4* sortedArtificialA,
                      float4* sortedArtificialB, uint32_t* sortedParts, uint32_t* sortedStatus,
                      const uint32_t* keys, const uint32_t* index, const float4* positions,
                      const float4* velocities, const float* densities, const float4* stressA,
                      const float4* stressB, const float* pressures, const float* energies,
                      const float* soundSpeeds, const float4* artificialA,
                      const float4* artificialB, const uint32_t* parts, const uint32_t* status,
                      uint32_t n, uint32_t cellCount, uint32_t last, cudaStream_t* streams);
void kernelSPHReorder_d(uint32_t* cellStart, uint32_t* cellEnd, double4* sortedPositions,
                        double4* sortedVelocities, double* sortedDensities, double4* sortedStressA,
                        double4* sortedStressB, double* sortedPressures, double* sortedEnergies,
                        double* sortedSoundSpeeds, double4* sortedArtificialA,
                        double4* sortedArtificialB, uint32_t* sortedParts, uint32_t* sortedStatus,
                        const uint32_t* keys, const uint32_t* index, const double4* positions,
                        const double4* velocities, const double* densities, const double4* stressA,
                        const double4* stressB, const double* pressures, const double* energies,
                        const double* soundSpeeds, const double4* artificialA,
                        const double4* artificialB, const uint32_t* parts, const uint32_t* status,
                        uint32_t n, uint32_t cellCount, uint32_t last, cudaStream_t* streams);

// Positions and velocities as four reals per particle, and one signed array;
// every sorted place is gathered.
void kernelSPHReorderDataAndFindCellStartPosVel(uint32_t* cellStart, uint32_t* cellEnd,
                                                float* sortedPositions, float* sortedVelocities,
                                                int32_t* sortedValues, const uint32_t* keys,
                                                const uint32_t* index, const float* positions,
                                                const float* velocities, const int32_t* values,
                                                uint32_t n, uint32_t cellCount,
                                                cudaStream_t* streams);
void kernelSPHReorderDataAndFindCellStartPosVel_d(uint32_t* cellStart, uint32_t* cellEnd,
                                                  double* sortedPositions, double* sortedVelocities,
                                                  int32_t* sortedValues, const uint32_t* keys,
                                                  const uint32_t* index, const double* positions,
                                                  const double* velocities, const int32_t* values,
                                                  uint32_t n, uint32_t cellCount,
                                                  cudaStream_t* streams);

// Cell bounds only.
void kernelSPHFindCellStart(uint32_t* cellStart, uint32_t* cellEnd, const uint32_t* keys,
                            uint32_t n, uint32_t cellCount, cudaStream_t* streams);

// Gathers only: three real arrays, or one unsigned array.
void kernelSPHSortDensity(float* sortedDensities, float* sortedPressures, float* sortedSoundSpeeds,
                          const uint32_t* index, const float* densities, const float* pressures,
                          const float* soundSpeeds, uint32_t n, uint32_t last,
                          cudaStream_t* streams);
void kernelSPHSortDensity_d(double* sortedDensities, double* sortedPressures,
                            double* sortedSoundSpeeds, const uint32_t* index,
                            const double* densities, const double* pressures,
                            const double* soundSpeeds, uint32_t n, uint32_t last,
                            cudaStream_t* streams);
void kernelSPHReorderFragments(uint32_t* sortedValues, const uint32_t* index,
                               const uint32_t* values, uint32_t n, uint32_t last,
                               cudaStream_t* streams);

// Double results rounded to float; unchecked, on `stream` as given.
void kernelextractdoubletofloat(const double* source, float* destination, uint32_t n,
                                cudaStream_t stream);

// Particle life cycle ---------------------------------------------------------

// Waiting particles (status 2) of emitter parts move along the emitter axis
// (part entry 27) at its speed (entry 28) and become active once past the
// emitter plane (entry 29).
void kernelEmitter(float4* positions, float4* velocities, uint32_t* status, const uint32_t* parts,
                   const float* partProperties, int n, float dt, float unused,
                   cudaStream_t* streams);
void kernelEmitter_d(double4* positions, double4* velocities, uint32_t* status,
                     const uint32_t* parts, const double* partProperties, int n, double dt,
                     double unused, cudaStream_t* streams);

// Status 1 for every particle beyond an outflow plane (type 2).
void kernelSPHErosion(uint32_t* status, const float4* positions, uint32_t n, cudaStream_t* streams);
void kernelSPHErosion_d(uint32_t* status, const double4* positions, uint32_t n,
                        cudaStream_t* streams);

// Status 3 (deactivate) or 0 (activate) for the particles of part `part`;
// eroded particles (status 1) stay eroded.
void kernelSPHDeactivateGeomid(uint32_t* status, const uint32_t* parts, uint32_t part, int n,
                               cudaStream_t* streams);
void kernelSPHActivateGeomid(uint32_t* status, const uint32_t* parts, uint32_t part, int n,
                             cudaStream_t* streams);

// work[i] = -dt * m_i * (g . v_i) for active particles, 0 for the others.
void kernelSPHGravityWork(const uint32_t* status, const float4* velocities, float* work, uint32_t n,
                          cudaStream_t* streams, double dt);
void kernelSPHGravityWork_d(const uint32_t* status, const double4* velocities, double* work,
                            uint32_t n, cudaStream_t* streams, double dt);
// work[i] = -span * m_i * g . (start_i + v_i) / 2 for active particles, 0 for
// the others: the work of gravity over a leapfrog kick of `span` from start.
void kernelSPHGravityKickWork(const uint32_t* status, const float4* start,
                              const float4* velocities, float* work, uint32_t n,
                              cudaStream_t* streams, double span);
void kernelSPHGravityKickWork_d(const uint32_t* status, const double4* start,
                                const double4* velocities, double* work, uint32_t n,
                                cudaStream_t* streams, double span);

// Lighting times of part `part` from a detonation point: the earlier of the
// current time and time + d / velocity where d < radius.
void kernelSPHDetonateHE(const float4* positions, const uint32_t* parts, float* lightingTimes,
                         uint32_t part, uint32_t n, cudaStream_t* streams, float x, float y,
                         float z, float radius, float velocity, double time);
void kernelSPHDetonateHE_d(const double4* positions, const uint32_t* parts, double* lightingTimes,
                           uint32_t part, uint32_t n, cudaStream_t* streams, float x, float y,
                           float z, float radius, float velocity, double time);

// Ignition ------------------------------------------------------------------------

// One relaxation sweep of the lighting times over the neighbour grid of the
// module's block (filled by the hash launcher of the step): for every sorted
// place i, done[index[i]] = 1; an explosive particle (part entry 9 is 4)
// takes the earliest arrival t_j + r / D from its explosive neighbours
// within 5 h_ij lit after `threshold` (D the mean of the pair's entries 16;
// an arrival before its time but not earlier than secondTimes - r / D keeps
// its time) and, when that lowers its time, done = 0. The dimension is not
// used (27 cells in every dimension). Checked, never waits; a null stream
// array launches on the default stream.
void kernelComputeIgnition(const float4* sortedPositions, float* lightingTimes,
                           const float* partProperties, const uint32_t* sortedParts,
                           const uint32_t* cellStart, const uint32_t* cellEnd,
                           const uint32_t* index, uint32_t* done, int dimension,
                           const float* secondTimes, float threshold, uint32_t n,
                           cudaStream_t* streams);
void kernelComputeIgnition_d(const double4* sortedPositions, double* lightingTimes,
                             const double* partProperties, const uint32_t* sortedParts,
                             const uint32_t* cellStart, const uint32_t* cellEnd,
                             const uint32_t* index, uint32_t* done, int dimension,
                             const double* secondTimes, double threshold, uint32_t n,
                             cudaStream_t* streams);

// smoothed[index[i]]: 0.95 t_i + 0.05 of the 1 / r^2 weighted mean of the
// lit (t > 0) explosive neighbours within 2 h_ij, t_i without any; 0 for a
// particle that is not explosive.
void kernelSmoothIgnition(const float4* sortedPositions, const float* lightingTimes,
                          const float* partProperties, const uint32_t* sortedParts,
                          const uint32_t* cellStart, const uint32_t* cellEnd, const uint32_t* index,
                          float* smoothed, int dimension, uint32_t n, cudaStream_t* streams);
void kernelSmoothIgnition_d(const double4* sortedPositions, const double* lightingTimes,
                            const double* partProperties, const uint32_t* sortedParts,
                            const uint32_t* cellStart, const uint32_t* cellEnd,
                            const uint32_t* index, double* smoothed, int dimension, uint32_t n,
                            cudaStream_t* streams);

// The sweep with the neighbours' positions, lighting times and parts read
// at their sorted place from the GPU's copies (which hold the particles
// received from other GPUs); the particle's own time, second time and flag
// through the sort index. Needs a stream array (none: nothing is launched).
void kernelComputeIgnitionMGPU(const float4* sortedPositions, float* lightingTimes,
                               const float* partProperties, const uint32_t* sortedParts,
                               const uint32_t* cellStart, const uint32_t* cellEnd,
                               const uint32_t* index, const float4* neighbourPositions,
                               const float* neighbourTimes, const uint32_t* neighbourParts,
                               uint32_t* done, int dimension, const float* secondTimes,
                               float threshold, uint32_t n, cudaStream_t* streams);
void kernelComputeIgnitionMGPU_d(const double4* sortedPositions, double* lightingTimes,
                                 const double* partProperties, const uint32_t* sortedParts,
                                 const uint32_t* cellStart, const uint32_t* cellEnd,
                                 const uint32_t* index, const double4* neighbourPositions,
                                 const double* neighbourTimes, const uint32_t* neighbourParts,
                                 uint32_t* done, int dimension, const double* secondTimes,
                                 double threshold, uint32_t n, cudaStream_t* streams);

// done[map[i]] = min(done[map[i]], received[i]): done only when done on every
// GPU. Needs a stream array.
void kernelIgnitionOtherGpuReady(const uint32_t* received, const uint32_t* map, uint32_t* done,
                                 uint32_t n, cudaStream_t* streams);

// Field derivatives over the sorted arrays (single precision, default
// stream, return with the kernel finished; cell coordinates reduced modulo
// the counts, neighbours of state other than 1). The Balsara switch
// |div v| / (|div v| + |curl v| + 0.0001 c / h) with the cubic B-spline;
// the gradients of vx, vy, vz and rho with the Wendland C2 kernel. Inactive
// particles are not written; the unnamed arguments are not read.
void kernelSPHBalsara(const uint32_t* state, const float4* positions, const float4* velocities,
                      const float* densities, const float* soundSpeeds, float* switches,
                      const int32_t* unused, const uint32_t* unusedIndex,
                      const uint32_t* cellStart, const uint32_t* cellEnd,
                      const float* unusedReals, float unusedReal, int dimension, uint32_t n,
                      uint32_t unusedCount);
void kernelSPHGradient(const uint32_t* state, const float4* positions, const float4* velocities,
                       const float* densities, float3* velocityXGradients,
                       float3* velocityYGradients, float3* velocityZGradients,
                       float3* densityGradients, const uint32_t* cellStart,
                       const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t unusedCount);

// Finite-element faces in the neighbour grid (single precision; face rows of
// 6 integers: four 1-based corner node numbers, a fourth of 0 for a
// triangle, the type code and one value not read; 3 reals per node).
// Signed distance at every node of the neighbour grid (i fastest): the
// nearest box wall or the fixed obstacle (a sphere of radius 0.3 about
// (1.8, 0.5, 0.27) in 3-D, a circle of radius 0.1 about (1.8, 0.09)
// otherwise); copies the block first and always waits.
void kernelComputeSignedDistance(float* distances, int dimension, SPHParams params);
// Copies the block. Per face its centre's cell key (max_cells outside the
// closed grid box), its number and its radius, on the default stream after
// a wait.
void kernelSPHCalculateFEHash(const int32_t* faces, const float* nodes, int faceCount,
                              uint32_t* faceKeys, uint32_t* faceIndex, float* faceRadii,
                              float unused, SPHParams params, cudaStream_t* streams);
// The cell bounds of the sorted face keys over cellCount + 1 entries, on
// the default stream only: given a stream array it reports a failing
// result and does nothing.
void kernelSPHReorderDataAndFindCellStartFE(uint32_t* cellStart, uint32_t* cellEnd,
                                            const uint32_t* sortedFaceKeys, const uint32_t* unused,
                                            uint32_t cellCount, uint32_t faceCount,
                                            cudaStream_t* streams);
// Cell key and index of every particle; with nearFace set also the near-face
// list: the key for a particle in the outer cell layer (z untested in 2-D)
// or at most 2 h in front of (or anywhere behind) the plane of a face listed
// within `range` cells on every axis, max_cells otherwise.
void kernelSPHCalculateSPHwithFEHash(uint32_t* keys, uint32_t* index, uint32_t* nearKeys,
                                     uint32_t* nearIndex, const float4* positions, int n,
                                     int nearFace, int dimension, const uint32_t* faceCellStart,
                                     const uint32_t* faceCellEnd, const uint32_t* sortedFaceIndex,
                                     const int32_t* faces, const float* nodes, int range,
                                     cudaStream_t* streams);
// Prints "index %i node coord %e %e %e" for every node, in node order.
void kernelSPHFiniteElementBuckets(const double* nodes, int nodeCount, cudaStream_t* streams);
// A node's coordinates when the flag of its part (from 1) is not 1 and its
// code is 1 or -10; the fallback in all three outputs otherwise.
void kernelSPHSplitPosFE(const int32_t* nodeParts, const int32_t* partFlags,
                         const int32_t* nodeCodes, const double* nodes, double* x, double* y,
                         double fallback, double* z, int nodeCount, cudaStream_t* streams);
// |v|^2 of every active particle, 0 for the others.
void kernelSPHVelocitySquareNorm(const uint32_t* state, const float4* velocities, float* out,
                                 int n, cudaStream_t* streams);
// |v|^2 of every node whose part has flag B 1 and flag A other than 1, else 0.
void kernelSPHFEVelocitySquareNorm(const int32_t* nodeParts, const int32_t* partFlagsA,
                                   const int32_t* partFlagsB, const double* nodeVelocities,
                                   double* out, int nodeCount, cudaStream_t* streams);

// Particle contact with finite-element faces (double precision; particle
// records single). Contact faces are numbered from 1: the contact face list
// maps a contact-face index k to its number f, whose face row (types 1 and
// 2 in the projection; a triangle, type 1, repeats its third corner),
// active flag, unit normal, speed and length are those at f - 1. Faces the
// kernels cannot take (more than 80 buckets, another face type) and a
// penalty constant other than 0 are reported as a failing result.
// Clears the bucket counters, stores each face's swept-box bucket range at
// 6 k (low x y z, high x y z) and counts it in every bucket of the range.
void kernelSPHFEContPtrBuk(uint32_t* bucketCounters, uint32_t* faceBucketRanges,
                           const uint32_t* contactFaceList, const int32_t* activeFlags,
                           const int32_t* faces, const int32_t* extraStart,
                           const int32_t* extraList, const double* nodes, const double* vectors,
                           double dt, double originX, double originY, double originZ,
                           double edgeX, double edgeY, double edgeZ, uint32_t countX,
                           uint32_t countY, uint32_t countZ, uint32_t contactFaceCount,
                           cudaStream_t* streams);
// The 80 slots of each contact-face index: the buckets of its range, x
// fastest, then the unused key countX * countY * countZ; entries 80 k + slot.
void kernelSPHFECalculateHash(const uint32_t* contactFaceList, const int32_t* activeFlags,
                              const int32_t* faces, const int32_t* extraStart,
                              const int32_t* extraList, const double* nodes,
                              const double* vectors, double dt, double originX, double originY,
                              double originZ, double edgeX, double edgeY, double edgeZ,
                              uint32_t countX, uint32_t countY, uint32_t countZ,
                              uint32_t* slotEntries, uint32_t* slotKeys, uint32_t contactFaceCount,
                              cudaStream_t* streams);
// Key 2 beyond a * b, else 1 with flag 0 and 0 otherwise; index i.
void kernelSPHCalculateContactSearchHash(const uint32_t* unused, uint32_t* keys, uint32_t* index,
                                         const float* distances, float a, float b,
                                         const int32_t* flags, uint32_t n, cudaStream_t* streams);
// The first face each candidate penetrates within the buckets near it:
// contact key 0 and the face, else 1 and the no-face value; the particle's
// contact face and penetration are renewed when a face is found.
void kernelSPHCalculateContactAndDistributionHash(
    const uint32_t* state, uint32_t* contactKeys, uint32_t* keyIndex, uint32_t* contactFacesOut,
    uint32_t* faceIndex, double originX, double originY, double originZ, double upperX,
    double upperY, double upperZ, double edgeX, double edgeY, double edgeZ, uint32_t countX,
    uint32_t countY, uint32_t countZ, const uint32_t* bucketStart, const uint32_t* bucketEnd,
    const uint32_t* sortedSlotEntries, const uint32_t* contactFaceList, const int32_t* owners,
    uint32_t* particleContactFaces, const int32_t* activeFlags, const double* faceNormals,
    const double* faceLengths, const double* faceSpeeds, const int32_t* faces,
    const int32_t* extraStart, const int32_t* extraList, double* penetrations,
    const double* nodes, const double* vectors, const float4* positions, const float4* velocities,
    double searchRadius, double dt, const uint32_t* candidates, uint32_t noFace,
    uint32_t candidateCount, cudaStream_t* streams);
// The penalty force of every contact entry still in contact with its face
// (thickness: the offset plus the stored penetration): the force gains
// K p n - C v_n n, K = min(0.1 m / L^2, 1e20), C = 0.1 m / L (L the second
// length when the switch is 0, else the first); the damping force C v_n n
// in component blocks of stride `stride`. An entry no longer in contact
// adds nothing and keeps its contact face and penetration.
void kernelSPHComputePenaltyForce(
    const float4* positions, const float4* velocities, const uint32_t* contactList,
    const uint32_t* particleContactFaces, const uint32_t* contactFaceToFace, const int32_t* faces,
    const int32_t* extraStart, const int32_t* extraList, uint32_t* contactFacesOut,
    double* penetrations, const double* nodes, const double* vectors, double contactOffset,
    double penaltyConstant, double firstLength, double secondLength, int lengthSwitch,
    double* dampingForces, uint32_t stride, float4* forces, double* cleared,
    uint32_t contactCount, cudaStream_t* streams);

// Symplectic SPH module (formulation 101) -------------------------------------

// Over the sorted places of the first n particles (status 0 only; eroded
// neighbours left out), outputs at the particle's own index. The density
// launcher copies the block into the module; the other three read that copy.
// On a stream the main-set launchers first clear their outputs over
// gpus * n; on the null stream the acceleration launcher clears only the
// dissipated energies over n. The boundary-condition twins run over the
// boundary set and add the sums over the mirror images of its particles
// (the particle's own image included). Unused arguments are unnamed.
void kernelSPHDensity(const uint32_t* status, const float4* sortedPositions,
                      const float4* sortedVelocities, const float* sortedDensities,
                      const float* unused, float* densityRates, float dt, const uint32_t* index,
                      const uint32_t* cellStart, const uint32_t* cellEnd,
                      const float* partProperties, int dimension, uint32_t n, uint32_t cellCount,
                      SPHParams params, cudaStream_t* streams, int gpu, int gpus);
void kernelSPHDensity_d(const uint32_t* status, const double4* sortedPositions,
                        const double4* sortedVelocities, const double* sortedDensities,
                        const double* unused, double* densityRates, double dt,
                        const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,
                        const double* partProperties, int dimension, uint32_t n,
                        uint32_t cellCount, SPHParams_d params, cudaStream_t* streams, int gpu,
                        int gpus);
void kernelSPHDensityBoundaryCondition(const uint32_t* status, const float4* sortedPositions,
                                       const float4* sortedVelocities,
                                       const float* sortedDensities, const float* unused,
                                       float* densityRates, float dt, const uint32_t* index,
                                       const uint32_t* cellStart, const uint32_t* cellEnd,
                                       const float* partProperties, int dimension, uint32_t n,
                                       uint32_t cellCount, cudaStream_t* streams, int gpu,
                                       int gpus, uint32_t extra);
void kernelSPHDensityBoundaryCondition_d(const uint32_t* status, const double4* sortedPositions,
                                         const double4* sortedVelocities,
                                         const double* sortedDensities, const double* unused,
                                         double* densityRates, double dt, const uint32_t* index,
                                         const uint32_t* cellStart, const uint32_t* cellEnd,
                                         const double* partProperties, int dimension, uint32_t n,
                                         uint32_t cellCount, cudaStream_t* streams, int gpu,
                                         int gpus, uint32_t extra);
// rates: (m a, 0); dissipated: m d dt of the artificial viscosity; xsph:
// (s, 0). Parts give alpha and beta (part entries 5 and 6).
void kernelSPHAcceleration(const uint32_t* status, const float4* sortedPositions,
                           const float4* sortedVelocities, const float* sortedDensities,
                           const float* sortedPressures, const float* sortedEnergies, float dt,
                           const float* sortedSoundSpeeds, const uint32_t* sortedParts,
                           float4* rates, float* energyRates, float* dissipated, float4* xsph,
                           const uint32_t* index, const uint32_t* cellStart,
                           const uint32_t* cellEnd, const float* partProperties, int dimension,
                           uint32_t n, uint32_t cellCount, cudaStream_t* streams, int gpu,
                           int gpus);
void kernelSPHAcceleration_d(const uint32_t* status, const double4* sortedPositions,
                             const double4* sortedVelocities, const double* sortedDensities,
                             const double* sortedPressures, const double* sortedEnergies,
                             double dt, const double* sortedSoundSpeeds,
                             const uint32_t* sortedParts, double4* rates, double* energyRates,
                             double* dissipated, double4* xsph, const uint32_t* index,
                             const uint32_t* cellStart, const uint32_t* cellEnd,
                             const double* partProperties, int dimension, uint32_t n,
                             uint32_t cellCount, cudaStream_t* streams, int gpu, int gpus);
void kernelSPHAccelerationBoundaryCondition(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float* sortedDensities, const float* sortedPressures, const float* sortedEnergies,
    float dt, const float* sortedSoundSpeeds, const uint32_t* sortedParts, float4* rates,
    float* energyRates, float* dissipated, float4* xsph, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, const float* partProperties,
    int dimension, uint32_t n, uint32_t cellCount, cudaStream_t* streams, int gpu, int gpus,
    uint32_t extra);
void kernelSPHAccelerationBoundaryCondition_d(
    const uint32_t* status, const double4* sortedPositions, const double4* sortedVelocities,
    const double* sortedDensities, const double* sortedPressures, const double* sortedEnergies,
    double dt, const double* sortedSoundSpeeds, const uint32_t* sortedParts, double4* rates,
    double* energyRates, double* dissipated, double4* xsph, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, const double* partProperties,
    int dimension, uint32_t n, uint32_t cellCount, cudaStream_t* streams, int gpu, int gpus,
    uint32_t extra);

// Integration module -------------------------------------------------------------

// Active particles (status 0) of the first n: rho += rate * dtPrevious, then
// pressure, sound speed and (unburnt charges) energy from the part's
// equation of state at dt + time, the burn width the particle's own h.
// Dimension 2 and 3 only.
void kernelIntegrationDensity(const float4* positions, float* densities, float* energies,
                              float* pressures, float* soundSpeeds, const float* densityRates,
                              const float* detonationTimes, float dt, float dtPrevious,
                              float time, const uint32_t* status, const uint32_t* parts,
                              const float* partProperties, int dimension, uint32_t n,
                              cudaStream_t* streams, int gpu);
void kernelIntegrationDensity_d(const double4* positions, double* densities, double* energies,
                                double* pressures, double* soundSpeeds,
                                const double* densityRates, const double* detonationTimes,
                                double dt, double dtPrevious, double time, const uint32_t* status,
                                const uint32_t* parts, const double* partProperties,
                                int dimension, uint32_t n, cudaStream_t* streams, int gpu);
// The step-time velocity of the sorted copies 0 .. n-1 (sorted[k] of
// particle index[k]): the half-step velocity kicked by half dtPrevious with
// the previous net force rates - m g; active particles only, their
// half-step velocities into `start` when not null.
void kernelSPHPredictVelocity(const uint32_t* index, const uint32_t* status,
                              const float4* velocities, const float4* rates, float4* sorted,
                              float4* start, float dtPrevious, int dimension, uint32_t n,
                              SPHParams params, cudaStream_t* streams);
void kernelSPHPredictVelocity_d(const uint32_t* index, const uint32_t* status,
                                const double4* velocities, const double4* rates, double4* sorted,
                                double4* start, double dtPrevious, int dimension, uint32_t n,
                                SPHParams_d params, cudaStream_t* streams);
// Copies the block into the module. Active particles: leapfrog velocity with
// (dt + dtPrevious) / 2 and F + external - m g, removal at the speed cap
// (entry 8 of part 1), position with 0.3 of the XSPH sum, reflection at the
// mirror planes h * boundary_offset_factor inside the box, energy, rate :=
// (F + external, w + external w), and 0.3 of the admissible step in
// timeSteps. Removed particles are cleared; waiting and deactivated ones
// hold still; neither limits the step (1e15). Pressures, detonation times
// and the time are not read.
void kernelIntegrationAcc(float4* positions, float4* velocities, float* densities,
                          float* energies, const float* pressures, const float4* xsph, float dt,
                          float dtPrevious, float time, float* soundSpeeds, float4* rates,
                          const float4* externalForces, const float* densityRates,
                          const float* energyRates, const float* detonationTimes,
                          uint32_t* status, const uint32_t* parts, const float* partProperties,
                          float* timeSteps, int dimension, uint32_t n, SPHParams params,
                          cudaStream_t* streams, int gpu);
void kernelIntegrationAcc_d(double4* positions, double4* velocities, double* densities,
                            double* energies, const double* pressures, const double4* xsph,
                            double dt, double dtPrevious, double time, double* soundSpeeds,
                            double4* rates, const double4* externalForces,
                            const double* densityRates, const double* energyRates,
                            const double* detonationTimes, uint32_t* status,
                            const uint32_t* parts, const double* partProperties,
                            double* timeSteps, int dimension, uint32_t n, SPHParams_d params,
                            cudaStream_t* streams, int gpu);

// Classic SPH predictor and corrector (formulations 1 and 4): rates at slot
// offset * n + i. Dimension 2 and 3 only.
// Step 1, active particles only: the step-start copies, half a step of
// velocity, density and energy with dtPrevious and the previous rates, then
// the equation of state at dt + time. Positions stay.
void kernelIntegrationStep1(float4* positions, float4* velocities, float4* velocitiesStart,
                            float* densities, float* densitiesStart, float* energies, float dt,
                            float dtPrevious, float time, float* energiesStart, float* pressures,
                            float* soundSpeeds, float4* rates, const float* densityRates,
                            const float* energyRates, const float* detonationTimes,
                            uint32_t* status, const uint32_t* parts,
                            const float* partProperties, int dimension, uint32_t n,
                            cudaStream_t* streams, int offset);
void kernelIntegrationStep1_d(double4* positions, double4* velocities, double4* velocitiesStart,
                              double* densities, double* densitiesStart, double* energies,
                              double dt, double dtPrevious, double time, double* energiesStart,
                              double* pressures, double* soundSpeeds, double4* rates,
                              const double* densityRates, const double* energyRates,
                              const double* detonationTimes, uint32_t* status,
                              const uint32_t* parts, const double* partProperties,
                              int dimension, uint32_t n, cudaStream_t* streams, int offset);
// Step 2 copies the block into the module. From the step-start values with
// (dt + dtPrevious) / 2 and F = rate + external - m g: velocity, removal at
// the speed cap (entry 8 of part 1), position with dt, reflection at the
// mirror planes, density and energy; rate := F (gravity included: what the
// next step 1 kicks with); the equation of state; the stable step (Courant
// term with |div|, force term 0.25 sqrt(h m / |F|)) in timeSteps. Removed
// particles are cleared; waiting and deactivated ones hold still; neither
// limits the step (1e15).
// The XSPH sums are not read. The signed-distance twin has no mirror planes
// and does not read its two extra arrays.
void kernelIntegrationStep2(float4* positions, float4* velocities, float4* velocitiesStart,
                            float* densities, float* densitiesStart, float* energies, float dt,
                            float dtPrevious, float time, float* energiesStart, float* pressures,
                            const float4* xsph, float* soundSpeeds, float4* rates,
                            const float4* externalForces, const float* densityRates,
                            const float* energyRates, const float* detonationTimes,
                            uint32_t* status, const uint32_t* parts, const float* partProperties,
                            float* timeSteps, int dimension, uint32_t n, SPHParams params,
                            cudaStream_t* streams, int offset);
void kernelIntegrationStep2_d(double4* positions, double4* velocities, double4* velocitiesStart,
                              double* densities, double* densitiesStart, double* energies,
                              double dt, double dtPrevious, double time, double* energiesStart,
                              double* pressures, const double4* xsph, double* soundSpeeds,
                              double4* rates, const double4* externalForces,
                              const double* densityRates, const double* energyRates,
                              const double* detonationTimes, uint32_t* status,
                              const uint32_t* parts, const double* partProperties,
                              double* timeSteps, int dimension, uint32_t n, SPHParams_d params,
                              cudaStream_t* streams, int offset);
void kernelIntegrationStep2SignedDistance(
    float4* positions, float4* velocities, float4* velocitiesStart, float* densities,
    float* densitiesStart, float* energies, float dt, float dtPrevious, float time,
    float* energiesStart, float* pressures, const float4* xsph, float* soundSpeeds, float4* rates,
    const float4* externalForces, const float* densityRates, const float* energyRates,
    const float* detonationTimes, uint32_t* status, const uint32_t* parts,
    const float* partProperties, float* timeSteps, int dimension, uint32_t n,
    const float* distances, const float* referenceDistances, SPHParams params,
    cudaStream_t* streams, int offset);
void kernelIntegrationStep2SignedDistance_d(
    double4* positions, double4* velocities, double4* velocitiesStart, double* densities,
    double* densitiesStart, double* energies, double dt, double dtPrevious, double time,
    double* energiesStart, double* pressures, const double4* xsph, double* soundSpeeds,
    double4* rates, const double4* externalForces, const double* densityRates,
    const double* energyRates, const double* detonationTimes, uint32_t* status,
    const uint32_t* parts, const double* partProperties, double* timeSteps, int dimension,
    uint32_t n, const double* distances, const double* referenceDistances, SPHParams_d params,
    cudaStream_t* streams, int offset);

// Classic SPH module (formulation 1) -------------------------------------------

// Over the sorted places of n particles, the sorted statuses (0 only, as
// centre and as neighbour); outputs at the particle's unsorted index: force
// (m a, m d rho / dt), density rate, energy rate, dissipated energy
// m dt sum of the artificial-viscosity work, XSPH sum (s, 0). The launcher
// copies the block into the module (viscosity: the laminar coefficient)
// and clears, on a stream, all five outputs over gpus * n, without one only
// the dissipated energies over n. The boundary-condition twin runs over the
// boundary set and adds the sums over the mirror images (the particle's own
// included); 2-D instance for dimension 2, 3-D for any other.
void kernelSPHMomentum(const uint32_t* status, const float4* sortedPositions,
                       const float4* sortedVelocities, const float* sortedDensities,
                       const float* sortedPressures, const float* unused, float dt,
                       const float* sortedSoundSpeeds, const uint32_t* sortedParts, float4* force,
                       float* densityRates, float* energyRates, float* dissipated, float4* xsph,
                       const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,
                       const float* partProperties, int dimension, uint32_t n, uint32_t cellCount,
                       SPHParams params, cudaStream_t* streams, int gpu, int gpus);
void kernelSPHMomentum_d(const uint32_t* status, const double4* sortedPositions,
                         const double4* sortedVelocities, const double* sortedDensities,
                         const double* sortedPressures, const double* unused, double dt,
                         const double* sortedSoundSpeeds, const uint32_t* sortedParts,
                         double4* force, double* densityRates, double* energyRates,
                         double* dissipated, double4* xsph, const uint32_t* index,
                         const uint32_t* cellStart, const uint32_t* cellEnd,
                         const double* partProperties, int dimension, uint32_t n,
                         uint32_t cellCount, SPHParams_d params, cudaStream_t* streams, int gpu,
                         int gpus);
void kernelSPHMomentumBoundaryCondition(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float* sortedDensities, const float* sortedPressures, const float* unused, float dt,
    const float* sortedSoundSpeeds, const uint32_t* sortedParts, float4* force,
    float* densityRates, float* energyRates, float* dissipated, float4* xsph,
    const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,
    const float* partProperties, int dimension, uint32_t n, uint32_t cellCount,
    cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength);
void kernelSPHMomentumBoundaryCondition_d(
    const uint32_t* status, const double4* sortedPositions, const double4* sortedVelocities,
    const double* sortedDensities, const double* sortedPressures, const double* unused, double dt,
    const double* sortedSoundSpeeds, const uint32_t* sortedParts, double4* force,
    double* densityRates, double* energyRates, double* dissipated, double4* xsph,
    const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,
    const double* partProperties, int dimension, uint32_t n, uint32_t cellCount,
    cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength);
// As the boundary launcher, against a wall given by a signed-distance grid
// (distances per node, the grid of the block's sdf fields): per particle of
// the boundary set (statuses through the unsorted index) the wall plane
// normal to the distance gradient at distance max(phi - reference,
// 0.01 h / smoothing_ratio), and one image of every neighbour (status 1
// left out) across it; added to the outputs. Nothing outside the grid.
void kernelSPHMomentumBoundaryConditionSignedDistance(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float* sortedDensities, const float* sortedPressures, const float* unused, float dt,
    const float* sortedSoundSpeeds, const uint32_t* sortedParts, float4* force,
    float* densityRates, float* energyRates, float* dissipated, float4* xsph,
    const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,
    const float* partProperties, int dimension, uint32_t n, uint32_t cellCount,
    const float* distances, const float* referenceDistances, cudaStream_t* streams, int gpu,
    int gpus, uint32_t sliceLength);
void kernelSPHMomentumBoundaryConditionSignedDistance_d(
    const uint32_t* status, const double4* sortedPositions, const double4* sortedVelocities,
    const double* sortedDensities, const double* sortedPressures, const double* unused, double dt,
    const double* sortedSoundSpeeds, const uint32_t* sortedParts, double4* force,
    double* densityRates, double* energyRates, double* dissipated, double4* xsph,
    const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,
    const double* partProperties, int dimension, uint32_t n, uint32_t cellCount,
    const double* distances, const double* referenceDistances, cudaStream_t* streams, int gpu,
    int gpus, uint32_t sliceLength);

// Renormalized Classic SPH module (formulation 4) --------------------------------

// Statuses in the unsorted order: a centre takes part with status 0, a
// neighbour unless eroded (1). Outputs at the particle's unsorted index.
// kernelSPHRenormalized copies the block into the module: L = -sum V_j
// x_ij (x) grad W_ij over the neighbours of the particle's own part
// (diagonal xx, yy, zz; off-diagonal xy, yz, xz; plane: zz 1, yz = xz = 0)
// and their count. The density-gradient launchers: grad rho = sum V_j
// (rho_j - rho_i) grad W. The momentum launchers: force, density rate with
// the density diffusion, energy rate; dissipated energy and XSPH sum 0.
// The matrices are passed to the gradient and momentum launchers and not
// read (plain kernel gradient). The boundary-condition twins add the sums
// over the mirror images of the boundary set.
void kernelSPHRenormalized(const uint32_t* status, const float4* sortedPositions,
                           const float4* sortedVelocities, const float* sortedDensities,
                           float3* renormDiagonal, float3* renormOffDiagonal,
                           float* neighbourCounts, const uint32_t* sortedParts,
                           const uint32_t* index, const uint32_t* cellStart,
                           const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t cellCount,
                           SPHParams params, cudaStream_t* streams, int gpu, int gpus);
void kernelSPHRenormalized_d(const uint32_t* status, const double4* sortedPositions,
                             const double4* sortedVelocities, const double* sortedDensities,
                             double3* renormDiagonal, double3* renormOffDiagonal,
                             double* neighbourCounts, const uint32_t* sortedParts,
                             const uint32_t* index, const uint32_t* cellStart,
                             const uint32_t* cellEnd, int dimension, uint32_t n,
                             uint32_t cellCount, SPHParams_d params, cudaStream_t* streams,
                             int gpu, int gpus);
void kernelSPHRenormalizedBoundaryCondition(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float* sortedDensities, float3* renormDiagonal, float3* renormOffDiagonal,
    float* neighbourCounts, const uint32_t* sortedParts, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, int dimension, uint32_t n,
    uint32_t cellCount, cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength);
void kernelSPHRenormalizedBoundaryCondition_d(
    const uint32_t* status, const double4* sortedPositions, const double4* sortedVelocities,
    const double* sortedDensities, double3* renormDiagonal, double3* renormOffDiagonal,
    double* neighbourCounts, const uint32_t* sortedParts, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, int dimension, uint32_t n,
    uint32_t cellCount, cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength);
// The renormalisation matrix with the planes of finite-element faces as
// mirror planes: faces listed in the cells within searchRange cells of the
// particle's cell on every axis (rows of 6 integers whose first four are
// 1-based node ids, 3 reals per node), within 2 h in front or anywhere
// behind, the particle's projection inside the face, no two within
// |n.n'| 0.9, nearest first, hidden ones dropped. Adds the domain-face
// images and, for neighbours on the particle's side of every plane, one
// image per plane to the matrices and counts the plain kernel wrote.
void kernelSPHRenormalizedFEBoundaryCondition(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float* sortedDensities, float3* renormDiagonal, float3* renormOffDiagonal,
    float* neighbourCounts, const uint32_t* index, const uint32_t* cellStart,
    const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t cellCount,
    const uint32_t* faceCellStart, const uint32_t* faceCellEnd, const uint32_t* faceList,
    const int32_t* faceNodes, const float* nodeCoordinates, int searchRange,
    cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength);
void kernelSPHDensityGradRenormalized(const uint32_t* status, const float4* sortedPositions,
                                      const float4* sortedVelocities,
                                      const float* sortedDensities, const float3* renormDiagonal,
                                      const float3* renormOffDiagonal, float3* densityGradients,
                                      const uint32_t* index, const uint32_t* cellStart,
                                      const uint32_t* cellEnd, int dimension, uint32_t n,
                                      uint32_t cellCount, cudaStream_t* streams, int gpu,
                                      int gpus);
void kernelSPHDensityGradRenormalized_d(const uint32_t* status, const double4* sortedPositions,
                                        const double4* sortedVelocities,
                                        const double* sortedDensities,
                                        const double3* renormDiagonal,
                                        const double3* renormOffDiagonal,
                                        double3* densityGradients, const uint32_t* index,
                                        const uint32_t* cellStart, const uint32_t* cellEnd,
                                        int dimension, uint32_t n, uint32_t cellCount,
                                        cudaStream_t* streams, int gpu, int gpus);
void kernelSPHDensityGradRenormalizedBoundaryCondition(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float* sortedDensities, const float3* renormDiagonal, const float3* renormOffDiagonal,
    float3* densityGradients, const uint32_t* index, const uint32_t* cellStart,
    const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t cellCount, cudaStream_t* streams,
    int gpu, int gpus, uint32_t sliceLength);
void kernelSPHDensityGradRenormalizedBoundaryCondition_d(
    const uint32_t* status, const double4* sortedPositions, const double4* sortedVelocities,
    const double* sortedDensities, const double3* renormDiagonal,
    const double3* renormOffDiagonal, double3* densityGradients, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, int dimension, uint32_t n,
    uint32_t cellCount, cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength);
void kernelSPHMomentumRenormalized(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float* sortedDensities, const float* sortedPressures, const float* unused,
    const float* sortedSoundSpeeds, const float3* renormDiagonal, const float3* renormOffDiagonal,
    const float3* densityGradients, float4* force, float* densityRates, float* energyRates,
    float* dissipated, float4* xsph, const uint32_t* sortedParts, const float* partProperties,
    const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd, float dt,
    int dimension, uint32_t n, uint32_t cellCount, cudaStream_t* streams, int gpu, int gpus);
void kernelSPHMomentumRenormalized_d(
    const uint32_t* status, const double4* sortedPositions, const double4* sortedVelocities,
    const double* sortedDensities, const double* sortedPressures, const double* unused,
    const double* sortedSoundSpeeds, const double3* renormDiagonal,
    const double3* renormOffDiagonal, const double3* densityGradients, double4* force,
    double* densityRates, double* energyRates, double* dissipated, double4* xsph,
    const uint32_t* sortedParts, const double* partProperties, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, double dt, int dimension, uint32_t n,
    uint32_t cellCount, cudaStream_t* streams, int gpu, int gpus);
void kernelSPHMomentumRenormalizedBoundaryCondition(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float* sortedDensities, const float* sortedPressures, const float* unused,
    const float* sortedSoundSpeeds, const float3* renormDiagonal, const float3* renormOffDiagonal,
    const float3* densityGradients, float4* force, float* densityRates, float* energyRates,
    float* dissipated, float4* xsph, const uint32_t* sortedParts, const float* partProperties,
    const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd, float dt,
    int dimension, uint32_t n, uint32_t cellCount, cudaStream_t* streams, int gpu, int gpus,
    uint32_t sliceLength);
void kernelSPHMomentumRenormalizedBoundaryCondition_d(
    const uint32_t* status, const double4* sortedPositions, const double4* sortedVelocities,
    const double* sortedDensities, const double* sortedPressures, const double* unused,
    const double* sortedSoundSpeeds, const double3* renormDiagonal,
    const double3* renormOffDiagonal, const double3* densityGradients, double4* force,
    double* densityRates, double* energyRates, double* dissipated, double4* xsph,
    const uint32_t* sortedParts, const double* partProperties, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, double dt, int dimension, uint32_t n,
    uint32_t cellCount, cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength);

// Renormalisation matrix (formulations 4, 6, 1006) -------------------------------

// One thread per sorted particle i over n, entry gpu * n + index[i] (slice 0
// without a stream). Eigenvalue: a count not above 3 (dimension 2) or 5, or
// a smallest eigenvalue below 0.01, turns the matrix into the identity and
// the count into 0; otherwise the count becomes the smallest eigenvalue.
void kernelSPHEigenSymmetricMatrix(float3* renormDiagonal, float3* renormOffDiagonal,
                                   float* neighbourCounts, const uint32_t* index,
                                   uint32_t dimension, int n, cudaStream_t* streams,
                                   uint32_t gpu);
void kernelSPHEigenSymmetricMatrix_d(double3* renormDiagonal, double3* renormOffDiagonal,
                                     double* neighbourCounts, const uint32_t* index,
                                     uint32_t dimension, int n, cudaStream_t* streams,
                                     uint32_t gpu);
// Inverse in place where 1 / det > 0.01 and every diagonal entry of the
// block is above 0.025, the identity otherwise; dimension 2 and 3 only.
void kernelSPHInverseSymmetricMatrix(float3* renormDiagonal, float3* renormOffDiagonal,
                                     const uint32_t* index, int dimension, int n,
                                     cudaStream_t* streams, int gpu);
void kernelSPHInverseSymmetricMatrix_d(double3* renormDiagonal, double3* renormOffDiagonal,
                                       const uint32_t* index, int dimension, int n,
                                       cudaStream_t* streams, int gpu);

// Solid module -----------------------------------------------------------------

// Turns the deviatoric stress (diagonal xx, yy, zz; off-diagonal xy, yz, xz)
// of every active particle by half the spin (Wxy, Wyz, Wxz, read at
// offset·n + i) over dt: two calls turn it over a whole step.
void kernelSPHJaumann(float4* diagonal, float4* offDiagonal, const float4* spin, float dt,
                      const uint32_t* status, uint32_t n, uint32_t offset, int dimension,
                      cudaStream_t* streams);
void kernelSPHJaumann_d(double4* diagonal, double4* offDiagonal, const double4* spin, double dt,
                        const uint32_t* status, uint32_t n, uint32_t offset, int dimension,
                        cudaStream_t* streams);

// Total stress s - p·I of every particle into six float columns (k·n + i:
// xx, yy, zz, xy, yz, xz); columns 4 and 5 are 0 in dimension 2.
void kernelSPHPackStress(const float4* diagonal, const float4* offDiagonal, const float* pressure,
                         float* out, uint32_t n, int dimension, cudaStream_t* streams);
void kernelSPHPackStress_d(const double4* diagonal, const double4* offDiagonal,
                           const double* pressure, float* out, uint32_t n, int dimension,
                           cudaStream_t* streams);

// The deviator p·I + σ from the six float columns; yz and xz 0 in dimension
// 2; the fourth components are not written.
void kernelSPHUnpackStress(const float* pressure, const float* in, float4* diagonal,
                           float4* offDiagonal, uint32_t n, int dimension, cudaStream_t* streams);
void kernelSPHUnpackStress_d(const double* pressure, const float* in, double4* diagonal,
                             double4* offDiagonal, uint32_t n, int dimension,
                             cudaStream_t* streams);

// Material update of every active particle: the elastic trial of the step's
// deviatoric strain rate (read at offset·n + i), the strength model of its
// part (entry 30), damage and failure codes in the history table, then the
// pressure and sound speed of its equation of state (entry 9). Status 1
// clears pressure and stress. Reads "State" slot and density-ratio bounds
// of the module's block (kernelSPHMaterialParams). Dimension 2 or 3; any
// other launches nothing.
void kernelSPHMaterial(const float4* positions, const float4* velocities, float* density,
                       float4* stressDiagonal, float4* stressOffDiagonal, const float* energy,
                       float* pressure, float* soundSpeed, const float4* rateDiagonal,
                       const float4* rateOffDiagonal, float* history, const float* detonationTime,
                       float dt, float dtPrevious, float time, uint32_t* status,
                       const uint32_t* partIndex, const float* properties, uint32_t n,
                       const int32_t* curveInts, const double* curveValues, uint32_t offset,
                       int dimension, cudaStream_t* streams);
void kernelSPHMaterial_d(const double4* positions, const double4* velocities, double* density,
                         double4* stressDiagonal, double4* stressOffDiagonal, const double* energy,
                         double* pressure, double* soundSpeed, const double4* rateDiagonal,
                         const double4* rateOffDiagonal, double* history,
                         const double* detonationTime, double dt, double dtPrevious, double time,
                         uint32_t* status, const uint32_t* partIndex, const double* properties,
                         uint32_t n, const int32_t* curveInts, const double* curveValues,
                         uint32_t offset, int dimension, cudaStream_t* streams);
// Copies the block into the solid module, as the step's artificial-stress
// launch does, for the kernels that read the module's copy.
void kernelSPHMaterialParams(SPHParams params, cudaStream_t* streams);
void kernelSPHMaterialParams_d(SPHParams_d params, cudaStream_t* streams);
// Lowest index of a particle whose sound speed the material kernel made
// negative or not a number since the last call (0xFFFFFFFF: none); the call
// waits for nothing and clears the record. Read after the step's wait.
uint32_t kernelSPHMaterialFault();

// Nerivald-ALE fluid module (formulation 6) -------------------------------------

// kernelSPHRenormalizedAle copies the block into the module: the
// renormalisation matrix over the active neighbours of the particle's own
// part (sorted statuses) and their count, at gpu * n + index[i]; in the
// plane Lzz 1, Lyz = Lxz = 0. The boundary variant adds the mirror images of
// the boundary set, the particle's own included.
void kernelSPHRenormalizedAle(const uint32_t* status, const float4* sortedPositions,
                              const float4* sortedVelocities, const float* sortedDensities,
                              float3* renormDiagonal, float3* renormOffDiagonal,
                              float* neighbourCounts, const uint32_t* sortedParts,
                              const uint32_t* index, const uint32_t* cellStart,
                              const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t cells,
                              SPHParams params, cudaStream_t* streams, int gpu, int gpus);
void kernelSPHRenormalizedAle_d(const uint32_t* status, const double4* sortedPositions,
                                const double4* sortedVelocities, const double* sortedDensities,
                                double3* renormDiagonal, double3* renormOffDiagonal,
                                double* neighbourCounts, const uint32_t* sortedParts,
                                const uint32_t* index, const uint32_t* cellStart,
                                const uint32_t* cellEnd, int dimension, uint32_t n,
                                uint32_t cells, SPHParams_d params, cudaStream_t* streams,
                                int gpu, int gpus);
void kernelSPHRenormalizedAleBoundaryCondition(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float* sortedDensities, float3* renormDiagonal, float3* renormOffDiagonal,
    float* neighbourCounts, const uint32_t* sortedParts, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t cells,
    cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength);
void kernelSPHRenormalizedAleBoundaryCondition_d(
    const uint32_t* status, const double4* sortedPositions, const double4* sortedVelocities,
    const double* sortedDensities, double3* renormDiagonal, double3* renormOffDiagonal,
    double* neighbourCounts, const uint32_t* sortedParts, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t cells,
    cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength);
// The shifting sum S (h_s = h / kappa, weight 1 + 0.2 (W / W(1 / kappa))^4),
// the XSPH sum X and the free-surface normal sum N over every active
// neighbour; the matrices and the property table are not read.
void kernelSPHNaXsphAle(const uint32_t* status, const float4* sortedPositions,
                        const float4* sortedVelocities, const float* sortedDensities,
                        const float3* renormDiagonal, const float3* renormOffDiagonal,
                        const float* partProperties, const uint32_t* index,
                        const uint32_t* cellStart, const uint32_t* cellEnd, float4* shiftingSums,
                        float4* xsphSums, float4* normalSums, int dimension, uint32_t n,
                        uint32_t cells, cudaStream_t* streams, int gpu, int gpus);
void kernelSPHNaXsphAle_d(const uint32_t* status, const double4* sortedPositions,
                          const double4* sortedVelocities, const double* sortedDensities,
                          const double3* renormDiagonal, const double3* renormOffDiagonal,
                          const double* partProperties, const uint32_t* index,
                          const uint32_t* cellStart, const uint32_t* cellEnd,
                          double4* shiftingSums, double4* xsphSums, double4* normalSums,
                          int dimension, uint32_t n, uint32_t cells, cudaStream_t* streams,
                          int gpu, int gpus);
void kernelSPHNaXsphAleBoundaryCondition(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float* sortedDensities, const float3* renormDiagonal, const float3* renormOffDiagonal,
    const float* partProperties, const uint32_t* index, const uint32_t* cellStart,
    const uint32_t* cellEnd, float4* shiftingSums, float4* xsphSums, float4* normalSums,
    int dimension, uint32_t n, uint32_t cells, cudaStream_t* streams, int gpu, int gpus,
    uint32_t sliceLength);
void kernelSPHNaXsphAleBoundaryCondition_d(
    const uint32_t* status, const double4* sortedPositions, const double4* sortedVelocities,
    const double* sortedDensities, const double3* renormDiagonal,
    const double3* renormOffDiagonal, const double* partProperties, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, double4* shiftingSums, double4* xsphSums,
    double4* normalSums, int dimension, uint32_t n, uint32_t cells, cudaStream_t* streams,
    int gpu, int gpus, uint32_t sliceLength);
// Reference velocity of every active particle i < n (particle order): v plus
// X and the limited shifting, without its normal part where the free-surface
// indicator is at most 0.75. Reads the module's block (sound speed).
void kernelSPHVelrefAle(const uint32_t* status, const float4* shiftingSums,
                        const float4* xsphSums, const float4* normalSums,
                        const float4* velocities, const float4* positions,
                        const float* freeSurface, float4* references, uint32_t n,
                        cudaStream_t* streams, int gpu);
void kernelSPHVelrefAle_d(const uint32_t* status, const double4* shiftingSums,
                          const double4* xsphSums, const double4* normalSums,
                          const double4* velocities, const double4* positions,
                          const double* freeSurface, double4* references, uint32_t n,
                          cudaStream_t* streams, int gpu);
// Momentum rate (4th: density rate), density, energy and volume rates and
// dt times the dissipated power through the acoustic Riemann-type flux with
// upwind density; the references are read in particle order. Without a
// stream only the dissipation is cleared first. The boundary variant adds
// the mirror images (references mirrored too) to all five.
void kernelSPHMomentumRenormalizedAle(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float4* references, const float* sortedVolumes, const float* sortedDensities, float dt,
    const float* sortedPressures, const float* sortedEnergies, const float* sortedSoundSpeeds,
    const float3* renormDiagonal, const float3* renormOffDiagonal, float4* rates,
    float* densityRates, float* energyRates, float* dissipated, float* volumeRates,
    const uint32_t* sortedParts, const float* partProperties, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, int dimension, uint32_t n,
    uint32_t cells, cudaStream_t* streams, int gpu, int gpus);
void kernelSPHMomentumRenormalizedAle_d(
    const uint32_t* status, const double4* sortedPositions, const double4* sortedVelocities,
    const double4* references, const double* sortedVolumes, const double* sortedDensities,
    double dt, const double* sortedPressures, const double* sortedEnergies,
    const double* sortedSoundSpeeds, const double3* renormDiagonal,
    const double3* renormOffDiagonal, double4* rates, double* densityRates, double* energyRates,
    double* dissipated, double* volumeRates, const uint32_t* sortedParts,
    const double* partProperties, const uint32_t* index, const uint32_t* cellStart,
    const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t cells, cudaStream_t* streams,
    int gpu, int gpus);
void kernelSPHMomentumRenormalizedAleBoundaryCondition(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float4* references, const float* sortedVolumes, const float* sortedDensities, float dt,
    const float* sortedPressures, const float* sortedEnergies, const float* sortedSoundSpeeds,
    const float3* renormDiagonal, const float3* renormOffDiagonal, float4* rates,
    float* densityRates, float* energyRates, float* dissipated, float* volumeRates,
    const uint32_t* sortedParts, const float* partProperties, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, int dimension, uint32_t n,
    uint32_t cells, cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength);
void kernelSPHMomentumRenormalizedAleBoundaryCondition_d(
    const uint32_t* status, const double4* sortedPositions, const double4* sortedVelocities,
    const double4* references, const double* sortedVolumes, const double* sortedDensities,
    double dt, const double* sortedPressures, const double* sortedEnergies,
    const double* sortedSoundSpeeds, const double3* renormDiagonal,
    const double3* renormOffDiagonal, double4* rates, double* densityRates, double* energyRates,
    double* dissipated, double* volumeRates, const uint32_t* sortedParts,
    const double* partProperties, const uint32_t* index, const uint32_t* cellStart,
    const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t cells, cudaStream_t* streams,
    int gpu, int gpus, uint32_t sliceLength);

// Adds the wall ghosts of a signed-distance field (the block's sdf grid,
// node values x fastest) to the five sums of particles within 2 h of the
// wall: a lattice of spacing h / smoothing_ratio behind it, the velocity
// mirrored, the pressure interpolated about each ghost times the wall
// factor, density P / c0^2, no transport-relative velocity. The status is
// read in particle order; the real behind dt and the last array are not
// read.
void kernelSPHMomentumRenormalizedAleSignedDistance(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float4* references, const float* sortedVolumes, const float* sortedDensities, float dt,
    float unused, const float* sortedPressures, const float* sortedEnergies,
    const float* sortedSoundSpeeds, const float3* renormDiagonal, const float3* renormOffDiagonal,
    float4* rates, float* densityRates, float* energyRates, float* dissipated,
    float* volumeRates, const uint32_t* sortedParts, const float* partProperties,
    const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd, int dimension,
    uint32_t n, uint32_t cells, const float* distances, const float* unusedArray,
    cudaStream_t* streams, int gpu, int gpus);

// Mirror planes from finite-element faces (face grid of the particle grid's
// layout searched `searchRange` cells on either side, rows of 6 integers
// whose first four are 1-based node ids, 3 reals per node): faces within
// 2 h whose plane the particle projects into, no two within |n.n'| 0.9,
// nearest first, those hidden behind a nearer one dropped. The FE variants
// add the axis images and the face images of the neighbours on the
// particle's side of every plane (statuses in particle order, eroded
// neighbours left out); the momentum variant also the wall penalty of every
// plane nearer than boundary_offset_factor h. The matrices and the property
// table of the shifting variant are not read.
void kernelSPHNaXsphAleFEBoundaryCondition(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    float4* shiftingSums, float4* xsphSums, float4* normalSums, const float* sortedDensities,
    const float3* renormDiagonal, const float3* renormOffDiagonal, const float* partProperties,
    const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd, int dimension,
    uint32_t n, uint32_t cells, const uint32_t* faceCellStart, const uint32_t* faceCellEnd,
    const uint32_t* faceIds, const int32_t* faces, const float* nodes, int searchRange,
    cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength);
void kernelSPHMomentumRenormalizedAleFEBoundaryCondition(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float4* references, const float* sortedVolumes, const float* sortedDensities, float dt,
    const float* sortedPressures, const float* sortedEnergies, const float* sortedSoundSpeeds,
    const float3* renormDiagonal, const float3* renormOffDiagonal, float4* rates,
    float* densityRates, float* energyRates, float* dissipated, float* volumeRates,
    const uint32_t* sortedParts, const float* partProperties, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, int dimension, uint32_t n,
    uint32_t cells, const uint32_t* faceCellStart, const uint32_t* faceCellEnd,
    const uint32_t* faceIds, const int32_t* faces, const float* nodes, int searchRange,
    cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength);

// Nerivald-ALE predictor and corrector: rates at gpu * n + i; dimension 2
// and 3 only. Step 1, active particles: the step-start copies of velocity,
// density, energy and volume, then half of dtPrevious with the previous
// rates (mass rho omega, momentum and energy content kept over the new
// mass) and the equation of state at time + dt; positions stay. Step 2
// copies the block: eroded particles are cleared, waiting and deactivated
// ones hold still (1e15); from the step-start values with (dt +
// dtPrevious) / 2 and F = rate + external - m g: volume, density, mass,
// velocity; the move with the transport velocity (velocity + reference -
// predicted velocity; the velocity for explosives), the mirror walls, the
// erosion at entry 8 of part 1, rate := F, the equation of state and the
// step min(0.3 h / ((1 + 1.2 alpha) c), 0.25 sqrt(h m / |F|)).
void kernelIntegrationAleStep1(float4* positions, float4* velocities, float4* velocitiesStart,
                               float* densities, float* densitiesStart, float* energies, float dt,
                               float dtPrevious, float time, float* energiesStart,
                               float* pressures, float* soundSpeeds, float* volumes,
                               float* volumesStart, const float* volumeRates, float4* rates,
                               const float* densityRates, const float* energyRates,
                               const float* detonationTimes, uint32_t* status,
                               const uint32_t* parts, const float* properties, int dimension,
                               uint32_t n, cudaStream_t* streams, int gpu);
void kernelIntegrationAleStep1_d(double4* positions, double4* velocities,
                                 double4* velocitiesStart, double* densities,
                                 double* densitiesStart, double* energies, double dt,
                                 double dtPrevious, double time, double* energiesStart,
                                 double* pressures, double* soundSpeeds, double* volumes,
                                 double* volumesStart, const double* volumeRates, double4* rates,
                                 const double* densityRates, const double* energyRates,
                                 const double* detonationTimes, uint32_t* status,
                                 const uint32_t* parts, const double* properties, int dimension,
                                 uint32_t n, cudaStream_t* streams, int gpu);
void kernelIntegrationAleStep2(float4* positions, float4* velocities, float4* velocitiesStart,
                               float* densities, float* densitiesStart, float* energies, float dt,
                               float dtPrevious, float time, float* energiesStart,
                               const float4* references, float* volumes, float* volumesStart,
                               float* pressures, float* soundSpeeds, float4* rates,
                               const float4* externalForces, const float* densityRates,
                               const float* energyRates, const float* volumeRates,
                               const float* detonationTimes, uint32_t* status,
                               const uint32_t* parts, const float* properties, float* timeSteps,
                               int dimension, uint32_t n, SPHParams params,
                               cudaStream_t* streams, int gpu);
void kernelIntegrationAleStep2_d(double4* positions, double4* velocities,
                                 double4* velocitiesStart, double* densities,
                                 double* densitiesStart, double* energies, double dt,
                                 double dtPrevious, double time, double* energiesStart,
                                 const double4* references, double* volumes,
                                 double* volumesStart, double* pressures, double* soundSpeeds,
                                 double4* rates, const double4* externalForces,
                                 const double* densityRates, const double* energyRates,
                                 const double* volumeRates, const double* detonationTimes,
                                 uint32_t* status, const uint32_t* parts,
                                 const double* properties, double* timeSteps, int dimension,
                                 uint32_t n, SPHParams_d params, cudaStream_t* streams, int gpu);
// The corrector of walls given by a signed-distance field (node values x
// fastest): no mirror walls, the transport velocity for every part. In
// double, inside the field: each particle's reference distance set at time 0
// to min(phi, 0.05 h / smoothing_ratio), and closer to the wall than it a
// penalty n (0.05 m |v.n| d / (dt + dtPrevious) + 0.1 m d / (dt +
// dtPrevious)^2) along the field's normalised gradient, d the depth below
// the reference. The float twin has no penalty and reads neither array.
void kernelIntegrationAleStep2SignedDistance(
    float4* positions, float4* velocities, float4* velocitiesStart, float* densities,
    float* densitiesStart, float* energies, float dt, float dtPrevious, float time,
    float* energiesStart, const float4* references, float* volumes, float* volumesStart,
    float* pressures, float* soundSpeeds, float4* rates, const float4* externalForces,
    const float* densityRates, const float* energyRates, const float* volumeRates,
    const float* detonationTimes, uint32_t* status, const uint32_t* parts,
    const float* properties, float* timeSteps, int dimension, uint32_t n,
    const float* distances, float* referenceDistances, SPHParams params, cudaStream_t* streams,
    int gpu);
void kernelIntegrationAleStep2SignedDistance_d(
    double4* positions, double4* velocities, double4* velocitiesStart, double* densities,
    double* densitiesStart, double* energies, double dt, double dtPrevious, double time,
    double* energiesStart, const double4* references, double* volumes, double* volumesStart,
    double* pressures, double* soundSpeeds, double4* rates, const double4* externalForces,
    const double* densityRates, const double* energyRates, const double* volumeRates,
    const double* detonationTimes, uint32_t* status, const uint32_t* parts,
    const double* properties, double* timeSteps, int dimension, uint32_t n,
    const double* distances, double* referenceDistances, SPHParams_d params,
    cudaStream_t* streams, int gpu);

}  // extern "C"

#include "vesk_solid.h"
#include "vesk_mgpu.h"
#include "vesk_water_entry.h"
#include "vesk_2d.h"
