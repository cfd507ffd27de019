// Launchers of the nodal acceleration kernels (cuda_src/kernel_acceleration):
// the force sum of the force sources, the merge of split-node group forces,
// the mass sum, the hand-over of forces and masses to master nodes through
// float4 slots (one per list entry, summed per master in slot order) and the
// slot sums. One thread per item, 256 per block, on the given stream.
#pragma once

#include <cstdint>

#include "device/qualifiers.h"
#include "device/runtime.h"

// force += the enabled sources, by node_update::sum_node_force. The contact
// forces (floats) are on when numContacts is non-zero; cforceOnFreeNodes lets
// cforce reach free nodes as on the host.
void kernelAccAddForces(const int32_t* free, const float* contactForce, const double* eforce,
                        const double* dforce, const double* jforce, const double* mforce,
                        const double* cforce, double* force, int numContacts, int dforceOn,
                        int jforceOn, int mforceOn, int cforceOn, int cforceOnFreeNodes, int n,
                        cudaStream_t stream);
// One thread per split record: the forces of the released entries of each
// group go to the group's last merged entry.
void kernelAccMergeForces(const int32_t* splitStart, const int32_t* groupsPerRecord,
                          const int32_t* splitNode, const int32_t* splitGroup,
                          const int32_t* mergeState, double* force, int numSplitRecords,
                          cudaStream_t stream);
void kernelAccSumMasses(double* mass, const double* addedMass, const float* contactMass,
                        int contactMassOn, int numContacts, int n, cudaStream_t stream);
void kernelAccNonMerged(const int32_t* levelList, const int32_t* free, const int32_t* icon1,
                        const int32_t* icon2, const double* rcon2, uint32_t* touched,
                        const uint32_t* slotOf, float4* slots, double* force,
                        const double* force0, int count, cudaStream_t stream);
void kernelAccReleasedMerged(const int32_t* levelList, const int32_t* mergeState,
                             const int32_t* free, const int32_t* icon1, const int32_t* icon2,
                             const double* rcon2, uint32_t* touched, const uint32_t* slotOf,
                             float4* slots, double* force, const double* force0, int count,
                             cudaStream_t stream);
void kernelAccMerged(const int32_t* levelList, const int32_t* mergeState, const int32_t* free,
                     const int32_t* jcon1, const int32_t* jcon2, const double* scon2,
                     const double* mass, double* mass0, uint32_t* touched,
                     const uint32_t* slotOf, double* doubleSlots, float4* slots, double* force,
                     double* mergeFail, int count, cudaStream_t stream);
// mass may be null (forces only).
void kernelAccSum(const uint32_t* runStart, const uint32_t* runEnd, const uint32_t* touched,
                  const double* doubleSlots, const float4* slots, double* mass, double* force,
                  int n, cudaStream_t stream);
