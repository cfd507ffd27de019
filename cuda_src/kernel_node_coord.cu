// Nodal velocity and coordinate kernels and their launchers.
#include "gpu/kernel_node_coord.h"

// placeholder: the launchers launch nothing yet.
void kernelNodeVelocity(const int32_t*, const int32_t*, double*, const double*, int, cudaStream_t,
                        double, double) {}
void kernelNodeCoordMergedFailed(const int32_t*, int32_t*, const int32_t*, const int32_t*,
                                 const int32_t*, int, cudaStream_t) {}
void kernelNodeDisplace(const int32_t*, const int32_t*, const int32_t*, const double*, double*,
                        double, int, cudaStream_t) {}
void kernelNodeCoordMerged(const int32_t*, const int32_t*, const int32_t*, const int32_t*,
                           const int32_t*, const int32_t*, double, const double*, const int32_t*,
                           const int32_t*, const double*, double*, double*, double*, int,
                           cudaStream_t) {}
void kernelNodeCoordNonMerged(const int32_t*, const int32_t*, const int32_t*, const int32_t*,
                              const int32_t*, const int32_t*, double, const double*, double*,
                              double*, int, cudaStream_t) {}
void kernelNodePetrify(const int32_t*, double*, const double*, int, cudaStream_t) {}
void kernelNodeSymmetryWall(const int32_t*, const int32_t*, double*, double*, const double*,
                            const double*, const double*, int, int, cudaStream_t) {}
void kernelNodeExternalWork(const double*, const double*, const double*, const double*, double*,
                            float*, double, float*, int, int, cudaStream_t) {}
