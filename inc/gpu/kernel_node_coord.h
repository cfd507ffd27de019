// Launchers of the nodal velocity and coordinate kernels
// (cuda_src/kernel_node_coord), each over the bodies of inc/node_update.h with
// the device's 0-based lists. One thread per item, 256 per block, on the
// given stream.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "node_update.h"

// v = (v + a h) masked by the boundary code, capped when cap > 0.
void kernelNodeVelocity(const int32_t* bc, const int32_t* rigid, double* vel, const double* acc,
                        int n, cudaStream_t stream, double cap, double halfStep);
// Merged nodes of a level whose master became free are released (state -1).
void kernelNodeCoordMergedFailed(const int32_t* levelList, int32_t* mergeState, const int32_t* free,
                                 const int32_t* jcon1, const int32_t* jcon2, int count,
                                 cudaStream_t stream);
// The displacement of the step of a level's list nodes; with a merge state,
// only the released ones (state < 0).
void kernelNodeDisplace(const int32_t* levelList, const int32_t* bc, const int32_t* mergeState,
                        const double* vel, double* disp, double dt, int count, cudaStream_t stream);
// The merged nodes of a level: free ones move by their own velocity,
// released ones by their augmentation lists, tied ones follow their masters
// in velocity, displacement and, when acc is given, acceleration.
void kernelNodeCoordMerged(const int32_t* levelList, const int32_t* bc, const int32_t* mergeState,
                           const int32_t* free, const int32_t* icon1, const int32_t* icon2,
                           double dt, const double* rcon2, const int32_t* jcon1,
                           const int32_t* jcon2, const double* scon2, double* coord, double* vel,
                           double* disp, double* acc, int count, cudaStream_t stream);
void kernelNodeCoordNonMerged(const int32_t* levelList, const int32_t* bc, const int32_t* rigid,
                              const int32_t* free, const int32_t* icon1, const int32_t* icon2,
                              double dt, const double* rcon2, double* coord, double* vel, int count,
                              cudaStream_t stream);
// The first `count` entries of the petrified list (1-based nodes) take their
// frozen coordinates.
void kernelNodePetrify(const int32_t* petrified, double* coord, const double* petrifyCoord,
                       int count, cudaStream_t stream);
void kernelNodeSymmetryWall(const int32_t* codes, const int32_t* rigid, double* vel, double* coord,
                            const double* coordOld, const double* planePoints,
                            const double* planeNormals, int plane, int n, cudaStream_t stream);
void kernelNodeExternalWork(const double* coord, const double* coordOld, const double* eforce,
                            const double* dforce, double* speed, float* extWork, double dt,
                            float* dampWork, int dampingOn, int n, cudaStream_t stream);
// The blocks of n nodes whose work the host sums one by one.
inline int64_t workBlockCount(int64_t n) {
  return (n + node_update::kWorkBlockNodes - 1) / node_update::kWorkBlockNodes;
}
// The same work with the host's arithmetic: the speeds, and per block of
// node_update::kWorkBlockNodes nodes its external and damping work summed in
// double in node order into blockSums (2 per block, workBlockCount(n)
// blocks), for the caller to add in block order.
void kernelNodeExternalWorkBlocks(const double* coord, const double* coordOld, const double* eforce,
                                  const double* dforce, double* speed, double* blockSums, double dt,
                                  int dampingOn, int n, cudaStream_t stream);
