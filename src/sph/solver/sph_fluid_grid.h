// The neighbour-grid launchers of the 3-D SPH solver's step in both
// precisions: the cell keys and the reorder into sorted copies.
#pragma once

#include <cstdint>
#include <type_traits>

#include "gpu/gpu_api.h"
#include "sph/solver/sph_fluid.h"
#include "vesk.h"

namespace sph_grid {

// The launchers of the frame in both precisions.
inline void hash(const uint32_t* status, uint32_t* keys, uint32_t* index, uint32_t* boundaryKeys,
                 uint32_t* boundaryIndex, const float4* positions, const SPHParams& p, uint32_t n,
                 int boundaryMode, int dimension) {
  // The count n is narrowed to int for the launcher, so it must stay within the signed 32-bit
  // range. One launch receives both key and index pairs, the particles' own and the boundary
  // set's.
  kernelSPHCalculateHash(status, keys, index, boundaryKeys, boundaryIndex, positions, p,
                         static_cast<int>(n), boundaryMode, dimension, 0, nullptr);
}
// The type of the positions and parameters selects this overload, so callers templated on the real
// can write one call to hash for both precisions.
inline void hash(const uint32_t* status, uint32_t* keys, uint32_t* index, uint32_t* boundaryKeys,
                 uint32_t* boundaryIndex, const double4* positions, const SPHParams_d& p,
                 uint32_t n, int boundaryMode, int dimension) {
  kernelSPHCalculateHash_d(status, keys, index, boundaryKeys, boundaryIndex, positions, p,
                           static_cast<int>(n), boundaryMode, dimension, 0, nullptr);
}

// The sorted copies of the frame's reorder, or the particle-order arrays.
template <class Real>
struct GridSet {
  // The set holds bare pointers and owns nothing. Copying it aliases the same arrays, and a const
  // GridSet still lets a kernel write through its members. Real must match the precision the
  // arrays were allocated in.
  SPHReal4<Real>* positions;
  SPHReal4<Real>* velocities;
  Real* densities;
  Real* pressures;
  Real* energies;
  Real* soundSpeeds;
  uint32_t* parts;
  uint32_t* status;
};

// Both sets are passed whole, with out receiving the sorted copies of what in holds. The two sets
// must point to different arrays, because entries are read from in through index while out is
// being written.
template <class Real>
inline void reorder(uint32_t* start, uint32_t* end, const GridSet<Real>& out, const uint32_t* keys,
                    const uint32_t* index, const GridSet<Real>& in, uint32_t n, uint32_t cells,
                    uint32_t last) {
  // The branch is resolved at compile time because the launchers take different pointer types.
  // With an ordinary if, the untaken call would still have to compile and would fail.
  if constexpr (std::is_same_v<Real, float>) {
    kernelSPHReorderDataAndFindCellStart(start, end, out.positions, out.velocities, out.densities,
                                         out.pressures, out.energies, out.soundSpeeds, out.parts,
                                         out.status, keys, index, in.positions, in.velocities,
                                         in.densities, in.pressures, in.energies, in.soundSpeeds,
                                         in.parts, in.status, n, cells, last, nullptr);
  } else {
    kernelSPHReorderDataAndFindCellStart_d(start, end, out.positions, out.velocities, out.densities,
                                           out.pressures, out.energies, out.soundSpeeds, out.parts,
                                           out.status, keys, index, in.positions, in.velocities,
                                           in.densities, in.pressures, in.energies, in.soundSpeeds,
                                           in.parts, in.status, n, cells, last, nullptr);
  }
}

// The reorder of the Nerivald-ALE formulation: the volumes gathered too.
template <class Real>
inline void reorder_ale(uint32_t* start, uint32_t* end, const GridSet<Real>& out,
                        Real* outVolumes, const uint32_t* keys, const uint32_t* index,
                        const GridSet<Real>& in, const Real* inVolumes, uint32_t n,
                        uint32_t cells, uint32_t last) {
  // The generic lambda deduces the launcher's type, so the long argument list exists once for both
  // precisions. The volumes sit between the sound speeds and the part indices on the output side
  // and on the input side alike.
  const auto run = [&](auto launcher) {
    launcher(start, end, out.positions, out.velocities, out.densities, out.pressures,
             out.energies, out.soundSpeeds, outVolumes, out.parts, out.status, keys, index,
             in.positions, in.velocities, in.densities, in.pressures, in.energies,
             in.soundSpeeds, inVolumes, in.parts, in.status, n, cells, last, nullptr);
  };
  // Only the selected launcher is passed to the lambda, so its body is instantiated with matching
  // pointer types.
  if constexpr (std::is_same_v<Real, float>) {
    run(kernelSPHReorderDataAndFindCellStartAle);
  } else {
    run(kernelSPHReorderDataAndFindCellStartAle_d);
  }
}

// One unsigned entry of a device table.
inline uint32_t read_entry(const void* table, uint32_t at) {
  uint32_t value = 0;
  // The cast comes before the addition, so the offset counts entries and not bytes: at = 5 reads
  // the four bytes starting at byte 20. The index is not checked against the table's length.
  __copyArrayDtoH(1, 4, static_cast<const uint32_t*>(table) + at, &value, "cplus/sph_fluid",
                  __LINE__);
  return value;
}

// The arrays of the particle order, of the sorted copies and of the
// boundary set's sorted copies.
template <class Real>
GridSet<Real> particle_set(const SPHDeviceArrays& d) {
  // The initialisers follow the member order of GridSet. Densities, pressures, energies and sound
  // speeds share one type, so swapping two of them would compile without a warning.
  return {static_cast<SPHReal4<Real>*>(d.positions),
          static_cast<SPHReal4<Real>*>(d.velocities),
          static_cast<Real*>(d.densities),
          static_cast<Real*>(d.pressures),
          static_cast<Real*>(d.energies),
          static_cast<Real*>(d.soundSpeeds),
          static_cast<uint32_t*>(d.partIndex),
          static_cast<uint32_t*>(d.status)};
}
template <class Real>
GridSet<Real> sorted_set(const SPHDeviceArrays& d) {
  // Same member order as particle_set, over the sorted slots. The casts from void* are unchecked:
  // asking for double on a single-precision plan would step 32 bytes through 16-byte vectors.
  return {static_cast<SPHReal4<Real>*>(d.sortedPositions),
          static_cast<SPHReal4<Real>*>(d.sortedVelocities),
          static_cast<Real*>(d.sortedDensities),
          static_cast<Real*>(d.sortedPressures),
          static_cast<Real*>(d.sortedEnergies),
          static_cast<Real*>(d.sortedSoundSpeeds),
          static_cast<uint32_t*>(d.sortedPartIndex),
          static_cast<uint32_t*>(d.sortedStatus)};
}
template <class Real>
GridSet<Real> boundary_set(const SPHDeviceArrays& d) {
  // These slots are planned only with a boundary set. SPHFluidSolver::growBoundarySet frees and
  // replaces the arrays, so a set taken before a growth holds stale pointers and must be built
  // again afterwards.
  return {static_cast<SPHReal4<Real>*>(d.boundarySortedPositions),
          static_cast<SPHReal4<Real>*>(d.boundarySortedVelocities),
          static_cast<Real*>(d.boundarySortedDensities),
          static_cast<Real*>(d.boundarySortedPressures),
          static_cast<Real*>(d.boundarySortedEnergies),
          static_cast<Real*>(d.boundarySortedSoundSpeeds),
          static_cast<uint32_t*>(d.boundarySortedPartIndex),
          static_cast<uint32_t*>(d.boundarySortedStatus)};
}

}  // namespace sph_grid
