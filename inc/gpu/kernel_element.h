// Launchers of the element kernels of the GPU element module: the Jacobian
// pass, the strain pass, the element forces and their node sums, the
// force-gather lists, the stiffness damping and the element energy sums.
//
// The device runs the CPU element stages' own bodies (solid_kernels.h,
// loads/damping_body.h), one thread per element, on arrays laid out as the
// host's (point-major: a point's components together), so that one device
// gives the CPU stages' bits. The inverse Jacobian, the point volumes, F,
// the element size (hexc), the polar decomposition, the strain increment,
// the volumetric averaging (hexl, pril, tetq) and the stress rotation are
// steps of those bodies and have no launches of their own.
#pragma once

#include <cstdint>

#include "device/runtime.h"

// The element arrays of a slice on the device (first entries; element e's
// points from ngp * e on). Arrays a launcher does not use may be null.
struct ElementKernelArrays {
  int32_t* status = nullptr;                  // per element: 0 active, else the erosion code
  const int32_t* rigid = nullptr;             // per element: 1 for a rigid material
  const uint32_t* connectivity = nullptr;     // nn per element, 1-based nodes
  const double* coordinates = nullptr;        // 3 per node
  const double* shapeTable = nullptr;         // the family's derivative table
  const double* dxiDyRef = nullptr;           // w per point
  double* dxiDx = nullptr;                    // w per point
  double* volume = nullptr;                   // per point
  const double* volumeInit = nullptr;         // per point
  double* defGrad = nullptr;                  // 9 per point
  const double* defGradInit = nullptr;        // 9 per point; null: no initial F
  const int32_t* initialFlags = nullptr;      // per element: 1 where F0 applies
  const double* sizeFactors = nullptr;        // 4 per element (hexc)
  double* elementSize = nullptr;              // per element
  double* rotation = nullptr;                 // 9 per point
  double* stretch = nullptr;                  // 6 per point
  double* strain = nullptr;                   // 6 per point
  double* increment = nullptr;                // 6 per point, this cycle
  const double* incrementPrevious = nullptr;  // 6 per point, the cycle before
  double* stress = nullptr;                   // 6 per point (rotated frame)
  int32_t numElements = 0;
  int32_t numNodes = 0;
};

// Jacobian, inverse Jacobian, point volumes, F (and the hexc element size)
// of every element; an element with an inverted point gets status 5. Failed
// elements are passed over, rigid ones too outside the start time.
// weightsHost: the family's integration weights (copied to the device).
void kernelComputeDxdxi(const ElementKernelArrays& a, const double* weightsHost, bool atStartTime,
                        int32_t type, cudaStream_t stream);

// Rotation, stretch, strain increment, the volumetric treatment and the
// accumulated strain of every element. A failed (or rigid) element keeps its
// increment of the cycle before (hexc: zero).
void kernelComputePolarDecomposition(const ElementKernelArrays& a, int32_t type,
                                     cudaStream_t stream);

// Node key (0-based node) and slot index of every element-node slot: slot
// k of element e is e * slotsPerElement + k; slots past the element's nodes
// (and nodes outside the model) are keyed to the model's last node.
void kernelForcesKeyIndex(const uint32_t* connectivity, uint32_t* keys, uint32_t* indices,
                          int32_t numNodes, int32_t nodesPerElement, int32_t slotsPerElement,
                          int32_t numElements);
// Over the sorted lists: each node's run [start, end) and every slot's
// sorted position. The runs must be cleared before.
void kernelForcesFindNodeStart(uint32_t* runStart, uint32_t* runEnd, const uint32_t* keys,
                               const uint32_t* indices, uint32_t* positions, uint64_t nslot);

// Element force vectors into the slots, at their sorted positions, as the
// force acting on the node (minus the element's internal force vector);
// failed, rigid (where the family skips them) and spare slots carry zero.
void kernelComputeInternalForces(const ElementKernelArrays& a, const uint32_t* positions,
                                 double* slotForces, int32_t slotsPerElement, int32_t type,
                                 cudaStream_t stream);
// Adds every node's run of slot forces, slot by slot in element order, to
// the node's force.
void kernelSumForces(const uint32_t* runStart, const uint32_t* runEnd, const uint32_t* keys,
                     const double* slotForces, double* nodeForces, int32_t numNodes,
                     cudaStream_t stream);

// Stiffness damping: phase 1 adds the damping stress to the stress and
// writes the element's damping energy; phase 2 takes it off. Failed and
// rigid elements are passed over, as on the CPU.
void kernelStiffnessDampingAdd(const int32_t* status, const int32_t* rigid,
                               const float* dampingData, const double* increment,
                               const double* volume, double* elementEnergy, float* dampingStress,
                               double dt, double* stress, int32_t ngp, int32_t numElements);
void kernelStiffnessDampingRemove(const int32_t* status, const int32_t* rigid,
                                  const float* dampingData, float* dampingStress, double* stress,
                                  int32_t ngp, int32_t numElements);
// Sums of the damping energies of the elements not passed over, in blocks of
// kDampingEnergyBlock elements (the CPU stage's blocks), one sum per block.
inline constexpr int32_t kDampingEnergyBlock = 256;
void kernelDampingEnergyBlocks(const int32_t* status, const int32_t* rigid,
                               const double* elementEnergy, double* blockSums, int32_t numElements);

// Element energy = the sum of its points' energies.
void kernelSumEnergy(const float* pointEnergy, float* elementEnergy, int32_t ngp, int32_t ne,
                     cudaStream_t stream);
