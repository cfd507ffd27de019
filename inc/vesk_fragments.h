// Launchers of libvesk for measuring fragments. The conventions of vesk.h
// hold: device arrays, then scalars, then the stream array (null: wait for
// the device first).
//
// Solid module (formulation 1000): the keys that gather one fragment, or
// its surface particles (smallest renormalisation eigenvalue below 0.8),
// as key 0 with index = position; the largest chord measure of every
// particle of cell 0 (length, distance from the line along a unit axis,
// signed projection on it) with its first partner; the mass weighting of
// the positions; the inertia terms about a centre; I^-1 m (d x (v_i - v)).
//
// Fluid module: bin keys along a direction through a fragment's centre and
// the eroded-aware form (both copy the block on the stream and need a
// stream array), the flags of one fragment's particles (stream array
// required), and the flags of the entries that reach a maximum.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "vesk.h"

extern "C" {

#define KESTROM_FRAGMENT_DECLARATIONS(SUFFIX, R, R4, P)                                            \
  void kernelSPHCalculateHashFragmentSurface##SUFFIX(                                              \
      uint32_t* keys, uint32_t* index, const uint32_t* label, const R* surface, uint32_t fragment, \
      uint32_t n, cudaStream_t* streams);                                                          \
  void kernelSPHComputeFragmentRawDistanceX##SUFFIX(                                               \
      const uint32_t* cellStart, const uint32_t* cellEnd, const R4* positions, R* distance,        \
      uint32_t* partner, uint32_t n, cudaStream_t* streams);                                       \
  void kernelSPHComputeFragmentRawDistanceY##SUFFIX(                                               \
      const uint32_t* cellStart, const uint32_t* cellEnd, const R4* positions, R* distance,        \
      uint32_t* partner, uint32_t n, R ax, R ay, R az, cudaStream_t* streams);                     \
  void kernelSPHComputeFragmentRawDistanceZ##SUFFIX(                                               \
      const uint32_t* cellStart, const uint32_t* cellEnd, const R4* positions, R* distance,        \
      uint32_t* partner, uint32_t n, R ax, R ay, R az, cudaStream_t* streams);                     \
  void kernelSPHFragmentCoG##SUFFIX(R4* weighted, const R4* velocity, uint32_t n,                  \
                                    cudaStream_t* streams);                                        \
  void kernelSPHFragmentSpin##SUFFIX(const R4* positions, const R4* velocity, R4* diagonal,        \
                                     R4* offDiagonal, uint32_t n, R4 centre,                       \
                                     cudaStream_t* streams);                                       \
  void kernelSPHFragmentSpin2##SUFFIX(                                                             \
      const R4* positions, const R4* velocity, R4* out, uint32_t n, R4 centre,                     \
      R4 velocityOfFragment, R4 inverseDiagonal, R4 inverseOffDiagonal, cudaStream_t* streams);    \
  void kernelSPHCalculateCgDistanceHash##SUFFIX(                                                   \
      const uint32_t* status, const uint32_t* fragments, uint32_t* keys, uint32_t* index,          \
      const R4* positions, uint32_t bins, R cx, R cy, R cz, R dx, R dy, R dz, R length, P params,  \
      uint32_t fragment, uint32_t n, cudaStream_t* streams);                                       \
  void kernelSPHCalculateErodedHash##SUFFIX(                                                       \
      const uint32_t* status, const uint32_t* fragments, uint32_t* keys, uint32_t* index,          \
      const R4* positions, uint32_t bins, R cx, R cy, R cz, R dx, R dy, R dz, R length, P params,  \
      uint32_t fragment, uint32_t n, cudaStream_t* streams);

KESTROM_FRAGMENT_DECLARATIONS(, float, float4, SPHParams)
KESTROM_FRAGMENT_DECLARATIONS(_d, double, double4, SPHParams_d)
#undef KESTROM_FRAGMENT_DECLARATIONS

void kernelSPHCalculateHashFragment(uint32_t* keys, uint32_t* index, const uint32_t* label,
                                    uint32_t fragment, uint32_t n, cudaStream_t* streams);
// Against another device's m positions, partners offset by `offset`;
// distance and partner are not reset; on `stream`, never waiting.
void kernelSPHComputeFragmentRawDistanceX_MGPU(const float4* positions, float* distance,
                                               uint32_t* partner, const float4* other, uint32_t m,
                                               uint32_t offset, uint32_t n, cudaStream_t stream);
void kernelMarkNonEroded(const uint32_t* status, const uint32_t* fragments,
                         uint32_t* activeSelected, uint32_t* selected, uint32_t fragment,
                         uint32_t all, uint32_t n, cudaStream_t* streams);
void kernelSPHSelectFloatMax(const float* values, uint32_t* flag, uint32_t* index, uint32_t n,
                             cudaStream_t* streams, float maximum);
void kernelSPHSelectDoubleMax(const double* values, uint32_t* flag, uint32_t* index, uint32_t n,
                              cudaStream_t* streams, double maximum);

}  // extern "C"
